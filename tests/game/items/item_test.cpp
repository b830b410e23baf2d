// The item slots: the drop by enemy type, the full table, the further test
// on the record DI names, clearing, and the per-frame drift, clip, touch and
// pickup effects in every copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/items/instances.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"
#include "tests/support/param_print.h"

namespace stagetest {
namespace {

using qxtest::PrintTo;

using namespace items;

struct ItemStage {
    const char* program;
    const ItemCopy* k;
    uint16_t words;                                         // the block of 13 segment words
    uint16_t ship, table;                                   // world offsets
    uint16_t enemies, stride, type_at, aux_at, x_at, y_at;  // counted from the enemy table's start
    FarAddr vfx;
    uint16_t vfx_ret;
};
const ItemStage kItemStages[] = {
    {"stg1", &kItemsStg1, 0x0DEE, 0x284E, 0x287C, 0x0260, 19, 0x0B, 0x05, 0x0D, 0x0F, {0x0B55, 0x0094}, 0x05F2},
    {"stg2", &kItemsStg2, 0x0E46, 0x28EA, 0x2918, 0x0280, 20, 0x0C, 0x05, 0x0E, 0x10, {0x0C38, 0x0090}, 0x05F0},
    {"stg3", &kItemsStg3, 0x0E2E, 0x287C, 0x28AA, 0x0280, 20, 0x0C, 0x05, 0x0E, 0x10, {0x0B90, 0x0096}, 0x05EC},
    {"stg4", &kItemsStg4, 0x0EB2, 0x27F8, 0x2826, 0x0280, 20, 0x0C, 0x05, 0x0E, 0x10, {0x0B58, 0x0090}, 0x05F6},
    {"stg5", &kItemsStg5, 0x0DCC, 0x17A2, 0x17D0, 0x0260, 20, 0x0C, 0x05, 0x0E, 0x10, {0x0A5A, 0x008C}, 0x05F4},
};

constexpr uint8_t kShipFrame = 40;

class Items : public StageModuleTest, public ::testing::WithParamInterface<ItemStage> {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        const ItemStage& c = GetParam();
        load_program(c.program);
        for (int w = 0; w < kItemWords; ++w) point(word(w), world);
        for (int w : {kWordClipXMin, kWordClipXMax, kWordClipYMin, kWordClipYMax}) point(word(w), kClipSeg);
        point(word(kWordSfx), dgroup);
        point(word(kWordSweepActive), dgroup);
        poke16(kClipSeg, 0x14, 0);
        poke16(kClipSeg, 0x16, 320);
        poke16(kClipSeg, 0x18, 0);
        poke16(kClipSeg, 0x1A, 200);
        set_frame(kShipFrame, 16, 16);
        for (uint8_t kind = 23; kind <= 36; ++kind) set_frame(kind, 11, 10);  // half sizes 5, 5
        ship().set(PlayerBlock::ship_frame, kShipFrame);
        ship().set(PlayerBlock::ship_x, 100);
        ship().set(PlayerBlock::ship_y, 100);
        for (uint16_t i = 0; i < 6; ++i) set_item(i, 200, 0, 0);
        spies.at(c.vfx.seg, c.vfx.off);
    }
    uint16_t word(int w) const { return static_cast<uint16_t>(GetParam().words + 2 * w); }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, GetParam().ship); }
    void set_frame(uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(GetParam().k->frames + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
    }
    uint16_t slot(uint16_t i) const { return static_cast<uint16_t>(GetParam().table + 5 * i); }
    void set_item(uint16_t i, uint8_t kind, int16_t x, int16_t y) {
        poke8(world, slot(i), kind);
        poke16(world, static_cast<uint16_t>(slot(i) + 1), uw(x));
        poke16(world, static_cast<uint16_t>(slot(i) + 3), uw(y));
    }
    uint8_t kind(uint16_t i) const { return peek8(world, slot(i)); }
    int16_t item_x(uint16_t i) const { return sw(peek16(world, static_cast<uint16_t>(slot(i) + 1))); }
    int16_t item_y(uint16_t i) const { return sw(peek16(world, static_cast<uint16_t>(slot(i) + 3))); }
    uint16_t enemy(uint16_t n) const { return static_cast<uint16_t>(GetParam().enemies + n * GetParam().stride); }
    void set_enemy(uint16_t n, int16_t type_word, int16_t x, int16_t y) {
        const ItemStage& c = GetParam();
        poke16(world, static_cast<uint16_t>(enemy(n) + c.type_at), uw(type_word));
        poke16(world, static_cast<uint16_t>(enemy(n) + c.x_at), uw(x));
        poke16(world, static_cast<uint16_t>(enemy(n) + c.y_at), uw(y));
    }
    uint32_t score() const {
        const auto at = static_cast<uint16_t>(GetParam().k->record + 5);
        return peek16(world, at) | uint32_t{peek16(world, static_cast<uint16_t>(at + 2))} << 16;
    }
    void set_score(uint32_t v) {
        const auto at = static_cast<uint16_t>(GetParam().k->record + 5);
        poke16(world, at, static_cast<uint16_t>(v));
        poke16(world, static_cast<uint16_t>(at + 2), static_cast<uint16_t>(v >> 16));
    }
    void drop(uint16_t n, uint16_t di = 0) {
        r.DI = di;
        run(GetParam().k->seg, GetParam().k->drop, {n});
    }
    void update() { run(GetParam().k->seg, GetParam().k->update); }
};

// The kind each enemy type word leaves in the first free slot.
TEST_P(Items, DropByTypeWord) {
    const uint16_t kDrawn = static_cast<uint16_t>(23 + rand_series(1)[0] % 9);
    const struct {
        int16_t type_word;
        bool placed;    // the slot receives the position
        uint16_t kind;  // 200: stays free
        int draws;
    } cases[] = {
        {15, false, 200, 0}, {0, false, 200, 0},     {-1, false, 200, 0},    {16, true, 200, 0}, {31, true, 200, 0},
        {32, true, 34, 0},   {63, true, 34, 0},      {64, true, 32, 0},      {96, true, 35, 0},  {128, true, 33, 0},
        {159, true, 33, 0},  {160, true, kDrawn, 1}, {191, true, kDrawn, 1}, {192, true, 36, 0}, {223, true, 36, 0},
        {224, true, 200, 0}, {32767, true, 200, 0},
    };
    for (const auto& c : cases) {
        crt_rand_reset();
        for (uint16_t i = 0; i < 6; ++i) set_item(i, 200, -7, -7);
        set_enemy(3, c.type_word, 140, 60);
        set_enemy(0, 0, 0, 0);
        drop(3);
        EXPECT_EQ(kind(0), c.kind) << c.type_word;
        EXPECT_EQ(item_x(0), c.placed ? 140 : -7) << c.type_word;
        EXPECT_EQ(item_y(0), c.placed ? 60 : -7) << c.type_word;
        EXPECT_EQ(kind(1), 200) << c.type_word;
        EXPECT_EQ(rand_draws(), c.draws) << c.type_word;
    }
}

TEST_P(Items, FullTableTakesNothing) {
    for (uint16_t i = 0; i < 6; ++i) set_item(i, static_cast<uint8_t>(23 + i), static_cast<int16_t>(i), 9);
    set_enemy(3, 160, 140, 60);
    drop(3);
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(kind(i), 23 + i);
        EXPECT_EQ(item_x(i), i);
    }
    EXPECT_EQ(rand_draws(), 0);
    run(GetParam().k->seg, GetParam().k->find_free);
    EXPECT_EQ(r.AX, 200);
}

TEST_P(Items, LowestFreeSlot) {
    for (uint16_t i = 0; i < 6; ++i) set_item(i, 33, 0, 0);
    set_item(2, 200, 0, 0);
    set_item(4, 200, 0, 0);
    run(GetParam().k->seg, GetParam().k->find_free);
    EXPECT_EQ(r.AX, 2);
    set_enemy(7, 192, 10, 20);
    drop(7);
    drop(7);
    EXPECT_EQ(kind(2), 36);
    EXPECT_EQ(kind(4), 36);
}

// The record numbered by DI on entry, read with 16-bit offsets: type word 13
// with byte +05h above 1 stops the drop.
TEST_P(Items, RecordAtDiCanStopTheDrop) {
    const ItemStage& c = GetParam();
    const struct {
        uint16_t di;
        int16_t type_word;
        uint8_t aux;
        bool drops;
    } cases[] = {
        {5, 13, 2, false},    {5, 13, 1, true},      {5, 14, 2, true},
        {5, 13, 0xFF, false}, {world, 13, 2, false},  // a paragraph number: far past the table, wrapping in the segment
        {world, 13, 1, true},
    };
    for (const auto& k : cases) {
        for (uint16_t i = 0; i < 6; ++i) set_item(i, 200, 0, 0);
        set_enemy(3, 32, 1, 2);
        const auto rec = static_cast<uint16_t>(c.enemies + k.di * c.stride);
        poke16(world, static_cast<uint16_t>(rec + c.type_at), uw(k.type_word));
        poke8(world, static_cast<uint16_t>(rec + c.aux_at), k.aux);
        drop(3, k.di);
        EXPECT_EQ(kind(0), k.drops ? 34 : 200) << k.di << " " << k.type_word << " " << int{k.aux};
        EXPECT_EQ(r.DI, k.di);
    }
}

// The kind goes through the module's segment word, the position through
// the world segment itself.
TEST_P(Items, KindThroughTheSegmentWord) {
    constexpr uint16_t kOther = 0x7400;
    point(word(kWordKinds), kOther);
    for (uint16_t i = 0; i < 6; ++i) poke8(kOther, slot(i), 200);
    set_enemy(2, 64, 33, 44);
    drop(2);
    EXPECT_EQ(peek8(kOther, slot(0)), 32);
    EXPECT_EQ(kind(0), 200);
    EXPECT_EQ(item_x(0), 33);
    EXPECT_EQ(item_y(0), 44);
}

TEST_P(Items, ClearFreesEverySlotKeepingPositions) {
    for (uint16_t i = 0; i < 6; ++i) set_item(i, 30, static_cast<int16_t>(10 * i), 5);
    run(GetParam().k->seg, GetParam().k->clear_all);
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(kind(i), 200);
        EXPECT_EQ(item_x(i), 10 * i);
        EXPECT_EQ(item_y(i), 5);
    }
}

// The clip window keeps an item while any of it touches the window; one
// pixel further it is freed with no pickup.
TEST_P(Items, ClipEdges) {
    ship().set(PlayerBlock::ship_x, 2000);  // out of reach
    const struct {
        int16_t x, y;  // before the move of 3
        bool stays;
    } cases[] = {
        {-2, 100, true}, {-3, 100, false}, {328, 100, true}, {329, 100, false},
        {100, -5, true}, {100, -6, false}, {100, 205, true}, {100, 206, false},
    };
    for (const auto& c : cases) {
        set_item(0, 33, c.x, c.y);
        set_score(1000);
        update();
        EXPECT_EQ(kind(0), c.stays ? 33 : 200) << c.x << "," << c.y;
        EXPECT_EQ(item_x(0), c.x - 3);
        EXPECT_EQ(score(), 1000u);
    }
    EXPECT_TRUE(spies.calls.empty());
}

// Touching the ship's rectangle at an edge picks the item up.
TEST_P(Items, TouchEdges) {
    const struct {
        int16_t x, y;  // after the move
        bool picked;
    } cases[] = {
        {113, 100, true}, {114, 100, false}, {87, 100, true}, {86, 100, false},
        {100, 113, true}, {100, 114, false}, {100, 87, true}, {100, 86, false},
    };
    for (const auto& c : cases) {
        set_item(0, 33, static_cast<int16_t>(c.x + 3), c.y);
        update();
        EXPECT_EQ(kind(0), c.picked ? 200 : 33) << c.x << "," << c.y;
    }
}

struct Effect {
    uint8_t kind;
    std::function<void(const RecordRef<PlayerBlock>&)> before;
    std::function<void(const RecordRef<PlayerBlock>&)> check;
};

TEST_P(Items, PickupEffects) {
    const ItemStage& c = GetParam();
    const auto shield_max_at = static_cast<uint16_t>(c.k->record + 0x0A);
    using P = PlayerBlock;
    using R = const RecordRef<PlayerBlock>&;
    const Effect effects[] = {
        {23,
         [](R s) {
             s.set(P::weapon_level, 1);
             s.set(P::main_weapon, 24);
         },
         [](R s) {
             EXPECT_EQ(s.get(P::weapon_level), 2);
             EXPECT_EQ(s.get(P::main_weapon), 23);
         }},
        {24,
         [](R s) {
             s.set(P::weapon_level, 3);
             s.set(P::main_weapon, 23);
         },
         [](R s) {
             EXPECT_EQ(s.get(P::weapon_level), 3);
             EXPECT_EQ(s.get(P::main_weapon), 24);
         }},
        {25, [](R s) { s.set(P::special_weapon, 29); },
         [](R s) {
             EXPECT_EQ(s.get(P::special_weapon), 25);
             EXPECT_EQ(s.get(P::owned_special[0]), 1);
         }},
        {29, [](R s) { s.set(P::special_weapon, 25); },
         [](R s) {
             EXPECT_EQ(s.get(P::special_weapon), 29);
             EXPECT_EQ(s.get(P::owned_special[4]), 1);
             EXPECT_EQ(s.get(P::owned_special[3]), 0);
         }},
        {31, [](R s) { s.set(P::shield, 4); }, [](R s) { EXPECT_EQ(s.get(P::shield), 5); }},
        {31, [](R s) { s.set(P::shield, 8); }, [](R s) { EXPECT_EQ(s.get(P::shield), 8); }},
        {31, [](R s) { s.set(P::shield, 1206); }, [](R s) { EXPECT_EQ(s.get(P::shield), 1207); }},
        {32, [](R s) { s.set(P::shield, 2); }, [](R s) { EXPECT_EQ(s.get(P::shield), 8); }},
        {33, [](R s) { s.set(P::barrier, 0x83); }, [](R s) { EXPECT_EQ(s.get(P::barrier), 10); }},
        {34, [](R s) { s.set(P::lives, 2); }, [](R s) { EXPECT_EQ(s.get(P::lives), 3); }},
        {34, [](R s) { s.set(P::lives, 254); }, [](R s) { EXPECT_EQ(s.get(P::lives), 255); }},
        {34, [](R s) { s.set(P::lives, 255); }, [](R s) { EXPECT_EQ(s.get(P::lives), 255); }},
        {35, [](R s) { s.set(P::orbiter, 0); }, [](R s) { EXPECT_EQ(s.get(P::orbiter), 1); }},
        {36, [](R s) { s.set(P::bonus_draws, 0); }, [](R s) { EXPECT_EQ(s.get(P::bonus_draws), 1); }},
        {36, [](R s) { s.set(P::bonus_draws, 255); }, [](R s) { EXPECT_EQ(s.get(P::bonus_draws), 255); }},
    };
    for (const Effect& e : effects) {
        SCOPED_TRACE(int{e.kind});
        for (uint16_t i = 0; i < 5; ++i) ship().set(P::owned_special[i], 0);
        poke8(world, shield_max_at, 8);
        poke8(dgroup, c.k->sfx_pickup, 0xFF);
        set_score(0x0000FFF0);
        e.before(ship());
        set_item(3, e.kind, 103, 100);
        spies.calls.clear();
        update();
        e.check(ship());
        EXPECT_EQ(kind(3), 200);
        EXPECT_EQ(peek8(dgroup, c.k->sfx_pickup), 0);
        EXPECT_EQ(score(), 0x0000FFF0u + 93);
        ASSERT_EQ(spies.calls.size(), 1u);
        EXPECT_EQ(spies.calls[0].args[0], e.kind - 23);
        EXPECT_EQ(spies.calls[0].ret_off, c.vfx_ret);
    }
}

TEST_P(Items, SweepRestartsFromTheLeft) {
    const ItemStage& c = GetParam();
    poke16(world, c.k->sweep_x, 150);
    poke16(dgroup, c.k->sweep_active, 0);
    set_item(0, 30, 103, 100);
    update();
    EXPECT_EQ(peek16(world, c.k->sweep_x), 0);
    EXPECT_EQ(peek16(dgroup, c.k->sweep_active), 1);
}

TEST_P(Items, TwoPickupsInOneCall) {
    set_score(500);
    set_item(1, 34, 103, 100);
    set_item(4, 36, 103, 98);
    set_item(2, 200, 555, 0);
    ship().set(PlayerBlock::lives, 1);
    ship().set(PlayerBlock::bonus_draws, 0);
    qxtest::ScriptedPoll poll;
    const int32_t before = rt_poll_countdown;
    update();
    EXPECT_EQ(score(), 686u);
    EXPECT_EQ(ship().get(PlayerBlock::lives), 2);
    EXPECT_EQ(ship().get(PlayerBlock::bonus_draws), 1);
    EXPECT_EQ(item_x(2), 555);  // a free slot does not move
    ASSERT_EQ(spies.calls.size(), 2u);
    EXPECT_EQ(spies.calls[0].args[0], 11);
    EXPECT_EQ(spies.calls[1].args[0], 13);
    EXPECT_EQ(before - rt_poll_countdown, 6 + 2);  // each slot and each effect
}

INSTANTIATE_TEST_SUITE_P(Stages, Items, ::testing::ValuesIn(kItemStages));

}  // namespace
}  // namespace stagetest
