#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/heap.h"
#include "host/vga.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/fast_path.h"

namespace qxtest {
namespace {

class CrtMemoryTest : public DosTest {
protected:
    uint32_t fmalloc(uint16_t size) {
        call_shim(s_fmalloc, {size});
        return dxax();
    }
};

TEST_F(CrtMemoryTest, FarHeapBlocksKnowTheirRequestedSize) {
    const uint32_t a = fmalloc(0);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a & 0xFFFF, 0u);
    call_shim(s_fmsize, {0, static_cast<uint16_t>(a >> 16)});
    EXPECT_EQ(r.AX, 1);
    const uint32_t b = fmalloc(100);
    EXPECT_EQ(b >> 16, (a >> 16) + 1);
    call_shim(s_fmsize, {0, static_cast<uint16_t>(b >> 16)});
    EXPECT_EQ(r.AX, 100);
    // _ffree takes only a block start with offset 0.
    call_shim(s_ffree, {4, static_cast<uint16_t>(b >> 16)});
    EXPECT_EQ(heap_block_bytes(static_cast<uint16_t>(b >> 16)), 100u);
    call_shim(s_ffree, {0, 0});
    call_shim(s_ffree, {0, static_cast<uint16_t>(b >> 16)});
    EXPECT_EQ(heap_block_bytes(static_cast<uint16_t>(b >> 16)), 0u);
}

TEST_F(CrtMemoryTest, FmallocTrace) {
    setenv("QX_TRACE_HEAP", "1", 1);
    testing::internal::CaptureStderr();
    const uint32_t a = fmalloc(40);
    setenv("QX_TRACE_HEAP", "0", 1);
    fmalloc(40);
    unsetenv("QX_TRACE_HEAP");
    fmalloc(40);
    char expect[64];
    std::snprintf(expect, sizeof expect, "_fmalloc(40) -> %04X:0000\n", a >> 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expect) << "off with 0 and unset";
}

TEST_F(CrtMemoryTest, DosBlocksReportErrorsAndTheLargestFree) {
    const uint16_t free_paras = heap_largest_free();
    call_shim(s_dos_allocmem, {0x20, 0x0500, r.DS});
    EXPECT_EQ(r.AX, 0);
    const uint16_t seg = peek16(r.DS, 0x0500);
    EXPECT_NE(seg, 0);
    call_shim(s_dos_allocmem, {0xFFFF, 0x0500, r.DS});
    EXPECT_EQ(r.AX, 8);
    EXPECT_EQ(peek16(r.DS, 0x0500), free_paras - 0x20);
    call_shim(s_dos_freemem, {static_cast<uint16_t>(seg + 1)});
    EXPECT_EQ(r.AX, 9);
    call_shim(s_dos_freemem, {seg});
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(heap_largest_free(), free_paras);
}

TEST_F(CrtMemoryTest, FarStrings) {
    put_str(0x4000, 0xFFFC, "wrapped");  // the string wraps in its segment
    call_shim(s_fstrlen, {0xFFFC, 0x4000});
    EXPECT_EQ(r.AX, 7);
    call_shim(s_fstrcpy, {0x0100, 0x5000, 0xFFFC, 0x4000});
    EXPECT_EQ(dxax(), 0x50000100u);
    EXPECT_EQ(get_str(0x5000, 0x0100), "wrapped");
    call_shim(s_fstrlen, {0x0100, 0x5000});
    EXPECT_EQ(r.AX, 7);
}

TEST_F(CrtMemoryTest, StringScansStopAfter64KiB) {
    for (uint32_t i = 0; i < 0x10000; ++i) poke8(0x4000, static_cast<uint16_t>(i), 'z');
    call_shim(s_fstrlen, {0x1234, 0x4000});
    EXPECT_EQ(r.AX, 0xFFFF);
    poke8(0x5000, 0x0000, 0xAA);
    call_shim(s_fstrcpy, {0x0000, 0x5000, 0x1234, 0x4000});  // ends, copying 64 KiB
    EXPECT_EQ(peek8(0x5000, 0xFFFF), 'z');
    EXPECT_EQ(peek8(0x6000, 0x0000), 0);  // nothing past the destination segment
}

TEST_F(CrtMemoryTest, MoveCopyAndSet) {
    const std::string bytes = "abcd";
    put_str(0x1000, 0x0010, bytes);
    // Overlapping upward: copied from the last byte down, no smearing.
    call_shim(s_fmemmove, {0x0011, 0x1000, 0x0010, 0x1000, 4});
    EXPECT_EQ(dxax(), 0x10000011u);
    EXPECT_EQ(get_str(0x1000, 0x0010), "aabcd");
    // Same linear address through another segment: copied forward.
    put_str(0x1000, 0x0010, "wxyz");
    call_shim(s_fmemmove, {0x0010, 0x1000, 0x0000, 0x1001, 4});
    EXPECT_EQ(get_str(0x1000, 0x0010), "wxyz");
    // Overlapping downward.
    put_str(0x1000, 0x0010, "12345");
    call_shim(s_fmemmove, {0x0010, 0x1000, 0x0011, 0x1000, 4});
    EXPECT_EQ(get_str(0x1000, 0x0010), "23455");

    call_shim(s_fmemcpy, {0x0100, 0x1000, 0x0010, 0x1000, 3});
    EXPECT_EQ(dxax(), 0x10000100u);
    EXPECT_EQ(peek_bytes(0x1000, 0x0100, 3), (std::vector<uint8_t>{'2', '3', '4'}));

    call_shim(s_fmemset, {0xFFFE, 0x1000, 0x1241, 4});
    EXPECT_EQ(dxax(), 0x1000FFFEu);
    EXPECT_EQ(peek8(0x1000, 0xFFFE), 0x41);
    EXPECT_EQ(peek8(0x1000, 0x0001), 0x41);
    EXPECT_EQ(peek8(0x1000, 0x0002), 0);
}

// _fstrlen, _fstrcpy, _fmemcpy and _fmemmove with their direct copy and scan
// in ordinary memory against the byte accesses of the rule: random ranges,
// overlapping ones in both directions (also through another segment of the
// same bytes), ranges that wrap in their segment and segments that reach
// into the VGA window, under a stack window the last poll saw around the
// destination or none. Memory, planes, registers, write count and the
// changes where they are noted must agree.
TEST_F(CrtMemoryTest, DirectCopiesAndScansMatchTheAccessRule) {
    vga_reset(&g_vga);
    std::mt19937 rnd(5151);
    const uint16_t segs[] = {0x1000, 0x1001, 0x2000, 0x4FFF, 0x9800};
    for (int n = 0; n < 400; ++n) {
        const auto offset = [&] {
            const uint32_t kind = rnd() % 4;
            return static_cast<uint16_t>(kind == 0 ? 0xFFC0 + rnd() % 0x40 : kind == 1 ? rnd() % 0x40 : rnd());
        };
        const uint16_t dst_seg = segs[rnd() % 5];
        const uint16_t dst_off = offset();
        uint16_t src_seg = segs[rnd() % 5], src_off = offset();
        if (rnd() % 3 == 0) {  // overlapping: a few bytes either way, maybe through the next segment
            const bool next = dst_seg == 0x1000 && rnd() % 2;
            src_seg = next ? 0x1001 : dst_seg;
            src_off = static_cast<uint16_t>(dst_off - (next ? 16 : 0) + static_cast<int>(rnd() % 17) - 8);
        }
        const auto count = static_cast<uint16_t>(rnd() % 80);
        for (uint16_t i = 0; i < 96; ++i) {
            for (const auto& [seg, off] : {std::pair{dst_seg, dst_off}, std::pair{src_seg, src_off}}) {
                // Some bytes of the source already there: writes that change nothing.
                const auto b = static_cast<uint8_t>(rnd() % 3 ? rnd() % 4 : rnd());
                poke8(seg, static_cast<uint16_t>(off + i), b);
            }
        }
        // A string: nonzero bytes up to a NUL somewhere.
        if (rnd() % 2) poke8(src_seg, static_cast<uint16_t>(src_off + rnd() % 90), 0);
        const uint32_t d = lin(dst_seg, dst_off);
        const uint32_t lows[] = {0, static_cast<uint32_t>(d - 8 + rnd() % 16), d + count / 2u, d + count};
        g_scratch_lo = lows[rnd() % 4];
        g_scratch_len = g_scratch_lo ? 1 + rnd() % 100 : 0;
        const uint32_t shim = rnd() % 4;
        const Routine fns[] = {s_fmemmove, s_fmemcpy, s_fstrcpy, s_fstrlen};

        uint32_t changes[2] = {}, scratch[2] = {};
        int run_no = 0;
        const auto run = [&](CpuRegs&) {
            g_mem_changes = g_scratch_changes = 0;
            if (shim == 3) {
                call_shim(s_fstrlen, {src_off, src_seg});
            } else if (shim == 2) {
                call_shim(s_fstrcpy, {dst_off, dst_seg, src_off, src_seg});
            } else {
                call_shim(fns[shim], {dst_off, dst_seg, src_off, src_seg, count});
            }
            changes[run_no] = g_mem_changes;
            scratch[run_no] = g_scratch_changes;
            ++run_no;
        };
        SCOPED_TRACE(testing::Message() << "case " << n << ", shim " << shim << std::hex << ", " << dst_seg << ":"
                                        << dst_off << " <- " << src_seg << ":" << src_off << ", " << count
                                        << " bytes, window " << g_scratch_lo << "+" << g_scratch_len);
        ASSERT_TRUE(fast_matches_slow(r, run));
        EXPECT_EQ(changes[0], changes[1]) << "changes";
        EXPECT_EQ(scratch[0], scratch[1]) << "changes in the stack the last poll saw";
    }
    g_scratch_lo = g_scratch_len = 0;
}

}  // namespace
}  // namespace qxtest
