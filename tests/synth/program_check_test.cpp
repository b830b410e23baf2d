// The import and the launcher's ready test take a program only when it holds
// what the game's routines read in its data group. The synthetic game's nine
// programs, made from the routines' own records, pass. Another of the game's
// programs under a stage's name is refused naming the program it is, a
// damaged data group as a damaged copy, and a program of another kind or one
// packed by a stub the import does not know as not the game's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dos/program_files.h"
#include "launcher/game_import.h"
#include "launcher/program_check.h"
#include "tests/launcher/packers.h"
#include "tests/support/synth_game.h"
#include "tests/support/temp_dir.h"
#include "tests/synth/data_home.h"

namespace {

constexpr char kNotTheGames[] =
    "QVX3.SPR is not the game's stage 3 program: a program of another kind, or one packed by a packer the import "
    "does not know; import a folder with a good, unpacked copy of it.";
constexpr char kDamaged[] =
    "QVX3.SPR is a damaged copy of the game's stage 3 program; import a folder with a good, unpacked copy of it.";

const ProgramFile& row_of(const char* program) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        if (std::strcmp(row->program, program) == 0) return *row;
    }
    std::abort();
}

std::string plain_of(const char* program) {
    for (const synth::ProgramImage& img : synth::program_images()) {
        if (std::strcmp(img.program, program) == 0) return synth::mz_bytes(img);
    }
    std::abort();
}
std::string stg3_plain() { return plain_of("stg3"); }

uint16_t word(const std::string& f, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8);
}
// The file offset of a data-group offset of stg3's plain file.
size_t in_dgroup(const std::string& f, uint16_t off) {
    return size_t{word(f, 0x08)} * 16 + size_t{row_of("stg3").marks->dgroup} * 16 + off;
}

// A packer the import has never seen: a stub of its own code, then the
// image as runs of (count, byte) pairs.
std::string unknown_packer(const std::string& plain) {
    const qxpack::DosProgram p = qxpack::read_mz(qxpack::Bytes(plain.begin(), plain.end()));
    qxpack::DosProgram packed;
    const uint8_t stub[] = {0x8C, 0xC8, 0x8E, 0xD8, 0xBE, 0x40, 0x00, 0xFC, 0xAD, 0x91, 0xAC, 0xF3, 0xAA, 0xEB, 0xF9};
    packed.image.assign(stub, stub + sizeof stub);
    for (size_t i = 0; i < p.image.size();) {
        size_t n = 1;
        while (i + n < p.image.size() && n < 255 && p.image[i + n] == p.image[i]) ++n;
        packed.image.push_back(static_cast<uint8_t>(n));
        packed.image.push_back(p.image[i]);
        i += n;
    }
    packed.image.resize((packed.image.size() + 15) / 16 * 16, 0);
    packed.ss = static_cast<uint16_t>(packed.image.size() / 16);
    packed.sp = 0x0200;
    packed.min_alloc = 0x1000;
    const qxpack::Bytes out = qxpack::write_mz(packed);
    return std::string(out.begin(), out.end());
}

class ProgramCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(synth::make_game(src.path()), "");
        std::filesystem::remove_all(src.at("unpacked"));
    }
    int import() { return qx_import(src.path().c_str(), game_dir, status, sizeof status); }

    qxtest::DataHome data_home;
    qxtest::TempDir src;
    char game_dir[512] = "/old/folder";
    char status[256] = "";
};

TEST_F(ProgramCheck, TheSyntheticGamesProgramsPass) {
    for (const synth::ProgramImage& img : synth::program_images()) {
        const std::string f = synth::mz_bytes(img);
        const char* flaw =
            program_flaw(reinterpret_cast<const uint8_t*>(f.data()), f.size(), *row_of(img.program).marks);
        EXPECT_EQ(flaw, nullptr) << img.program << ": " << flaw;
    }
    ASSERT_EQ(import(), 0) << status;
    EXPECT_EQ(qx_data_ready(game_dir), 1);
}

TEST_F(ProgramCheck, OtherProgramsUnderTheGamesNameAreRefused) {
    const std::string plain = stg3_plain();
    const ProgramMarks& m = *row_of("stg3").marks;
    const auto damaged = [&plain](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string f = plain;
        for (const uint8_t b : bytes) f[at++] = static_cast<char>(b);
        return f;
    };
    const qxpack::Bytes foreign = qxpack::write_mz(qxpack::sample_program(9, 120000));
    const auto cut = [&plain](size_t n) {
        const qxpack::Bytes c = qxpack::chop(qxpack::Bytes(plain.begin(), plain.end()), n);
        return std::string(c.begin(), c.end());
    };
    // The relocation of the first segment word pointed two bytes off.
    std::string unrelocated = plain;
    const size_t first_word = size_t{m.dgroup} * 16 + m.far_words[0];
    for (size_t i = 0, at = word(plain, 0x18); i < word(plain, 0x06); ++i, at += 4) {
        if (size_t{word(plain, at + 2)} * 16 + word(plain, at) == first_word) {
            unrelocated[at] = static_cast<char>(unrelocated[at] + 2);
        }
    }
    const struct Case {
        const char* what;
        std::string file;
        const char* refusal;
    } cases[] = {
        {"packed by a stub the import does not know", unknown_packer(plain), kNotTheGames},
        {"a foreign plain program", std::string(foreign.begin(), foreign.end()), kNotTheGames},
        {"the first stage", plain_of("stg1"),
         "QVX3.SPR is the game's stage 1 program (QVX1.SPR), not its stage 3 program; import a folder with a good, "
         "unpacked copy of it."},
        {"the select program", plain_of("sel"),
         "QVX3.SPR is the game's stage select program (SEL.P2), not its stage 3 program; import a folder with a "
         "good, unpacked copy of it."},
        {"the intro", plain_of("prolog"),
         "QVX3.SPR is the game's intro program (PROLOG.P1), not its stage 3 program; import a folder with a good, "
         "unpacked copy of it."},
        {"a file name with a byte that no DOS name holds", damaged(in_dgroup(plain, m.opens[2] + 4), {0x01}), kDamaged},
        {"a file mode overwritten", damaged(in_dgroup(plain, m.opens[0]), {'x', 'y'}), kDamaged},
        {"a music file name emptied", damaged(in_dgroup(plain, m.music_names[3]), {0}), kDamaged},
        {"a segment word that holds another segment", damaged(in_dgroup(plain, m.far_words[5]), {0x34, 0x12}),
         kDamaged},
        {"a segment word without its relocation", unrelocated, kDamaged},
        {"the data group cut off", cut(0x1000), kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.file, plain);
        src.write("QVX3.SPR", c.file);
        EXPECT_EQ(import(), -1);
        EXPECT_STREQ(status, c.refusal);
        EXPECT_STREQ(game_dir, "/old/folder");
    }
}

// What the check says of a file that the import never hands it, as the
// runner meets it in a game folder: no DOS program, or a packed one.
TEST(ProgramCheckText, NamesAFileThatIsNoProgramOrIsPacked) {
    const std::string plain = stg3_plain();
    const qxpack::Bytes packed = qxpack::pack_file(qxpack::Bytes(plain.begin(), plain.end()), true);
    const struct {
        const char* what;
        std::string file;
        std::string said;
    } cases[] = {
        {"the stage itself", plain, ""},
        {"text", "This is no program at all.", "STG3.EXE is not a DOS program"},
        {"a header cut short", plain.substr(0, 20), "STG3.EXE is not a DOS program"},
        {"packed with PKLITE", std::string(packed.begin(), packed.end()), "STG3.EXE is packed with PKLITE 1.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            program_check("STG3.EXE", reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), row_of("stg3")),
            c.said);
    }
}

// A program of another kind as large as the game's stages: code-like bytes
// that hold no text of the game's anywhere, a stack and no relocation; with
// `texts` put at data-group offsets of marks.
std::string foreign_with(const ProgramMarks& marks, std::initializer_list<std::pair<uint16_t, std::string>> texts) {
    qxpack::DosProgram p;
    const size_t dg = size_t{marks.dgroup} * 16;
    p.image.assign(dg + 0x10000, 0xCC);
    for (const auto& [off, text] : texts) std::copy(text.begin(), text.end(), p.image.begin() + dg + off);
    p.ss = static_cast<uint16_t>(p.image.size() / 16);
    p.sp = 0x0200;
    p.min_alloc = 0x1000;
    const qxpack::Bytes f = qxpack::write_mz(p);
    return std::string(f.begin(), f.end());
}

std::string said_of(const std::string& f, const ProgramFile& row) {
    return program_check(row.file, reinterpret_cast<const uint8_t*>(f.data()), f.size(), row);
}

// A byte and a zero are in any program now and then: where one of the
// programs keeps a one-letter music file name (a public program of 228 KB
// holds 38h 00h where stage 1, 3 and 4 keep their fourth), or the music
// file's mode "r", they make no damaged copy of it.
TEST(ProgramCheckText, TwoBytesAnyProgramHoldsByChanceMakeNoDamagedCopy) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        const ProgramMarks& m = *row->marks;
        if (m.music_names.size() == 0) continue;  // the menu: no text of two bytes
        const std::string not_the_games = std::string(row->file) + " is not the game's " + row->role +
                                          " program: a program of another kind, or one packed by a packer the "
                                          "import does not know";
        const struct {
            const char* what;
            std::string file;
        } cases[] = {
            {"no text of the game's", foreign_with(m, {})},
            {"38h 00h at the fourth music file name", foreign_with(m, {{m.music_names[3], std::string("8\0", 2)}})},
            {"a one-letter name at the first", foreign_with(m, {{m.music_names[0], std::string("Q\0", 2)}})},
            {"the mode r at the music file's mode", foreign_with(m, {{m.music_mode, std::string("r\0", 2)}})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(row->program) + ": " + c.what);
            EXPECT_EQ(said_of(c.file, *row), not_the_games);
        }
    }
}

// What chance does not give: two of the program's texts in their places,
// or one that no pair of bytes makes; and a program of the game's cut to
// three quarters. Each is a damaged copy of it.
TEST(ProgramCheckText, WhatChanceDoesNotGiveMakesADamagedCopy) {
    for (const synth::ProgramImage& img : synth::program_images()) {
        const ProgramFile& row = row_of(img.program);
        const ProgramMarks& m = *row.marks;
        const std::string damaged = std::string(row.file) + " is a damaged copy of the game's " + row.role + " program";
        const std::string plain = synth::mz_bytes(img);
        const qxpack::Bytes cut = qxpack::chop(qxpack::Bytes(plain.begin(), plain.end()), plain.size() / 4);
        struct Case {
            const char* what;
            std::string file;
        };
        std::vector<Case> cases = {
            {"cut to three quarters", std::string(cut.begin(), cut.end())},
            {"a file's mode and its name", foreign_with(m, {{m.opens[0], std::string("rb\0A.B\0", 7)}})},
            {"a file's one-letter mode and one-letter name",
             foreign_with(m, {{m.opens[0], std::string("r\0\0A\0", 5)}})},
        };
        if (m.music_names.size() > 0) {
            const std::string one("8\0", 2);
            cases.insert(
                cases.end(),
                {
                    {"two one-letter music file names",
                     foreign_with(m, {{m.music_names[3], one}, {m.music_names[1], one}})},
                    {"a one-letter name and the mode r",
                     foreign_with(m, {{m.music_names[3], one}, {m.music_mode, std::string("r\0", 2)}})},
                    {"a music file name with a dot and an extension",
                     foreign_with(m, {{m.music_names[3], std::string("8.M\0", 4)}})},
                    {"a music file name of two letters", foreign_with(m, {{m.music_names[3], std::string("QX\0", 3)}})},
                    {"the music file's mode rb", foreign_with(m, {{m.music_mode, std::string("rb\0", 3)}})},
                });
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(img.program) + ": " + c.what);
            EXPECT_EQ(said_of(c.file, row), damaged);
        }
    }
}

// A game folder whose unpacked image was damaged after its import is no
// longer shown as ready.
TEST_F(ProgramCheck, TheReadyTestChecksTheImages) {
    ASSERT_EQ(import(), 0) << status;
    ASSERT_EQ(qx_data_ready(game_dir), 1);
    const std::string image = std::string(game_dir) + "/unpacked/STG3.EXE";
    const std::string plain = stg3_plain();
    std::string f = plain;
    f[in_dgroup(plain, row_of("stg3").marks->far_words[0])] ^= 0x40;
    {
        std::FILE* out = std::fopen(image.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(f.data(), 1, f.size(), out), f.size());
        ASSERT_EQ(std::fclose(out), 0);
    }
    EXPECT_EQ(qx_data_ready(game_dir), 0);
}

// The check reads the data group as the loaded program has it: bytes past
// the image's end are zeros (the unpacker leaves trailing zeros out of the
// file, and the runner clears the memory it loads into). A small file whose
// data group starts at the image's start, with one file opened at offset
// 10h: its mode there, its name three bytes on.
TEST(ProgramFlaw, ReadsTheDataGroupAsLoaded) {
    constexpr ProgramMarks kOneFile = {
        .dgroup = 0,
        .opens = {0x10},
        .music_mode = 0,
        .music_names = {},
        .far_para = 0,
        .far_words = {},
    };
    // An MZ file of a 32-byte header and an image of 16 bytes of code, then
    // the mode and three bytes on the name; the image ends with the text.
    const auto file_of = [](const std::string& mode_and_name) {
        std::string image(16, '\x90');
        image += mode_and_name;
        const size_t size = 32 + image.size();
        std::string f(32, '\0');
        f[0] = 'M';
        f[1] = 'Z';
        f[2] = static_cast<char>(size % 512);
        f[4] = static_cast<char>((size + 511) / 512);
        f[8] = 2;  // header paragraphs
        f[0x18] = 0x1C;
        return f + image;
    };
    const struct {
        const char* what;
        std::string mode_and_name;
        bool taken;
    } cases[] = {
        {"the name's end left out with the image's trailing zeros", std::string("rb\0QVX.PAL", 10), true},
        {"the name's end in the file", std::string("rb\0QVX.PAL\0", 11), true},
        {"a mode of one letter", std::string("r\0\0A.B", 6), true},
        {"a mode of three letters", std::string("rbtA.B", 6), false},
        {"a name of nine letters", std::string("rb\0ABCDEFGHI.B", 15), false},
        {"the mode's end left out with the image's end, and no name", std::string("rb", 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = file_of(c.mode_and_name);
        const char* flaw = program_flaw(reinterpret_cast<const uint8_t*>(f.data()), f.size(), kOneFile);
        EXPECT_EQ(flaw == nullptr, c.taken) << (flaw ? flaw : "taken");
    }
}

}  // namespace
