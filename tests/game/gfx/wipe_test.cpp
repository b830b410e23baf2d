// gfx_wipe_transition, the prolog's sliding rows, through the prolog's own
// fill and rectangle copy and the C runtime's abs.
#include <gtest/gtest.h>

#include <algorithm>

#include "dos/crt_shims.h"
#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

constexpr uint16_t kWipe = 0x08B7;
constexpr uint16_t kFarData = 0x4000;  // the block that holds the frame word
constexpr uint16_t kFrameWord = 0x132A;
constexpr uint32_t kRowsLoop = 0x4FA7;

class Wipe : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        use_program("prolog");
        far_register(0x09B0, 0x20CE, s_abs, "abs");
        poke16(qxtest::kDataSeg, 0x13E2, kFarData);
        fill_planes_with_pattern();
        picture = Planes::now();
        g_vga.gc[GC_MODE] = 0x4A;
        g_vga.seq[SEQ_MAP_MASK] = 0x03;
    }

    void frame(int16_t f) {
        poke16(kFarData, kFrameWord, static_cast<uint16_t>(f));
        screen_call(kWipe, {});
    }

    // Page row `row`: `bytes` bytes at byte column `col` from the picture's
    // row `row` at byte column `src_col`, colour 0 elsewhere.
    ::testing::AssertionResult row_is(int row, int col, int bytes, int src_col) const {
        const Planes have = Planes::now();
        for (int plane = 0; plane < 4; ++plane) {
            for (int c = 0; c < 80; ++c) {
                const bool drawn = c >= col && c < col + bytes;
                const uint8_t want =
                    drawn ? picture.at(plane, static_cast<uint16_t>(0x8000 + row * 80 + src_col + c - col)) : 0;
                const uint8_t got = have.at(plane, static_cast<uint16_t>(row * 80 + c));
                if (got != want) {
                    return ::testing::AssertionFailure() << "row " << row << " column " << c << " plane " << plane
                                                         << ": " << int{got} << ", want " << int{want};
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    Planes picture;
};

TEST_F(Wipe, TheFirstFrameIsTheClearedPage) {
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.BP = 0xBBBB;
    rt_poll_interval = rt_poll_countdown = 1;
    qxtest::ScriptedPoll poll;
    frame(-97);
    for (int row = 0; row < 200; ++row) EXPECT_TRUE(row_is(row, 0, 0, 0));
    EXPECT_EQ(std::count(poll.loop_ids.begin(), poll.loop_ids.end(), kRowsLoop), 54);
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x48);  // write mode 0, the other bits kept
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
}

// Every row at rest: the picture's byte columns 0-16 of rows 45-152 stand
// at byte columns 21-37 of the same rows.
TEST_F(Wipe, TheLastFrameShowsThePictureAtRest) {
    frame(332);
    for (int row = 0; row < 200; ++row) {
        if (row >= 45 && row <= 152) {
            EXPECT_TRUE(row_is(row, 21, 17, 0));
        } else {
            EXPECT_TRUE(row_is(row, 0, 0, 0));
        }
    }
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x48);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
}

struct WipeRow {
    int16_t frame;
    int row;
    int col, bytes, src_col;  // what lands on the row
};

std::ostream& operator<<(std::ostream& os, const WipeRow& c) { return os << c.frame << "/" << c.row; }

class WipeRows : public Wipe, public ::testing::WithParamInterface<WipeRow> {};

// Left row 45 stands at a = frame; right row 46 at a = 257 - frame; a row
// goes to byte column a / 4 (towards zero) from source column
// 20 * |a rem 4|, cut to the page's columns.
TEST_P(WipeRows, ARowAtItsPosition) {
    const WipeRow& c = GetParam();
    frame(c.frame);
    EXPECT_TRUE(row_is(c.row, c.col, c.bytes, c.src_col));
}

INSTANTIATE_TEST_SUITE_P(Positions, WipeRows,
                         ::testing::Values(WipeRow{-58, 45, 0, 3, 40},   // a = -58: first shows
                                           WipeRow{-58, 46, 78, 2, 60},  // a = 315
                                           WipeRow{-67, 45, 0, 1, 60},   // a = -67: one byte
                                           WipeRow{-68, 45, 0, 0, 0},    // a = -68: none
                                           WipeRow{-1, 45, 0, 17, 20},   // a = -1 as a = 1
                                           WipeRow{-62, 46, 79, 1, 60},  // a = 319
                                           WipeRow{-63, 46, 0, 0, 0},    // a = 320
                                           WipeRow{332, 152, 21, 17, 0}));

}  // namespace
}  // namespace gfxtest
