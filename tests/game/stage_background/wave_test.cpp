// The stage 5 background and the ending's scene: the wave rows and bands of
// the phase picture through the real copy and the real sine, against a
// model of what each page row shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/vga.h"
#include "tests/game/stage_background/bg_fixture.h"

namespace bgtest {
namespace {

using qxtest::PortAccess;

// The sine of a table by quadrant.
int sine_of(const std::vector<int16_t>& t, int angle) {
    if (angle <= 90) return t[angle];
    if (angle <= 180) return t[180 - angle];
    if (angle <= 270) return -t[angle - 180];
    return -t[360 - angle];
}

std::vector<int16_t> game_table() {
    std::vector<int16_t> t;
    for (int k = 0; k <= 90; ++k) t.push_back(sine_entry(k));
    return t;
}

// Byte column `col` of a row of the 160-pixel picture drawn from pixel x:
// pixel phase x & 3 picks the picture (bit 1) and the half (bit 0), and the
// row shows the phase's 40 bytes from x / 4 on, wrapping.
Quad phase_byte(int x, int row, int col) { return picture_quad((x >> 1) & 1, row, (x & 1) * 40 + (col + x / 4) % 40); }

int wrap160(int v) {
    v %= 160;
    return v < 0 ? v + 160 : v;
}

// The copies a row or band at x takes: two, and a third when the phase's
// byte offset is not 0.
size_t copies_at(int x) { return x / 4 != 0 ? 3 : 2; }

const std::vector<PortAccess> kLatchesOnOff{{1, 0x3C4, 0x02}, {1, 0x3C5, 0x0F}, {1, 0x3CE, 0x05}, {0, 0x3CF, 0x40},
                                            {1, 0x3CF, 0x41}, {1, 0x3CE, 0x05}, {0, 0x3CF, 0x41}, {1, 0x3CF, 0x40}};

// --- stage 5 -----------------------------------------------------------------

constexpr int kBands5[] = {130, 143, 160, 178, 200};

class Stage5 : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        load("stg5");
        word_to_dgroup(0x0C06);
        word_to_dgroup(0x0C08);
        table = game_table();
    }
    void put_table() {
        for (int k = 0; k <= 90; ++k)
            poke16(dgroup(), static_cast<uint16_t>(0x0190 + 2 * k), static_cast<uint16_t>(table[k]));
    }
    int wave_x(int phase, int row) const {
        const int s = sine_of(table, (36 * phase + 2 * row) % 360);
        return wrap160(4 * phase + s / 100 + 100);
    }
    int band_x(int scroll, int j) const { return (2 * j + 2) * scroll % 160; }
    // Draws with the phase and scroll bytes and checks the page, the copies,
    // the sine calls and the ports.
    void draw_and_check(int phase, int scroll) {
        put_table();
        poke8(dgroup(), 0x0054, static_cast<uint8_t>(phase));
        poke8(dgroup(), 0x0055, static_cast<uint8_t>(scroll));
        run(0x0360, 0x003F);
        EXPECT_TRUE(page_is([&](int row, int col) {
            if (row < kBands5[0]) return phase_byte(wave_x(phase, row), row, col);
            int j = 0;
            while (row >= kBands5[j + 1]) ++j;
            return phase_byte(band_x(scroll, j), row, col);
        }));
        size_t copies = 0;
        for (int row = 0; row < kBands5[0]; ++row) copies += copies_at(wave_x(phase, row));
        for (int j = 0; j < 4; ++j) copies += copies_at(band_x(scroll, j));
        const auto rects = calls_to(0x0360, 0x0AAB);
        EXPECT_EQ(rects.size(), copies);
        EXPECT_LE(rects.size(), 402u);
        const auto sines = calls_to(0x0BE1, 0x000A);
        ASSERT_EQ(sines.size(), 130u);
        for (int row = 0; row < 130; ++row) EXPECT_EQ(sines[row].args[0], (36 * phase + 2 * row) % 360);
        for (const Call& c : calls) EXPECT_EQ(c.ret, 0x003F);
        EXPECT_EQ(ports(), kLatchesOnOff);
        EXPECT_EQ(g_vga.gc[GC_MODE], 0x40);
        EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
        EXPECT_TRUE(pictures_intact());
    }
    std::vector<int16_t> table;
};

struct PhaseCase {
    int phase, scroll;
};
std::ostream& operator<<(std::ostream& os, const PhaseCase& c) {
    return os << "phase " << c.phase << ", scroll " << c.scroll;
}

class Stage5Phases : public Stage5, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(Stage5Phases, WaveRowsAndBands) { draw_and_check(GetParam().phase, GetParam().scroll); }

INSTANTIATE_TEST_SUITE_P(PhaseAndScroll, Stage5Phases,
                         ::testing::Values(PhaseCase{0, 0}, PhaseCase{0, 20}, PhaseCase{1, 1}, PhaseCase{17, 3},
                                           PhaseCase{45, 80}, PhaseCase{89, 159}, PhaseCase{60, 255}),
                         [](const auto& info) {
                             return "phase" + std::to_string(info.param.phase) + "_scroll" +
                                    std::to_string(info.param.scroll);
                         });

// At scroll 20 the bands sit at 40, 80, 120 and 0 pixels.
TEST_F(Stage5, BandsAtScrollTwenty) {
    draw_and_check(0, 20);
    const auto rects = calls_to(0x0360, 0x0AAB);
    const std::vector<Call> bands(rects.end() - 11, rects.end());
    // 40: A800h from byte 10 (three copies); 80: byte 20 (three); 120: byte
    // 30 (three); 0: two whole halves.
    EXPECT_EQ(bands[0].args, (std::vector<uint16_t>{kPic0, 10, 130, 0, 130, 30, 13, bands[0].args[7]}));
    EXPECT_EQ(bands[3].args, (std::vector<uint16_t>{kPic0, 20, 143, 0, 143, 20, 17, bands[3].args[7]}));
    EXPECT_EQ(bands[6].args, (std::vector<uint16_t>{kPic0, 30, 160, 0, 160, 10, 18, bands[6].args[7]}));
    EXPECT_EQ(bands[9].args, (std::vector<uint16_t>{kPic0, 0, 178, 0, 178, 40, 22, bands[9].args[7]}));
    EXPECT_EQ(bands[10].args, (std::vector<uint16_t>{kPic0, 0, 178, 40, 178, 40, 22, bands[10].args[7]}));
}

// Rows at pixel positions 0, 3, 4 and 159: the phase picks the picture and
// half, and a third copy closes the row when the byte offset is not 0.
TEST_F(Stage5, PhaseStripsAtTheirEdges) {
    // Phase 0: row i takes the entry of 2i; s / 100 + 100 = x.
    table[0] = -10000;  // x 0
    table[2] = -9700;   // x 3
    table[4] = -9600;   // x 4
    table[6] = 5900;    // x 159
    draw_and_check(0, 0);
    const auto rects = calls_to(0x0360, 0x0AAB);
    ASSERT_GE(rects.size(), 10u);
    using W = std::vector<uint16_t>;
    const auto args = [&](size_t i) { return W(rects[i].args.begin(), rects[i].args.begin() + 7); };
    EXPECT_EQ(args(0), (W{kPic0, 0, 0, 0, 0, 40, 1}));
    EXPECT_EQ(args(1), (W{kPic0, 0, 0, 40, 0, 40, 1}));
    EXPECT_EQ(args(2), (W{kPic1, 40, 1, 0, 1, 40, 1}));
    EXPECT_EQ(args(3), (W{kPic1, 40, 1, 40, 1, 40, 1}));
    EXPECT_EQ(args(4), (W{kPic0, 1, 2, 0, 2, 39, 1}));
    EXPECT_EQ(args(5), (W{kPic0, 0, 2, 39, 2, 40, 1}));
    EXPECT_EQ(args(6), (W{kPic0, 0, 2, 79, 2, 1, 1}));
    EXPECT_EQ(args(7), (W{kPic1, 79, 3, 0, 3, 1, 1}));
    EXPECT_EQ(args(8), (W{kPic1, 40, 3, 1, 3, 40, 1}));
    EXPECT_EQ(args(9), (W{kPic1, 40, 3, 41, 3, 39, 1}));
}

// An entry so negative that the wave position falls below 0 is brought
// back by 160 (-100 shows as 60) instead of running copies of negative
// widths across the video window.
TEST_F(Stage5, NegativeWavePositionWrapsIntoThePicture) {
    table[0] = -20000;
    for (auto& plane : g_vga.planes) std::fill(plane, plane + 0x4000, 0x11);
    draw_and_check(0, 0);
    EXPECT_EQ(wave_x(0, 0), 60);
    for (const Call& c : calls_to(0x0360, 0x0AAB)) EXPECT_LE(c.args[5], 80);
    for (auto& plane : g_vga.planes) {
        EXPECT_EQ(std::count(plane, plane + 0x4000, 0x11), 0x4000);
    }
}

// Each wave row and each band is a back edge toward the host poll,
// labelled by the routine's entry.
TEST_F(Stage5, RowsAndBandsPollAtTheEntry) {
    put_table();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(0x0360, 0x003F);
    EXPECT_EQ(std::count(poll.loop_ids.begin(), poll.loop_ids.end(), 0x0363Fu), 134);
}

// --- the ending --------------------------------------------------------------

class Ending : public BgTest {
protected:
    void SetUp() override {
        BgTest::SetUp();
        load("epilog");
        word_to_dgroup(0x1884);
        put_sine_table(0x0DBE);
        table = game_table();
    }
    int wave_x(int phase, int row) const {
        const int s = sine_of(table, (36 * phase + 3 * row) % 360);
        return wrap160(s / 200 + 50 + 4 * phase);
    }
    std::vector<int16_t> table;
};

class EndingPhases : public Ending, public ::testing::WithParamInterface<int> {};

TEST_P(EndingPhases, WaveWindowAndBobbingBlockOnColourZero) {
    const int phase = GetParam() & 0xFF;
    poke16(dgroup(), 0x0044, static_cast<uint16_t>(GetParam()));
    run(0x0359, 0x080A);
    const int t = sine_of(table, 16 * phase % 360) / 2000;
    const int last = wave_x(phase, 79);
    EXPECT_TRUE(page_is([&](int row, int col) {
        if (col < 20 || col >= 60 || row >= 109) return kBlack;
        if (row < 80) return phase_byte(wave_x(phase, row), row, col - 20);
        return picture_quad((last >> 1) & 1, 99 + t + row - 80, col - 20);
    }));
    size_t copies = 2;
    for (int row = 0; row < 80; ++row) copies += wave_x(phase, row) / 4 != 0 ? 2 : 1;
    EXPECT_EQ(calls_to(0x0359, 0x0717).size(), copies);
    const auto fills = calls_to(0x0359, 0x0525);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args[0], 0);
    EXPECT_EQ(calls_to(0x075F, 0x0004).size(), 81u);
    for (const Call& c : calls) EXPECT_EQ(c.ret, 0x080A);
    std::vector<PortAccess> want{{1, 0x3C4, 0x02}, {1, 0x3C5, 0x0F}};  // the fill's
    want.insert(want.end(), kLatchesOnOff.begin(), kLatchesOnOff.end());
    EXPECT_EQ(ports(), want);
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x40);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_TRUE(pictures_intact());
}

// Phases whose last wave row lies in either picture (the block follows it);
// the high byte of the script's word is not read.
INSTANTIATE_TEST_SUITE_P(Phases, EndingPhases, ::testing::Values(0, 1, 7, 30, 45, 62, 89, 0x0305));

TEST_F(Ending, TheBlockFollowsThePictureOfTheLastWaveRow) {
    bool seen[2] = {false, false};
    for (int phase : {0, 1, 7, 30, 45, 62, 89}) seen[(wave_x(phase, 79) >> 1) & 1] = true;
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(Ending, RowsAndBlockPollAtTheEntry) {
    poke16(dgroup(), 0x0044, 10);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(0x0359, 0x080A);
    EXPECT_EQ(std::count(poll.loop_ids.begin(), poll.loop_ids.end(), 0x03D9Au), 82);
}

// An entry that puts a wave row below 0 wraps it by 160, as in stage 5.
TEST_F(Ending, NegativeWavePositionWrapsIntoThePicture) {
    table[0] = -20000;  // row 0 at phase 0: -100 + 50 = -50, shown as 110
    poke16(dgroup(), static_cast<uint16_t>(0x0DBE), static_cast<uint16_t>(table[0]));
    poke16(dgroup(), 0x0044, 0);
    run(0x0359, 0x080A);
    EXPECT_EQ(wave_x(0, 0), 110);
    for (int col = 20; col < 60; ++col) EXPECT_EQ(page_quad(0, col), phase_byte(110, 0, col - 20)) << col;
    EXPECT_EQ(page_quad(0, 19), kBlack);
    EXPECT_EQ(page_quad(0, 60), kBlack);
    EXPECT_TRUE(pictures_intact());
}

}  // namespace
}  // namespace bgtest
