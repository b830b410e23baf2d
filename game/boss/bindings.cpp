// Each stage program's copies of the boss-module routines: each copy's row
// binds its family to the program's instance record, and the stage's own
// phase routines are bound here.
#include "core/routine.h"
#include "game/boss/blast.h"
#include "game/boss/stage_boss.h"
#include "game/boss/wreck_instances.h"

using namespace boss;

// The bindings of the rows whose component is boss.
#define QX_COPIES_boss QX_COPIES_HERE
#include "core/programs/copies.h"

QX_ROUTINE(stg3, 04C3, 000C) { boss_begin_phase_stage3(r, kStage3Boss); }
QX_ROUTINE(stg3, 04C3, 015E) { boss_update_stage3(r, kStage3Boss); }
QX_ROUTINE(stg4, 04AA, 0002) { boss_begin_phase_stage4(r, kStage4Boss); }
QX_ROUTINE(stg4, 04AA, 009D) { boss_update_stage4(r, kStage4Boss); }
QX_ROUTINE(stg5, 0471, 0002) { boss_begin_phase_stage5(r, kStage5Begin); }
QX_ROUTINE(stg1, 047E, 000A) { boss_begin_phase_stage1(r, kStage1Boss); }
QX_ROUTINE(stg1, 047E, 0104) { boss_update_stage1(r, kStage1Boss); }
QX_ROUTINE(stg2, 04C4, 0000) { boss_begin_phase_stage2(r, kStage2Boss); }
QX_ROUTINE(stg2, 04C4, 0184) { boss_update_stage2(r, kStage2Boss); }
QX_ROUTINE(stg5, 0471, 01C1) { boss_update_stage5(r, kStage5Boss); }
