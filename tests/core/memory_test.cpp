#include <gtest/gtest.h>

#include <string>

#include "core/dos_string.h"
#include "core/memory.h"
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
