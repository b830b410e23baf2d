#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/heap.h"
#include "tests/dos/dos_fixture.h"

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
    unsetenv("QX_TRACE_HEAP");
    char expect[64];
    std::snprintf(expect, sizeof expect, "_fmalloc(40) -> %04X:0000\n", a >> 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expect);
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

}  // namespace
}  // namespace qxtest
