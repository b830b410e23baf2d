// Each program's copies: one binding of a family to the program's instance
// record per copy.
#include "game/music_control/music_control.h"

QX_ROUTINE(menu, 00F2, 0004) { mus_ensure_timer(r, kMusMenu); }
QX_ROUTINE(menu, 00F2, 002E) { mus_start_song(r, kMusMenu); }
QX_ROUTINE(menu, 00F2, 00D2) { mus_shutdown(r, kMusMenu); }
QX_ROUTINE(menu, 00F2, 0468) { mus_stop(r, kMusMenu); }
QX_ROUTINE(menu, 00F2, 1471) { mus_select_device(r, kMusMenu); }
QX_ROUTINE(menu, 00F2, 1588) { mus_load_music_file(r, kMusMenu); }

QX_ROUTINE(prolog, 0293, 0006) { mus_ensure_timer(r, kMusProlog); }
QX_ROUTINE(prolog, 0293, 0030) { mus_start_song(r, kMusProlog); }
QX_ROUTINE(prolog, 0293, 00D4) { mus_shutdown(r, kMusProlog); }
QX_ROUTINE(prolog, 0293, 046F) { mus_stop(r, kMusProlog); }
QX_ROUTINE(prolog, 0293, 1478) { mus_select_device(r, kMusProlog); }
QX_ROUTINE(prolog, 0293, 158F) { mus_load_music_file(r, kMusProlog); }

QX_ROUTINE(sel, 01DE, 0006) { mus_ensure_timer(r, kMusSel); }
QX_ROUTINE(sel, 01DE, 0030) { mus_start_song(r, kMusSel); }
QX_ROUTINE(sel, 01DE, 0115) { mus_shutdown(r, kMusSel); }
QX_ROUTINE(sel, 01DE, 04B0) { mus_stop(r, kMusSel); }
QX_ROUTINE(sel, 01DE, 057E) { mus_set_timer_rate(r, kMusSel); }
QX_ROUTINE(sel, 01DE, 14DE) { mus_select_device(r, kMusSel); }

QX_ROUTINE(stg1, 0209, 0000) { mus_ensure_timer(r, kMusStg1); }
QX_ROUTINE(stg1, 0209, 002A) { mus_start_song(r, kMusStg1); }
QX_ROUTINE(stg1, 0209, 010F) { mus_shutdown(r, kMusStg1); }
QX_ROUTINE(stg1, 0209, 04AA) { mus_stop(r, kMusStg1); }
QX_ROUTINE(stg1, 0209, 0578) { mus_set_timer_rate(r, kMusStg1); }
QX_ROUTINE(stg1, 0209, 1572) { mus_select_device(r, kMusStg1); }

QX_ROUTINE(stg2, 0245, 0006) { mus_ensure_timer(r, kMusStg2); }
QX_ROUTINE(stg2, 0245, 0030) { mus_start_song(r, kMusStg2); }
QX_ROUTINE(stg2, 0245, 0115) { mus_shutdown(r, kMusStg2); }
QX_ROUTINE(stg2, 0245, 04B0) { mus_stop(r, kMusStg2); }
QX_ROUTINE(stg2, 0245, 057E) { mus_set_timer_rate(r, kMusStg2); }
QX_ROUTINE(stg2, 0245, 1578) { mus_select_device(r, kMusStg2); }

QX_ROUTINE(stg3, 0232, 0002) { mus_ensure_timer(r, kMusStg3); }
QX_ROUTINE(stg3, 0232, 002C) { mus_start_song(r, kMusStg3); }
QX_ROUTINE(stg3, 0232, 0111) { mus_shutdown(r, kMusStg3); }
QX_ROUTINE(stg3, 0232, 04AC) { mus_stop(r, kMusStg3); }
QX_ROUTINE(stg3, 0232, 057A) { mus_set_timer_rate(r, kMusStg3); }
QX_ROUTINE(stg3, 0232, 1574) { mus_select_device(r, kMusStg3); }

QX_ROUTINE(stg4, 0202, 000E) { mus_ensure_timer(r, kMusStg4); }
QX_ROUTINE(stg4, 0202, 0038) { mus_start_song(r, kMusStg4); }
QX_ROUTINE(stg4, 0202, 011D) { mus_shutdown(r, kMusStg4); }
QX_ROUTINE(stg4, 0202, 04B8) { mus_stop(r, kMusStg4); }
QX_ROUTINE(stg4, 0202, 0586) { mus_set_timer_rate(r, kMusStg4); }
QX_ROUTINE(stg4, 0202, 1580) { mus_select_device(r, kMusStg4); }

QX_ROUTINE(stg5, 01E5, 000E) { mus_ensure_timer(r, kMusStg5); }
QX_ROUTINE(stg5, 01E5, 0038) { mus_start_song(r, kMusStg5); }
QX_ROUTINE(stg5, 01E5, 011D) { mus_shutdown(r, kMusStg5); }
QX_ROUTINE(stg5, 01E5, 04B8) { mus_stop(r, kMusStg5); }
QX_ROUTINE(stg5, 01E5, 0586) { mus_set_timer_rate(r, kMusStg5); }
QX_ROUTINE(stg5, 01E5, 1580) { mus_select_device(r, kMusStg5); }

QX_ROUTINE(epilog, 01B2, 0000) { mus_ensure_timer(r, kMusEpilog); }
QX_ROUTINE(epilog, 01B2, 0085) { mus_start_song(r, kMusEpilog); }
QX_ROUTINE(epilog, 01B2, 012F) { mus_shutdown(r, kMusEpilog); }
QX_ROUTINE(epilog, 01B2, 04C5) { mus_stop(r, kMusEpilog); }
QX_ROUTINE(epilog, 01B2, 154C) { mus_select_device(r, kMusEpilog); }
QX_ROUTINE(epilog, 01B2, 1663) { mus_load_music_file(r, kMusEpilog); }
