// Palette records read from the palette file of a temporary game folder
// through the real file shims, against the file as host stdio reads it.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos_services.h"
#include "tests/game/palette/pal_fixture.h"

namespace paltest {
namespace {

// stg2's copy: data group 1ACBh, strings at 0D92h ("rb") and 0D95h (name),
// bank_file through DS:0D9Eh at 0466h, pal_buffer through DS:0DA0h at 243Ch.
constexpr uint16_t kSeg = 0x03BF, kOff = 0x0B00;
constexpr uint16_t kMode = 0x0D92, kName = 0x0D95;
constexpr uint16_t kFileWord = 0x0D9E, kFileOff = 0x0466;
constexpr uint16_t kBufWord = 0x0DA0, kBufPtr = 0x243C;

class RecordTest : public PalTest {
protected:
    void SetUp() override {
        PalTest::SetUp();
        put_str(kMode, "rb");
        put_str(kName, "QVX.PAL");
        word(kFileWord);
        word(kBufWord);
        buffer_ptr(kBufPtr);
        set_buffer(before);
    }
    void put_str(uint16_t off, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) {
            poke8(r.DS, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    // Reads with the argument word; gives what it printed on stderr.
    std::string read(uint16_t arg) {
        testing::internal::CaptureStderr();
        run(kSeg, kOff, {arg});
        return testing::internal::GetCapturedStderr();
    }
    // The oracle: the 768 bytes at n * 768 of the file, as far as they exist.
    std::vector<uint8_t> host_record(const std::string& file, int n) const {
        std::vector<uint8_t> out;
        FILE* f = std::fopen(game.at(file).c_str(), "rb");
        if (!f) return out;
        std::fseek(f, n * 768L, SEEK_SET);
        out.resize(768);
        out.resize(std::fread(out.data(), 1, 768, f));
        std::fclose(f);
        return out;
    }
    static int open_slots() {
        int n = 0;
        for (FILE* f : g_iob_host) n += f != nullptr;
        return n;
    }

    const std::vector<uint8_t> before = pattern(5);
};

TEST_F(RecordTest, ReadsTheRecordAtItsNumberTimes768) {
    game.write("QVX.PAL", palette_file(17));
    struct Case {
        uint16_t arg;
        int record;
    };
    for (const Case c : {Case{0, 0}, Case{16, 16}, Case{0x0110, 16}, Case{3, 3}}) {
        set_buffer(before);
        EXPECT_EQ(read(c.arg), "") << c.arg;
        EXPECT_EQ(buffer(), host_record("QVX.PAL", c.record)) << c.arg;
        EXPECT_EQ(open_slots(), 0);
    }
    // The routine keeps the FILE pointer of the closed file.
    EXPECT_EQ(far16(kFileOff), 0);
    EXPECT_EQ(far16(kFileOff + 2), g_iob_seg);
}

TEST_F(RecordTest, BytesAbove63AreKept) {
    std::string file = palette_file(17);
    file[4 * 768 + 10] = 70;
    file[4 * 768 + 11] = static_cast<char>(0xFF);
    game.write("QVX.PAL", file);
    read(4);
    EXPECT_EQ(buffer()[10], 70);
    EXPECT_EQ(buffer()[11], 0xFF);
}

TEST_F(RecordTest, ALowerCaseFileIsFound) {
    game.write("qvx.pal", palette_file(17));
    EXPECT_EQ(read(9), "");
    EXPECT_EQ(buffer(), file_record(9));
}

TEST_F(RecordTest, ARecordPastTheEndLeavesTheBufferAndSaysSo) {
    game.write("QVX.PAL", palette_file(17));
    const std::string err = read(20);
    EXPECT_EQ(buffer(), before);
    EXPECT_EQ(err, "qx: QVX.PAL: palette record 20 is missing or short\n");
    EXPECT_EQ(open_slots(), 0);
}

TEST_F(RecordTest, ARecordCutByTheEndChangesOnlyItsFirstBytes) {
    game.write("QVX.PAL", palette_file(17).substr(0, 16 * 768 + 100));
    const std::string err = read(16);
    std::vector<uint8_t> want = before;
    const std::vector<uint8_t> part = host_record("QVX.PAL", 16);
    ASSERT_EQ(part.size(), 100u);
    std::copy(part.begin(), part.end(), want.begin());
    EXPECT_EQ(buffer(), want);
    EXPECT_EQ(err, "qx: QVX.PAL: palette record 16 is missing or short\n");
}

std::jmp_buf g_exit_jump;
int g_exit_status = -1;
void exit_to_test(int status) {
    g_exit_status = status;
    std::longjmp(g_exit_jump, 1);
}

// Without a palette every colour would stay as it was (black at a
// program's start): a file that does not open or is empty ends the program
// with status 1 after the line that names it, before the seek.
TEST_F(RecordTest, WithoutAFileOrWithAnEmptyOneTheProgramEnds) {
    const struct {
        bool empty;
        const char* line;
    } kCases[] = {{false, "qx: stg2: cannot open the palette file \"QVX.PAL\"\n"},
                  {true, "qx: stg2: the palette file \"QVX.PAL\" is empty\n"}};
    for (const auto& c : kCases) {
        if (c.empty) game.write("QVX.PAL", "");
        dos_exit_hook = exit_to_test;
        g_exit_status = -1;
        calls.clear();
        testing::internal::CaptureStderr();
        if (setjmp(g_exit_jump) == 0) run(kSeg, kOff, {16});
        dos_exit_hook = nullptr;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(g_exit_status, 1) << c.line;
        EXPECT_EQ(buffer(), before);
        EXPECT_EQ(open_slots(), 0) << "the exit closes every stream";
        EXPECT_EQ(own_calls().size(), 1u) << "the open, and nothing after it";
    }
}

TEST_F(RecordTest, TheIntroScriptsEightReadsLeaveNoFileOpen) {
    game.write("QVX.PAL", palette_file(17));
    for (uint16_t n = 1; n <= 8; ++n) {
        read(n);
        EXPECT_EQ(buffer(), file_record(n));
        EXPECT_EQ(open_slots(), 0);
    }
}

TEST_F(RecordTest, KeepsTheCallersRegisters) {
    game.write("QVX.PAL", palette_file(17));
    r.SI = 0x1234;
    r.DI = 0x5678;
    r.BP = 0x9ABC;
    read(2);
    EXPECT_EQ(r.SI, 0x1234);
    EXPECT_EQ(r.DI, 0x5678);
    EXPECT_EQ(r.BP, 0x9ABC);
    EXPECT_EQ(r.ES, kFarSeg);  // left at bank_file's block
}

}  // namespace
}  // namespace paltest
