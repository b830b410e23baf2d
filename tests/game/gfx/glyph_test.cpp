// gfx_put_glyph16, gfx_put_glyph8x16 and gfx_put_glyph8: where the pixels
// land, the rows cut by the clip window, the map mask writes, the modes.
#include <gtest/gtest.h>

#include <map>

#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/param_print.h"

namespace gfxtest {
namespace {

using qxtest::PrintTo;

using F = DrawPage;

// A glyph of varied rows: no two alike, both halves of the 16-pixel cell
// different, some rows empty or full.
std::vector<uint8_t> varied_glyph(int bytes) {
    std::vector<uint8_t> g(static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
        g[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 5 == 2 ? 0 : i % 7 == 4 ? 0xFF : 0x81 ^ (i * 0x3B));
    return g;
}

struct Shape {
    uint16_t entry;
    int width;       // pixels a row
    int rows;        // rows of the glyph
    bool uses_mode;  // the colour's high byte chooses opaque
};
constexpr Shape kGlyph16{GFX_PUT_GLYPH16, 16, 16, false};
constexpr Shape kGlyph8x16{GFX_PUT_GLYPH8X16, 8, 16, true};
constexpr Shape kGlyph8{GFX_PUT_GLYPH8, 8, 8, true};

// A byte that lands outside the VGA window, in memory.
struct MemByte {
    uint32_t linear;
    uint8_t value;
};

// The picture of glyph rows first..first+count-1 at (x, y): pixel i of
// glyph row g at page row y + g, offset 80 * (y + g) + (x >> 2) +
// ((x & 3) + i) / 4 of the page's segment (16-bit) in plane (x + i) & 3.
// Offsets that take the linear address past the window give memory bytes,
// where the planes of one offset fall on one byte.
std::vector<MemByte> paint(Planes& want, uint16_t page, const Shape& s, const std::vector<uint8_t>& glyph, uint16_t x,
                           uint16_t y, int first, int count, uint16_t colour) {
    std::vector<MemByte> memory;
    const int per_row = s.width / 8;
    const bool opaque = s.uses_mode && (colour >> 8) != 0;
    for (int g = first; g < first + count; ++g) {
        // In the routine's order (a later byte at the same address in
        // memory wins): column step by column step, left half first.
        for (int n = 0; n < s.width; ++n) {
            const int i = n / per_row + 8 * (n % per_row);
            const uint8_t byte = glyph[static_cast<size_t>(g * per_row + i / 8)];
            const bool set = byte & (0x80 >> (i % 8));
            if (!set && !opaque) continue;
            const auto off = static_cast<uint16_t>(80 * (y + g) + (x >> 2) + (((x & 3) + i) >> 2));
            const uint32_t linear = page * 16u + off;
            const auto v = set ? static_cast<uint8_t>(colour) : uint8_t{0};
            if (linear < 0xB0000) {
                want.at((x + i) & 3, static_cast<uint16_t>(linear - 0xA0000)) = v;
            } else {
                memory.push_back({linear, v});
            }
        }
    }
    return memory;
}

struct GlyphCase {
    const char* name;
    Shape shape;
    uint16_t x, y, colour;
    uint16_t clip_top, clip_bottom;
    int first, count;              // glyph rows drawn
    uint16_t cut_top, cut_bottom;  // as stored (the 8x8 glyph stores none)
};

class Glyphs : public GfxTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(Glyphs, DrawsTheRowsInsideTheWindow) {
    const GlyphCase& c = GetParam();
    const std::vector<uint8_t> glyph = varied_glyph(c.shape.rows * c.shape.width / 8);
    set_glyph(glyph);
    set_page(kPage1);
    set_clip_rows(c.clip_top, c.clip_bottom);
    rec().set(F::cut_top, 0x7777);
    rec().set(F::cut_bottom, 0x7777);
    fill_planes_with_pattern();
    Planes want = Planes::now();
    const std::vector<MemByte> memory = paint(want, kPage1, c.shape, glyph, c.x, c.y, c.first, c.count, c.colour);
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.BP = 0xBBBB;
    r.ES = 0x4444;
    glyph_call(c.shape.entry, {c.x, c.y, c.colour, kGlyphOff, kGlyphSeg});

    EXPECT_TRUE(planes_are(want));
    std::map<uint32_t, uint8_t> last;  // the last byte written at each address
    for (const MemByte& b : memory) last[b.linear] = b.value;
    for (const auto& [linear, value] : last) EXPECT_EQ(ram[linear], value) << std::hex << linear;
    if (c.shape.rows == 16) {
        EXPECT_EQ(rec().get(F::cut_top), c.cut_top);
        EXPECT_EQ(rec().get(F::cut_bottom), c.cut_bottom);
    }
    EXPECT_EQ(writes_to(0x3C5).size(), static_cast<size_t>(8 * c.count));
    EXPECT_EQ(writes_to(0x3C4), c.count ? std::vector<uint8_t>{0x02} : std::vector<uint8_t>{});
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.ES, 0x4444);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Glyphs,
    ::testing::Values(
        // The 16x16 cell against a window of rows 20-119, unsigned.
        GlyphCase{"Cell16AtTheTop", kGlyph16, 101, 20, 0x0005, 20, 120, 0, 16, 0, 0},
        GlyphCase{"Cell16LastRowOnTheTop", kGlyph16, 101, 5, 0x0005, 20, 120, 15, 1, 15, 0},
        GlyphCase{"Cell16AboveTheTop", kGlyph16, 101, 4, 0x0005, 20, 120, 0, 0, 16, 0},
        GlyphCase{"Cell16EndsAtTheBottom", kGlyph16, 101, 104, 0x0005, 20, 120, 0, 16, 0, 0},
        GlyphCase{"Cell16FirstRowAboveTheBottom", kGlyph16, 101, 119, 0x0005, 20, 120, 0, 1, 0, 15},
        GlyphCase{"Cell16AtTheBottom", kGlyph16, 101, 120, 0x0005, 20, 120, 0, 0, 0, 16},
        GlyphCase{"Cell16FarBelow", kGlyph16, 101, 0xFFEF, 0x0005, 20, 120, 0, 0, 0, 0xFF87},
        // y + 16 wraps: nothing is cut, the rows above row 0 land at the
        // end of the page's segment.
        GlyphCase{"Cell16Wrapped", kGlyph16, 101, 0xFFF0, 0x0005, 20, 120, 0, 16, 0, 0},
        GlyphCase{"Cell16WindowOfFewRows", kGlyph16, 101, 30, 0x0005, 33, 40, 3, 7, 3, 6},
        GlyphCase{"Cell16SpillsIntoTheNextRow", kGlyph16, 312, 50, 0x0005, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Cell16PlaneZero", kGlyph16, 100, 50, 0x0005, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Cell16PlaneThree", kGlyph16, 103, 50, 0x0005, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Cell16HighByteIgnored", kGlyph16, 101, 50, 0x0105, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Cell16ColourZero", kGlyph16, 101, 50, 0x0000, 0, 200, 0, 16, 0, 0},
        // The 8x16 glyph: the same rows, two modes.
        GlyphCase{"Glyph8x16Transparent", kGlyph8x16, 101, 50, 0x0005, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Glyph8x16Opaque", kGlyph8x16, 101, 50, 0x0105, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Glyph8x16OpaqueColourZero", kGlyph8x16, 101, 50, 0x0100, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Glyph8x16TransparentColourZero", kGlyph8x16, 101, 50, 0x0000, 0, 200, 0, 16, 0, 0},
        GlyphCase{"Glyph8x16AtTheBottom", kGlyph8x16, 316, 185, 0x0105, 0, 200, 0, 15, 0, 1},
        GlyphCase{"Glyph8x16LastRowOnTheTop", kGlyph8x16, 101, 5, 0x0005, 20, 120, 15, 1, 15, 0},
        GlyphCase{"Glyph8x16AboveTheTop", kGlyph8x16, 101, 4, 0x0105, 20, 120, 0, 0, 16, 0},
        GlyphCase{"Glyph8x16Below", kGlyph8x16, 101, 200, 0x0105, 0, 200, 0, 0, 0, 16},
        GlyphCase{"Glyph8x16Wrapped", kGlyph8x16, 101, 0xFFF8, 0x0105, 20, 120, 0, 16, 0, 0},
        // An empty or inverted window leaves 16 - both counts at 0 or
        // below: the counts are stored, nothing is drawn, no port written.
        GlyphCase{"Cell16InvertedWindow", kGlyph16, 101, 40, 0x0005, 50, 45, 0, 0, 10, 11},
        GlyphCase{"Cell16EmptyWindow", kGlyph16, 101, 42, 0x0005, 50, 50, 0, 0, 8, 8},
        GlyphCase{"Glyph8x16InvertedWindow", kGlyph8x16, 101, 40, 0x0105, 50, 45, 0, 0, 10, 11},
        GlyphCase{"Glyph8x16EmptyWindow", kGlyph8x16, 101, 42, 0x0105, 50, 50, 0, 0, 8, 8},
        // The 8x8 glyph reads no clip field.
        GlyphCase{"Glyph8Transparent", kGlyph8, 101, 5, 0x0005, 20, 120, 0, 8, 0, 0},
        GlyphCase{"Glyph8Opaque", kGlyph8, 103, 5, 0x0105, 20, 120, 0, 8, 0, 0},
        GlyphCase{"Glyph8PastThePicture", kGlyph8, 100, 193, 0x0105, 0, 200, 0, 8, 0, 0},
        GlyphCase{"Glyph8OffsetWraps", kGlyph8, 100, 819, 0x0105, 0, 200, 0, 8, 0, 0},
        GlyphCase{"Glyph8SpillsIntoTheNextRow", kGlyph8, 316, 50, 0x0005, 0, 200, 0, 8, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaskRun {
    uint16_t entry, x;
    std::vector<uint8_t> masks;  // the map mask writes of one row
};
std::ostream& operator<<(std::ostream& os, const MaskRun& c) { return os << "entry " << c.entry << ", x " << c.x; }

class MaskRuns : public GfxTest, public ::testing::WithParamInterface<MaskRun> {};

// One mask write per pixel (per column step of the 16-pixel cell), also for
// pixels not drawn; an empty glyph writes them all and no pixel.
TEST_P(MaskRuns, EveryPixelWritesItsMask) {
    const MaskRun& c = GetParam();
    set_glyph(std::vector<uint8_t>(32, 0));
    fill_planes_with_pattern();
    const Planes before = Planes::now();
    set_clip_rows(0, 51);  // one row
    glyph_call(c.entry, {c.x, 50, 0x0005, kGlyphOff, kGlyphSeg});
    std::vector<uint8_t> masks = writes_to(0x3C5);
    if (c.entry == GFX_PUT_GLYPH8) masks.resize(8);  // the 8x8 glyph draws all its rows
    EXPECT_EQ(masks, c.masks);
    EXPECT_TRUE(planes_are(before));
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], c.masks.back());
}

INSTANTIATE_TEST_SUITE_P(
    Planes, MaskRuns,
    ::testing::Values(MaskRun{GFX_PUT_GLYPH16, 100, {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
                      MaskRun{GFX_PUT_GLYPH16, 103, {0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44}},
                      MaskRun{GFX_PUT_GLYPH8X16, 100, {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
                      MaskRun{GFX_PUT_GLYPH8X16, 103, {0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44}},
                      MaskRun{GFX_PUT_GLYPH8, 100, {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
                      MaskRun{GFX_PUT_GLYPH8, 103, {0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44}}));

// The worked examples: the first row's offset and mask as the first poll
// sees them, and the offset left at the return.
struct Worked {
    uint16_t entry;
    uint16_t clip_top;
    uint16_t first_row, at_return;
};
std::ostream& operator<<(std::ostream& os, const Worked& c) {
    return os << "entry " << c.entry << ", clip top " << c.clip_top;
}

class WorkedExamples : public GfxTest, public ::testing::WithParamInterface<Worked> {};

TEST_P(WorkedExamples, At101By5) {
    const Worked& c = GetParam();
    set_glyph(varied_glyph(32));
    set_clip_rows(c.clip_top, 200);
    rt_poll_interval = rt_poll_countdown = 1;
    qxtest::ScriptedPoll poll;
    uint16_t first = 0;
    uint8_t mask = 0;
    poll.at(1, [&](CpuRegs*, uint32_t) {
        first = rec().get(F::dst_row);
        mask = rec().get(F::row_plane_mask);
    });
    glyph_call(c.entry, {101, 5, 0x0005, kGlyphOff, kGlyphSeg});
    EXPECT_EQ(first, c.first_row);
    EXPECT_EQ(mask, 0x22);
    EXPECT_EQ(rec().get(F::dst_row), c.at_return);
}

INSTANTIATE_TEST_SUITE_P(Cells, WorkedExamples,
                         ::testing::Values(Worked{GFX_PUT_GLYPH16, 8, 0x0299, 0x0299 + 13 * 80},
                                           Worked{GFX_PUT_GLYPH8X16, 0, 0x01A9, 0x01A9 + 16 * 80},
                                           Worked{GFX_PUT_GLYPH8, 0, 0x01A9, 0x0429}));

// Cells at x, x + 8, x + 16 join without gap or overlap.
TEST_F(GfxTest, ConsecutiveCellsJoin) {
    set_glyph(std::vector<uint8_t>(16, 0xFF));
    for (uint16_t x : {101, 109, 117})
        glyph_call(GFX_PUT_GLYPH8X16, {x, 50, static_cast<uint16_t>(x & 0xFF), kGlyphOff, kGlyphSeg});
    for (int x = 100; x <= 125; ++x) {
        const uint8_t want = x < 101 || x > 124 ? 0 : x < 109 ? 101 : x < 117 ? 109 : 117;
        EXPECT_EQ(qxtest::page_pixel(0, x, 60), want) << x;
    }
}

}  // namespace
}  // namespace gfxtest
