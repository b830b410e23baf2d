// gfx_copy_rect in its three shapes: standard (stg1), row-clipping (stg3)
// and the prolog's column-clipping copy.
#include <gtest/gtest.h>

#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/param_print.h"

namespace gfxtest {
namespace {

using qxtest::PrintTo;

using qxtest::PortAccess;

struct Rect {
    uint16_t src_col, src_row;
    int16_t dst_col, dst_row;
    uint16_t width, height;
};

// What a case moves: `rows` runs of `bytes` bytes, the source run at
// 80 * (src_row + j) + src_col of A800h, the page run at
// 80 * (dst_row + j) + dst_col of the draw page (16-bit offsets).
struct Moved {
    uint16_t src_col, src_row, dst_col, dst_row, bytes, rows;
};

struct RectCase {
    const char* name;
    const char* program;
    Rect rect;
    Moved moved;
    uint32_t polls;
};

uint16_t rect_entry(const std::string& program) {
    if (program == "stg3") return 0x0B57;
    if (program == "prolog") return 0x07AA;
    return 0x09C3;
}

class RectTest : public GfxTest {
protected:
    void copy(const Rect& k) {
        screen_call(rect_entry(prog->name), {kPicture, k.src_col, k.src_row, static_cast<uint16_t>(k.dst_col),
                                             static_cast<uint16_t>(k.dst_row), k.width, k.height});
    }
};

class CopyRect : public RectTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(CopyRect, MovesTheClippedRectangle) {
    const RectCase& c = GetParam();
    use_program(c.program);
    fill_planes_with_pattern();
    Planes want = Planes::now();
    const Moved& m = c.moved;
    for (uint16_t j = 0; j < m.rows; ++j) {
        for (uint16_t k = 0; k < m.bytes; ++k) {
            const auto src = static_cast<uint16_t>(0x8000 + 80 * (m.src_row + j) + m.src_col + k);
            const auto dst = static_cast<uint16_t>(80 * (m.dst_row + j) + m.dst_col + k);
            for (int plane = 0; plane < 4; ++plane) want.at(plane, dst) = want.at(plane, src);
        }
    }
    g_vga.gc[GC_MODE] = 0x41;  // the callers' latched copies
    g_vga.seq[SEQ_MAP_MASK] = 0x0F;
    rt_poll_interval = rt_poll_countdown = 1;
    qxtest::ScriptedPoll poll;
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.BP = 0xBBBB;
    copy(c.rect);

    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(poll.count, c.polls);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
    if (std::string(c.program) != "prolog") {
        EXPECT_EQ(ports(), std::vector<PortAccess>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CopyRect,
    ::testing::Values(
        // The block path: width 80 ignores both columns, one move, no poll.
        RectCase{"Block", "stg1", {3, 10, 5, 20, 80, 30}, {0, 10, 0, 20, 80, 30}, 0},
        RectCase{"WidthZeroStillPolls", "stg1", {0, 10, 0, 20, 0, 5}, {0, 0, 0, 0, 0, 0}, 5},
        RectCase{"HeightZero", "stg1", {0, 10, 0, 20, 17, 0}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"ARowRunsOnIntoTheNext", "stg1", {2, 4, 70, 10, 20, 3}, {2, 4, 70, 10, 20, 3}, 3},
        // 80 * 819 = FFF0h: the page run wraps to the start of the segment.
        RectCase{"AMoveWrapsPastTheSegmentEnd", "stg1", {0, 0, 0, 819, 32, 1}, {0, 0, 0, 819, 32, 1}, 1},
        // Row clipping: the source row stays where the top is cut.
        RectCase{"RowsAboveThePage", "stg3", {4, 50, 6, -5, 10, 20}, {4, 50, 6, 0, 10, 15}, 15},
        RectCase{"EndsAtTheLastRow", "stg3", {4, 50, 6, 190, 10, 10}, {4, 50, 6, 190, 10, 10}, 10},
        RectCase{"RunsPastTheLastRow", "stg3", {4, 50, 6, 190, 10, 11}, {4, 50, 6, 190, 10, 10}, 10},
        RectCase{"ShortenedOnlyAtTheTop", "stg3", {4, 0, 6, -5, 10, 300}, {4, 0, 6, 0, 10, 295}, 295},
        // Column clipping: the source column stays where the left is cut.
        RectCase{"StartsPastTheLastColumn", "prolog", {0, 10, 80, 20, 10, 5}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"LastColumn", "prolog", {5, 10, 79, 20, 17, 3}, {5, 10, 79, 20, 1, 3}, 3},
        RectCase{"LeftOfThePage", "prolog", {5, 10, -3, 20, 17, 3}, {5, 10, 0, 20, 14, 3}, 3},
        RectCase{"WhollyLeftOfThePage", "prolog", {5, 10, -17, 20, 17, 3}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"ClippedToTheBlockPath", "prolog", {5, 10, -10, 20, 100, 3}, {0, 10, 0, 20, 80, 3}, 0},
        // Row clipping that leaves 0 rows or fewer moves nothing and polls
        // nothing (taken as unsigned counts they would run on for up to
        // 65,535 rows or 80 times that of bytes).
        RectCase{"ClippedToNoRow", "stg3", {4, 50, 6, -20, 10, 20}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"ClippedBelowNoRow", "stg3", {4, 50, 6, -30, 10, 20}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"ClippedBelowNoRowFullWidth", "stg3", {0, 50, 0, -30, 80, 20}, {0, 0, 0, 0, 0, 0}, 0},
        RectCase{"StartsBelowThePage", "stg3", {4, 50, 6, 250, 10, 5}, {0, 0, 0, 0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class PrologCopy : public RectTest {
protected:
    void SetUp() override {
        RectTest::SetUp();
        use_program("prolog");
        fill_planes_with_pattern();
        g_vga.gc[GC_MODE] = 0x42;  // write mode 2, other bits set
        g_vga.seq[SEQ_MAP_MASK] = 0x03;
    }
};

// Past its clip tests it moves through the latches itself and puts write
// mode 0 back, the other mode bits as read; the map mask stays 0Fh.
TEST_F(PrologCopy, SetsMaskAndWriteModeAndPutsWriteModeZeroBack) {
    Planes want = Planes::now();
    for (uint16_t k = 0; k < 4; ++k) {
        for (int plane = 0; plane < 4; ++plane)
            want.at(plane, static_cast<uint16_t>(80 * 20 + 2 + k)) =
                want.at(plane, static_cast<uint16_t>(0x8000 + 80 * 10 + 5 + k));
    }
    copy({5, 10, 2, 20, 4, 1});
    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(ports(), (std::vector<PortAccess>{{1, 0x3C4, 0x02},
                                                {1, 0x3C5, 0x0F},
                                                {1, 0x3CE, 0x05},
                                                {0, 0x3CF, 0x42},
                                                {1, 0x3CF, 0x41},
                                                {1, 0x3CE, 0x05},
                                                {0, 0x3CF, 0x41},
                                                {1, 0x3CF, 0x40}}));
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x40);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
}

TEST_F(PrologCopy, NothingLeftToMoveTouchesNoPort) {
    const Planes before = Planes::now();
    for (const Rect& k : {Rect{0, 10, 80, 20, 10, 5}, Rect{5, 10, -17, 20, 17, 3}, Rect{5, 10, 100, 20, 17, 3}}) {
        copy(k);
    }
    EXPECT_TRUE(planes_are(before));
    EXPECT_EQ(ports(), std::vector<PortAccess>{});
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x42);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x03);
}

}  // namespace
}  // namespace gfxtest
