// Each stage program's copies of the stage routines: each copy's row binds
// its family to the program's instance record; stage 5's frame loop is bound
// here.
#include <cstring>
#include <initializer_list>

#include "core/programs/bind.h"
#include "game/stage_loop/instances.h"

using namespace stg;

uint32_t stg::stg_reads_first(const char* program, uint16_t mode) {
    for (const SetupCopy* k : {&kSetupStg1, &kSetupStg2, &kSetupStg3, &kSetupStg4, &kSetupStg5}) {
        if (std::strcmp(k->program, program) == 0 && k->reads_schedule && mode == k->mode) return kScheduleBytes;
    }
    return 0;
}

// The bindings of the rows whose component is stage_loop.
#define QX_COPIES_stage_loop QX_COPIES_HERE
#include "core/programs/copies.h"

QX_BIND(stg5, 0000, 02BF, stg5_frame_loop, kLoopStg5)
