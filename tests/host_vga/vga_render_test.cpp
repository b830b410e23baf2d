// The displayed frame as host pixels.
#include <vector>

#include "tests/host_vga/fixture.h"

namespace qxtest {
namespace {

class VgaRender : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        vga_qxr_set_mode_y(&g_vga);
        // A DAC where every component tells the entry apart.
        port_out8(0x3C8, 0);
        for (int i = 0; i < 256; ++i) {
            port_out8(0x3C9, static_cast<uint8_t>(i & 0x3F));
            port_out8(0x3C9, static_cast<uint8_t>(i >> 2));
            port_out8(0x3C9, static_cast<uint8_t>(0x3F - (i & 0x3F)));
        }
    }

    static uint32_t argb_of(int index) {
        auto widen = [](int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        return 0xFF000000u | widen(index & 0x3F) << 16 | widen(index >> 2) << 8 | widen(0x3F - (index & 0x3F));
    }

    // The pattern drawn into a page: differs in every plane, column and row.
    static uint8_t pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13 + (x >> 5)); }

    // Draws the pattern into the page at plane offset `page` the way the game
    // does: one plane at a time through the map mask, write mode 0.
    static void draw_pattern(uint16_t page) {
        for (int p = 0; p < 4; ++p) {
            seq(SEQ_MAP_MASK, static_cast<uint8_t>(1 << p));
            for (int y = 0; y < 200; ++y) {
                for (int x = p; x < 320; x += 4) {
                    poke(static_cast<uint16_t>(page + y * 80 + x / 4), pattern(x, y));
                }
            }
        }
        seq(SEQ_MAP_MASK, 0x0F);
    }

    static std::vector<uint32_t> render(int pitch, int rows = 200) {
        std::vector<uint32_t> out(static_cast<size_t>(pitch * rows), 0xDEADBEEF);
        vga_render_argb(&g_vga, out.data(), pitch);
        return out;
    }
};

TEST_F(VgaRender, UnchainedPageMatchesPixelForPixel) {
    draw_pattern(0x4000);
    crtc(CRTC_START_HI, 0x40);
    crtc(CRTC_START_LO, 0x00);
    const std::vector<uint32_t> out = render(320);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (out[static_cast<size_t>(y * 320 + x)] != argb_of(pattern(x, y)) && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(page_pixel(0x4000, 17, 33), pattern(17, 33));
}

TEST_F(VgaRender, ColourTableWidensSixBitComponents) {
    const uint8_t entry[3] = {0x3F, 0x20, 0x01};
    port_out8(0x3C8, 9);
    for (uint8_t c : entry) port_out8(0x3C9, c);
    page_pixel(0, 0, 0) = 9;
    EXPECT_EQ(render(320)[0], 0xFFFF8204u);
}

TEST_F(VgaRender, PixelMaskAppliesBeforeTheLookup) {
    page_pixel(0, 5, 0) = 0xAB;
    port_out8(0x3C6, 0x0F);
    EXPECT_EQ(render(320)[5], argb_of(0x0B));
    std::vector<uint8_t> indexed(320 * 200, 0xEE);
    vga_render_indexed(&g_vga, indexed.data(), 320);
    EXPECT_EQ(indexed[5], 0x0B);
    EXPECT_EQ(indexed[6], 0x00);
}

TEST_F(VgaRender, StartAddressWrapsInThePlane) {
    crtc(CRTC_START_HI, 0xFF);
    crtc(CRTC_START_LO, 0xF0);  // FFF0h: row 0 runs to FFFFh, then wraps
    page_pixel(0xFFF0, 0, 0) = 1;
    page_pixel(0xFFF0, 63, 0) = 2;  // offset FFFFh, plane 3
    page_pixel(0xFFF0, 64, 0) = 3;  // offset 0000h, plane 0
    page_pixel(0xFFF0, 1, 1) = 4;   // offset 0040h, plane 1
    const std::vector<uint32_t> out = render(320);
    EXPECT_EQ(out[0], argb_of(1));
    EXPECT_EQ(out[63], argb_of(2));
    EXPECT_EQ(out[64], argb_of(3));
    EXPECT_EQ(out[321], argb_of(4));
    EXPECT_EQ(g_vga.planes[0][0x0000], 3);
}

TEST_F(VgaRender, RowStrideFollowsTheOffsetRegister) {
    crtc(CRTC_OFFSET, 0x50);  // 160 bytes a row: a 640-pixel virtual page
    g_vga.planes[2][160 * 3 + 10] = 0x44;
    EXPECT_EQ(render(320)[3 * 320 + 42], argb_of(0x44));
}

TEST_F(VgaRender, NarrowPitchCutsRows) {
    draw_pattern(0);
    for (int pitch : {100, 98}) {
        SCOPED_TRACE(pitch);
        const std::vector<uint32_t> out = render(pitch);
        for (int y : {0, 1, 199}) {
            for (int x : {0, 3, pitch - 2, pitch - 1}) {
                EXPECT_EQ(out[static_cast<size_t>(y * pitch + x)], argb_of(pattern(x, y))) << x << "," << y;
            }
        }
    }
}

TEST_F(VgaRender, SingleScanShowsFourHundredRows) {
    crtc(CRTC_MAX_SCANLINE, 0x00);
    ASSERT_EQ(vga_height(&g_vga), 400);
    page_pixel(0, 2, 399) = 0x12;
    std::vector<uint32_t> out(320 * 480, 0);
    vga_render_argb(&g_vga, out.data(), 320);
    EXPECT_EQ(out[399 * 320 + 2], argb_of(0x12));
    EXPECT_EQ(out[400 * 320 + 2], 0u) << "nothing past the displayed height";
}

TEST_F(VgaRender, ChainedFrameRendersTheSameWay) {
    vga_set_mode13(&g_vga);
    for (int n = 0; n < 320 * 200; ++n) poke(static_cast<uint16_t>(n), pattern(n % 320, n / 320));
    const std::vector<uint32_t> out = render(320);
    for (int n : {0, 1, 2, 3, 4, 319, 320, 12345, 63999}) {
        EXPECT_EQ(out[static_cast<size_t>(n)], argb_of(pattern(n % 320, n / 320))) << n;
    }
}

}  // namespace
}  // namespace qxtest
