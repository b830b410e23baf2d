// The screen sweep: the column's steps across the screen, the enemies it
// strikes, the end past 320 and a restart by a new pick-up, in every copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/stage_loop/stage_fixture.h"

namespace stgtest {
namespace {

using namespace stg;

struct SweepCase {
    const char* program;
    const SweepCopy* k;
    uint16_t x_word, width_word;  // the segment words of the column and of the width
    uint16_t sweep_x, sprite;     // world offsets
    uint16_t enemies, size, x_at;
    FarAddr blit, destroyed;
    int ret_blit, ret_destroyed;  // -1: none on record
};
std::ostream& operator<<(std::ostream& os, const SweepCase& c) { return os << c.program; }

const SweepCase kSweeps[] = {
    {"stg1", &kSweepStg1, 0x0C88, 0x0C8A, 0x0432, 0x3FA7, 0x0260, 19, 0x0D, {0x14CE, 0x003B}, {0x0833, 0x142D}, -1, -1},
    {"stg2", &kSweepStg2, 0x0CA8, 0x0CAA, 0x046A, 0x4043, 0x0280, 20, 0x0E, {0x15D8, 0x003B}, {0x08AA, 0x1BEE}, -1, -1},
    {"stg3", &kSweepStg3, 0x0CA2, 0x0CA4, 0x046A, 0x3FD5, 0x0280, 20, 0x0E, {0x1509, 0x003B}, {0x0865, 0x14A6}, -1, -1},
    {"stg4",
     &kSweepStg4,
     0x0D2C,
     0x0D2E,
     0x046A,
     0x3F51,
     0x0280,
     20,
     0x0E,
     {0x14D5, 0x003B},
     {0x0807, 0x1696},
     0x1AB9,
     0x1AF3},
};

class Sweep : public StageLoopTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    void SetUp() override {
        StageLoopTest::SetUp();
        const SweepCase& c = GetParam();
        spy(c.blit);
        spy(c.destroyed);
        load_program(c.program);
        poke16(r.DS, c.x_word, world());
        poke16(r.DS, c.width_word, world());
        poke16(world(), c.sprite, 32);
        // Every enemy far to the right unless a test moves it.
        for (uint16_t s = 0; s < 16; ++s) set_enemy(s, 30000);
        start(0);
    }
    void set_enemy(uint16_t slot, int16_t x) {
        const SweepCase& c = GetParam();
        poke16(world(), static_cast<uint16_t>(c.enemies + c.size * slot + c.x_at), static_cast<uint16_t>(x));
    }
    void start(int16_t x) {
        poke16(world(), GetParam().sweep_x, static_cast<uint16_t>(x));
        poke16(r.DS, 0x004A, 1);
    }
    int16_t column() const { return static_cast<int16_t>(peek16(world(), GetParam().sweep_x)); }
    bool active() const { return peek16(r.DS, 0x004A) != 0; }
    void step() {
        spies.calls.clear();
        run(GetParam().k->seg, GetParam().k->entry);
    }
    std::vector<uint16_t> struck() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_to(GetParam().destroyed)) out.push_back(c.args[0]);
        return out;
    }
};

TEST_P(Sweep, AWidthOf32DrawsZeroTo320InElevenSteps) {
    const SweepCase& c = GetParam();
    std::vector<int16_t> drawn;
    int steps = 0;
    while (active() && steps < 20) {
        step();
        ++steps;
        const auto blits = calls_to(c.blit);
        ASSERT_EQ(blits.size(), 10u);
        for (uint16_t i = 0; i < 10; ++i) {
            EXPECT_EQ(blits[i].args[0], blits[0].args[0]);
            EXPECT_EQ(blits[i].args[1], 20 * i + 10);
            EXPECT_EQ(blits[i].args[2], c.sprite);
            EXPECT_EQ(blits[i].args[3], world());
            if (c.ret_blit >= 0) {
                EXPECT_EQ(blits[i].ret_off, c.ret_blit);
            }
        }
        drawn.push_back(static_cast<int16_t>(blits[0].args[0]));
    }
    std::vector<int16_t> expect;
    for (int16_t x = 0; x <= 320; x = static_cast<int16_t>(x + 32)) expect.push_back(x);
    EXPECT_EQ(drawn, expect);
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(column(), 352);  // kept after the end
}

TEST_P(Sweep, StrikesAtTheColumnAndLeftOfItButNotOnePixelRight) {
    start(64);
    set_enemy(0, 64);
    set_enemy(1, 65);
    set_enemy(7, -30);
    set_enemy(15, 63);
    step();
    EXPECT_EQ(struck(), (std::vector<uint16_t>{0, 7, 15}));
    if (GetParam().ret_destroyed >= 0) {
        for (const auto& call : calls_to(GetParam().destroyed)) EXPECT_EQ(call.ret_off, GetParam().ret_destroyed);
    }
    // The next step reaches slot 1 and strikes the others again.
    step();
    EXPECT_EQ(struck(), (std::vector<uint16_t>{0, 1, 7, 15}));
}

TEST_P(Sweep, NegativeEnemiesAreStruckInTheFirstStep) {
    set_enemy(3, -1);
    set_enemy(9, -32768);
    step();
    EXPECT_EQ(struck(), (std::vector<uint16_t>{3, 9}));
}

TEST_P(Sweep, AColumnOn320EndsOnlyAfterItsNextAdvance) {
    start(320);
    set_enemy(4, 320);
    step();
    EXPECT_EQ(struck(), (std::vector<uint16_t>{4}));
    EXPECT_FALSE(active());
    start(288);
    step();
    EXPECT_TRUE(active());
    EXPECT_EQ(column(), 320);
}

TEST_P(Sweep, ANewPickUpRestartsTheColumnAtTheLeft) {
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(column(), 160);
    start(0);  // the item routine's restart
    int steps = 0;
    while (active() && steps < 20) {
        step();
        ++steps;
    }
    EXPECT_EQ(steps, 11);
}

INSTANTIATE_TEST_SUITE_P(Stages, Sweep, ::testing::ValuesIn(kSweeps));

}  // namespace
}  // namespace stgtest
