// The register files behind ports 3B4h-3DAh, the DAC, the mode sets and the
// display geometry.
#include <array>
#include <cstring>

#include "tests/host_vga/fixture.h"

namespace qxtest {
namespace {

using VgaRegisters = DeviceTest;

const uint8_t kCrtc13[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
const uint8_t kGc13[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};

template <size_t N>
std::vector<uint8_t> bytes(const uint8_t (&a)[N]) {
    return {a, a + N};
}

void expect_320x200_registers(const VgaState& v, uint8_t memory_mode) {
    EXPECT_EQ(v.misc_output, 0x63);
    EXPECT_EQ(bytes(v.seq), (std::vector<uint8_t>{0x03, 0x01, 0x0F, 0x00, memory_mode}));
    EXPECT_EQ(bytes(v.gc), bytes(kGc13));
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(v.attr[i], i);
    EXPECT_EQ(v.attr[0x10], 0x41);
    EXPECT_EQ(v.attr[0x12], 0x0F);
}

bool planes_clear(const VgaState& v) {
    for (const auto& p : v.planes) {
        for (uint8_t b : p) {
            if (b) return false;
        }
    }
    return true;
}

void retrace_on(VgaState*) {}

TEST_F(VgaRegisters, ResetGivesMode13hAndKeepsOnlyTheRetraceHook) {
    std::memset(&g_vga.planes, 0x5A, sizeof g_vga.planes);
    g_vga.dac[7][1] = 0x22;
    g_vga.seq_index = 3;
    g_vga.retrace = 1;
    g_vga.retrace_hook = retrace_on;
    vga_reset(&g_vga);
    expect_320x200_registers(g_vga, 0x0E);
    EXPECT_EQ(bytes(g_vga.crtc), bytes(kCrtc13));
    EXPECT_EQ(g_vga.dac_mask, 0xFF);
    EXPECT_EQ(g_vga.dac[7][1], 0);
    EXPECT_EQ(g_vga.seq_index, 0);
    EXPECT_EQ(g_vga.retrace, 0);
    EXPECT_EQ(g_vga.retrace_hook, &retrace_on);
    EXPECT_TRUE(planes_clear(g_vga));
}

TEST_F(VgaRegisters, Mode13hKeepsDacAndIndices) {
    vga_qxr_set_mode_y(&g_vga);
    g_vga.planes[3][0x1234] = 9;
    g_vga.dac[7][1] = 0x22;
    g_vga.dac_mask = 0x0F;
    vga_set_mode13(&g_vga);
    expect_320x200_registers(g_vga, 0x0E);
    EXPECT_EQ(bytes(g_vga.crtc), bytes(kCrtc13));
    EXPECT_EQ(g_vga.dac[7][1], 0x22);
    EXPECT_EQ(g_vga.dac_mask, 0x0F);
    EXPECT_EQ(g_vga.seq_index, SEQ_MAP_MASK);
    EXPECT_EQ(g_vga.crtc_index, CRTC_MODE_CONTROL);
    EXPECT_TRUE(planes_clear(g_vga));
}

TEST_F(VgaRegisters, UnchainedSetTurnsOffChainAndDoublewords) {
    g_vga.planes[0][0xFFFF] = 1;
    g_vga.dac[255][2] = 0x3F;
    vga_qxr_set_mode_y(&g_vga);
    expect_320x200_registers(g_vga, 0x06);
    std::vector<uint8_t> crtc = bytes(kCrtc13);
    crtc[0x14] = 0x00;
    crtc[0x17] = 0xE3;
    EXPECT_EQ(bytes(g_vga.crtc), crtc);
    EXPECT_EQ(g_vga.seq_index, 0x02);
    EXPECT_EQ(g_vga.gc_index, 0x06);
    EXPECT_EQ(g_vga.crtc_index, 0x17);
    EXPECT_EQ(g_vga.dac[255][2], 0x3F);
    EXPECT_TRUE(planes_clear(g_vga));
    EXPECT_EQ(vga_width(&g_vga), 320);
    EXPECT_EQ(vga_height(&g_vga), 200);
}

struct IndexCase {
    uint16_t index_port, data_port;
    uint8_t index_written, index_stored;
    bool writable;       // the data write lands
    uint8_t empty_read;  // what the data port reads when not writable
};

TEST_F(VgaRegisters, IndexMaskingAndOutOfRangeRegisters) {
    g_vga.crtc[CRTC_V_RETRACE_END] = 0;  // no protection
    const IndexCase cases[] = {
        {0x3C4, 0x3C5, 0x0A, 0x02, true, 0},     {0x3C4, 0x3C5, 0x05, 0x05, false, 0xFF},
        {0x3C4, 0x3C5, 0x07, 0x07, false, 0xFF}, {0x3CE, 0x3CF, 0x18, 0x08, true, 0},
        {0x3CE, 0x3CF, 0x09, 0x09, false, 0xFF}, {0x3CE, 0x3CF, 0x0F, 0x0F, false, 0xFF},
        {0x3D4, 0x3D5, 0x33, 0x13, true, 0},     {0x3B4, 0x3B5, 0x18, 0x18, true, 0},
        {0x3D4, 0x3D5, 0x19, 0x19, false, 0xFF}, {0x3B4, 0x3B5, 0x1F, 0x1F, false, 0xFF},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.index_port << " index " << int{c.index_written});
        const VgaState before = g_vga;
        port_out8(c.index_port, c.index_written);
        EXPECT_EQ(port_in8(c.index_port), c.index_stored);
        port_out8(c.data_port, 0x5C);
        EXPECT_EQ(port_in8(c.data_port), c.writable ? 0x5C : c.empty_read);
        if (!c.writable) {
            EXPECT_EQ(std::memcmp(before.seq, g_vga.seq, sizeof g_vga.seq), 0);
            EXPECT_EQ(std::memcmp(before.gc, g_vga.gc, sizeof g_vga.gc), 0);
            EXPECT_EQ(std::memcmp(before.crtc, g_vga.crtc, sizeof g_vga.crtc), 0);
        }
    }
}

TEST_F(VgaRegisters, CrtcProtectionGuardsTimingRegisters) {
    ASSERT_TRUE(g_vga.crtc[CRTC_V_RETRACE_END] & 0x80) << "mode 13h sets the protection bit";
    crtc(CRTC_OVERFLOW, 0xFF);
    EXPECT_EQ(g_vga.crtc[CRTC_OVERFLOW], 0x1F);  // 1Fh has bit 4 set already
    crtc(CRTC_OVERFLOW, 0x00);
    EXPECT_EQ(g_vga.crtc[CRTC_OVERFLOW], 0x0F);  // only bit 4 replaced
    crtc(CRTC_H_DISPLAY_END, 0x59);
    crtc(0x00, 0x11);
    crtc(0x06, 0x22);
    EXPECT_EQ(g_vga.crtc[CRTC_H_DISPLAY_END], 0x4F);
    EXPECT_EQ(g_vga.crtc[0x00], 0x5F);
    EXPECT_EQ(g_vga.crtc[0x06], 0xBF);
    crtc(0x08, 0x05);  // above 07h: not protected
    EXPECT_EQ(g_vga.crtc[0x08], 0x05);

    crtc(CRTC_V_RETRACE_END, 0x0E);  // lift the protection
    crtc(CRTC_H_DISPLAY_END, 0x59);
    crtc(CRTC_OVERFLOW, 0x00);
    EXPECT_EQ(g_vga.crtc[CRTC_H_DISPLAY_END], 0x59);
    EXPECT_EQ(g_vga.crtc[CRTC_OVERFLOW], 0x00);
    EXPECT_EQ(vga_width(&g_vga), 360);
}

TEST_F(VgaRegisters, AttributeControllerAlternatesIndexAndData) {
    port_out8(0x3C0, 0x31);  // index 11h (bit 5, palette enable, kept in the index)
    port_out8(0x3C0, 0x2A);
    EXPECT_EQ(g_vga.attr[0x11], 0x2A);
    EXPECT_EQ(port_in8(0x3C0), 0x31);
    EXPECT_EQ(port_in8(0x3C1), 0x2A);

    port_out8(0x3C0, 0x15);  // above 14h: the data write is lost
    const VgaState before = g_vga;
    port_out8(0x3C0, 0x77);
    EXPECT_EQ(std::memcmp(before.attr, g_vga.attr, sizeof g_vga.attr), 0);
    EXPECT_EQ(port_in8(0x3C1), 0x00);

    port_out8(0x3C0, 0x02);  // index phase again
    EXPECT_EQ(g_vga.attr_flipflop, 1);
    EXPECT_EQ(port_in8(0x3DA), 0x00);  // back to the index phase
    port_out8(0x3C0, 0x03);
    port_out8(0x3C0, 0x3F);
    EXPECT_EQ(g_vga.attr[0x03], 0x3F);
    EXPECT_EQ(g_vga.attr[0x02], 0x02);
}

int g_hook_calls = 0;
void toggle_retrace(VgaState* v) {
    ++g_hook_calls;
    v->retrace = static_cast<uint8_t>(!v->retrace);
}

TEST_F(VgaRegisters, StatusPortAsksTheRetraceHook) {
    EXPECT_EQ(port_in8(0x3DA), 0x00);  // no hook: the flag as it is
    g_vga.retrace_hook = toggle_retrace;
    g_hook_calls = 0;
    EXPECT_EQ(port_in8(0x3DA), 0x09);
    EXPECT_EQ(port_in8(0x3BA), 0x00);
    EXPECT_EQ(port_in8(0x3DA), 0x09);
    EXPECT_EQ(g_hook_calls, 3);
    g_vga.retrace_hook = nullptr;
}

TEST_F(VgaRegisters, DacWriteStagesUntilTheThirdComponent) {
    port_out8(0x3C8, 0xFF);
    for (uint8_t v : {0x41, 0x02, 0x03, 0x3F}) port_out8(0x3C9, v);
    EXPECT_EQ(bytes(g_vga.dac[255]), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_EQ(bytes(g_vga.dac[0]), (std::vector<uint8_t>{0, 0, 0})) << "fourth is only staged";
    EXPECT_EQ(port_in8(0x3C8), 0x00);
    port_out8(0x3C9, 0x10);
    port_out8(0x3C9, 0x20);
    EXPECT_EQ(bytes(g_vga.dac[0]), (std::vector<uint8_t>{0x3F, 0x10, 0x20}));
    EXPECT_EQ(port_in8(0x3C8), 0x01);

    // A new write index drops a half-written entry.
    port_out8(0x3C8, 0x10);
    port_out8(0x3C9, 0x05);
    port_out8(0x3C8, 0x20);
    for (uint8_t v : {0x06, 0x07, 0x08}) port_out8(0x3C9, v);
    EXPECT_EQ(bytes(g_vga.dac[0x10]), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(bytes(g_vga.dac[0x20]), (std::vector<uint8_t>{0x06, 0x07, 0x08}));
}

TEST_F(VgaRegisters, DacReadWalksComponentsAndEntries) {
    const uint8_t e255[3] = {0x11, 0x12, 0x13};
    const uint8_t e0[3] = {0x21, 0x22, 0x23};
    std::memcpy(g_vga.dac[255], e255, 3);
    std::memcpy(g_vga.dac[0], e0, 3);
    port_out8(0x3C7, 0xFF);
    std::vector<uint8_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(port_in8(0x3C9));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x21, 0x22}));
    EXPECT_EQ(port_in8(0x3C7), 0x00);
    port_out8(0x3C7, 0xFF);  // restarts at the first component
    EXPECT_EQ(port_in8(0x3C9), 0x11);
}

TEST_F(VgaRegisters, PlainRegistersReadBack) {
    port_out8(0x3C2, 0x67);
    EXPECT_EQ(port_in8(0x3CC), 0x67);
    EXPECT_EQ(port_in8(0x3C2), 0xFF);
    port_out8(0x3C6, 0x0F);
    EXPECT_EQ(port_in8(0x3C6), 0x0F);
    seq(SEQ_MAP_MASK, 0x0F);
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(port_in8(0x3B0), 0xFF);
    EXPECT_EQ(port_in8(0x3DF), 0xFF);
}

TEST_F(VgaRegisters, StartAddressFromTwoCrtcRegisters) {
    crtc(CRTC_START_HI, 0x40);
    crtc(CRTC_START_LO, 0x21);
    EXPECT_EQ(vga_start_addr(&g_vga), 0x4021);
}

struct HeightCase {
    const char* what;
    uint8_t v_display_end, overflow, max_scanline;
    int height;
};

TEST_F(VgaRegisters, HeightFromLinesAndRowsPerLine) {
    const HeightCase cases[] = {
        {"mode 13h", 0x8F, 0x1F, 0x41, 200},
        {"single scan", 0x8F, 0x1F, 0x00, 400},
        {"double scan bit", 0x8F, 0x1F, 0x80, 200},
        {"double scan and two rows", 0x8F, 0x1F, 0x81, 100},
        {"32 rows per line", 0x8F, 0x1F, 0x1F, 12},
        {"480 lines", 0xDF, 0x02, 0x00, 480},
        {"bit 9 makes 912 lines", 0x8F, 0x42, 0x00, 200},
        {"bit 9 halved to 456", 0x8F, 0x42, 0x01, 456},
        {"more rows than lines", 0x00, 0x00, 0x01, 200},
    };
    for (const HeightCase& c : cases) {
        g_vga.crtc[CRTC_V_DISPLAY_END] = c.v_display_end;
        g_vga.crtc[CRTC_OVERFLOW] = c.overflow;
        g_vga.crtc[CRTC_MAX_SCANLINE] = c.max_scanline;
        EXPECT_EQ(vga_height(&g_vga), c.height) << c.what;
    }
}

}  // namespace
}  // namespace qxtest
