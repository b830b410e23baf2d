// Saves in a game folder the game may not write to: every save that fails
// says so once, naming the file and the reason, the old files stay as they
// were, and the run ends as it would otherwise.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/folder_locks.h"
#include "tests/support/read_only.h"
#include "tests/support/private_x.h"
#include "tests/support/synth_game.h"

#include "tests/support/x_window.h"  // last: Xlib's macros

namespace qxe2e {
namespace {

struct SaveCase {
    const char* name;
    std::vector<std::string> run;
    std::vector<std::string> keys;
    std::vector<const char*> refused;  // the files whose saves are refused, in order
};

const SaveCase kSaveCases[] = {
    {"select_screen_quit", {"sel", "k", "a"}, {"3:F10~0.3", "4:Y~0.3"}, {synth::kScoreFile, synth::kStateFile}},
    {"stage_quit", {"stg1", "k"}, {"3:SHIFT~2", "3.5:F10~0.3"}, {synth::kStateFile}},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyGameFolder : public E2eTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ReadOnlyGameFolder, EachFailedSaveIsReportedOnce) {
    const SaveCase& c = GetParam();
    game.write(synth::kStateFile, synth::stage_state_bytes(1, 2, 3, 6, 3));
    const std::string state = game.read(synth::kStateFile), scores = game.read(synth::kScoreFile);
    const std::vector<std::string> names = game.names();

    Outcome o;
    {
        qxtest::ReadOnlyFolder read_only(game.path(), true);
        if (!read_only.refuses_writes()) GTEST_SKIP() << "this process writes into a folder without write permission";
        GameRun r;
        r.seconds = 20;
        r.keys = c.keys;
        r.run = c.run;
        o = start(r);
    }
    EXPECT_CLEAN_RUN(o);
    std::string expected;
    for (const char* file : c.refused) {
        expected += "qx: could not write " + game.at(file) + ": " + std::strerror(EACCES) + "; the old file is kept\n";
    }
    std::string reported;
    for (size_t at = 0; (at = o.err.find("qx: could not write", at)) != std::string::npos;) {
        const size_t end = o.err.find('\n', at);
        reported += o.err.substr(at, end - at + 1);
        at = end;
    }
    EXPECT_EQ(reported, expected) << o.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);
    EXPECT_EQ(game.read(synth::kScoreFile), scores);
    EXPECT_EQ(game.names(), names);
}

INSTANTIATE_TEST_SUITE_P(Saves, ReadOnlyGameFolder, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

// A program that holds the game folder's lock and never lets it go (an
// import stopped in a debugger, a script's flock): a headless run does not
// wait for it without end. The save says once what it waits for, then fails
// as a save that cannot be written does, and the run goes on to its end.
TEST_F(E2eTest, ASaveThatAStoppedLockHolderBlocksFailsAndTheRunGoesOn) {
    game.write(synth::kStateFile, synth::stage_state_bytes(1, 2, 3, 6, 3));
    const std::string state = game.read(synth::kStateFile), scores = game.read(synth::kScoreFile);
    const std::vector<std::string> names = game.names();
    qxtest::LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    GameRun r;
    r.seconds = 20;
    r.keys = {"3:SHIFT~2", "3.5:F10~0.3"};
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string waiting = "qx: waiting for another program that holds the game folder (an import?)\n";
    const std::string failed = "qx: could not write " + game.at(synth::kStateFile) +
                               ": another program holds the game folder; the old file is kept\n";
    const size_t at = o.err.find(waiting);
    ASSERT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(waiting, at + 1), std::string::npos) << "said once\n" << o.err;
    EXPECT_EQ(o.err.compare(at + waiting.size(), failed.size(), failed), 0) << o.err;
    EXPECT_EQ(o.err.find("qx: could not write", at + waiting.size() + 1), std::string::npos) << o.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);
    EXPECT_EQ(game.read(synth::kScoreFile), scores);
    EXPECT_EQ(game.names(), names);
}

// Closes the game's window on `display` as its close button would; false
// when it is not there.
bool close_game_window(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window w = qxtest::find_window(d, XDefaultRootWindow(d),
                                         "Quavix  -  arrows move, D/Ctrl fire, Space/Enter select, Esc skip");
    if (w) qxtest::ask_to_close(d, w);
    XCloseDisplay(d);
    return w != 0;
}

constexpr double kWindowedSeconds = 14;  // the windowed runs' --seconds

// In a window on a desktop, with the game folder's lock held by a stopped
// program and nobody at the keyboard: the front program's first save waits
// for the lock, shows so over the game's picture without holding the game,
// and fails when the wait's bound is over; the game goes on and the run
// ends at its --seconds. A close of the window during the wait ends the run
// from inside the wait: the save never fails, for it never began, and the
// old file stays.
TEST_F(E2eTest, AWindowedSaveThatAStoppedLockHolderBlocksHoldsNothing) {
    qxtest::PrivateX x("1024x768x24", qxtest::Desktop::WindowManager);
    if (x.display().empty()) GTEST_SKIP() << "no X server with a window manager could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    const std::string state = game.read(synth::kStateFile);
    qxtest::LockHolder holder(game.path(), true);
    ASSERT_TRUE(holder.holds());
    const std::string waiting = "qx: waiting for another program that holds the game folder (an import?)\n";
    const std::string failed = "qx: could not write " + game.at(synth::kStateFile) +
                               ": another program holds the game folder; the old file is kept\n";
    GameRun r;
    r.window = true;
    r.seconds = kWindowedSeconds;
    r.wall_limit = 60;
    const Outcome alone = start(r);
    EXPECT_CLEAN_RUN(alone);
    // Left alone, it ended by itself. Its --seconds count in the run's own
    // time, which the lock's wait is (tests/host/poll_test.cpp) and which a
    // busy machine's hold-ups are not: on a loaded machine its wall time has
    // no bound but the fixture's.
    EXPECT_GE(alone.wall, kWindowedSeconds);
    const size_t at = alone.err.find(waiting + failed);
    EXPECT_NE(at, std::string::npos) << alone.err;
    EXPECT_EQ(alone.err.find("qx: waiting", at + 1), std::string::npos) << "waited once\n" << alone.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);

    // Closed half a second after the wait began, on the log's word.
    double waits_from = -1, closed_at = -1;
    r.meanwhile = [&](double wall, const std::string& output, pid_t) {
        if (closed_at >= 0) return;
        if (waits_from < 0 && output.find(waiting) != std::string::npos) waits_from = wall;
        if (waits_from >= 0 && wall >= waits_from + 0.5 && close_game_window(x.display())) closed_at = wall;
    };
    const Outcome closed = start(r);
    unsetenv("DISPLAY");
    ASSERT_GE(closed_at, 0) << "the window was never closed\n" << closed.err;
    EXPECT_CLEAN_RUN(closed);
    EXPECT_LT(closed.wall - closed_at, 4.0) << "ended " << closed.wall - closed_at << " s after the close";
    EXPECT_NE(closed.err.find(waiting), std::string::npos) << closed.err;
    EXPECT_EQ(closed.err.find("qx: could not write"), std::string::npos) << "ended in the wait\n" << closed.err;
    EXPECT_EQ(game.read(synth::kStateFile), state);
    std::fprintf(stderr, "left alone: ended after %.1f s; closed %.1f s after the wait began: ended %.2f s later\n",
                 alone.wall, closed_at - waits_from, closed.wall - closed_at);
}

}  // namespace
}  // namespace qxe2e
