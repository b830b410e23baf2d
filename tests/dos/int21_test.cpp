#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/devices.h"

namespace qxtest {
namespace {

class Int21Test : public DosTest {
protected:
    void int21(uint16_t ax) {
        r.AX = ax;
        rt_interrupt(&r, 0x21);
    }
    // Opens name with function 3Dh (or 3Ch) from DS:0100h; gives AX.
    uint16_t open(const std::string& name, uint16_t ax = 0x3D00) {
        put_str(r.DS, 0x0100, name);
        r.DX = 0x0100;
        int21(ax);
        return r.AX;
    }
};

TEST_F(Int21Test, StringsAreReadWithinTheirSegmentAndSize) {
    put_str(0x4000, 0xFFFE, "wrap");
    char buf[8];
    dos_read_cstr(0x4000, 0xFFFE, buf, sizeof buf);
    EXPECT_STREQ(buf, "wrap");
    dos_read_cstr(0x4000, 0xFFFE, buf, 3);
    EXPECT_STREQ(buf, "wr");
    buf[0] = 'x';
    dos_read_cstr(0x4000, 0xFFFE, buf, 1);
    EXPECT_STREQ(buf, "");
}

TEST_F(Int21Test, VectorsAreSetAndRead) {
    r.DS = 0x1234;
    r.DX = 0x5678;
    const uint32_t writes = g_mem_writes;
    int21(0x251C);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(peek16(0, 0x1C * 4), 0x5678);
    EXPECT_EQ(peek16(0, 0x1C * 4 + 2), 0x1234);
    EXPECT_EQ(g_mem_writes - writes, 4u);
    r.ES = r.BX = 0;
    int21(0x351C);
    EXPECT_EQ(r.ES, 0x1234);
    EXPECT_EQ(r.BX, 0x5678);
}

TEST_F(Int21Test, NullTimerAndKeyboardHandlersAreRefused) {
    for (uint8_t v : {0x08, 0x09, 0x1C}) {
        poke16(0, static_cast<uint16_t>(v * 4), 0x1111);
        poke16(0, static_cast<uint16_t>(v * 4 + 2), 0x2222);
        r.DS = r.DX = 0;
        r.CF = 1;
        int21(static_cast<uint16_t>(0x2500 | v));
        EXPECT_EQ(r.CF, 0);
        const bool kept = v != 0x1C;
        EXPECT_EQ(peek16(0, static_cast<uint16_t>(v * 4)), kept ? 0x1111 : 0) << int(v);
        EXPECT_EQ(peek16(0, static_cast<uint16_t>(v * 4 + 2)), kept ? 0x2222 : 0) << int(v);
    }
}

TEST_F(Int21Test, DateTimeAndVersion) {
    r.AX = 0x2A00;
    rt_interrupt(&r, 0x21);
    EXPECT_EQ(r.CX, 1992);
    EXPECT_EQ(r.DX, 0x0A17);
    EXPECT_EQ(r.AX, 0x2A05);
    r.CX = r.DX = 0xFFFF;
    int21(0x2C00);
    EXPECT_EQ(r.CX, 0);
    EXPECT_EQ(r.DX, 0);
    r.BX = r.CX = 0xFFFF;
    int21(0x3000);
    EXPECT_EQ(r.AX, 0x0005);
    EXPECT_EQ(r.BX, 0);
    EXPECT_EQ(r.CX, 0);
}

TEST_F(Int21Test, ReadSeekWriteAndClose) {
    game.write("DATA.BIN", "0123456789");
    const uint16_t h = open("data.bin", 0x3D02);
    ASSERT_EQ(r.CF, 0);
    ASSERT_EQ(h, 5);
    r.BX = h;
    r.CX = 4;
    r.DX = 0xFFFE;  // wraps within DS
    int21(0x3F00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.AX, 4);
    EXPECT_EQ(peek8(r.DS, 0xFFFE), '0');
    EXPECT_EQ(peek8(r.DS, 0xFFFF), '1');
    EXPECT_EQ(peek8(r.DS, 0x0000), '2');
    EXPECT_EQ(peek8(r.DS, 0x0001), '3');
    // More than is left: the rest, then 0, never an error.
    r.CX = 100;
    r.DX = 0x0200;
    int21(0x3F00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.AX, 6);
    int21(0x3F00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.AX, 0);
    // Seek from the end: the size; any origin above 2 counts from the end.
    for (uint16_t ax : {0x4202, 0x4207}) {
        r.CX = r.DX = 0;
        int21(ax);
        EXPECT_EQ(r.CF, 0);
        EXPECT_EQ(r.DX, 0);
        EXPECT_EQ(r.AX, 10);
    }
    r.CX = 0xFFFF;
    r.DX = 0xFFFE;  // -2 from the end
    int21(0x4202);
    EXPECT_EQ(r.AX, 8);
    put_str(r.DS, 0x0300, "AB");
    r.CX = 2;
    r.DX = 0x0300;
    int21(0x4000);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.AX, 2);
    r.CX = 0;
    int21(0x4000);
    EXPECT_EQ(r.AX, 0);
    int21(0x3E00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(game.read("DATA.BIN"), "01234567AB");
    // Seeking before the start is a seek error.
    open("DATA.BIN");
    r.BX = r.AX;
    r.CX = 0xFFFF;
    r.DX = 0xFFF0;
    int21(0x4200);
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.AX, 25);
}

TEST_F(Int21Test, CreateAndOpenErrors) {
    open("NEW.DAT", 0x3C00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(r.AX, 5);
    r.BX = r.AX;
    int21(0x3E00);  // the created file is put in place
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(game.read("NEW.DAT"), "");
    open("MISSING.DAT");
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.AX, 2);
    open("..\\OUTSIDE.DAT", 0x3C00);
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.AX, 3);
}

// A file made by the create call is read, written and moved in through its
// handle as any file is: what was just written reads back, a write goes on
// where the last read or write ended, a seek past the end and a write there
// leave zeros between, and the end is after the last byte. The file on disk
// stays as it was until the close puts what was written in place.
TEST_F(Int21Test, ACreatedFileIsReadAndWrittenThroughItsHandle) {
    game.write("DATA.BIN", "the old data");
    const uint16_t h = open("data.bin", 0x3C00);
    ASSERT_EQ(r.CF, 0);
    r.BX = h;
    const auto write = [this](const std::string& bytes) {
        put_str(r.DS, 0x0300, bytes);
        r.CX = static_cast<uint16_t>(bytes.size());
        r.DX = 0x0300;
        int21(0x4000);
        EXPECT_EQ(r.CF, 0);
        return r.AX;
    };
    const auto read = [this](uint16_t count) {
        r.CX = count;
        r.DX = 0x0400;
        int21(0x3F00);
        EXPECT_EQ(r.CF, 0);
        const std::vector<uint8_t> b = peek_bytes(r.DS, 0x0400, r.AX);
        return std::string(b.begin(), b.end());
    };
    const auto seek = [this](uint16_t ax, int32_t offset) {
        r.CX = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
        r.DX = static_cast<uint16_t>(offset);
        int21(ax);
        EXPECT_EQ(r.CF, 0);
        return (uint32_t{r.DX} << 16) | r.AX;
    };
    EXPECT_EQ(write("0123456789"), 10);
    EXPECT_EQ(read(4), "") << "at the end";
    EXPECT_EQ(seek(0x4201, -3), 7u);
    EXPECT_EQ(write("AB"), 2);
    EXPECT_EQ(seek(0x4200, 0), 0u);
    EXPECT_EQ(read(4), "0123");
    EXPECT_EQ(write("xy"), 2);
    EXPECT_EQ(read(3), "6AB");
    EXPECT_EQ(seek(0x4202, 0), 10u);
    EXPECT_EQ(seek(0x4200, 12), 12u);
    EXPECT_EQ(write("Z"), 1);
    EXPECT_EQ(seek(0x4202, 0), 13u);
    EXPECT_EQ(seek(0x4200, 0), 0u);
    const std::string whole("0123xy6AB9\0\0Z", 13);
    EXPECT_EQ(read(100), whole);
    EXPECT_EQ(game.read("DATA.BIN"), "the old data") << "until the close";
    int21(0x3E00);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(game.read("DATA.BIN"), whole);
}

TEST_F(Int21Test, BadHandlesFailWithError6AndKeepRegisters) {
    for (uint16_t h : {0, 1, 2, 3, 4, 5, 19, 20, 0xFFFF}) {
        for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200}) {
            r.BX = h;
            r.CX = 0x1234;
            r.DX = 0x5678;
            r.CF = 0;
            int21(ax);
            EXPECT_EQ(r.CF, 1);
            EXPECT_EQ(r.AX, 6);
            EXPECT_EQ(r.CX, 0x1234);
            EXPECT_EQ(r.DX, 0x5678);
        }
    }
}

TEST_F(Int21Test, CharacterAndStringOutput) {
    put_str(r.DS, 0x0400, "Hi$there");
    testing::internal::CaptureStdout();
    r.DX = 'x';
    int21(0x0200);
    r.DX = 0x0400;
    int21(0x0900);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "xHi");
    EXPECT_EQ(r.CF, 0);
}

TEST_F(Int21Test, StringWithoutDollarStopsAfter64KiB) {
    for (uint32_t i = 0; i < 0x10000; ++i) poke8(0x4000, static_cast<uint16_t>(i), 'a');
    r.DS = 0x4000;
    r.DX = 0x1000;
    testing::internal::CaptureStdout();
    int21(0x0900);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 0x10000u);
}

TEST_F(Int21Test, UnknownFunctionsAndInterrupts) {
    testing::internal::CaptureStderr();
    int21(0x4100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "int21: unhandled AH=41h\n");
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.AX, 1);

    r.AX = 0x1234;
    r.CF = 0;
    const CpuRegs before = r;
    testing::internal::CaptureStderr();
    rt_interrupt(&r, 0x33);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "int 33h ignored\n");
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST_F(Int21Test, VideoModeCalls) {
    // Mode 13h (with or without the keep-memory bit) switches the adapter to
    // its chained mode and clears the planes; other modes change nothing.
    vga_reset(&g_vga);
    g_vga.seq[SEQ_MEMORY_MODE] = 0;
    g_vga.planes[1][5] = 0x77;
    r.CF = 1;
    r.AX = 0x0003;
    rt_interrupt(&r, 0x10);
    EXPECT_EQ(g_vga.planes[1][5], 0x77);
    EXPECT_EQ(g_vga.seq[SEQ_MEMORY_MODE] & 0x08, 0);
    for (uint16_t ax : {0x0013, 0x0093}) {
        g_vga.seq[SEQ_MEMORY_MODE] = 0;
        g_vga.planes[1][5] = 0x77;
        r.AX = ax;
        rt_interrupt(&r, 0x10);
        EXPECT_EQ(g_vga.planes[1][5], 0) << ax;
        EXPECT_NE(g_vga.seq[SEQ_MEMORY_MODE] & 0x08, 0) << ax;
    }
    EXPECT_EQ(r.CF, 1);
    r.AX = 0x0F00;
    r.BX = 0x1234;
    rt_interrupt(&r, 0x10);
    EXPECT_EQ(r.AX, 0x2813);
    EXPECT_EQ(r.BX, 0x0034);
}

std::jmp_buf g_exit_jb;
int g_exit_status = -1;

TEST_F(Int21Test, TerminateCallsTheExitHookWithAL) {
    dos_exit_hook = [](int status) {
        g_exit_status = status;
        std::longjmp(g_exit_jb, 1);
    };
    if (setjmp(g_exit_jb) == 0) {
        r.AX = 0x4C07;
        dos_int21(&r);
        FAIL() << "the exit hook must not return here";
    }
    EXPECT_EQ(g_exit_status, 7);
}

}  // namespace
}  // namespace qxtest
