// Each stage program's copies of the stage routines: one binding of a family
// to the program's instance record per copy.
#include "game/stage_loop/instances.h"

using namespace stg;

QX_ROUTINE(stg1, 0000, 0203) { prg_main(r, kMainStg1); }
QX_ROUTINE(stg1, 0000, 17D8) { stg_setup(r, kSetupStg1); }
QX_ROUTINE(stg1, 0000, 1E4C) { stg_sweep_step(r, kSweepStg1); }

QX_ROUTINE(stg2, 0000, 01D7) { prg_main(r, kMainStg2); }
QX_ROUTINE(stg2, 0000, 184A) { stg_setup(r, kSetupStg2); }
QX_ROUTINE(stg2, 0000, 1EB6) { stg_sweep_step(r, kSweepStg2); }

QX_ROUTINE(stg3, 0000, 01BF) { prg_main(r, kMainStg3); }
QX_ROUTINE(stg3, 0000, 167F) { stg_setup(r, kSetupStg3); }
QX_ROUTINE(stg3, 0000, 1CE5) { stg_sweep_step(r, kSweepStg3); }
QX_ROUTINE(stg3, 0000, 1FE8) { stg_randomize_positions(r, kRandomizeStg3); }

QX_ROUTINE(stg4, 0000, 01BF) { prg_main(r, kMainStg4); }
QX_ROUTINE(stg4, 0000, 142A) { stg_setup(r, kSetupStg4); }
QX_ROUTINE(stg4, 0000, 1A8B) { stg_sweep_step(r, kSweepStg4); }

QX_ROUTINE(stg5, 0000, 01E1) { prg_main(r, kMainStg5); }
QX_ROUTINE(stg5, 0000, 1357) { stg_setup(r, kSetupStg5); }

QX_ROUTINE(stg1, 0000, 030B) { stg_frame_loop(r, kLoopStg1); }
QX_ROUTINE(stg2, 0000, 02D5) { stg_frame_loop(r, kLoopStg2); }
QX_ROUTINE(stg3, 0000, 02BD) { stg_frame_loop(r, kLoopStg3); }
QX_ROUTINE(stg4, 0000, 02BD) { stg_frame_loop(r, kLoopStg4); }
QX_ROUTINE(stg5, 0000, 02BF) { stg5_frame_loop(r, kLoopStg5); }
