// blit_flip_page and blit_copy_background.
#include <gtest/gtest.h>

#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"

namespace blittest {
namespace {

using F = DrawPage;

constexpr uint32_t kWaitEnd = 0x15881;    // stg1: the wait for the end of a retrace
constexpr uint32_t kWaitStart = 0x15886;  // and for the start of the next one

class Flip : public BlitTest {
protected:
    void SetUp() override {
        BlitTest::SetUp();
        rt_poll_interval = rt_poll_countdown = 1;  // a poll at every back edge
    }
    size_t status_reads() const {
        size_t n = 0;
        for (const PortEvent& e : ports()) n += !e.is_out && e.port == 0x3DA;
        return n;
    }
};

// Called inside a retrace, the flip waits for it to end and for the next
// one to begin: the start address changes only then.
TEST_F(Flip, ShowsThePageAtTheStartOfTheNextRetrace) {
    g_vga.retrace = 1;
    g_vga.crtc[CRTC_START_HI] = 0x40;
    qxtest::ScriptedPoll poll;
    std::vector<uint8_t> start_seen;
    poll.at(3, [](CpuRegs*, uint32_t) { g_vga.retrace = 0; });
    poll.at(6, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    for (uint32_t n = 1; n <= 7; ++n) {
        poll.at(n, [&](CpuRegs*, uint32_t) { start_seen.push_back(g_vga.crtc[CRTC_START_HI]); });
    }
    r.BX = 0xB0B0;
    r.SI = 0x5151;
    call_entry(BLIT_FLIP_PAGE);

    // Reads 1-3 see the old retrace, 4-6 the active display, 7 the new retrace.
    EXPECT_EQ(status_reads(), 7u);
    EXPECT_EQ(poll.loop_ids,
              (std::vector<uint32_t>{kWaitEnd, kWaitEnd, kWaitEnd, kWaitEnd, kWaitStart, kWaitStart, kWaitStart}));
    EXPECT_EQ(start_seen, std::vector<uint8_t>(7, 0x40));
    EXPECT_EQ(g_vga.crtc[CRTC_START_HI], 0x00);
    EXPECT_EQ(rec().get(F::page_seg), kPage1);
    const std::vector<PortEvent> last(ports().end() - 2, ports().end());
    EXPECT_EQ(last, (std::vector<PortEvent>{{1, 0x3D4, 0x0C}, {1, 0x3D5, 0x00}}));
    EXPECT_EQ(r.AX, 0x000C);
    EXPECT_EQ(r.CX, 4);
    EXPECT_EQ(r.DX, 0x3D4);
    EXPECT_EQ(r.ES, 0x0000);
    EXPECT_EQ(r.BX, 0xB0B0);
    EXPECT_EQ(r.SI, 0x5151);
}

struct FlipCase {
    uint16_t page_before;
    uint8_t start_hi;
    uint16_t page_after;
};

std::ostream& operator<<(std::ostream& os, const FlipCase& c) { return os << std::hex << c.page_before; }

class FlipPages : public Flip, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipPages, StartAddressAndNextDrawingPage) {
    g_vga.retrace = 0;
    qxtest::ScriptedPoll poll;
    poll.at(1, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    set_page(GetParam().page_before);
    call_entry(BLIT_FLIP_PAGE);
    EXPECT_EQ(g_vga.crtc[CRTC_START_HI], GetParam().start_hi);
    EXPECT_EQ(g_vga.crtc[CRTC_START_LO], 0x00);
    EXPECT_EQ(rec().get(F::page_seg), GetParam().page_after);
    EXPECT_EQ(r.AX, GetParam().start_hi << 8 | 0x0C);
}

INSTANTIATE_TEST_SUITE_P(Pages, FlipPages,
                         ::testing::Values(FlipCase{0xA000, 0x00, 0xA400}, FlipCase{0xA400, 0x40, 0xA000},
                                           FlipCase{0xA800, 0x80, 0xAC00}));

TEST_F(Flip, TwoFlipsShowBothPagesAndComeBack) {
    g_vga.retrace = 1;  // the retrace ends and begins again at the polls
    qxtest::ScriptedPoll poll;
    for (uint32_t n : {1u, 3u}) poll.at(n, [](CpuRegs*, uint32_t) { g_vga.retrace = 0; });
    for (uint32_t n : {2u, 4u}) poll.at(n, [](CpuRegs*, uint32_t) { g_vga.retrace = 1; });
    call_entry(BLIT_FLIP_PAGE);
    EXPECT_EQ(g_vga.crtc[CRTC_START_HI], 0x00);
    call_entry(BLIT_FLIP_PAGE);
    EXPECT_EQ(g_vga.crtc[CRTC_START_HI], 0x40);
    EXPECT_EQ(rec().get(F::page_seg), kPage0);
}

class CopyBackground : public BlitTest {
protected:
    void SetUp() override {
        BlitTest::SetUp();
        Planes p;
        for (int plane = 0; plane < 4; ++plane) {
            for (uint32_t off = 0; off < 0x10000; ++off) {
                p.at(plane, static_cast<uint16_t>(off)) = static_cast<uint8_t>(off * 3 + plane * 50 + (off >> 8));
            }
        }
        p.store();
    }
};

// Write mode 1: every byte moved carries the four latched pixels of the
// picture at A800h into the drawing page; the shown page and the picture
// stay as they were.
TEST_F(CopyBackground, CopiesThePictureIntoTheDrawingPage) {
    set_page(kPage1);
    g_vga.gc[GC_MODE] = 0x42;  // write mode 2, other bits set
    g_vga.seq[SEQ_MAP_MASK] = 0x03;
    Planes want = Planes::now();
    for (int plane = 0; plane < 4; ++plane) {
        for (uint16_t off = 0; off < 16000; ++off) {
            want.at(plane, static_cast<uint16_t>(0x4000 + off)) = want.at(plane, static_cast<uint16_t>(0x8000 + off));
        }
    }
    r.DS = 0x1234;
    r.SI = 0x5678;
    r.ES = 0x9ABC;
    r.DI = 0xDEF0;
    r.DF = 1;
    call_entry(BLIT_COPY_BACKGROUND);

    EXPECT_TRUE(planes_are(want));
    EXPECT_EQ(g_vga.gc[GC_MODE], 0x40);  // write mode 0, bits 2-7 kept
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
    EXPECT_EQ(g_vga.gc_index, GC_MODE);
    EXPECT_EQ(r.DS, 0x1234);
    EXPECT_EQ(r.SI, 0x5678);
    EXPECT_EQ(r.ES, 0x9ABC);
    EXPECT_EQ(r.DI, 0xDEF0);
    EXPECT_EQ(r.AX, 0xA840);
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.DX, 0x3CF);
    EXPECT_EQ(r.DF, 0);
}

TEST_F(CopyBackground, OntoItselfChangesNothing) {
    set_page(kBackground);
    const Planes before = Planes::now();
    call_entry(BLIT_COPY_BACKGROUND);
    EXPECT_TRUE(planes_are(before));
}

}  // namespace
}  // namespace blittest
