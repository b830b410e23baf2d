// The backgrounds of stages 1 to 4 through the real rectangle copy and the
// real VGA: every page byte against a model of the bands written from what
// each band shows (which picture, which rows, how far it is scrolled).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/vga.h"
#include "tests/game/stage_background/bg_fixture.h"

namespace bgtest {
namespace {

// Byte column `col` of a band of picture `pic` scrolled left by o bytes.
Quad shifted(int pic, int row, int col, int o) { return picture_quad(pic, row, (col + o) % 80); }
// Byte column `col` of the 160-byte panorama (A800h, then AC00h) at p.
Quad panorama(int row, int col, int p) {
    const int q = (col + p) % 160;
    return picture_quad(q >= 80 ? 1 : 0, row, q % 80);
}
// A parity band at position p: odd positions from AC00h, shifted by p / 2.
Quad parity(int row, int col, int p) { return shifted(p % 2, row, col, p / 2); }

struct Screen {
    uint16_t seg, entry, map_mask, write_mode, copy_rect;
};

class StageBg : public BgTest {
protected:
    void draw(const Screen& s) {
        run(s.seg, s.entry);
        screen = s;
    }
    // After every background: write mode 0 with the mode register's other
    // bits kept, all planes enabled, the setters called as 0Fh, 1 and 0, every
    // call returning to the entry, the pictures untouched, and the copies'
    // bytes adding up to one page.
    void expect_common(size_t copies) {
        EXPECT_EQ(g_vga.gc[GC_MODE], 0x40);
        EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
        const auto masks = calls_to(screen.seg, screen.map_mask);
        ASSERT_EQ(masks.size(), 1u);
        EXPECT_EQ(masks[0].args[0], 0x0F);
        const auto modes = calls_to(screen.seg, screen.write_mode);
        ASSERT_EQ(modes.size(), 2u);
        EXPECT_EQ(modes[0].args[0], 1);
        EXPECT_EQ(modes[1].args[0], 0);
        const auto rects = calls_to(screen.seg, screen.copy_rect);
        EXPECT_EQ(rects.size(), copies);
        for (const Call& c : calls) EXPECT_EQ(c.ret, screen.entry) << std::hex << c.seg << ":" << c.off;
        EXPECT_TRUE(pictures_intact());
    }
    // Bytes the copies moved, by their arguments (width times height).
    uint32_t bytes_moved() const {
        uint32_t n = 0;
        for (const Call& c : calls_to(screen.seg, screen.copy_rect)) n += uint32_t{c.args[5]} * c.args[6];
        return n;
    }
    Screen screen{};
};

constexpr Screen kStage1{0x0383, 0x003C, 0x0986, 0x0969, 0x09C3};
constexpr Screen kStage2{0x03BF, 0x0047, 0x0A1B, 0x09FE, 0x0A58};
constexpr Screen kStage3{0x03AC, 0x0043, 0x0B1A, 0x0AFD, 0x0B57};
constexpr Screen kStage4{0x037D, 0x003F, 0x0C9D, 0x0C80, 0x0CDA};

const int kScrollPositions[] = {0, 1, 16, 40, 79, 80, 159};

// --- stage 1 -----------------------------------------------------------------

class Stage1 : public StageBg, public ::testing::WithParamInterface<int> {};

TEST_P(Stage1, BandsAtFiveTwoAndOneAroundThePanorama) {
    const int pos = GetParam();
    load("stg1");
    word_to_dgroup(0x0D00);
    poke16(dgroup(), 0x0044, static_cast<uint16_t>(pos));
    draw(kStage1);
    EXPECT_TRUE(page_is([&](int row, int col) {
        if (row < 24 || row >= 177) return shifted(0, row, col, 5 * pos % 80);
        if (row < 36 || row >= 165) return shifted(0, row, col, 2 * pos % 80);
        return panorama(row, col, pos);
    }));
    expect_common(10);
    EXPECT_EQ(bytes_moved(), 16000u);
}

INSTANTIATE_TEST_SUITE_P(ScrollPositions, Stage1, ::testing::ValuesIn(kScrollPositions));

// --- stage 2 -----------------------------------------------------------------

constexpr int kUpper2[] = {0, 24, 40, 53, 100};
constexpr int kLower2[] = {100, 104, 110, 117, 126, 137, 149, 164, 181, 200};

class Stage2 : public StageBg, public ::testing::WithParamInterface<int> {};

TEST_P(Stage2, PanoramaAboveAndParityStripsBelow) {
    const int pos = GetParam();
    load("stg2");
    word_to_dgroup(0x0D46);
    poke16(dgroup(), 0x0044, static_cast<uint16_t>(pos));
    draw(kStage2);
    EXPECT_TRUE(page_is([&](int row, int col) {
        for (int i = 0; i < 4; ++i) {
            if (row < kUpper2[i + 1]) return panorama(row, col, (4 - i) * pos % 160);
        }
        int j = 0;
        while (row >= kLower2[j + 1]) ++j;
        return parity(row, col, (j + 1) * pos % 160);
    }));
    expect_common(26);
    EXPECT_EQ(bytes_moved(), 16000u);
}

INSTANTIATE_TEST_SUITE_P(ScrollPositions, Stage2, ::testing::ValuesIn(kScrollPositions));

// --- stage 3 -----------------------------------------------------------------

constexpr int kBounds3[] = {0, 21, 39, 55, 68, 79, 87, 93, 97, 103, 107, 113, 121, 132, 145, 161, 180, 200};

// The factor of the strip that holds source row `src`.
int factor3(int src) {
    int i = 0;
    while (src >= kBounds3[i + 1]) ++i;
    return i < 9 ? 9 - i : i - 7;
}

// What page row `row` shows with the shake k: a strip lands k rows lower
// than its source rows; the rows it loses at the page's edge are cut (the
// top strip keeps its first source rows, the copy leaving the source row
// where the top is cut), and the rows it leaves open at the other edge show
// the far edge's rows at the edge strips' factor 9.
struct Source {
    int row, factor;
};
Source source3(int row, int k) {
    if (k > 0 && row < k) return {200 - k + row, 9};
    if (k < 0 && row >= 200 + k) return {row - (200 + k), 9};
    if (k < 0 && row < kBounds3[1] + k) return {row, 9};
    return {row - k, factor3(row - k)};
}

struct ShakeCase {
    int pos, shake;
};
std::ostream& operator<<(std::ostream& os, const ShakeCase& c) {
    return os << "pos " << c.pos << ", shake " << c.shake;
}

class Stage3 : public StageBg, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(Stage3, ParityStripsMovedByTheShakeForOneFrame) {
    const ShakeCase c = GetParam();
    load("stg3");
    word_to_dgroup(0x0D44);
    word_to_world(0x0D42);
    poke16(dgroup(), 0x0044, static_cast<uint16_t>(c.pos));
    poke16(world(), 0x268E, static_cast<uint16_t>(c.shake));
    draw(kStage3);
    EXPECT_TRUE(page_is([&](int row, int col) {
        const Source s = source3(row, c.shake);
        return parity(s.row, col, s.factor * c.pos % 160);
    }));
    expect_common(c.shake != 0 ? 36 : 34);
    EXPECT_EQ(peek16(world(), 0x268E), 0);
}

INSTANTIATE_TEST_SUITE_P(ScrollAndShake, Stage3,
                         ::testing::Values(ShakeCase{0, 0}, ShakeCase{1, 0}, ShakeCase{16, 0}, ShakeCase{40, 0},
                                           ShakeCase{79, 0}, ShakeCase{80, 0}, ShakeCase{159, 0}, ShakeCase{0, 12},
                                           ShakeCase{1, 12}, ShakeCase{79, 12}, ShakeCase{0, -12}, ShakeCase{1, -12},
                                           ShakeCase{159, -12}),
                         [](const auto& info) {
                             const ShakeCase& c = info.param;
                             return "pos" + std::to_string(c.pos) + (c.shake < 0 ? "_up" : "_down") +
                                    std::to_string(std::abs(c.shake));
                         });

// The fill below a shake up reads the shake as its magnitude: 12 while it
// copies, 0 afterwards.
TEST_F(StageBg, Stage3FillSeesTheMagnitudeOfAShakeUp) {
    load("stg3");
    word_to_dgroup(0x0D44);
    word_to_world(0x0D42);
    poke16(dgroup(), 0x0044, 3);
    poke16(world(), 0x268E, static_cast<uint16_t>(-12));
    qxtest::Spies spies;
    std::vector<uint16_t> during;
    const uint16_t w = world();
    spies.at(0x03AC, 0x0B57, [&](CpuRegs*) { during.push_back(rd16(w, 0x268E)); });
    draw(kStage3);
    ASSERT_EQ(during.size(), 36u);
    EXPECT_EQ(during[0], static_cast<uint16_t>(-12));
    EXPECT_EQ(during[34], 12);
    EXPECT_EQ(during[35], 12);
    const auto fill = calls_to(0x03AC, 0x0B57);
    // Source rows 0..11 (factor 9 at position 27: AC00h from byte 13) to
    // page rows 188..199.
    EXPECT_EQ(fill[34].args, (std::vector<uint16_t>{kPic1, 13, 0, 0, 188, 67, 12, fill[34].args[7]}));
    EXPECT_EQ(peek16(world(), 0x268E), 0);
}

// --- stage 4 -----------------------------------------------------------------

constexpr int kUpper4[] = {0, 21, 39, 55, 68};
constexpr int kLower4[] = {130, 143, 160, 178, 200};
// 300 cos(d x 22.5 degrees) and -300 sin of it, as the direction table gives them.
constexpr int16_t kCos[] = {300, 277, 212, 115, 0, -115, -212, -277, -300, -277, -212, -115, 0, 115, 212, 277};
constexpr int16_t kNegSin[] = {0, -115, -212, -277, -300, -277, -212, -115, 0, 115, 212, 277, 300, 277, 212, 115};

// A repeated half band at p: the half (odd p: columns 40-79) shown twice,
// scrolled by p / 2 within it.
Quad half(int row, int col, int p) { return picture_quad(0, row, (p % 2) * 40 + (col % 40 + p / 2) % 40); }

struct Stage4Case {
    int pos, column, frame;
    int scene_row;  // first source row of the middle band: scene (0 or 100) plus bob
};
std::ostream& operator<<(std::ostream& os, const Stage4Case& c) {
    return os << "pos " << c.pos << ", column " << c.column << ", frame " << c.frame;
}

// What stage 4 shows at (row, col): the bands at their speeds around the
// middle scene.
Quad stage4_quad(const Stage4Case& c, int row, int col) {
    for (int i = 0; i < 4; ++i) {
        if (row >= kUpper4[i] && row < kUpper4[i + 1]) return half(row, col, (6 - i) * c.pos % 80);
        if (row >= kLower4[i] && row < kLower4[i + 1]) return half(row, col, (i + 3) * c.pos % 80);
    }
    return shifted(1, c.scene_row + row - 68, col, c.pos % 80);
}

class Stage4 : public StageBg, public ::testing::WithParamInterface<Stage4Case> {
protected:
    void SetUp() override {
        StageBg::SetUp();
        load("stg4");
        word_to_dgroup(0x0DCA);
        word_to_dgroup(0x0DCE);
        word_to_world(0x0DCC);
        // The direction routine: the pair of its table for direction d.
        spies.at(0x0560, 0x26B3, [](CpuRegs* r) {
            const auto at = [r](int w) { return rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * w)); };
            const uint16_t d = at(0);
            wr16(at(2), at(1), static_cast<uint16_t>(kNegSin[d & 15]));
            wr16(at(4), at(3), static_cast<uint16_t>(kCos[d & 15]));
        });
    }
    qxtest::Spies spies;
};

TEST_P(Stage4, MiddleSceneBobsBetweenRepeatedHalfBands) {
    const Stage4Case c = GetParam();
    poke16(dgroup(), 0x0044, static_cast<uint16_t>(c.pos));
    poke16(dgroup(), 0x0042, static_cast<uint16_t>(c.column));
    poke8(world(), 0x2809, static_cast<uint8_t>(c.frame));
    draw(kStage4);
    EXPECT_TRUE(page_is([&](int row, int col) { return stage4_quad(c, row, col); }));
    expect_common(34);
    EXPECT_EQ(bytes_moved(), 16000u);
    const auto dirs = calls_to(0x0560, 0x26B3);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].args[0], c.frame % 16);
    const auto sets = calls_to(0x10B8, 0x3324);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ((std::vector<uint16_t>(sets[0].args.begin() + 1, sets[0].args.begin() + 5)),
              (std::vector<uint16_t>{r.SS, 0, 6, sets[0].args[4]}));
}

INSTANTIATE_TEST_SUITE_P(ColumnsFramesAndPositions, Stage4,
                         ::testing::Values(Stage4Case{0, 0, 0, 0}, Stage4Case{1, 50, 0, 0}, Stage4Case{1, 51, 0, 100},
                                           Stage4Case{159, 99, 0, 100}, Stage4Case{80, 100, 0, 0},
                                           Stage4Case{81, 180, 0, 0}, Stage4Case{40, 181, 0, 100},
                                           Stage4Case{16, 229, 0, 100}, Stage4Case{79, 230, 0, 0},
                                           Stage4Case{0, 0, 8, 10}, Stage4Case{3, 60, 8, 110}, Stage4Case{0, 0, 255, 1},
                                           Stage4Case{159, 256, 16, 0}, Stage4Case{1, 257, 13, 4}));

// The bob through the stage's own direction routine, which nothing stands in
// for here.
TEST_F(StageBg, Stage4BobsThroughTheRealDirectionRoutine) {
    for (const Stage4Case& c : {Stage4Case{0, 0, 8, 10}, Stage4Case{3, 60, 8, 110}, Stage4Case{1, 257, 13, 4}}) {
        SCOPED_TRACE(c.frame);
        load("stg4");
        word_to_dgroup(0x0DCA);
        word_to_dgroup(0x0DCE);
        word_to_world(0x0DCC);
        poke16(dgroup(), 0x0044, static_cast<uint16_t>(c.pos));
        poke16(dgroup(), 0x0042, static_cast<uint16_t>(c.column));
        poke8(world(), 0x2809, static_cast<uint8_t>(c.frame));
        draw(kStage4);
        EXPECT_TRUE(page_is([&](int row, int col) { return stage4_quad(c, row, col); }));
    }
}

// Position 80 draws what 0 draws, 81 what 1 draws.
TEST_F(StageBg, Stage4RepeatsEveryEightyPositions) {
    qxtest::Spies spies;
    for (int pos : {0, 1}) {
        std::vector<Quad> first, second;
        for (int p : {pos, pos + 80}) {
            load("stg4");
            spies.at(0x0560, 0x26B3, [](CpuRegs* r) {
                wr16(rd16(r->SS, static_cast<uint16_t>(r->SP + 12)), rd16(r->SS, static_cast<uint16_t>(r->SP + 10)),
                     300);
            });
            word_to_dgroup(0x0DCA);
            word_to_dgroup(0x0DCE);
            word_to_world(0x0DCC);
            poke16(dgroup(), 0x0044, static_cast<uint16_t>(p));
            poke16(dgroup(), 0x0042, 0);
            poke8(world(), 0x2809, 0);
            draw(kStage4);
            auto& into = p == pos ? first : second;
            for (int row = 0; row < 200; ++row) {
                for (int col = 0; col < 80; ++col) into.push_back(page_quad(row, col));
            }
        }
        EXPECT_TRUE(first == second) << pos;
    }
}

// --- polling -----------------------------------------------------------------

// Each pass of a strip loop is a back edge toward the host poll, labelled by
// the routine's entry; stage 1 has no loop of its own.
TEST_F(StageBg, StripLoopsPollAtTheirEntries) {
    struct Case {
        const char* program;
        Screen s;
        uint16_t word;
        size_t passes;
    };
    for (const Case& k :
         {Case{"stg1", kStage1, 0x0D00, 0}, Case{"stg2", kStage2, 0x0D46, 13}, Case{"stg3", kStage3, 0x0D44, 17}}) {
        load(k.program);
        word_to_dgroup(k.word);
        if (std::string(k.program) == "stg3") word_to_world(0x0D42);
        poke16(dgroup(), 0x0044, 1);
        qxtest::ScriptedPoll poll;
        rt_poll_interval = rt_poll_countdown = 1;
        draw(k.s);
        size_t mine = 0;
        for (uint32_t id : poll.loop_ids) mine += id == (uint32_t{k.s.seg} << 4) + k.s.entry;
        EXPECT_EQ(mine, k.passes) << k.program;
    }
}

TEST_F(StageBg, Stage4BandLoopsPollAtTheEntry) {
    load("stg4");
    qxtest::Spies spies;
    spies.at(0x0560, 0x26B3);
    word_to_dgroup(0x0DCA);
    word_to_dgroup(0x0DCE);
    word_to_world(0x0DCC);
    poke16(dgroup(), 0x0044, 1);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    draw(kStage4);
    EXPECT_EQ(std::count(poll.loop_ids.begin(), poll.loop_ids.end(), 0x0380Fu), 8);
}

}  // namespace
}  // namespace bgtest
