// Game files stay beneath the game folder: links that lead out of it are
// refused for every kind of open, links inside it keep working, and only
// regular files are opened. Each case runs with the kernel's resolution and
// with the check that stands in for it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/host_files.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

constexpr uint16_t kName = 0x0010, kMode = 0x0120, kBuf = 0x0200, kFind = 0x0300;

class BeneathTest : public DosTest, public ::testing::WithParamInterface<bool> {
protected:
    TempDir outside;

    void SetUp() override {
        DosTest::SetUp();
        g_host_files_no_openat2 = GetParam();
        outside.write("victim", "precious");
        outside.write("passwd", "root:x:0:0");
        game.mkdir("sub");
        game.write("sub/real.dat", "inside");
    }
    void TearDown() override {
        g_host_files_no_openat2 = false;
        DosTest::TearDown();
    }

    void link(const std::string& target, const std::string& rel) const {
        ASSERT_EQ(symlink(target.c_str(), game.at(rel).c_str()), 0) << rel;
    }
    bool is_link(const std::string& rel) const {
        struct stat st;
        return lstat(game.at(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    uint32_t fopen(const std::string& name, const std::string& mode) {
        put_str(r.DS, kName, name);
        put_str(r.DS, kMode, mode);
        call_shim(s_fopen, {kName, r.DS, kMode, r.DS});
        return dxax();
    }
    void fwrite_close(uint32_t file, const std::string& bytes) {
        put_str(r.DS, kBuf, bytes);
        call_shim(s_fwrite, {kBuf, r.DS, 1, static_cast<uint16_t>(bytes.size()), lo16(file), hi16(file)});
        call_shim(s_fclose, {lo16(file), hi16(file)});
    }
    std::string fread_close(uint32_t file) {
        call_shim(s_fread, {kBuf, r.DS, 1, 64, lo16(file), hi16(file)});
        const uint16_t n = r.AX;
        call_shim(s_fclose, {lo16(file), hi16(file)});
        const std::vector<uint8_t> b = peek_bytes(r.DS, kBuf, n);
        return {b.begin(), b.end()};
    }
    std::string handle_read(int h) {
        char text[64] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, dos_handle_file(h));
        dos_close(h);
        return std::string(text, n);
    }
    uint16_t findfirst(const std::string& name) {
        put_str(r.DS, kName, name);
        call_shim(s_findfirst, {kName, r.DS, 0, kFind, r.DS});
        return r.AX;
    }
    static uint16_t lo16(uint32_t v) { return static_cast<uint16_t>(v); }
    static uint16_t hi16(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
};

TEST_P(BeneathTest, AStateFileLinkedOutsideIsNeitherReadNorWritten) {
    link(outside.at("victim"), "QVX.REF");
    EXPECT_EQ(fopen("QVX.REF", "wb"), 0u);
    EXPECT_EQ(fopen("qvx.ref", "rb"), 0u);
    EXPECT_EQ(fopen("qvx.ref", "r+b"), 0u);
    EXPECT_EQ(dos_open("QVX.REF", 2, 0), -2);
    EXPECT_EQ(dos_open("QVX.REF", 2, 1), -3);  // INT 21h 3Ch would have emptied it
    EXPECT_EQ(findfirst("QVX.REF"), 2);
    EXPECT_EQ(outside.read("victim"), "precious");
    EXPECT_TRUE(is_link("QVX.REF"));
}

TEST_P(BeneathTest, AFolderLinkedOutsideIsNeitherReadNorWrittenInto) {
    link(outside.path(), "OUTLINK");
    EXPECT_EQ(fopen("OUTLINK\\passwd", "rb"), 0u);
    EXPECT_EQ(dos_open("OUTLINK\\PASSWD", 0, 0), -2);
    EXPECT_EQ(fopen("OUTLINK\\NEW.DAT", "wb"), 0u);
    EXPECT_EQ(dos_open("OUTLINK\\NEW2.DAT", 2, 1), -3);
    EXPECT_EQ(dos_open("OUTLINK\\VICTIM", 2, 1), -3);
    EXPECT_EQ(outside.names(), (std::vector<std::string>{"passwd", "victim"}));
    EXPECT_EQ(outside.read("victim"), "precious");
}

TEST_P(BeneathTest, ADanglingLinkOutsideCreatesNothingThere) {
    link(outside.at("planted"), "QVX.REF");
    EXPECT_EQ(dos_open("QVX.REF", 2, 1), -3);
    EXPECT_EQ(fopen("QVX.REF", "wb"), 0u);
    EXPECT_EQ(outside.read("planted"), "<missing>");
}

TEST_P(BeneathTest, LinksInsideTheFolderKeepWorking) {
    link("sub/real.dat", "REL.DAT");
    link(game.at("sub/real.dat"), "ABS.DAT");
    link("sub", "LDIR");
    for (const char* name : {"REL.DAT", "abs.dat", "LDIR\\REAL.DAT"}) {
        EXPECT_EQ(fread_close(fopen(name, "rb")), "inside") << name;
        const int h = dos_open(name, 0, 0);
        ASSERT_GE(h, 5) << name;
        EXPECT_EQ(handle_read(h), "inside") << name;
    }
    EXPECT_EQ(findfirst("REL.DAT"), 0);

    // A save through a link replaces the file it points to; the link stays.
    fwrite_close(fopen("REL.DAT", "wb"), "saved");
    EXPECT_EQ(game.read("sub/real.dat"), "saved");
    EXPECT_TRUE(is_link("REL.DAT"));
    const int h = dos_open("ABS.DAT", 2, 1);  // truncates what it points to
    ASSERT_GE(h, 5);
    dos_close(h);
    EXPECT_EQ(game.read("sub/real.dat"), "");
    fwrite_close(fopen("LDIR\\NEW.DAT", "wb"), "new");
    EXPECT_EQ(game.read("sub/NEW.DAT"), "new");
}

TEST_P(BeneathTest, AGameFolderReachedThroughALinkWorks) {
    TempDir elsewhere;
    const std::string via = elsewhere.at("game");
    ASSERT_EQ(symlink(game.path().c_str(), via.c_str()), 0);
    ASSERT_EQ(dos_init(via.c_str()), 0);
    EXPECT_EQ(fread_close(fopen("SUB\\REAL.DAT", "rb")), "inside");
    fwrite_close(fopen("QVX.REF", "wb"), "state");
    EXPECT_EQ(game.read("QVX.REF"), "state");
    const int h = dos_open("NEW.DAT", 2, 1);
    EXPECT_GE(h, 5);
    dos_close(h);
    EXPECT_EQ(game.read("NEW.DAT"), "");
}

TEST_P(BeneathTest, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(mkfifo(game.at("PIPE.DAT").c_str(), 0644), 0);
    // The folder itself, a folder in it and a FIFO: "not found", at once.
    for (const char* name : {"", "\\", "SUB", "PIPE.DAT"}) {
        EXPECT_EQ(dos_open(name, 0, 0), -2) << name;
        EXPECT_EQ(dos_open(name, 2, 0), -2) << name;
        EXPECT_EQ(fopen(name, "rb"), 0u) << name;
        EXPECT_EQ(findfirst(name), 2) << name;
    }
    EXPECT_EQ(dos_open("PIPE.DAT", 2, 1), -3);
    EXPECT_EQ(fopen("PIPE.DAT", "wb"), 0u);
    EXPECT_EQ(fopen("SUB", "wb"), 0u);
    struct stat st;
    ASSERT_EQ(lstat(game.at("PIPE.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Dos, BeneathTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Checked" : "Kernel"; });

}  // namespace
}  // namespace qxtest
