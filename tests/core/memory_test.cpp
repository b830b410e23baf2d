#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/dos_string.h"
#include "core/memory.h"
#include "core/segment.h"
#include "tests/core/fake_vga.h"
#include "tests/support/machine.h"

namespace {

class Memory : public qxtest::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_fake_vga.clear();
    }
};

TEST_F(Memory, ResetLeavesOnlyTheCrtBase) {
    ram[0x12345] = 7;
    mem_reset();
    EXPECT_EQ(ram[0x463], 0xD4);
    EXPECT_EQ(ram[0x464], 0x03);
    size_t nonzero = 0;
    for (uint32_t i = 0; i < kRamSize; ++i) nonzero += ram[i] != 0;
    EXPECT_EQ(nonzero, 2u);
}

// Ram holds nothing but the CRT base after a reset, whichever of its pages
// are in memory: pages of it written (every third one, and the parts of
// pages at its ends) beside pages not in memory (given back, as pages never
// touched are). The pages that were not in memory stay out of it: a reset
// costs no page faults for them.
TEST_F(Memory, ResetClearsRamWithoutBringingItsUntouchedPagesIntoMemory) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(ram) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(ram) + kRamSize) & ~(page - 1);
    const size_t pages = (end - first) / page;
    ASSERT_GT(pages, 200u);
    // One write brings in one page, not the huge page around it.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_NOHUGEPAGE);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED), 0);
        for (size_t i = 0; i < pages; i += 3) reinterpret_cast<uint8_t*>(first + i * page)[pass * 100] = 0xA5;
        ram[0] = ram[kRamSize - 1] = 0x5A;
        mem_reset();
        std::vector<unsigned char> in_memory(pages);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, in_memory.data()), 0);
        size_t untouched_in_memory = 0;
        for (size_t i = 0; i < pages; ++i) untouched_in_memory += i % 3 != 0 && (in_memory[i] & 1);
        EXPECT_EQ(untouched_in_memory, 0u) << "pass " << pass;
        size_t nonzero = 0;
        for (uint32_t i = 0; i < kRamSize; ++i) nonzero += ram[i] != 0;
        EXPECT_EQ(nonzero, 2u) << "pass " << pass;
        EXPECT_EQ(ram[0x463], 0xD4);
        EXPECT_EQ(ram[0x464], 0x03);
    }
}

TEST_F(Memory, RomWritesAreDroppedButCounted) {
    const uint32_t before = g_mem_writes;
    wr8(0xF000, 0x0000, 0x55);
    EXPECT_EQ(rd8(0xF000, 0x0000), 0);
    EXPECT_EQ(g_mem_writes, before + 1);
    wr16(0xC000, 0x0000, 0xBEEF);
    wr8(0xFFFF, 0x000F, 1);  // FFFFFh, the last ROM byte
    EXPECT_EQ(rd16(0xC000, 0x0000), 0);
    EXPECT_EQ(ram[0xFFFFF], 0);
    EXPECT_EQ(g_mem_writes, before + 4);
    // A read in ROM space costs no write.
    EXPECT_EQ(rd8(0xC000, 0), 0);
    EXPECT_EQ(g_mem_writes, before + 4);
    EXPECT_TRUE(g_fake_vga.writes.empty());
}

TEST_F(Memory, AboveOneMegabyteIsOrdinaryMemory) {
    wr8(0xFFFF, 0x0010, 0x99);  // linear 100000h, no wrap to 0
    EXPECT_EQ(ram[0x100000], 0x99);
    EXPECT_EQ(ram[0], 0);
    EXPECT_EQ(rd8(0xFFFF, 0x0010), 0x99);
    wr8(0xFFFF, 0xFFFF, 0x42);  // the highest index, 10FFEFh
    EXPECT_EQ(ram[0x10FFEF], 0x42);
}

TEST_F(Memory, VgaWindowGoesToTheAdapter) {
    struct {
        uint16_t seg, off, vga_off;
    } const cases[] = {
        {0xA000, 0x1234, 0x1234}, {0x9FFF, 0x0010, 0x0000}, {0xAFFF, 0x000F, 0xFFFF}, {0xA123, 0x0004, 0x1234}};
    for (const auto& c : cases) {
        g_fake_vga.clear();
        wr8(c.seg, c.off, 0x5A);
        ASSERT_EQ(g_fake_vga.writes.size(), 1u);
        EXPECT_EQ(g_fake_vga.writes[0].first, c.vga_off);
        EXPECT_EQ(g_fake_vga.writes[0].second, 0x5A);
        EXPECT_EQ(rd8(c.seg, c.off), 0x5A);
        EXPECT_EQ(g_fake_vga.reads, std::vector<uint16_t>{c.vga_off});
    }
    // Just outside the window on both sides stays in ram.
    g_fake_vga.clear();
    wr8(0x9FFF, 0x000F, 1);
    wr8(0xB000, 0x0000, 2);
    EXPECT_TRUE(g_fake_vga.writes.empty());
    EXPECT_EQ(ram[0x9FFFF], 1);
    EXPECT_EQ(ram[0xB0000], 2);
}

TEST_F(Memory, WordsWrapInsideTheSegment) {
    wr16(0x9000, 0xFFFF, 0xA1B2);
    EXPECT_EQ(ram[0x9FFFF], 0xB2);
    EXPECT_EQ(ram[0x90000], 0xA1);  // offset wrap, not A0000h
    EXPECT_TRUE(g_fake_vga.writes.empty());
    EXPECT_EQ(rd16(0x9000, 0xFFFF), 0xA1B2);
}

TEST_F(Memory, WordSplitBetweenRamAndVga) {
    const uint32_t before = g_mem_writes;
    wr16(0x9FFF, 0x000F, 0x1122);
    EXPECT_EQ(ram[0x9FFFF], 0x22);
    ASSERT_EQ(g_fake_vga.writes.size(), 1u);
    EXPECT_EQ(g_fake_vga.writes[0], std::make_pair(uint16_t{0}, uint8_t{0x11}));
    EXPECT_EQ(g_mem_writes, before + 2);
}

TEST_F(Memory, StackWrapsAtZero) {
    r.SP = 0x0000;
    push16(&r, 0xCAFE);
    EXPECT_EQ(r.SP, 0xFFFE);
    EXPECT_EQ(rd16(r.SS, 0xFFFE), 0xCAFE);
    EXPECT_EQ(pop16(&r), 0xCAFE);
    EXPECT_EQ(r.SP, 0x0000);
}

// A Segment's word read and write against the two byte accesses of the
// rule, from the same memory: random words of plain segments (the offset
// FFFFh wrapping among them), of a segment reaching into the VGA window and
// of ROM, under a stack window the last poll saw that holds both bytes of
// the word, one of them or none. Bytes, VGA accesses, write count and the
// changes where they are noted must agree.
TEST_F(Memory, SegmentWordsAreTwoByteAccesses) {
    std::mt19937 rnd(51);
    const uint16_t segs[] = {0x1000, 0x2345, 0x9000, 0x9FF8, 0xC000};
    for (int n = 0; n < 2000; ++n) {
        const uint16_t seg = segs[rnd() % 5];
        const auto off = static_cast<uint16_t>(rnd() % 4 ? rnd() : 0xFFF0 + rnd() % 16);
        const uint32_t l = lin(seg, off);
        // The old word: the same, one byte different or both.
        const auto old = static_cast<uint16_t>(rnd());
        const uint16_t flips[] = {0, 0x00FF, 0xFF00, 0x0101, 0x8000};
        const auto v = static_cast<uint16_t>(old ^ flips[rnd() % 5]);
        const int32_t lows[] = {-1, 0, 1, 2, -2};
        const int32_t low = lows[rnd() % 5];
        g_scratch_lo = rnd() % 4 ? static_cast<uint32_t>(static_cast<int32_t>(l) + low) : 0;
        g_scratch_len = g_scratch_lo ? 1 + rnd() % 3 : 0;
        const bool read = rnd() % 2;

        struct End {
            std::vector<uint8_t> bytes;
            std::vector<uint16_t> vga_reads;
            std::vector<std::pair<uint16_t, uint8_t>> vga_writes;
            uint32_t writes, changes, scratch;
            uint16_t value;
        } ends[2];
        for (int way = 0; way < 2; ++way) {
            g_fake_vga.clear();
            wr8(seg, off, static_cast<uint8_t>(old));
            wr8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(old >> 8));
            g_fake_vga.clear();
            g_mem_writes = g_mem_changes = g_scratch_changes = 0;
            const Segment s(seg);
            End& e = ends[way];
            if (read) {
                e.value = way ? s.rd16(off)
                              : static_cast<uint16_t>(rd8(seg, off) | rd8(seg, static_cast<uint16_t>(off + 1)) << 8);
            } else if (way) {
                s.wr16(off, v);
            } else {
                wr8(seg, off, static_cast<uint8_t>(v));
                wr8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
            }
            e.bytes = {ram[l], ram[lin(seg, static_cast<uint16_t>(off + 1))]};
            e.vga_reads = g_fake_vga.reads;
            e.vga_writes = g_fake_vga.writes;
            e.writes = g_mem_writes;
            e.changes = g_mem_changes;
            e.scratch = g_scratch_changes;
            if (!read) e.value = 0;
        }
        SCOPED_TRACE(testing::Message() << "case " << n << std::hex << ": " << seg << ":" << off
                                        << (read ? " read" : " write") << " " << old << " -> " << v << ", window at "
                                        << low);
        EXPECT_EQ(ends[0].bytes, ends[1].bytes);
        EXPECT_EQ(ends[0].vga_reads, ends[1].vga_reads);
        EXPECT_EQ(ends[0].vga_writes, ends[1].vga_writes);
        EXPECT_EQ(ends[0].writes, ends[1].writes);
        EXPECT_EQ(ends[0].changes, ends[1].changes);
        EXPECT_EQ(ends[0].scratch, ends[1].scratch);
        EXPECT_EQ(ends[0].value, ends[1].value);
    }
    g_scratch_lo = g_scratch_len = 0;
}

// A string read for the host stops at its terminator, at its bound and after
// the segment's 64 KB, wraps its offset in the segment, and can show
// unprintable bytes as '?'.
TEST_F(Memory, DosStringsStopAtTheirEndTheirBoundOrTheSegment) {
    const uint8_t text[] = {'A', '1', 0x07, '$', 'z', 0, 'x'};
    for (uint16_t i = 0; i < sizeof text; ++i) wr8(0x2000, static_cast<uint16_t>(0x0100 + i), text[i]);
    wr8(0x3000, 0xFFFE, 'W');
    wr8(0x3000, 0xFFFF, 'X');
    wr8(0x3000, 0x0000, 'Y');
    wr8(0x3000, 0x0001, 0);
    struct {
        uint16_t seg, off;
        DosStringRule rule;
        std::string want;
    } const cases[] = {
        {0x2000, 0x0100, {.max = 80}, std::string("A1\x07$z")},
        {0x2000, 0x0100, {.max = 80, .printable = true}, "A1?$z"},
        {0x2000, 0x0100, {.max = 80, .end = '$'}, std::string("A1\x07")},
        {0x2000, 0x0100, {.max = 2}, "A1"},
        {0x2000, 0x0100, {.max = 0}, ""},
        {0x2000, 0x0105, {.max = 80}, ""},
        {0x3000, 0xFFFE, {.max = 80}, "WXY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos_string(c.seg, c.off, c.rule), c.want) << c.off << " max " << c.rule.max;
    }
    // No terminator anywhere: one segment's worth, however large the bound.
    for (uint32_t i = 0; i < 0x10000; ++i) wr8(0x5000, static_cast<uint16_t>(i), 'q');
    EXPECT_EQ(dos_string(0x5000, 0x1234, {.max = 0x20000}).size(), 0x10000u);
}

}  // namespace
