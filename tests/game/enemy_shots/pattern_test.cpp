// Stage 2's enemy shot patterns, through the dispatcher: the shots each
// pattern byte asks of eshot_fire, and what a nearly full table keeps.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/enemy_shots/eshot_fixture.h"

namespace eshottest {
namespace {

using S = ShotSlot;
using P = PlayerBlock;

struct Shot {
    int16_t dir, state, kind, frame, x, y, speed;
    friend bool operator==(const Shot&, const Shot&) = default;
};
void PrintTo(const Shot& s, std::ostream* os) {
    *os << "(" << s.dir << "," << s.state << "," << s.kind << "," << s.frame << "," << s.x << "," << s.y << ","
        << s.speed << ")";
}

class Pattern : public EshotTest {
protected:
    void fire_pattern(uint16_t e, int16_t x, int16_t y, uint8_t p) {
        enemy(e).set(k->enemy_layout->x, x);
        enemy(e).set(k->enemy_layout->y, y);
        enemy(e).set(k->shot_kind, p);
        push_args({e});
        call_at(k->pattern_off);
    }
    void aim_ship(int16_t x, int16_t y) {
        ship().set(P::ship_x, x);
        ship().set(P::ship_y, y);
    }
};

TEST_P(Pattern, ShotsPerPattern) {
    std::vector<Shot> fired;
    spies.at(k->seg, k->fire_off, [&](CpuRegs* regs) {
        const auto w = [regs](int i) {
            return static_cast<int16_t>(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)));
        };
        fired.push_back({w(0), w(1), w(2), w(3), w(4), w(5), w(6)});
    });
    std::vector<Shot> ring;
    for (int16_t d = 0; d < 16; ++d) ring.push_back({d, 1, 5, 39, 100, 50, 2});
    struct Case {
        uint8_t p;
        int16_t sx, sy;  // the ship
        std::vector<Shot> want;
    };
    const Case cases[] = {
        {0, 100, 150, {{0, 1, 0, 39, 100, 50, 2}}},
        {1, 200, 50, {{12, 1, 1, 39, 100, 50, 2}}},
        {2, 100, 50, {{14, 1, 2, 39, 100, 50, 2}}},
        {4, 0, 50, {{4, 1, 4, 39, 100, 50, 2}}},
        {3, 300, 50, {{4, 80, 3, 43, 100, 50, 2}}},
        {5, 100, 150, ring},
        {6, 100, 150, {{0, 2, 6, 39, 100, 50, 2}, {1, 2, 6, 39, 100, 50, 2}, {-1, 2, 6, 39, 100, 50, 2}}},
        {6, 140, 150, {{15, 2, 6, 39, 100, 50, 2}, {16, 2, 6, 39, 100, 50, 2}, {14, 2, 6, 39, 100, 50, 2}}},
        {7,
         100,
         150,
         {{3, 2, 7, 43, 100, 50, 2},
          {4, 2, 7, 43, 100, 50, 5},
          {5, 2, 7, 43, 100, 50, 5},
          {3, 2, 7, 43, 90, 55, 2},
          {4, 2, 7, 43, 90, 50, 2},
          {5, 2, 7, 43, 90, 55, 2}}},
        {8, 100, 150, {}},
        {255, 100, 150, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << int{c.p});
        fired.clear();
        aim_ship(c.sx, c.sy);
        fire_pattern(3, 100, 50, c.p);
        EXPECT_EQ(fired, c.want);
    }
}

TEST_P(Pattern, AimIsTakenEvenWhenNothingFires) {
    int aims = 0;
    spies.at(k->seg, k->from_vector_off, [&](CpuRegs* regs) {
        ++aims;
        regs->AX = 0;
    });
    aim_ship(100, 150);
    const std::vector<uint8_t> before = peek_bytes(world(), 0, 0x282);  // the enemy-shot table
    fire_pattern(0, 100, 50, 8);
    EXPECT_EQ(aims, 1);
    EXPECT_EQ(peek_bytes(world(), 0, 0x282), before);
}

TEST_P(Pattern, APartialRingTakesTheFirstDirections) {
    fill_table();
    for (uint16_t i : {2, 9, 20, 27, 31}) shot(i).set(S::state, 0);
    aim_ship(100, 150);
    fire_pattern(1, 100, 50, 5);
    const uint16_t slots[5] = {31, 27, 20, 9, 2};
    for (uint16_t n = 0; n < 5; ++n) {
        EXPECT_EQ(shot(slots[n]).get(l().vx), kDirVelocity[n].x * 2) << n;
        EXPECT_EQ(shot(slots[n]).get(l().vy), kDirVelocity[n].y * 2) << n;
    }
    EXPECT_EQ(find_free(), kNoSlot);
}

INSTANTIATE_TEST_SUITE_P(Stage2, Pattern, ::testing::Values(&kEshotStg2), copy_name);

}  // namespace
}  // namespace eshottest
