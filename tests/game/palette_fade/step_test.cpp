// The frame-driven fade step of every copy against a model of the clamp
// rule, and stg5's grey flash step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/palette/pal_fixture.h"
#include "tests/support/param_print.h"

namespace paltest {
namespace {

using qxtest::PrintTo;

struct StepCopy {
    const char* program;
    uint16_t seg, off;
    bool flags;
    uint16_t w[9];                         // W1..W9; 0 where the copy has no such access
    uint16_t step, pal, red, green, blue;  // far offsets
};

const StepCopy kCopies[] = {
    {"stg1",
     0x0383,
     0x0B15,
     true,
     {0x0D48, 0x0D4A, 0x0D4C, 0x0D4E, 0x0D50, 0x0D52, 0x0D54, 0x0D56, 0x0D58},
     0x289C,
     0x2404,
     0x3C4C,
     0x28A1,
     0x289A},
    {"stg2",
     0x03BF,
     0x0BAA,
     true,
     {0x0DA2, 0x0DA4, 0x0DA6, 0x0DA8, 0x0DAA, 0x0DAC, 0x0DAE, 0x0DB0, 0x0DB2},
     0x2938,
     0x243C,
     0x3CE8,
     0x293D,
     0x2936},
    {"stg3",
     0x03AC,
     0x0CD7,
     true,
     {0x0D8C, 0x0D8E, 0x0D90, 0x0D92, 0x0D94, 0x0D96, 0x0D98, 0x0D9A, 0x0D9C},
     0x28CA,
     0x243C,
     0x3C7A,
     0x28CF,
     0x28C8},
    {"stg4",
     0x037D,
     0x0E2C,
     true,
     {0x0E16, 0x0E18, 0x0E1A, 0x0E1C, 0x0E1E, 0x0E20, 0x0E22, 0x0E24, 0x0E26},
     0x2846,
     0x243C,
     0x3BF6,
     0x284B,
     0x2844},
    {"stg5",
     0x0360,
     0x0C2B,
     true,
     {0x0C50, 0x0C52, 0x0C54, 0x0C56, 0x0C58, 0x0C5A, 0x0C5C, 0x0C5E, 0x0C60},
     0x17F0,
     0x1414,
     0x2BA0,
     0x17F4,
     0x17EE},
    {"sel",
     0x0000,
     0x0927,
     true,
     {0x0A6E, 0x0A00, 0x0A70, 0x0A72, 0x0A74, 0x0A76, 0x0A00, 0x0A78, 0x0A00},
     0x10CC,
     0x0FCA,
     0x0155,
     0x0156,
     0x0157},
    {"prolog", 0x045E, 0x09DD, false, {0x13E4, 0x13CC, 0, 0, 0, 0, 0x13CC, 0, 0x13CC}, 0x1352, 0x0FC0, 0, 0, 0},
};

// The component loaded at step s: the smaller of the palette byte and the
// limit when the channel takes part, the byte itself when it does not.
int model(bool out, bool takes_part, int p, int s) {
    const int limit = out ? 63 - s : s;
    return takes_part ? std::min(p, limit) : p;
}

class StepTest : public PalTest, public ::testing::WithParamInterface<StepCopy> {
protected:
    void SetUp() override {
        PalTest::SetUp();
        const StepCopy& c = GetParam();
        use(c.program);
        for (uint16_t w : c.w) {
            if (w) word(w);
        }
        buffer_ptr(c.pal);
        set_buffer(pal);
        set_flags(1, 1, 1);
        set_step(0);
    }
    void set_flags(uint8_t red, uint8_t green, uint8_t blue) {
        if (!GetParam().flags) return;
        far8(GetParam().red, red);
        far8(GetParam().green, green);
        far8(GetParam().blue, blue);
    }
    void set_step(uint16_t s) { far16(GetParam().step, s); }
    uint16_t step() const { return far16(GetParam().step); }
    void fade(uint16_t direction, uint16_t first, uint16_t last) {
        run(GetParam().seg, GetParam().off, {direction, first, last});
    }
    // The last load against the model for entries first..last.
    void expect_load(bool out, const bool takes_part[3], int first, int last, int s) {
        const auto l = loads();
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back().first, first);
        ASSERT_EQ(l.back().bytes.size(), static_cast<size_t>(3 * (last - first + 1)));
        for (int k = 3 * first; k < 3 * last + 3; ++k) {
            const bool part = !GetParam().flags || takes_part[k % 3];
            ASSERT_EQ(l.back().bytes[k - 3 * first], model(out, part, pal[k], s)) << "byte " << k << " step " << s;
        }
    }

    const std::vector<uint8_t> pal = pattern(19);
};

TEST_P(StepTest, AWholeFadeFollowsTheModelAndStopsAt63) {
    struct Flags {
        uint8_t red, green, blue;
    };
    for (uint16_t direction : {uint16_t{0}, uint16_t{1}, uint16_t{0x8000}}) {
        for (Flags f : {Flags{1, 1, 1}, Flags{0, 1, 1}, Flags{0x7F, 0, 2}}) {
            set_flags(f.red, f.green, f.blue);
            const bool part[3] = {f.red != 0, f.green != 0, f.blue != 0};
            set_step(0);
            for (int s = 1; s <= 63; ++s) {
                clear_log();
                fade(direction, 64, 159);
                ASSERT_EQ(step(), s);
                expect_load(direction != 0, part, 64, 159, s);
                if (HasFatalFailure()) return;
            }
            clear_log();
            fade(direction, 64, 159);
            EXPECT_TRUE(outs().empty());
            EXPECT_EQ(step(), 63);
        }
    }
    EXPECT_EQ(buffer(), pal);
}

TEST_P(StepTest, Step62IsTheLast) {
    set_flags(0, 1, 1);
    set_step(62);
    fade(0, 0, 255);
    // Fading in, the last step shows the palette (red, left out, as well).
    const bool in_part[3] = {false, true, true};
    expect_load(false, in_part, 0, 255, 63);
    EXPECT_EQ(step(), 63);

    clear_log();
    set_step(62);
    fade(1, 0, 255);
    const bool part[3] = {false, true, true};
    expect_load(true, part, 0, 255, 63);
    EXPECT_EQ(step(), 63);
}

TEST_P(StepTest, At63OrAboveNothingHappens) {
    for (uint16_t s : {uint16_t{63}, uint16_t{64}, uint16_t{0x7FFF}}) {
        set_step(s);
        clear_log();
        fade(0, 0, 255);
        fade(1, 255, 255);
        EXPECT_TRUE(outs().empty()) << s;
        EXPECT_TRUE(own_calls().empty()) << s;
        EXPECT_EQ(step(), s);
    }
}

TEST_P(StepTest, FirstAboveLastStillCountsAStep) {
    set_step(5);
    fade(0, 10, 9);
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C8, 10}}));
    EXPECT_EQ(step(), 6);
}

TEST_P(StepTest, ThreeCallsInOneFrameTakeThreeSteps) {
    set_step(20);
    fade(1, 128, 159);
    fade(1, 1, 31);
    fade(1, 192, 223);
    const bool part[3] = {true, true, true};
    const auto l = loads();
    ASSERT_EQ(l.size(), 3u);
    const int ranges[3][2] = {{128, 159}, {1, 31}, {192, 223}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 3 * ranges[i][0]; k < 3 * ranges[i][1] + 3; ++k) {
            const bool p = !GetParam().flags || part[k % 3];
            ASSERT_EQ(l[i].bytes[k - 3 * ranges[i][0]], model(true, p, pal[k], 21 + i)) << i;
        }
    }
    EXPECT_EQ(step(), 23);
}

// A range is cut to 0..255: nothing beyond the work palette is written, and
// the caller's registers come back.
TEST_P(StepTest, ARangeBeyondThePaletteIsCut) {
    r.SI = 0xAAAA;
    r.DI = 0xBBBB;
    r.BP = 0xCCCC;
    set_step(30);
    fade(0, 0xFFFB, 300);  // -5 .. 300
    auto l = loads();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].first, 0);
    EXPECT_EQ(l[0].bytes.size(), 768u);
    EXPECT_EQ(r.SI, 0xAAAA);
    EXPECT_EQ(r.DI, 0xBBBB);
    EXPECT_EQ(r.BP, 0xCCCC);
    EXPECT_EQ(step(), 31);

    clear_log();
    fade(1, 250, 0x7FFF);
    l = loads();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].first, 250);
    EXPECT_EQ(l[0].bytes.size(), 18u);
    EXPECT_EQ(buffer(), pal);
}

INSTANTIATE_TEST_SUITE_P(Copies, StepTest, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.program); });

// Step 20 on an entry of (40, 40, 40): the prolog clamps every component,
// a stage with fade_green clear leaves green.
TEST_F(PalTest, TheFadeInAtStep20OnAnEntryOf40) {
    use("prolog");
    word(0x13E4);
    word(0x13CC);
    buffer_ptr(0x0FC0);
    set_buffer(std::vector<uint8_t>(768, 40));
    far16(0x1352, 19);
    run(0x045E, 0x09DD, {0, 7, 7});
    EXPECT_EQ(loads()[0].bytes, (std::vector<uint8_t>{20, 20, 20}));

    use("stg2");
    for (uint16_t w = 0x0DA2; w <= 0x0DB2; w = static_cast<uint16_t>(w + 2)) word(w);
    buffer_ptr(0x243C);
    set_buffer(std::vector<uint8_t>(768, 40));
    far8(0x3CE8, 1);
    far8(0x293D, 0);
    far8(0x2936, 1);
    far16(0x2938, 19);
    run(0x03BF, 0x0BAA, {0, 7, 7});
    EXPECT_EQ(loads()[0].bytes, (std::vector<uint8_t>{20, 40, 20}));
}

// --- the grey flash ---------------------------------------------------------------

class FlashTest : public PalTest {
protected:
    void SetUp() override {
        PalTest::SetUp();
        use("stg5");
        word(0x0C50);
        word(0x0C60);
        buffer_ptr(0x1414);
        set_buffer(pal);
        poke8(kBufSeg, kBufOff - 1, 0x5A);
        poke8(kBufSeg, kBufOff + 768, 0x5A);
    }
    void flash(uint16_t first, uint16_t last) { run(0x0360, 0x108B, {first, last}); }
    void set_step(uint16_t s) { far16(0x17F0, s); }
    uint16_t step() const { return far16(0x17F0); }
    const std::vector<uint8_t> pal = pattern(23);
};

TEST_F(FlashTest, TheFrameLoopsPairMakesTwoGreys) {
    set_step(10);
    flash(0, 159);
    flash(192, 255);
    std::vector<uint8_t> want = pal;
    std::fill(want.begin(), want.begin() + 480, 10);
    std::fill(want.begin() + 576, want.end(), 11);
    EXPECT_EQ(buffer(), want);  // the palette itself is overwritten
    std::vector<uint8_t> shown = want;
    std::fill(shown.begin() + 480, shown.begin() + 576, 0);  // 160..191: not loaded
    EXPECT_EQ(dac(), shown);
    EXPECT_EQ(step(), 12);
    const auto l = loads();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].first, 0);
    EXPECT_EQ(l[1].first, 192);
}

TEST_F(FlashTest, Step62IsTheLastAnd63DoesNothing) {
    set_step(62);
    flash(0, 159);
    EXPECT_EQ(step(), 63);
    EXPECT_EQ(buffer()[0], 62);
    clear_log();
    flash(192, 255);
    EXPECT_TRUE(outs().empty());
    EXPECT_TRUE(own_calls().empty());
    EXPECT_EQ(buffer()[576], pal[576]);
    EXPECT_EQ(step(), 63);
}

TEST_F(FlashTest, FirstAboveLastOnlyWritesTheIndex) {
    set_step(20);
    flash(10, 9);
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C8, 10}}));
    EXPECT_EQ(buffer(), pal);
    EXPECT_EQ(step(), 21);
}

// A range is cut to 0..255: the fill stays inside the palette buffer.
TEST_F(FlashTest, ARangeBeyondThePaletteIsCut) {
    set_step(30);
    flash(250, 300);
    flash(0xFFFD, 2);  // -3 .. 2
    std::vector<uint8_t> want = pal;
    std::fill(want.begin() + 750, want.end(), 30);
    std::fill(want.begin(), want.begin() + 9, 31);
    EXPECT_EQ(buffer(), want);
    EXPECT_EQ(peek8(kBufSeg, kBufOff - 1), 0x5A);
    EXPECT_EQ(peek8(kBufSeg, kBufOff + 768), 0x5A);
    EXPECT_EQ(step(), 32);
}

}  // namespace
}  // namespace paltest
