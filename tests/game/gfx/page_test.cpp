// gfx_fill_page, gfx_toggle_draw_page, gfx_copy_page_latched and
// gfx_plot_pixel.
#include <gtest/gtest.h>

#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/param_print.h"

namespace gfxtest {
namespace {

using qxtest::PrintTo;

// stg1's copies.
constexpr uint16_t kFill = 0x08CF;
constexpr uint16_t kToggle = 0x0904;
constexpr uint16_t kLatched = 0x091E;
constexpr uint16_t kPlot = 0x087A;

class Fill : public GfxTest, public ::testing::WithParamInterface<uint16_t> {};

// All four planes of the page's 16000 bytes take the argument's low byte,
// even with one plane enabled at entry; the bytes past the picture and the
// other pages keep theirs.
TEST_P(Fill, WritesThePictureBytesOfAllFourPlanes) {
    const uint16_t page = GetParam();
    fill_planes_with_pattern();
    Planes want = Planes::now();
    for (int plane = 0; plane < 4; ++plane) {
        for (uint16_t off = 0; off < 16000; ++off)
            want.at(plane, static_cast<uint16_t>(Planes::page_of(page) + off)) = 0x34;
    }
    g_vga.seq[SEQ_MAP_MASK] = 0x01;
    set_page(page);
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.BP = 0xBBBB;
    r.DF = 1;
    screen_call(kFill, {0x1234});

    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(r.AX, 0x1234);
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.DX, 0x3C4);
    EXPECT_EQ(r.ES, module_abs());
    EXPECT_EQ(r.DF, 0);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
}

INSTANTIATE_TEST_SUITE_P(Pages, Fill, ::testing::Values(kPage0, kPage1));

struct ToggleCase {
    uint16_t before, after;
};
std::ostream& operator<<(std::ostream& os, const ToggleCase& c) { return os << "page " << c.before; }

class Toggle : public GfxTest, public ::testing::WithParamInterface<ToggleCase> {};

// page_seg XOR 0400h, written back whole; no port, and twice is none.
TEST_P(Toggle, SwitchesTheDrawPageAndNothingElse) {
    set_page(GetParam().before);
    const uint32_t writes = g_mem_writes;
    r.AX = 0xAAAA;
    r.CX = 0xCCCC;
    r.DX = 0xDDDD;
    screen_call(kToggle, {});
    EXPECT_EQ(rec().get(DrawPage::page_seg), GetParam().after);
    // The return address, BP, SI and DI, and both bytes of the word.
    EXPECT_EQ(g_mem_writes - writes, 4u + 6u + 2u);
    EXPECT_EQ(ports(), std::vector<qxtest::PortAccess>{});
    EXPECT_EQ(r.ES, module_abs());
    EXPECT_EQ(r.AX, 0xAAAA);
    EXPECT_EQ(r.CX, 0xCCCC);
    EXPECT_EQ(r.DX, 0xDDDD);
    screen_call(kToggle, {});
    EXPECT_EQ(rec().get(DrawPage::page_seg), GetParam().before);
}

INSTANTIATE_TEST_SUITE_P(Pages, Toggle,
                         ::testing::Values(ToggleCase{0xA000, 0xA400}, ToggleCase{0xA400, 0xA000},
                                           ToggleCase{0xA800, 0xAC00}, ToggleCase{0xA012, 0xA412}));

class Latched : public GfxTest {};

// Every byte moved carries four pixels: offsets 0-3E7Fh of each plane of
// the draw page become those of the source page; the rest stays. The
// write mode ends at 0 whatever it was, with bits 2-7 as they were.
TEST_F(Latched, CopiesThePictureThroughTheLatches) {
    fill_planes_with_pattern();
    Planes want = Planes::now();
    for (int plane = 0; plane < 4; ++plane) {
        for (uint16_t off = 0; off < 16000; ++off)
            want.at(plane, off) = want.at(plane, static_cast<uint16_t>(0x8000 + off));
    }
    g_vga.gc[GC_MODE] = 0x4A;  // write mode 2, read mode 1
    g_vga.seq[SEQ_MAP_MASK] = 0x03;
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    screen_call(kLatched, {kPicture});

    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x48);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(r.AX, 0xA048);
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.DX, 0x3CF);
    EXPECT_EQ(r.ES, kPage0);
    EXPECT_EQ(r.DF, 0);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(g_vga.latches[plane], want.at(plane, 0x8000 + 15999)) << plane;
    }
}

// A source outside the window loads no latch: every byte of the page
// receives the latches that the last read of the window left.
TEST_F(Latched, ASourceOutsideTheWindowSpreadsTheLatches) {
    fill_planes_with_pattern();
    Planes want = Planes::now();
    const uint8_t latches[4] = {0x11, 0x22, 0x33, 0x44};
    for (int plane = 0; plane < 4; ++plane) {
        g_vga.latches[plane] = latches[plane];
        for (uint16_t off = 0; off < 16000; ++off) want.at(plane, static_cast<uint16_t>(0x4000 + off)) = latches[plane];
    }
    set_page(kPage1);
    poke_bytes(0x5000, 0, std::vector<uint8_t>(16000, 0x99));
    screen_call(kLatched, {0x5000});
    EXPECT_TRUE(planes_are(want));
}

struct PlotCase {
    int16_t x;
    uint16_t y, colour;
    uint16_t page;
    uint16_t offset;  // in the plane
    uint8_t mask;
};

std::ostream& operator<<(std::ostream& os, const PlotCase& c) {
    return os << c.x << "," << c.y << " colour " << std::hex << c.colour << " page " << c.page << std::dec;
}

class Plot : public GfxTest, public ::testing::WithParamInterface<std::tuple<const char*, PlotCase>> {};

// One byte under a one-plane map mask; no clipping, the offset wraps.
TEST_P(Plot, OnePixelAtItsPlaneAndOffset) {
    const auto& [program, c] = GetParam();
    use_program(program);
    const uint16_t plot = std::string(program) == "epilog" ? 0x04D6 : kPlot;
    fill_planes_with_pattern();
    Planes want = Planes::now();
    const int plane = __builtin_ctz(c.mask);
    want.at(plane, c.offset) = static_cast<uint8_t>(c.colour);
    set_page(c.page);
    r.BX = 0xB0B0;
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    r.BP = 0xBBBB;
    screen_call(plot, {static_cast<uint16_t>(c.x), c.y, c.colour});

    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(outs(), (std::vector<qxtest::PortAccess>{{1, 0x3C4, 0x02}, {1, 0x3C5, c.mask}}));
    EXPECT_EQ(r.AX, c.mask << 8 | (c.colour & 0xFF));
    EXPECT_EQ(r.CX, c.x & 3);
    EXPECT_EQ(r.DX, 0x3C4);
    EXPECT_EQ(r.ES, c.page);
    EXPECT_EQ(r.BX, 0xB0B0);
    EXPECT_EQ(r.SI, 0x5151);
    EXPECT_EQ(r.DI, 0xD1D1);
    EXPECT_EQ(r.BP, 0xBBBB);
    EXPECT_EQ(r.DS, qxtest::kDataSeg);
}

INSTANTIATE_TEST_SUITE_P(Pixels, Plot,
                         ::testing::Combine(::testing::Values("stg1", "epilog"),
                                            ::testing::Values(PlotCase{0, 0, 0x0005, kPage0, 0x0000, 0x01},
                                                              PlotCase{319, 199, 0x0005, kPage0, 0x3E7F, 0x08},
                                                              PlotCase{6, 1, 0x0005, kPage0, 0x0051, 0x04},
                                                              PlotCase{320, 0, 0x0005, kPage0, 0x0050, 0x01},
                                                              PlotCase{-1, 0, 0x0005, kPage0, 0xFFFF, 0x08},
                                                              PlotCase{0, 820, 0x0005, kPage0, 0x0040, 0x01},
                                                              PlotCase{0, 0, 0x1234, kPage0, 0x0000, 0x01},
                                                              PlotCase{0, 0, 0x0005, kPage1, 0x4000, 0x01})));

struct PlotFrameCase {
    const char* program;
    uint16_t off;
    // The words the routine leaves below its saved BP, from BP-2 down: the
    // byte offset, the page, the mask (a byte: the word's high byte is
    // untouched), then the copy's other locals and the saved SI and DI;
    // what lies below them is untouched.
    std::vector<uint16_t> below_bp;
};

class PlotFrame : public GfxTest, public ::testing::WithParamInterface<PlotFrameCase> {};

// The stack below the caller's SP after the call shows the routine's
// frame: four local words, or three in the ending, which keeps x >> 2 in a
// register, with SI and DI saved right below them.
TEST_P(PlotFrame, LeavesItsLocalsAndSavedRegistersBelowBp) {
    const PlotFrameCase& c = GetParam();
    use_program(c.program);
    constexpr uint16_t kUntouched = 0xEEEE;
    constexpr uint16_t kArgs = 3 * 2, kReturn = 4;
    const auto bp = static_cast<uint16_t>(qxtest::kStackTop - kArgs - kReturn - 2);
    for (uint16_t at = bp - 32; at < bp; at += 2) poke16(qxtest::kStackSeg, at, kUntouched);
    set_page(kPage0);
    r.SI = 0x5151;
    r.DI = 0xD1D1;
    screen_call(c.off, {6, 1, 0x0005});
    for (size_t i = 0; i < c.below_bp.size(); ++i) {
        const auto at = static_cast<uint16_t>(bp - 2 * (i + 1));
        const uint16_t got = peek16(qxtest::kStackSeg, at);
        EXPECT_EQ(got, c.below_bp[i]) << "BP-" << 2 * (i + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, PlotFrame,
    ::testing::Values(PlotFrameCase{"stg1", kPlot, {0x0051, kPage0, 0xEE04, 0x0001, 0x5151, 0xD1D1, 0xEEEE}},
                      PlotFrameCase{"prolog", 0x04A3, {0x0051, kPage0, 0xEE04, 0x0001, 0x5151, 0xD1D1, 0xEEEE}},
                      PlotFrameCase{"epilog", 0x04D6, {0x0051, kPage0, 0xEE04, 0x5151, 0xD1D1, 0xEEEE}}));

// In write mode 1 the byte carries no colour: the plane takes its latch.
TEST_F(GfxTest, PlotInWriteModeOneStoresTheLatch) {
    g_vga.gc[GC_MODE] = 0x41;
    g_vga.latches[2] = 0x5A;
    screen_call(kPlot, {6, 1, 0x0077});
    EXPECT_EQ(g_vga.planes[2][0x0051], 0x5A);
}

}  // namespace
}  // namespace gfxtest
