// blit_sprite_scaled: nearest-neighbour resampling by truncating division,
// placed by the top-left corner, unclipped.
#include <gtest/gtest.h>

#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"

namespace blittest {
namespace {

using F = DrawPage;

class Scaled : public BlitTest {};

// A 4 x 2 frame at (10, 20) drawn 8 x 4: every pixel a 2 x 2 block; screen
// columns 10 to 17 lie in planes 2, 3, 0, 1, 2, 3, 0, 1 at bytes 0642h,
// 0642h, 0643h (four times), 0644h, 0644h of their row.
TEST_F(Scaled, FourByTwoDrawnEightByFour) {
    set_frame(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    Planes want = Planes::now();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) want.pixel(kPage0, 10 + x, 20 + y) = frame_pixels[(y / 2) * 4 + x / 2];
    }
    draw_scaled(10, 20, 8, 4);

    EXPECT_TRUE(planes_are(want));
    const int planes[8] = {2, 3, 0, 1, 2, 3, 0, 1};
    const uint16_t bytes[8] = {0x642, 0x642, 0x643, 0x643, 0x643, 0x643, 0x644, 0x644};
    const uint8_t values[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_vga.planes[planes[i]][bytes[i]], values[i]) << i;
    EXPECT_EQ(writes_to(0x3C5).front(), 0x44);
    EXPECT_EQ(rec().get(F::out_column), 0);
    EXPECT_EQ(rec().get(F::out_row), 4);
    EXPECT_EQ(rec().get(F::src_row_index), 1);
    EXPECT_EQ(rec().get(F::dst_row), 0x0642 + 4 * 80);
}

struct ColumnCase {
    uint16_t frame_w, out_w;
    std::vector<uint8_t> columns;  // the source column of each output column
};

std::ostream& operator<<(std::ostream& os, const ColumnCase& c) { return os << c.frame_w << " to " << c.out_w; }

class ScaledColumns : public BlitTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ScaledColumns, PickTheTruncatedSourceColumn) {
    const ColumnCase& k = GetParam();
    std::vector<uint8_t> px(k.frame_w);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i + 1);
    set_frame(k.frame_w, 1, px);
    draw_scaled(40, 10, k.out_w, 1);
    std::vector<uint8_t> shown;
    for (int x = 0; x < k.out_w; ++x) shown.push_back(static_cast<uint8_t>(pixel(kPage0, 40 + x, 10) - 1));
    EXPECT_EQ(shown, k.columns);
    EXPECT_EQ(pixel(kPage0, 40 + k.out_w, 10), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledColumns,
                         ::testing::Values(ColumnCase{10, 4, {0, 2, 5, 7}}, ColumnCase{3, 6, {0, 0, 1, 1, 2, 2}},
                                           ColumnCase{4, 3, {0, 1, 2}}, ColumnCase{5, 1, {0}}));

// 300 source rows into 260: output row 250 shows source row 300 * 250 / 260
// = 288, the product divided whole.
TEST_F(Scaled, RowIndexUsesTheFullProduct) {
    std::vector<uint8_t> px(300);
    for (size_t j = 0; j < px.size(); ++j) px[j] = static_cast<uint8_t>(j % 250 + 1);
    set_frame(1, 300, px);
    draw_scaled(0, 0, 1, 260);
    EXPECT_EQ(pixel(kPage0, 0, 250), 288 % 250 + 1);
    EXPECT_EQ(pixel(kPage0, 0, 0), 1);
    EXPECT_EQ(rec().get(F::src_row_index), 298);  // of output row 259
}

TEST_F(Scaled, OneOutputRowShowsSourceRowZero) {
    set_frame(2, 3, {1, 2, 3, 4, 5, 6});
    draw_scaled(8, 8, 2, 1);
    EXPECT_EQ(pixel(kPage0, 8, 8), 1);
    EXPECT_EQ(pixel(kPage0, 9, 8), 2);
    EXPECT_EQ(pixel(kPage0, 8, 9), 0);
}

TEST_F(Scaled, RunsOnIntoTheNextRowPastColumn319) {
    set_frame(4, 1, {1, 2, 3, 4});
    draw_scaled(318, 10, 4, 1);
    EXPECT_EQ(pixel(kPage0, 318, 10), 1);
    EXPECT_EQ(pixel(kPage0, 319, 10), 2);
    EXPECT_EQ(pixel(kPage0, 0, 11), 3);
    EXPECT_EQ(pixel(kPage0, 1, 11), 4);
}

// At its own size the scaled blit writes what the transparent put writes,
// ports included, and ignores the colour effect.
TEST_F(Scaled, AtItsOwnSizeMatchesTheTransparentPut) {
    set_frame(7, 5, pattern(7, 5));
    set_tint(100);
    draw_scaled(13, 7, 7, 5);
    const Planes scaled = Planes::now();
    const std::vector<uint8_t> scaled_masks = writes_to(0x3C5);
    Planes{}.store();
    clear_ports();
    draw(BLIT_IMAGE_TRANSPARENT, 13, 7);
    EXPECT_TRUE(planes_are(scaled));
    EXPECT_EQ(writes_to(0x3C5), scaled_masks);
}

// An output size of 0 would divide by 0 and end the game: it draws nothing.
TEST_F(Scaled, AnOutputSizeOfZeroDrawsNothing) {
    set_frame(4, 4, pattern(4, 4));
    const Planes before = Planes::now();
    for (const auto& [ow, oh] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
        clear_ports();
        draw_scaled(20, 20, static_cast<uint16_t>(ow), static_cast<uint16_t>(oh));
        EXPECT_TRUE(planes_are(before)) << ow << "x" << oh;
        EXPECT_TRUE(writes_to(0x3C5).empty()) << ow << "x" << oh;
    }
}

// The divisions keep the guard of every translated division: a column
// counter that a handler corrupts mid-row overflows the quotient.
TEST_F(Scaled, ACorruptedCounterEndsInTheDivideFault) {
    set_frame(4, 1, {1, 2, 3, 4});
    EXPECT_DEATH(
        {
            qxtest::ScriptedPoll poll;
            rt_poll_interval = rt_poll_countdown = 1;
            poll.at(1, [this](CpuRegs*, uint32_t) { rec().set(F::out_column, 0xFFFF); });
            draw_scaled(0, 0, 2, 1);
        },
        qxtest::re_escape("recomp fault 2 (div16) at image 15829"));
}

}  // namespace
}  // namespace blittest
