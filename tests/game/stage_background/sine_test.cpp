// bg_sin_scaled in its three programs: the table's sine of 0..360 degrees by
// folding, other angles taken modulo 360 first.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/game/stage_background/bg_fixture.h"
#include "tests/support/param_print.h"

namespace bgtest {
namespace {

using qxtest::PrintTo;

struct SinCase {
    const char* program;
    uint16_t seg, off, table;
    bool folds_in_place;  // the argument slot ends holding the folded angle
};

const SinCase kSines[] = {
    {"stg5", 0x0BE1, 0x000A, 0x0190, false},
    {"epilog", 0x075F, 0x0004, 0x0DBE, true},
    {"stg4", 0x0C7E, 0x0F74, 0x01BC, false},
};

class Sine : public BgTest, public ::testing::WithParamInterface<SinCase> {
protected:
    void SetUp() override {
        BgTest::SetUp();
        load(GetParam().program);
    }
    // Calls the routine with the angle; gives AX and checks the registers
    // and the argument slot.
    int16_t sine(int angle, int folded, int sign) {
        const SinCase& c = GetParam();
        r.SI = 0x5151;
        r.DI = 0xD1D1;
        r.BP = 0xBBBB;
        push_args({static_cast<uint16_t>(angle)});
        call(c.seg, c.off);
        const auto ax = static_cast<int16_t>(r.AX);
        EXPECT_EQ(r.DX, ax < 0 ? 0xFFFF : 0x0000) << angle;
        EXPECT_EQ(r.BX, 2 * folded) << angle;
        EXPECT_EQ(r.SI, 0x5151);
        EXPECT_EQ(r.DI, 0xD1D1);
        EXPECT_EQ(r.BP, 0xBBBB);
        EXPECT_EQ(r.DS, dgroup());
        const uint16_t slot = peek16(r.SS, static_cast<uint16_t>(r.SP - 2));
        EXPECT_EQ(slot, c.folds_in_place ? folded : static_cast<uint16_t>(angle)) << angle;
        (void)sign;
        return ax;
    }
};

// Entry k = round(10000 sin k): every angle 0..360 gives round(10000 sin).
TEST_P(Sine, EveryAngleOfTheCircle) {
    put_sine_table(GetParam().table);
    for (int a = 0; a <= 360; ++a) {
        const int folded = a > 180 ? (a - 180 > 90 ? 360 - a : a - 180) : (a > 90 ? 180 - a : a);
        const auto want = static_cast<int16_t>(std::lround(10000.0 * std::sin(a * std::numbers::pi / 180.0)));
        EXPECT_EQ(sine(a, folded, 0), want) << a;
    }
}

// With entries that tell their index (100k + 7), the fold and the sign show:
// 180 is entry 0 and 360 minus entry 0. Angles outside 0..360 are taken
// modulo 360 first and never read beside the table.
TEST_P(Sine, FoldsAndSigns) {
    const uint16_t table = GetParam().table;
    for (int k = 0; k <= 90; ++k)
        poke16(dgroup(), static_cast<uint16_t>(table + 2 * k), static_cast<uint16_t>(100 * k + 7));
    // The words beside the table keep their poison.
    struct Row {
        int angle, folded, sign;
    };
    for (const Row& c : {Row{0, 0, 1}, Row{90, 90, 1}, Row{91, 89, 1}, Row{180, 0, 1}, Row{181, 1, -1},
                         Row{270, 90, -1}, Row{359, 1, -1}, Row{360, 0, -1}, Row{-1, 1, -1}, Row{361, 1, 1},
                         Row{720, 0, 1}, Row{-32768, 8, -1}, Row{-360, 0, 1}, Row{32767, 7, 1}}) {
        EXPECT_EQ(sine(c.angle, c.folded, c.sign), c.sign * (100 * c.folded + 7)) << c.angle;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Sine, ::testing::ValuesIn(kSines),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace bgtest
