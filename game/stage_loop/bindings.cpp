// Each stage program's copies of the stage routines: each copy's row binds
// its family to the program's instance record; stage 5's frame loop is bound
// here.
#include <cstring>

#include "core/programs/bind.h"
#include "game/stage_loop/instances.h"

using namespace stg;

uint32_t stg::stg_reads_first(const char* program, uint16_t mode) {
    const struct {
        const char* program;
        const SetupCopy& setup;
    } kSetups[] = {
        {"stg1", kSetupStg1}, {"stg2", kSetupStg2}, {"stg3", kSetupStg3}, {"stg4", kSetupStg4}, {"stg5", kSetupStg5}};
    for (const auto& s : kSetups) {
        if (std::strcmp(s.program, program) == 0 && s.setup.reads_schedule && mode == s.setup.mode) {
            return kScheduleBytes;
        }
    }
    return 0;
}

// The bindings of the rows whose component is stage_loop.
#define QX_COPIES_stage_loop QX_COPIES_HERE
#include "core/programs/copies.h"

QX_BIND(stg5, 0000, 02BF, stg5_frame_loop, kLoopStg5)
