// The import and the launcher's ready test take a program only when it holds
// what the game's routines read in its data group. The synthetic game's nine
// programs, made from the routines' own records, pass. Another of the game's
// programs under a stage's name is refused naming the program it is, a
// damaged data group as a damaged copy, and a program of another kind or one
// packed by a stub the import does not know as not the game's. Both take a
// copy only where it holds every file the programs open by the names they
// hold and cannot be played without; the files the game goes on without may
// be missing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dos/program_files.h"
#include "launcher/game_import.h"
#include "launcher/program_check.h"
#include "launcher/unpack.h"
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
using Texts = std::vector<std::pair<uint16_t, std::string>>;
std::string foreign_with(const ProgramMarks& marks, const Texts& texts) {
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

// A small assembled DOS program: code that prints a message and ends, its
// data segment of messages (DOS's "$" ended ones and C's zero ended ones)
// and a stack, relocated at the segment load of its data.
std::string small_dos_program() {
    // mov ax,seg data; mov ds,ax; mov dx,0; mov ah,9; int 21h; mov ax,4C00h;
    // int 21h; the data segment at paragraph 2, then the stack.
    static constexpr uint8_t kCode[] = {0xB8, 0x02, 0x00, 0x8E, 0xD8, 0xBA, 0x00, 0x00, 0xB4,
                                        0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    static constexpr char kData[] =
        "Hello from a small DOS program.\r\n$Press any key to go on.$6$\0"
        "68\0Error 2: file not found\0%d\0OK";
    qxpack::DosProgram p;
    p.image.assign((32 + sizeof kData + 15) / 16 * 16 + 256, 0);
    std::copy(std::begin(kCode), std::end(kCode), p.image.begin());
    std::copy(std::begin(kData), std::end(kData), p.image.begin() + 32);
    p.relocs = {0x0001};
    p.ss = static_cast<uint16_t>(p.image.size() / 16 - 16);
    p.sp = 0x0100;
    p.min_alloc = 0x10;
    const qxpack::Bytes f = qxpack::write_mz(p);
    return std::string(f.begin(), f.end());
}

// An image of a program of another kind in a plausible layout, as large as
// the game's: code-like bytes up to the data group, then short texts (names,
// modes, numbers, "6$" and "68"), runs of zeros and words; some
// relocations. Deterministic in seed.
std::string random_program(uint32_t seed, const ProgramMarks& m) {
    uint32_t s = seed * 2654435761u + 7;
    const auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    qxpack::DosProgram p;
    const size_t dg = size_t{m.dgroup} * 16;
    p.image.assign(dg + 0x4000 + next() % 0xC000, 0);
    size_t i = 0;
    for (; i < dg; ++i) p.image[i] = static_cast<uint8_t>(next() >> 7);
    static const char* const kTexts[] = {"68", "6$",   "OK",  "%d",       "%s\n",           "rb", "r", "w",    "Error",
                                         "A:", "C:\\", "NUL", "file.dat", "Press any key$", "8",  "Q", "M.DAT"};
    while (i < p.image.size()) {
        const uint32_t r = next();
        if (r % 4 == 0) {
            const char* t = kTexts[(r >> 8) % std::size(kTexts)];
            for (size_t k = 0; t[k] && i < p.image.size(); ++k) p.image[i++] = static_cast<uint8_t>(t[k]);
            ++i;  // its zero
        } else if (r % 4 == 1) {
            i += 1 + (r >> 8) % 24;  // zeros
        } else {
            for (int k = 0; k < 2 && i < p.image.size(); ++k) p.image[i++] = static_cast<uint8_t>(next());
        }
    }
    for (uint32_t k = next() % 40; k > 0; --k) p.relocs.push_back(next() % static_cast<uint32_t>(p.image.size() - 1));
    p.ss = static_cast<uint16_t>(p.image.size() / 16);
    p.sp = 0x800;
    p.min_alloc = 0x100;
    const qxpack::Bytes f = qxpack::write_mz(p);
    return std::string(f.begin(), f.end());
}

// Programs of another kind are not the game's in any role, whatever they
// hold where the game keeps its names: a name's shape is in any program now
// and then (a public program of 228 KB holds "6$" and "68", each with its
// zero, where stages 3 and 4 keep music file names). Only the game's own
// texts, as its programs hold them, are a sign of the game's program.
TEST(ProgramCheckText, ProgramsOfAnotherKindAreNotTheGames) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        const ProgramMarks& m = *row->marks;
        const std::string not_the_games = std::string(row->file) + " is not the game's " + row->role +
                                          " program: a program of another kind, or one packed by a packer the "
                                          "import does not know";
        struct Case {
            std::string what;
            std::string file;
        };
        std::vector<Case> cases = {
            {"no text of the game's", foreign_with(m, {})},
            {"a small assembled DOS program with messages", small_dos_program()},
            {"a file's mode and a name of its shape", foreign_with(m, {{m.opens[0], std::string("rb\0A.B\0", 7)}})},
            {"a file's one-letter mode and one-letter name",
             foreign_with(m, {{m.opens[0], std::string("r\0\0A\0", 5)}})},
        };
        if (m.music_names.size() > 0) {
            const std::string one("8\0", 2);
            cases.insert(
                cases.end(),
                {
                    {"38h 00h at the fourth music file name", foreign_with(m, {{m.music_names[3], one}})},
                    {"a one-letter name at the first", foreign_with(m, {{m.music_names[0], std::string("Q\0", 2)}})},
                    {"the mode r at the music file's mode", foreign_with(m, {{m.music_mode, std::string("r\0", 2)}})},
                    {"two one-letter music file names",
                     foreign_with(m, {{m.music_names[3], one}, {m.music_names[1], one}})},
                    {"a one-letter name and the mode r",
                     foreign_with(m, {{m.music_names[3], one}, {m.music_mode, std::string("r\0", 2)}})},
                    {"a music file name with a dot and an extension",
                     foreign_with(m, {{m.music_names[3], std::string("8.M\0", 4)}})},
                    {"a music file name of two letters", foreign_with(m, {{m.music_names[3], std::string("QX\0", 3)}})},
                    {"the music file's mode rb", foreign_with(m, {{m.music_mode, std::string("rb\0", 3)}})},
                    {"\"6$\" and \"68\" where the third and fourth music file names lie",
                     foreign_with(
                         m, {{m.music_names[2], std::string("6$\0", 3)}, {m.music_names[3], std::string("68\0", 3)}})},
                    {"music file names of their shape in every place",
                     foreign_with(m, {{m.music_names[0], std::string("A.DAT\0", 6)},
                                      {m.music_names[1], std::string("B.DAT\0", 6)},
                                      {m.music_names[2], std::string("C.DAT\0", 6)},
                                      {m.music_names[3], std::string("D.DAT\0", 6)},
                                      {m.music_mode, std::string("rb\0", 3)}})},
                });
        }
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            cases.push_back({"random image " + std::to_string(seed), random_program(seed, m)});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(row->program) + ": " + c.what);
            EXPECT_EQ(said_of(c.file, *row), not_the_games);
        }
    }
}

// What chance does not give: one of the game's own texts in its place, as
// the game's programs hold it (the names of the font, the palette, the
// select screen's pattern bank, the SC-55 set-up file and the music files),
// and a program of the game's cut to three quarters (every segment word's
// relocation is kept). Each is a damaged copy of it.
TEST(ProgramCheckText, WhatChanceDoesNotGiveMakesADamagedCopy) {
    const struct {
        const char* program;
        Texts texts;
    } own[] = {
        {"menu", {{0x0C53, "QVX.PAL"}, {0x0C6F, "QVX.DAT"}}},
        {"prolog", {{0x13D5, "QVX.PAL"}, {0x13F7, "QVX.DAT"}, {0x1417, "qvx1.syx"}}},
        {"sel", {{0x0A66, "QVX.PAL"}, {0x0B07, "QVX.DAT"}, {0x0B17, "SEL.PAT"}}},
        {"epilog", {{0x1877, "QVX.PAL"}, {0x1897, "QVX.DAT"}}},
        {"stg1", {{0x0D3B, "QVX.PAL"}, {0x0E55, "QVX.DAT"}}},
        {"stg2", {{0x0D95, "QVX.PAL"}, {0x0EAB, "QVX.DAT"}}},
        {"stg3", {{0x0D7F, "QVX.PAL"}, {0x0E93, "QVX.DAT"}}},
        {"stg4", {{0x0E09, "QVX.PAL"}, {0x0F17, "QVX.DAT"}}},
        {"stg5", {{0x0C43, "QVX.PAL"}, {0x0D4D, "QVX.DAT"}}},
    };
    const char* const music[4] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};
    for (const auto& o : own) {
        const ProgramFile& row = row_of(o.program);
        const ProgramMarks& m = *row.marks;
        const std::string damaged = std::string(row.file) + " is a damaged copy of the game's " + row.role + " program";
        const std::string plain = plain_of(o.program);
        const qxpack::Bytes cut = qxpack::chop(qxpack::Bytes(plain.begin(), plain.end()), plain.size() / 4);
        struct Case {
            std::string what;
            std::string file;
        };
        std::vector<Case> cases = {{"cut to three quarters", std::string(cut.begin(), cut.end())}};
        for (const auto& [off, text] : o.texts) {
            cases.push_back({"only " + text, foreign_with(m, {{off, text + '\0'}})});
        }
        for (size_t k = 0; k < m.music_names.size(); ++k) {
            cases.push_back({std::string("only ") + music[k],
                             foreign_with(m, {{m.music_names[k], music[k] + std::string(1, '\0')}})});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.program) + ": " + c.what);
            EXPECT_EQ(said_of(c.file, row), damaged);
        }
    }
}

// The packed forms the import unpacks.
struct PackForm {
    const char* name;
    bool pklite, large, extra;
    qxpack::ExepackStub stub = qxpack::ExepackStub::Linker258;
};
constexpr PackForm kPackForms[] = {
    {"PKLITE", true, false, false},
    {"PKLITE, large", true, true, false},
    {"PKLITE, extra", true, false, true},
    {"PKLITE, large, extra", true, true, true},
    {"EXEPACK", false, false, false},
    {"EXEPACK, 290-byte stub", false, false, false, qxpack::ExepackStub::Linker290},
    {"EXEPACK, open-source stub", false, false, false, qxpack::ExepackStub::Open},
};
void PrintTo(const PackForm& f, std::ostream* os) { *os << f.name; }
qxpack::Bytes packed(const std::string& plain, const PackForm& f) {
    const qxpack::Bytes mz(plain.begin(), plain.end());
    if (f.pklite) {
        qxpack::PkliteOptions o;
        o.large = f.large;
        o.extra = f.extra;
        return qxpack::pack_file(mz, o);
    }
    qxpack::ExepackOptions o;
    o.stub = f.stub;
    return qxpack::pack_file(mz, o);
}

// What the import says of a file in row's place, short of copying: the
// unpacker's refusal, or the program check's words of what it unpacked to
// (or of the file as it is, where it is not packed); empty when taken.
std::string refusal_of(const qxpack::Bytes& file, const ProgramFile& row) {
    uint8_t* out = nullptr;
    size_t size = 0;
    UnpackFailure why;
    const int r = exe_unpack(file.data(), file.size(), &out, &size, &why);
    if (r < 0) {
        char packer[64];
        packer_text(why.marks, packer, sizeof packer);
        return why.reason == UnpackFailure::Damaged
                   ? std::string(row.file) + " is packed with " + packer + " but damaged"
                   : "refused otherwise";
    }
    std::string said =
        r == 0 ? program_check(row.file, out, size, row) : program_check(row.file, file.data(), file.size(), row);
    std::free(out);
    return said;
}

// A packed copy of the game's program whose header lost one bit (where the
// packer's header leads: EXEPACK's header paragraphs, CS, IP and page count,
// PKLITE's header paragraphs), or an EXEPACK copy cut anywhere with its
// page fields set to the cut length, holds every byte of a packer the
// import knows: it is packed but damaged, never a program of another kind.
TEST(ProgramCheckText, DamagedPackedCopiesArePackedButDamaged) {
    for (const synth::ProgramImage& img : synth::program_images()) {
        const ProgramFile& row = row_of(img.program);
        const std::string plain = synth::mz_bytes(img);
        for (const PackForm& f : kPackForms) {
            const qxpack::Bytes good = packed(plain, f);
            ASSERT_EQ(refusal_of(good, row), "") << img.program << ", " << f.name;
            const std::string damaged = std::string(row.file) + " is packed with " +
                                        (f.pklite ? "PKLITE 1.12" : "EXEPACK (16-byte header)") + " but damaged";
            std::vector<std::pair<std::string, qxpack::Bytes>> cases;
            for (const size_t at : f.pklite ? std::vector<size_t>{0x08} : std::vector<size_t>{0x04, 0x08, 0x14, 0x16}) {
                for (int bit = 0; bit < 16; ++bit) {
                    qxpack::Bytes b = good;
                    b[at + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
                    cases.emplace_back("bit " + std::to_string(bit) + " of the word at " + std::to_string(at), b);
                }
            }
            if (!f.pklite) {
                for (size_t n = 1; n + 40 < good.size(); n += n < 64 ? 3 : 37) {
                    cases.emplace_back("cut by " + std::to_string(n) + " bytes", qxpack::chop(good, n));
                }
            }
            for (const auto& [what, file] : cases) {
                SCOPED_TRACE(std::string(img.program) + ", " + f.name + ": " + what);
                EXPECT_EQ(refusal_of(file, row), damaged);
            }
        }
    }
}

// Every bit of a packed copy's MZ header flipped alone, one at a time: the
// copy is taken (a word the load does not read, or one it reads either way)
// or damaged, never a program of another kind, as every byte of a packer the
// import knows is there. PKLITE's page count among them: a flip that ends
// the image before the stub leaves the stub whole past it.
TEST(ProgramCheckText, NoHeaderBitFlipMakesAPackedCopyAnotherKindOfProgram) {
    for (const synth::ProgramImage& img : synth::program_images()) {
        const ProgramFile& row = row_of(img.program);
        const std::string plain = synth::mz_bytes(img);
        const std::string too_much = std::string(row.file) + " is a damaged copy of the game's " + row.role +
                                     " program: it asks for more memory than DOS can give it";
        for (const PackForm& f : kPackForms) {
            const qxpack::Bytes good = packed(plain, f);
            const std::string damaged = std::string(row.file) + " is packed with " +
                                        (f.pklite ? "PKLITE 1.12" : "EXEPACK (16-byte header)") + " but damaged";
            for (size_t at = 0x02; at < 0x1C; ++at) {
                for (int bit = 0; bit < 8; ++bit) {
                    qxpack::Bytes b = good;
                    b[at] ^= static_cast<uint8_t>(1 << bit);
                    const std::string said = refusal_of(b, row);
                    EXPECT_TRUE(said.empty() || said == damaged || said == too_much)
                        << img.program << ", " << f.name << ": bit " << bit << " of the byte at " << at << ": " << said;
                }
            }
        }
    }
}

// Through the import: a packed copy of stage 3 with its CS flipped, or cut
// with its page fields set to the cut length, is named as packed but
// damaged.
TEST_F(ProgramCheck, DamagedPackedCopiesAreRefusedAsDamaged) {
    const qxpack::Bytes good = packed(stg3_plain(), kPackForms[4]);
    qxpack::Bytes flipped = good;
    flipped[0x16] ^= 0x04;
    for (const qxpack::Bytes& f : {flipped, qxpack::chop(good, good.size() / 2)}) {
        src.write("QVX3.SPR", std::string(f.begin(), f.end()));
        EXPECT_EQ(import(), -1);
        EXPECT_STREQ(status,
                     "QVX3.SPR is packed with EXEPACK (16-byte header) but damaged; import a folder with a good copy "
                     "of it.");
        EXPECT_STREQ(game_dir, "/old/folder");
    }
}

// A copy that an interrupted copy cut short keeps the first bytes of the
// packed file as they were, its header's page fields among them. Cut at
// every length from nothing to past its stub (PKLITE's behind the header,
// EXEPACK's behind the packed data, at the file's end), through the import,
// every packed form of the menu is refused with a line that names the
// file, and nothing is read past the file's end (the sanitized pass reports
// any such read): a file too short for the PKLITE version word, which the
// search for a misplaced stub reads, among them.
class CutPackedCopy : public ProgramCheck, public ::testing::WithParamInterface<PackForm> {};

TEST_P(CutPackedCopy, IsRefusedAtEveryLength) {
    const PackForm& f = GetParam();
    const qxpack::Bytes good = packed(plain_of("menu"), f);
    const std::string packer = f.pklite ? "PKLITE 1.12" : "EXEPACK (16-byte header)";
    const std::string empty = "QVX2.DAT is empty; import a folder with a good copy of it.";
    const std::string no_mz =
        "QVX2.DAT is no DOS program the game can load (not an MZ file); import a folder with a good copy of it.";
    const std::string bad_header =
        "QVX2.DAT is no DOS program the game can load (bad header); import a folder with a good copy of it.";
    const std::string damaged =
        "QVX2.DAT is packed with " + packer + " but damaged; import a folder with a good copy of it.";
    const std::string file(good.begin(), good.end());
    const size_t header = size_t{word(file, 0x08)} * 16;
    // PKLITE's stub and its gap end well within 200h bytes of the image
    // start.
    const size_t pklite_stub_end = header + 0x200;
    ASSERT_LT(pklite_stub_end, good.size());
    for (size_t keep = 0; keep < (f.pklite ? pklite_stub_end + 16 : good.size()); ++keep) {
        SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(keep) + " bytes");
        src.write("QVX2.DAT", file.substr(0, keep));
        ASSERT_EQ(import(), -1);
        const std::string said = status;
        if (keep == 0) {
            EXPECT_EQ(said, empty);
        } else if (keep < 28) {
            EXPECT_EQ(said, no_mz);
        } else if (f.pklite && keep < pklite_stub_end) {
            // A stub cut inside its first instructions is not yet known as one.
            EXPECT_TRUE(said == bad_header || said == damaged) << said;
        } else {
            EXPECT_EQ(said, damaged);
        }
        ASSERT_STREQ(game_dir, "/old/folder");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPackedForm, CutPackedCopy, ::testing::ValuesIn(kPackForms),
                         [](const ::testing::TestParamInfo<PackForm>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// DOS starts no program whose image and minimum allocation (header word
// 0Ah) do not fit below the VGA window from the segment it loads at, and
// the game's programs allocate their work block (1000h paragraphs in the
// stages, 0FA0h in the others) above them first of all: a copy of the
// game's program that leaves no room for it is refused, plain or packed,
// also where DOS would load it (the menu with 8000h paragraphs more); one
// that leaves just the work block is taken.
TEST_F(ProgramCheck, AProgramAskingForMoreMemoryThanDosHasIsRefused) {
    const auto with_min_alloc = [](std::string f, uint16_t paras) {
        f[0x0A] = static_cast<char>(paras & 0xFF);
        f[0x0B] = static_cast<char>(paras >> 8);
        return f;
    };
    const auto more = [&](const std::string& f) {
        return with_min_alloc(f, static_cast<uint16_t>(word(f, 0x0A) ^ 0x8000));
    };
    // The minimum allocation that leaves `work` paragraphs above the image
    // and below the VGA window.
    const auto leaving = [](const std::string& f, uint16_t work) {
        const size_t image =
            size_t{word(f, 0x04)} * 512 - (word(f, 0x02) ? 512 - word(f, 0x02) : 0) - size_t{word(f, 0x08)} * 16;
        return static_cast<uint16_t>(0xA000 - 0x0800 - (image + 15) / 16 - work);
    };
    const std::string stage = stg3_plain(), menu = plain_of("menu");
    const qxpack::Bytes exepack = packed(stage, kPackForms[4]);
    std::string exepack_more(exepack.begin(), exepack.end());
    exepack_more[0x0B] = static_cast<char>(exepack_more[0x0B] ^ 0x80);
    const qxpack::Bytes menu_pklite = packed(menu, kPackForms[0]);
    std::string menu_pklite_more(menu_pklite.begin(), menu_pklite.end());
    menu_pklite_more[0x0B] = static_cast<char>(menu_pklite_more[0x0B] ^ 0x80);
    const auto too_much = [](const char* file, const char* role) {
        return std::string(file) + " is a damaged copy of the game's " + role +
               " program: it asks for more memory than DOS can give it; import a folder with a good, unpacked copy "
               "of it.";
    };
    const std::string stage_too_much = too_much("QVX3.SPR", "stage 3"), menu_too_much = too_much("QVX2.DAT", "menu");
    const struct {
        const char* what;
        const char* name;
        std::string file;
        const std::string* refusal;  // null: taken
    } cases[] = {
        {"8000h paragraphs more", "QVX3.SPR", more(stage), &stage_too_much},
        {"packed, 8000h paragraphs more", "QVX3.SPR", exepack_more, &stage_too_much},
        {"one paragraph into the work block", "QVX3.SPR", with_min_alloc(stage, leaving(stage, 0x0FFF)),
         &stage_too_much},
        {"just the work block left", "QVX3.SPR", with_min_alloc(stage, leaving(stage, 0x1000)), nullptr},
        {"the menu, 8000h paragraphs more", "QVX2.DAT", more(menu), &menu_too_much},
        {"the menu packed, 8000h paragraphs more", "QVX2.DAT", menu_pklite_more, &menu_too_much},
        {"the menu, one paragraph into the work block", "QVX2.DAT", with_min_alloc(menu, leaving(menu, 0x0F9F)),
         &menu_too_much},
        {"the menu, just the work block left", "QVX2.DAT", with_min_alloc(menu, leaving(menu, 0x0FA0)), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(synth::make_game(src.path()), "");
        std::filesystem::remove_all(src.at("unpacked"));
        std::strcpy(game_dir, "/old/folder");
        src.write(c.name, c.file);
        if (c.refusal) {
            EXPECT_EQ(import(), -1);
            EXPECT_EQ(status, *c.refusal);
            EXPECT_STREQ(game_dir, "/old/folder");
        } else {
            EXPECT_EQ(import(), 0) << status;
            EXPECT_EQ(qx_data_ready(game_dir), 1);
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

// Every file that the game cannot be played without, each missing alone
// from the chosen folder: the import is refused, naming it and what it is,
// and leaves the game folder as it was. The list's files are looked for
// before anything is copied, the files that the programs name once they are
// unpacked.
TEST_F(ProgramCheck, AFolderWithoutAFileTheGameNeedsIsRefusedNamingIt) {
    const struct {
        const char* file;
        const char* what;
    } kCases[] = {
        {"QVX.EXE", "the game's main program"},
        {"QVX2.DAT", "the menu program"},
        {"PROLOG.P1", "the intro program"},
        {"SEL.P2", "the stage select program"},
        {"EPILOG.P3", "the ending program"},
        {"QVX1.SPR", "stage 1's program"},
        {"QVX2.SPR", "stage 2's program"},
        {"QVX3.SPR", "stage 3's program"},
        {"QVX4.SPR", "stage 4's program"},
        {"QVX5.SPR", "stage 5's program"},
        {"QVX.DAT", "the font"},
        {"QVX.PAL", "the palette"},
        {"PROLOG.PIC", "the intro's pictures"},
        {"SEL.PAT", "the stage select's graphics bank"},
        {"EPILOG.PIC", "the ending's pictures"},
        {"STAGE1.DAT", "stage 1's spawn schedule"},
        {"ST1.GFX", "stage 1's graphics bank"},
        {"ST1.PAT", "stage 1's pattern bank"},
        {"STAGE2.DAT", "stage 2's spawn schedule"},
        {"ST2.GFX", "stage 2's graphics bank"},
        {"ST2.PAT", "stage 2's pattern bank"},
        {"STAGE3.DAT", "stage 3's spawn schedule"},
        {"ST3.GFX", "stage 3's graphics bank"},
        {"ST3.PAT", "stage 3's pattern bank"},
        {"STAGE4.DAT", "stage 4's spawn schedule"},
        {"ST4.GFX", "stage 4's graphics bank"},
        {"ST4.PAT", "stage 4's pattern bank"},
        {"ST5.GFX", "stage 5's graphics bank"},
        {"ST5.PAT", "stage 5's pattern bank"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = src.read(c.file);
        ASSERT_NE(bytes, "<missing>");
        ASSERT_EQ(std::remove(src.at(c.file).c_str()), 0);
        EXPECT_EQ(import(), -1);
        EXPECT_EQ(status, src.path() + " lacks " + c.file + ", " + c.what +
                              ", which the game needs; import a folder that holds it.");
        EXPECT_STREQ(game_dir, "/old/folder");
        src.write(c.file, bytes);
    }
    ASSERT_EQ(import(), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(qx_data_ready(game_dir), 1);
}

// The ready test looks for the same files in an imported folder: one gone
// since the import (removed, or kept by another name) leaves it not ready.
TEST_F(ProgramCheck, TheReadyTestLooksForEveryFileTheGameNeeds) {
    ASSERT_EQ(import(), 0) << status;
    ASSERT_EQ(qx_data_ready(game_dir), 1);
    for (const char* file :
         {"QVX.PAL", "STAGE1.DAT", "PROLOG.PIC", "SEL.PAT", "EPILOG.PIC", "ST1.GFX", "ST2.GFX", "ST2.PAT", "STAGE2.DAT",
          "ST3.GFX", "ST3.PAT", "STAGE3.DAT", "ST4.GFX", "ST4.PAT", "STAGE4.DAT", "ST5.GFX"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(game_dir) + "/" + file;
        ASSERT_EQ(std::rename(path.c_str(), (path + ".kept").c_str()), 0);
        EXPECT_EQ(qx_data_ready(game_dir), 0);
        ASSERT_EQ(std::rename((path + ".kept").c_str(), path.c_str()), 0);
    }
    EXPECT_EQ(qx_data_ready(game_dir), 1);
}

// What the game goes on without may all be missing: the music files of the
// devices (the launcher shows which the folder has), the voice files, the
// SC-55 set-up file, the state record and the score table (which the game
// makes) and the menu's pictures (the front program plays the menu). A
// needed file in lower case is found.
TEST_F(ProgramCheck, TheFilesTheGameGoesOnWithoutMayBeMissing) {
    std::vector<std::string> optional = {"ADLIB.DAT",       "INTERNAL.DAT",    "MT32.DAT",        "SC55.DAT",
                                         synth::kSetupFile, synth::kStateFile, synth::kScoreFile, synth::kMenuArchive};
    for (int st = 1; st <= 5; ++st) optional.push_back(synth::voice_bank_name(st));
    for (int n = 0; n <= synth::kIntroClips; ++n) optional.push_back(synth::intro_clip_name(n));
    for (int n = 1; n <= synth::kEndingClips; ++n) optional.push_back(synth::ending_clip_name(n));
    for (const std::string& file : optional) ASSERT_EQ(std::remove(src.at(file).c_str()), 0) << file;
    ASSERT_EQ(std::rename(src.at("ST4.GFX").c_str(), src.at("st4.gfx").c_str()), 0);
    ASSERT_EQ(import(), 0) << status;
    EXPECT_STREQ(status, "Game imported - ready for launch.");
    EXPECT_EQ(qx_data_ready(game_dir), 1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(qx_pack_present(game_dir, d), 0) << d;
}

// The files are looked for by the names the programs hold: a copy whose
// third stage names its first file otherwise imports with that file, and is
// refused naming it without it.
TEST_F(ProgramCheck, TheFilesAreLookedForByTheNamesTheProgramsHold) {
    std::string stage = stg3_plain();
    int renamed = 0;
    for (size_t at = stage.find("ST3.GFX"); at != std::string::npos; at = stage.find("ST3.GFX", at)) {
        stage.replace(at, 7, "ST3.BNK");
        ++renamed;
    }
    ASSERT_GE(renamed, 2) << "the start-up's name and the bank loader's";
    src.write("QVX3.SPR", stage);
    ASSERT_EQ(std::rename(src.at("ST3.GFX").c_str(), src.at("ST3.BNK").c_str()), 0);
    ASSERT_EQ(import(), 0) << status;
    EXPECT_EQ(qx_data_ready(game_dir), 1);

    ASSERT_EQ(std::remove(src.at("ST3.BNK").c_str()), 0);
    EXPECT_EQ(import(), -1);
    EXPECT_EQ(std::string(status), src.path() +
                                       " lacks ST3.BNK, stage 3's graphics bank, which the game needs; "
                                       "import a folder that holds it.");
    ASSERT_EQ(std::remove((std::string(game_dir) + "/ST3.BNK").c_str()), 0);
    EXPECT_EQ(qx_data_ready(game_dir), 0) << "the imported folder without it";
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
        .needs = {},
        .music_mode = 0,
        .music_names = {},
        .far_para = 0,
        .far_words = {},
        .texts = {},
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
