// Each stage program's copies of the item-module routines: addresses of their
// data, segment words and callees, and the return offsets of their calls.
//
// Where a copy has no return offset or poll place of its own on record, its
// calls and loops are labelled with the calling routine's entry offset.
#pragma once

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/items/items.h"

namespace items {

// --- collision -------------------------------------------------------------------

inline constexpr CollideCopy kCollideStg1{.seg = addr::stg1::col_rects_overlap.seg,
                                          .entry = addr::stg1::col_rects_overlap.off,
                                          .lmul = addr::stg1::crt::lmul,
                                          .lmul_ret = {0x1AAB, 0x1AEE, 0x1B31, 0x1B74, 0x1BB7},
                                          .inner_a = true};
inline constexpr CollideCopy kCollideStg2{.seg = addr::stg2::col_rects_overlap.seg,
                                          .entry = addr::stg2::col_rects_overlap.off,
                                          .lmul = addr::stg2::crt::lmul,
                                          .lmul_ret = {0x1B15, 0x1B58, 0x1B9B, 0x1BDE, 0x1C21},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg3{.seg = addr::stg3::col_rects_overlap.seg,
                                          .entry = addr::stg3::col_rects_overlap.off,
                                          .lmul = addr::stg3::crt::lmul,
                                          .lmul_ret = {0x1944, 0x1987, 0x19CA, 0x1A0D, 0x1A50},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg4{.seg = addr::stg4::col_rects_overlap.seg,
                                          .entry = addr::stg4::col_rects_overlap.off,
                                          .lmul = addr::stg4::crt::lmul,
                                          .lmul_ret = {0x16EA, 0x172D, 0x1770, 0x17B3, 0x17F6},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg5{.seg = addr::stg5::col_rects_overlap.seg,
                                          .entry = addr::stg5::col_rects_overlap.off,
                                          .lmul = addr::stg5::crt::lmul,
                                          .lmul_ret = {0x15BC, 0x15FF, 0x1642, 0x1685, 0x16C8},
                                          .inner_a = true};

// --- frame links ----------------------------------------------------------------------

constexpr LinkStep still(uint8_t t, int16_t a, int16_t b) {
    return {.op = LinkStep::kStill, .table = t, .a = a, .b = b};
}
constexpr LinkStep loop(uint8_t t, int16_t a, int16_t b) { return {.op = LinkStep::kLoop, .table = t, .a = a, .b = b}; }
constexpr LinkStep set(uint8_t t, int16_t frame, int16_t next) {
    return {.op = LinkStep::kSet, .table = t, .a = frame, .b = next};
}
inline constexpr LinkStep kKindLoops{.op = LinkStep::kKinds, .table = 1, .a = 0, .b = 0};

inline constexpr FrameLinkCopy kLinksStg1{
    .seg = addr::stg1::frm_setup_links.seg,
    .setup = addr::stg1::frm_setup_links.off,
    .still = 0x0166,
    .loop = 0x01A6,
    .world = addr::stg1::world,
    .table1 = 0x243A,
    .table2 = 0x3C9A,
    .dgroup = addr::stg1::dgroup,
    .kinds = 0x00C8,
    .kind_count = 9,
    .set2_word = {0x0BE8},
    .first_word = {0x0BEA},
    .set1_word = {0x0BEC},
    .steps = {still(1, 0, 40), still(2, 0, 75), loop(1, 36, 37), loop(1, 38, 39), loop(2, 20, 21), loop(2, 42, 43),
              loop(2, 54, 57), loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 6, 2),
              set(1, 11, 7)},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00C6, 0x00E8, 0x013E}};
inline constexpr FrameLinkCopy kLinksStg2{
    .seg = addr::stg2::frm_setup_links.seg,
    .setup = addr::stg2::frm_setup_links.off,
    .still = 0x013A,
    .loop = 0x017A,
    .world = addr::stg2::world,
    .table1 = 0x244E,
    .table2 = 0x3D36,
    .dgroup = addr::stg2::dgroup,
    .kinds = 0x00D4,
    .kind_count = 10,
    .set2_word = {0x0C06},
    .first_word = {0x0C08},
    .set1_word = {0},
    .steps = {still(1, 0, 50), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(1, 40, 42),
              loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}};
inline constexpr FrameLinkCopy kLinksStg3{
    .seg = addr::stg3::frm_setup_links.seg,
    .setup = addr::stg3::frm_setup_links.off,
    .still = 0x0122,
    .loop = 0x0162,
    .world = addr::stg3::world,
    .table1 = 0x244E,
    .table2 = 0x3CC8,
    .dgroup = addr::stg3::dgroup,
    .kinds = 0x00D4,
    .kind_count = 10,
    .set2_word = {0x0BFA},
    .first_word = {0x0BFC},
    .set1_word = {0},
    .steps = {still(1, 0, 40), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
              set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}};
inline constexpr FrameLinkCopy kLinksStg4{
    .seg = addr::stg4::frm_setup_links.seg,
    .setup = addr::stg4::frm_setup_links.off,
    .still = 0x0122,
    .loop = 0x0162,
    .world = addr::stg4::world,
    .table1 = 0x244E,
    .table2 = 0x3C44,
    .dgroup = addr::stg4::dgroup,
    .kinds = 0x00D4,
    .kind_count = 7,
    .set2_word = {0x0C9E},
    .first_word = {0x0CA0},
    .set1_word = {0},
    .steps = {still(1, 0, 28), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
              set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}};
inline constexpr FrameLinkCopy kLinksStg5{
    .seg = addr::stg5::frm_setup_links.seg,
    .setup = addr::stg5::frm_setup_links.off,
    .still = 0x0144,
    .loop = 0x0184,
    .world = addr::stg5::world,
    .table1 = 0x141B,
    .table2 = 0x2BE3,
    .dgroup = addr::stg5::dgroup,
    .kinds = 0x00D2,
    .kind_count = 5,
    .set2_word = {0x0AE6},
    .first_word = {0x0AE8},
    .set1_word = {0x0AEA},
    .steps = {still(1, 0, 27), still(2, 0, 75), loop(1, 4, 5), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57),
              loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 21, 19)},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}};

// --- item slots -----------------------------------------------------------------------

inline constexpr ItemCopy kItemsStg1{.seg = addr::stg1::item_clear_all.seg,
                                     .clear_all = addr::stg1::item_clear_all.off,
                                     .find_free = addr::stg1::item_find_free.off,
                                     .drop = addr::stg1::item_drop.off,
                                     .update = addr::stg1::item_update.off,
                                     .world = addr::stg1::world,
                                     .ship = 0x284E,
                                     .table = 0x287C,
                                     .frames = 0x3C9A,
                                     .record = 0x2654,
                                     .sweep_x = 0x0432,
                                     .words = 0x0DEE,
                                     .sweep_active = 0x004A,
                                     .sfx_pickup = 0x0052,
                                     .enemies = 0x0262,
                                     .enemy = &EnemySlot::kStage1,
                                     .rand = addr::stg1::crt::rand,
                                     .vfx = addr::stg1::vfx_play,
                                     .vfx_ret = 0x05F2};
inline constexpr ItemCopy kItemsStg2{.seg = addr::stg2::item_clear_all.seg,
                                     .clear_all = addr::stg2::item_clear_all.off,
                                     .find_free = addr::stg2::item_find_free.off,
                                     .drop = addr::stg2::item_drop.off,
                                     .update = addr::stg2::item_update.off,
                                     .world = addr::stg2::world,
                                     .ship = 0x28EA,
                                     .table = 0x2918,
                                     .frames = 0x3D36,
                                     .record = 0x26DA,
                                     .sweep_x = 0x046A,
                                     .words = 0x0E46,
                                     .sweep_active = 0x004A,
                                     .sfx_pickup = 0x0052,
                                     .enemies = 0x0282,
                                     .enemy = &EnemySlot::kStage2to4,
                                     .rand = addr::stg2::crt::rand,
                                     .vfx = addr::stg2::vfx_play,
                                     .vfx_ret = 0x05F0};
inline constexpr ItemCopy kItemsStg3{.seg = addr::stg3::item_clear_all.seg,
                                     .clear_all = addr::stg3::item_clear_all.off,
                                     .find_free = addr::stg3::item_find_free.off,
                                     .drop = addr::stg3::item_drop.off,
                                     .update = addr::stg3::item_update.off,
                                     .world = addr::stg3::world,
                                     .ship = 0x287C,
                                     .table = 0x28AA,
                                     .frames = 0x3CC8,
                                     .record = 0x266C,
                                     .sweep_x = 0x046A,
                                     .words = 0x0E2E,
                                     .sweep_active = 0x004A,
                                     .sfx_pickup = 0x0052,
                                     .enemies = 0x0282,
                                     .enemy = &EnemySlot::kStage2to4,
                                     .rand = addr::stg3::crt::rand,
                                     .vfx = addr::stg3::vfx_play,
                                     .vfx_ret = 0x05EC};
inline constexpr ItemCopy kItemsStg4{.seg = addr::stg4::item_clear_all.seg,
                                     .clear_all = addr::stg4::item_clear_all.off,
                                     .find_free = addr::stg4::item_find_free.off,
                                     .drop = addr::stg4::item_drop.off,
                                     .update = addr::stg4::item_update.off,
                                     .world = addr::stg4::world,
                                     .ship = 0x27F8,
                                     .table = 0x2826,
                                     .frames = 0x3C44,
                                     .record = 0x25E8,
                                     .sweep_x = 0x046A,
                                     .words = 0x0EB2,
                                     .sweep_active = 0x004A,
                                     .sfx_pickup = 0x0052,
                                     .enemies = 0x0282,
                                     .enemy = &EnemySlot::kStage2to4,
                                     .rand = addr::stg4::crt::rand,
                                     .vfx = addr::stg4::vfx_play,
                                     .vfx_ret = 0x05F6};
inline constexpr ItemCopy kItemsStg5{.seg = addr::stg5::item_clear_all.seg,
                                     .clear_all = addr::stg5::item_clear_all.off,
                                     .find_free = addr::stg5::item_find_free.off,
                                     .drop = addr::stg5::item_drop.off,
                                     .update = addr::stg5::item_update.off,
                                     .world = addr::stg5::world,
                                     .ship = 0x17A2,
                                     .table = 0x17D0,
                                     .frames = 0x2BE3,
                                     .record = 0x15A6,
                                     .sweep_x = 0x0442,
                                     .words = 0x0DCC,
                                     .sweep_active = 0x0048,
                                     .sfx_pickup = 0x0050,
                                     .enemies = 0x0262,
                                     .enemy = &EnemySlot::kStage5,
                                     .rand = addr::stg5::crt::rand,
                                     .vfx = addr::stg5::vfx_play,
                                     .vfx_ret = 0x05F4};

}  // namespace items
