// Each stage program's copies of the stage routines: each copy's row binds
// its family to the program's instance record; stage 5's frame loop is bound
// here.
#include "core/programs/bind.h"
#include "game/stage_loop/instances.h"

using namespace stg;

// The bindings of the rows whose component is stage_loop.
#define QX_COPIES_stage_loop QX_COPIES_HERE
#include "core/programs/copies.h"

QX_BIND(stg5, 0000, 02BF, stg5_frame_loop, kLoopStg5)
