// The stage 2 boss: both forms' phase starts, form 0's shrinking laps and
// shots, form 1's sweeps, rests and rings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

class Stage2Boss : public StageModuleTest {
protected:
    const Stage2BossCopy& k = kStage2Boss;
    const BossPlace& b = kStage2Boss.boss;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg2");
        for (uint16_t w : {k.block.off, k.widths.off, k.contact.ship_word.off}) point(w, world);
        for (int i = 0; i < 2; ++i) {
            point(k.phase[i].seg_word.off, world);
            point(k.entry_done[i].seg_word.off, world);
            point(k.clip_begin[i].seg_word.off, kClipSeg);
        }
        point(k.clip.seg_word.off, kClipSeg);
        point(k.wave_column.seg_word.off, dgroup);
        poke16(kClipSeg, 0x1A, 180);
        for (uint16_t n : {2, 20, 22, 23}) set_frame(n, 60, 40);  // half sizes 30, 20
        const uint8_t speeds[11] = {1, 2, 3, 4, 5, 6, 5, 4, 7, 2, 1};
        for (uint16_t i = 0; i < 11; ++i) poke8(dgroup, static_cast<uint16_t>(k.sweep_speeds + i), speeds[i]);
        for (FarAddr a :
             {k.calls.eshot_fire, k.calls.ply_hit, k.calls.take_hit, k.calls.destroy, k.calls.collide, k.enm_spawn}) {
            spies.at(a.seg, a.off);
        }
        RecordRef<PlayerBlock>(world, k.contact.ship).set(PlayerBlock::shield, 0);
    }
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
        set16(b.hp, 300);
        set8(b.form, form);
        set8(b.mode, mode);
        set8(b.tick, tick);
        set8(b.pose, 22);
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

TEST_F(Stage2Boss, BeginPhase) {
    run(k.seg, k.begin, {0});
    EXPECT_EQ(get16(b.hp), 400);
    EXPECT_EQ(get8(b.pose), 22);
    EXPECT_EQ(get8(0x3CA5), 2);
    EXPECT_EQ(get8(0x2942), 1);
    EXPECT_EQ(get16(b.x), 160);
    EXPECT_EQ(get16(b.y), 180 + 20);
    EXPECT_EQ(get16(b.vy), -10);
    EXPECT_TRUE(spies.calls.empty());
    run(k.seg, k.begin, {0x0100});
    EXPECT_EQ(get16(b.hp), 500);
    EXPECT_EQ(get8(b.pose), 2);
    EXPECT_EQ(get8(0x3CA5), 10);
    EXPECT_EQ(get8(0x2942), 0);
    EXPECT_EQ(get16(b.y), 180);
    EXPECT_EQ(get16(b.vx), -8);
    EXPECT_EQ(get8(b.form), 0);
    const auto spawns = calls_to(k.enm_spawn);
    ASSERT_EQ(spawns.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spawns[i].args[0], 9);
        EXPECT_EQ(spawns[i].args[1], i + 1);
        EXPECT_EQ(spawns[i].args[2], 9);
    }
    EXPECT_EQ(peek16(dgroup, 0x0042), 2);
}

// Form 0: the lap's end brings the inset from 80 back to 0; the turn out of
// mode 0 fires when the timer is a multiple of 3; the direction follows
// the pose, a pose below 21 giving the signed remainder.
TEST_F(Stage2Boss, FormZeroLapsAndShots) {
    place(0, 4, 0, 200, 100, 0, 10);
    set8(k.sweep, 80);
    update();  // y 110 > 180 - 10 - 80
    EXPECT_EQ(get8(b.mode), 1);
    EXPECT_EQ(get8(k.sweep), 0);
    EXPECT_EQ(get16(b.vx), -10);
    place(0, 0, 2, 160, 160, 0, -10);  // y 150 < 170: turn, timer 3: shot
    update();
    EXPECT_EQ(get8(b.mode), 1);
    auto fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].args[0], 6);
    EXPECT_EQ(fired[0].args[3], 40);
    EXPECT_EQ(fired[0].args[5], 170);
    place(0, 1, 2, 200, 100, 0, 0);
    set8(b.pose, 20);
    update();
    fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(sw(fired[0].args[0]), -2);
    place(0, 0, 2, 160, 171, 0, -1);  // y 170: exactly on the line, no turn, no shot
    update();
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_TRUE(shots().empty());
}

TEST_F(Stage2Boss, FormOneTurnAndRest) {
    place(1, 2, 5, 100, 100, 0, 0);
    set8(k.speed_step, 10);
    set8(k.sweep, 0);
    set8(k.rested, 0);
    set16(k.mode2_frames, 5);
    crt_rand_reset();
    update();
    EXPECT_EQ(get8(k.sweep), 1);
    EXPECT_EQ(get8(k.speed_step), 0);
    EXPECT_EQ(rand_draws(), 1);
    EXPECT_EQ(get16(k.mode2_frames), 5);
    const bool rest = rand_series(1)[0] % 100 + 1 > 60;
    EXPECT_EQ(get8(b.mode), rest ? 3 : 2);
    EXPECT_EQ(get16(b.vx), rest ? 0 : 10);  // set before the turn, from step 10 going right
    // The rest ends at timer 18.
    place(1, 3, 17, 100, 100, 0, 0);
    update();
    EXPECT_EQ(get8(b.mode), 2);
    EXPECT_EQ(get8(b.tick), 0);
}

// A rightward sweep fires a ring of eight at timer mod 4 = 1: nine draws.
TEST_F(Stage2Boss, Ring) {
    place(1, 2, 0, 100, 100, 0, 0);
    set8(k.speed_step, 3);
    set8(k.sweep, 0);
    set8(k.rested, 1);
    set16(k.mode2_frames, 0);
    crt_rand_reset();
    update();
    EXPECT_EQ(get16(b.vx), 2 * 40);  // step 3, doubled after a rest
    EXPECT_EQ(get16(k.mode2_frames), 1);
    const auto fired = shots();
    ASSERT_EQ(fired.size(), 8u);
    const auto v = rand_series(9);
    const uint16_t speeds[8] = {4, 3, 3, 2, 3, 3, 3, 4};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(fired[i].args[0], v[0] % 2 + 2 * i);
        EXPECT_EQ(fired[i].args[3], 39);
        EXPECT_EQ(sw(fired[i].args[5]), 100 + v[i + 1] % 11 - 5);
        EXPECT_EQ(fired[i].args[6], speeds[i]);
    }
    EXPECT_EQ(rand_draws(), 9);
}

}  // namespace
}  // namespace stagetest
