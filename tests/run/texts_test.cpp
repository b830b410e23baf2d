// The English text hook on a synthetic intro program, and the stage-name
// banners rebuilt into SEL.PAT.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/heap.h"
#include "run/runner.h"
#include "run/texts.h"
#include "tests/run/game_files.h"
#include "tests/run/runner_fixture.h"

namespace qxtest {
namespace {

constexpr uint16_t kDrawSeg = 0x05A3, kDrawOff = 0x06BC;      // the prolog's string drawing
constexpr uint16_t kStringOff[3] = {0x0500, 0x0520, 0x0540};  // DGROUP offsets
constexpr int32_t key_of(uint16_t off) { return kDgroup * 16 + off; }

const std::string kKorean(20, '\xB0');  // a 20-byte string (ten syllables)

// Captions for the test: one of another program, then the prolog's.
const TranslationRow kRows[] = {
    {"epilog", key_of(kStringOff[0]), 0, "Not for the intro"},
    {"prolog", key_of(kStringOff[0]), 0, "Hello"},
    {"prolog", key_of(kStringOff[1]), 1, "Centred text"},
    {"prolog", key_of(kStringOff[2]), 1, "A caption longer than twenty"},
    {nullptr, 0, 0, nullptr},
};

struct Drawn {
    uint16_t x, y, colour;
    std::string text;
};

class TextHook : public RunnerTest {
protected:
    std::vector<Drawn> drawn;
    const TranslationRow* saved = g_qx_texts;

    void SetUp() override {
        RunnerTest::SetUp();
        g_qx_texts = kRows;
    }
    void TearDown() override {
        g_qx_texts = saved;
        RunnerTest::TearDown();
    }

    // A prolog that draws the string at each DGROUP offset at (100, 20) and
    // a copy of the first one outside the table.
    void add_intro(const char* program) {
        add_program(program, [](CpuRegs* r) {
            for (uint16_t off : {kStringOff[0], kStringOff[1], kStringOff[2], uint16_t{0x0600}}) {
                for (size_t i = 0; i <= kKorean.size(); ++i) {
                    wr8(r->DS, static_cast<uint16_t>(off + i), i < kKorean.size() ? 0xB0 : 0);
                }
                for (uint16_t w : {r->DS, off, uint16_t{15}, uint16_t{20}, uint16_t{100}}) push16(r, w);
                call_far(r, nullptr, kDrawSeg, kDrawOff, kMainSeg, 0x0030);
                r->SP = static_cast<uint16_t>(r->SP + 10);
            }
        });
        add_row(program, kDrawSeg, kDrawOff, [this](CpuRegs* r) {
            auto arg = [&](int k) { return rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * k)); };
            drawn.push_back(Drawn{arg(0), arg(1), arg(2), mem_str(arg(4), arg(3))});
        });
    }
};

TEST_F(TextHook, KnownStringsAreDrawnInEnglishAndCentredOnesMove) {
    add_intro("prolog");
    run("prolog.p1", {"k", "P"});
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(g_tr_n, 3);
    EXPECT_EQ(drawn[0].text, "Hello");
    EXPECT_EQ(drawn[0].x, 100);
    EXPECT_EQ(drawn[1].text, "Centred text");
    EXPECT_EQ(drawn[1].x, 100 + (20 - 12) * 4);
    EXPECT_EQ(drawn[2].text, "A caption longer than twenty");
    EXPECT_EQ(drawn[2].x, static_cast<uint16_t>(100 + (20 - 28) * 4));
    EXPECT_EQ(drawn[3].text, kKorean);  // the same bytes elsewhere stay as they are
    EXPECT_EQ(drawn[3].x, 100);
    for (const Drawn& d : drawn) {
        EXPECT_EQ(d.y, 20);
        EXPECT_EQ(d.colour, 15);
    }
}

TEST_F(TextHook, TheTraceShowsEveryStringOnce) {
    add_intro("prolog");
    setenv("QVX_TRACE_TEXT", "1", 1);
    ::testing::internal::CaptureStderr();
    run("prolog.p1", {"k", "P"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    setenv("QVX_TRACE_TEXT", "0", 1);
    ::testing::internal::CaptureStderr();
    run("prolog.p1", {"k", "P"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "QVX_TRACE_TEXT=0 is off";
    unsetenv("QVX_TRACE_TEXT");
    const std::string korean = kKorean;
    EXPECT_EQ(err, "text prolog 00900 EN |" + korean + "|\n" + "text prolog 00920 EN |" + korean + "|\n" +
                       "text prolog 00940 EN |" + korean + "|\n" + "text prolog 00A00 -- |" + korean + "|\n");
}

TEST_F(TextHook, ProgramsWithoutAHookRowDrawTheirOwnStrings) {
    add_intro("sel");
    run("sel.p2", {"k", "a"});
    ASSERT_EQ(drawn.size(), 4u);
    for (const Drawn& d : drawn) EXPECT_EQ(d.text, kKorean);
    EXPECT_EQ(g_th, nullptr);
}

TEST_F(TextHook, TheGamesCaptionTableIsEmpty) {
    g_qx_texts = saved;
    add_intro("prolog");
    run("prolog.p1", {"k", "P"});
    EXPECT_EQ(g_tr_n, 0);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].text, kKorean);
}

// --- SEL.PAT ------------------------------------------------------------------------

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string build(const std::string& sel, const std::string& font) {
    const std::vector<uint8_t> s = bytes(sel), f = bytes(font);
    size_t size = 0;
    uint8_t* out = sel_pat_build(s.data(), s.size(), f.data(), f.size(), &size);
    if (!out) return "<refused>";
    std::string result(reinterpret_cast<char*>(out), size);
    std::free(out);
    return result;
}

TEST(SelPat, BannersAreRedrawnFromTheStageNames) {
    const std::string sel = sel_pat_file(), font = font_file();
    const std::string out = build(sel, font);
    ASSERT_NE(out, "<refused>");
    size_t at = 0;
    for (int i = 0; i < kPatImages; ++i) {
        const PatEntry e = pat_entry(out, i);
        if (i < 2 || i > 6) {
            EXPECT_EQ(e.width, 4 + i);
            EXPECT_EQ(e.height, 10);
            EXPECT_EQ(e.size, e.width * 10);
            EXPECT_EQ(out.substr(at, e.size), std::string(e.size, static_cast<char>(0x10 + i)));
            at += e.size;
            continue;
        }
        // Every glyph of the test font is two columns wide: two lit columns
        // and a gap per character, three gaps per blank, the last column
        // dropped; row 16 of the glyph is never drawn.
        std::string row;
        for (const char* p = g_stage_names[i - 2]; *p; ++p) {
            row += *p == ' ' ? std::string(3, '\0') : std::string("\xFF\xFF\0", 3);
        }
        row.pop_back();
        EXPECT_EQ(e.width, row.size()) << g_stage_names[i - 2];
        EXPECT_EQ(e.height, 15);
        EXPECT_EQ(e.size, 0);
        for (int y = 0; y < 15; ++y) EXPECT_EQ(out.substr(at + y * row.size(), row.size()), row) << i << " row " << y;
        at += row.size() * 15;
    }
    EXPECT_EQ(out.size(), at + 90);
}

// An image stored raw (size 0) takes width * height bytes of the file: the
// images after it are found, and it comes across unchanged.
TEST(SelPat, RawImagesKeepTheirBytes) {
    std::string sel = sel_pat_file();
    for (int i : {0, 4, 9}) sel[sel.size() - 90 + 6 * i + 4] = sel[sel.size() - 90 + 6 * i + 5] = '\0';
    const std::string out = build(sel, font_file());
    ASSERT_NE(out, "<refused>");
    size_t at = 0;
    for (int i = 0; i < kPatImages; ++i) {
        const PatEntry e = pat_entry(out, i);
        const size_t stored = e.size != 0 ? e.size : size_t{e.width} * e.height;
        if (i < 2 || i > 6) {
            EXPECT_EQ(e.size, i == 0 || i == 9 ? 0 : e.width * 10) << i;
            EXPECT_EQ(out.substr(at, stored), std::string(stored, static_cast<char>(0x10 + i))) << i;
        }
        at += stored;
    }
    EXPECT_EQ(out.size(), at + 90);
}

TEST(SelPat, StageNamesArePlainEnglishOfEightToSixteenCharacters) {
    for (const char* name : g_stage_names) {
        const std::string s = name;
        EXPECT_GE(s.size(), 8u) << s;
        EXPECT_LE(s.size(), 16u) << s;
        EXPECT_EQ(s.find("  "), std::string::npos) << s;
        for (char c : s) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)) || c == ' ') << s;
    }
}

TEST(SelPat, FilesOfAnotherShapeAreRefused) {
    const std::string sel = sel_pat_file(), font = font_file();
    std::string odd_sizes = sel;
    odd_sizes[odd_sizes.size() - 90 + 4] ^= 1;
    const struct {
        const char* label;
        std::string sel, font;
        bool taken;
    } kCases[] = {
        {"banner 17 rows", sel_pat_file(17), font, false},
        {"banner 12 rows", sel_pat_file(12), font, false},
        {"banner 13 rows", sel_pat_file(13), font, true},
        {"banner 16 rows", sel_pat_file(16), font, true},
        {"sizes do not add up", odd_sizes, font, false},
        {"shorter than its directory", std::string(89, '\0'), font, false},
        {"short font", sel, font.substr(0, 2279), false},
        {"font of 2280 bytes", sel, font.substr(0, 2280), true},
    };
    for (const auto& c : kCases) EXPECT_EQ(build(c.sel, c.font) != "<refused>", c.taken) << c.label;
}

const CrtBinding kFileCrt[] = {{0x0000, "exit"}, {0x0010, "execl"}, {0x0020, "fopen"}, {0x0030, "fread"}, {0, nullptr}};

TEST_F(RunnerTest, SelPatIsServedPatchedOrLeftWithAMessage) {
    // A program that reads the start of "sel.pat" through the runtime.
    std::string read_back;
    add_program("alpha", [&](CpuRegs* r) {
        const char names[] = "sel.pat\0rb";
        for (uint16_t i = 0; i < sizeof names; ++i) wr8(r->DS, static_cast<uint16_t>(kScratchOff + i), names[i]);
        for (uint16_t w : {r->DS, uint16_t{kScratchOff + 8}, r->DS, kScratchOff}) push16(r, w);
        call_far(r, nullptr, kCrtSeg, 0x0020, kMainSeg, 0x0040);
        const uint16_t file_off = r->AX, file_seg = r->DX;
        r->SP = static_cast<uint16_t>(r->SP + 8);
        for (uint16_t w : {file_seg, file_off, uint16_t{256}, uint16_t{1}, r->DS, uint16_t{0x0600}}) push16(r, w);
        call_far(r, nullptr, kCrtSeg, 0x0030, kMainSeg, 0x0050);
        r->SP = static_cast<uint16_t>(r->SP + 12);
        for (uint16_t i = 0; i < r->AX; ++i)
            read_back += static_cast<char>(rd8(r->DS, static_cast<uint16_t>(0x0600 + i)));
    }).crt = kFileCrt;
    ::testing::internal::CaptureStderr();
    run("alpha.exe");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_back, build(sel_pat_file(), font_file()).substr(0, 256));
    EXPECT_NE(read_back, sel_pat_file().substr(0, 256));

    game.write("SEL.PAT", sel_pat_file(17));
    ::testing::internal::CaptureStderr();
    run("alpha.exe");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qvx: SEL.PAT not recognised, stage names stay in Korean\n");

    std::remove(game.at("QVX.DAT").c_str());
    game.write("SEL.PAT", sel_pat_file());
    ::testing::internal::CaptureStderr();
    run("alpha.exe");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qvx: QVX.DAT is missing in " + game.path() + ", stage names stay in Korean\n");

    // A missing SEL.PAT is called missing; the select screen then reads the
    // folder as it is.
    game.write("QVX.DAT", font_file());
    std::remove(game.at("SEL.PAT").c_str());
    ::testing::internal::CaptureStderr();
    read_back.clear();
    run("alpha.exe");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qvx: SEL.PAT is missing in " + game.path() +
                  ": the game cannot go on past the intro without it (import your DOS copy of the game again)\n");
    EXPECT_EQ(read_back, "");
}

// The line names the file that keeps the names from being drawn, and what
// is wrong with it.
TEST_F(RunnerTest, AnEmptyOrShortFileIsNamedForWhatItIs) {
    const struct {
        const char* file;
        std::string bytes;
        std::string line;
    } kCases[] = {
        {"QVX.DAT", "", "qvx: QVX.DAT is empty in " + game.path() + ", stage names stay in Korean\n"},
        {"QVX.DAT", std::string(100, '\x11'),
         "qvx: QVX.DAT in " + game.path() + " is too short to hold its 8x16 font, stage names stay in Korean\n"},
        {"SEL.PAT", "",
         "qvx: SEL.PAT is empty in " + game.path() +
             ": the game cannot go on past the intro without it (import your DOS copy of the game again)\n"},
    };
    for (const auto& c : kCases) {
        game.write("QVX.DAT", font_file());
        game.write("SEL.PAT", sel_pat_file());
        game.write(c.file, c.bytes);
        ::testing::internal::CaptureStderr();
        sel_pat_patch();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST_F(RunnerTest, ASelPatThatIsNotAFileOrTooLargeIsNotRead) {
    const std::string sel = game.at("SEL.PAT");
    const std::string not_recognised = "qvx: SEL.PAT not recognised, stage names stay in Korean\n";
    std::remove(sel.c_str());
    ASSERT_EQ(mkfifo(sel.c_str(), 0644), 0);  // would block a plain read for ever
    ::testing::internal::CaptureStderr();
    sel_pat_patch();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qx: " + sel + ": not a regular file\n" + not_recognised);

    std::remove(sel.c_str());
    game.write("SEL.PAT", sel_pat_file());
    ASSERT_EQ(truncate(sel.c_str(), off_t{4} << 30), 0);  // sparse: nothing of it is read
    ::testing::internal::CaptureStderr();
    sel_pat_patch();
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "qx: " + sel + " is 4294967296 bytes, more than the 16 MiB a game file may have; not read\n" + not_recognised);
}

}  // namespace
}  // namespace qxtest
