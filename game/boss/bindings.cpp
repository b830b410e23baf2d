// Each stage program's copies of the boss-module routines: one binding of a
// family to the program's instance record per copy.
#include "core/routine.h"
#include "game/boss/blast.h"
#include "game/boss/stage_boss.h"
#include "game/boss/wreck_instances.h"

using namespace boss;

QX_ROUTINE(stg1, 047E, 0E4C) { boss_blast_update(r, kBlastStg1); }
QX_ROUTINE(stg1, 047E, 0F0B) { boss_blast_clear_all(r, kBlastStg1); }
QX_ROUTINE(stg1, 047E, 0F3D) { boss_blast_find_free(r, kBlastStg1); }
QX_ROUTINE(stg1, 047E, 0F7E) { boss_blast_spawn(r, kBlastStg1); }

QX_ROUTINE(stg2, 04C4, 0DCE) { boss_blast_update(r, kBlastStg2); }
QX_ROUTINE(stg2, 04C4, 0E8D) { boss_blast_clear_all(r, kBlastStg2); }
QX_ROUTINE(stg2, 04C4, 0EBF) { boss_blast_find_free(r, kBlastStg2); }
QX_ROUTINE(stg2, 04C4, 0F00) { boss_blast_spawn(r, kBlastStg2); }

QX_ROUTINE(stg3, 04C3, 0C33) { boss_blast_update(r, kBlastStg3); }
QX_ROUTINE(stg3, 04C3, 0CF2) { boss_blast_clear_all(r, kBlastStg3); }
QX_ROUTINE(stg3, 04C3, 0D24) { boss_blast_find_free(r, kBlastStg3); }
QX_ROUTINE(stg3, 04C3, 0D65) { boss_blast_spawn(r, kBlastStg3); }

QX_ROUTINE(stg4, 04AA, 08E8) { boss_blast_update(r, kBlastStg4); }
QX_ROUTINE(stg4, 04AA, 09A7) { boss_blast_clear_all(r, kBlastStg4); }
QX_ROUTINE(stg4, 04AA, 09D9) { boss_blast_find_free(r, kBlastStg4); }
QX_ROUTINE(stg4, 04AA, 0A1A) { boss_blast_spawn(r, kBlastStg4); }

QX_ROUTINE(stg5, 0471, 1191) { boss_blast_update(r, kBlastStg5); }
QX_ROUTINE(stg5, 0471, 1250) { boss_blast_clear_all(r, kBlastStg5); }
QX_ROUTINE(stg5, 0471, 1282) { boss_blast_find_free(r, kBlastStg5); }
QX_ROUTINE(stg5, 0471, 12C3) { boss_blast_spawn(r, kBlastStg5); }

QX_ROUTINE(stg1, 047E, 09FB) { boss_destroy_sequence(r, kWreckStg1); }
QX_ROUTINE(stg1, 047E, 103B) { boss_take_hit(r, kWreckStg1); }
QX_ROUTINE(stg2, 04C4, 09DB) { boss_destroy_sequence(r, kWreckStg2); }
QX_ROUTINE(stg2, 04C4, 0FBD) { boss_take_hit(r, kWreckStg2); }
QX_ROUTINE(stg3, 04C3, 085D) { boss_destroy_sequence(r, kWreckStg3); }
QX_ROUTINE(stg3, 04C3, 0E22) { boss_take_hit(r, kWreckStg3); }
QX_ROUTINE(stg4, 04AA, 0551) { boss_destroy_sequence(r, kWreckStg4); }
QX_ROUTINE(stg4, 04AA, 0AD7) { boss_take_hit(r, kWreckStg4); }
QX_ROUTINE(stg5, 0471, 0DDA) { boss_destroy_sequence(r, kWreckStg5); }
QX_ROUTINE(stg5, 0471, 1380) { boss_take_hit(r, kWreckStg5); }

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
