// Colour cycling against a model of each copy's rotation, and the blackout
// and whiteout of DAC entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/game/palette/pal_fixture.h"
#include "tests/support/param_print.h"

namespace paltest {
namespace {

using qxtest::PrintTo;

enum class Kind { Up, Down, DownTwo };

struct Cycler {
    const char* name;
    const char* program;
    uint16_t seg, off;
    Kind kind;
    uint16_t word, ptr;  // pal_buffer: data-group word, far offset
};

const Cycler kCyclers[] = {
    {"stg3_rotate", "stg3", 0x03AC, 0x09E3, Kind::Up, 0x0D74, 0x243C},
    {"stg4_rotate", "stg4", 0x037D, 0x0B66, Kind::Up, 0x0DFE, 0x243C},
    {"prolog_rotate", "prolog", 0x045E, 0x0547, Kind::Down, 0x13CC, 0x0FC0},
    {"prolog_rotate_reverse", "prolog", 0x045E, 0x0611, Kind::Up, 0x13CC, 0x0FC0},
    {"epilog_rotate", "epilog", 0x0359, 0x0574, Kind::DownTwo, 0x186E, 0x0F8A},
};

// What one call makes of the palette, entry by entry.
std::vector<uint8_t> rotated(std::vector<uint8_t> p, int first, int last, Kind kind) {
    auto entry = [&p](int i) { return std::vector<uint8_t>(p.begin() + 3 * i, p.begin() + 3 * i + 3); };
    std::vector<std::vector<uint8_t>> e;
    for (int i = first; i <= last; ++i) e.push_back(entry(i));
    const int n = last - first + 1;
    std::vector<std::vector<uint8_t>> out(n);
    for (int j = 0; j < n; ++j) {
        switch (kind) {
            case Kind::Up:
                out[j] = e[(j + n - 1) % n];
                break;
            case Kind::Down:
                out[j] = e[(j + 1) % n];
                break;
            case Kind::DownTwo:
                // Entries two places down; the three first ones saved go to
                // the top three places.
                out[j] = j <= n - 4 ? e[j + 2] : e[j - (n - 3)];
                break;
        }
    }
    for (int j = 0; j < n; ++j) std::copy(out[j].begin(), out[j].end(), p.begin() + 3 * (first + j));
    return p;
}

class CycleTest : public PalTest, public ::testing::WithParamInterface<Cycler> {
protected:
    void SetUp() override {
        PalTest::SetUp();
        use(GetParam().program);
        word(GetParam().word);
        buffer_ptr(GetParam().ptr);
        set_buffer(pal);
        poke8(kBufSeg, kBufOff + 768, 0x5A);  // just past the buffer
    }
    void rotate(uint16_t first, uint16_t last) { run(GetParam().seg, GetParam().off, {first, last}); }
    bool one_place() const { return GetParam().kind != Kind::DownTwo; }
    const std::vector<uint8_t> pal = pattern(7);
};

TEST_P(CycleTest, FollowsTheModelOnRandomRuns) {
    std::mt19937 rng(42);
    std::vector<uint8_t> want = pal;
    for (int i = 0; i < 40; ++i) {
        const int first = static_cast<int>(rng() % 250);
        const int last = std::min(255, first + 2 + static_cast<int>(rng() % 30));
        clear_log();
        rotate(static_cast<uint16_t>(first), static_cast<uint16_t>(last));
        want = rotated(want, first, last, GetParam().kind);
        ASSERT_EQ(buffer(), want) << first << ".." << last;
        const auto l = loads();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].first, first);
        EXPECT_EQ(l[0].bytes, std::vector<uint8_t>(want.begin() + 3 * first, want.begin() + 3 * last + 3));
    }
}

// The copies that move one place.
class OnePlaceTest : public CycleTest {};

TEST_P(OnePlaceTest, ARunOfOneIsOnlyLoadedAgain) {
    rotate(40, 40);
    EXPECT_EQ(buffer(), pal);
    EXPECT_EQ(outs().size(), 4u);
}

TEST_P(OnePlaceTest, TwoEntriesSwap) {
    rotate(20, 21);
    std::vector<uint8_t> want = pal;
    std::swap_ranges(want.begin() + 60, want.begin() + 63, want.begin() + 63);
    EXPECT_EQ(buffer(), want);
}

TEST_P(CycleTest, ARunEndingAt255StaysInsideTheBuffer) {
    rotate(250, 255);
    EXPECT_EQ(buffer(), rotated(pal, 250, 255, GetParam().kind));
    EXPECT_EQ(peek8(kBufSeg, kBufOff + 768), 0x5A);
}

TEST_P(OnePlaceTest, EightCallsBringTheTitleRunBack) {
    for (int i = 0; i < 8; ++i) rotate(144, 151);
    EXPECT_EQ(buffer(), pal);
}

// A run too short for the copy's move, or reaching outside 0..255, is left
// alone: no move, no DAC load.
TEST_P(CycleTest, ARunTooShortOrOutsideThePaletteDoesNothing) {
    std::vector<std::pair<uint16_t, uint16_t>> runs = {{5, 4}, {0xFFFF, 3}, {250, 256}, {0x8000, 2}, {255, 0}};
    if (!one_place()) {
        runs.push_back({5, 6});
        runs.push_back({5, 5});
    }
    for (auto [first, last] : runs) {
        clear_log();
        rotate(first, last);
        EXPECT_EQ(buffer(), pal) << first << ".." << last;
        EXPECT_TRUE(outs().empty()) << first << ".." << last;
        EXPECT_TRUE(own_calls().empty()) << first << ".." << last;
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, CycleTest, ::testing::ValuesIn(kCyclers),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Copies, OnePlaceTest, ::testing::ValuesIn(kCyclers, kCyclers + 4),
                         [](const auto& info) { return std::string(info.param.name); });

class PrologCycleTest : public PalTest {
protected:
    void SetUp() override {
        PalTest::SetUp();
        use("prolog");
        word(0x13CC);
        buffer_ptr(0x0FC0);
        set_buffer(pal);
    }
    const std::vector<uint8_t> pal = pattern(9);
};

TEST_F(PrologCycleTest, TheTwoRoutinesUndoEachOther) {
    run(0x045E, 0x0547, {92, 98});
    EXPECT_NE(buffer(), pal);
    run(0x045E, 0x0611, {92, 98});
    EXPECT_EQ(buffer(), pal);
    run(0x045E, 0x0611, {144, 151});
    run(0x045E, 0x0547, {144, 151});
    EXPECT_EQ(buffer(), pal);
}

class EpilogCycleTest : public PalTest {
protected:
    void SetUp() override {
        PalTest::SetUp();
        use("epilog");
        word(0x186E);
        buffer_ptr(0x0F8A);
        set_buffer(pal);
    }
    void rotate(uint16_t first, uint16_t last) { run(0x0359, 0x0574, {first, last}); }
    std::vector<uint8_t> entry(const std::vector<uint8_t>& p, int i) const {
        return {p.begin() + 3 * i, p.begin() + 3 * i + 3};
    }
    const std::vector<uint8_t> pal = pattern(11);
};

TEST_F(EpilogCycleTest, TheEndingRunMovesTwoPlacesAndEntry63RepeatsEntry48) {
    rotate(48, 63);
    const std::vector<uint8_t> once = buffer();
    for (int i = 48; i <= 60; ++i) EXPECT_EQ(entry(once, i), entry(pal, i + 2)) << i;
    EXPECT_EQ(entry(once, 61), entry(pal, 48));
    EXPECT_EQ(entry(once, 62), entry(pal, 49));
    EXPECT_EQ(entry(once, 63), entry(pal, 50));
    for (int i = 0; i < 15; ++i) {
        rotate(48, 63);
        EXPECT_EQ(entry(buffer(), 63), entry(buffer(), 48));
    }
    EXPECT_EQ(buffer(), once);  // fifteen colours, back every fifteen calls
}

TEST_F(EpilogCycleTest, ThreeEntriesStayAndAreLoaded) {
    rotate(70, 72);
    EXPECT_EQ(buffer(), pal);
    const auto l = loads();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].bytes, std::vector<uint8_t>(pal.begin() + 210, pal.begin() + 219));
}

// --- blackout and whiteout ----------------------------------------------------------

class BlackoutTest : public PalTest {
protected:
    void SetUp() override {
        PalTest::SetUp();
        set_buffer(pal);
        // The DAC holds the palette, as after the stage's full load.
        run(0x03BF, 0x02EC, {kBufOff, kBufSeg, 0, 255});
        full = dac();
        clear_log();
    }
    const std::vector<uint8_t> pal = pattern(13);
    std::vector<uint8_t> full;
};

TEST_F(BlackoutTest, BlacksOutTheRangeOnlyAndAReloadBringsItBack) {
    run(0x03BF, 0x100A, {111, 127});
    EXPECT_EQ(outs().size(), 52u);
    EXPECT_EQ(g_vga.dac_write_index, 128);
    std::vector<uint8_t> want = full;
    std::fill(want.begin() + 333, want.begin() + 384, 0);
    EXPECT_EQ(dac(), want);
    EXPECT_EQ(buffer(), pal);

    run(0x03BF, 0x02EC, {kBufOff, kBufSeg, 111, 127});
    EXPECT_EQ(dac(), full);
}

TEST_F(BlackoutTest, AnEmptyRangeWritesTheIndexOnly) {
    run(0x03BF, 0x100A, {10, 9});
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C8, 10}}));
    EXPECT_EQ(dac(), full);
}

TEST_F(BlackoutTest, TheWholeRangeIsBlack) {
    run(0x03BF, 0x100A, {0, 255});
    EXPECT_EQ(dac(), std::vector<uint8_t>(768, 0));
    EXPECT_EQ(buffer(), pal);
}

TEST_F(PalTest, WhiteoutMakesEveryEntryWhite) {
    use("stg5");
    r.SI = 0x0101;
    r.DI = 0x0202;
    run(0x0360, 0x0923, {});
    EXPECT_EQ(outs().size(), 769u);
    EXPECT_EQ(dac(), std::vector<uint8_t>(768, 63));
    EXPECT_EQ(g_vga.dac_write_index, 0);
    EXPECT_EQ(r.SI, 0x0101);
    EXPECT_EQ(r.DI, 0x0202);
}

}  // namespace
}  // namespace paltest
