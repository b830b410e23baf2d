// Each program's copies: one binding of a family to the program's instance
// record per copy.
#include "game/music_midi/music_midi.h"

QX_ROUTINE(menu, 00DB, 000A) { mpu_init(r, kMpuMenu); }
QX_ROUTINE(menu, 00DB, 004D) { mpu_command(r, kMpuMenu); }
QX_ROUTINE(menu, 00DB, 00E5) { mpu_write_data(r, kMpuMenu, kMpuMenu.write_data); }
QX_ROUTINE(menu, 00DB, 012C) { mpu_write_data(r, kMpuMenu, kMpuMenu.write_data2); }
QX_ROUTINE(menu, 00F2, 10B9) { mid_channel_event(r, kMidMenu); }
QX_ROUTINE(menu, 00F2, 11F9) { mid_meta_event(r, kMidMenu); }
QX_ROUTINE(menu, 00F2, 13D5) { mid_sysex_event(r, kMidMenu); }

QX_ROUTINE(prolog, 027C, 000C) { mpu_init(r, kMpuProlog); }
QX_ROUTINE(prolog, 027C, 004F) { mpu_command(r, kMpuProlog); }
QX_ROUTINE(prolog, 027C, 00E7) { mpu_write_data(r, kMpuProlog, kMpuProlog.write_data); }
QX_ROUTINE(prolog, 027C, 012E) { mpu_write_data(r, kMpuProlog, kMpuProlog.write_data2); }
QX_ROUTINE(prolog, 0293, 10C0) { mid_channel_event(r, kMidProlog); }
QX_ROUTINE(prolog, 0293, 1200) { mid_meta_event(r, kMidProlog); }
QX_ROUTINE(prolog, 0293, 13DC) { mid_sysex_event(r, kMidProlog); }

QX_ROUTINE(sel, 01DE, 1126) { mid_channel_event(r, kMidSel); }
QX_ROUTINE(sel, 01DE, 1266) { mid_meta_event(r, kMidSel); }
QX_ROUTINE(sel, 01DE, 1442) { mid_sysex_event(r, kMidSel); }
QX_ROUTINE(sel, 033E, 0008) { mpu_init(r, kMpuSel); }
QX_ROUTINE(sel, 033E, 004B) { mpu_command(r, kMpuSel); }
QX_ROUTINE(sel, 033E, 00E3) { mpu_write_data(r, kMpuSel, kMpuSel.write_data); }
QX_ROUTINE(sel, 033E, 012A) { mpu_write_data(r, kMpuSel, kMpuSel.write_data2); }

QX_ROUTINE(stg1, 0209, 11BA) { mid_channel_event(r, kMidStg1); }
QX_ROUTINE(stg1, 0209, 12FA) { mid_meta_event(r, kMidStg1); }
QX_ROUTINE(stg1, 0209, 14D6) { mid_sysex_event(r, kMidStg1); }
QX_ROUTINE(stg1, 0B3F, 0002) { mpu_init(r, kMpuStg1); }
QX_ROUTINE(stg1, 0B3F, 0045) { mpu_command(r, kMpuStg1); }
QX_ROUTINE(stg1, 0B3F, 00DD) { mpu_write_data(r, kMpuStg1, kMpuStg1.write_data); }
QX_ROUTINE(stg1, 0B3F, 0124) { mpu_write_data(r, kMpuStg1, kMpuStg1.write_data2); }

QX_ROUTINE(stg2, 0245, 11C0) { mid_channel_event(r, kMidStg2); }
QX_ROUTINE(stg2, 0245, 1300) { mid_meta_event(r, kMidStg2); }
QX_ROUTINE(stg2, 0245, 14DC) { mid_sysex_event(r, kMidStg2); }
QX_ROUTINE(stg2, 0E55, 0004) { mpu_init(r, kMpuStg2); }
QX_ROUTINE(stg2, 0E55, 0047) { mpu_command(r, kMpuStg2); }
QX_ROUTINE(stg2, 0E55, 00DF) { mpu_write_data(r, kMpuStg2, kMpuStg2.write_data); }
QX_ROUTINE(stg2, 0E55, 0126) { mpu_write_data(r, kMpuStg2, kMpuStg2.write_data2); }

QX_ROUTINE(stg3, 0232, 11BC) { mid_channel_event(r, kMidStg3); }
QX_ROUTINE(stg3, 0232, 12FC) { mid_meta_event(r, kMidStg3); }
QX_ROUTINE(stg3, 0232, 14D8) { mid_sysex_event(r, kMidStg3); }
QX_ROUTINE(stg3, 0B7A, 0004) { mpu_init(r, kMpuStg3); }
QX_ROUTINE(stg3, 0B7A, 0047) { mpu_command(r, kMpuStg3); }
QX_ROUTINE(stg3, 0B7A, 00DF) { mpu_write_data(r, kMpuStg3, kMpuStg3.write_data); }
QX_ROUTINE(stg3, 0B7A, 0126) { mpu_write_data(r, kMpuStg3, kMpuStg3.write_data2); }

QX_ROUTINE(stg4, 0202, 11C8) { mid_channel_event(r, kMidStg4); }
QX_ROUTINE(stg4, 0202, 1308) { mid_meta_event(r, kMidStg4); }
QX_ROUTINE(stg4, 0202, 14E4) { mid_sysex_event(r, kMidStg4); }
QX_ROUTINE(stg4, 0B41, 000E) { mpu_init(r, kMpuStg4); }
QX_ROUTINE(stg4, 0B41, 0051) { mpu_command(r, kMpuStg4); }
QX_ROUTINE(stg4, 0B41, 00E9) { mpu_write_data(r, kMpuStg4, kMpuStg4.write_data); }
QX_ROUTINE(stg4, 0B41, 0130) { mpu_write_data(r, kMpuStg4, kMpuStg4.write_data2); }

QX_ROUTINE(stg5, 01E5, 11C8) { mid_channel_event(r, kMidStg5); }
QX_ROUTINE(stg5, 01E5, 1308) { mid_meta_event(r, kMidStg5); }
QX_ROUTINE(stg5, 01E5, 14E4) { mid_sysex_event(r, kMidStg5); }
QX_ROUTINE(stg5, 0A43, 000A) { mpu_init(r, kMpuStg5); }
QX_ROUTINE(stg5, 0A43, 004D) { mpu_command(r, kMpuStg5); }
QX_ROUTINE(stg5, 0A43, 00E5) { mpu_write_data(r, kMpuStg5, kMpuStg5.write_data); }
QX_ROUTINE(stg5, 0A43, 012C) { mpu_write_data(r, kMpuStg5, kMpuStg5.write_data2); }

QX_ROUTINE(epilog, 019F, 0004) { mpu_init(r, kMpuEpilog); }
QX_ROUTINE(epilog, 019F, 0044) { mpu_command(r, kMpuEpilog); }
QX_ROUTINE(epilog, 019F, 00E5) { mpu_write_data(r, kMpuEpilog, kMpuEpilog.write_data); }
QX_ROUTINE(epilog, 01B2, 118F) { mid_channel_event(r, kMidEpilog); }
QX_ROUTINE(epilog, 01B2, 12D4) { mid_meta_event(r, kMidEpilog); }
QX_ROUTINE(epilog, 01B2, 14B0) { mid_sysex_event(r, kMidEpilog); }
