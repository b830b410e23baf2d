// A stage whose load fails leaves for the next program through the real
// shutdown of its music (stop, timer removal, MIDI reset), before any device
// was selected: for every device byte the state file can hold, with a bank
// file or the device's music file missing, and with no usable state file.
// Each run is without a fault and says the stage's failure once. Where a
// stage's bank is missing, the chain goes on to the select program and the
// next stage and the run ends at its limit; where the music cannot be had,
// every program after the stage fails on it too, and the run ends with
// status 1 as soon as the chain comes back to a failure it had.
//
// The same where a player meets the endless chain of the intro and the
// select program: a missing music file, a device byte without music, a
// state file that cannot be kept. One message of what is missing and what
// to do, and status 1. A read-only folder is no such chain: the run holds
// the state record it could not write and goes on from it.
//
// The ending and the intro without their pictures, and a program without its
// font or palette, gone or emptied since the import, end the run with status
// 1 and a line that names the file and what to do, in a window shown in the
// error box. A stage without its bank or schedule keeps the game's rule for
// it and says why, in a window over the picture too.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "launcher/game_import.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_x.h"
#include "tests/support/read_only.h"
#include "tests/support/synth_game.h"
#include "tests/support/x_window.h"  // last: Xlib's macros

namespace qxe2e {
namespace {

struct Case {
    const char* name;
    int device;           // the state file's device byte; -1: an empty state file
    const char* missing;  // removed from the game folder
    const char* line;     // what stg1 says as it leaves
    const char* end;      // the run's last message (GAME: the game folder); null: the run goes on
};

#define QX_NO_MUSIC(device)                                                                                       \
    "qx: the state record GAME/qvx.ref names sound device " device                                                \
    ", which has no music file (1 to 4 have one), "                                                               \
    "so the game cannot be played; start the game without --run: its first program writes the sound device into " \
    "the record"
#define QX_MUSIC_MISSING(file)                                                     \
    "qx: the music file GAME/" file                                                \
    " is missing, and the game cannot be played without it; choose another music " \
    "device (--sound, or in the launcher) or import your DOS copy of the game again"

constexpr Case kCases[] = {
    {"NoDevice", 0, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program",
     QX_NO_MUSIC("0")},
    {"Speaker", 1, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program", nullptr},
    {"AdLib", 2, "ST1.PAT", "qx: stg1: cannot open the bank file \"ST1.PAT\"; leaving for the next program", nullptr},
    {"Mt32", 3, "ST1.GFX", "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program", nullptr},
    {"Mt32Music", 3, "MT32.DAT", "qx: stg1: cannot open the music file \"MT32.DAT\"; leaving for the next program",
     QX_MUSIC_MISSING("MT32.DAT")},
    {"SoundCanvas", 4, "ST1.PAT", "qx: stg1: cannot open the bank file \"ST1.PAT\"; leaving for the next program",
     nullptr},
    {"SoundCanvasMusic", 4, "SC55.DAT",
     "qx: stg1: cannot open the music file \"SC55.DAT\"; leaving for the next program", QX_MUSIC_MISSING("SC55.DAT")},
    {"DeviceAboveFour", 9, "", "qx: stg1: sound device byte 9 names no music file; leaving for the next program",
     QX_NO_MUSIC("9")},
    {"EmptyStateFile", -1, "", "qx: stg1: sound device byte 0 names no music file; leaving for the next program",
     QX_NO_MUSIC("0")},
};

// The run's last message with the game folder in place of each GAME.
std::string with_game(std::string text, const std::string& game) {
    for (size_t at = text.find("GAME"); at != std::string::npos; at = text.find("GAME", at + game.size())) {
        text.replace(at, 4, game);
    }
    return text + "\n";
}

// The run ends on its own with status 1, without a fault, and its last
// message is `last`, which names the game folder once (a box shows a long
// path by its end, and a path said twice would take its rows twice).
void expect_chain_ended(const Outcome& o, const std::string& last, const std::string& game) {
    EXPECT_EQ(o.fault_line(), "") << o.err;
    EXPECT_TRUE(o.exited) << "signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.status, 1) << o.err;
    ASSERT_GE(o.err.size(), last.size()) << o.err;
    EXPECT_EQ(o.err.substr(o.err.size() - last.size()), last) << o.err;
    EXPECT_EQ(o.err.find(last), o.err.size() - last.size()) << "said once\n" << o.err;
    const size_t named = last.find(game);
    EXPECT_NE(named, std::string::npos) << last;
    EXPECT_EQ(last.find(game, named + 1), std::string::npos) << "the game folder named once: " << last;
}

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class FailedLoad : public E2eTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FailedLoad, LeavesThroughTheRealShutdownWithoutAFault) {
    const Case& c = GetParam();
    std::string state;
    if (c.device >= 0) {
        state.assign(24, '\0');
        state[0x00] = static_cast<char>(c.device);
        state[0x03] = 1;
        state[0x09] = 3;
        state[0x0A] = 6;
    }
    std::ofstream(game.at(synth::kStateFile), std::ios::binary | std::ios::trunc) << state;
    if (*c.missing) {
        ASSERT_EQ(std::remove(game.at(c.missing).c_str()), 0);
    }

    GameRun r;
    r.seconds = 2;
    r.sound = c.device == 3 || c.device == 4 ? "M" : "I";
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    if (c.end) {
        expect_chain_ended(o, with_game(c.end, game.path()), game.path());
    } else {
        EXPECT_CLEAN_RUN(o);
    }
    const std::string line = std::string(c.line) + "\n";
    const size_t at = o.err.find(line);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "said once\n" << o.err;
}

INSTANTIATE_TEST_SUITE_P(Devices, FailedLoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The intro and the select program leave for each other when neither has
// music: reached from the front program, from the select screen and from the
// intro.
enum class StateFile { kAsMade, kDevice0, kDevice9, kFolder };
struct ChainCase {
    const char* name;
    const char* sound;             // --sound
    std::vector<std::string> run;  // --run (empty: the front program)
    StateFile state;
    const char* missing;             // removed from the game folder ("" for none)
    std::vector<const char*> lines;  // what the intro and the select program say as they leave, once each
    const char* end;                 // the run's last message (GAME: the game folder)
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

const ChainCase kChainCases[] = {
    {"SpeakerWithoutItsMusicFile",
     "I",
     {},
     StateFile::kAsMade,
     "INTERNAL.DAT",
     {"qx: prolog: cannot open the music file \"INTERNAL.DAT\"; leaving for the next program",
      "qx: sel: cannot open the music file \"INTERNAL.DAT\"; leaving for the next program"},
     QX_MUSIC_MISSING("INTERNAL.DAT")},
    {"Mt32WithoutItsMusicFile",
     "M",
     {},
     StateFile::kAsMade,
     "MT32.DAT",
     {"qx: prolog: cannot open the music file \"MT32.DAT\"; leaving for the next program",
      "qx: sel: cannot open the music file \"MT32.DAT\"; leaving for the next program"},
     QX_MUSIC_MISSING("MT32.DAT")},
    {"DeviceByteZeroAtTheSelectScreen",
     "A",
     {"sel", "k", "a"},
     StateFile::kDevice0,
     "",
     {"qx: sel: sound device byte 0 names no music file; leaving for the next program",
      "qx: prolog: sound device byte 0 names no music file; leaving for the next program"},
     QX_NO_MUSIC("0")},
    {"DeviceByteNineAtTheIntro",
     "A",
     {"prolog", "k", "P"},
     StateFile::kDevice9,
     "",
     {"qx: prolog: sound device byte 9 names no music file; leaving for the next program",
      "qx: sel: sound device byte 9 names no music file; leaving for the next program"},
     QX_NO_MUSIC("9")},
    {"AFolderNamedLikeTheStateFile",
     "A",
     {},
     StateFile::kFolder,
     "",
     {"qx: prolog: sound device byte 0 names no music file; leaving for the next program",
      "qx: sel: sound device byte 0 names no music file; leaving for the next program"},
     "qx: GAME/qvx.ref is not a regular file, so the game can keep no state record there, finds no sound device and "
     "cannot be played; rename or remove it"},
    // --sound R keeps the device the record holds: where it holds none, the
    // game does not start.
    {"SoundRWithDeviceByteZero",
     "R",
     {},
     StateFile::kDevice0,
     "",
     {},
     "qx: --sound R: the state record GAME/qvx.ref names no sound device (its device byte is 0; 1 to 4 name one); "
     "give --sound A, I, M or S"},
    {"SoundRWithDeviceByteNine",
     "R",
     {},
     StateFile::kDevice9,
     "",
     {},
     "qx: --sound R: the state record GAME/qvx.ref names no sound device (its device byte is 9; 1 to 4 name one); "
     "give --sound A, I, M or S"},
};

class EndlessChain : public E2eTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(EndlessChain, EndsWithOneMessageAndStatusOne) {
    const ChainCase& c = GetParam();
    if (*c.missing) {
        ASSERT_EQ(std::remove(game.at(c.missing).c_str()), 0);
    }
    if (c.state != StateFile::kAsMade) std::remove(game.at(synth::kStateFile).c_str());
    if (c.state == StateFile::kDevice0 || c.state == StateFile::kDevice9) {
        std::string state = synth::first_start_state_bytes(3, 6);
        state[0x00] = static_cast<char>(c.state == StateFile::kDevice0 ? 0 : 9);
        game.write(synth::kStateFile, state);
    }
    if (c.state == StateFile::kFolder) game.mkdir(synth::kStateFile);

    GameRun r;
    r.seconds = 60;
    r.sound = c.sound;
    r.run = c.run;
    const Outcome o = start(r);
    expect_chain_ended(o, with_game(c.end, game.path()), game.path());
    for (const char* said : c.lines) {
        const std::string line = std::string(said) + "\n";
        const size_t at = o.err.find(line);
        EXPECT_NE(at, std::string::npos) << line << o.err;
        EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "said once: " << line << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, EndlessChain, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stage that cannot load its bank records the next stage as it leaves,
// and the chain goes on to it: where the folder can be written, and where it
// cannot, as the run holds the record it could not write.
class StageWithoutItsBank : public E2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StageWithoutItsBank, GoesOnToTheNext) {
    const bool read_only_folder = GetParam();
    ASSERT_EQ(std::remove(game.at("ST1.GFX").c_str()), 0);
    GameRun r;
    r.seconds = 20;
    r.run = {"stg1", "k"};
    r.env = {"QX_TRACE_EXEC=1"};
    Outcome o;
    {
        std::optional<qxtest::ReadOnlyFolder> read_only;
        if (read_only_folder) {
            read_only.emplace(game.path(), true);
            if (!read_only->refuses_writes())
                GTEST_SKIP() << "this process writes into a folder without write permission";
        }
        o = start(r);
    }
    EXPECT_CLEAN_RUN(o);
    const std::string line = "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program\n";
    const size_t at = o.err.find(line);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "said once\n" << o.err;
    EXPECT_NE(o.err.find("qx: run stg2 k ", at), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Folders, StageWithoutItsBank, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ReadOnly" : "Writable"); });

// A read-only folder without a state record: the front program's first
// start cannot write one, but the run holds it, and the intro finds the
// sound device in it and plays, as where the record could be written.
TEST_F(E2eTest, AReadOnlyGameFolderWithoutStateFilePlaysFromTheRecordTheRunHolds) {
    ASSERT_EQ(std::remove(game.at(synth::kStateFile).c_str()), 0);
    GameRun r;
    r.seconds = 20;
    r.env = {"QX_TRACE_EXEC=1"};
    Outcome o;
    {
        qxtest::ReadOnlyFolder read_only(game.path(), true);
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
        o = start(r);
    }
    EXPECT_CLEAN_RUN(o);
    EXPECT_NE(o.err.find("qx: could not write " + game.at(synth::kStateFile) + ": Permission denied\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("leaving for the next program"), std::string::npos) << o.err;
    const std::vector<std::string> ran = exec_lines(o.err);
    ASSERT_GE(ran.size(), 2u) << o.err;
    EXPECT_EQ(ran[0], "qvx.exe A v") << o.err;
    EXPECT_EQ(ran[1], "prolog.p1 k P") << o.err;
    EXPECT_NE(o.err.find("qx: run prolog k P"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(game.at(synth::kStateFile)));
}

// A program that meets a file it cannot do without gone or emptied since
// the import: its line, which names the file, what is wrong with it and
// what to do, and the run's end with status 1; in a window the error box
// too. The ending and the select screen end so by the game's own test of
// the open; the intro, which tests nothing, and every program without its
// font or palette end as the ending does.
struct FileGone {
    const char* name;
    std::vector<std::string> run;  // --run
    const char* file;              // removed or emptied
    bool empty;                    // emptied, else removed
};
void PrintTo(const FileGone& c, std::ostream* os) { *os << c.name; }

// The run's last line of it, with the game folder GAME.
std::string without_file_line(const FileGone& c, const std::string& game) {
    return "qx: the game file " + game + "/" + c.file + (c.empty ? " is empty" : " is missing") +
           ", and the game cannot be played without it; import your DOS copy of the game again in the launcher\n";
}

// Puts the fault in place; the synthetic folder stands for an imported
// one, which the launcher takes as ready until a file goes.
void take_away(const FileGone& c, qxtest::TempDir& game) {
    ASSERT_EQ(qx_data_ready(game.path().c_str()), 1);
    if (c.empty) {
        game.write(c.file, "");
    } else {
        ASSERT_EQ(std::remove(game.at(c.file).c_str()), 0);
        EXPECT_EQ(qx_data_ready(game.path().c_str()), 0);
    }
}

const FileGone kFilesGone[] = {
    {"EndingWithoutItsPictures", {"epilog", "k"}, synth::kEpilogArchive, false},
    {"EndingWithEmptyPictures", {"epilog", "k"}, synth::kEpilogArchive, true},
    {"IntroWithoutItsPictures", {"prolog", "k", "P"}, synth::kPrologArchive, false},
    {"IntroWithAnEmptyFont", {"prolog", "k", "P"}, "QVX.DAT", true},
    {"StageWithAnEmptyPalette", {"stg1", "k"}, "QVX.PAL", true},
};

class WithoutAFileItNeeds : public E2eTest, public ::testing::WithParamInterface<FileGone> {};

TEST_P(WithoutAFileItNeeds, AProgramEndsWithALineThatNamesIt) {
    const FileGone& c = GetParam();
    take_away(c, game);
    GameRun r;
    r.seconds = 30;
    r.run = c.run;
    const Outcome o = start(r);
    expect_chain_ended(o, without_file_line(c, game.path()), game.path());
    EXPECT_EQ(o.err.find("not recognised"), std::string::npos) << "nothing else is blamed\n" << o.err;
}

INSTANTIATE_TEST_SUITE_P(Files, WithoutAFileItNeeds, ::testing::ValuesIn(kFilesGone),
                         [](const auto& info) { return std::string(info.param.name); });

// The test's own connection to the private X server, with DISPLAY set
// for the game, both undone at its end. A window that goes while the
// windows are looked through (the game's, as the box comes) is no failure.
struct XSession {
    explicit XSession(const std::string& display)
        : d(XOpenDisplay(display.c_str())), before(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~XSession() {
        if (d) XCloseDisplay(d);
        XSetErrorHandler(before);
        unsetenv("DISPLAY");
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    Display* const d;
    const XErrorHandler before;
};

// A windowed run of program (--run) for seconds of its time.
GameRun windowed_run(std::vector<std::string> program, double seconds) {
    GameRun r;
    r.window = true;
    r.seconds = seconds;
    r.wall_limit = 60;
    r.run = std::move(program);
    return r;
}

// In a window the line comes in the error box, which OK closes (the box's
// text itself: tests/run/startup_test.cpp).
const FileGone kWindowedFilesGone[] = {
    {"EndingWithoutItsPictures", {"epilog", "k"}, synth::kEpilogArchive, false},
    {"EndingWithEmptyPictures", {"epilog", "k"}, synth::kEpilogArchive, true},
    {"IntroWithoutItsPictures", {"prolog", "k", "P"}, synth::kPrologArchive, false},
    {"SelectWithoutItsBank", {"sel", "k", "a"}, "SEL.PAT", false},
};

class WindowedWithoutAFileItNeeds : public E2eTest, public ::testing::WithParamInterface<FileGone> {};

TEST_P(WindowedWithoutAFileItNeeds, AProgramShowsItsLineInTheErrorBox) {
    const FileGone& c = GetParam();
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    take_away(c, game);
    const XSession xs(x.display());
    ASSERT_NE(xs.d, nullptr);
    Display* d = xs.d;
    GameRun r = windowed_run(c.run, 30);
    // Return, again and again while the box is up: the box's process takes
    // its keys once it is ready for them, in no time of ours.
    double boxed_at = -1, last_key = -1;
    unsigned long key_time = 0;
    r.meanwhile = [&](double wall, const std::string&, pid_t) {
        if (wall < last_key + 0.2) return;
        const Window w = qxtest::find_window(d, XDefaultRootWindow(d), "Quavix");
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return;
        if (boxed_at < 0) boxed_at = wall;
        qxtest::send_key(d, w, XK_Return, key_time += 100);
        last_key = wall;
    };
    const Outcome o = start(r);
    EXPECT_GE(boxed_at, 0) << "no box was shown\n" << o.err;
    EXPECT_FALSE(o.timed_out) << "the box was not closed\n" << o.err;
    expect_chain_ended(o, without_file_line(c, game.path()), game.path());
}

INSTANTIATE_TEST_SUITE_P(Files, WindowedWithoutAFileItNeeds, ::testing::ValuesIn(kWindowedFilesGone),
                         [](const auto& info) { return std::string(info.param.name); });

// A stage whose bank or schedule is gone or emptied since the import keeps
// the game's rule for it: without its bank it leaves for the next program,
// without its schedule it plays on, each after its line.
struct StageFault {
    const char* name;
    const char* file;
    bool empty;        // emptied, else removed
    const char* line;  // said once
    bool leaves;       // the chain goes on to stage 2; else stage 1 plays to the run's end
};
void PrintTo(const StageFault& c, std::ostream* os) { *os << c.name; }

const StageFault kStageFaults[] = {
    {"EmptyBank", "ST1.GFX", true, "qx: stg1: the bank file \"ST1.GFX\" is empty; leaving for the next program", true},
    {"EmptyPatterns", "ST1.PAT", true, "qx: stg1: the bank file \"ST1.PAT\" is empty; leaving for the next program",
     true},
    {"EmptySchedule", "STAGE1.DAT", true, "qx: stg1: the schedule file \"STAGE1.DAT\" is empty; playing on", false},
};

class StageWithoutAFile : public E2eTest, public ::testing::WithParamInterface<StageFault> {};

TEST_P(StageWithoutAFile, KeepsTheGamesRuleAndSaysWhy) {
    const StageFault& c = GetParam();
    if (c.empty) {
        game.write(c.file, "");
    } else {
        ASSERT_EQ(std::remove(game.at(c.file).c_str()), 0);
    }
    GameRun r;
    r.seconds = 20;
    r.run = {"stg1", "k"};
    r.env = {"QX_TRACE_EXEC=1"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string line = std::string(c.line) + "\n";
    const size_t at = o.err.find(line);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "said once\n" << o.err;
    EXPECT_EQ(o.err.find("qx: run stg2 k ", at) != std::string::npos, c.leaves) << o.err;
    if (!c.leaves) {
        EXPECT_EQ(o.err.find("leaving for the next program"), std::string::npos) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StageWithoutAFile, ::testing::ValuesIn(kStageFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// In a window the stage's line also comes over the game's picture as a
// notice (framed in the warning colour), while the game goes on: the player
// sees why stage 1 is left out or plays without its enemies. Without a
// fault no notice is shown.
struct NoticeCase {
    const char* name;
    const char* file;  // emptied (null: none)
    const char* line;  // what the terminal says
};
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned long kNoticeFrame = 0xFF7A4A;  // the launcher's warning colour

const NoticeCase kNoticeCases[] = {
    {"EmptyBank", "ST1.GFX", "qx: stg1: the bank file \"ST1.GFX\" is empty; leaving for the next program\n"},
    {"EmptySchedule", "STAGE1.DAT", "qx: stg1: the schedule file \"STAGE1.DAT\" is empty; playing on\n"},
    {"NoFault", nullptr, nullptr},
};

class WindowedStageWithoutAFile : public E2eTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(WindowedStageWithoutAFile, TellsThePlayerOverThePicture) {
    const NoticeCase& c = GetParam();
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    if (c.file) game.write(c.file, "");
    const XSession xs(x.display());
    ASSERT_NE(xs.d, nullptr);
    Display* d = xs.d;
    GameRun r = windowed_run({"stg1", "k"}, 5);
    long most = 0;  // the most pixels of the frame's colour seen at once
    double last_look = -1;
    r.meanwhile = [&](double wall, const std::string&, pid_t pid) {
        if (wall < last_look + 0.1) return;
        last_look = wall;
        const Window w = qxtest::window_of_process(d, XDefaultRootWindow(d), pid);
        if (w) most = std::max(most, qxtest::window_pixels_of(d, w, kNoticeFrame));
    };
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    if (c.line) {
        EXPECT_NE(o.err.find(c.line), std::string::npos) << "and on the terminal\n" << o.err;
        // The frame of a notice the width of the picture: two columns down
        // each side and a row along the top and the bottom, at the least.
        EXPECT_GT(most, 300) << "no notice was shown\n" << o.err;
    } else {
        EXPECT_EQ(most, 0) << "a notice without a fault\n" << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WindowedStageWithoutAFile, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxe2e
