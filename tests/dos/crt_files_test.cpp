#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/joined.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/held_files.h"
#include "dos/host_files.h"
#include "host/platform.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/file_limit.h"
#include "tests/support/folder_locks.h"
#include "tests/support/private_x.h"
#include "tests/support/read_only.h"

namespace qxtest {
namespace {

constexpr uint16_t kName = 0x0010, kMode = 0x0120, kBuf = 0x0200;

class CrtFilesTest : public DosTest {
protected:
    void TearDown() override {
        unsetenv("QX_TRACE_IO");
        DosTest::TearDown();
    }

    uint32_t fopen(const std::string& name, const std::string& mode) {
        put_str(r.DS, kName, name);
        put_str(r.DS, kMode, mode);
        call_shim(s_fopen, {kName, r.DS, kMode, r.DS});
        return dxax();
    }
    uint16_t fread(uint32_t file, uint16_t size, uint16_t count, uint16_t off = kBuf, uint16_t seg = 0) {
        call_shim(s_fread, {off, seg ? seg : r.DS, size, count, lo16(file), hi16(file)});
        return r.AX;
    }
    uint16_t fwrite(uint32_t file, const std::string& bytes) {
        put_str(r.DS, kBuf, bytes);
        call_shim(s_fwrite, {kBuf, r.DS, 1, static_cast<uint16_t>(bytes.size()), lo16(file), hi16(file)});
        return r.AX;
    }
    uint16_t fseek(uint32_t file, int32_t offset, uint16_t origin) {
        const auto o = static_cast<uint32_t>(offset);
        call_shim(s_fseek, {lo16(file), hi16(file), lo16(o), hi16(o), origin});
        return r.AX;
    }
    uint16_t fclose(uint32_t file) {
        call_shim(s_fclose, {lo16(file), hi16(file)});
        return r.AX;
    }
    uint8_t flag(uint32_t file) const { return peek8(hi16(file), static_cast<uint16_t>(lo16(file) + kIobFlagAt)); }
    // A save as the game makes it: the file opened "wb", written, closed;
    // what the close gave the program.
    uint16_t save(const std::string& name, const std::string& bytes) {
        const uint32_t f = fopen(name, "wb");
        EXPECT_NE(f, 0u) << name;
        EXPECT_EQ(fwrite(f, bytes), bytes.size()) << name;
        return fclose(f);
    }
    // The file as the program reads it through a stream (at most 32 KiB),
    // or "(none)" when it cannot be opened.
    std::string read_back(const std::string& name) {
        const uint32_t f = fopen(name, "rb");
        if (f == 0) return "(none)";
        const uint16_t n = fread(f, 1, 0x8000);
        fclose(f);
        return buf(n);
    }
    std::string buf(size_t n, uint16_t off = kBuf) const {
        const std::vector<uint8_t> b = peek_bytes(r.DS, off, n);
        return {b.begin(), b.end()};
    }
    // Opens name as a stream, a DOS handle with access, or with the C open's
    // flags, and closes it again: whether it opened.
    bool open_stream(const char* name, const char* mode) {
        const uint32_t f = fopen(name, mode);
        if (f) fclose(f);
        return f != 0;
    }
    bool open_dos(const char* name, uint16_t access) {
        put_str(r.DS, kName, name);
        call_shim(s_dos_open, {kName, r.DS, access, 0x0300, r.DS});
        if (r.AX != 0) {
            EXPECT_EQ(r.AX, 5) << "access denied";
            return false;
        }
        call_shim(s_dos_close, {peek16(r.DS, 0x0300)});
        return true;
    }
    bool open_c(const char* name, uint16_t flags) {
        put_str(r.DS, kName, name);
        call_shim(s_open, {kName, r.DS, flags, 0});
        if (r.AX == 0xFFFF) return false;
        call_shim(s_dos_close, {r.AX});
        return true;
    }
    // DOS's calls on a file, as a program makes them with INT 21h: the
    // create call (3Ch) gives the handle, or 0 with CF and the error in AX;
    // a write (40h) the bytes written; a close (3Eh) whether it succeeded.
    uint16_t dos_create(const std::string& name) {
        put_str(r.DS, kName, name);
        r.DX = kName;
        r.CX = 0;  // attributes
        int21(0x3C00);
        return r.CF ? 0 : r.AX;
    }
    uint16_t dos_write(uint16_t h, const std::string& bytes) {
        put_str(r.DS, kBuf, bytes);
        r.BX = h;
        r.CX = static_cast<uint16_t>(bytes.size());
        r.DX = kBuf;
        int21(0x4000);
        return r.CF ? 0 : r.AX;
    }
    bool dos_close_call(uint16_t h) {
        r.BX = h;
        int21(0x3E00);
        return r.CF == 0;
    }
    void int21(uint16_t ax) {
        r.AX = ax;
        rt_interrupt(&r, 0x21);
    }
    // Every way a program reads a file finds bytes: a stream, a DOS handle,
    // the find call's size, a read of the whole file (as the runner reads a
    // game file) by the path the resolver gives.
    void expect_every_read_finds(const char* name, const std::string& bytes) {
        const auto n = static_cast<uint16_t>(bytes.size());
        EXPECT_EQ(read_back(name), bytes);
        // A DOS handle, read only.
        put_str(r.DS, kName, name);
        call_shim(s_dos_open, {kName, r.DS, 0, 0x0300, r.DS});
        ASSERT_EQ(r.AX, 0);
        const uint16_t h = peek16(r.DS, 0x0300);
        call_shim(s_read, {h, kBuf, r.DS, 100});
        EXPECT_EQ(r.AX, n);
        EXPECT_EQ(buf(n), bytes);
        call_shim(s_dos_close, {h});
        // The find call's size.
        call_shim(s_findfirst, {kName, r.DS, 0, 0x0400, r.DS});
        EXPECT_EQ(r.AX, 0);
        EXPECT_EQ(peek16(r.DS, 0x0400 + 26), n);
        // The whole file, by the path the resolver gives.
        char host[kHostPathSize];
        ASSERT_EQ(dos_resolve(name, host, sizeof host, 1), 0);
        std::vector<uint8_t> whole;
        int err = 0;
        uint64_t size = 0;
        ASSERT_EQ(host_read_whole(host, true, kGameFileLimit, &whole, &err, &size), 0);
        EXPECT_EQ(std::string(whole.begin(), whole.end()), bytes);
        EXPECT_EQ(size, bytes.size());
    }
    // The host path of a file of the game folder, as the lines name it.
    static std::string host_of(const char* name) {
        char host[kHostPathSize];
        EXPECT_EQ(dos_resolve(name, host, sizeof host, 0), 0) << name;
        return host;
    }
    static uint16_t lo16(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint16_t hi16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
};

// What run writes to stderr, through a pipe, which no file size limit
// touches (at most a pipe's room).
template <typename Run>
std::string stderr_through_pipe(Run run) {
    int fds[2];
    if (pipe(fds) != 0) return "(no pipe)";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fds[1], 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fds[1]);
    std::string said;
    char piece[512];
    for (ssize_t n; (n = read(fds[0], piece, sizeof piece)) > 0;) said.append(piece, static_cast<size_t>(n));
    close(fds[0]);
    return said;
}

TEST_F(CrtFilesTest, WbCreatesTheFileAndRbNeedsIt) {
    EXPECT_EQ(fopen("qvx.ref", "rb"), 0u);
    const uint32_t f = fopen("qvx.ref", "wb");
    ASSERT_EQ(f, uint32_t{g_iob_seg} << 16);
    EXPECT_EQ(flag(f), IOB_WRITE);
    EXPECT_EQ(peek8(g_iob_seg, kIobFileAt), 5);
    EXPECT_EQ(fwrite(f, "state"), 5);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(game.names(), std::vector<std::string>{"qvx.ref"});
    EXPECT_EQ(game.read("qvx.ref"), "state");
    for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(peek8(g_iob_seg, i), 0) << i;
}

TEST_F(CrtFilesTest, ModesGiveFlagsAndHostModes) {
    struct Case {
        const char* mode;
        uint8_t flag;
        const char* after_write;  // file content after writing "xy" at the start
    };
    const Case cases[] = {
        {"rb", 0x01, "abcd"}, {"r", 0x01, "abcd"}, {"rt", 0x01, "abcd"},  {"r+b", 0x03, "xycd"},   {"wb", 0x02, "xy"},
        {"w+", 0x03, "xy"},   {"wt", 0x02, "xy"},  {"a", 0x02, "abcdxy"}, {"a+b", 0x03, "abcdxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        game.write("F.DAT", "abcd");
        const uint32_t f = fopen("F.DAT", c.mode);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(flag(f), c.flag);
        fwrite(f, "xy");
        fclose(f);
        EXPECT_EQ(game.read("F.DAT"), c.after_write);
    }
    EXPECT_EQ(fopen("F.DAT", "t"), 0u);  // host mode "b" alone is refused
}

TEST_F(CrtFilesTest, TwentyStreamsAtMost) {
    setenv("QX_TRACE_IO", "1", 1);
    crt_init();
    game.write("A.DAT", "a");
    testing::internal::CaptureStderr();
    for (int i = 0; i < kIobSlots; ++i) {
        ASSERT_EQ(fopen("a.dat", "rb"), (uint32_t{g_iob_seg} << 16) | (i * 16u)) << i;
    }
    EXPECT_EQ(fopen("a.dat", "rb"), 0u);
    call_shim(s_fcloseall);
    EXPECT_EQ(r.AX, 20);
    EXPECT_NE(fopen("a.dat", "rb"), 0u);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("fopen(\"a.dat\", \"rb\") -> " + game.at("A.DAT") + "\n"), std::string::npos);
    EXPECT_NE(trace.find("fopen(\"a.dat\", \"rb\") -> FAILED\n"), std::string::npos);
}

TEST_F(CrtFilesTest, OverlayReplacesReadsOfItsName) {
    game.write("SEL.PAT", "folder");
    crt_overlay_set("sel.pat", "patched", 7);
    struct Case {
        const char* name;
        const char* mode;
        const char* reads;
    };
    const Case cases[] = {
        {"SEL.PAT", "rb", "patched"},
        {"Sel.Pat", "r+b", "patched"},  // r+ does not write: still the overlay
        {"C:SEL.PAT", "rb", "folder"},  // another name as the program wrote it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t f = fopen(c.name, c.mode);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(fread(f, 1, 20), std::string(c.reads).size());
        EXPECT_EQ(buf(std::string(c.reads).size()), c.reads);
        fclose(f);
    }
    // Each open reads a fresh copy; writes never reach the overlay.
    const uint32_t a = fopen("sel.pat", "r+b");
    EXPECT_EQ(fwrite(a, "XX"), 2);
    const uint32_t b = fopen("sel.pat", "rb");
    EXPECT_EQ(fread(b, 1, 7), 7);
    EXPECT_EQ(buf(7), "patched");
    const uint32_t w = fopen("SEL.PAT", "wb");
    fwrite(w, "new");
    fclose(w);
    EXPECT_EQ(game.read("SEL.PAT"), "new");
    // The overlay answers even without a file in the folder, until removed.
    crt_overlay_set("gone.dat", "g", 1);
    EXPECT_NE(fopen("GONE.DAT", "rb"), 0u);
    crt_overlay_set(nullptr, nullptr, 0);
    EXPECT_EQ(fopen("GONE.DAT", "rb"), 0u);
}

// The overlay is read whole where no file may grow (a file size limit, a
// full disk): reading it writes no file.
TEST_F(CrtFilesTest, TheOverlayIsReadWholeUnderAFileSizeLimit) {
    std::string data(3000, 'p');
    for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>('a' + i % 26);
    crt_overlay_set("sel.pat", data.data(), data.size());
    uint32_t f;
    {
        FileSizeLimit limit(8);
        f = fopen("SEL.PAT", "rb");
    }
    ASSERT_NE(f, 0u);
    EXPECT_EQ(fread(f, 1, 4000), 3000);
    EXPECT_EQ(buf(3000), data);
    EXPECT_EQ(flag(f) & IOB_EOF, IOB_EOF);
    EXPECT_EQ(fseek(f, -4, 2), 0);
    EXPECT_EQ(fread(f, 1, 10), 4);
    EXPECT_EQ(buf(4), data.substr(2996));
    EXPECT_EQ(fclose(f), 0);
    crt_overlay_set(nullptr, nullptr, 0);
}

TEST_F(CrtFilesTest, ShortReadSetsEndOfFileAndSeekClearsIt) {
    game.write("D.BIN", "0123456789");
    setenv("QX_TRACE_IO", "1", 1);
    crt_init();
    testing::internal::CaptureStderr();
    uint32_t f = fopen("D.BIN", "rb");
    EXPECT_EQ(fread(f, 4, 3), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen(\"D.BIN\", \"rb\") -> " + game.at("D.BIN") + "\n" +
                                                          "fread(2000:0200, 4, 3, iob 0) from 0777:4321\n");
    setenv("QX_TRACE_IO", "0", 1);
    crt_init();  // a new program: the trace is off, the streams closed
    testing::internal::CaptureStderr();
    f = fopen("D.BIN", "rb");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "QX_TRACE_IO=0 is off";
    unsetenv("QX_TRACE_IO");
    EXPECT_EQ(fread(f, 4, 3), 2);
    EXPECT_EQ(buf(11), std::string("0123456789") + '\0');
    EXPECT_EQ(flag(f), IOB_READ | IOB_EOF);
    EXPECT_EQ(fseek(f, 0, 0), 0);
    EXPECT_EQ(flag(f), IOB_READ);
    EXPECT_EQ(fread(f, 1, 3), 3);
    EXPECT_EQ(buf(3), "012");
}

TEST_F(CrtFilesTest, ReadWrapsWithinTheBufferSegment) {
    std::string data;
    for (int i = 0; i < 32; ++i) data += static_cast<char>('A' + i);
    game.write("W.BIN", data);
    const uint32_t f = fopen("W.BIN", "rb");
    EXPECT_EQ(fread(f, 32, 1, 0xFFF0, 0x4000), 1);
    EXPECT_EQ(peek8(0x4000, 0xFFF0), 'A');
    EXPECT_EQ(peek8(0x4000, 0xFFFF), 'A' + 15);
    EXPECT_EQ(peek8(0x4000, 0x0000), 'A' + 16);
    EXPECT_EQ(peek8(0x4000, 0x000F), 'A' + 31);
}

TEST_F(CrtFilesTest, SeekOriginsAndBadOrigin) {
    game.write("S.BIN", "0123456789");
    const uint32_t f = fopen("S.BIN", "rb");
    EXPECT_EQ(fseek(f, 4, 0), 0);
    EXPECT_EQ(fseek(f, 2, 1), 0);
    EXPECT_EQ(fseek(f, 0, 3), 0xFFFF);
    EXPECT_EQ(fread(f, 1, 1), 1);
    EXPECT_EQ(buf(1), "6");
    EXPECT_EQ(fseek(f, -2, 2), 0);
    EXPECT_EQ(fread(f, 1, 5), 2);
    EXPECT_EQ(buf(2), "89");
    EXPECT_EQ(fseek(f, -100, 0), 0xFFFF);
}

TEST_F(CrtFilesTest, RewindClearsEndOfFileAndError) {
    game.write("R.BIN", "ab");
    const uint32_t f = fopen("R.BIN", "rb");
    fread(f, 1, 5);
    EXPECT_EQ(fwrite(f, "x"), 0);  // refused: the stream is read-only
    EXPECT_EQ(flag(f), IOB_READ | IOB_EOF | IOB_ERR);
    call_shim(s_rewind, {lo16(f), hi16(f)});
    EXPECT_EQ(flag(f), IOB_READ);
    EXPECT_EQ(fread(f, 1, 2), 2);
}

TEST_F(CrtFilesTest, InvalidFilePointersNeverReachTheHost) {
    game.write("V.BIN", "v");
    const uint32_t open = fopen("V.BIN", "r+b");
    const uint32_t seg = uint32_t{g_iob_seg} << 16;
    for (uint32_t f : {seg | 0x0135, seg | 0x0140, seg | 0x0010, (seg + 0x10000) | 0, uint32_t{0}}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(fread(f, 1, 1), 0);
        EXPECT_EQ(fwrite(f, "x"), 0);
        EXPECT_EQ(fseek(f, 0, 0), 0xFFFF);
        call_shim(s_rewind, {lo16(f), hi16(f)});
        EXPECT_EQ(fclose(f), 0xFFFF);
    }
    EXPECT_EQ(fread(open, 0, 5), 0);  // size 0
    EXPECT_EQ(fclose(open), 0);
    EXPECT_EQ(fclose(open), 0xFFFF);  // already closed
    EXPECT_EQ(game.read("V.BIN"), "v");
}

TEST_F(CrtFilesTest, PutsWritesALine) {
    put_str(r.DS, kBuf, "Hello");
    testing::internal::CaptureStdout();
    call_shim(s_puts, {kBuf, r.DS});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hello\n");
    EXPECT_EQ(r.AX, 0);
}

TEST_F(CrtFilesTest, OpenAndReadThroughHandles) {
    put_str(r.DS, kName, "NEW.DAT");
    call_shim(s_open, {kName, r.DS, 0x0002, 0});
    EXPECT_EQ(r.AX, 0xFFFF);
    call_shim(s_open, {kName, r.DS, 0x0102, 0});
    EXPECT_EQ(r.AX, 5);

    game.write("H.BIN", "handle");
    put_str(r.DS, kName, "h.bin");
    call_shim(s_open, {kName, r.DS, 0x0000, 0});
    const uint16_t h = r.AX;
    EXPECT_EQ(h, 6);
    call_shim(s_read, {h, 0xFFFE, 0x4000, 100});
    EXPECT_EQ(r.AX, 6);
    EXPECT_EQ(peek8(0x4000, 0xFFFE), 'h');
    EXPECT_EQ(peek8(0x4000, 0x0003), 'e');
    call_shim(s_read, {h, kBuf, r.DS, 100});
    EXPECT_EQ(r.AX, 0);
    call_shim(s_read, {3, kBuf, r.DS, 100});
    EXPECT_EQ(r.AX, 0xFFFF);
    call_shim(s_dos_close, {5});  // the file that O_CREAT made is put in place
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(game.read("NEW.DAT"), "");
}

TEST_F(CrtFilesTest, DosOpenAndClose) {
    game.write("Voice.Dat", "v");
    put_str(r.DS, kName, "VOICE.DAT");
    poke16(r.DS, 0x0300, 0xBEEF);
    call_shim(s_dos_open, {kName, r.DS, 0, 0x0300, r.DS});
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(peek16(r.DS, 0x0300), 5);
    put_str(r.DS, kName, "MISSING.DAT");
    poke16(r.DS, 0x0300, 0xBEEF);
    call_shim(s_dos_open, {kName, r.DS, 0, 0x0300, r.DS});
    EXPECT_EQ(r.AX, 2);
    EXPECT_EQ(peek16(r.DS, 0x0300), 0xBEEF);
    call_shim(s_dos_close, {5});
    EXPECT_EQ(r.AX, 0);
    call_shim(s_dos_close, {5});
    EXPECT_EQ(r.AX, 6);
}

TEST_F(CrtFilesTest, FindFirstReportsOneFileWithoutWildcards) {
    game.write("Sel.pat", std::string(1234, 'p'));
    put_str(r.DS, kName, "*.PAT");
    for (uint16_t i = 0; i < 43; ++i) poke8(r.DS, static_cast<uint16_t>(0x0400 + i), 0xEE);
    call_shim(s_findfirst, {kName, r.DS, 0, 0x0400, r.DS});
    EXPECT_EQ(r.AX, 2);
    EXPECT_EQ(peek8(r.DS, 0x0400), 0xEE);

    put_str(r.DS, kName, "sel.pat");
    call_shim(s_findfirst, {kName, r.DS, 0, 0x0400, r.DS});
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(peek8(r.DS, 0x0400), 0);
    EXPECT_EQ(peek8(r.DS, 0x0400 + 21), 0x20);
    EXPECT_EQ(peek16(r.DS, 0x0400 + 22), 0);
    EXPECT_EQ(peek16(r.DS, 0x0400 + 24), 0);
    EXPECT_EQ(peek16(r.DS, 0x0400 + 26), 1234);
    EXPECT_EQ(peek16(r.DS, 0x0400 + 28), 0);
    EXPECT_EQ(get_str(r.DS, 0x0400 + 30), "SEL.PAT");
}

// --- replacing a file that is opened for writing ---------------------------------

TEST_F(CrtFilesTest, WrittenFileIsReplacedOnlyWhenClosed) {
    game.write("SCORE.DAT", "old scores");
    chmod(game.at("SCORE.DAT").c_str(), 0640);
    const uint32_t f = fopen("score.dat", "wb");
    EXPECT_EQ(fwrite(f, "new"), 3);
    EXPECT_EQ(game.read("SCORE.DAT"), "old scores");
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(game.read("SCORE.DAT"), "new");
    EXPECT_EQ(game.names(), std::vector<std::string>{"SCORE.DAT"});
    struct stat st;
    ASSERT_EQ(stat(game.at("SCORE.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A program that writes more than a game file may hold (the memory its
// save is kept in until the close is bounded by kGameFileLimit): the write
// is refused, the close says so, and the old file stays as the run's file.
TEST_F(CrtFilesTest, AWriteErrorKeepsTheOldFile) {
    game.write("QVX.REF", "the old state record");
    const uint32_t f = fopen("QVX.REF", "wb");
    put_str(r.DS, kBuf, std::string(0x8000, 'n'));
    call_shim(s_fwrite, {kBuf, r.DS, 0x8000, 0x0201, lo16(f), hi16(f)});  // 16 MiB and 32 KiB
    EXPECT_LT(r.AX, 0x0201) << "at most 16 MiB of it";
    EXPECT_EQ(flag(f) & IOB_ERR, IOB_ERR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fclose(f), 0xFFFF);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: could not write " + game.at("QVX.REF") + ": File too large; the old file is kept\n");
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
    EXPECT_EQ(read_back("qvx.ref"), "the old state record") << "nothing is held";
}

// Every save the game makes ("wb") in a folder it may not write to: one
// message naming the file and the reason, as the save begins, and the old
// file as it was. The program writes its file all the same and the run
// holds it: to the program the save went through.
TEST_F(CrtFilesTest, ASaveInAReadOnlyFolderIsReportedAndKeepsTheOldFile) {
    game.write("QVX.REF", "the old state record");
    const std::string refused = std::strerror(EACCES);
    struct Case {
        const char* name;     // as the program names it
        const char* on_disk;  // the file the message names
        const char* after;    // the message's end
    };
    const Case cases[] = {
        {"qvx.ref", "QVX.REF", "; the old file is kept\n"}, {"QVX.SCO", "QVX.SCO", "\n"},  // no old file to keep
    };
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const uint32_t f = fopen(c.name, "wb");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qx: could not write " + game.at(c.on_disk) + ": " + refused + c.after);
        ASSERT_NE(f, 0u) << c.name;
        EXPECT_EQ(flag(f), IOB_WRITE);
        EXPECT_EQ(fwrite(f, "the new one"), 11);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fclose(f), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once";
    }
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
}

// At start, the temporary files of saves that were killed before their
// rename go; those of saves still running, or only just begun, and every
// other file stay.
TEST_F(CrtFilesTest, TemporariesOfKilledSavesAreRemoved) {
    game.write("qvx.ref", "the state record");
    const auto replacement = [&](const char* name, HostReplace* rep) {
        FILE* f = host_replace_open(game.at(name).c_str(), "wb", rep, nullptr);
        if (f) std::fputs("half a record", f);
        return f;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // a save killed before its rename
        HostReplace rep;
        if (FILE* f = replacement("qvx.ref", &rep)) std::fflush(f);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    HostReplace running;
    FILE* live = replacement("QVX.SCO", &running);  // a save of another run, still going
    ASSERT_NE(live, nullptr);
    game.write(".QVX.SCO.qx-save-Fresh1", "a save that only just began");
    for (const char* other : {".hidden", ".qvx.ref.bak", ".qvx.ref.12345", "qvx.ref.ABCDEF"}) game.write(other, "x");

    std::vector<std::string> temporaries;
    for (const std::string& name : game.names()) {
        if (host_is_replace_temporary(name.c_str())) temporaries.push_back(name);
    }
    ASSERT_EQ(temporaries.size(), 3u);  // the killed one, the running one, the fresh one
    const std::string fresh = game.at(".QVX.SCO.qx-save-Fresh1");
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    for (const std::string& name : temporaries) {
        if (game.at(name) != fresh) utimensat(AT_FDCWD, game.at(name).c_str(), long_ago, 0);
    }
    const std::vector<std::string> before = game.names();

    EXPECT_EQ(host_remove_stale_temporaries(game.path().c_str()), 1);
    std::vector<std::string> after = game.names();
    std::vector<std::string> gone;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].rfind(".qvx.ref.", 0), 0u) << gone[0];
    EXPECT_EQ(host_replace_finish(live, &running), 0);
    EXPECT_EQ(game.read("QVX.SCO"), "half a record");
    EXPECT_EQ(game.read("qvx.ref"), "the state record");
}

// Only what the game's own saves leave goes at start, in whatever case the
// folder holds the saved file and through a link too: files of the player's
// named like a save's temporary stay, however old and free they are.
TEST_F(CrtFilesTest, OnlyTheTemporariesOfTheGamesSavesAreRemoved) {
    game.write("qvx.ref", "the state record");
    game.write("scores.bin", "the score table");
    ASSERT_EQ(symlink("scores.bin", game.at("QVX.SCO").c_str()), 0);
    for (const char* saved : {"qvx.ref", "QVX.SCO"}) {  // saves killed before their rename
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HostReplace rep;
            if (FILE* f = host_replace_open(game.at(saved).c_str(), "wb", &rep, nullptr)) {
                std::fputs("half a record", f);
                std::fflush(f);
            }
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const char* const players[] = {
        ".QVX.SCO.backup",      ".qvx.ref.manual",        ".config.SAVED1",           ".STAGE1.DAT.qx-save-Ab12Cd",
        ".qvx.ref.save-Ab12Cd", ".qvx.ref.qx-save-Ab12C", ".qvx.ref.qx-save-Ab12Cde", ".qvx.ref.qx-save-Ab-2Cd",
    };
    for (const char* name : players) game.write(name, "the player's");
    std::vector<std::string> kept(std::begin(players), std::end(players));
    for (const char* name : {"QVX.SCO", "qvx.ref", "scores.bin"}) kept.push_back(name);
    std::sort(kept.begin(), kept.end());
    const std::vector<std::string> before = game.names();
    std::vector<std::string> killed;
    std::set_difference(before.begin(), before.end(), kept.begin(), kept.end(), std::back_inserter(killed));
    ASSERT_EQ(killed.size(), 2u);
    EXPECT_EQ(killed[0].rfind(".QVX.SCO.qx-save-", 0), 0u) << killed[0] << ": named as the link is";
    EXPECT_EQ(killed[1].rfind(".qvx.ref.qx-save-", 0), 0u) << killed[1];
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    for (const std::string& name : before) utimensat(AT_FDCWD, game.at(name).c_str(), long_ago, AT_SYMLINK_NOFOLLOW);

    EXPECT_EQ(host_remove_stale_temporaries(game.path().c_str()), 2);
    EXPECT_EQ(game.names(), kept);
    for (const char* name : players) EXPECT_EQ(game.read(name), "the player's") << name;
}

// A program that holds the game folder's lock and never lets it go (an
// import stopped in a debugger, or one that just hangs): the save says once
// what it waits for, then fails as a save that cannot be written does, and
// the old file stays. The saves after it fail so at once, without a wait
// (no waiting line), while the lock stays held; once a save has had the
// lock again, the next holder is waited for again.
TEST_F(CrtFilesTest, ASaveThatTheFoldersLockHolderBlocksFailsAndKeepsTheOldFile) {
    game.write("QVX.REF", "the old state record");
    const std::string waiting = "qx: waiting for another program that holds the game folder (an import?)\n";
    const std::string failed =
        "qx: could not write " + game.at("QVX.REF") + ": another program holds the game folder; the old file is kept\n";
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a stopped holder" : "a holder that runs");
        {
            LockHolder holder(game.path(), stopped);
            ASSERT_TRUE(holder.holds());
            int n = 0;
            for (const std::string& said : {waiting + failed, failed, failed}) {
                testing::internal::CaptureStderr();
                const uint32_t f = fopen("qvx.ref", "wb");
                EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
                ASSERT_NE(f, 0u);
                const std::string record = "held " + std::to_string(++n);
                EXPECT_EQ(fwrite(f, record), record.size());
                EXPECT_EQ(fclose(f), 0);
                EXPECT_EQ(read_back("QVX.REF"), record) << "the run reads what it could not save";
            }
            EXPECT_EQ(game.read("QVX.REF"), "the old state record");
            EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
        }
        // Once the holder has gone, saves go through again.
        EXPECT_EQ(save("qvx.ref", "new"), 0);
        EXPECT_EQ(game.read("QVX.REF"), "new");
        game.write("QVX.REF", "the old state record");
        EXPECT_EQ(read_back("qvx.ref"), "the old state record") << "what was held went when a save landed";
    }
}

std::jmp_buf g_closed_jb;

// A windowed game whose save waits for the folder's lock keeps reading its
// window's events: a close of the window, or SIGTERM (which SDL turns into
// a quit), ends the run from inside the wait; the old file stays.
TEST_F(CrtFilesTest, AWindowedSaveThatWaitsForTheLockHonoursAClose) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    PlatformOptions windowed{};
    windowed.scale = 1;
    windowed.aspect = 1;
    if (platform_init(&windowed) != 0) {
        SDL_Quit();
        GTEST_SKIP() << "no window on the private X server";
    }
    platform_set_exit([](int32_t) { std::longjmp(g_closed_jb, 1); });
    game.write("QVX.REF", "the old state record");
    LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    struct sigaction term;
    sigaction(SIGTERM, nullptr, &term);
    const bool sdl_takes_term = term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN;
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "the window closed");
        if (by_signal) {
            EXPECT_TRUE(sdl_takes_term) << "SDL turns SIGTERM into a quit";
            if (!sdl_takes_term) continue;
        }
        if (by_signal) {
            kill(getpid(), SIGTERM);
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        put_str(r.DS, kName, "qvx.ref");
        put_str(r.DS, kMode, "wb");
        testing::internal::CaptureStderr();
        volatile bool ended = false;
        if (setjmp(g_closed_jb) == 0) {
            call_shim(s_fopen, {kName, r.DS, kMode, r.DS});
        } else {
            ended = true;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qx: waiting for another program that holds the game folder (an import?)\n");
        EXPECT_TRUE(ended);
        EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    }
    platform_set_exit(nullptr);
    platform_shutdown();
    SDL_Quit();
}

// The line that says the folder cannot be locked.
std::string no_lock_line(const std::string& folder) {
    return "qx: the game folder " + folder + " cannot be locked (" + std::strerror(ENOLCK) +
           "); going on without its lock\n";
}

// Where no file lock can be had, saves go on without the folder's lock and
// say so once.
TEST_F(CrtFilesTest, WithoutFileLocksSavesGoOnAndSaySoOnce) {
    game.write("QVX.REF", "the old state record");
    const WithoutLocks child = without_file_locks([&]() -> std::string {
        for (const char* record : {"the first save", "the second save"}) {
            const uint32_t f = fopen("qvx.ref", "wb");
            if (f == 0) return "the save could not begin";
            fwrite(f, record);
            if (fclose(f) != 0) return "the save failed";
            if (game.read("QVX.REF") != record) return "the save left " + game.read("QVX.REF");
        }
        return "";
    });
    ASSERT_TRUE(child.ran) << child.err;
    EXPECT_EQ(child.answer, "");
    EXPECT_EQ(child.err, no_lock_line(dos_game_dir()));
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
}

// Where no file lock can be had, the age alone tells what killed saves left.
TEST_F(CrtFilesTest, WithoutFileLocksOldTemporariesAreStillRemoved) {
    game.write("qvx.ref", "the state record");
    game.write(".qvx.ref.qx-save-Ab12Cd", "half a record, long ago");
    game.write(".QVX.SCO.qx-save-Fresh1", "a save that only just began");
    const timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, game.at(".qvx.ref.qx-save-Ab12Cd").c_str(), long_ago, 0), 0);
    const WithoutLocks child = without_file_locks([&]() -> std::string {
        const int removed = host_remove_stale_temporaries(game.path().c_str());
        return removed == 1 ? "" : std::to_string(removed) + " removed";
    });
    ASSERT_TRUE(child.ran) << child.err;
    EXPECT_EQ(child.answer, "");
    EXPECT_EQ(child.err, no_lock_line(game.path()));
    EXPECT_EQ(game.names(), (std::vector<std::string>{".QVX.SCO.qx-save-Fresh1", "qvx.ref"}));
}

// A save that the disk refuses as it is written (a file size limit, as a
// full disk does): one message naming the file and the reason, the old file
// as it was, and the run reads the new one; to the program it is saved.
TEST_F(CrtFilesTest, ACloseErrorKeepsTheOldFile) {
    game.write("QVX.REF", "the old state record");
    const uint32_t f = fopen("QVX.REF", "wb");
    EXPECT_EQ(fwrite(f, std::string(200, 'n')), 200);  // in memory until the close
    uint16_t closed;
    {
        FileSizeLimit limit(8);  // (the message goes to the real stderr here)
        closed = fclose(f);
    }
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
    EXPECT_EQ(read_back("QVX.REF"), std::string(200, 'n'));
}

std::jmp_buf g_exit_jb;

TEST_F(CrtFilesTest, StreamsAreCommittedAtExitAndAtTheNextProgram) {
    const uint32_t a = fopen("A.DAT", "wb");
    fwrite(a, "a");
    crt_init();  // the next program starts
    EXPECT_EQ(game.read("A.DAT"), "a");

    const uint32_t b = fopen("B.DAT", "w+b");
    fwrite(b, "b");
    dos_exit_hook = [](int) { std::longjmp(g_exit_jb, 1); };
    if (setjmp(g_exit_jb) == 0) {
        call_shim(s_exit, {3});
        FAIL() << "exit returned";
    }
    EXPECT_EQ(game.read("B.DAT"), "b");
    EXPECT_EQ(game.names(), (std::vector<std::string>{"A.DAT", "B.DAT"}));
}

// --- what the run holds of a save that did not land ----------------------------------

// Every way a program reads a file finds the one the run saved but could
// not write, whether the folder had the file before or not: a stream, a DOS
// handle, the find call's size, a read of the whole file (as the runner
// reads a game file) and the resolver itself.
TEST_F(CrtFilesTest, EveryReadOfTheRunFindsASaveThatDidNotLand) {
    game.write("QVX.REF", "the old state record");
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
    testing::internal::CaptureStderr();
    EXPECT_EQ(save("qvx.ref", "the record saved"), 0);
    EXPECT_EQ(save("QVX.SCO", "the table saved"), 0);  // none in the folder
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
    struct Case {
        const char* name;  // as the program names it
        std::string saved;
    };
    for (const Case& c : {Case{"QVX.REF", "the record saved"}, Case{"qvx.sco", "the table saved"}}) {
        SCOPED_TRACE(c.name);
        expect_every_read_finds(c.name, c.saved);
        char host[kHostPathSize];
        ASSERT_EQ(dos_resolve(c.name, host, sizeof host, 1), 0);
        std::vector<uint8_t> whole;
        int err = 0;
        uint64_t size = 0;
        EXPECT_EQ(host_read_whole(host, true, 4, &whole, &err, &size), -1) << "the limit holds for it too";
        EXPECT_EQ(err, HOST_ERR_TOO_LARGE);
    }
    // A stream opened to read it does not write to it.
    const uint32_t f = fopen("qvx.ref", "rb");
    EXPECT_EQ(fwrite(f, "x"), 0);
    fclose(f);
    EXPECT_EQ(read_back("qvx.ref"), "the record saved");
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
}

// An open that would change a held file in place, where the file on disk
// is not what the run reads (an older file, or none for a first save), is
// refused with the one line that names it, whatever way it is asked for: a
// stream to update or append, a DOS handle to write or both, the C open
// with or without O_CREAT (which must not make the file anew). Nothing of
// what is held or of the disk changes, and once a save has landed the same
// opens open the file.
TEST_F(CrtFilesTest, AnOpenToChangeAHeldFileInPlaceIsRefused) {
    game.write("QVX.REF", "the old state record");
    enum class Way { Stream, Dos, C };
    struct Open {
        const char* what;
        Way way;
        const char* mode;  // of a stream
        uint16_t flags;    // a DOS handle's access, the C open's flags
    };
    const Open kOpens[] = {
        {"fopen r+b", Way::Stream, "r+b", 0},
        {"fopen ab", Way::Stream, "ab", 0},
        {"fopen a+", Way::Stream, "a+", 0},
        {"_dos_open to write", Way::Dos, nullptr, 1},
        {"_dos_open to read and write", Way::Dos, nullptr, 2},
        {"open O_RDWR", Way::C, nullptr, 0x0002},
        {"open O_WRONLY|O_CREAT", Way::C, nullptr, 0x0101},
    };
    // Opens name as o asks and closes it again: whether the program got it.
    const auto opens = [this](const Open& o, const char* name) {
        return o.way == Way::Stream ? open_stream(name, o.mode)
               : o.way == Way::Dos  ? open_dos(name, o.flags)
                                    : open_c(name, o.flags);
    };
    struct Saved {
        const char* name;  // as the program names it
        std::string held;
        const char* disk_name;
        std::string on_disk;
    };
    const Saved kSaved[] = {{"qvx.ref", "the record saved", "QVX.REF", "the old state record"},
                            {"QVX.SCO", "the table saved", "QVX.SCO", "<missing>"}};
    {
        ReadOnlyFolder read_only(game.path());
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
        testing::internal::CaptureStderr();
        for (const Saved& s : kSaved) EXPECT_EQ(save(s.name, s.held), 0) << s.name;
        testing::internal::GetCapturedStderr();
    }
    for (const Saved& s : kSaved) {
        for (const Open& o : kOpens) {
            SCOPED_TRACE(std::string(s.name) + ", " + o.what);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(opens(o, s.name));
            const std::string said = testing::internal::GetCapturedStderr();
            char host[kHostPathSize];
            ASSERT_EQ(dos_resolve(s.name, host, sizeof host, 1), 0);
            EXPECT_EQ(said, std::string("qx: could not write ") + host +
                                ": its last save did not land and is held in memory, which a program may read or "
                                "write whole but not change in place" +
                                (s.on_disk == "<missing>" ? "" : "; the old file is kept") + "\n");
            EXPECT_EQ(read_back(s.name), s.held);
            EXPECT_EQ(game.read(s.disk_name), s.on_disk);
        }
    }
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
    for (const Saved& s : kSaved) EXPECT_EQ(save(s.name, "landed"), 0);
    for (const Saved& s : kSaved) {
        for (const Open& o : kOpens) EXPECT_TRUE(opens(o, s.name)) << s.name << ", " << o.what;
    }
}

// What a run holds of a save goes when a later save of the file lands, and
// with the run: a new run reads the folder's files. A later save that does
// not land either replaces what is held.
TEST_F(CrtFilesTest, WhatIsHeldGoesWhenASaveLandsAndWithTheRun) {
    game.write("QVX.REF", "the old state record");
    testing::internal::CaptureStderr();
    {
        ReadOnlyFolder read_only(game.path());
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
        EXPECT_EQ(save("qvx.ref", "held first"), 0);
        EXPECT_EQ(read_back("qvx.ref"), "held first");
        EXPECT_EQ(save("QVX.REF", "held then"), 0);
        EXPECT_EQ(read_back("qvx.ref"), "held then");
    }
    EXPECT_EQ(save("qvx.ref", "landed"), 0);
    EXPECT_EQ(game.read("QVX.REF"), "landed");
    game.write("QVX.REF", "changed by another program");
    EXPECT_EQ(read_back("qvx.ref"), "changed by another program") << "nothing is held after a save landed";
    // A file made anew in place (DOS's create call) is what is read next too.
    {
        ReadOnlyFolder read_only(game.path());
        EXPECT_EQ(save("QVX.SCO", "a held table"), 0);
    }
    const int h = dos_open("qvx.sco", 2, 1);
    ASSERT_GE(h, 0);
    EXPECT_GE(std::fputs("created in place", dos_handle_file(h)), 0);
    dos_close(h);
    EXPECT_EQ(read_back("QVX.SCO"), "created in place");
    ASSERT_EQ(std::remove(game.at("qvx.sco").c_str()), 0);

    for (const bool fresh_start : {false, true}) {
        SCOPED_TRACE(fresh_start ? "dos_init" : "host_saves_reset");
        {
            ReadOnlyFolder read_only(game.path());
            EXPECT_EQ(save("qvx.ref", "held again"), 0);
            EXPECT_EQ(save("QVX.SCO", "a held table"), 0);
            EXPECT_EQ(read_back("qvx.ref"), "held again");
            EXPECT_EQ(read_back("QVX.SCO"), "a held table");
        }
        if (fresh_start) {
            ASSERT_EQ(dos_init(game.path().c_str()), 0);
        } else {
            host_saves_reset();
        }
        EXPECT_EQ(read_back("qvx.ref"), "changed by another program");
        EXPECT_EQ(read_back("QVX.SCO"), "(none)");
        char host[kHostPathSize];
        EXPECT_EQ(dos_resolve("QVX.SCO", host, sizeof host, 1), DOS_RESOLVE_MISSING);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
}

// A run holds a few files at most: a save past them is lost as before
// (fclose fails), and the others stay held.
TEST_F(CrtFilesTest, ARunHoldsAFewFilesAtMost) {
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
    testing::internal::CaptureStderr();
    for (int i = 0; i < kHostHeldFiles; ++i) {
        EXPECT_EQ(save(joined({"F", std::to_string(i), ".DAT"}), joined({"file ", std::to_string(i)})), 0) << i;
    }
    EXPECT_EQ(save("ONEMORE.DAT", "one too many"), 0xFFFF);
    EXPECT_EQ(save("F3.DAT", "file 3 again"), 0) << "one held is replaced";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_back("onemore.dat"), "(none)");
    EXPECT_EQ(read_back("f3.dat"), "file 3 again");
    EXPECT_EQ(read_back("F7.DAT"), "file 7");
}

// --- DOS's create call ----------------------------------------------------------------

// DOS's create call over a file whose last save did not land, where no file
// may grow (a file size limit of 0, as on a full disk): the create leaves
// the file on disk whole and what is held as it was; its write then fails
// at the close as the save did, with one line, and the run holds the
// create's bytes in place of the earlier ones. The next run reads the old
// file.
TEST_F(CrtFilesTest, DosCreateOverAHeldSaveKeepsTheFileWhenItsWriteFails) {
    game.write("QVX.REF", "the old state record");
    const std::string line =
        "qx: could not write " + host_of("QVX.REF") + ": " + std::strerror(EFBIG) + "; the old file is kept\n";
    EXPECT_EQ(stderr_through_pipe([this] {
                  FileSizeLimit limit(0);
                  EXPECT_EQ(save("qvx.ref", "the record held"), 0);
              }),
              line);
    const uint16_t h = dos_create("QVX.REF");
    ASSERT_NE(h, 0) << "error " << r.AX;
    EXPECT_EQ(game.read("QVX.REF"), "the old state record") << "the create cuts nothing";
    expect_every_read_finds("qvx.ref", "the record held");
    bool closed = false;
    EXPECT_EQ(stderr_through_pipe([&] {
                  FileSizeLimit limit(0);
                  EXPECT_EQ(dos_write(h, "the record created"), 18);
                  closed = dos_close_call(h);
              }),
              line);
    EXPECT_TRUE(closed) << "held: to the program it is saved";
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"}) << "no temporary file left";
    expect_every_read_finds("QVX.REF", "the record created");
    host_saves_reset();  // the next run
    EXPECT_EQ(read_back("qvx.ref"), "the old state record");
}

// A create that cannot even begin its save (the folder cannot be written) is
// refused as the host's refusal of it, with the one line that says why, and
// changes nothing: neither the file on disk nor what the run holds of it.
TEST_F(CrtFilesTest, ADosCreateThatCannotBeginChangesNothing) {
    game.write("QVX.REF", "the old state record");
    ReadOnlyFolder read_only(game.path());
    if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
    testing::internal::CaptureStderr();
    EXPECT_EQ(save("qvx.ref", "the record held"), 0);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos_create("QVX.REF"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: could not write " + host_of("QVX.REF") + ": " + std::strerror(EACCES) + "; the old file is kept\n");
    EXPECT_EQ(r.AX, 3) << "path not found";
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    expect_every_read_finds("QVX.REF", "the record held");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
}

// What a create wrote that can be neither saved nor held (a run holds a few
// files at most) is lost: its close fails, with the line that says why, and
// no file is left behind.
TEST_F(CrtFilesTest, ADosCreateThatCanBeNeitherSavedNorHeldFailsAtItsClose) {
    uint16_t h = 0;
    bool closed = true;
    const std::string said = stderr_through_pipe([&] {
        FileSizeLimit limit(0);
        for (int i = 0; i < kHostHeldFiles; ++i) {
            EXPECT_EQ(save(joined({"F", std::to_string(i), ".DAT"}), joined({"file ", std::to_string(i)})), 0) << i;
        }
        h = dos_create("ONEMORE.DAT");
        EXPECT_EQ(dos_write(h, "one too many"), 12);
        closed = dos_close_call(h);
    });
    EXPECT_NE(h, 0);
    EXPECT_FALSE(closed);
    EXPECT_EQ(r.AX, 5) << "access denied";
    const std::string line = "qx: could not write " + host_of("ONEMORE.DAT") + ": " + std::strerror(EFBIG) + "\n";
    ASSERT_GE(said.size(), line.size());
    EXPECT_EQ(said.substr(said.size() - line.size()), line) << said;
    EXPECT_EQ(read_back("onemore.dat"), "(none)");
    EXPECT_EQ(read_back("F7.DAT"), "file 7");
    EXPECT_EQ(game.names(), std::vector<std::string>{});
}

// A create's write past what a game file may hold (what it writes is kept
// in memory until the close, bounded by kGameFileLimit) is refused there,
// and the save with it, whatever the program does after: its close fails
// with the line that says why, the old file stays as the run's file.
TEST_F(CrtFilesTest, ADosCreatesWriteErrorFailsItsCloseAndKeepsTheOldFile) {
    game.write("QVX.REF", "the old state record");
    const uint16_t h = dos_create("QVX.REF");
    ASSERT_NE(h, 0);
    const std::string piece(0x8000, 'n');
    uint32_t written = 0;
    for (int i = 0; i < 0x0201; ++i) {  // 16 MiB and 32 KiB
        const uint16_t n = dos_write(h, piece);
        written += n;
        if (n < piece.size()) break;
    }
    EXPECT_LT(written, 0x0201 * piece.size()) << "a write comes back short";
    // More calls before the close: a seek before the start (refused), one
    // to the start and a short write.
    r.BX = h;
    r.CX = r.DX = 0xFFFF;
    int21(0x4200);
    EXPECT_EQ(r.AX, 25) << "seek error";
    r.CX = r.DX = 0;
    int21(0x4200);
    EXPECT_EQ(r.CF, 0);
    EXPECT_EQ(dos_write(h, "a short record"), 14);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dos_close_call(h));
    EXPECT_EQ(r.AX, 5) << "access denied";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: could not write " + host_of("QVX.REF") + ": " + std::strerror(EFBIG) + "; the old file is kept\n");
    EXPECT_EQ(game.read("QVX.REF"), "the old state record");
    EXPECT_EQ(game.names(), std::vector<std::string>{"QVX.REF"});
    EXPECT_EQ(read_back("qvx.ref"), "the old state record") << "nothing is held";
}

// A file that a create opened and that is still open when the program exits,
// or when a new run begins, is saved then, as a stream is; the next program
// of the run keeps the handle, and the file stays unsaved until its close.
TEST_F(CrtFilesTest, ACreatedFileIsSavedAtExitAndAtANewRun) {
    const uint16_t c = dos_create("C.DAT");
    ASSERT_NE(c, 0);
    EXPECT_EQ(dos_write(c, "c"), 1);
    crt_init();  // the next program starts
    EXPECT_NE(dos_handle_file(c), nullptr);
    EXPECT_EQ(game.read("C.DAT"), "<missing>");
    dos_exit_hook = [](int) { std::longjmp(g_exit_jb, 1); };
    if (setjmp(g_exit_jb) == 0) {
        call_shim(s_exit, {0});
        FAIL() << "exit returned";
    }
    EXPECT_EQ(game.read("C.DAT"), "c");
    EXPECT_EQ(dos_handle_file(c), nullptr);

    const uint16_t d = dos_create("D.DAT");
    ASSERT_NE(d, 0);
    EXPECT_EQ(dos_write(d, "d"), 1);
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    EXPECT_EQ(game.read("D.DAT"), "d");
    EXPECT_EQ(game.names(), (std::vector<std::string>{"C.DAT", "D.DAT"}));
}

// Who holds the game folder's lock, as the saves' notices name it: the
// program's name and process where the system's lock table shows it.
TEST_F(CrtFilesTest, TheFoldersLockHolderIsNamed) {
    char who[128];
    host_folder_holder(game.path().c_str(), who, sizeof who);
    EXPECT_STREQ(who, "another program") << "nobody holds it";
    std::string name;  // the holder is a copy of this process
    std::getline(std::ifstream("/proc/self/comm"), name);
    LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    host_folder_holder(game.path().c_str(), who, sizeof who);
    EXPECT_EQ(std::string(who), "another program (" + name + ", process " + std::to_string(holder.pid()) + ")");
}

}  // namespace
}  // namespace qxtest
