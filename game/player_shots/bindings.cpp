// Each stage program's player-shot module: the records to which each copy's
// row binds its family.
#include "core/routine.h"
#include "core/programs/runtime.h"
#include "core/programs/addresses.h"
#include "game/player_ship/player_block.h"
#include "game/player_shots/player_shots.h"
#include "game/stage_loop/stage_world.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using E = EnemySlot;

// A program's copy: its own values as the table gives them, its routines
// from the program's names and its world variables from the stage world.
template <class P>
constexpr PshotCopy pshot_copy(PshotCopy k) {
    using V = StageWorld<P>;
    k.seg = P::pshot_step_kind27.seg;
    k.world = P::world;
    k.special_start = V::special_shots;
    k.kind27_off = P::pshot_step_kind27.off;
    k.to_velocity_off = P::dir_to_velocity.off;
    k.update_off = P::pshot_update.off;
    k.main_start = V::main_shots;
    k.enemies = V::enemies;
    k.shot_frames = V::frame_table_b;
    k.enemy_frames = V::frame_table_a;
    k.phase = V::phase;
    k.boss_hp = V::boss_hp;
    k.boss_frame = V::boss_frame;
    k.boss_x = V::boss_x;
    k.boss_y = V::boss_y;
    k.frame_counter = static_cast<uint16_t>(V::player + PlayerBlock::frame_counter.off);
    k.overlap = P::col_rects_overlap;
    k.boss_hit = P::boss_take_hit;
    k.from_vector_off = P::dir_from_vector.off;
    return k;
}

// A copy whose return offsets and poll sites are not on record: the update's
// entry stands in for each of them.
template <class P>
constexpr PshotCopy entry_sites(PshotCopy k) {
    constexpr uint16_t entry = P::pshot_update.off;
    constexpr uint32_t site = code_addr(P::pshot_update.seg, entry);
    for (PshotCopy::Pass* pass : {&k.main_pass, &k.special_pass}) {
        pass->ret_enemy_test = pass->ret_destroy = pass->ret_destroy_spent = entry;
        pass->ret_boss_test = pass->ret_boss_hit = entry;
        pass->poll_slot = pass->poll_enemy = site;
    }
    k.ret_heading = k.ret_wanted = k.ret_velocity25 = k.ret_velocity28 = entry;
    k.ret_burst = k.ret_shot_test = k.ret_shot_remove = entry;
    k.poll_kind = k.poll_shots = site;
    return k;
}

}  // namespace

const PshotCopy kPshotStg1 = pshot_copy<addr::Stg1>({
    .program = "stg1",
    .layout = &ShotSlot::kShort,
    .special_word = W{0x0D9C},
    .kind_first = false,
    .enemy_layout = &E::kStage1,
    .sfx_slot1 = 0x0051,
    .destroyed = addr::stg1::enm_destroyed,
    .remove_off = addr::stg1::eshot_remove.off,
    .main_immune_mark = false,
    .main_pass = {.state_word = W{0x0D8C},
                  .width_word = W{0x0D96},
                  .enemy_word = W{0x0D9A},
                  .sfx_word = W{0x0D9E},
                  .phase_word = W{0x0DA0},
                  .boss_word = W{0x0DA2},
                  .clip_left = W{0x0DA4},
                  .clip_right = W{0x0DA6},
                  .clip_top = W{0x0DA8},
                  .clip_bottom = W{0x0DAA},
                  .counter_word = W{0x0DB0},
                  .shots_word = W{0x0D8A},
                  .ret_enemy_test = 0x117A,
                  .ret_destroy = 0x11D1,
                  .ret_destroy_spent = 0x11D1,
                  .ret_boss_test = 0x12E0,
                  .ret_boss_hit = 0x133B,
                  .poll_slot = 0x6CDB,
                  .poll_enemy = 0x6AE6},
    .special_pass = {.state_word = W{0x0DAC},
                     .width_word = W{0x0DAE},
                     .enemy_word = W{0x0DB2},
                     .sfx_word = W{0x0DB4},
                     .phase_word = W{0x0DB6},
                     .boss_word = W{0x0DB8},
                     .clip_left = W{0x0DBA},
                     .clip_right = W{0x0DBC},
                     .clip_top = W{0x0DBE},
                     .clip_bottom = W{0x0DC0},
                     .counter_word = W{0x0DB0},
                     .shots_word = W{0x0D8A},
                     .ret_enemy_test = 0x1A79,
                     .ret_destroy = 0x1AE4,
                     .ret_destroy_spent = 0x1B2B,
                     .ret_boss_test = 0x1D52,
                     .ret_boss_hit = 0x1D9C,
                     .poll_slot = 0x7237,
                     .poll_enemy = 0x7558},
    .ret_heading = 0x1631,
    .ret_wanted = 0x16BB,
    .ret_velocity25 = 0x1764,
    .ret_velocity28 = 0x190B,
    .ret_burst = 0x17F3,
    .ret_shot_test = 0x1C6C,
    .ret_shot_remove = 0x1C7D,
    .poll_kind = 0x7439,
    .poll_shots = 0x773C,
});
// Stage 2's shots pierce; it has no sound-effect request of its own (no
// data-group word for it).
const PshotCopy kPshotStg2 = pshot_copy<addr::Stg2>({
    .program = "stg2",
    .layout = &ShotSlot::kLong,
    .special_word = W{0x0DF4},
    .kind_first = true,
    .enemy_layout = &E::kStage2to4,
    .sfx_slot1 = 0x0051,
    .destroyed = addr::stg2::enm_destroyed,
    .remove_off = addr::stg2::eshot_remove.off,
    .main_immune_mark = true,
    .piercing = true,
    .armoured_kind = 9,
    .sound = false,
    .boss_from_above = false,
    .ret_burst_hit = 0x1B9B,
    .main_pass = {.state_word = W{0x0DE4},
                  .width_word = W{0x0DEE},
                  .enemy_word = W{0x0DF2},
                  .sfx_word = W{0},
                  .phase_word = W{0x0DF6},
                  .boss_word = W{0x0DF8},
                  .clip_left = W{0x0DFA},
                  .clip_right = W{0x0DFC},
                  .clip_top = W{0x0DFE},
                  .clip_bottom = W{0x0E00},
                  .counter_word = W{0x0E06},
                  .shots_word = W{0x0DE2},
                  .ret_enemy_test = 0x11A1,
                  .ret_destroy = 0x1221,
                  .ret_destroy_spent = 0x1221,
                  .ret_boss_test = 0x13B3,
                  .ret_boss_hit = 0x13EE,
                  .poll_slot = 0x715E,
                  .poll_enemy = 0x6F89},
    .special_pass = {.state_word = W{0x0E02},
                     .width_word = W{0x0E04},
                     .enemy_word = W{0x0E08},
                     .sfx_word = W{0},
                     .phase_word = W{0x0E0A},
                     .boss_word = W{0x0E0C},
                     .clip_left = W{0x0E0E},
                     .clip_right = W{0x0E10},
                     .clip_top = W{0x0E12},
                     .clip_bottom = W{0x0E14},
                     .counter_word = W{0x0E06},
                     .shots_word = W{0x0DE2},
                     .ret_enemy_test = 0x1B27,
                     .ret_destroy = 0x1B92,
                     .ret_destroy_spent = 0x1C1F,
                     .ret_boss_test = 0x1E7F,
                     .ret_boss_hit = 0x1EA9,
                     .poll_slot = 0x76B5,
                     .poll_enemy = 0x7A55},
    .ret_heading = 0x16E4,
    .ret_wanted = 0x176E,
    .ret_velocity25 = 0x1817,
    .ret_velocity28 = 0x19B9,
    .ret_burst = 0x18A6,
    .ret_shot_test = 0x1D99,
    .ret_shot_remove = 0x1DAA,
    .poll_kind = 0x7936,
    .poll_shots = 0x7C19,
});
// Stage 3's shots pierce and mark no enemy immune; its boss takes 2 from any
// shot while its hit-enable byte is set. Return offsets and poll sites are
// not on record: the entry stands in for them.
const PshotCopy kPshotStg3 = entry_sites<addr::Stg3>(pshot_copy<addr::Stg3>({
    .program = "stg3",
    .layout = &ShotSlot::kLong,
    .special_word = W{0x0DDC},
    .kind_first = true,
    .enemy_layout = &E::kStage2to4,
    .sfx_slot1 = 0x0051,
    .destroyed = addr::stg3::enm_destroyed,
    .remove_off = addr::stg3::eshot_remove.off,
    .main_immune_mark = false,
    .piercing = true,
    .armoured_kind = 9,
    .sound = false,
    .boss_from_above = false,
    .ret_burst_hit = addr::stg3::pshot_update.off,
    .special_immune_mark = false,
    .hit_flash = 100,
    .boss_enable = 0x28D4,
    .boss_main_damage = 2,
    .main_pass = {.state_word = W{0x0DCC},
                  .width_word = W{0x0DD6},
                  .enemy_word = W{0x0DDA},
                  .sfx_word = W{0},
                  .phase_word = W{0x0DDE},
                  .boss_word = W{0x0DE0},
                  .clip_left = W{0x0DE4},
                  .clip_right = W{0x0DE6},
                  .clip_top = W{0x0DE8},
                  .clip_bottom = W{0x0DEA},
                  .counter_word = W{0x0DF0},
                  .shots_word = W{0x0DCA},
                  .enable_word = W{0x0DE2}},
    .special_pass = {.state_word = W{0x0DEC},
                     .width_word = W{0x0DEE},
                     .enemy_word = W{0x0DF2},
                     .sfx_word = W{0},
                     .phase_word = W{0x0DF4},
                     .boss_word = W{0x0DF6},
                     .clip_left = W{0x0DFA},
                     .clip_right = W{0x0DFC},
                     .clip_top = W{0x0DFE},
                     .clip_bottom = W{0x0E00},
                     .counter_word = W{0x0DF0},
                     .shots_word = W{0x0DCA},
                     .enable_word = W{0x0DF8}},
}));
// Stage 4's return offsets and poll sites are not on record: the entry
// stands in for them.
const PshotCopy kPshotStg4 = entry_sites<addr::Stg4>(pshot_copy<addr::Stg4>({
    .program = "stg4",
    .layout = &ShotSlot::kLong,
    .special_word = W{0x0E5E},
    .kind_first = false,
    .enemy_layout = &E::kStage2to4,
    .sfx_slot1 = 0x0051,
    .destroyed = addr::stg4::enm_destroyed,
    .remove_off = addr::stg4::eshot_remove.off,
    .main_immune_mark = true,
    .main_pass = {.state_word = W{0x0E4E},
                  .width_word = W{0x0E58},
                  .enemy_word = W{0x0E5C},
                  .sfx_word = W{0x0E60},
                  .phase_word = W{0x0E62},
                  .boss_word = W{0x0E64},
                  .clip_left = W{0x0E66},
                  .clip_right = W{0x0E68},
                  .clip_top = W{0x0E6A},
                  .clip_bottom = W{0x0E6C},
                  .counter_word = W{0x0E72},
                  .shots_word = W{0x0E4C}},
    .special_pass = {.state_word = W{0x0E6E},
                     .width_word = W{0x0E70},
                     .enemy_word = W{0x0E74},
                     .sfx_word = W{0x0E76},
                     .phase_word = W{0x0E78},
                     .boss_word = W{0x0E7A},
                     .clip_left = W{0x0E7C},
                     .clip_right = W{0x0E7E},
                     .clip_top = W{0x0E80},
                     .clip_bottom = W{0x0E82},
                     .counter_word = W{0x0E72},
                     .shots_word = W{0x0E4C}},
}));
// Stage 5's enemy records take their hits on the boss's hit points. Return
// offsets and poll sites are not on record: the entry stands in for them.
const PshotCopy kPshotStg5 = entry_sites<addr::Stg5>(pshot_copy<addr::Stg5>({
    .program = "stg5",
    .layout = &ShotSlot::kShort,
    .special_word = W{0x0CB4},
    .kind_first = false,
    .enemy_layout = &E::kStage5,
    .sfx_slot1 = 0x004F,
    .destroyed = {0, 0},
    .remove_off = 0,
    .main_immune_mark = false,
    .boss_enable = 0x17FA,
    .boss_takes_enemy_hits = true,
    .boss_enable_spends = true,
    .main_pass = {.state_word = W{0x0CA4},
                  .width_word = W{0x0CAE},
                  .enemy_word = W{0},
                  .sfx_word = W{0x0CB6},
                  .phase_word = W{0x0CB8},
                  .boss_word = W{0x0CBA},
                  .clip_left = W{0x0CBE},
                  .clip_right = W{0x0CC0},
                  .clip_top = W{0x0CC2},
                  .clip_bottom = W{0x0CC4},
                  .counter_word = W{0x0CCA},
                  .shots_word = W{0x0CA2},
                  .enable_word = W{0x0CBC},
                  .boss_hp_word = W{0x0CB2}},
    .special_pass = {.state_word = W{0x0CC6},
                     .width_word = W{0x0CC8},
                     .enemy_word = W{0},
                     .sfx_word = W{0x0CD2},
                     .phase_word = W{0x0CD4},
                     .boss_word = W{0x0CCE},
                     .clip_left = W{0x0CD6},
                     .clip_right = W{0x0CD8},
                     .clip_top = W{0x0CDA},
                     .clip_bottom = W{0x0CDC},
                     .counter_word = W{0x0CCA},
                     .shots_word = W{0x0CA2},
                     .enable_word = W{0x0CD0},
                     .boss_hp_word = W{0x0CCC}},
}));

// The bindings of the rows whose component is player_shots.
#define QX_COPIES_player_shots QX_COPIES_HERE
#include "core/programs/copies.h"
