// The front program: routes, the state file "qvx.ref", the first start, the
// intro skip's way back, and "qvx1.syx".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/joined.h"
#include "core/memory.h"
#include "dos/held_files.h"
#include "dos/host_files.h"
#include "run/front.h"
#include "run/game_hooks.h"
#include "run/runner.h"
#include "host/audio.h"
#include "host/poll.h"
#include "tests/run/runner_fixture.h"
#include "tests/support/file_limit.h"
#include "tests/support/read_only.h"

namespace qxtest {
namespace {

std::string state(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::string s(kStateRecordBytes, '\0');
    for (auto [at, v] : bytes) s[static_cast<size_t>(at)] = static_cast<char>(v);
    return s;
}

std::vector<std::string> req_args() {
    std::vector<std::string> out;
    for (int i = 0; i < g_req.argc; ++i) out.emplace_back(g_req.args[i]);
    return out;
}

class FrontProgram : public RunnerTest {
protected:
    // One pass with the given arguments (the program's own name first);
    // its result, with what it wrote on stdout in out.
    int pass(std::vector<const char*> args, std::string* out = nullptr) {
        set_req("qvx.exe", static_cast<int>(args.size()), args.data());
        ::testing::internal::CaptureStdout();
        const int result = qx_front_pass();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return result;
    }
};

struct RouteCase {
    std::vector<const char*> args;
    const char* next;  // null: the run ends
    std::vector<std::string> next_args;
};
std::ostream& operator<<(std::ostream& os, const RouteCase& c) {
    os << "args";
    for (const char* a : c.args) os << " \"" << a << '"';
    return os << ", next " << (c.next ? c.next : "none");
}

class FrontRoute : public FrontProgram, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(FrontRoute, TurnsTheRouteLetterIntoTheNextProgram) {
    const RouteCase& c = GetParam();
    game.write("qvx.ref", state({{0, 2}, {3, 3}}));  // stage 3 for route K
    std::string printed;
    const int result = pass(c.args, &printed);
    if (!c.next) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(printed, "");
        return;
    }
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(g_req.path, c.next);
    std::vector<std::string> expected = {c.next};
    expected.insert(expected.end(), c.next_args.begin(), c.next_args.end());
    EXPECT_EQ(req_args(), expected);
    EXPECT_EQ(game.read("qvx.ref"), state({{0, 2}, {3, 3}}));  // never written back
}

INSTANTIATE_TEST_SUITE_P(Front, FrontRoute,
                         ::testing::Values(RouteCase{{"qvx", "A", "v", "B"}, "sel.p2", {"k", "b"}},
                                           RouteCase{{"qvx", "A", "v", "E"}, "epilog.p3", {"k"}},
                                           RouteCase{{"qvx", "A", "v", "K"}, "qvx3.spr", {"k"}},
                                           RouteCase{{"qvx", "A", "v", "N"}, "sel.p2", {"k", "c"}},
                                           RouteCase{{"qvx", "A", "v", "W"}, "sel.p2", {"k", "c"}},
                                           RouteCase{{"qvx", "S", "m", "P"}, "prolog.p1", {"k", "P"}},
                                           RouteCase{{"qvx", "a", "x", "S"}, "sel.p2", {"k", "a"}},
                                           RouteCase{{"qvx", "r", "r", "S"}, "sel.p2", {"k", "a"}},
                                           RouteCase{{"qvx", "I", "v", "T", "extra"}, "prolog.p1", {"k", "T"}},
                                           RouteCase{{"qvx", "A", "v", "p"}, nullptr, {}},
                                           RouteCase{{"qvx", "A", "v", "Q"}, nullptr, {}},
                                           RouteCase{{"qvx", "A", "v", ""}, nullptr, {}}));

TEST_F(FrontProgram, AMissingOrUnknownDeviceLetterPrintsTheUsage) {
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"qvx"}, {"qvx", "X", "v", "S"}, {"qvx", ""}, {"qvx", "Z"}}) {
        std::string printed;
        EXPECT_EQ(pass(args, &printed), 0);
        EXPECT_EQ(printed, "Usage : QVX <I | A | M | S>\n");
    }
    EXPECT_EQ(game.read("qvx.ref"), "<missing>");
}

TEST_F(FrontProgram, FirstStartWritesTheStateFileAndRoutesToTheIntro) {
    EXPECT_EQ(pass({"qvx", "S", "v"}), -1);
    EXPECT_EQ(game.read("qvx.ref"), state({{0, 4}, {1, 2}, {9, 3}, {10, 6}}));
    EXPECT_STREQ(g_req.path, "prolog.p1");
    EXPECT_EQ(req_args(), (std::vector<std::string>{"prolog.p1", "k", "P"}));

    // Without voice, another device; bytes the front program does not own are kept.
    std::string old(kStateRecordBytes, '\x55');
    game.write("qvx.ref", old);
    EXPECT_EQ(pass({"qvx", "I"}), -1);
    old[0] = 1;
    old[1] = 0;
    old[9] = 3;
    old[10] = 6;
    EXPECT_EQ(game.read("qvx.ref"), old);
}

TEST_F(FrontProgram, DeviceRReadsTheStoredDeviceAndOptionBack) {
    game.write("qvx.ref", state({{0, 3}, {1, 1}, {3, 2}, {9, 5}}));
    EXPECT_EQ(pass({"qvx", "R", "x"}), -1);
    EXPECT_EQ(game.read("qvx.ref"), state({{0, 3}, {1, 1}, {3, 2}, {9, 3}, {10, 6}}));
}

TEST_F(FrontProgram, AShortStateFileCountsTheMissingBytesAsZero) {
    game.write("QVX.REF", std::string("\x03\x02\x00\x04", 4));  // any case of the name
    EXPECT_EQ(pass({"qvx", "A", "v", "K"}), -1);
    EXPECT_STREQ(g_req.path, "qvx4.spr");
    game.write("QVX.REF", std::string("\x03", 1));
    EXPECT_EQ(pass({"qvx", "A", "v", "K"}), -1);
    EXPECT_STREQ(g_req.path, "qvx0.spr");  // the runner reports that name
}

TEST_F(FrontProgram, AStateFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    game.mkdir("qvx.ref");  // a folder where the file should be
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pass({"qvx", "A", "v"}), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qx: could not write"), std::string::npos) << err;
    EXPECT_NE(err.find("qvx.ref"), std::string::npos) << err;
    EXPECT_STREQ(g_req.path, "prolog.p1");
}

TEST_F(FrontProgram, AFailedWriteKeepsTheOldStateRecord) {
    const std::string old = state({{0, 3}, {1, 1}, {3, 4}, {9, 2}, {10, 5}, {23, 0x77}});
    game.write("qvx.ref", old);
    const std::vector<std::string> before = game.names();
    // stderr goes to a pipe meanwhile, which the size limit does not touch.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::fflush(stderr);
    const int saved_err = dup(2);
    dup2(pipe_fds[1], 2);
    {
        FileSizeLimit limit(8);  // the new record does not fit
        EXPECT_EQ(pass({"qvx", "A", "v"}), -1);
    }
    std::fflush(stderr);
    dup2(saved_err, 2);
    close(saved_err);
    close(pipe_fds[1]);
    char err[512] = {};
    const ssize_t n = read(pipe_fds[0], err, sizeof err - 1);
    close(pipe_fds[0]);
    EXPECT_EQ(std::string(err, n > 0 ? static_cast<size_t>(n) : 0),
              "qx: could not write " + game.at("qvx.ref") + ": File too large; the old file is kept\n");
    EXPECT_EQ(game.read("qvx.ref"), old);
    EXPECT_EQ(game.names(), before);        // no temporary file left behind
    EXPECT_STREQ(g_req.path, "prolog.p1");  // the run goes on
    // ... with the record it wrote, which the run holds: AdLib, voices, a
    // new game's three lives and shield of 6 over the old record.
    uint8_t rec[24] = {};
    EXPECT_EQ(qx_read_state_record(rec), 24u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 24),
              state({{0, 2}, {1, 2}, {3, 4}, {9, 3}, {10, 6}, {23, 0x77}}));
}

TEST_F(FrontProgram, AStateFileThatIsAFifoNeitherBlocksNorIsWritten) {
    ASSERT_EQ(mkfifo(game.at("qvx.ref").c_str(), 0644), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pass({"qvx", "R", "v", "S"}), -1);  // reads it: nothing there
    EXPECT_EQ(pass({"qvx", "A", "v"}), -1);       // writes it: refused
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qx: could not write " + game.at("qvx.ref") + ": not a regular file; the old file is kept\n");
    EXPECT_STREQ(g_req.path, "prolog.p1");
}

// Where the chain cannot go on because the state record names no sound
// device with music: why, and what to do.
enum class Record { kFolder, kInReadOnlyFolder, kMissing, kEmpty, kDevice9 };
struct TroubleCase {
    const char* name;
    Record record;
    bool first_start;  // the front program's first start writes the record before
    uint8_t device;    // the byte the programs found
    std::string said;  // GAME: the game folder
};
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

const std::string kWithoutRun =
    "start the game without --run: its first program writes the sound device into the "
    "record";
const TroubleCase kTroubleCases[] = {
    {"AFolderInItsPlace", Record::kFolder, true, 0,
     "GAME/qvx.ref is not a regular file, so the game can keep no state record there, finds no sound device and "
     "cannot be played; rename or remove it"},
    // A record that could not be written nor held (the run holds a few
    // files at most, here all taken).
    {"AReadOnlyGameFolder", Record::kInReadOnlyFolder, true, 0,
     "the state record GAME/qvx.ref cannot be written (Permission denied), so the game finds no sound device in it "
     "and cannot be played; make the game folder writable, or import your DOS copy of the game into a folder you "
     "may write to"},
    {"NoRecord", Record::kMissing, false, 0,
     "there is no state record GAME/qvx.ref, so the game finds no sound device in it and cannot be played; " +
         kWithoutRun},
    {"AnEmptyRecord", Record::kEmpty, false, 0,
     "the state record GAME/qvx.ref is empty, so the game finds no sound device in it and cannot be played; " +
         kWithoutRun},
    {"ADeviceByteWithoutMusic", Record::kDevice9, false, 9,
     "the state record GAME/qvx.ref names sound device 9, which has no music file (1 to 4 have one), so the game "
     "cannot be played; " +
         kWithoutRun},
};

class StateRecordTrouble : public FrontProgram, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(StateRecordTrouble, NamesTheRecordAndWhatToDo) {
    const TroubleCase& c = GetParam();
    qx_front_forget();
    std::remove(game.at("qvx.ref").c_str());
    if (c.record == Record::kFolder) game.mkdir("qvx.ref");
    if (c.record == Record::kEmpty) game.write("qvx.ref", "");
    if (c.record == Record::kDevice9) game.write("qvx.ref", state({{0, 9}, {9, 3}, {10, 6}}));
    std::string said;
    {
        std::optional<ReadOnlyFolder> read_only;
        if (c.record == Record::kInReadOnlyFolder) {
            read_only.emplace(game.path());
            if (!read_only->refuses_writes())
                GTEST_SKIP() << "this process writes into a folder without write permission";
        }
        ::testing::internal::CaptureStderr();
        if (c.record == Record::kInReadOnlyFolder) {
            for (int i = 0; i < kHostHeldFiles; ++i) {
                HostReplace rep;
                FILE* f =
                    host_replace_open(game.at(joined({"F", std::to_string(i), ".DAT"})).c_str(), "wb", &rep, nullptr);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(host_replace_finish(f, &rep), HOST_HELD);
            }
        }
        if (c.first_start) {
            EXPECT_EQ(pass({"qvx", "A", "v"}), -1);
        }
        ::testing::internal::GetCapturedStderr();
        said = qx_state_record_trouble(c.device);
    }
    std::string expected = c.said;
    expected.replace(expected.find("GAME"), 4, game.path());
    EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(Front, StateRecordTrouble, ::testing::ValuesIn(kTroubleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontProgram, TwoRunsWritingTheStateFileAtOnceNeverLeaveItCut) {
    const std::string a = state({{0, 2}, {1, 2}, {9, 3}, {10, 6}});
    const std::string i = state({{0, 1}, {9, 3}, {10, 6}});
    game.write("qvx.ref", a);
    const std::vector<std::string> before = game.names();
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            for (int n = 0; n < 300; ++n) {
                const char* args[] = {"qvx", w ? "I" : "A", w ? "" : "v"};
                set_req("qvx.exe", w ? 2 : 3, args);
                qx_front_pass();
            }
            _exit(0);
        }
    }
    int samples = 0, bad = 0;
    std::string seen;
    for (bool running = true; running;) {
        running = false;
        for (pid_t& p : writers) {
            if (p > 0 && waitpid(p, nullptr, WNOHANG) == 0) running = true;
        }
        seen = game.read("qvx.ref");
        ++samples;
        if (seen != a && seen != i) ++bad;
    }
    EXPECT_EQ(bad, 0) << "of " << samples << " samples; last one " << seen.size() << " bytes";
    EXPECT_GT(samples, 10);
    EXPECT_EQ(game.names(), before);
}

TEST_F(FrontProgram, ALongQvx1SyxReachesTheMidiOutputWhole) {
    std::string syx;
    for (int n = 0; syx.size() < 10000; ++n) syx += std::string("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7");
    syx.resize(10000);
    game.write("QVX1.SYX", syx);
    qx_skip_intro = 1;
    ASSERT_EQ(audio_init(44100, 0), 0);  // headless: nothing else empties the ring
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pass({"qvx", "S", "v"}), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    AudioStats stats{};
    audio_stats(&stats);
    EXPECT_EQ(stats.midi_bytes, 10000u);
    EXPECT_EQ(stats.dropped, 0u);
}

TEST_F(FrontProgram, SkippedIntroOnTheSoundCanvasSendsQvx1SyxFirst) {
    const struct {
        const char* device;
        bool file;
        uint32_t midi_bytes;
    } kCases[] = {{"S", true, 5}, {"S", false, 0}, {"M", true, 0}};
    for (const auto& c : kCases) {
        if (c.file) {
            game.write("QVX1.SYX", std::string("\xF0\x41\x10\x42\xF7", 5));
        } else {
            std::remove(game.at("QVX1.SYX").c_str());
        }
        ASSERT_EQ(audio_init(44100, 0), 0);
        qx_skip_intro = 1;
        EXPECT_EQ(pass({"qvx", c.device, "v"}), -1);
        AudioStats stats{};
        audio_stats(&stats);
        EXPECT_EQ(stats.midi_bytes, c.midi_bytes) << c.device << c.file;
        EXPECT_EQ(req_args(), (std::vector<std::string>{"sel.p2", "k", "a"}));
    }
}

// --- through the runner ------------------------------------------------------------------

TEST_F(FrontProgram, TheGameStartsAtTheIntroAndTheIntroSkipGoesToTheSelectScreen) {
    std::vector<std::string> prolog_args, sel_args;
    uint64_t polls_before_skip = 0;
    auto args_of = [](CpuRegs* r, std::vector<std::string>* out) {
        const uint16_t argc = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
        const uint16_t argv_seg = rd16(r->SS, static_cast<uint16_t>(r->SP + 8));
        for (uint16_t i = 1; i < argc; ++i) {
            out->push_back(mem_str(rd16(argv_seg, 4 * i + 2), rd16(argv_seg, 4 * i)));
        }
    };
    add_program("prolog", [&](CpuRegs* r) {
        args_of(r, &prolog_args);
        EXPECT_EQ(host_key(41), 1);  // Escape, as the platform's event handling passes it
        polls_before_skip = g_st.polls;
        rt_poll_slow(r, 0x1234);
        ADD_FAILURE() << "the intro skip did not leave the intro";
    });
    add_program("sel", [&](CpuRegs* r) {
        args_of(r, &sel_args);
        r->AX = 0;
    });

    const Outcome out = run_game({"S", "v"});
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(prolog_args, (std::vector<std::string>{"k", "P"}));
    EXPECT_EQ(sel_args, (std::vector<std::string>{"k", "a"}));
    EXPECT_EQ(g_st.polls, polls_before_skip + 1);  // the host's poll ran before the skip was taken
    EXPECT_EQ(g_skip_pending, 0);
    // The intro skip's pass (r, r, S) reads the file back and writes nothing.
    EXPECT_EQ(game.read("qvx.ref"), state({{0, 4}, {1, 2}, {9, 3}, {10, 6}}));
}

TEST_F(FrontProgram, ARouteWithoutAProgramEndsTheRunWithZero) {
    add_program("sel", [](CpuRegs* r) { call_execl(r, {"C:\\QVX\\QVX.EXE", "QVX.EXE", "A", "v", "p"}); });
    qx_skip_intro = 1;
    EXPECT_EQ(run_game({"A"}).code, 0);
    EXPECT_EQ(main_calls("sel").size(), 1u);
}

}  // namespace
}  // namespace qxtest
