// The image puts: blit_image, blit_image_transparent and blit_image_second,
// by the top-left corner, a map mask write before every pixel written.
#include <gtest/gtest.h>

#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"
#include "tests/support/param_print.h"

namespace blittest {
namespace {

using qxtest::PrintTo;

using F = DrawPage;

class Image : public BlitTest {};

// Where the pixels of an image land: pixel i (value i + 1, row after row)
// in plane `planes[i]` at byte `bytes[i]`.
struct Placement {
    const char* name;
    uint16_t x, y, w, h;
    std::vector<int> planes;
    std::vector<uint16_t> bytes;
};

class ImagePlacement : public BlitTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(ImagePlacement, WalksTheMaskAcrossBytesAndRows) {
    const Placement& k = GetParam();
    std::vector<uint8_t> px(size_t{k.w} * k.h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i + 1);
    set_frame(k.w, k.h, px);
    draw(BLIT_IMAGE, k.x, k.y);
    for (size_t i = 0; i < px.size(); ++i) {
        EXPECT_EQ(g_vga.planes[k.planes[i]][k.bytes[i]], px[i]) << "pixel " << i;
    }
    std::vector<uint8_t> masks;
    for (size_t i = 0; i < px.size(); ++i) masks.push_back(static_cast<uint8_t>(0x11 << k.planes[i]));
    EXPECT_EQ(writes_to(0x3C5), masks);
    EXPECT_EQ(writes_to(0x3C4), std::vector<uint8_t>{0x02});
    EXPECT_EQ(rec().get(F::dst_row), static_cast<uint16_t>(k.bytes[0] + 80 * k.h));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePlacement,
                         ::testing::Values(
                             // Row start 801: planes 1, 2, 3 there, then planes 0, 1, 2 at 802.
                             Placement{"x5_y10", 5, 10, 6, 1, {1, 2, 3, 0, 1, 2}, {801, 801, 801, 802, 802, 802}},
                             // Every row starts again in plane 3, 80 bytes on.
                             Placement{"x3_two_rows", 3, 0, 3, 2, {3, 0, 1, 3, 0, 1}, {0, 1, 1, 80, 81, 81}},
                             // x = FFFEh: row start y * 80 + 3FFFh, first pixel in plane 2.
                             Placement{
                                 "x_FFFE", 0xFFFE, 2, 3, 1, {2, 3, 0}, {160 + 0x3FFF, 160 + 0x3FFF, 160 + 0x4000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Image, OpaqueWritesColourZeroTransparentSkipsIt) {
    Planes background;
    background.fill(0x33);
    background.store();
    set_frame(4, 1, {7, 0, 0, 9});
    draw(BLIT_IMAGE_TRANSPARENT, 100, 5);
    EXPECT_EQ(pixel(kPage0, 100, 5), 7);
    EXPECT_EQ(pixel(kPage0, 101, 5), 0x33);
    EXPECT_EQ(pixel(kPage0, 102, 5), 0x33);
    EXPECT_EQ(pixel(kPage0, 103, 5), 9);
    EXPECT_EQ(writes_to(0x3C5), (std::vector<uint8_t>{0x11, 0x88}));  // none for the zeros

    clear_ports();
    draw(BLIT_IMAGE, 100, 5);
    EXPECT_EQ(pixel(kPage0, 101, 5), 0);
    EXPECT_EQ(pixel(kPage0, 102, 5), 0);
    EXPECT_EQ(writes_to(0x3C5).size(), 4u);
}

TEST_F(Image, AllZeroTransparentImageWritesNoMask) {
    set_frame(5, 2, std::vector<uint8_t>(10, 0));
    const Planes before = Planes::now();
    draw(BLIT_IMAGE_TRANSPARENT, 21, 3);
    EXPECT_TRUE(planes_are(before));
    EXPECT_EQ(ports(), (std::vector<PortEvent>{{1, 0x3C4, 0x02}}));
    EXPECT_EQ(rec().get(F::vis_cols), 5);
    EXPECT_EQ(rec().get(F::vis_rows), 2);
    EXPECT_EQ(rec().get(F::row_plane_mask), 0x22);
    EXPECT_EQ(rec().get(F::dst_row), 3 * 80 + 5 + 2 * 80);
}

// The clip window does not apply: rows 190 to 209 all land, the last ten
// below the 200-row page.
TEST_F(Image, IsNotClipped) {
    set_clip(0, 320, 0, 200);
    set_frame(8, 20, pattern(8, 20));
    Planes want = Planes::now();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 8; ++x) want.pixel(kPage0, 50 + x, 190 + y) = frame_pixels[y * 8 + x];
    }
    draw(BLIT_IMAGE, 50, 190);
    EXPECT_TRUE(planes_are(want));
}

TEST_F(Image, WholePictureIntoTheBackgroundArea) {
    std::vector<uint8_t> px(320 * 200);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + i / 320);
    set_frame(320, 200, px);
    set_page(kBackground);
    Planes want = Planes::now();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) want.pixel(kBackground, x, y) = px[static_cast<size_t>(y * 320 + x)];
    }
    draw(BLIT_IMAGE, 0, 0);
    EXPECT_TRUE(planes_are(want));  // plane offsets 8000h-BE7Fh, nothing else
}

// A 0 count would run 65536 times over the segment: such a frame draws
// nothing, and the entry returns as usual.
struct EmptyCase {
    uint16_t entry;
    uint16_t w, h;
};

std::ostream& operator<<(std::ostream& os, const EmptyCase& c) {
    return os << std::hex << c.entry << " " << std::dec << c.w << "x" << c.h;
}

class EmptyImage : public BlitTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyImage, DrawsNothing) {
    use_program("prolog", 0x0E50);
    const EmptyCase& k = GetParam();
    set_frame(k.w, k.h, std::vector<uint8_t>(16, 5));
    const Planes before = Planes::now();
    draw(k.entry, 40, 40);
    EXPECT_TRUE(planes_are(before));
    EXPECT_TRUE(writes_to(0x3C5).empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, EmptyImage,
                         ::testing::Values(EmptyCase{BLIT_IMAGE, 0, 4}, EmptyCase{BLIT_IMAGE, 4, 0},
                                           EmptyCase{BLIT_IMAGE_TRANSPARENT, 0, 4},
                                           EmptyCase{BLIT_IMAGE_TRANSPARENT, 4, 0}, EmptyCase{BLIT_IMAGE_SECOND, 0, 4},
                                           EmptyCase{BLIT_IMAGE_SECOND, 4, 0}));

// The exclusive-or put reads through the adapter with the read map select
// at plane 0: a pixel of another plane is combined with plane 0's byte.
TEST_F(Image, SecondPutXorsWithThePlaneThatTheReadMapNames) {
    use_program("prolog", 0x0E50);
    g_vga.planes[0][10 * 80 + 10] = 0x03;  // pixel (40, 10)
    g_vga.planes[1][10 * 80 + 10] = 0x70;  // pixel (41, 10)
    g_vga.planes[2][10 * 80 + 10] = 0x70;  // pixel (42, 10)
    set_frame(3, 1, {0, 5, 0});
    draw(BLIT_IMAGE_SECOND, 40, 10);
    EXPECT_EQ(pixel(kPage0, 41, 10), 0x06);  // 03h from plane 0, not 70h
    EXPECT_EQ(pixel(kPage0, 42, 10), 0x70);
    EXPECT_EQ(writes_to(0x3C5), std::vector<uint8_t>{0x22});

    set_frame(1, 1, {5});
    draw(BLIT_IMAGE_SECOND, 40, 10);
    EXPECT_EQ(pixel(kPage0, 40, 10), 0x06);
}

}  // namespace
}  // namespace blittest
