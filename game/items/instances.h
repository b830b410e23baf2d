// Each stage program's copies of the item-module routines: addresses of their
// data, segment words and callees, and the return offsets of their calls.
//
// Where a copy has no return offset or poll place of its own on record, its
// calls and loops are labelled with the calling routine's entry offset.
#pragma once

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/items/items.h"
#include "game/stage_loop/stage_world.h"

namespace items {

// --- collision -------------------------------------------------------------------

template <class P>
constexpr CollideCopy collide_copy(const CollideAt& a) {
    return {a, {.seg = P::col_rects_overlap.seg, .entry = P::col_rects_overlap.off, .lmul = P::crt::lmul}};
}

inline constexpr CollideCopy kCollideStg1 =
    collide_copy<addr::Stg1>({.lmul_ret = {0x1AAB, 0x1AEE, 0x1B31, 0x1B74, 0x1BB7}, .inner_a = true});
inline constexpr CollideCopy kCollideStg2 =
    collide_copy<addr::Stg2>({.lmul_ret = {0x1B15, 0x1B58, 0x1B9B, 0x1BDE, 0x1C21}, .inner_a = false});
inline constexpr CollideCopy kCollideStg3 =
    collide_copy<addr::Stg3>({.lmul_ret = {0x1944, 0x1987, 0x19CA, 0x1A0D, 0x1A50}, .inner_a = false});
inline constexpr CollideCopy kCollideStg4 =
    collide_copy<addr::Stg4>({.lmul_ret = {0x16EA, 0x172D, 0x1770, 0x17B3, 0x17F6}, .inner_a = false});
inline constexpr CollideCopy kCollideStg5 =
    collide_copy<addr::Stg5>({.lmul_ret = {0x15BC, 0x15FF, 0x1642, 0x1685, 0x16C8}, .inner_a = true});

// --- frame links ----------------------------------------------------------------------

constexpr LinkStep still(uint8_t t, int16_t a, int16_t b) {
    return {.op = LinkStep::kStill, .table = t, .a = a, .b = b};
}
constexpr LinkStep loop(uint8_t t, int16_t a, int16_t b) { return {.op = LinkStep::kLoop, .table = t, .a = a, .b = b}; }
constexpr LinkStep set(uint8_t t, int16_t frame, int16_t next) {
    return {.op = LinkStep::kSet, .table = t, .a = frame, .b = next};
}
inline constexpr LinkStep kKindLoops{.op = LinkStep::kKinds, .table = 1, .a = 0, .b = 0};

template <class P>
constexpr FrameLinkCopy links_copy(const FrameLinkAt& a) {
    return {a,
            {.seg = P::frm_setup_links.seg,
             .setup = P::frm_setup_links.off,
             .still = P::frm_link_static.off,
             .loop = P::frm_link_cycle.off,
             .world = P::world,
             .table1 = StageWorld<P>::frame_table_a,
             .table2 = StageWorld<P>::frame_table_b,
             .dgroup = P::dgroup,
             .set2_word = {a.words},
             .first_word = {static_cast<uint16_t>(a.words + 2)}}};
}

inline constexpr FrameLinkCopy kLinksStg1 =
    links_copy<addr::Stg1>({.kinds = 0x00C8,
                            .kind_count = 9,
                            .words = 0x0BE8,
                            .set1_word = {0x0BEC},
                            .steps = {still(1, 0, 40), still(2, 0, 75), loop(1, 36, 37), loop(1, 38, 39),
                                      loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(2, 59, 60),
                                      set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 6, 2), set(1, 11, 7)},
                            .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00C6, 0x00E8, 0x013E}});
inline constexpr FrameLinkCopy kLinksStg2 = links_copy<addr::Stg2>(
    {.kinds = 0x00D4,
     .kind_count = 10,
     .words = 0x0C06,
     .set1_word = {0},
     .steps = {still(1, 0, 50), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57), loop(1, 40, 42),
               loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
     .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}});
inline constexpr FrameLinkCopy kLinksStg3 =
    links_copy<addr::Stg3>({.kinds = 0x00D4,
                            .kind_count = 10,
                            .words = 0x0BFA,
                            .set1_word = {0},
                            .steps = {still(1, 0, 40), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43),
                                      loop(2, 54, 57), loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
                            .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}});
inline constexpr FrameLinkCopy kLinksStg4 =
    links_copy<addr::Stg4>({.kinds = 0x00D4,
                            .kind_count = 7,
                            .words = 0x0C9E,
                            .set1_word = {0},
                            .steps = {still(1, 0, 28), still(2, 0, 75), loop(2, 20, 21), loop(2, 42, 43),
                                      loop(2, 54, 57), loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops},
                            .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00B8, 0x010E}});
inline constexpr FrameLinkCopy kLinksStg5 = links_copy<addr::Stg5>(
    {.kinds = 0x00D2,
     .kind_count = 5,
     .words = 0x0AE6,
     .set1_word = {0x0AEA},
     .steps = {still(1, 0, 27), still(2, 0, 75), loop(1, 4, 5), loop(2, 20, 21), loop(2, 42, 43), loop(2, 54, 57),
               loop(2, 59, 60), set(2, 57, 56), loop(2, 68, 70), kKindLoops, set(1, 21, 19)},
     .rets = {0x001E, 0x0036, 0x004E, 0x0066, 0x007E, 0x0096, 0x00AE, 0x00D0, 0x0126}});

// --- item slots -----------------------------------------------------------------------

inline constexpr uint16_t kItemTableFromShip = 0x2E;  // slot 0, from the PlayerBlock
inline constexpr uint16_t kVfxRet = 0x03D1;           // vfx_play's return, from item_update's entry
template <class P>
constexpr ItemCopy item_copy(const ItemAt& a) {
    using V = StageWorld<P>;
    return {a,
            {.seg = P::item_clear_all.seg,
             .clear_all = P::item_clear_all.off,
             .find_free = P::item_find_free.off,
             .drop = P::item_drop.off,
             .update = P::item_update.off,
             .world = P::world,
             .ship = V::player,
             .table = static_cast<uint16_t>(V::player + kItemTableFromShip),
             .frames = V::frame_table_b,
             .record = V::state_record,
             .enemies = V::enemies,
             .rand = P::crt::rand,
             .vfx = P::vfx_play,
             .vfx_ret = addr::past(P::item_update.off, kVfxRet)}};
}

inline constexpr ItemCopy kItemsStg1 = item_copy<addr::Stg1>(
    {.sweep_x = 0x0432, .words = 0x0DEE, .sweep_active = 0x004A, .sfx_pickup = 0x0052, .enemy = &EnemySlot::kStage1});
inline constexpr ItemCopy kItemsStg2 = item_copy<addr::Stg2>({.sweep_x = 0x046A,
                                                              .words = 0x0E46,
                                                              .sweep_active = 0x004A,
                                                              .sfx_pickup = 0x0052,
                                                              .enemy = &EnemySlot::kStage2to4});
inline constexpr ItemCopy kItemsStg3 = item_copy<addr::Stg3>({.sweep_x = 0x046A,
                                                              .words = 0x0E2E,
                                                              .sweep_active = 0x004A,
                                                              .sfx_pickup = 0x0052,
                                                              .enemy = &EnemySlot::kStage2to4});
inline constexpr ItemCopy kItemsStg4 = item_copy<addr::Stg4>({.sweep_x = 0x046A,
                                                              .words = 0x0EB2,
                                                              .sweep_active = 0x004A,
                                                              .sfx_pickup = 0x0052,
                                                              .enemy = &EnemySlot::kStage2to4});
inline constexpr ItemCopy kItemsStg5 = item_copy<addr::Stg5>(
    {.sweep_x = 0x0442, .words = 0x0DCC, .sweep_active = 0x0048, .sfx_pickup = 0x0050, .enemy = &EnemySlot::kStage5});

}  // namespace items
