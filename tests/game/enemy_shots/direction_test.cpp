// The 16-direction routines of the five stage programs, through the
// dispatcher, with the programs' own C runtime abs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/game/enemy_shots/eshot_fixture.h"

namespace eshottest {
namespace {

class Direction : public EshotTest {
protected:
    void to_velocity(uint16_t d, uint16_t x_off, uint16_t y_off) {
        push_args({d, x_off, kScratchSeg, y_off, kScratchSeg});
        call_at(k->to_velocity_off);
    }
};

int16_t nearest(double v) { return static_cast<int16_t>(std::lround(v)); }

TEST_P(Direction, EveryRowIsTheRoundedCircleOfRadius300) {
    const double step = std::acos(-1.0) / 8;
    for (int d = -1; d <= 16; ++d) {
        SCOPED_TRACE(d);
        const int n = (d + 16) % 16;
        wr16(kScratchSeg, 0x10, 0xAAAA);
        wr16(kScratchSeg, 0x20, 0xAAAA);
        rt_poll_countdown = 100;
        to_velocity(static_cast<uint16_t>(d), 0x10, 0x20);
        EXPECT_EQ(static_cast<int16_t>(rd16(kScratchSeg, 0x10)), nearest(-300 * std::sin(step * n)));
        EXPECT_EQ(static_cast<int16_t>(rd16(kScratchSeg, 0x20)), nearest(300 * std::cos(step * n)));
        EXPECT_EQ(rt_poll_countdown, 99) << "one jump through the case table";
    }
}

TEST_P(Direction, OtherValuesWriteNothingAndSkipThePoll) {
    for (const uint16_t d :
         {uint16_t{17}, uint16_t{18}, uint16_t{0xFFFE}, uint16_t{255}, uint16_t{0x7FFF}, uint16_t{0x8000}}) {
        SCOPED_TRACE(d);
        wr16(kScratchSeg, 0x10, 0x1234);
        wr16(kScratchSeg, 0x20, 0x5678);
        rt_poll_countdown = 100;
        const uint32_t before = g_mem_writes;
        to_velocity(d, 0x10, 0x20);
        EXPECT_EQ(rd16(kScratchSeg, 0x10), 0x1234);
        EXPECT_EQ(rd16(kScratchSeg, 0x20), 0x5678);
        EXPECT_EQ(rt_poll_countdown, 100);
        // Only stack traffic: the arguments, the return address, BP, SI, DI.
        EXPECT_EQ(g_mem_writes - before, 10u + 4 + 2 + 2 + 2);
    }
}

TEST_P(Direction, OnePointerForBothEndsWithY) {
    to_velocity(4, 0x30, 0x30);
    EXPECT_EQ(rd16(kScratchSeg, 0x30), 0x0000);
    to_velocity(1, 0x30, 0x30);
    EXPECT_EQ(rd16(kScratchSeg, 0x30), 277);
    to_velocity(4, 0x40, 0x42);
    EXPECT_EQ(rd16(kScratchSeg, 0x40), 0xFED4);
}

// The product form of the classification: m and n the larger and smaller
// magnitude (0 counted as 1).
uint16_t reference(int dx, int dy) {
    const int ax = std::max(std::abs(dx), 1), ay = std::max(std::abs(dy), 1);
    const bool xl = ax >= ay;
    const int m = xl ? ax : ay, n = xl ? ay : ax;
    const int q = m < 2 * n ? 1 : m < 3 * n ? 2 : 3;
    const int quadrant = (dx < 0 ? 2 : 0) + (dy < 0 ? 1 : 0);
    static const uint16_t diag[4] = {14, 10, 2, 6}, steep[4] = {15, 9, 1, 7}, flat[4] = {13, 11, 3, 5};
    static const uint16_t axis_x[4] = {12, 12, 4, 4}, axis_y[4] = {0, 8, 0, 8};
    if (q == 1) return diag[quadrant];
    if (q == 2) return xl ? flat[quadrant] : steep[quadrant];
    return xl ? axis_x[quadrant] : axis_y[quadrant];
}

TEST_P(Direction, GridSweepAgainstTheRatioRule) {
    for (int dx = -24; dx <= 24; ++dx) {
        for (int dy = -24; dy <= 24; ++dy) {
            ASSERT_EQ(from_vector(static_cast<int16_t>(dx), static_cast<int16_t>(dy)), reference(dx, dy))
                << dx << "," << dy;
        }
    }
    for (const int big : {299, 300, 301, 320, 1000, 9999, 32767}) {
        for (const int small : {1, 99, 100, 101, 149, 150, 151}) {
            for (const int sx : {-1, 1}) {
                for (const int sy : {-1, 1}) {
                    EXPECT_EQ(from_vector(static_cast<int16_t>(sx * big), static_cast<int16_t>(sy * small)),
                              reference(sx * big, sy * small));
                    EXPECT_EQ(from_vector(static_cast<int16_t>(sx * small), static_cast<int16_t>(sy * big)),
                              reference(sx * small, sy * big));
                }
            }
        }
    }
}

TEST_P(Direction, Boundaries) {
    struct Case {
        int16_t dx, dy;
        uint16_t want;
    };
    const Case cases[] = {
        {0, 0, 14},     {1, 0, 14},     {2, 0, 13},      {3, 0, 12},          {0, 1, 14},     {0, 2, 15},
        {0, 3, 0},      {-1, 0, 2},     {-2, 0, 3},      {-3, 0, 4},          {0, -1, 10},    {0, -2, 9},
        {0, -3, 8},     {5, 5, 14},     {-5, 5, 2},      {-5, -5, 6},         {5, -5, 10},    {10, 6, 14},
        {10, 5, 13},    {9, 5, 14},     {8, 3, 13},      {9, 3, 12},          {5, 10, 15},    {3, 9, 0},
        {-5, -10, 7},   {15, 5, 12},    {14, 5, 13},     {-15, -5, 4},        {-14, -5, 5},   {100, -300, 8},
        {100, -299, 9}, {-32768, 0, 0}, {0, -32768, 12}, {-32768, -32768, 6}, {-32768, 5, 0}, {5, -32768, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_vector(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
    }
}

TEST_P(Direction, RowsComeBackScaledAndOverAHundred) {
    for (uint16_t n = 0; n < 16; ++n) {
        for (int s = 1; s <= 8; ++s) {
            const int x = kDirVelocity[n].x * s, y = kDirVelocity[n].y * s;
            EXPECT_EQ(from_vector(static_cast<int16_t>(x), static_cast<int16_t>(y)), n) << n << " x" << s;
            EXPECT_EQ(from_vector(static_cast<int16_t>(x / 100), static_cast<int16_t>(y / 100)), n)
                << n << " x" << s << " /100";
        }
    }
}

TEST_P(Direction, FromVectorPollsTwiceAndCallsAbsTwice) {
    rt_poll_countdown = 100;
    from_vector(-7, 3);
    EXPECT_EQ(rt_poll_countdown, 98);
    int calls = 0;
    std::vector<uint16_t> args;
    spies.at(k->abs.seg, k->abs.off, [&](CpuRegs* regs) {
        ++calls;
        args.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4)));
        regs->AX = static_cast<uint16_t>(std::abs(static_cast<int16_t>(args.back())));
    });
    EXPECT_EQ(from_vector(-7, 3), 3u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(args, (std::vector<uint16_t>{static_cast<uint16_t>(-7), 3}));
}

INSTANTIATE_TEST_SUITE_P(Stages, Direction, ::testing::ValuesIn(kCopies), copy_name);

}  // namespace
}  // namespace eshottest
