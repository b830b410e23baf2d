// The stage 1 boss update, mode by mode: each change of both forms with its
// draws and shots, and the contact matrix.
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

class Stage1Modes : public StageModuleTest {
protected:
    const Stage1BossCopy& k = kStage1Boss;
    const BossPlace& b = kStage1Boss.boss;
    ContactRecorder contact;
    RandFrom gen;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg1");
        for (uint16_t w : {k.block.off, k.entry_done.seg_word.off, k.widths.off, k.contact.ship_word.off})
            point(w, world);
        use_form_words(-1);
        poke16(kClipSeg, 0x14, 0);
        poke16(kClipSeg, 0x16, 320);
        for (uint16_t n : {6, 7, 11}) {
            const auto at = static_cast<uint16_t>(k.frames + 11 * n);
            poke16(world, at, 60);  // half sizes 30, 20
            poke16(world, static_cast<uint16_t>(at + 2), 40);
        }
        contact.ship_seg = world;
        contact.ship_off = k.contact.ship;
        contact.install(spies, k.calls.collide, k.calls.take_hit);
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.destroy}) spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 0);
        ship().set(PlayerBlock::ship_y, 100);
    }
    // Only the words of the form that runs lead to their data; the other
    // form's words lead to the poison paragraph.
    void use_form_words(int form) {
        for (int i = 0; i < 2; ++i) {
            const auto& f = k.forms[i];
            point(f.ship_y.seg_word.off, i == form ? world : kPoison);
            point(f.clip_left.seg_word.off, i == form ? kClipSeg : kPoison);
            point(f.clip_right.seg_word.off, i == form ? kClipSeg : kPoison);
        }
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
            EXPECT_EQ(c.args[1], 1);
            EXPECT_EQ(c.args[2], 1);
            out.push_back({sw(c.args[0]), c.args[3], sw(c.args[4]), sw(c.args[5]), c.args[6]});
        }
        return out;
    }
};

struct ModeCase {
    const char* what;
    uint8_t form, mode, tick;
    int16_t hp, x, y, vx;
    uint16_t draw;  // the generator's next value
    // after the frame
    uint8_t mode_, tick_, pose_;
    int16_t x_, y_, vx_;
    int draws;
    std::vector<Shot> shots;
};

// Pose 7 at entry: half sizes 30 and 20; clip 0..320; ship y 100; vy 0.
// The x of the shots comes from x - 30 at entry.
TEST_F(Stage1Modes, ModeSteps) {
    const ModeCase cases[] = {
        // form 0
        {"m0 timer 28, d 41: dash, no shot", 0, 0, 27, 500, 200, 100, -3, 40, 3, 28, 7, 197, 100, -16, 1, {}},
        {"m0 timer 25, d 40: drift, shot",
         0,
         0,
         24,
         500,
         200,
         100,
         -3,
         39,
         1,
         0,
         7,
         197,
         100,
         -4,
         1,
         {{4, 35, 180, 104, 3}}},
        {"m0 timer 3", 0, 0, 2, 500, 200, 100, -3, 0, 0, 3, 7, 197, 100, -3, 0, {}},
        {"m0 timer 24: no draw, shot",
         0,
         0,
         23,
         500,
         200,
         100,
         -3,
         0,
         0,
         24,
         7,
         197,
         100,
         -3,
         0,
         {{4, 35, 180, 104, 3}}},
        {"m1 held at 90, timer 52: run",
         0,
         1,
         50,
         500,
         118,
         100,
         -4,
         0,
         2,
         52,
         7,
         120,
         100,
         4,
         0,
         {{4, 36, 118, 128, 4}}},
        {"m1 held at 90, timer 12", 0, 1, 10, 500, 118, 100, -4, 0, 1, 12, 7, 120, 100, -4, 0, {{12, 36, 118, 128, 4}}},
        {"m1 left 90: not held", 0, 1, 10, 500, 124, 100, -4, 0, 1, 11, 11, 120, 100, -4, 0, {{11, 36, 124, 128, 4}}},
        {"m1 odd timer: pose 11", 0, 1, 4, 500, 200, 100, -4, 0, 1, 5, 11, 196, 100, -4, 0, {{5, 36, 200, 128, 4}}},
        {"m1 timer wraps to 0: no shot", 0, 1, 255, 500, 200, 100, -4, 0, 1, 0, 7, 196, 100, -4, 0, {}},
        {"m2 right 353: back", 0, 2, 9, 500, 318, 100, 5, 0, 0, 0, 7, 319, 100, 0, 0, {}},
        {"m2 right 350: runs on", 0, 2, 9, 500, 315, 100, 5, 0, 2, 10, 7, 320, 100, 5, 0, {}},
        {"m3 d 51 below the ship: down", 0, 3, 9, 500, 200, 100, -16, 50, 3, 10, 7, 184, 103, -16, 1, {}},
        {"m3 d 50: no follow", 0, 3, 9, 500, 200, 100, -16, 49, 3, 10, 7, 184, 100, -16, 1, {}},
        {"m3 d 51 above the ship: up", 0, 3, 9, 500, 200, 120, -16, 50, 3, 10, 7, 184, 117, -16, 1, {}},
        {"m3 past the left clip: dash back", 0, 3, 9, 500, 10, 100, -16, 0, 2, 0, 7, 30, 100, 10, 1, {}},
        {"m3 centre on the left clip", 0, 3, 9, 500, 16, 100, -16, 0, 3, 10, 7, 0, 100, -16, 1, {}},
        {"m4 not listed", 0, 4, 9, 500, 200, 100, -16, 0, 4, 10, 7, 184, 100, -16, 0, {}},
        {"m5 not listed in form 0", 0, 5, 9, 500, 200, 100, -3, 0, 5, 10, 7, 197, 100, -3, 0, {}},
        // form 1
        {"m5 left 149: entry ends", 1, 5, 9, 500, 182, 100, -3, 0, 0, 10, 7, 179, 100, 5, 0, {}},
        {"m5 left 150", 1, 5, 9, 500, 183, 100, -3, 0, 5, 10, 7, 180, 100, -3, 0, {}},
        {"m0 right 323, d 50: slow", 1, 0, 9, 500, 288, 100, 5, 49, 1, 10, 7, 293, 100, -5, 1, {}},
        {"m0 right 323, d 51: dash", 1, 0, 9, 500, 288, 100, 5, 50, 4, 10, 7, 293, 100, -16, 1, {}},
        {"m0 right 320: no draw", 1, 0, 9, 500, 285, 100, 5, 0, 0, 10, 7, 290, 100, 5, 0, {}},
        {"m1 timer 7: three shots",
         1,
         1,
         6,
         500,
         200,
         100,
         -5,
         0,
         1,
         7,
         7,
         195,
         100,
         -5,
         0,
         {{3, 35, 180, 95, 4}, {4, 35, 180, 95, 4}, {5, 35, 180, 95, 4}}},
        {"m1 left 69: run", 1, 1, 7, 500, 104, 100, -5, 0, 2, 8, 7, 100, 100, 5, 0, {}},
        {"m1 left 70", 1, 1, 7, 500, 105, 100, -5, 0, 1, 8, 7, 100, 100, -5, 0, {}},
        {"m2 timer 4: no shot", 1, 2, 3, 50, 200, 100, 5, 0, 2, 4, 7, 205, 100, 5, 0, {}},
        {"m2 timer 5: shot E", 1, 2, 4, 50, 200, 100, 5, 0, 2, 5, 6, 205, 100, 5, 0, {{4, 38, 200, 118, 5}}},
        {"m2 timer 6: shot E", 1, 2, 5, 50, 200, 100, 5, 0, 2, 6, 6, 205, 100, 5, 0, {{4, 38, 200, 118, 5}}},
        {"m4 d 41: down", 1, 4, 9, 500, 200, 100, -16, 40, 4, 10, 7, 184, 102, -16, 1, {}},
        {"m4 d 40: no follow", 1, 4, 9, 500, 200, 100, -16, 39, 4, 10, 7, 184, 100, -16, 1, {}},
        {"m4 d 41 above: up", 1, 4, 9, 500, 200, 120, -16, 40, 4, 10, 7, 184, 118, -16, 1, {}},
        {"m4 past the left clip: dash back", 1, 4, 9, 500, 10, 100, -16, 0, 2, 0, 7, 30, 100, 10, 1, {}},
        {"m3 not listed", 1, 3, 9, 500, 200, 100, -16, 0, 3, 10, 7, 184, 100, -16, 0, {}},
        {"form 2: move only", 2, 0, 9, 500, 200, 100, -16, 0, 0, 10, 7, 184, 100, -16, 0, {}},
        {"hp 1200: the step runs", 0, 0, 23, 1200, 200, 100, -3, 0, 0, 24, 7, 197, 100, -3, 0, {{4, 35, 180, 104, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set16(b.hp, c.hp);
        set8(b.form, c.form);
        set8(b.mode, c.mode);
        set8(b.tick, c.tick);
        set8(b.pose, 7);
        set16(b.x, c.x);
        set16(b.y, c.y);
        set16(b.vx, c.vx);
        set16(b.vy, 0);
        use_form_words(c.form);
        gen.next_is(c.draw);
        update();
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get8(b.tick), c.tick_);
        EXPECT_EQ(get8(b.pose), c.pose_);
        EXPECT_EQ(get16(b.x), c.x_);
        EXPECT_EQ(get16(b.y), c.y_);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(gen.draws(), c.draws);
        EXPECT_EQ(shots(), c.shots);
        EXPECT_EQ(get16(b.hp), c.hp);
    }
}

// Form 1's entry and return set vy -1 and the entry flag through the
// update's own word.
TEST_F(Stage1Modes, EntryEndSetsFlagAndClimb) {
    set16(b.hp, 500);
    set8(b.form, 1);
    set8(b.mode, 5);
    set8(b.pose, 7);
    set16(b.x, 182);
    set16(b.y, 100);
    set16(b.vx, -3);
    set16(b.vy, 0);
    set8(k.entry_done.off, 0);
    use_form_words(1);
    update();
    EXPECT_EQ(get16(b.vy), -1);
    EXPECT_EQ(get8(k.entry_done.off), 1);
}

// The fan below 100 hit points at timer 1: fans 1 to 5 with their two draws
// in place, then shot E of the same frame.
TEST_F(Stage1Modes, Fan) {
    set16(b.hp, 99);
    set8(b.form, 1);
    set8(b.mode, 2);
    set8(b.tick, 0);
    set8(b.pose, 7);
    set16(b.x, 100);
    set16(b.y, 100);
    set16(b.vx, 0);
    set16(b.vy, 0);
    use_form_words(1);
    gen.next_is(1234);
    update();
    const auto v = gen.series(2);
    const int d2 = v[0] % 3 + 3, d4 = v[1] % 3 + 3;
    const std::vector<Shot> want = {{4, 15, 80, 70, 5},   {d2, 15, 80, 90, 4}, {4, 15, 80, 100, 4},
                                    {d4, 15, 80, 110, 4}, {4, 15, 80, 130, 5}, {4, 38, 100, 118, 5}};
    EXPECT_EQ(shots(), want);
    EXPECT_EQ(gen.draws(), 2);
}

// The contact tests the pose and place this frame's step has left: pose 6
// of shot E, the boss put back at the right edge.
TEST_F(Stage1Modes, ContactAfterTheStep) {
    set16(b.hp, 500);
    set8(b.form, 1);
    set8(b.mode, 2);
    set8(b.tick, 9);
    set8(b.pose, 7);
    set16(b.x, 318);
    set16(b.y, 100);
    set16(b.vx, 5);
    set16(b.vy, 0);
    ship().set(PlayerBlock::shield, 5);
    ship().set(PlayerBlock::barrier, 0);
    use_form_words(1);
    update();
    ASSERT_EQ(contact.tests.size(), 1u);
    EXPECT_EQ(contact.tests[0][1], 6);
    EXPECT_EQ(contact.tests[0][4], 319);
}

// The contact: barrier x overlap x shield x hit points, with the calls and
// their order, the words of the test, and the barrier as the hit finds it.
TEST_F(Stage1Modes, ContactMatrix) {
    for (const auto& c : contact_rows()) {
        SCOPED_TRACE(describe(c));
        set16(b.hp, c.hp);
        set8(b.form, 7);
        set8(b.mode, 0);
        set8(b.pose, 7);
        set16(b.x, 100);
        set16(b.y, 100);
        set16(b.vx, 3);
        set16(b.vy, 0);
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
                guarded ? uint16_t{63} : uint16_t{40}, 7, 60, 90, 103, 100, 0x3C9A, world, 0x243A, world, 1};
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
