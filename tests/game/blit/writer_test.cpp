// The area writer of the blits and typed record fields in the VGA window,
// with the real adapter behind the window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/field.h"
#include "core/routine.h"
#include "game/blit/blit_call.h"
#include "host/ports.h"
#include "host/vga.h"
#include "tests/game/blit/blit_fixture.h"
#include "tests/support/param_print.h"

namespace blittest {
namespace {

using qxtest::PrintTo;

using PortWrites = std::vector<std::pair<uint16_t, uint8_t>>;

void out_all(const PortWrites& writes) {
    for (const auto& [port, value] : writes) port_out8(port, value);
}

// --- a PageWriter held while the adapter's write state changes ------------------

// How the routine that holds the writer comes to change the adapter: its own
// OUT, an interrupt handler run in a loop poll, or a routine it calls.
enum class Via { Out, Poll, FarCall };
const char* const kViaNames[] = {"out", "poll", "far_call"};
std::ostream& operator<<(std::ostream& os, Via v) { return os << kViaNames[static_cast<int>(v)]; }

struct Change {
    const char* name;
    uint8_t start_mask;           // map mask when the writer is made
    PortWrites writes;            // what the change writes
    std::array<uint8_t, 4> want;  // the four planes at 0020h after the second write
};

// The planes at 0020h hold A0h-A3h and the latches 50h-53h; the routine writes
// 11h at 0010h, changes the state, then writes 22h at 0020h.
const Change kChanges[] = {
    {"map_mask_to_plane_2", 0x01, {{0x3C4, SEQ_MAP_MASK}, {0x3C5, 0x04}}, {0xA0, 0xA1, 0x22, 0xA3}},
    {"map_mask_to_all_planes", 0x01, {{0x3C4, SEQ_MAP_MASK}, {0x3C5, 0x0F}}, {0x22, 0x22, 0x22, 0x22}},
    {"write_mode_1", 0x01, {{0x3CE, GC_MODE}, {0x3CF, 0x41}}, {0x50, 0xA1, 0xA2, 0xA3}},
    {"bit_mask_0F", 0x01, {{0x3CE, GC_BIT_MASK}, {0x3CF, 0x0F}}, {0x52, 0xA1, 0xA2, 0xA3}},
    {"xor_function", 0x01, {{0x3CE, GC_DATA_ROTATE}, {0x3CF, 0x18}}, {0x72, 0xA1, 0xA2, 0xA3}},
    {"from_two_planes_to_plane_3", 0x03, {{0x3C4, SEQ_MAP_MASK}, {0x3C5, 0x08}}, {0xA0, 0xA1, 0xA2, 0x22}},
};

const Change* g_change = nullptr;
Via g_via = Via::Out;

constexpr uint16_t kHolderSeg = 0x0F00;  // load-relative, no program has code there
constexpr uint16_t kCalleeSeg = 0x0F10;

}  // namespace
}  // namespace blittest

QX_TEST_ROUTINE(test, 0F00, 0000) {
    using namespace blittest;
    PageWriter page(0xA000);
    page.write(0x0010, 0x11);
    switch (g_via) {
        case Via::Out:
            out_all(g_change->writes);
            break;
        case Via::Poll:
            loop_poll(r, code_addr(kHolderSeg, 0x0008));
            break;
        case Via::FarCall:
            call_far(r, nullptr, kCalleeSeg, 0x0000, kHolderSeg, 0x000D);
            break;
    }
    page.write(0x0020, 0x22);
    retf(r);
}

namespace blittest {
namespace {

class WriterHeld : public BlitTest, public ::testing::WithParamInterface<std::tuple<Change, Via>> {
protected:
    qxtest::Spies spies;
};

TEST_P(WriterHeld, TheNextWriteGoesThroughTheNewState) {
    const Change& change = std::get<0>(GetParam());
    const Via via = std::get<1>(GetParam());
    g_change = &change;
    g_via = via;
    for (int p = 0; p < 4; ++p) {
        g_vga.planes[p][0x20] = static_cast<uint8_t>(0xA0 + p);
        g_vga.latches[p] = static_cast<uint8_t>(0x50 + p);
    }
    port_out8(0x3C4, SEQ_MAP_MASK);
    port_out8(0x3C5, change.start_mask);

    qxtest::ScriptedPoll poll;
    poll.at(1, [&](CpuRegs*, uint32_t) { out_all(change.writes); });
    if (via == Via::Poll) rt_poll_countdown = 1;
    spies.at(kCalleeSeg, 0x0000, [&](CpuRegs*) { out_all(change.writes); });

    Planes want = Planes::now();
    for (int p = 0; p < 4; ++p) {
        if (change.start_mask & (1 << p)) want.at(p, 0x10) = 0x11;
        want.at(p, 0x20) = change.want[static_cast<size_t>(p)];
    }
    const uint32_t gen = g_vga.write_gen;
    call(kHolderSeg, 0x0000, qx_rows::f_test_0F00_0000);

    EXPECT_TRUE(planes_are(want));
    EXPECT_NE(g_vga.write_gen, gen);
    EXPECT_EQ(poll.count, via == Via::Poll ? 1u : 0u);
    EXPECT_EQ(spies.calls.size(), via == Via::FarCall ? 1u : 0u);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Change, Via>>& info) {
    return std::string(std::get<0>(info.param).name) + "_by_" + kViaNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterHeld,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Via::Out, Via::Poll, Via::FarCall)),
                         case_name);

// The writer counts its writes as the access rule does, on either path, and
// leaves what lies outside the window to the rule.
TEST_F(BlitTest, WriterCountsEveryWriteAndKeepsOutsideTheWindowToTheRule) {
    port_out8(0x3C4, SEQ_MAP_MASK);
    port_out8(0x3C5, 0x02);
    PageWriter page(0xAFFF);  // offsets from 0010h on leave the window
    ASSERT_NE(page.direct_plane(), nullptr);
    uint32_t w0 = g_mem_writes;
    page.write(0x0000, 0x31);  // AFFF0h: plane 1 at FFF0h
    page.write(0x0010, 0x32);  // B0000h: ordinary memory
    EXPECT_EQ(g_mem_writes - w0, 2u);
    EXPECT_EQ(g_vga.planes[1][0xFFF0], 0x31);
    EXPECT_EQ(ram[0xB0000], 0x32);
    EXPECT_EQ(page.read(0x0010), 0x32);

    port_out8(0x3C5, 0x05);  // two planes: through the adapter
    EXPECT_EQ(page.direct_plane(), nullptr);
    w0 = g_mem_writes;
    page.write(0x0001, 0x33);
    EXPECT_EQ(g_mem_writes - w0, 1u);
    EXPECT_EQ(g_vga.planes[0][0xFFF1], 0x33);
    EXPECT_EQ(g_vga.planes[2][0xFFF1], 0x33);
    EXPECT_EQ(g_vga.planes[1][0xFFF1], 0x00);
}

// --- typed record fields in the VGA window ------------------------------------------

struct WindowRec : Fields<WindowRec> {
    static constexpr u8 colour{0x00};
    static constexpr u16 word{0x01};
    static constexpr s32 longword{0x03};
    static constexpr far_ptr ptr{0x07};
};

// A record at the end of the window's segment: the bytes wrap to offset 0 of
// the same segment and go through the adapter's write and read rules (map
// mask, read map, latches), one counted write per byte.
TEST_F(BlitTest, RecordFieldsInTheWindowGoThroughTheAdapter) {
    const RecordRef<WindowRec> rec(0xA000, 0xFFFA);  // longword at FFFDh-0000h, ptr at 0001h-0004h
    port_out8(0x3C4, SEQ_MAP_MASK);
    port_out8(0x3C5, 0x04);  // plane 2 only
    const uint32_t w0 = g_mem_writes;
    rec.set(WindowRec::colour, 0x7E);
    rec.set(WindowRec::word, 0xBEEF);
    rec.set(WindowRec::longword, -2);
    rec.set(WindowRec::ptr, FarPtr{0x1234, 0xA800});
    EXPECT_EQ(g_mem_writes - w0, 11u);

    const uint8_t* p2 = g_vga.planes[2];
    EXPECT_EQ(p2[0xFFFA], 0x7E);
    EXPECT_EQ(p2[0xFFFB], 0xEF);
    EXPECT_EQ(p2[0xFFFC], 0xBE);
    EXPECT_EQ((std::vector<uint8_t>{p2[0xFFFD], p2[0xFFFE], p2[0xFFFF], p2[0x0000]}),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ((std::vector<uint8_t>{p2[1], p2[2], p2[3], p2[4]}), (std::vector<uint8_t>{0x34, 0x12, 0x00, 0xA8}));
    for (int other : {0, 1, 3}) EXPECT_EQ(g_vga.planes[other][0xFFFB], 0) << other;

    // Reads come from the plane that the read map selects.
    port_out8(0x3CE, GC_READ_MAP);
    port_out8(0x3CF, 0);
    EXPECT_EQ(rec.get(WindowRec::word), 0);
    port_out8(0x3CF, 2);
    EXPECT_EQ(rec.get(WindowRec::colour), 0x7E);
    EXPECT_EQ(rec.get(WindowRec::word), 0xBEEF);
    EXPECT_EQ(rec.get(WindowRec::longword), -2);
    EXPECT_EQ(rec.get(WindowRec::ptr), (FarPtr{0x1234, 0xA800}));
    // ... and load the latches: the last byte read was 0004h.
    EXPECT_EQ(g_vga.latches[2], 0xA8);

    // In write mode 1 a store puts the latches, not the value.
    port_out8(0x3CE, GC_MODE);
    port_out8(0x3CF, 0x41);
    rec.set(WindowRec::colour, 0x01);
    EXPECT_EQ(p2[0xFFFA], 0xA8);
    EXPECT_EQ(rec.add(WindowRec::colour, 1), static_cast<uint8_t>(0xA9));
    EXPECT_EQ(p2[0xFFFA], 0xA8);  // the latch, loaded by the read of the add
}

}  // namespace
}  // namespace blittest
