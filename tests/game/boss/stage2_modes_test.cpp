// The stage 2 boss update, mode by mode: form 0's turns and shots, form 1's
// sweep steps, turns and rests with their draws, and the contact matrix.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/boss/boss_fixture.h"

namespace stagetest {
namespace {

using namespace boss;
using Shot = std::array<int, 5>;  // direction, sprite frame, x, y, speed

class Stage2Modes : public StageModuleTest {
protected:
    const Stage2BossCopy& k = kStage2Boss;
    const BossPlace& b = kStage2Boss.boss;
    ContactRecorder contact;
    RandFrom gen;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg2");
        for (uint16_t w : {k.block.off, k.widths.off, k.contact.ship_word.off}) point(w, world);
        point(k.clip.seg_word.off, kClipSeg);
        poke16(kClipSeg, 0x1A, 180);
        for (uint16_t n : {21, 22}) {
            const auto at = static_cast<uint16_t>(k.frames + 11 * n);
            poke16(world, at, 60);  // half sizes 30, 20
            poke16(world, static_cast<uint16_t>(at + 2), 40);
        }
        const uint8_t speeds[11] = {1, 2, 3, 4, 5, 6, 5, 4, 7, 2, 1};
        for (uint16_t i = 0; i < 11; ++i) poke8(dgroup, static_cast<uint16_t>(k.sweep_speeds + i), speeds[i]);
        contact.ship_seg = world;
        contact.ship_off = k.contact.ship;
        contact.install(spies, k.calls.collide, k.calls.take_hit);
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.destroy}) spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 0);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.contact.ship); }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void update() {
        spies.calls.clear();
        contact.clear();
        run(k.seg, k.update);
    }
    std::vector<Shot> shots() const {
        std::vector<Shot> out;
        for (const auto& c : calls_to(k.calls.eshot_fire)) {
            EXPECT_EQ(c.args[1], 2);
            EXPECT_EQ(c.args[2], 2);
            out.push_back({sw(c.args[0]), c.args[3], sw(c.args[4]), sw(c.args[5]), c.args[6]});
        }
        return out;
    }
};

// Form 0 at pose 22 (half sizes 30, 20), clip bottom 180: the bottom line is
// 170, the shot direction 6, fired from y + 20 when the timer is a multiple
// of 3 and the mode after the step is not 0.
struct LapCase {
    const char* what;
    uint8_t mode, tick, sweep;
    int16_t hp, x, y, vx, vy;
    uint8_t mode_, sweep_;
    int16_t vx_, vy_;
    std::vector<Shot> shots;
};

TEST_F(Stage2Modes, FormZeroTurns) {
    const LapCase cases[] = {
        {"m0 y 161: turn left, shot", 0, 2, 40, 300, 160, 171, 0, -10, 1, 0, -10, 0, {{6, 40, 160, 181, 1}}},
        {"m0 y 170: no turn, no shot", 0, 2, 40, 300, 160, 180, 0, -10, 0, 40, 0, -10, {}},
        {"m1 x 45 < 50: up", 1, 0, 20, 300, 55, 100, -10, 0, 2, 20, 0, -10, {}},
        {"m1 x 50", 1, 0, 20, 300, 60, 100, -10, 0, 1, 20, -10, 0, {}},
        {"m2 y 39 < 40: right", 2, 0, 20, 300, 100, 49, 0, -10, 3, 20, 10, 0, {}},
        {"m2 y 40", 2, 0, 20, 300, 100, 50, 0, -10, 2, 20, 0, -10, {}},
        {"m3 x 271 > 270: down", 3, 0, 20, 300, 261, 100, 10, 0, 4, 20, 0, 10, {}},
        {"m3 x 270", 3, 0, 20, 300, 260, 100, 10, 0, 3, 20, 10, 0, {}},
        {"m4 y 151 > 150: left, inset 40", 4, 0, 20, 300, 100, 141, 0, 10, 1, 40, -10, 0, {}},
        {"m4 y 150", 4, 0, 20, 300, 100, 140, 0, 10, 4, 20, 0, 10, {}},
        {"m4 inset 80 wraps to 0", 4, 0, 80, 300, 100, 100, 0, 10, 1, 0, -10, 0, {}},
        {"m1 timer 3: shot", 1, 2, 0, 300, 100, 100, -10, 0, 1, 0, -10, 0, {{6, 40, 90, 120, 1}}},
        {"m1 timer 4", 1, 3, 0, 300, 100, 100, -10, 0, 1, 0, -10, 0, {}},
        {"m0 timer 3, no turn", 0, 2, 0, 300, 160, 200, 0, -10, 0, 0, 0, -10, {}},
        {"m5 not listed: shot", 5, 5, 7, 300, 100, 100, 0, 0, 5, 7, 0, 0, {{6, 40, 100, 120, 1}}},
        {"hp 1200: the step runs", 1, 2, 0, 1200, 100, 100, -10, 0, 1, 0, -10, 0, {{6, 40, 90, 120, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set16(b.hp, c.hp);
        set8(b.form, 0);
        set8(b.mode, c.mode);
        set8(b.tick, c.tick);
        set8(b.pose, 22);
        set8(k.sweep, c.sweep);
        set16(b.x, c.x);
        set16(b.y, c.y);
        set16(b.vx, c.vx);
        set16(b.vy, c.vy);
        crt_rand_reset();
        update();
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get8(k.sweep), c.sweep_);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(get16(b.x), c.x + c.vx);
        EXPECT_EQ(get16(b.y), c.y + c.vy);
        EXPECT_EQ(shots(), c.shots);
        EXPECT_EQ(rand_draws(), 0);
    }
}

// Form 1 with the sweep speeds 1 2 3 4 5 6 5 4 7 2 1.
struct SweepCase {
    const char* what;
    uint8_t mode, tick, step, sweep, rested;
    int16_t frames2, x, vx;
    uint16_t draw;
    uint8_t mode_, tick_, step_, sweep_, rested_;
    int16_t frames2_, vx_, vy_;
    int draws;
};

TEST_F(Stage2Modes, FormOneSteps) {
    const SweepCase cases[] = {
        {"m0 x 197 < 200: climb", 0, 0, 0, 0, 0, 0, 205, -8, 0, 1, 1, 0, 0, 0, 0, 0, -8, 0},
        {"m0 x 200", 0, 0, 0, 0, 0, 0, 208, -8, 0, 0, 1, 0, 0, 0, 0, -8, 0, 0},
        {"m1: nothing", 1, 0, 3, 0, 0, 0, 100, 0, 0, 1, 1, 3, 0, 0, 0, 0, 0, 0},
        {"m2 right at step 3", 2, 1, 3, 0, 0, 2, 100, 0, 0, 2, 2, 4, 0, 0, 3, 40, 0, 0},
        {"m2 left at step 3", 2, 1, 3, 1, 0, 4, 100, 0, 0, 2, 2, 4, 1, 0, 5, -40, 0, 0},
        {"m2 after a rest, step 4 doubled", 2, 1, 4, 1, 1, 5, 100, 0, 0, 2, 2, 5, 1, 1, 5, -100, 0, 0},
        {"m2 after a rest, step 5 plain", 2, 1, 5, 1, 1, 5, 100, 0, 0, 2, 2, 6, 1, 1, 5, -60, 0, 0},
        {"m2 turn left, d 60: no rest", 2, 1, 10, 0, 0, 5, 100, 0, 59, 2, 2, 0, 1, 0, 5, 10, 0, 1},
        {"m2 turn left, d 61: rest", 2, 1, 10, 0, 0, 5, 100, 0, 60, 3, 0, 0, 1, 1, 5, 0, 0, 1},
        {"m2 turn left after a rest", 2, 1, 10, 0, 1, 5, 100, 0, 0, 2, 2, 0, 1, 0, 5, 70, 0, 0},
        {"m2 turn right: no draw", 2, 1, 10, 1, 0, 5, 100, 0, 0, 2, 2, 0, 0, 0, 5, -10, 0, 0},
        {"m3 timer 18: sweep again", 3, 17, 0, 1, 1, 5, 100, 0, 0, 2, 0, 0, 1, 1, 5, 0, 0, 0},
        {"m3 timer 17", 3, 16, 0, 1, 1, 5, 100, 0, 0, 3, 17, 0, 1, 1, 5, 0, 0, 0},
        {"m4 not listed", 4, 1, 3, 0, 0, 2, 100, 6, 0, 4, 2, 3, 0, 0, 2, 6, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set16(b.hp, 300);
        set8(b.form, 1);
        set8(b.mode, c.mode);
        set8(b.tick, c.tick);
        set8(b.pose, 22);
        set8(k.speed_step, c.step);
        set8(k.sweep, c.sweep);
        set8(k.rested, c.rested);
        set16(k.mode2_frames, c.frames2);
        set16(b.x, c.x);
        set16(b.y, 100);
        set16(b.vx, c.vx);
        set16(b.vy, 0);
        gen.next_is(c.draw);
        update();
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get8(b.tick), c.tick_);
        EXPECT_EQ(get8(k.speed_step), c.step_);
        EXPECT_EQ(get8(k.sweep), c.sweep_);
        EXPECT_EQ(get8(k.rested), c.rested_);
        EXPECT_EQ(get16(k.mode2_frames), c.frames2_);
        EXPECT_EQ(get16(b.x), c.x + c.vx);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(gen.draws(), c.draws);
        EXPECT_TRUE(shots().empty());
    }
}

// The turn back to the right at timer 1 fires the ring in the same frame:
// nine draws, none for the turn.
TEST_F(Stage2Modes, TurnRightFiresRing) {
    set16(b.hp, 300);
    set8(b.form, 1);
    set8(b.mode, 2);
    set8(b.tick, 0);
    set8(b.pose, 22);
    set8(k.speed_step, 10);
    set8(k.sweep, 1);
    set8(k.rested, 0);
    set16(k.mode2_frames, 5);
    set16(b.x, 100);
    set16(b.y, 100);
    set16(b.vx, 0);
    set16(b.vy, 0);
    gen.next_is(4321);
    update();
    EXPECT_EQ(get8(k.sweep), 0);
    EXPECT_EQ(gen.draws(), 9);
    const auto v = gen.series(9);
    const int speeds[8] = {4, 3, 3, 2, 3, 3, 3, 4};
    std::vector<Shot> want;
    for (int i = 0; i < 8; ++i)
        want.push_back({v[0] % 2 + 2 * i, 39, 100, 100 + v[static_cast<size_t>(i) + 1] % 11 - 5, speeds[i]});
    EXPECT_EQ(shots(), want);
}

// No boss: nothing written, nothing drawn; a wreck: only the destruction;
// 1200: alive, it moves.
TEST_F(Stage2Modes, IdleDyingAlive) {
    for (const int16_t hp : {int16_t{0}, int16_t{1201}, int16_t{1200}}) {
        SCOPED_TRACE(hp);
        set16(b.hp, hp);
        set8(b.form, 7);
        set8(b.mode, 0);
        set8(b.tick, 9);
        set8(b.pose, 22);
        set16(b.x, 100);
        set16(b.y, 100);
        set16(b.vx, 3);
        set16(b.vy, 0);
        crt_rand_reset();
        update();
        std::vector<std::string> want;
        if (hp == 1201) want.push_back(call_at(k.calls.destroy, k.ret));
        EXPECT_EQ(trail_of(spies.calls), want);
        EXPECT_EQ(get16(b.x), hp == 1200 ? 103 : 100);
        EXPECT_EQ(get8(b.tick), hp == 1200 ? 10 : 9);
        EXPECT_EQ(rand_draws(), 0);
    }
}

TEST_F(Stage2Modes, ContactMatrix) {
    for (const auto& c : contact_rows()) {
        SCOPED_TRACE(describe(c));
        set16(b.hp, c.hp);
        set8(b.form, 7);
        set8(b.mode, 0);
        set8(b.pose, 22);
        set16(b.x, 100);
        set16(b.y, 100);
        set16(b.vx, 3);
        set16(b.vy, -2);
        ship().set(PlayerBlock::shield, c.shield);
        ship().set(PlayerBlock::barrier, c.barrier);
        ship().set(PlayerBlock::ship_frame, 40);
        ship().set(PlayerBlock::ship_x, 60);
        ship().set(PlayerBlock::ship_y, 90);
        contact.overlap = c.overlap;
        update();
        const auto want = contact_trail(c, k.calls, k.contact);
        EXPECT_EQ(trail_of(spies.calls), want);
        const bool guarded = (c.barrier & 0x7F) != 0;
        if (!want.empty()) {
            ASSERT_EQ(contact.tests.size(), 1u);
            const std::array<uint16_t, 11> words = {
                guarded ? uint16_t{63} : uint16_t{40}, 22, 60, 90, 103, 98, 0x3D36, world, 0x244E, world, 0};
            EXPECT_EQ(contact.tests[0], words);
        }
        const bool struck = !want.empty() && c.overlap && guarded;
        EXPECT_EQ(ship().get(PlayerBlock::barrier), struck ? ((c.barrier - 1) | 0x80) : c.barrier);
        if (struck) {
            EXPECT_EQ(contact.barrier_at_hit, std::vector<uint8_t>{c.barrier});
        }
        EXPECT_EQ(get16(b.hp), c.hp);
    }
}

}  // namespace
}  // namespace stagetest
