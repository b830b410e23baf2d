// gfx_set_map_mask, gfx_set_write_mode, gfx_wait_vretrace, gfx_set_video_mode.
#include <gtest/gtest.h>

#include <cstring>

#include "host/vga.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using qxtest::PortAccess;

// stg1's copies.
constexpr uint16_t kMapMask = 0x0986;
constexpr uint16_t kWriteMode = 0x0969;
constexpr uint16_t kWaitRetrace = 0x099E;
constexpr uint16_t kVideoMode = 0x0329;
constexpr uint32_t kWaitEnd = 0x41E6;
constexpr uint32_t kWaitStart = 0x41EB;

class Registers : public GfxTest {
protected:
    void expect_kept(const Kept& k, bool es_kept = true) {
        EXPECT_EQ(r.BP, k.bp);
        EXPECT_EQ(r.SI, k.si);
        EXPECT_EQ(r.DI, k.di);
        EXPECT_EQ(r.DS, k.ds);
        EXPECT_EQ(r.BX, k.bx);
        EXPECT_EQ(r.CX, k.cx);
        if (es_kept) {
            EXPECT_EQ(r.ES, k.es);
        }
    }
    void set_registers() {
        r.BX = 0xB0B0;
        r.CX = 0xC0C0;
        r.SI = 0x5151;
        r.DI = 0xD1D1;
        r.BP = 0xBBBB;
        r.ES = 0x4444;
    }
};

struct MaskCase {
    uint16_t arg;
    uint8_t mask;
};
std::ostream& operator<<(std::ostream& os, const MaskCase& c) { return os << "arg " << std::hex << c.arg << std::dec; }

class MapMask : public Registers, public ::testing::WithParamInterface<MaskCase> {};

// One 16-bit write: index 2, then the argument's low byte.
TEST_P(MapMask, OneWordWriteOfIndexAndLowByte) {
    set_registers();
    const Kept k = kept();
    screen_call(kMapMask, {GetParam().arg});
    EXPECT_EQ(ports(), (std::vector<PortAccess>{{1, 0x3C4, 0x02}, {1, 0x3C5, GetParam().mask}}));
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], GetParam().mask);
    EXPECT_EQ(g_vga.seq_index, SEQ_MAP_MASK);
    EXPECT_EQ(r.AX, GetParam().mask << 8 | 0x02);
    EXPECT_EQ(r.DX, 0x3C4);
    expect_kept(k);
}

INSTANTIATE_TEST_SUITE_P(Masks, MapMask, ::testing::Values(MaskCase{0x000F, 0x0F}, MaskCase{0x1234, 0x34}));

struct ModeCase {
    uint8_t before;
    uint16_t arg;
    uint8_t after;
};
std::ostream& operator<<(std::ostream& os, const ModeCase& c) {
    return os << "before " << int{c.before} << ", arg " << c.arg;
}

class WriteMode : public Registers, public ::testing::WithParamInterface<ModeCase> {};

// Bits 2-7 as read back, bits 0-1 cleared, the whole argument byte ORed in.
TEST_P(WriteMode, ReadsTheRegisterBackAndOrsTheArgument) {
    g_vga.gc[GC_MODE] = GetParam().before;
    set_registers();
    r.AX = 0x7700;
    const Kept k = kept();
    screen_call(kWriteMode, {GetParam().arg});
    EXPECT_EQ(ports(),
              (std::vector<PortAccess>{{1, 0x3CE, 0x05}, {0, 0x3CF, GetParam().before}, {1, 0x3CF, GetParam().after}}));
    EXPECT_EQ(g_vga.gc[GC_MODE], GetParam().after);
    EXPECT_EQ(r.AX, 0x7700 | GetParam().after);  // AH unchanged
    EXPECT_EQ(r.DX, 0x3CF);
    expect_kept(k);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteMode,
                         ::testing::Values(ModeCase{0x40, 0x0001, 0x41}, ModeCase{0x41, 0x0000, 0x40},
                                           ModeCase{0x43, 0x0001, 0x41}, ModeCase{0x40, 0x0005, 0x45},
                                           ModeCase{0x40, 0xFF01, 0x41}));

class WaitRetrace : public Registers {
protected:
    void SetUp() override {
        Registers::SetUp();
        rt_poll_interval = rt_poll_countdown = 1;  // a poll at every back edge
    }
    size_t reads_of(uint16_t port) const {
        size_t n = 0;
        for (const PortAccess& e : ports()) n += !e.is_out && e.port == port;
        return n;
    }
};

// Entered inside a retrace, it waits for the retrace to end and the next
// one to begin, polling at every back edge of both loops.
TEST_F(WaitRetrace, EnteredInARetraceWaitsForTheNextOne) {
    g_vga.retrace = 1;
    qxtest::ScriptedPoll poll;
    poll.at(2, [](CpuRegs*, uint32_t) { g_vga.retrace = 0; });
    poll.at(5, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    set_registers();
    const Kept k = kept();
    const uint32_t writes = g_mem_writes;
    screen_call(kWaitRetrace, {});

    // Reads 1-2 see the old retrace, 3-5 the display, 6 the new retrace.
    EXPECT_EQ(reads_of(0x3DA), 6u);
    EXPECT_EQ(outs(), std::vector<PortAccess>{});
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{kWaitEnd, kWaitEnd, kWaitEnd, kWaitStart, kWaitStart, kWaitStart}));
    EXPECT_EQ(r.AX, 0x0008);
    EXPECT_EQ(r.DX, 0x3DA);
    EXPECT_EQ(r.ES, 0x0000);
    expect_kept(k, false);
    // The call's return address and the frame's three pushes are the only
    // memory writes: the loops write none.
    EXPECT_EQ(g_mem_writes - writes, 10u);
}

TEST_F(WaitRetrace, OutsideARetraceReturnsAtTheFirstReadThatSeesOne) {
    g_vga.retrace = 0;
    qxtest::ScriptedPoll poll;
    poll.at(3, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    screen_call(kWaitRetrace, {});
    EXPECT_EQ(reads_of(0x3DA), 4u);
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{kWaitEnd, kWaitStart, kWaitStart, kWaitStart}));
}

// The port comes from the BIOS word at every call.
TEST_F(WaitRetrace, TakesThePortFromTheBiosWord) {
    poke16(0x0040, 0x0063, 0x03B4);
    g_vga.retrace = 0;
    qxtest::ScriptedPoll poll;
    poll.at(1, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    screen_call(kWaitRetrace, {});
    EXPECT_EQ(reads_of(0x3BA), 2u);
    EXPECT_EQ(reads_of(0x3DA), 0u);
    EXPECT_EQ(r.DX, 0x3BA);
}

class VideoMode : public Registers {};

// The game's only request, mode 03h, changes nothing in the system; the
// argument goes whole into AX, as mode 13h shows.
TEST_F(VideoMode, TextModeChangesNothing) {
    fill_planes_with_pattern();
    const Planes planes = Planes::now();
    const VgaState before = g_vga;
    set_registers();
    r.DX = 0xD0D0;
    const Kept k = kept();
    screen_call(kVideoMode, {0x0003});
    EXPECT_TRUE(planes_are(planes));
    EXPECT_EQ(std::memcmp(g_vga.seq, before.seq, sizeof before.seq), 0);
    EXPECT_EQ(std::memcmp(g_vga.gc, before.gc, sizeof before.gc), 0);
    EXPECT_EQ(std::memcmp(g_vga.crtc, before.crtc, sizeof before.crtc), 0);
    EXPECT_EQ(r.AX, 0x0003);
    EXPECT_EQ(r.DX, 0xD0D0);
    expect_kept(k);
}

TEST_F(VideoMode, TheArgumentIsTheBiosRequest) {
    screen_call(kVideoMode, {0x0013});
    EXPECT_EQ(g_vga.seq[SEQ_MEMORY_MODE], 0x0E);  // chained mode 13h
    screen_call(kVideoMode, {0x0F00});            // function 0Fh: the mode back in AX
    EXPECT_EQ(r.AX, 0x2813);
}

}  // namespace
}  // namespace gfxtest
