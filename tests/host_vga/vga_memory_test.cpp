// Processor reads and writes of the A0000h window, plane by plane.
#include <array>

#include "tests/host_vga/fixture.h"
#include "tests/support/param_print.h"

namespace qxtest {
namespace {

using qxtest::PrintTo;

using Planes = std::array<uint8_t, 4>;

class VgaMemory : public DeviceTest {
protected:
    static constexpr uint16_t kLatchAt = 0x0100;  // holds the latch pattern
    static constexpr uint16_t kTarget = 0x0200;   // written by the cases
    static constexpr Planes kLatches = {0x0F, 0xF0, 0x33, 0xCC};

    void SetUp() override {
        DeviceTest::SetUp();
        vga_qxr_set_mode_y(&g_vga);
        for (int i = 0; i < 4; ++i) {
            g_vga.planes[i][kLatchAt] = kLatches[static_cast<size_t>(i)];
            g_vga.planes[i][kTarget] = 0xEE;
        }
    }
    static Planes planes_at(uint16_t off) { return {plane(0, off), plane(1, off), plane(2, off), plane(3, off)}; }
};

TEST_F(VgaMemory, ChainedWriteLandsInOnePlaneAndReadsBackBothWays) {
    vga_reset(&g_vga);  // mode 13h: chain-4
    poke(0x0005, 0x5A);
    EXPECT_EQ(planes_at(0x0001), (Planes{0x00, 0x5A, 0x00, 0x00}));
    EXPECT_EQ(plane(1, 0x0005), 0x00);
    EXPECT_EQ(peek(0x0005), 0x5A);
    EXPECT_EQ(peek(0x0004), 0x00);

    seq(SEQ_MEMORY_MODE, 0x06);  // unchained
    gc(GC_READ_MAP, 1);
    EXPECT_EQ(peek(0x0001), 0x5A);
    gc(GC_READ_MAP, 0);
    EXPECT_EQ(peek(0x0001), 0x00);
}

TEST_F(VgaMemory, ChainedWriteHonoursTheMapMask) {
    vga_reset(&g_vga);
    seq(SEQ_MAP_MASK, 0x0D);  // plane 1 off
    poke(0x0005, 0x5A);
    poke(0x0006, 0x6B);
    EXPECT_EQ(planes_at(0x0001), (Planes{0x00, 0x00, 0x6B, 0x00}));
}

TEST_F(VgaMemory, ChainedReadIgnoresReadModeAndReadMap) {
    vga_reset(&g_vga);
    g_vga.planes[2][0x0010] = 0xAB;
    gc(GC_MODE, 0x48);  // read mode 1
    gc(GC_READ_MAP, 3);
    gc(GC_COLOR_DONT_CARE, 0x0F);
    EXPECT_EQ(peek(0x0042), 0xAB);
    EXPECT_EQ(g_vga.latches[2], 0xAB);
}

struct WriteCase {
    const char* name;
    uint8_t mode;       // graphics 05h
    uint8_t rotate;     // graphics 03h
    uint8_t set_reset;  // graphics 00h
    uint8_t enable;     // graphics 01h
    uint8_t bit_mask;   // graphics 08h
    uint8_t map_mask;   // sequencer 02h
    uint8_t value;
    Planes expect;  // at the target; untouched planes keep EEh
};

// Latches: 0Fh, F0h, 33h, CCh.
const WriteCase kWriteCases[] = {
    {"mode0_plain", 0, 0x00, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
    {"mode0_map_mask", 0, 0x00, 0x0, 0x0, 0xFF, 0x5, 0xA5, {0xA5, 0xEE, 0xA5, 0xEE}},
    {"mode0_bit_mask", 0, 0x00, 0x0, 0x0, 0x0F, 0xF, 0xA5, {0x05, 0xF5, 0x35, 0xC5}},
    {"mode0_set_reset", 0, 0x00, 0x5, 0x3, 0xFF, 0xF, 0xA5, {0xFF, 0x00, 0xA5, 0xA5}},
    {"mode0_set_reset_off_plane", 0, 0x00, 0xF, 0xC, 0xFF, 0x3, 0xA5, {0xA5, 0xA5, 0xEE, 0xEE}},
    {"mode0_rotate", 0, 0x04, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode0_and", 0, 0x08, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0x05, 0xA0, 0x21, 0x84}},
    {"mode0_or", 0, 0x10, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0xAF, 0xF5, 0xB7, 0xED}},
    {"mode0_xor", 0, 0x18, 0x0, 0x0, 0xFF, 0xF, 0xA5, {0xAA, 0x55, 0x96, 0x69}},
    {"mode0_xor_bit_mask", 0, 0x18, 0x0, 0x0, 0xF0, 0xF, 0xA5, {0xAF, 0x50, 0x93, 0x6C}},
    {"mode0_set_reset_or", 0, 0x10, 0x1, 0x3, 0xFF, 0xF, 0xA5, {0xFF, 0xF0, 0xB7, 0xED}},
    {"mode1_copies_latches", 1, 0x18, 0x0, 0x0, 0x00, 0xF, 0xA5, {0x0F, 0xF0, 0x33, 0xCC}},
    {"mode1_map_mask", 1, 0x00, 0x0, 0x0, 0xFF, 0x3, 0xA5, {0x0F, 0xF0, 0xEE, 0xEE}},
    {"mode2_colour", 2, 0x00, 0x0, 0x0, 0xFF, 0xF, 0x06, {0x00, 0xFF, 0xFF, 0x00}},
    {"mode2_bit_mask", 2, 0x00, 0x0, 0x0, 0x3C, 0xF, 0x06, {0x03, 0xFC, 0x3F, 0xC0}},
    {"mode2_ignores_rotate", 2, 0x01, 0x0, 0x0, 0xFF, 0xF, 0x06, {0x00, 0xFF, 0xFF, 0x00}},
    {"mode2_and", 2, 0x08, 0x0, 0x0, 0xFF, 0xF, 0x06, {0x00, 0xF0, 0x33, 0x00}},
    {"mode3", 3, 0x00, 0x5, 0x0, 0xFF, 0xF, 0xF0, {0xFF, 0x00, 0xF3, 0x0C}},
    {"mode3_rotate_bit_mask", 3, 0x04, 0x5, 0x0, 0x3C, 0xF, 0x0F, {0x3F, 0xC0, 0x33, 0xCC}},
    {"mode3_ignores_function", 3, 0x18, 0x5, 0x0, 0xFF, 0xF, 0xF0, {0xFF, 0x00, 0xF3, 0x0C}},
    {"mode3_map_mask", 3, 0x00, 0x5, 0x0, 0xFF, 0x6, 0xF0, {0xEE, 0x00, 0xF3, 0xEE}},
};

class VgaWriteModes : public VgaMemory, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(VgaWriteModes, StoresThroughLatchesAndMasks) {
    const WriteCase& c = GetParam();
    (void)peek(kLatchAt);  // loads the latches
    gc(GC_MODE, c.mode);
    gc(GC_DATA_ROTATE, c.rotate);
    gc(GC_SET_RESET, c.set_reset);
    gc(GC_ENABLE_SET_RESET, c.enable);
    gc(GC_BIT_MASK, c.bit_mask);
    seq(SEQ_MAP_MASK, c.map_mask);
    poke(kTarget, c.value);
    EXPECT_EQ(planes_at(kTarget), c.expect);
    EXPECT_EQ(planes_at(kLatchAt), kLatches) << "a write never changes the latch source";
}

INSTANTIATE_TEST_SUITE_P(Cases, VgaWriteModes, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VgaMemory, ReadLoadsAllFourLatches) {
    gc(GC_READ_MAP, 2);
    EXPECT_EQ(peek(kLatchAt), 0x33);
    EXPECT_EQ((Planes{g_vga.latches[0], g_vga.latches[1], g_vga.latches[2], g_vga.latches[3]}), kLatches);
}

TEST_F(VgaMemory, LatchedCopyMovesFourPixelsPerByte) {
    const Planes picture = {0x11, 0x22, 0x33, 0x44};
    for (int i = 0; i < 4; ++i) g_vga.planes[i][0x8000] = picture[static_cast<size_t>(i)];
    gc(GC_MODE, 0x41);  // write mode 1
    poke(0x0000, peek(0x8000));
    EXPECT_EQ(planes_at(0x0000), picture);
}

struct CompareCase {
    uint8_t compare, dont_care, expect;
};

TEST_F(VgaMemory, ReadMode1ComparesPlanesWithTheColour) {
    const Planes at10 = {0xF0, 0xCC, 0xAA, 0x00};
    for (int i = 0; i < 4; ++i) g_vga.planes[i][0x10] = at10[static_cast<size_t>(i)];
    const CompareCase cases[] = {
        {0x3, 0xF, 0x40},                    // F0 & CC & ~AA & ~00
        {0x3, 0x3, 0xC0},                    // planes 2 and 3 not compared
        {0x0, 0x1, 0x0F}, {0xF, 0x0, 0xFF},  // nothing compared: all bits match
        {0xC, 0xC, 0x00},
    };
    gc(GC_MODE, 0x48);
    for (const CompareCase& c : cases) {
        gc(GC_COLOR_COMPARE, c.compare);
        gc(GC_COLOR_DONT_CARE, c.dont_care);
        EXPECT_EQ(peek(0x10), c.expect) << "compare " << int{c.compare} << " care " << int{c.dont_care};
    }
    EXPECT_EQ(g_vga.latches[1], 0xCC);
}

TEST_F(VgaMemory, ReadMode0FollowsTheReadMap) {
    for (uint8_t i = 0; i < 4; ++i) {
        gc(GC_READ_MAP, static_cast<uint8_t>(i | 0x04));  // only bits 0-1 count
        EXPECT_EQ(peek(kLatchAt), kLatches[i]);
    }
}

TEST_F(VgaMemory, WindowEndsAtOffsetFFFF) {
    poke(0xFFFF, 0x77);
    EXPECT_EQ(planes_at(0xFFFF), (Planes{0x77, 0x77, 0x77, 0x77}));
    vga_reset(&g_vga);
    poke(0xFFFF, 0x78);
    EXPECT_EQ(plane(3, 0x3FFF), 0x78);
}

}  // namespace
}  // namespace qxtest

namespace qxtest {
namespace {

// The plane a fast path may write directly: only where a write through the
// adapter would store the byte unchanged into exactly one plane.
TEST_F(VgaMemory, PlainWritePlaneOnlyForAnUnchangedSinglePlaneStore) {
    struct Case {
        const char* what;
        uint8_t map_mask, mode, rotate, bit_mask, enable_sr;
        bool chained;
        int plane;  // -1: none
    };
    const Case cases[] = {
        {"plane 2", 0x04, 0, 0x00, 0xFF, 0x00, false, 2},
        {"set/reset on another plane", 0x01, 0, 0x00, 0xFF, 0x0E, false, 0},
        {"two planes", 0x05, 0, 0x00, 0xFF, 0x00, false, -1},
        {"no plane", 0x00, 0, 0x00, 0xFF, 0x00, false, -1},
        {"write mode 1", 0x01, 1, 0x00, 0xFF, 0x00, false, -1},
        {"rotation", 0x01, 0, 0x01, 0xFF, 0x00, false, -1},
        {"xor", 0x01, 0, 0x18, 0xFF, 0x00, false, -1},
        {"bit mask", 0x01, 0, 0x00, 0x7F, 0x00, false, -1},
        {"set/reset on the plane", 0x01, 0, 0x00, 0xFF, 0x01, false, -1},
        {"chain-4", 0x01, 0, 0x00, 0xFF, 0x00, true, -1},
    };
    for (const Case& c : cases) {
        vga_qxr_set_mode_y(&g_vga);
        if (c.chained) vga_set_mode13(&g_vga);
        seq(SEQ_MAP_MASK, c.map_mask);
        gc(GC_MODE, c.mode);
        gc(GC_DATA_ROTATE, c.rotate);
        gc(GC_BIT_MASK, c.bit_mask);
        gc(GC_ENABLE_SET_RESET, c.enable_sr);
        uint8_t* want = c.plane < 0 ? nullptr : g_vga.planes[c.plane];
        EXPECT_EQ(vga_plain_write_plane(&g_vga), want) << c.what;
    }
}

}  // namespace
}  // namespace qxtest
