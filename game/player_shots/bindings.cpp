// Each stage program's player-shot module and one binding of a family to
// the program's record per copy.
#include "core/routine.h"
#include "game/player_shots/player_shots.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using E = EnemySlot;

constexpr uint32_t kStg4Entry = code_addr(0x0560, 0x0F4B);

}  // namespace

const PshotCopy kPshotStg1{
    .program = "stg1", .seg = 0x058D, .world = 0x15B9, .layout = &ShotSlot::kShort, .special_word = W{0x0D9C},
    .special_start = 0x0392, .kind27_off = 0x0DBB, .to_velocity_off = 0x26A3, .kind_first = false,
    .update_off = 0x0F54, .main_start = 0x2694, .enemies = 0x0262, .enemy_layout = &E::kStage1,
    .shot_frames = 0x3C9A, .enemy_frames = 0x243A, .phase = 0x3C09,
    .boss_hp = 0x266C, .boss_frame = 0x2671, .boss_x = 0x2677, .boss_y = 0x2679,
    .frame_counter = 0x285F, .sfx_slot1 = 0x0051,
    .overlap = {0x0000, 0x1927}, .destroyed = {0x0833, 0x142D}, .boss_hit = {0x047E, 0x103B},
    .from_vector_off = 0x2820, .remove_off = 0x251B, .main_immune_mark = false,
    .main_pass = {.state_word = W{0x0D8C}, .width_word = W{0x0D96}, .enemy_word = W{0x0D9A}, .sfx_word = W{0x0D9E},
                  .phase_word = W{0x0DA0}, .boss_word = W{0x0DA2}, .clip_left = W{0x0DA4},
                  .clip_right = W{0x0DA6}, .clip_top = W{0x0DA8}, .clip_bottom = W{0x0DAA},
                  .counter_word = W{0x0DB0}, .shots_word = W{0x0D8A},
                  .ret_enemy_test = 0x117A, .ret_destroy = 0x11D1, .ret_destroy_spent = 0x11D1,
                  .ret_boss_test = 0x12E0, .ret_boss_hit = 0x133B, .poll_slot = 0x6CDB, .poll_enemy = 0x6AE6},
    .special_pass = {.state_word = W{0x0DAC}, .width_word = W{0x0DAE}, .enemy_word = W{0x0DB2},
                     .sfx_word = W{0x0DB4}, .phase_word = W{0x0DB6}, .boss_word = W{0x0DB8},
                     .clip_left = W{0x0DBA}, .clip_right = W{0x0DBC}, .clip_top = W{0x0DBE},
                     .clip_bottom = W{0x0DC0}, .counter_word = W{0x0DB0}, .shots_word = W{0x0D8A},
                     .ret_enemy_test = 0x1A79, .ret_destroy = 0x1AE4, .ret_destroy_spent = 0x1B2B,
                     .ret_boss_test = 0x1D52, .ret_boss_hit = 0x1D9C, .poll_slot = 0x7237, .poll_enemy = 0x7558},
    .ret_heading = 0x1631, .ret_wanted = 0x16BB, .ret_velocity25 = 0x1764, .ret_velocity28 = 0x190B,
    .ret_burst = 0x17F3, .ret_shot_test = 0x1C6C, .ret_shot_remove = 0x1C7D,
    .poll_kind = 0x7439, .poll_shots = 0x773C,
};
// Stage 2's shots pierce; it has no sound-effect request of its own (no
// data-group word for it).
const PshotCopy kPshotStg2{
    .program = "stg2", .seg = 0x05CA, .world = 0x16C3, .layout = &ShotSlot::kLong, .special_word = W{0x0DF4},
    .special_start = 0x03C2, .kind27_off = 0x0DB7, .to_velocity_off = 0x2A4A, .kind_first = true,
    .update_off = 0x0F7B, .main_start = 0x271A, .enemies = 0x0282, .enemy_layout = &E::kStage2to4,
    .shot_frames = 0x3D36, .enemy_frames = 0x244E, .phase = 0x3CA5,
    .boss_hp = 0x26F2, .boss_frame = 0x26F8, .boss_x = 0x26FE, .boss_y = 0x2700,
    .frame_counter = 0x28FB, .sfx_slot1 = 0x0051,
    .overlap = {0x0000, 0x1997}, .destroyed = {0x08AA, 0x1BEE}, .boss_hit = {0x04C4, 0x0FBD},
    .from_vector_off = 0x2BC7, .remove_off = 0x28C2, .main_immune_mark = true,
    .piercing = true, .armoured_kind = 9, .sound = false, .boss_from_above = false, .ret_burst_hit = 0x1B9B,
    .main_pass = {.state_word = W{0x0DE4}, .width_word = W{0x0DEE}, .enemy_word = W{0x0DF2}, .sfx_word = W{0},
                  .phase_word = W{0x0DF6}, .boss_word = W{0x0DF8}, .clip_left = W{0x0DFA},
                  .clip_right = W{0x0DFC}, .clip_top = W{0x0DFE}, .clip_bottom = W{0x0E00},
                  .counter_word = W{0x0E06}, .shots_word = W{0x0DE2},
                  .ret_enemy_test = 0x11A1, .ret_destroy = 0x1221, .ret_destroy_spent = 0x1221,
                  .ret_boss_test = 0x13B3, .ret_boss_hit = 0x13EE, .poll_slot = 0x715E, .poll_enemy = 0x6F89},
    .special_pass = {.state_word = W{0x0E02}, .width_word = W{0x0E04}, .enemy_word = W{0x0E08},
                     .sfx_word = W{0}, .phase_word = W{0x0E0A}, .boss_word = W{0x0E0C},
                     .clip_left = W{0x0E0E}, .clip_right = W{0x0E10}, .clip_top = W{0x0E12},
                     .clip_bottom = W{0x0E14}, .counter_word = W{0x0E06}, .shots_word = W{0x0DE2},
                     .ret_enemy_test = 0x1B27, .ret_destroy = 0x1B92, .ret_destroy_spent = 0x1C1F,
                     .ret_boss_test = 0x1E7F, .ret_boss_hit = 0x1EA9, .poll_slot = 0x76B5, .poll_enemy = 0x7A55},
    .ret_heading = 0x16E4, .ret_wanted = 0x176E, .ret_velocity25 = 0x1817, .ret_velocity28 = 0x19B9,
    .ret_burst = 0x18A6, .ret_shot_test = 0x1D99, .ret_shot_remove = 0x1DAA,
    .poll_kind = 0x7936, .poll_shots = 0x7C19,
};
// Stage 3's shots pierce and mark no enemy immune; its boss takes 2 from any
// shot while its hit-enable byte is set. Return offsets and poll sites are
// not on record: the entry stands in for them.
constexpr uint32_t kStg3Entry = code_addr(0x05B0, 0x0F7B);
const PshotCopy kPshotStg3{
    .program = "stg3", .seg = 0x05B0, .world = 0x15F4, .layout = &ShotSlot::kLong, .special_word = W{0x0DDC},
    .special_start = 0x03C2, .kind27_off = 0x0DB7, .to_velocity_off = 0x2794, .kind_first = true,
    .update_off = 0x0F7B, .main_start = 0x26AC, .enemies = 0x0282, .enemy_layout = &E::kStage2to4,
    .shot_frames = 0x3CC8, .enemy_frames = 0x244E, .phase = 0x3C37,
    .boss_hp = 0x2684, .boss_frame = 0x268A, .boss_x = 0x2690, .boss_y = 0x2692,
    .frame_counter = 0x288D, .sfx_slot1 = 0x0051,
    .overlap = {0x0000, 0x17C6}, .destroyed = {0x0865, 0x14A6}, .boss_hit = {0x04C3, 0x0E22},
    .from_vector_off = 0x2911, .remove_off = 0x260C, .main_immune_mark = false,
    .piercing = true, .armoured_kind = 9, .sound = false, .boss_from_above = false, .ret_burst_hit = 0x0F7B,
    .special_immune_mark = false, .hit_flash = 100, .boss_enable = 0x28D4, .boss_main_damage = 2,
    .main_pass = {.state_word = W{0x0DCC}, .width_word = W{0x0DD6}, .enemy_word = W{0x0DDA}, .sfx_word = W{0},
                  .phase_word = W{0x0DDE}, .boss_word = W{0x0DE0}, .clip_left = W{0x0DE4},
                  .clip_right = W{0x0DE6}, .clip_top = W{0x0DE8}, .clip_bottom = W{0x0DEA},
                  .counter_word = W{0x0DF0}, .shots_word = W{0x0DCA}, .enable_word = W{0x0DE2},
                  .ret_enemy_test = 0x0F7B, .ret_destroy = 0x0F7B, .ret_destroy_spent = 0x0F7B,
                  .ret_boss_test = 0x0F7B, .ret_boss_hit = 0x0F7B, .poll_slot = kStg3Entry, .poll_enemy = kStg3Entry},
    .special_pass = {.state_word = W{0x0DEC}, .width_word = W{0x0DEE}, .enemy_word = W{0x0DF2},
                     .sfx_word = W{0}, .phase_word = W{0x0DF4}, .boss_word = W{0x0DF6},
                     .clip_left = W{0x0DFA}, .clip_right = W{0x0DFC}, .clip_top = W{0x0DFE},
                     .clip_bottom = W{0x0E00}, .counter_word = W{0x0DF0}, .shots_word = W{0x0DCA},
                     .enable_word = W{0x0DF8},
                     .ret_enemy_test = 0x0F7B, .ret_destroy = 0x0F7B, .ret_destroy_spent = 0x0F7B,
                     .ret_boss_test = 0x0F7B, .ret_boss_hit = 0x0F7B, .poll_slot = kStg3Entry,
                     .poll_enemy = kStg3Entry},
    .ret_heading = 0x0F7B, .ret_wanted = 0x0F7B, .ret_velocity25 = 0x0F7B, .ret_velocity28 = 0x0F7B,
    .ret_burst = 0x0F7B, .ret_shot_test = 0x0F7B, .ret_shot_remove = 0x0F7B,
    .poll_kind = kStg3Entry, .poll_shots = kStg3Entry,
};
// Stage 4's return offsets and poll sites are not on record: the entry
// stands in for them.
const PshotCopy kPshotStg4{
    .program = "stg4", .seg = 0x0560, .world = 0x15C0, .layout = &ShotSlot::kLong, .special_word = W{0x0E5E},
    .special_start = 0x03C2, .kind27_off = 0x0DB1, .to_velocity_off = 0x26B3, .kind_first = false,
    .update_off = 0x0F4B, .main_start = 0x2628, .enemies = 0x0282, .enemy_layout = &E::kStage2to4,
    .shot_frames = 0x3C44, .enemy_frames = 0x244E, .phase = 0x3BB3,
    .boss_hp = 0x2600, .boss_frame = 0x2606, .boss_x = 0x260C, .boss_y = 0x260E,
    .frame_counter = 0x2809, .sfx_slot1 = 0x0051,
    .overlap = {0x0000, 0x156C}, .destroyed = {0x0807, 0x1696}, .boss_hit = {0x04AA, 0x0AD7},
    .from_vector_off = 0x2830, .remove_off = 0x252B, .main_immune_mark = true,
    .main_pass = {.state_word = W{0x0E4E}, .width_word = W{0x0E58}, .enemy_word = W{0x0E5C}, .sfx_word = W{0x0E60},
                  .phase_word = W{0x0E62}, .boss_word = W{0x0E64}, .clip_left = W{0x0E66},
                  .clip_right = W{0x0E68}, .clip_top = W{0x0E6A}, .clip_bottom = W{0x0E6C},
                  .counter_word = W{0x0E72}, .shots_word = W{0x0E4C},
                  .ret_enemy_test = 0x0F4B, .ret_destroy = 0x0F4B, .ret_destroy_spent = 0x0F4B,
                  .ret_boss_test = 0x0F4B, .ret_boss_hit = 0x0F4B, .poll_slot = kStg4Entry,
                  .poll_enemy = kStg4Entry},
    .special_pass = {.state_word = W{0x0E6E}, .width_word = W{0x0E70}, .enemy_word = W{0x0E74},
                     .sfx_word = W{0x0E76}, .phase_word = W{0x0E78}, .boss_word = W{0x0E7A},
                     .clip_left = W{0x0E7C}, .clip_right = W{0x0E7E}, .clip_top = W{0x0E80},
                     .clip_bottom = W{0x0E82}, .counter_word = W{0x0E72}, .shots_word = W{0x0E4C},
                     .ret_enemy_test = 0x0F4B, .ret_destroy = 0x0F4B, .ret_destroy_spent = 0x0F4B,
                     .ret_boss_test = 0x0F4B, .ret_boss_hit = 0x0F4B, .poll_slot = kStg4Entry,
                     .poll_enemy = kStg4Entry},
    .ret_heading = 0x0F4B, .ret_wanted = 0x0F4B, .ret_velocity25 = 0x0F4B, .ret_velocity28 = 0x0F4B,
    .ret_burst = 0x0F4B, .ret_shot_test = 0x0F4B, .ret_shot_remove = 0x0F4B,
    .poll_kind = kStg4Entry, .poll_shots = kStg4Entry,
};
// Stage 5's enemy records take their hits on the boss's hit points. Return
// offsets and poll sites are not on record: the entry stands in for them.
constexpr uint32_t kStg5Entry = code_addr(0x05BB, 0x0F46);
const PshotCopy kPshotStg5{
    .program = "stg5", .seg = 0x05BB, .world = 0x13F3, .layout = &ShotSlot::kShort, .special_word = W{0x0CB4},
    .special_start = 0x03A2, .kind27_off = 0x0DAD, .to_velocity_off = 0x2513, .kind_first = false,
    .update_off = 0x0F46, .main_start = 0x15E8, .enemies = 0x0262, .enemy_layout = &E::kStage5,
    .shot_frames = 0x2BE3, .enemy_frames = 0x141B, .phase = 0x2B5D,
    .boss_hp = 0x15D2, .boss_frame = 0x15C3, .boss_x = 0x15CA, .boss_y = 0x15CC,
    .frame_counter = 0x17B3, .sfx_slot1 = 0x004F,
    .overlap = {0x0000, 0x1438}, .destroyed = {0, 0}, .boss_hit = {0x0471, 0x1380},
    .from_vector_off = 0x2690, .remove_off = 0, .main_immune_mark = false,
    .boss_enable = 0x17FA, .boss_takes_enemy_hits = true, .boss_enable_spends = true,
    .main_pass = {.state_word = W{0x0CA4}, .width_word = W{0x0CAE}, .enemy_word = W{0}, .sfx_word = W{0x0CB6},
                  .phase_word = W{0x0CB8}, .boss_word = W{0x0CBA}, .clip_left = W{0x0CBE},
                  .clip_right = W{0x0CC0}, .clip_top = W{0x0CC2}, .clip_bottom = W{0x0CC4},
                  .counter_word = W{0x0CCA}, .shots_word = W{0x0CA2}, .enable_word = W{0x0CBC},
                  .boss_hp_word = W{0x0CB2},
                  .ret_enemy_test = 0x0F46, .ret_destroy = 0x0F46, .ret_destroy_spent = 0x0F46,
                  .ret_boss_test = 0x0F46, .ret_boss_hit = 0x0F46, .poll_slot = kStg5Entry, .poll_enemy = kStg5Entry},
    .special_pass = {.state_word = W{0x0CC6}, .width_word = W{0x0CC8}, .enemy_word = W{0},
                     .sfx_word = W{0x0CD2}, .phase_word = W{0x0CD4}, .boss_word = W{0x0CCE},
                     .clip_left = W{0x0CD6}, .clip_right = W{0x0CD8}, .clip_top = W{0x0CDA},
                     .clip_bottom = W{0x0CDC}, .counter_word = W{0x0CCA}, .shots_word = W{0x0CA2},
                     .enable_word = W{0x0CD0}, .boss_hp_word = W{0x0CCC},
                     .ret_enemy_test = 0x0F46, .ret_destroy = 0x0F46, .ret_destroy_spent = 0x0F46,
                     .ret_boss_test = 0x0F46, .ret_boss_hit = 0x0F46, .poll_slot = kStg5Entry,
                     .poll_enemy = kStg5Entry},
    .ret_heading = 0x0F46, .ret_wanted = 0x0F46, .ret_velocity25 = 0x0F46, .ret_velocity28 = 0x0F46,
    .ret_burst = 0x0F46, .ret_shot_test = 0x0F46, .ret_shot_remove = 0x0F46,
    .poll_kind = kStg5Entry, .poll_shots = kStg5Entry,
};

QX_ROUTINE(stg1, 058D, 0DBB) { pshot_step_kind27(r, kPshotStg1); }
QX_ROUTINE(stg1, 058D, 0F54) { pshot_update(r, kPshotStg1); }
QX_ROUTINE(stg2, 05CA, 0DB7) { pshot_step_kind27(r, kPshotStg2); }
QX_ROUTINE(stg2, 05CA, 0F7B) { pshot_update(r, kPshotStg2); }
QX_ROUTINE(stg3, 05B0, 0DB7) { pshot_step_kind27(r, kPshotStg3); }
QX_ROUTINE(stg3, 05B0, 0F7B) { pshot_update(r, kPshotStg3); }
QX_ROUTINE(stg4, 0560, 0DB1) { pshot_step_kind27(r, kPshotStg4); }
QX_ROUTINE(stg4, 0560, 0F4B) { pshot_update(r, kPshotStg4); }
QX_ROUTINE(stg5, 05BB, 0DAD) { pshot_step_kind27(r, kPshotStg5); }
QX_ROUTINE(stg5, 05BB, 0F46) { pshot_update(r, kPshotStg5); }
