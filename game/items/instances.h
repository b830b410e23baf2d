// Each stage program's copies of the item-module routines: addresses of their
// data, segment words and callees, and the return offsets of their calls.
//
// Where a copy has no return offset or poll place of its own on record, its
// calls and loops are labelled with the calling routine's entry offset.
#pragma once

#include "game/items/items.h"

namespace items {

// --- collision -------------------------------------------------------------------

inline constexpr CollideCopy kCollideStg1{.seg = 0x0000,
                                          .entry = 0x1927,
                                          .lmul = {.seg = 0x10B1, .off = 0x31DC},
                                          .lmul_ret = {0x1AAB, 0x1AEE, 0x1B31, 0x1B74, 0x1BB7},
                                          .inner_a = true};
inline constexpr CollideCopy kCollideStg2{.seg = 0x0000,
                                          .entry = 0x1997,
                                          .lmul = {.seg = 0x11AA, .off = 0x32EA},
                                          .lmul_ret = {0x1B15, 0x1B58, 0x1B9B, 0x1BDE, 0x1C21},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg3{.seg = 0x0000,
                                          .entry = 0x17C6,
                                          .lmul = {.seg = 0x10EC, .off = 0x31DC},
                                          .lmul_ret = {0x1944, 0x1987, 0x19CA, 0x1A0D, 0x1A50},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg4{.seg = 0x0000,
                                          .entry = 0x156C,
                                          .lmul = {.seg = 0x10B8, .off = 0x31DC},
                                          .lmul_ret = {0x16EA, 0x172D, 0x1770, 0x17B3, 0x17F6},
                                          .inner_a = false};
inline constexpr CollideCopy kCollideStg5{.seg = 0x0000,
                                          .entry = 0x1438,
                                          .lmul = {.seg = 0x0F24, .off = 0x2E42},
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
    .seg = 0x0000,
    .setup = 0x0000,
    .still = 0x0166,
    .loop = 0x01A6,
    .world = 0x15B9,
    .table1 = 0x243A,
    .table2 = 0x3C9A,
    .dgroup = 0x19B7,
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
    .seg = 0x0000,
    .setup = 0x0000,
    .still = 0x013A,
    .loop = 0x017A,
    .world = 0x16C3,
    .table1 = 0x244E,
    .table2 = 0x3D36,
    .dgroup = 0x1ACB,
    .kinds = 0x00D4,
    .kind_count = 10,
    .set2_word = {0x0C06},
    .first_word = {0x0C08},
    .set1_word = {0},
    .steps = {still(1, 0, 50), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(1, 40, 42),
              loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}};
inline constexpr FrameLinkCopy kLinksStg3{
    .seg = 0x0000,
    .setup = 0x0000,
    .still = 0x0122,
    .loop = 0x0162,
    .world = 0x15F4,
    .table1 = 0x244E,
    .table2 = 0x3CC8,
    .dgroup = 0x19F6,
    .kinds = 0x00D4,
    .kind_count = 10,
    .set2_word = {0x0BFA},
    .first_word = {0x0BFC},
    .set1_word = {0},
    .steps = {still(1, 0, 40), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
              set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}};
inline constexpr FrameLinkCopy kLinksStg4{
    .seg = 0x0000,
    .setup = 0x0000,
    .still = 0x0122,
    .loop = 0x0162,
    .world = 0x15C0,
    .table1 = 0x244E,
    .table2 = 0x3C44,
    .dgroup = 0x19B9,
    .kinds = 0x00D4,
    .kind_count = 7,
    .set2_word = {0x0C9E},
    .first_word = {0x0CA0},
    .set1_word = {0},
    .steps = {still(1, 0, 28), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
              set(2, 57, 56), loop(2, 68, 70), kKindLoops},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}};
inline constexpr FrameLinkCopy kLinksStg5{
    .seg = 0x0000,
    .setup = 0x0000,
    .still = 0x0144,
    .loop = 0x0184,
    .world = 0x13F3,
    .table1 = 0x141B,
    .table2 = 0x2BE3,
    .dgroup = 0x16E6,
    .kinds = 0x00D2,
    .kind_count = 5,
    .set2_word = {0x0AE6},
    .first_word = {0x0AE8},
    .set1_word = {0x0AEA},
    .steps = {still(1, 0, 27), still(2, 0, 75), loop(1, 4, 5), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57),
              loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 21, 19)},
    .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}};

// --- item slots -----------------------------------------------------------------------

inline constexpr ItemCopy kItemsStg1{.seg = 0x0A29,
                                     .clear_all = 0x0006,
                                     .find_free = 0x01DB,
                                     .drop = 0x0037,
                                     .update = 0x0221,
                                     .world = 0x15B9,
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
                                     .rand = {.seg = 0x10B1, .off = 0x2620},
                                     .vfx = {.seg = 0x0B55, .off = 0x0094},
                                     .vfx_ret = 0x05F2};
inline constexpr ItemCopy kItemsStg2{.seg = 0x0B1E,
                                     .clear_all = 0x0004,
                                     .find_free = 0x01D9,
                                     .drop = 0x0035,
                                     .update = 0x021F,
                                     .world = 0x16C3,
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
                                     .rand = {.seg = 0x11AA, .off = 0x272E},
                                     .vfx = {.seg = 0x0C38, .off = 0x0090},
                                     .vfx_ret = 0x05F0};
inline constexpr ItemCopy kItemsStg3{.seg = 0x0A60,
                                     .clear_all = 0x0000,
                                     .find_free = 0x01D5,
                                     .drop = 0x0031,
                                     .update = 0x021B,
                                     .world = 0x15F4,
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
                                     .rand = {.seg = 0x10EC, .off = 0x2620},
                                     .vfx = {.seg = 0x0B90, .off = 0x0096},
                                     .vfx_ret = 0x05EC};
inline constexpr ItemCopy kItemsStg4{.seg = 0x0A27,
                                     .clear_all = 0x000A,
                                     .find_free = 0x01DF,
                                     .drop = 0x003B,
                                     .update = 0x0225,
                                     .world = 0x15C0,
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
                                     .rand = {.seg = 0x10B8, .off = 0x2620},
                                     .vfx = {.seg = 0x0B58, .off = 0x0090},
                                     .vfx_ret = 0x05F6};
inline constexpr ItemCopy kItemsStg5{.seg = 0x0B80,
                                     .clear_all = 0x0008,
                                     .find_free = 0x01DD,
                                     .drop = 0x0039,
                                     .update = 0x0223,
                                     .world = 0x13F3,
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
                                     .rand = {.seg = 0x0F24, .off = 0x2286},
                                     .vfx = {.seg = 0x0A5A, .off = 0x008C},
                                     .vfx_ret = 0x05F4};

}  // namespace items
