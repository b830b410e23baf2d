// Each program's copies: the rows bind a family to the program's instance
// record per copy; the data writes, which also take the write's own record,
// are bound here.
#include "game/music_midi/music_midi.h"

QX_ROUTINE(menu, 00DB, 00E5) { mpu_write_data(r, kMpuMenu, kMpuMenu.write_data); }
QX_ROUTINE(menu, 00DB, 012C) { mpu_write_data(r, kMpuMenu, kMpuMenu.write_data2); }

QX_ROUTINE(prolog, 027C, 00E7) { mpu_write_data(r, kMpuProlog, kMpuProlog.write_data); }
QX_ROUTINE(prolog, 027C, 012E) { mpu_write_data(r, kMpuProlog, kMpuProlog.write_data2); }

QX_ROUTINE(sel, 033E, 00E3) { mpu_write_data(r, kMpuSel, kMpuSel.write_data); }
QX_ROUTINE(sel, 033E, 012A) { mpu_write_data(r, kMpuSel, kMpuSel.write_data2); }

QX_ROUTINE(stg1, 0B3F, 00DD) { mpu_write_data(r, kMpuStg1, kMpuStg1.write_data); }
QX_ROUTINE(stg1, 0B3F, 0124) { mpu_write_data(r, kMpuStg1, kMpuStg1.write_data2); }

QX_ROUTINE(stg2, 0E55, 00DF) { mpu_write_data(r, kMpuStg2, kMpuStg2.write_data); }
QX_ROUTINE(stg2, 0E55, 0126) { mpu_write_data(r, kMpuStg2, kMpuStg2.write_data2); }

QX_ROUTINE(stg3, 0B7A, 00DF) { mpu_write_data(r, kMpuStg3, kMpuStg3.write_data); }
QX_ROUTINE(stg3, 0B7A, 0126) { mpu_write_data(r, kMpuStg3, kMpuStg3.write_data2); }

QX_ROUTINE(stg4, 0B41, 00E9) { mpu_write_data(r, kMpuStg4, kMpuStg4.write_data); }
QX_ROUTINE(stg4, 0B41, 0130) { mpu_write_data(r, kMpuStg4, kMpuStg4.write_data2); }

QX_ROUTINE(stg5, 0A43, 00E5) { mpu_write_data(r, kMpuStg5, kMpuStg5.write_data); }
QX_ROUTINE(stg5, 0A43, 012C) { mpu_write_data(r, kMpuStg5, kMpuStg5.write_data2); }

QX_ROUTINE(epilog, 019F, 00E5) { mpu_write_data(r, kMpuEpilog, kMpuEpilog.write_data); }

// The bindings of the rows whose component is music_midi.
#define QX_COPIES_music_midi QX_COPIES_HERE
#include "core/programs/copies.h"
