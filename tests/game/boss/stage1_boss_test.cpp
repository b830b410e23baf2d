// The stage 1 boss: both forms' phase starts and the per-frame update's
// moves, bounce, modes, shots, draws and contact with the pixel test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

class Stage1Boss : public StageModuleTest {
protected:
    const Stage1BossCopy& k = kStage1Boss;
    const BossPlace& b = kStage1Boss.boss;
    uint16_t overlap = 0;
    std::vector<uint16_t> pixel_tests;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg1");
        for (uint16_t w : {k.block.off, k.entry_done.seg_word.off, k.widths.off, k.contact.ship_word.off})
            point(w, world);
        for (const auto& f : k.forms) {
            point(f.phase.seg_word.off, world);
            point(f.entry_done.seg_word.off, world);
            point(f.ship_y.seg_word.off, world);
            point(f.clip_left.seg_word.off, kClipSeg);
            point(f.clip_right.seg_word.off, kClipSeg);
        }
        point(k.wave_column.seg_word.off, dgroup);
        poke16(kClipSeg, 0x14, 0);
        poke16(kClipSeg, 0x16, 320);
        for (uint16_t n : {2, 6, 7, 11}) set_frame(n, 60, 40);  // half sizes 30, 20
        spies.at(k.calls.collide.seg, k.calls.collide.off, [this](CpuRegs* c) {
            pixel_tests.push_back(rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 20)));
            c->AX = overlap;
        });
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.take_hit, k.calls.destroy})
            spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 0);
        ship().set(PlayerBlock::ship_y, 100);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.contact.ship); }
    void set_frame(uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(k.frames + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
    }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void place(uint8_t form, uint8_t mode, uint8_t tick, int16_t x, int16_t y, int16_t vx, int16_t vy) {
        set16(b.hp, 500);
        set8(b.form, form);
        set8(b.mode, mode);
        set8(b.tick, tick);
        set8(b.pose, 7);
        set16(b.x, x);
        set16(b.y, y);
        set16(b.vx, vx);
        set16(b.vy, vy);
    }
    void update() {
        spies.calls.clear();
        run(k.seg, k.update);
    }
    std::vector<qxtest::SpyCall> shots() const { return calls_to(k.calls.eshot_fire); }
};

TEST_F(Stage1Boss, BeginPhase) {
    poke16(dgroup, 0x0042, 128);
    run(k.seg, k.begin, {0});
    EXPECT_EQ(get16(b.hp), 300);
    EXPECT_EQ(get8(b.pose), 7);
    EXPECT_EQ(get8(0x3C09), 2);
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_EQ(get8(0x28A6), 1);
    EXPECT_EQ(get16(b.x), 320);
    EXPECT_EQ(get16(b.y), 100);
    EXPECT_EQ(get16(b.vx), -3);
    EXPECT_EQ(get16(b.vy), -1);
    EXPECT_EQ(peek16(dgroup, 0x0042), 129);
    run(k.seg, k.begin, {0x0100});  // the whole word decides: form 1's set-up, form byte 0
    EXPECT_EQ(get16(b.hp), 900);
    EXPECT_EQ(get8(b.pose), 2);
    EXPECT_EQ(get8(0x3C09), 10);
    EXPECT_EQ(get8(b.mode), 5);
    EXPECT_EQ(get8(0x28A6), 0);
    EXPECT_EQ(get16(b.x), 340);
    EXPECT_EQ(get16(b.vy), 0);
    EXPECT_EQ(get8(b.form), 0);
    EXPECT_EQ(peek16(dgroup, 0x0042), 130);
}

TEST_F(Stage1Boss, IdleDyingAndBounce) {
    place(0, 7, 0, 100, 100, 1, 1);
    set16(b.hp, 0);
    update();
    EXPECT_EQ(get16(b.x), 100);
    EXPECT_TRUE(spies.calls.empty());
    set16(b.hp, 1300);
    update();
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].off, k.calls.destroy.off);
    // Bounce at half_h: y 21 moving up to 19 turns; 20 does not.
    place(2, 0, 0, 100, 21, 0, -2);
    update();
    EXPECT_EQ(get16(b.vy), 2);
    place(2, 0, 0, 100, 22, 0, -2);
    update();
    EXPECT_EQ(get16(b.vy), -2);
    place(2, 0, 0, 100, 178, 0, 3);
    update();
    EXPECT_EQ(get16(b.vy), -3);
}

// Form 0 mode 0 at timer 25: a draw of d > 40 sends it to mode 3 with no
// shot; d <= 40 to mode 1 with timer 0 and shot A.
TEST_F(Stage1Boss, FormZeroModeZero) {
    const auto v = rand_series(1);
    place(0, 0, 24, 200, 100, 0, 0);
    update();
    const bool dash = v[0] % 100 + 1 > 40;
    EXPECT_EQ(get8(b.mode), dash ? 3 : 1);
    EXPECT_EQ(shots().size(), dash ? 0u : 1u);
    EXPECT_EQ(rand_draws(), 1);
    place(0, 0, 3, 200, 100, -3, 0);
    update();
    const auto fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    const auto& s = fired[0];
    EXPECT_EQ(s.args[0], 4);
    EXPECT_EQ(s.args[3], 35);
    EXPECT_EQ(s.args[4], 200 - 30 + 10);  // left_x from before the move
    EXPECT_EQ(s.args[5], 104);
    EXPECT_EQ(s.args[6], 3);
}

// Form 1 mode 2 leaving past the right bound: timer 0, pose 6 and shot E
// in the same frame.
TEST_F(Stage1Boss, FormOneBackToTheRight) {
    place(1, 2, 7, 318, 100, 5, 0);  // right edge 353 after the move
    update();
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_EQ(get16(b.x), 349 - 30);
    EXPECT_EQ(get8(b.tick), 0);
    EXPECT_EQ(get8(b.pose), 6);
    ASSERT_EQ(shots().size(), 1u);
    EXPECT_EQ(shots()[0].args[3], 38);
    EXPECT_EQ(shots()[0].args[5], 100 + 20 - 2);
}

TEST_F(Stage1Boss, FormOneFan) {
    for (const int16_t hp : {int16_t{99}, int16_t{100}}) {
        crt_rand_reset();
        place(1, 2, 0, 100, 100, 0, 0);
        set16(b.hp, hp);
        update();  // timer 1
        EXPECT_EQ(shots().size(), hp < 100 ? 6u : 1u);
        EXPECT_EQ(rand_draws(), hp < 100 ? 2 : 0);
    }
}

TEST_F(Stage1Boss, EntryEnds) {
    place(1, 5, 0, 182, 100, -3, 0);  // left edge 149 after the move
    set8(0x28A6, 0);
    update();
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_EQ(get16(b.vx), 5);
    EXPECT_EQ(get16(b.vy), -1);
    EXPECT_EQ(get8(0x28A6), 1);
}

// The contact passes the pixel test; a guarded contact lowers the barrier.
TEST_F(Stage1Boss, ContactWithPixels) {
    ship().set(PlayerBlock::shield, 5);
    ship().set(PlayerBlock::barrier, 0x8A);
    place(2, 0, 0, 100, 100, 0, 0);
    overlap = 1;
    update();
    ASSERT_EQ(pixel_tests.size(), 1u);
    EXPECT_EQ(pixel_tests[0], 1);
    EXPECT_EQ(ship().get(PlayerBlock::barrier), 0x89);
    EXPECT_EQ(calls_to(k.calls.take_hit).size(), 1u);
}

}  // namespace
}  // namespace stagetest
