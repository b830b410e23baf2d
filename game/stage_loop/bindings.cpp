// Each stage program's copies of the stage routines: one binding of a family
// to the program's instance record per copy.
#include "core/programs/bind.h"
#include "game/stage_loop/instances.h"

using namespace stg;

QX_BIND(stg1, 0000, 0203, prg_main, kMainStg1)
QX_BIND(stg1, 0000, 17D8, stg_setup, kSetupStg1)
QX_BIND(stg1, 0000, 1E4C, stg_sweep_step, kSweepStg1)

QX_BIND(stg2, 0000, 01D7, prg_main, kMainStg2)
QX_BIND(stg2, 0000, 184A, stg_setup, kSetupStg2)
QX_BIND(stg2, 0000, 1EB6, stg_sweep_step, kSweepStg2)

QX_BIND(stg3, 0000, 01BF, prg_main, kMainStg3)
QX_BIND(stg3, 0000, 167F, stg_setup, kSetupStg3)
QX_BIND(stg3, 0000, 1CE5, stg_sweep_step, kSweepStg3)
QX_BIND(stg3, 0000, 1FE8, stg_randomize_positions, kRandomizeStg3)

QX_BIND(stg4, 0000, 01BF, prg_main, kMainStg4)
QX_BIND(stg4, 0000, 142A, stg_setup, kSetupStg4)
QX_BIND(stg4, 0000, 1A8B, stg_sweep_step, kSweepStg4)

QX_BIND(stg5, 0000, 01E1, prg_main, kMainStg5)
QX_BIND(stg5, 0000, 1357, stg_setup, kSetupStg5)

QX_BIND(stg1, 0000, 030B, stg_frame_loop, kLoopStg1)
QX_BIND(stg2, 0000, 02D5, stg_frame_loop, kLoopStg2)
QX_BIND(stg3, 0000, 02BD, stg_frame_loop, kLoopStg3)
QX_BIND(stg4, 0000, 02BD, stg_frame_loop, kLoopStg4)
QX_BIND(stg5, 0000, 02BF, stg5_frame_loop, kLoopStg5)
