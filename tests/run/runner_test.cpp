// The runner on synthetic programs: names, requests, the steps of one
// program start, failures, and chaining with execl and exit.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "dos/crt_binding.h"
#include "dos/dos_services.h"
#include "dos/failed_load.h"
#include "run/game_hooks.h"
#include "run/runner.h"
#include "host/audio.h"
#include "host/platform.h"
#include "host/poll.h"
#include "host/ports.h"
#include "host/vga.h"
#include "host/voice.h"
#include "tests/run/runner_fixture.h"
#include "tests/support/private_x.h"
#include "tests/support/read_only.h"

namespace qxtest {
namespace {

constexpr uint16_t kLoad = 0x0800;
constexpr uint16_t kDs = kLoad + kDgroup;

TEST(ProgramName, FollowsTheDosFileName) {
    const struct {
        const char* path;
        const char* name;
    } kCases[] = {
        {"Sel.P2", "sel"},    {"SEL.P2", "sel"},    {"C:\\QVX\\SEL.P2", "sel"}, {"a/b\\c:prolog.p1", "prolog"},
        {"QVX2.DAT", "menu"}, {"qvx2.dat", "menu"}, {"QVX3.SPR", "stg3"},       {"qvx1.spr", "stg1"},
        {"QVX6.SPR", "qvx6"}, {"qvx0.spr", "qvx0"}, {"qvx12.spr", "qvx12"},     {"qvx.exe", "qvx"},
        {"epilog", "epilog"}, {"x.tar.gz", "x"},    {"QVX2.DATA", "qvx2"},
    };
    for (const auto& c : kCases) {
        char name[32];
        qx_program_name(c.path, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST(ProgramName, ModuleRowsAreFoundIgnoringCase) {
    ASSERT_NE(qx_module_find("STG1"), nullptr);
    EXPECT_EQ(qx_module_find("STG1")->dgroup, 0x19B7);
    EXPECT_EQ(qx_module_find("Sel")->main_seg, 0x06C5);
    EXPECT_EQ(qx_module_find("qvx"), nullptr);
    // Every program file of the import names a module row of the runner.
    for (const ProgramFile* f = g_progs; f->program; ++f) {
        char name[32];
        qx_program_name(f->file, name, sizeof name);
        EXPECT_STREQ(name, f->program);
        EXPECT_NE(qx_module_find(name), nullptr) << name;
    }
}

TEST(SetReq, CutsTextsAndKeepsSixteenArguments) {
    const std::string long_arg(70, 'a'), long_path(200, 'p');
    std::vector<const char*> argv;
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("arg" + std::to_string(i));
    texts[1] = long_arg;
    for (const std::string& t : texts) argv.push_back(t.c_str());
    set_req(long_path.c_str(), 20, argv.data());
    EXPECT_EQ(std::string(g_req.path), std::string(127, 'p'));
    EXPECT_EQ(g_req.argc, 16);
    EXPECT_EQ(std::string(g_req.args[1]), std::string(63, 'a'));
    EXPECT_STREQ(g_req.args[15], "arg15");

    const char* with_null[] = {"a", "b", nullptr, "d"};
    set_req("x", 4, with_null);
    EXPECT_EQ(g_req.argc, 2);
    EXPECT_STREQ(g_req.args[2], "");
}

// --- one program start ---------------------------------------------------------------

// The image of the start-up test: voice-driver images at paragraphs 20h
// (memory driver) and 21h (disk driver); signatures that must not count at
// 22h (no near jump), 230h + 1 (not at a paragraph) and in the last
// paragraph (the scan stops 16 bytes before the end).
std::vector<uint8_t> image_with_drivers() {
    std::vector<uint8_t> image = synthetic_image();
    auto place = [&](size_t at, uint8_t first, const char* sig) {
        image[at] = first;
        image[at + 1] = image[at + 2] = 0;
        std::memcpy(&image[at + 3], sig, std::strlen(sig));
    };
    place(0x200, 0xE9, "CT-VOICE");
    place(0x210, 0xE9, "CTVDSK");
    place(0x220, 0xEB, "CT-VOICE");
    place(0x231, 0xE9, "CT-VOICE");
    place(kImageBytes - 16, 0xE9, "CTVDSK");
    return image;
}

class ProgramStart : public RunnerTest {};

TEST_F(ProgramStart, PreparesMemoryHooksRegistersAndTheStartFrame) {
    // What start-up must clear, and what it must leave.
    ram[0x7EFF] = 0x11;
    ram[0x50000] = 0x22;
    ram[0x9FFFF] = 0x33;
    ram[0xB0000] = 0x44;

    struct Seen {
        CpuRegs regs;
        std::vector<uint16_t> frame;
        uint16_t block;
        std::vector<uint8_t> block_bytes;
        std::vector<uint8_t> tail;
        uint8_t bss_first, bss_last, below_bss, above_bss;
        Routine drivers[6];
        Routine replaced_row;
        uint8_t cleared[3];
        uint8_t kept[2];
        PollFn poll, prev_poll;
        std::string cur;
    } seen{};
    add_program(
        "alpha",
        [&](CpuRegs* r) {
            seen.regs = *r;
            for (uint16_t i = 0; i < 7; ++i) seen.frame.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 2 * i)));
            seen.block = seen.frame[4];
            for (uint16_t i = 0; i < 0x118; ++i) seen.block_bytes.push_back(rd8(seen.block, i));
            for (uint16_t i = 0; i < 8; ++i) seen.tail.push_back(rd8(0x07F0, static_cast<uint16_t>(0x80 + i)));
            seen.bss_first = rd8(kDs, kBssStart);
            seen.bss_last = rd8(kDs, kBssEnd - 1);
            seen.below_bss = rd8(kDs, kBssStart - 1);
            seen.above_bss = rd8(kDs, kBssEnd);
            const uint16_t segs[6] = {0x20, 0x21, 0x22, 0x23, 0x24, (kImageBytes - 16) / 16};
            for (int i = 0; i < 6; ++i) seen.drivers[i] = far_lookup(static_cast<uint16_t>(kLoad + segs[i]), 0);
            seen.cleared[0] = ram[0x50000];
            seen.cleared[1] = ram[0x9FFFF];
            seen.cleared[2] = ram[0x8000 + kImageBytes];  // above the image
            seen.kept[0] = ram[0x7EFF];
            seen.kept[1] = ram[0xB0000];
            seen.poll = rt_poll_fn;
            seen.prev_poll = g_prev_poll;
            seen.cur = g_cur;
            r->AX = 0xFFFE;
        },
        image_with_drivers());
    // The program's own row at the memory driver's address loses to the entry.
    const Routine own_driver = add_row("alpha", 0x0020, 0x0000);
    wr16(0, 4 * 9, 0x1234);  // the keyboard vector, set again by the host

    const Outcome out = run("C:\\GAME\\alpha.exe", {"k", "P"});
    EXPECT_FALSE(out.exited);
    EXPECT_EQ(out.code, -2);  // main's AX as a signed word
    ASSERT_EQ(main_calls("alpha").size(), 1u);

    // Registers: the data group in DS, ES and SS; main's segment in CS.
    EXPECT_EQ(seen.regs.DS, kDs);
    EXPECT_EQ(seen.regs.ES, kDs);
    EXPECT_EQ(seen.regs.SS, kDs);
    EXPECT_EQ(seen.regs.CS, kLoad + kMainSeg);
    EXPECT_EQ(seen.regs.IF, 1);
    EXPECT_EQ(seen.regs.SP, ((kStackBase + kStackSize) & 0xFFFE) - 14);
    EXPECT_EQ(seen.regs.AX, 0);
    // The start frame: return to the runtime's segment, argc, argv, envp.
    const std::vector<uint16_t> frame = {0x0000, kLoad + kCrtSeg, 3, 0x0000, seen.block, 0x0080, seen.block};
    EXPECT_EQ(seen.frame, frame);

    // The argument block, byte for byte.
    std::vector<uint8_t> block(0x118, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        block[at] = static_cast<uint8_t>(v);
        block[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const std::string texts = std::string("C:\\QVX\\ALPHA.EXE") + '\0' + "k" + '\0' + "P" + '\0';
    put16(0, 0x100);
    put16(2, seen.block);
    put16(4, 0x100 + 17);
    put16(6, seen.block);
    put16(8, 0x100 + 19);
    put16(10, seen.block);
    std::memcpy(&block[0x100], texts.data(), texts.size());
    EXPECT_EQ(seen.block_bytes, block);
    // The command tail in the program segment prefix.
    const std::vector<uint8_t> tail = {4, ' ', 'k', ' ', 'P', 0x0D, 0, 0};
    EXPECT_EQ(seen.tail, tail);

    // BSS cleared, the bytes around it kept from the image.
    EXPECT_EQ(seen.bss_first, 0);
    EXPECT_EQ(seen.bss_last, 0);
    EXPECT_EQ(seen.below_bss, kImageFill);
    EXPECT_EQ(seen.above_bss, kImageFill);

    // DOS memory cleared from 07F0:0000 to the VGA window; nothing else.
    EXPECT_EQ(seen.cleared[0], 0);
    EXPECT_EQ(seen.cleared[1], 0);
    EXPECT_EQ(seen.cleared[2], 0);
    EXPECT_EQ(seen.kept[0], 0x11);
    EXPECT_EQ(seen.kept[1], 0x44);

    // Voice drivers: only the two real images, and the entry beats the row.
    EXPECT_EQ(seen.drivers[0], &ctvoice_entry);
    EXPECT_EQ(seen.drivers[1], &ctvdsk_entry);
    EXPECT_NE(own_driver, nullptr);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(seen.drivers[i], nullptr) << i;

    // Every FM channel keyed off, the host installed, the intro-skip poll in front.
    AudioStats stats{};
    audio_stats(&stats);
    EXPECT_EQ(stats.opl_writes, 9u);
    EXPECT_EQ(rd16(0, 4 * 9), kBiosInt09Off);
    EXPECT_EQ(seen.poll, &intro_poll);
    EXPECT_EQ(seen.prev_poll, static_cast<PollFn>(&poll));
    EXPECT_EQ(seen.cur, "alpha");
}

TEST_F(ProgramStart, LongArgumentListsGetABiggerBlock) {
    const std::string a(63, 'a');
    std::vector<std::string> seen_args;
    add_program("alpha", [&](CpuRegs* r) {
        const uint16_t argc = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
        const uint16_t argv_seg = rd16(r->SS, static_cast<uint16_t>(r->SP + 8));
        for (uint16_t i = 0; i < argc; ++i) {
            seen_args.push_back(mem_str(rd16(argv_seg, 4 * i + 2), rd16(argv_seg, 4 * i)));
        }
    });
    const char* x = a.c_str();
    const Outcome out = run("alpha.exe", {x, x, x, x, x, x, x, x, x, x, x, x, x, x, x});
    EXPECT_EQ(out.code, 0);
    ASSERT_EQ(seen_args.size(), 16u);
    EXPECT_EQ(seen_args[0], "C:\\QVX\\ALPHA.EXE");
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(seen_args[i], a) << i;
}

// --- failures ----------------------------------------------------------------------

class StartFailure : public RunnerTest {
protected:
    std::string run_failing(const char* path) {
        ::testing::internal::CaptureStderr();
        const Outcome out = run(path);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(out.exited);
        EXPECT_EQ(out.code, 1);
        EXPECT_TRUE(main_calls("alpha").empty());
        return err;
    }
};

const CrtBinding kBogusCrt[] = {{0x0000, "exit"}, {0x0020, "_bogus"}, {0, nullptr}};

TEST_F(StartFailure, NoModuleRow) {
    add_program("alpha");
    EXPECT_EQ(run_failing("zeta.exe"), "qx: no program 'zeta'\n");
}

TEST_F(StartFailure, StageNumberOutOfRange) {
    add_program("alpha");
    EXPECT_EQ(run_failing("QVX6.SPR"), "qx: no program 'qvx6'\n");
}

TEST_F(StartFailure, AnImageThatCannotBeUsedIsNamedWithTheReason) {
    add_program("alpha");
    const std::string image = game.at("unpacked/ALPHA.EXE");
    const std::string program = game.read("unpacked/ALPHA.EXE");
    const struct {
        const char* label;
        std::function<void()> make;
        const char* reason;
    } kCases[] = {
        {"missing", [] {}, "No such file or directory"},
        {"dangling link", [&] { ASSERT_EQ(symlink("GONE.EXE", image.c_str()), 0); }, "No such file or directory"},
        {"wrong case", [&] { game.write("unpacked/Alpha.exe", program); }, "No such file or directory"},
        {"folder", [&] { game.mkdir("unpacked/ALPHA.EXE"); }, "not a regular file"},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(image.c_str(), 0644), 0); }, "not a regular file"},
        {"unreadable",
         [&] {
             game.write("unpacked/ALPHA.EXE", program);
             chmod(image.c_str(), 0);
         },
         "Permission denied"},
    };
    for (const auto& c : kCases) {
        std::filesystem::remove_all(game.at("unpacked"));
        game.mkdir("unpacked");
        c.make();
        if (std::string(c.label) == "unreadable" && access(image.c_str(), R_OK) == 0) continue;  // root reads it
        EXPECT_EQ(run_failing("alpha.exe"),
                  std::string("qx: no program 'alpha' (unpacked/ALPHA.EXE: ") + c.reason + ")\n")
            << c.label;
    }
}

// The import takes program files of up to 16 MiB and writes a plain one as
// it is, trailing bytes and all: the runner loads every image it wrote.
TEST_F(StartFailure, AnImageAboveTheGameFileLimitIsRefusedUnread) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 7; });
    const std::string image = game.at("unpacked/ALPHA.EXE");
    // Exactly 16 MiB (the program followed by padding) still loads.
    ASSERT_EQ(truncate(image.c_str(), 16 << 20), 0);
    EXPECT_EQ(run("alpha.exe").code, 7);
    // One byte more, or a sparse 8 GB file, is refused at once by its size.
    for (const off_t size : {off_t{(16 << 20) + 1}, off_t{8} << 30}) {
        ASSERT_EQ(truncate(image.c_str(), size), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run("alpha.exe").code, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  image + ": " + std::to_string(size) + " bytes, more than the 16 MiB a game file may have\n");
    }
    EXPECT_EQ(main_calls("alpha").size(), 1u);
}

// A game file read whole (the SC-55 set-up file, SEL.PAT, the font) is read
// up to the size the import takes, and refused by its size above it.
TEST_F(RunnerTest, AGameFileIsReadWholeUpToTheImportsLimit) {
    const std::string file = game.at("qvx1.syx");
    game.write("qvx1.syx", "\xF0\x41\x10\xF7");
    ASSERT_EQ(truncate(file.c_str(), 16 << 20), 0);
    size_t size = 0;
    uint8_t* data = read_game_file("QVX1.SYX", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 16u << 20);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "\xF0\x41\x10\xF7");
    std::free(data);

    ASSERT_EQ(truncate(file.c_str(), (16 << 20) + 1), 0);
    ::testing::internal::CaptureStderr();
    size = 99;
    EXPECT_EQ(read_game_file("QVX1.SYX", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qx: " + file + " is 16777217 bytes, more than the 16 MiB a game file may have; not read\n");
}

TEST_F(StartFailure, NotAnMzImage) {
    add_program("alpha");
    game.write("unpacked/ALPHA.EXE", "not a program");
    EXPECT_NE(run_failing("alpha.exe").find("not an MZ file"), std::string::npos);
}

TEST_F(StartFailure, RuntimeFunctionWithoutShim) {
    add_program("alpha").crt = kBogusCrt;
    EXPECT_EQ(run_failing("alpha.exe"), "qx: alpha: no shim for _bogus\n");
}

TEST_F(StartFailure, MainNotTranslated) {
    add_program("alpha").main_off = 0x0040;
    EXPECT_EQ(run_failing("alpha.exe"), "qx: alpha: main 0001:0040 not recompiled\n");
}

TEST_F(ProgramStart, ImageFallsBackToWorkPristine) {
    add_program("alpha", [](CpuRegs* r) { r->AX = 5; });
    TempDir cwd;
    cwd.mkdir("work");
    cwd.mkdir("work/pristine");
    cwd.write("work/pristine/ALPHA.EXE", game.read("unpacked/ALPHA.EXE"));
    ASSERT_EQ(std::remove(game.at("unpacked/ALPHA.EXE").c_str()), 0);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    const Outcome out = run("alpha.exe");
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(out.code, 5);
}

// --- chaining ----------------------------------------------------------------------

TEST_F(ProgramStart, ExeclChainsToTheNextProgramAndItsResultEndsTheRun) {
    add_program("alpha", [](CpuRegs* r) { call_execl(r, {"C:\\QVX\\BETA.EXE", "BETA.EXE", "k"}); });
    std::vector<std::string> beta_args;
    add_program("beta", [&](CpuRegs* r) {
        const uint16_t argc = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
        const uint16_t argv_seg = rd16(r->SS, static_cast<uint16_t>(r->SP + 8));
        for (uint16_t i = 0; i < argc; ++i) {
            beta_args.push_back(mem_str(rd16(argv_seg, 4 * i + 2), rd16(argv_seg, 4 * i)));
        }
        r->AX = 7;
    });
    const Outcome out = run("alpha.exe");
    EXPECT_FALSE(out.exited);
    EXPECT_EQ(out.code, 7);
    EXPECT_EQ(main_calls("alpha").size(), 1u);
    EXPECT_EQ(beta_args, (std::vector<std::string>{"C:\\QVX\\BETA.EXE", "k"}));
    EXPECT_STREQ(g_req.path, "C:\\QVX\\BETA.EXE");
}

// The runner's trace is read as each program starts: on with any value but
// 0, so that each run below follows the variable as it then is.
TEST_F(ProgramStart, TheExecTraceFollowsItsSwitch) {
    add_program("alpha", [](CpuRegs* r) { call_execl(r, {"C:\\QVX\\BETA.EXE", "BETA.EXE", "k"}); });
    add_program("beta", [](CpuRegs* r) { r->AX = 0; });
    struct Case {
        const char* value;  // QX_TRACE_EXEC, null: unset
        bool traced;
    };
    for (const Case c : {Case{"0", false}, Case{"1", true}, Case{nullptr, false}, Case{"", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            setenv("QX_TRACE_EXEC", c.value, 1);
        } else {
            unsetenv("QX_TRACE_EXEC");
        }
        ::testing::internal::CaptureStderr();
        run("alpha.exe");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("qx: exec C:\\QVX\\BETA.EXE k\n") != std::string::npos, c.traced) << err;
        EXPECT_EQ(err.find("qx: run beta") != std::string::npos, c.traced) << err;
    }
    unsetenv("QX_TRACE_EXEC");
}

// A tone that a program leaves sounding (timer 2 gated onto the speaker)
// does not go on into the next program; the other bits of port 61h stay.
TEST_F(ProgramStart, AProgramChangeClosesTheSpeakerGate) {
    add_program("alpha", [](CpuRegs* r) {
        port_out8(0x61, 0x4F);
        call_execl(r, {"beta.exe", "beta.exe"});
    });
    int seen = -1;
    add_program("beta", [&](CpuRegs*) { seen = port_in8(0x61); });
    run("alpha.exe");
    EXPECT_EQ(seen, 0x4C);
}

TEST_F(ProgramStart, DosExitEndsTheRunWithItsStatus) {
    add_program("alpha", [](CpuRegs* r) { call_execl(r, {"beta.exe", "beta.exe"}); });
    add_program("beta", [](CpuRegs* r) { call_exit(r, 3); });
    const Outcome out = run("alpha.exe");
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.code, 3);
}

// --- a chain that goes round --------------------------------------------------------

// One program start of a scripted chain: the program that starts, the load
// that fails in it (none: it plays), and where it goes (nothing: exit 5).
struct ChainStart {
    const char* program;
    bool fails;
    LoadFailure failure;
    std::vector<const char*> next;  // execl's path and arguments
    const char* record = nullptr;   // what it writes into the state file before it leaves (null: nothing)
};
struct ChainCase {
    const char* name;
    bool read_only;  // the game folder cannot be written
    std::vector<ChainStart> starts;
    std::vector<std::string> said;  // the lines the failing programs say, in order
    std::string last;               // the run's last message (GAME: the game folder), "" when it goes on
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// The program of a failure is the one that starts.
constexpr LoadFailure bank(const char* file) {
    return {.kind = LoadFailureKind::kBankFile,
            .program = nullptr,
            .file = file,
            .device = 0,
            .fault = FileFault::kNotOpened};
}
constexpr LoadFailure music(const char* file) {
    return {.kind = LoadFailureKind::kMusicFile,
            .program = nullptr,
            .file = file,
            .device = 0,
            .fault = FileFault::kNotOpened};
}
constexpr LoadFailure no_music(uint8_t device) {
    return {.kind = LoadFailureKind::kNoMusic,
            .program = nullptr,
            .file = nullptr,
            .device = device,
            .fault = FileFault::kNotOpened};
}
constexpr LoadFailure kPlays{};
const std::vector<const char*> kToAlpha = {"ALPHA.EXE", "ALPHA.EXE"}, kToBeta = {"BETA.EXE", "BETA.EXE"};
const std::vector<const char*> kToSelect = {"QVX.EXE", "QVX.EXE", "r", "r", "S"};
const std::vector<const char*> kToIntro = {"QVX.EXE", "QVX.EXE", "r", "r", "P"};

const std::string kImportAgain =
    ", and the game cannot be played without it; import your DOS copy of the game again "
    "in the launcher";
const std::string kOtherDevice =
    ", and the game cannot be played without it; choose another music device (--sound, "
    "or in the launcher) or import your DOS copy of the game again";

const ChainCase kChainCases[] = {
    {"TheSameFailureAgainEndsTheRun",
     false,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", true, music("B.DAT"), kToAlpha},
      {"alpha", true, bank("A.PAT"), kToBeta}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program",
      "qx: beta: cannot open the music file \"B.DAT\"; leaving for the next program"},
     "qx: the game file GAME/A.PAT is missing" + kImportAgain},
    {"AFileThatIsNotReadableIsSaidSo",
     false,
     {{"alpha", true, bank("D.PAT"), kToBeta},
      {"beta", true, music("B.DAT"), kToAlpha},
      {"alpha", true, bank("D.PAT"), kToBeta}},
     {"qx: alpha: cannot open the bank file \"D.PAT\"; leaving for the next program",
      "qx: beta: cannot open the music file \"B.DAT\"; leaving for the next program"},
     "qx: the game file GAME/D.PAT cannot be read (not a regular file)" + kImportAgain},
    {"AProgramThatPlaysAndRecordsWhereToGoKeepsTheChainGoing",
     false,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, kToAlpha, "stage 2"},
      {"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, {}}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program",
      "qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program"},
     ""},
    {"AProgramThatPlaysButLeavesTheStateRecordAsItWasEndsTheRun",
     false,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, kToAlpha},
      {"alpha", true, bank("A.PAT"), kToBeta}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program"},
     "qx: the game file GAME/A.PAT is missing" + kImportAgain},
    {"TheSameRecordWrittenAgainIsNoChange",
     false,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, kToAlpha, "stage 2"},
      {"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, kToAlpha, "stage 2"},
      {"alpha", true, bank("A.PAT"), kToBeta}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program",
      "qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program"},
     "qx: the game file GAME/A.PAT is missing" + kImportAgain},
    {"AFolderThatCannotBeWrittenIsNamed",
     true,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", false, kPlays, kToAlpha},
      {"alpha", true, bank("A.PAT"), kToBeta}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program"},
     "qx: the game file GAME/A.PAT is missing, and the game cannot be played without it: the game folder cannot be "
     "written (Permission denied), so the game cannot record that it went on without it and comes back to it; import "
     "your DOS copy of the game again in the launcher, into a folder you may write to"},
    {"TheFrontProgramOnlyHandsOver",
     false,
     {{"prolog", true, music("INTERNAL.DAT"), kToSelect},
      {"sel", true, music("INTERNAL.DAT"), kToIntro},
      {"prolog", true, music("INTERNAL.DAT"), kToSelect}},
     {"qx: prolog: cannot open the music file \"INTERNAL.DAT\"; leaving for the next program",
      "qx: sel: cannot open the music file \"INTERNAL.DAT\"; leaving for the next program"},
     "qx: the music file GAME/INTERNAL.DAT is missing" + kOtherDevice},
    {"AnotherLoadOfTheSameProgramIsAnotherFailure",
     false,
     {{"alpha", true, bank("A.PAT"), kToBeta},
      {"beta", true, music("B.DAT"), kToAlpha},
      {"alpha", true, bank("C.PAT"), kToBeta},
      {"beta", true, music("B.DAT"), kToAlpha}},
     {"qx: alpha: cannot open the bank file \"A.PAT\"; leaving for the next program",
      "qx: beta: cannot open the music file \"B.DAT\"; leaving for the next program",
      "qx: alpha: cannot open the bank file \"C.PAT\"; leaving for the next program"},
     "qx: the music file GAME/B.DAT is missing" + kOtherDevice},
    {"EachDeviceByteIsAFailureOfItsOwn",
     false,
     {{"alpha", true, no_music(0), kToBeta},
      {"beta", true, no_music(0), kToAlpha},
      {"alpha", true, no_music(9), kToBeta},
      {"beta", true, no_music(0), kToAlpha}},
     {"qx: alpha: sound device byte 0 names no music file; leaving for the next program",
      "qx: beta: sound device byte 0 names no music file; leaving for the next program",
      "qx: alpha: sound device byte 9 names no music file; leaving for the next program"},
     "qx: there is no state record GAME/qvx.ref, so the game finds no sound device in it and cannot be played; start "
     "the game without --run: its first program writes the sound device into the record"},
};

class ChainGoingRound : public RunnerTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainGoingRound, EndsTheRunOnlyWhenTheSameFailureComesBackWithNothingPlayedOrRecorded) {
    const ChainCase& c = GetParam();
    std::remove(game.at("qvx.ref").c_str());
    game.mkdir("D.PAT");
    size_t next = 0;
    const Action start = [&](CpuRegs* r) {
        ASSERT_LT(next, c.starts.size()) << "started once more";
        const ChainStart& s = c.starts[next++];
        EXPECT_STREQ(g_cur, s.program) << "start " << next;
        if (s.fails) {
            LoadFailure failure = s.failure;
            failure.program = s.program;
            dos_leaving_on_failed_load(failure);
        }
        if (s.record) game.write("qvx.ref", s.record);
        if (s.next.empty()) call_exit(r, 5);
        // Nothing here may need a destructor: execl leaves this frame.
        const std::vector<const char*>& list = s.next;
        switch (list.size()) {
            case 2:
                call_execl(r, {list[0], list[1]});
                break;
            default:
                call_execl(r, {list[0], list[1], list[2], list[3], list[4]});
                break;
        }
    };
    for (const char* program : {"alpha", "beta", "prolog", "sel"}) add_program(program, start);

    std::optional<qxtest::ReadOnlyFolder> read_only;
    if (c.read_only) {
        read_only.emplace(game.path());
        if (!read_only->refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
    }
    ::testing::internal::CaptureStderr();
    const Outcome out = run(c.starts[0].program == std::string("alpha") ? "alpha.exe" : "prolog.p1");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(next, c.starts.size()) << err;
    std::string said;
    for (const std::string& line : c.said) said += line + "\n";
    if (c.last.empty()) {
        EXPECT_TRUE(out.exited);
        EXPECT_EQ(out.code, 5);
        EXPECT_EQ(err, said) << "said nothing more";
        return;
    }
    std::string last = c.last;
    for (size_t at = last.find("GAME"); at != std::string::npos; at = last.find("GAME", at + game.path().size())) {
        last.replace(at, 4, game.path());
    }
    EXPECT_FALSE(out.exited);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(err, said + last + "\n") << "each failure once, then the one message";
}

INSTANTIATE_TEST_SUITE_P(Runner, ChainGoingRound, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fade is the host's, and only a window fades: on a private X server.
TEST_F(RunnerTest, OnlyAStageLeavingWithStageFadeOnFadesOut) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    platform_shutdown();
    PlatformOptions windowed{};
    windowed.scale = 1;
    windowed.aspect = 1;
    if (platform_init(&windowed) != 0) {
        SDL_Quit();
        GTEST_SKIP() << "no window on the private X server";
    }
    int dac_at_beta = -1;
    auto leave = [](CpuRegs* r) {
        std::memset(g_vga.dac, 0x3F, sizeof g_vga.dac);
        call_execl(r, {"beta.exe", "beta.exe"});
    };
    add_program("stg2", leave);
    add_program("alpha", leave);
    add_program("beta", [&](CpuRegs*) {
        dac_at_beta = 0;
        for (const auto& entry : g_vga.dac) dac_at_beta += entry[0] + entry[1] + entry[2];
    });
    const struct {
        const char* from_file;
        int stage_fade;
        bool fades;
    } kCases[] = {{"qvx2.spr", 1, true}, {"qvx2.spr", 0, false}, {"alpha.exe", 1, false}};
    for (const auto& c : kCases) {
        qx_stage_fade = c.stage_fade;
        dac_at_beta = -1;
        run(c.from_file);
        EXPECT_EQ(dac_at_beta, c.fades ? 0 : 256 * 3 * 0x3F) << c.from_file << " fade " << c.stage_fade;
    }
    platform_shutdown();
    SDL_Quit();
}

}  // namespace
}  // namespace qxtest
