// Each stage program's shot module: its tables, data-group words, callees
// and return offsets, and one binding of a family to the program's record
// per copy.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/enemy_shots/enemy_shots.h"

namespace {

using W = Field<DataGroup, uint16_t>;
template <class T>
using V = FarVarOf<T>;
using E = EnemySlot;

constexpr uint16_t kClipLeft = 0x14, kClipRight = 0x16, kClipTop = 0x18, kClipBottom = 0x1A;

}  // namespace

// Return offsets of stages 3 to 5's update are not on record: the entry
// stands in for them and for the slot loop's poll site.
const EshotCopy kEshotStg1{
    .program = "stg1",
    .seg = addr::stg1::eshot_clear_tables.seg,
    .world = addr::stg1::world,
    .layout = &ShotSlot::kShort,
    .shots_word = W{0x0D8A},
    .main_word = W{0x0D8C},
    .special_word = W{0x0D8E},
    .main_start = 0x2694,
    .special_start = 0x0392,
    .clear_off = addr::stg1::eshot_clear_tables.off,
    .find_off = addr::stg1::eshot_find_free.off,
    .remove_off = addr::stg1::eshot_remove.off,
    .fire_off = addr::stg1::eshot_fire.off,
    .aimed_off = addr::stg1::eshot_fire_aimed.off,
    .update_off = addr::stg1::eshot_update.off,
    .pattern_off = 0,
    .to_velocity_off = addr::stg1::dir_to_velocity.off,
    .from_vector_off = addr::stg1::dir_from_vector.off,
    .abs = addr::stg1::crt::abs,
    .rand = addr::stg1::crt::rand,
    .ship = V<uint16_t>{W{0x0DC2}, 0x284E},
    .enemies = 0x0262,
    .enemy_layout = &E::kStage1,
    .shot_kind = E::kStage1.shot_kind,
    .aimed_strength = 1,
    .aimed_frame = 33,
    .aimed_frame_drawn = false,
    .clip_right = V<uint16_t>{W{0x0DBC}, kClipRight},
    .clip_left = V<uint16_t>{W{0x0DC4}, kClipLeft},
    .clip_bottom = V<uint16_t>{W{0x0DC0}, kClipBottom},
    .clip_top = V<uint16_t>{W{0x0DC6}, kClipTop},
    .shot_frames = 0x243A,
    .ship_frames = 0x3C9A,
    .overlap = addr::stg1::col_rects_overlap,
    .ply_hit = addr::stg1::ply_hit,
    .ply_destroy = addr::stg1::ply_destroy,
    .strength = true,
    .update_loop = 0x2512,
    .ret_update = {0x203C, 0x2078, 0x2205, 0x222C, 0x22CE, 0x2334, 0x233C, 0x2342, 0x23D6, 0x245F, 0x24CC, 0x24F3},
};
const EshotCopy kEshotStg2{
    .program = "stg2",
    .seg = addr::stg2::eshot_clear_tables.seg,
    .world = addr::stg2::world,
    .layout = &ShotSlot::kLong,
    .shots_word = W{0x0DE2},
    .main_word = W{0x0DE4},
    .special_word = W{0x0DE6},
    .main_start = 0x271A,
    .special_start = 0x03C2,
    .clear_off = addr::stg2::eshot_clear_tables.off,
    .find_off = addr::stg2::eshot_find_free.off,
    .remove_off = addr::stg2::eshot_remove.off,
    .fire_off = addr::stg2::eshot_fire.off,
    .aimed_off = 0,
    .update_off = addr::stg2::eshot_update.off,
    .pattern_off = addr::stg2::eshot_fire_pattern.off,
    .to_velocity_off = addr::stg2::dir_to_velocity.off,
    .from_vector_off = addr::stg2::dir_from_vector.off,
    .abs = addr::stg2::crt::abs,
    .rand = addr::stg2::crt::rand,
    .ship = V<uint16_t>{W{0x0E16}, 0x28EA},
    .enemies = 0x0282,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 0,
    .aimed_frame = 0,
    .aimed_frame_drawn = false,
    .clip_right = V<uint16_t>{W{0x0E10}, kClipRight},
    .clip_left = V<uint16_t>{W{0x0E18}, kClipLeft},
    .clip_bottom = V<uint16_t>{W{0x0E14}, kClipBottom},
    .clip_top = V<uint16_t>{W{0x0E1A}, kClipTop},
    .shot_frames = 0x244E,
    .ship_frames = 0x3D36,
    .overlap = addr::stg2::col_rects_overlap,
    .ply_hit = addr::stg2::ply_hit,
    .ply_destroy = addr::stg2::ply_destroy,
    .strength = true,
    .update_loop = 0x28B9,
    .ret_update = {0x23E3, 0x241F, 0x25AC, 0x25D3, 0x2675, 0x26DB, 0x26E3, 0x26E9, 0x277D, 0x2806, 0x2873, 0x289A},
};
const EshotCopy kEshotStg3{
    .program = "stg3",
    .seg = addr::stg3::eshot_clear_tables.seg,
    .world = addr::stg3::world,
    .layout = &ShotSlot::kLong,
    .shots_word = W{0x0DCA},
    .main_word = W{0x0DCC},
    .special_word = W{0x0DCE},
    .main_start = 0x26AC,
    .special_start = 0x03C2,
    .clear_off = addr::stg3::eshot_clear_tables.off,
    .find_off = addr::stg3::eshot_find_free.off,
    .remove_off = addr::stg3::eshot_remove.off,
    .fire_off = addr::stg3::eshot_fire.off,
    .aimed_off = addr::stg3::eshot_fire_aimed.off,
    .update_off = addr::stg3::eshot_update.off,
    .pattern_off = 0,
    .to_velocity_off = addr::stg3::dir_to_velocity.off,
    .from_vector_off = addr::stg3::dir_from_vector.off,
    .abs = addr::stg3::crt::abs,
    .rand = addr::stg3::crt::rand,
    .ship = V<uint16_t>{W{0x0E02}, 0x287C},
    .enemies = 0x0282,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 2,
    .aimed_frame = 17,
    .aimed_frame_drawn = true,
    .clip_right = V<uint16_t>{W{0x0DFC}, kClipRight},
    .clip_left = V<uint16_t>{W{0x0E04}, kClipLeft},
    .clip_bottom = V<uint16_t>{W{0x0E00}, kClipBottom},
    .clip_top = V<uint16_t>{W{0x0E06}, kClipTop},
    .shot_frames = 0x244E,
    .ship_frames = 0x3CC8,
    .overlap = addr::stg3::col_rects_overlap,
    .ply_hit = addr::stg3::ply_hit,
    .ply_destroy = addr::stg3::ply_destroy,
    .strength = true,
    .update_loop = 0x207F,
    .ret_update = {0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F, 0x207F},
};
const EshotCopy kEshotStg4{
    .program = "stg4",
    .seg = addr::stg4::eshot_clear_tables.seg,
    .world = addr::stg4::world,
    .layout = &ShotSlot::kLong,
    .shots_word = W{0x0E4C},
    .main_word = W{0x0E4E},
    .special_word = W{0x0E50},
    .main_start = 0x2628,
    .special_start = 0x03C2,
    .clear_off = addr::stg4::eshot_clear_tables.off,
    .find_off = addr::stg4::eshot_find_free.off,
    .remove_off = addr::stg4::eshot_remove.off,
    .fire_off = addr::stg4::eshot_fire.off,
    .aimed_off = addr::stg4::eshot_fire_aimed.off,
    .update_off = addr::stg4::eshot_update.off,
    .pattern_off = 0,
    .to_velocity_off = addr::stg4::dir_to_velocity.off,
    .from_vector_off = addr::stg4::dir_from_vector.off,
    .abs = addr::stg4::crt::abs,
    .rand = addr::stg4::crt::rand,
    .ship = V<uint16_t>{W{0x0E84}, 0x27F8},
    .enemies = 0x0282,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 1,
    .aimed_frame = 2,
    .aimed_frame_drawn = false,
    .clip_right = V<uint16_t>{W{0x0E7E}, kClipRight},
    .clip_left = V<uint16_t>{W{0x0E86}, kClipLeft},
    .clip_bottom = V<uint16_t>{W{0x0E82}, kClipBottom},
    .clip_top = V<uint16_t>{W{0x0E88}, kClipTop},
    .shot_frames = 0x244E,
    .ship_frames = 0x3C44,
    .overlap = addr::stg4::col_rects_overlap,
    .ply_hit = addr::stg4::ply_hit,
    .ply_destroy = addr::stg4::ply_destroy,
    .strength = true,
    .update_loop = 0x1F9E,
    .ret_update = {0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E, 0x1F9E},
};
// Stage 5's records are 19 bytes, its enemies 20; its enemies' shot-kind
// byte sits at +08h.
const EshotCopy kEshotStg5{
    .program = "stg5",
    .seg = addr::stg5::eshot_clear_tables.seg,
    .world = addr::stg5::world,
    .layout = &ShotSlot::kShort,
    .shots_word = W{0x0CA2},
    .main_word = W{0x0CA4},
    .special_word = W{0x0CA6},
    .main_start = 0x15E8,
    .special_start = 0x03A2,
    .clear_off = addr::stg5::eshot_clear_tables.off,
    .find_off = addr::stg5::eshot_find_free.off,
    .remove_off = 0,
    .fire_off = addr::stg5::eshot_fire.off,
    .aimed_off = addr::stg5::eshot_fire_aimed.off,
    .update_off = addr::stg5::eshot_update.off,
    .pattern_off = 0,
    .to_velocity_off = addr::stg5::dir_to_velocity.off,
    .from_vector_off = addr::stg5::dir_from_vector.off,
    .abs = addr::stg5::crt::abs,
    .rand = addr::stg5::crt::rand,
    .ship = V<uint16_t>{W{0x0CDE}, 0x17A2},
    .enemies = 0x0262,
    .enemy_layout = &E::kStage5,
    .shot_kind = Field<E, uint8_t>{0x08},
    .aimed_strength = 1,
    .aimed_frame = 2,
    .aimed_frame_drawn = false,
    .clip_right = V<uint16_t>{W{0x0CD8}, kClipRight},
    .clip_left = V<uint16_t>{W{0x0CE0}, kClipLeft},
    .clip_bottom = V<uint16_t>{W{0x0CDC}, kClipBottom},
    .clip_top = V<uint16_t>{W{0x0CE2}, kClipTop},
    .shot_frames = 0x141B,
    .ship_frames = 0x2BE3,
    .overlap = addr::stg5::col_rects_overlap,
    .ply_hit = addr::stg5::ply_hit,
    .ply_destroy = {0, 0},
    .strength = false,
    .update_loop = 0x1F2E,
    .ret_update = {0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E, 0x1F2E},
};

QX_ROUTINE(stg1, 058D, 000C) { eshot_clear_tables(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 1E75) { eshot_fire_aimed(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 1F07) { eshot_find_free(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 1F8E) { eshot_update(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 251B) { eshot_remove(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 2557) { eshot_fire(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 26A3) { dir_to_velocity(r, kEshotStg1); }
QX_ROUTINE(stg1, 058D, 2820) { dir_from_vector(r, kEshotStg1); }

QX_ROUTINE(stg2, 05CA, 0008) { eshot_clear_tables(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 1F82) { eshot_fire_pattern(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 22AE) { eshot_find_free(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 2335) { eshot_update(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 28C2) { eshot_remove(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 28FE) { eshot_fire(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 2A4A) { dir_to_velocity(r, kEshotStg2); }
QX_ROUTINE(stg2, 05CA, 2BC7) { dir_from_vector(r, kEshotStg2); }

QX_ROUTINE(stg3, 05B0, 0008) { eshot_clear_tables(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 1F5B) { eshot_fire_aimed(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 1FF8) { eshot_find_free(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 207F) { eshot_update(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 260C) { eshot_remove(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 2648) { eshot_fire(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 2794) { dir_to_velocity(r, kEshotStg3); }
QX_ROUTINE(stg3, 05B0, 2911) { dir_from_vector(r, kEshotStg3); }

QX_ROUTINE(stg4, 0560, 0002) { eshot_clear_tables(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 1E85) { eshot_fire_aimed(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 1F17) { eshot_find_free(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 1F9E) { eshot_update(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 252B) { eshot_remove(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 2567) { eshot_fire(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 26B3) { dir_to_velocity(r, kEshotStg4); }
QX_ROUTINE(stg4, 0560, 2830) { dir_from_vector(r, kEshotStg4); }

QX_ROUTINE(stg5, 05BB, 000C) { eshot_clear_tables(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 1E15) { eshot_fire_aimed(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 1EA7) { eshot_find_free(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 1F2E) { eshot_update(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 23C7) { eshot_fire(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 2513) { dir_to_velocity(r, kEshotStg5); }
QX_ROUTINE(stg5, 05BB, 2690) { dir_from_vector(r, kEshotStg5); }
