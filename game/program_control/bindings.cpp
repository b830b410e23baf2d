// Each program's copies of the program-control routines: each copy's row
// binds its family to the program's instance record; the select program's
// main routine is bound here.
#include "game/program_control/instances.h"

using namespace pc;

QX_ROUTINE(sel, 06C5, 0008) { sel_prg_main(r, kSelTop); }

// The bindings of the rows whose component is program_control.
#define QX_COPIES_program_control QX_COPIES_HERE
#include "core/programs/copies.h"
