// The stage 5 boss update: the destruction hand-over, form 2's hover,
// attack gate and shape chain, form 0's entry, and the contact rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

constexpr int16_t kDirY[16] = {300, 277, 212, 115, 0, -115, -212, -277, -300, -277, -212, -115, 0, 115, 212, 277};

class Stage5Boss : public StageModuleTest {
protected:
    const Stage5BossCopy& k = kStage5Boss;
    const BossPlace& b = kStage5Boss.boss;
    uint16_t overlap = 0, free_slots = 0x1F1F;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg5");
        for (uint16_t w : {k.hp_word.off, k.block.off, k.widths.off, k.ship_y.seg_word.off,
                           k.vulnerable_form0.seg_word.off, k.ship_aim.seg_word.off, k.vulnerable_form2.seg_word.off,
                           k.shape_block.seg_word.off, k.ship_word.off, k.vulnerable.seg_word.off, k.plain_block.off}) {
            point(w, world);
        }
        point(k.clip_right.seg_word.off, kClipSeg);
        point(k.clip_left.seg_word.off, kClipSeg);
        point(k.sfx5.seg_word.off, dgroup);
        poke16(kClipSeg, 0x14, 0);
        poke16(kClipSeg, 0x16, 320);
        for (uint16_t n : {8, 11, 14, 15, 16, 18}) set_frame(n, 60, 40);
        spies.at(k.calls.dir_to_velocity.seg, k.calls.dir_to_velocity.off, [](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            const uint16_t d = arg(0);
            wr16(arg(2), arg(1), 0x7777);
            wr16(arg(4), arg(3), uw(d < 16 ? kDirY[d] : 0));
        });
        spies.at(k.eshot_find_free.seg, k.eshot_find_free.off, [this](CpuRegs* c) { c->AX = free_slots; });
        spies.at(k.calls.collide.seg, k.calls.collide.off, [this](CpuRegs* c) { c->AX = overlap; });
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.take_hit, k.calls.destroy, k.enm_clear_all,
                          k.enm_spawn, k.calls.dir_from_vector}) {
            spies.at(a.seg, a.off);
        }
        ship().set(PlayerBlock::shield, 0);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.ship); }
    void set_frame(uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(k.frames1 + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
    }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void place(uint8_t form, uint8_t sub, uint8_t tick, int16_t x, int16_t y, int16_t vx, int16_t vy) {
        set16(b.hp, 300);
        set8(b.form, form);
        set8(b.mode, sub);
        set8(b.tick, tick);
        set8(b.pose, 14);
        set16(b.x, x);
        set16(b.y, y);
        set16(b.vx, vx);
        set16(b.vy, vy);
        set8(b.base_y, 100);
    }
    void update() {
        spies.calls.clear();
        run(k.seg, k.update);
    }
};

TEST_F(Stage5Boss, DyingHandsOver) {
    place(1, 0, 0, 100, 100, 3, 3);
    set16(b.hp, 1201);
    update();
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].off, k.calls.destroy.off);
    EXPECT_EQ(get16(b.x), 100);
}

// Form 2 hovers around its base line: a tenth of the direction's y
// component in sub-states 0 and 1, a twentieth after.
TEST_F(Stage5Boss, Hover) {
    for (const uint8_t sub : {uint8_t{1}, uint8_t{3}}) {
        for (uint8_t t = 0; t < 16; ++t) {
            place(2, sub, t == 0 ? 255 : static_cast<uint8_t>(t - 1), 200, 100, 0, 0);
            set16(b.hp, 50);
            update();
            EXPECT_EQ(get16(b.y), 100 + kDirY[t] / (sub <= 1 ? 10 : 20)) << int{sub} << " " << int{t};
        }
    }
}

// The attack waits for all 32 shot slots to be free.
TEST_F(Stage5Boss, AttackGate) {
    place(2, 3, 0, 200, 100, 0, 0);
    set16(b.hp, 50);
    free_slots = 0x1F1F;
    update();
    EXPECT_EQ(rand_draws(), 0);
    free_slots = 0x201F;
    for (uint16_t i = 0; i < 8; ++i)
        poke8(dgroup, static_cast<uint16_t>(k.volley_dirs + i), static_cast<uint8_t>(2 * i));
    poke8(dgroup, k.pose_offset, 1);
    set8(b.pose, 15);
    update();
    // Seed 1: 41 gives 42, no triple shot; 18467 gives 68, the volley,
    // then eight speeds.
    const auto v = rand_series(10);
    ASSERT_LE(v[0] % 100 + 1, 60);
    ASSERT_GT(v[1] % 100 + 1, 60);
    EXPECT_EQ(rand_draws(), 10);
    EXPECT_EQ(get8(b.pose), 15 - 1 + 2);
    EXPECT_EQ(peek8(dgroup, k.pose_offset), 2);
    const auto fired = calls_to(k.calls.eshot_fire);
    ASSERT_EQ(fired.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(fired[i].args[0], peek8(dgroup, static_cast<uint16_t>(k.volley_dirs + i)));
        EXPECT_EQ(fired[i].args[3], 7);
        EXPECT_EQ(sw(fired[i].args[5]), get16(b.y) + (static_cast<int>(i) - 3) * 10);
        EXPECT_EQ(fired[i].args[6], v[i + 2] % 5 + 2);
    }
}

// The shape chain: each run-out of hit points in form 2 gives the next
// sub-state, new hit points and its summons.
TEST_F(Stage5Boss, ShapeChain) {
    place(2, 0, 0, 200, 100, 0, 0);
    set16(b.hp, 0);
    set8(0x17FA, 0);
    update();
    EXPECT_EQ(get8(b.mode), 1);
    EXPECT_EQ(get16(b.hp), 400);
    EXPECT_EQ(get8(0x17FA), 1);
    EXPECT_EQ(calls_to(k.enm_clear_all).size(), 1u);
    set16(b.hp, 0);
    poke8(dgroup, 0x0053, 0xFF);
    update();
    EXPECT_EQ(get8(b.mode), 2);
    EXPECT_EQ(get16(b.hp), 500);
    EXPECT_EQ(get8(b.pose), 8);
    EXPECT_EQ(get8(b.base_y), 45);
    EXPECT_EQ(peek8(dgroup, 0x0053), 0);
    ASSERT_EQ(calls_to(k.enm_spawn).size(), 1u);
    EXPECT_EQ(calls_to(k.enm_spawn)[0].args[0], 1);
    set16(b.hp, -5);
    update();
    EXPECT_EQ(get8(b.mode), 3);
    EXPECT_EQ(get16(b.hp), 700);
    EXPECT_EQ(get8(b.pose), 11);
    EXPECT_EQ(get8(b.base_y), 75);
    const auto summons = calls_to(k.enm_spawn);
    ASSERT_EQ(summons.size(), 3u);
    const uint16_t lanes[3] = {0, 2, 3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(summons[i].args[0], 2);
        EXPECT_EQ(summons[i].args[1], lanes[i]);
        EXPECT_EQ(summons[i].args[2], 1);
    }
    set16(b.hp, 0);
    update();
    EXPECT_EQ(get8(b.mode), 3);
    EXPECT_EQ(get16(b.hp), 0);
}

TEST_F(Stage5Boss, FormZeroEntryAndStop) {
    place(0, 5, 0, 182, 100, -3, 0);
    set8(b.pose, 18);
    set8(0x17FA, 0);
    update();  // left edge 149
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_EQ(get16(b.vx), 5);
    EXPECT_EQ(get16(b.vy), -1);
    EXPECT_EQ(get8(0x17FA), 1);
    // Form 2 stops left of 220 and summons eight, once.
    place(2, 0, 0, 255, 100, -10, 0);
    set16(b.hp, 50);
    update();
    EXPECT_EQ(get16(b.vx), 0);
    EXPECT_EQ(calls_to(k.enm_spawn).size(), 8u);
    update();
    EXPECT_TRUE(calls_to(k.enm_spawn).empty());
}

// Contact: the barrier takes it without ply_hit; the boss scores only
// while it can be hurt.
TEST_F(Stage5Boss, Contact) {
    for (const uint8_t barrier : {uint8_t{0x00}, uint8_t{0x80}, uint8_t{0x01}, uint8_t{0x8A}}) {
        for (const uint8_t vulnerable : {uint8_t{0}, uint8_t{1}}) {
            place(7, 0, 0, 100, 100, 0, 0);
            ship().set(PlayerBlock::shield, 5);
            ship().set(PlayerBlock::barrier, barrier);
            set8(0x17FA, vulnerable);
            overlap = 1;
            update();
            const bool guarded = (barrier & 0x7F) != 0;
            EXPECT_EQ(calls_to(k.calls.ply_hit).size(), guarded ? 0u : 1u);
            EXPECT_EQ(calls_to(k.calls.take_hit).size(), vulnerable ? 1u : 0u);
            EXPECT_EQ(ship().get(PlayerBlock::barrier), guarded ? ((barrier - 1) | 0x80) : barrier);
            const auto col = calls_to(k.calls.collide);
            ASSERT_EQ(col.size(), 1u);
            EXPECT_EQ(col[0].args[0], guarded ? 63 : ship().get(PlayerBlock::ship_frame));
        }
    }
}

}  // namespace
}  // namespace stagetest
