// Each program's copies: one binding of a family to the program's instance
// record per copy.
#include "game/music_parse/music_parse.h"

QX_ROUTINE(menu, 00F2, 00FE) { smf_read_be16(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 0147) { smf_read_be32(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 01B1) { smf_find_track_chunk(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 0238) { smf_read_varlen(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 02FF) { smf_parse_header(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 03FF) { smf_start_playback(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 053D) { smf_apply_tempo(r, kSmfMenu); }
QX_ROUTINE(menu, 00F2, 0F2F) { smf_skip_sysex(r, kSmfMenu); }

QX_ROUTINE(prolog, 0293, 0105) { smf_read_be16(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 014E) { smf_read_be32(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 01B8) { smf_find_track_chunk(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 023F) { smf_read_varlen(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 0306) { smf_parse_header(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 0406) { smf_start_playback(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 0544) { smf_apply_tempo(r, kSmfProlog); }
QX_ROUTINE(prolog, 0293, 0F36) { smf_skip_sysex(r, kSmfProlog); }

QX_ROUTINE(sel, 01DE, 0146) { smf_read_be16(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 018F) { smf_read_be32(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 01F9) { smf_find_track_chunk(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 0280) { smf_read_varlen(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 0347) { smf_parse_header(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 0447) { smf_start_playback(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 0599) { smf_apply_tempo(r, kSmfSel); }
QX_ROUTINE(sel, 01DE, 0F9C) { smf_skip_sysex(r, kSmfSel); }

QX_ROUTINE(stg1, 0209, 0140) { smf_read_be16(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 0189) { smf_read_be32(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 01F3) { smf_find_track_chunk(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 027A) { smf_read_varlen(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 0341) { smf_parse_header(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 0441) { smf_start_playback(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 0593) { smf_apply_tempo(r, kSmfStg1); }
QX_ROUTINE(stg1, 0209, 0F96) { smf_skip_sysex(r, kSmfStg1); }

QX_ROUTINE(stg2, 0245, 0146) { smf_read_be16(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 018F) { smf_read_be32(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 01F9) { smf_find_track_chunk(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 0280) { smf_read_varlen(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 0347) { smf_parse_header(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 0447) { smf_start_playback(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 0599) { smf_apply_tempo(r, kSmfStg2); }
QX_ROUTINE(stg2, 0245, 0F9C) { smf_skip_sysex(r, kSmfStg2); }

QX_ROUTINE(stg3, 0232, 0142) { smf_read_be16(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 018B) { smf_read_be32(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 01F5) { smf_find_track_chunk(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 027C) { smf_read_varlen(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 0343) { smf_parse_header(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 0443) { smf_start_playback(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 0595) { smf_apply_tempo(r, kSmfStg3); }
QX_ROUTINE(stg3, 0232, 0F98) { smf_skip_sysex(r, kSmfStg3); }

QX_ROUTINE(stg4, 0202, 014E) { smf_read_be16(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 0197) { smf_read_be32(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 0201) { smf_find_track_chunk(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 0288) { smf_read_varlen(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 034F) { smf_parse_header(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 044F) { smf_start_playback(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 05A1) { smf_apply_tempo(r, kSmfStg4); }
QX_ROUTINE(stg4, 0202, 0FA4) { smf_skip_sysex(r, kSmfStg4); }

QX_ROUTINE(stg5, 01E5, 014E) { smf_read_be16(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 0197) { smf_read_be32(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 0201) { smf_find_track_chunk(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 0288) { smf_read_varlen(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 034F) { smf_parse_header(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 044F) { smf_start_playback(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 05A1) { smf_apply_tempo(r, kSmfStg5); }
QX_ROUTINE(stg5, 01E5, 0FA4) { smf_skip_sysex(r, kSmfStg5); }

QX_ROUTINE(epilog, 01B2, 015B) { smf_read_be16(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 01A0) { smf_read_be32(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 020E) { smf_find_track_chunk(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 028B) { smf_read_varlen(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 0352) { smf_parse_header(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 045C) { smf_start_playback(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 05A9) { smf_apply_tempo(r, kSmfEpilog); }
QX_ROUTINE(epilog, 01B2, 1001) { smf_skip_sysex(r, kSmfEpilog); }
