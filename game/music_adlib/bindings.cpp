// Each program's copies: one binding of a family to the program's instance
// record per copy.
#include "game/music_adlib/music_adlib.h"

QX_ROUTINE(menu, 00F2, 078A) { afm_note(r, kAfmMenu); }
QX_ROUTINE(menu, 00F2, 09C8) { afm_channel_event(r, kAfmMenu); }
QX_ROUTINE(menu, 00F2, 0C84) { afm_set_timbre(r, kAfmMenu); }
QX_ROUTINE(menu, 00F2, 0D23) { afm_meta_event(r, kAfmMenu); }
QX_ROUTINE(menu, 0647, 000A) { opl_write_reg(r, kOplMenu); }
QX_ROUTINE(menu, 064B, 0006) { opl_set_frequency(r, kOplMenu); }

QX_ROUTINE(prolog, 0293, 0791) { afm_note(r, kAfmProlog); }
QX_ROUTINE(prolog, 0293, 09CF) { afm_channel_event(r, kAfmProlog); }
QX_ROUTINE(prolog, 0293, 0C8B) { afm_set_timbre(r, kAfmProlog); }
QX_ROUTINE(prolog, 0293, 0D2A) { afm_meta_event(r, kAfmProlog); }
QX_ROUTINE(prolog, 08B8, 0008) { opl_write_reg(r, kOplProlog); }
QX_ROUTINE(prolog, 08BC, 0004) { opl_set_frequency(r, kOplProlog); }

QX_ROUTINE(sel, 01DE, 07F7) { afm_note(r, kAfmSel); }
QX_ROUTINE(sel, 01DE, 0A35) { afm_channel_event(r, kAfmSel); }
QX_ROUTINE(sel, 01DE, 0CF1) { afm_set_timbre(r, kAfmSel); }
QX_ROUTINE(sel, 01DE, 0D90) { afm_meta_event(r, kAfmSel); }
QX_ROUTINE(sel, 0821, 000C) { opl_write_reg(r, kOplSel); }
QX_ROUTINE(sel, 0825, 0008) { opl_set_frequency(r, kOplSel); }

QX_ROUTINE(stg1, 0209, 07F1) { afm_note(r, kAfmStg1); }
QX_ROUTINE(stg1, 0209, 0A2F) { afm_channel_event(r, kAfmStg1); }
QX_ROUTINE(stg1, 0209, 0CEB) { afm_set_timbre(r, kAfmStg1); }
QX_ROUTINE(stg1, 0209, 0D8A) { afm_meta_event(r, kAfmStg1); }
QX_ROUTINE(stg1, 0FB9, 0008) { opl_write_reg(r, kOplStg1); }
QX_ROUTINE(stg1, 0FBD, 0004) { opl_set_frequency(r, kOplStg1); }

QX_ROUTINE(stg2, 0245, 07F7) { afm_note(r, kAfmStg2); }
QX_ROUTINE(stg2, 0245, 0A35) { afm_channel_event(r, kAfmStg2); }
QX_ROUTINE(stg2, 0245, 0CF1) { afm_set_timbre(r, kAfmStg2); }
QX_ROUTINE(stg2, 0245, 0D90) { afm_meta_event(r, kAfmStg2); }
QX_ROUTINE(stg2, 10B2, 0008) { opl_write_reg(r, kOplStg2); }
QX_ROUTINE(stg2, 10B6, 0004) { opl_set_frequency(r, kOplStg2); }

QX_ROUTINE(stg3, 0232, 07F3) { afm_note(r, kAfmStg3); }
QX_ROUTINE(stg3, 0232, 0A31) { afm_channel_event(r, kAfmStg3); }
QX_ROUTINE(stg3, 0232, 0CED) { afm_set_timbre(r, kAfmStg3); }
QX_ROUTINE(stg3, 0232, 0D8C) { afm_meta_event(r, kAfmStg3); }
QX_ROUTINE(stg3, 0FF4, 0008) { opl_write_reg(r, kOplStg3); }
QX_ROUTINE(stg3, 0FF8, 0004) { opl_set_frequency(r, kOplStg3); }

QX_ROUTINE(stg4, 0202, 07FF) { afm_note(r, kAfmStg4); }
QX_ROUTINE(stg4, 0202, 0A3D) { afm_channel_event(r, kAfmStg4); }
QX_ROUTINE(stg4, 0202, 0CF9) { afm_set_timbre(r, kAfmStg4); }
QX_ROUTINE(stg4, 0202, 0D98) { afm_meta_event(r, kAfmStg4); }
QX_ROUTINE(stg4, 0FC0, 0008) { opl_write_reg(r, kOplStg4); }
QX_ROUTINE(stg4, 0FC4, 0004) { opl_set_frequency(r, kOplStg4); }

QX_ROUTINE(stg5, 01E5, 07FF) { afm_note(r, kAfmStg5); }
QX_ROUTINE(stg5, 01E5, 0A3D) { afm_channel_event(r, kAfmStg5); }
QX_ROUTINE(stg5, 01E5, 0CF9) { afm_set_timbre(r, kAfmStg5); }
QX_ROUTINE(stg5, 01E5, 0D98) { afm_meta_event(r, kAfmStg5); }
QX_ROUTINE(stg5, 0E2C, 0008) { opl_write_reg(r, kOplStg5); }
QX_ROUTINE(stg5, 0E30, 0004) { opl_set_frequency(r, kOplStg5); }

QX_ROUTINE(epilog, 01B2, 0821) { afm_note(r, kAfmEpilog); }
QX_ROUTINE(epilog, 01B2, 0A7C) { afm_channel_event(r, kAfmEpilog); }
QX_ROUTINE(epilog, 01B2, 0D4E) { afm_set_timbre(r, kAfmEpilog); }
QX_ROUTINE(epilog, 01B2, 0DF5) { afm_meta_event(r, kAfmEpilog); }
QX_ROUTINE(epilog, 0763, 000E) { opl_write_reg(r, kOplEpilog); }
QX_ROUTINE(epilog, 0767, 000A) { opl_set_frequency(r, kOplEpilog); }
