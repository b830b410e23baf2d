// Each program's copies: one binding of a family to the program's instance
// record per copy.
#include "game/music_seq/music_seq.h"

QX_ROUTINE(menu, 00F2, 05B6) { seq_track_end(r, kSeqMenu); }
QX_ROUTINE(menu, 00F2, 07FB) { mspk_note(r, kSeqMenu); }
QX_ROUTINE(menu, 00F2, 0B9F) { mspk_channel_event(r, kSeqMenu); }
QX_ROUTINE(menu, 00F2, 0F5B) { seq_tick(r, kSeqMenu); }
QX_ROUTINE(menu, 00F2, 0F8E) { seq_process_events(r, kSeqMenu); }

QX_ROUTINE(prolog, 0293, 05BD) { seq_track_end(r, kSeqProlog); }
QX_ROUTINE(prolog, 0293, 0802) { mspk_note(r, kSeqProlog); }
QX_ROUTINE(prolog, 0293, 0BA6) { mspk_channel_event(r, kSeqProlog); }
QX_ROUTINE(prolog, 0293, 0F62) { seq_tick(r, kSeqProlog); }
QX_ROUTINE(prolog, 0293, 0F95) { seq_process_events(r, kSeqProlog); }

QX_ROUTINE(sel, 01DE, 0612) { seq_track_end(r, kSeqSel); }
QX_ROUTINE(sel, 01DE, 0868) { mspk_note(r, kSeqSel); }
QX_ROUTINE(sel, 01DE, 0C0C) { mspk_channel_event(r, kSeqSel); }
QX_ROUTINE(sel, 01DE, 0FC8) { seq_tick(r, kSeqSel); }
QX_ROUTINE(sel, 01DE, 0FFB) { seq_process_events(r, kSeqSel); }

QX_ROUTINE(stg1, 0209, 060C) { seq_track_end(r, kSeqStg1); }
QX_ROUTINE(stg1, 0209, 0862) { mspk_note(r, kSeqStg1); }
QX_ROUTINE(stg1, 0209, 0C06) { mspk_channel_event(r, kSeqStg1); }
QX_ROUTINE(stg1, 0209, 0FC2) { seq_tick(r, kSeqStg1); }
QX_ROUTINE(stg1, 0209, 0FF5) { seq_process_events(r, kSeqStg1); }
QX_ROUTINE(stg1, 0209, 16AD) { seq_sfx_note(r, kSeqStg1); }

QX_ROUTINE(stg2, 0245, 0612) { seq_track_end(r, kSeqStg2); }
QX_ROUTINE(stg2, 0245, 0868) { mspk_note(r, kSeqStg2); }
QX_ROUTINE(stg2, 0245, 0C0C) { mspk_channel_event(r, kSeqStg2); }
QX_ROUTINE(stg2, 0245, 0FC8) { seq_tick(r, kSeqStg2); }
QX_ROUTINE(stg2, 0245, 0FFB) { seq_process_events(r, kSeqStg2); }
QX_ROUTINE(stg2, 0245, 16B3) { seq_sfx_note(r, kSeqStg2); }

QX_ROUTINE(stg3, 0232, 060E) { seq_track_end(r, kSeqStg3); }
QX_ROUTINE(stg3, 0232, 0864) { mspk_note(r, kSeqStg3); }
QX_ROUTINE(stg3, 0232, 0C08) { mspk_channel_event(r, kSeqStg3); }
QX_ROUTINE(stg3, 0232, 0FC4) { seq_tick(r, kSeqStg3); }
QX_ROUTINE(stg3, 0232, 0FF7) { seq_process_events(r, kSeqStg3); }
QX_ROUTINE(stg3, 0232, 16AF) { seq_sfx_note(r, kSeqStg3); }

QX_ROUTINE(stg4, 0202, 061A) { seq_track_end(r, kSeqStg4); }
QX_ROUTINE(stg4, 0202, 0870) { mspk_note(r, kSeqStg4); }
QX_ROUTINE(stg4, 0202, 0C14) { mspk_channel_event(r, kSeqStg4); }
QX_ROUTINE(stg4, 0202, 0FD0) { seq_tick(r, kSeqStg4); }
QX_ROUTINE(stg4, 0202, 1003) { seq_process_events(r, kSeqStg4); }
QX_ROUTINE(stg4, 0202, 16BB) { seq_sfx_note(r, kSeqStg4); }

QX_ROUTINE(stg5, 01E5, 061A) { seq_track_end(r, kSeqStg5); }
QX_ROUTINE(stg5, 01E5, 0870) { mspk_note(r, kSeqStg5); }
QX_ROUTINE(stg5, 01E5, 0C14) { mspk_channel_event(r, kSeqStg5); }
QX_ROUTINE(stg5, 01E5, 0FD0) { seq_tick(r, kSeqStg5); }
QX_ROUTINE(stg5, 01E5, 1003) { seq_process_events(r, kSeqStg5); }
QX_ROUTINE(stg5, 01E5, 16BB) { seq_sfx_note(r, kSeqStg5); }

QX_ROUTINE(epilog, 01B2, 061E) { seq_track_end(r, kSeqEpilog); }
QX_ROUTINE(epilog, 01B2, 089B) { mspk_note(r, kSeqEpilog); }
QX_ROUTINE(epilog, 01B2, 0C63) { mspk_channel_event(r, kSeqEpilog); }
QX_ROUTINE(epilog, 01B2, 102D) { seq_tick(r, kSeqEpilog); }
QX_ROUTINE(epilog, 01B2, 1060) { seq_process_events(r, kSeqEpilog); }
