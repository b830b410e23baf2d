// The prolog's glyph blits into its byte-per-pixel buffer.
#include <gtest/gtest.h>

#include "tests/game/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using F = DrawPage;

constexpr uint16_t kBufferSeg = 0x5000;
constexpr uint16_t kBufferOff = 0x0100;

class Linear : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        use_program("prolog");
        rec().set(F::glyph_buffer, FarPtr{kBufferOff, kBufferSeg});
        rec().set(F::cut_top, 0);
        rec().set(F::cut_bottom, 0);
        poke_bytes(kBufferSeg, kBufferOff, std::vector<uint8_t>(kBufferBytes, 0xEE));
    }

    // Calls the entry; gives the stride slot as the routine left it.
    uint16_t draw(uint16_t entry, uint16_t x, uint16_t y, uint16_t colour, uint16_t stride) {
        glyph_call(entry, {x, y, colour, kGlyphOff, kGlyphSeg, stride});
        return peek16(qxtest::kStackSeg, qxtest::kStackTop - 2);
    }
    std::vector<uint8_t> buffer() const { return peek_bytes(kBufferSeg, kBufferOff, kBufferBytes); }

    // Row r of a glyph `width` pixels wide (1 or 2 bytes a row) at x,
    // rows `stride` apart; clear bits as `clear` (-1: left alone).
    std::vector<uint8_t> picture(const std::vector<uint8_t>& glyph, int width, int rows, uint16_t x, uint16_t stride,
                                 uint8_t colour, int clear) const {
        std::vector<uint8_t> b(kBufferBytes, 0xEE);
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < width; ++i) {
                const bool set = glyph[static_cast<size_t>(row * width / 8 + i / 8)] & (0x80 >> (i % 8));
                const size_t at = x + static_cast<size_t>(row) * stride + static_cast<size_t>(i);
                if (set) {
                    b[at] = colour;
                } else if (clear >= 0) {
                    b[at] = static_cast<uint8_t>(clear);
                }
            }
        }
        return b;
    }

    static constexpr size_t kBufferBytes = 1024;
    const std::vector<uint8_t> glyph16 = [] {
        std::vector<uint8_t> g(32);
        for (int i = 0; i < 32; ++i) g[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA5 ^ (i * 0x1D));
        return g;
    }();
};

// Every pixel of the 16-pixel cell is written, clear bits as 0, whatever the
// colour's high byte; y plays no part; the stride slot is lowered by 8.
TEST_F(Linear, SixteenPixelCellIsOpaque) {
    set_glyph(glyph16);
    const std::vector<uint8_t> want = picture(glyph16, 16, 16, 3, 40, 0x05, 0);
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.ES = 0x4444;
    r.BP = 0xBBBB;
    EXPECT_EQ(draw(GFX_PUT_GLYPH16X16_LINEAR, 3, 77, 0x0005, 40), 32);
    EXPECT_EQ(buffer(), want);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.ES, 0x4444);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
    draw(GFX_PUT_GLYPH16X16_LINEAR, 3, 5000, 0x0105, 40);
    EXPECT_EQ(buffer(), want);
}

// A one-character Korean line: stride 16, row r on bytes 16r to 16r + 15.
TEST_F(Linear, OneKoreanCharacterLine) {
    set_glyph(glyph16);
    draw(GFX_PUT_GLYPH16X16_LINEAR, 0, 0, 0x0009, 16);
    EXPECT_EQ(buffer(), picture(glyph16, 16, 16, 0, 16, 0x09, 0));
}

// The rows are those that the last clipped blit left uncut, from glyph
// row 0 on: a stale cut of 3 draws glyph rows 0-12 on buffer rows 0-12.
TEST_F(Linear, StaleCutsShortenTheCellWithoutShiftingIt) {
    set_glyph(glyph16);
    rec().set(F::cut_top, 3);
    draw(GFX_PUT_GLYPH16X16_LINEAR, 0, 0, 0x0009, 24);
    EXPECT_EQ(buffer(), picture(glyph16, 16, 13, 0, 24, 0x09, 0));
}

// Cuts of 16 rows or more together draw nothing (the row count would wrap
// and run on over 65,536 rows of the stride); the stride slot still moves.
TEST_F(Linear, CutsOfSixteenRowsOrMoreDrawNothing) {
    set_glyph(glyph16);
    for (auto [top, bottom] : {std::pair<uint16_t, uint16_t>{16, 0}, {10, 6}, {9, 9}, {0, 0xFFFF}, {0x8000, 0x10}}) {
        rec().set(F::cut_top, top);
        rec().set(F::cut_bottom, bottom);
        EXPECT_EQ(draw(GFX_PUT_GLYPH16X16_LINEAR, 0, 0, 0x0009, 16), 8) << top << "/" << bottom;
        EXPECT_EQ(buffer(), std::vector<uint8_t>(kBufferBytes, 0xEE));
    }
}

struct Mode8 {
    uint16_t colour;
    int clear;  // what clear bits become, -1 left alone
};
std::ostream& operator<<(std::ostream& os, const Mode8& c) {
    return os << "colour " << c.colour << ", clear " << c.clear;
}

class Linear8 : public Linear, public ::testing::WithParamInterface<Mode8> {};

// 16 rows whatever the cuts; the colour's high byte chooses opaque.
TEST_P(Linear8, EightPixelGlyphInItsMode) {
    set_glyph(std::vector<uint8_t>(glyph16.begin(), glyph16.begin() + 16));
    rec().set(F::cut_top, 5);
    EXPECT_EQ(draw(GFX_PUT_GLYPH8X16_LINEAR, 12, 3, GetParam().colour, 16), 8);
    EXPECT_EQ(buffer(), picture(glyph16, 8, 16, 12, 16, static_cast<uint8_t>(GetParam().colour), GetParam().clear));
}

INSTANTIATE_TEST_SUITE_P(Modes, Linear8, ::testing::Values(Mode8{0x0005, -1}, Mode8{0x0105, 0}, Mode8{0xFF00, 0}));

// Stride 8: the gap is 0, the 16 rows are 16 runs of 8 bytes one after the
// other; a cell past the row's end runs on into the next row.
TEST_F(Linear, RowsRunOn) {
    set_glyph(std::vector<uint8_t>(glyph16.begin(), glyph16.begin() + 16));
    draw(GFX_PUT_GLYPH8X16_LINEAR, 0, 0, 0x0107, 8);
    EXPECT_EQ(buffer(), picture(glyph16, 8, 16, 0, 8, 0x07, 0));
    draw(GFX_PUT_GLYPH8X16_LINEAR, 20, 0, 0x0107, 24);  // columns 20-27 of 24-byte rows
    EXPECT_EQ(buffer(), [&] {
        std::vector<uint8_t> b = picture(glyph16, 8, 16, 0, 8, 0x07, 0);
        const std::vector<uint8_t> second = picture(glyph16, 8, 16, 20, 24, 0x07, 0);
        for (size_t i = 0; i < b.size(); ++i) {
            if (second[i] != 0xEE) b[i] = second[i];
        }
        return b;
    }());
}

}  // namespace
}  // namespace gfxtest
