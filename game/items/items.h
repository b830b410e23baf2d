// The item module of the stage programs: the collision test of two sprite
// objects, the animation links of the sprite-frame tables, and the six
// power-up item slots (clearing, the free-slot search, the drop of a
// destroyed enemy and the per-frame drift and pickup).
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/few.h"
#include "core/field.h"
#include "game/enemies/enemy_slot.h"

namespace items {

// One item: free while `kind` is kNoSlot, else an item of kind 23..36,
// which is also the number of its picture in the second frame table.
struct ItemSlot : Fields<ItemSlot> {
    static constexpr uint16_t kSize = 5;
    static constexpr u8 kind{0x00};
    static constexpr s16 x{0x01};
    static constexpr s16 y{0x03};
};
inline constexpr uint16_t kItemSlots = 6;
inline constexpr uint8_t kFirstItem = 23, kItemKinds = 14;

// --- collision -----------------------------------------------------------------

// What a program's copy of the collision test holds of its own.
struct CollideAt {
    uint16_t lmul_ret[5];  // return offsets of the five multiplications
    bool inner_a;          // A's right and bottom edges one pixel in
};
struct CollideDerived {
    uint16_t seg, entry;
    FarAddr lmul;  // _aFlmul of the program's runtime
};
struct CollideCopy : CollideAt, CollideDerived {};
void col_rects_overlap(CpuRegs* r, const CollideCopy& k);

// --- frame links ---------------------------------------------------------------

// One step of a program's link setup.
struct LinkStep {
    enum Op : uint8_t { kStill, kLoop, kSet, kKinds };
    Op op;
    uint8_t table;  // 1 or 2
    int16_t a, b;   // still/loop: first, last; set: frame, next frame
};
// What a program's copy of the frame links holds of its own: its kind table,
// the two data-group words one after the other from `words` (the set-2 one,
// then the first one), the set-1 one (stg1 and stg5 only), its steps and
// return offsets.
struct FrameLinkAt {
    uint16_t kinds;  // DGROUP offset of the enemy kind table
    uint16_t kind_count;
    uint16_t words;
    DataGroup::u16 set1_word;
    Few<LinkStep, 14> steps;
    Few<uint16_t, 10> rets;  // return offsets in call order; the last serves the kind loop
};
struct FrameLinkDerived {
    uint16_t seg, setup, still, loop;  // entries of the three routines
    uint16_t world;                    // paragraph of the frame tables
    uint16_t table1, table2;           // world offsets
    uint16_t dgroup;                   // paragraph of the kind table, as a constant
    DataGroup::u16 set2_word, first_word;
};
struct FrameLinkCopy : FrameLinkAt, FrameLinkDerived {};
void frm_link_static(CpuRegs* r, const FrameLinkCopy& k);
void frm_link_cycle(CpuRegs* r, const FrameLinkCopy& k);
void frm_setup_links(CpuRegs* r, const FrameLinkCopy& k);
void frm_empty_stub(CpuRegs* r);

// --- item slots ----------------------------------------------------------------

// The item module's block of segment words, in order.
enum ItemWord : uint8_t {
    kWordKinds,
    kWordShipFrame,
    kWordFrames,
    kWordClipXMin,
    kWordClipXMax,
    kWordClipYMin,
    kWordClipYMax,
    kWordShip,
    kWordSfx,
    kWordScore,
    kWordSweepX,
    kWordSweepActive,
    kWordShieldMax,
    kItemWords
};

// What a program's copy of the item slots holds of its own.
struct ItemAt {
    uint16_t sweep_x;                   // world offset
    uint16_t words;                     // DGROUP offset of the first segment word
    uint16_t sweep_active, sfx_pickup;  // DGROUP offsets
    const EnemySlot::Layout* enemy;
};
// What a copy takes from its program's names and the stage's world.
struct ItemDerived {
    uint16_t seg;
    uint16_t clear_all, find_free, drop, update;  // entries
    uint16_t world;                               // paragraph
    uint16_t ship;                                // world offset of the PlayerBlock
    uint16_t table;                               // world offset of slot 0 (PlayerBlock + 2Eh)
    uint16_t frames;                              // world offset of the second frame table
    uint16_t record;                              // world offset of the state record copy
    uint16_t enemies;                             // world offset of enemy record 0
    FarAddr rand;
    FarAddr vfx;
    uint16_t vfx_ret;
};
struct ItemCopy : ItemAt, ItemDerived {};
void item_clear_all(CpuRegs* r, const ItemCopy& k);
void item_find_free(CpuRegs* r, const ItemCopy& k);
void item_drop(CpuRegs* r, const ItemCopy& k);
void item_update(CpuRegs* r, const ItemCopy& k);

inline constexpr uint8_t kDropKinds[8] = {200, 34, 32, 35, 33, 0, 36, 200};  // class 5: drawn

}  // namespace items
