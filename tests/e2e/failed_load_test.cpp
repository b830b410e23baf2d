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
// The ending, whose picture archive is gone since the import, ends the run
// with status 1 and a line that names the file and what to do, in a window
// shown in the error box.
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

// The ending's line when its picture archive is missing from the folder.
std::string ending_without_picture(const std::string& folder) {
    return "qx: the game file " + folder + "/" + synth::kEpilogArchive +
           " is missing, and the game cannot be played without it; import your DOS copy of the game again in the "
           "launcher\n";
}

// The synthetic folder stands for an imported one, which the launcher
// takes as ready until the file goes.
TEST_F(E2eTest, TheEndingWithoutItsPictureEndsWithALineThatNamesIt) {
    ASSERT_EQ(qx_data_ready(game.path().c_str()), 1);
    ASSERT_EQ(std::remove(game.at(synth::kEpilogArchive).c_str()), 0);
    EXPECT_EQ(qx_data_ready(game.path().c_str()), 0);

    GameRun r;
    r.seconds = 30;
    r.run = {"epilog", "k"};
    const Outcome o = start(r);
    expect_chain_ended(o, ending_without_picture(game.path()), game.path());
}

// In a window the line comes in the error box, which OK closes.
TEST_F(E2eTest, AWindowedEndingWithoutItsPictureShowsItsLineInTheErrorBox) {
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    ASSERT_EQ(std::remove(game.at(synth::kEpilogArchive).c_str()), 0);
    setenv("DISPLAY", x.display().c_str(), 1);
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    // A window that goes while the windows are looked through (the game's,
    // as the box comes) is no failure.
    const auto before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    GameRun r;
    r.window = true;
    r.seconds = 30;
    r.wall_limit = 60;
    r.run = {"epilog", "k"};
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
    XCloseDisplay(d);
    XSetErrorHandler(before);
    unsetenv("DISPLAY");
    EXPECT_GE(boxed_at, 0) << "no box was shown\n" << o.err;
    EXPECT_FALSE(o.timed_out) << "the box was not closed\n" << o.err;
    expect_chain_ended(o, ending_without_picture(game.path()), game.path());
}

}  // namespace
}  // namespace qxe2e
