// Saves in a game folder the game may not write to: every save that fails
// says so once, naming the file and the reason, the old files stay as they
// were, and the run ends as it would otherwise. What such a save wrote is
// held by the run, which goes on from it exactly as where the save landed.
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/score_rows.h"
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

// --- a run whose saves do not land goes on from what it saved -------------------------

// What keeps the saves of a whole run from landing in the game folder:
// another program that holds the folder's lock past a save's wait, or a
// folder the run may not write to; or nothing, as the run that shows where
// the game goes when they land.
enum class Keeper { kNothing, kLockHolder, kReadOnly };
void PrintTo(Keeper k, std::ostream* os) {
    *os << (k == Keeper::kNothing ? "nothing" : k == Keeper::kLockHolder ? "a lock holder" : "a read-only folder");
}

class UnsavedRun : public E2eTest, public ::testing::WithParamInterface<Keeper> {
protected:
    // Runs r with the keeper in place, and the shots it took (read before
    // another run writes its own); false where this process cannot keep the
    // folder from being written.
    bool run_kept(Keeper keeper, const GameRun& r, Outcome* o, std::vector<Shot>* shots) {
        std::optional<qxtest::LockHolder> holder;
        std::optional<qxtest::ReadOnlyFolder> read_only;
        if (keeper == Keeper::kLockHolder) {
            holder.emplace(game.path(), true);
            if (!holder->holds()) return false;
        } else if (keeper == Keeper::kReadOnly) {
            read_only.emplace(game.path(), true);
            if (!read_only->refuses_writes()) return false;
        }
        *o = start(r);
        shots->clear();
        for (size_t i = 0; i < r.shots.size(); ++i) shots->push_back(shot(i));
        return true;
    }
    // The shots taken after the line (in the order of the run's output),
    // of the shots run r asked for.
    std::vector<size_t> shots_after(const Outcome& o, const GameRun& r, const std::string& line) const {
        std::vector<size_t> out;
        const size_t from = o.err.find(line);
        if (from == std::string::npos) return out;
        for (size_t i = 0; i < r.shots.size(); ++i) {
            if (o.err.find("write_ppm: " + shot_path(i) + ",", from) != std::string::npos) out.push_back(i);
        }
        return out;
    }
    // Whether the shot shows text at (x, y) in the font's 8x16 glyphs.
    bool shows(const Shot& s, int x, int y, const std::string& text) const {
        Ink ink(x, y);
        ink.draw(line_glyphs(slurp(game.at(synth::kFontFile)), std::u32string(text.begin(), text.end())));
        return text_differs(s, ink).empty();
    }
};

// Stage 1 left by Esc, its record saved, announced by the select program
// (which moves the stage byte on and saves it again) and read back by the
// front program's route K: where the saves cannot land, the run goes on to
// stage 2 all the same, which starts with the lives and the score that
// stage 1 left, as it does where they land; the folder keeps its old record.
TEST_P(UnsavedRun, GoesFromStageOnesEscToStageTwoWithTheRecordItSaved) {
    game.write(synth::kStateFile, synth::stage_state_bytes(1, 2, 3, 6, 3));
    const std::string old_record = game.read(synth::kStateFile);
    GameRun r;
    r.seconds = 16;
    r.keys = {"1:FIRE~8", "10:ESC~0.5"};  // some score, then leave the stage
    for (double t = 10.5; t < 16; t += 0.5) r.shots.push_back(t);
    r.env = {"QX_TRACE_EXEC=1"};
    r.run = {"stg1", "k"};
    Outcome o;
    std::vector<Shot> shots;
    if (!run_kept(GetParam(), r, &o, &shots)) GTEST_SKIP() << "this process cannot keep the folder from being written";
    EXPECT_CLEAN_RUN(o);
    std::vector<std::string> route = {"stg1 k"};
    for (const std::string& e : to_next_stage(1)) route.push_back(e);
    EXPECT_EQ(exec_lines(o.err), route) << o.err;

    // Where the saves land, the folder's record is the one stage 2 started
    // from: stage 2, the three lives of a new game, stage 1's score.
    Outcome landed = o;
    std::vector<Shot> landed_shots = shots;
    if (GetParam() != Keeper::kNothing) {
        EXPECT_EQ(game.read(synth::kStateFile), old_record) << "kept";
        ASSERT_TRUE(run_kept(Keeper::kNothing, r, &landed, &landed_shots));
        EXPECT_EQ(exec_lines(landed.err), route) << landed.err;
    }
    const std::string record = game.read(synth::kStateFile);
    ASSERT_EQ(record.size(), 24u);
    EXPECT_EQ(record[0x03], 2) << "the stage";
    EXPECT_EQ(record[0x0D], 3) << "the lives";
    const uint32_t score = le32(record, 0x05);
    EXPECT_GT(score, 0u) << "stage 1's score";

    // Stage 2's status row shows the score at its left (the lives at its
    // right lie over a sprite of the text's colour); and every shot of the
    // run is the one of the run whose saves landed, the lives too.
    char score_text[16];
    std::snprintf(score_text, sizeof score_text, "%07u", score);
    const std::vector<size_t> in_stage_two = shots_after(o, r, "qx: run stg2 k");
    ASSERT_FALSE(in_stage_two.empty()) << o.err;
    size_t showing = 0;
    for (const size_t i : in_stage_two) showing += shows(shots[i], 4, 4, score_text);
    EXPECT_GT(showing, 0u) << "stage 2 shows the score " << score_text;
    ASSERT_EQ(shots.size(), landed_shots.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].differing(landed_shots[i]), 0u) << "shot " << i << " at " << r.shots[i] << " s";
    }
    std::fprintf(stderr, "%s: stage 2 started with score %u and %d lives, shown in %zu of %zu shots\n",
                 ::testing::PrintToString(GetParam()).c_str(), score, record[0x0D], showing, in_stage_two.size());
}

// A game's end enters its score into the table of best scores, whose save
// cannot land: the high-score screen that the title menu times out to later
// in the same run reads the table the run saved, with the new best score at
// the top; the folder keeps its old table.
TEST_P(UnsavedRun, ShowsANewBestScoreOnTheTableScreenOfTheSameRun) {
    game.write(synth::kStateFile, synth::ended_game_state_bytes(60000, 3));
    const std::string old_table = game.read(synth::kScoreFile);
    GameRun r;
    r.seconds = 27;
    r.keys = {"1.5:Z~0.03", "1.7:E~0.03", "1.9:D~0.03", "2.1:ENTER~0.03"};  // the name entry
    for (double t = 19; t < 27; t += 0.5) r.shots.push_back(t);
    r.env = {"QX_TRACE_EXEC=1"};
    r.run = {"sel", "k", "b"};
    Outcome o;
    std::vector<Shot> shots;
    if (!run_kept(GetParam(), r, &o, &shots)) GTEST_SKIP() << "this process cannot keep the folder from being written";
    EXPECT_CLEAN_RUN(o);
    const std::vector<std::string> route = {"sel k b", "QVX.EXE r r T", "prolog.p1 k T", "QVX.EXE r r S", "sel.p2 k a"};
    std::vector<std::string> ran = exec_lines(o.err);
    ran.resize(std::min(ran.size(), route.size()));
    EXPECT_EQ(ran, route) << o.err;
    if (GetParam() == Keeper::kNothing) {
        const std::vector<Entry> table = read_table(game.read(synth::kScoreFile));
        ASSERT_EQ(table.size(), 5u);
        EXPECT_EQ(table[0].score, 60000u);
        EXPECT_EQ(table[0].name, "zed");
        EXPECT_EQ(table[1].name, "ALPHA");
    } else {
        EXPECT_EQ(game.read(synth::kScoreFile), old_table) << "kept";
    }
    const std::string font = slurp(game.at(synth::kFontFile));
    const Ink best = table_row(font, 0, {row_text(1, 60000, "zed", label(3))});
    const Ink next = table_row(font, 1, {row_text(2, 50000, "ALPHA", label(3))});
    size_t showing = 0;
    const std::vector<size_t> in_title_menu = shots_after(o, r, "qx: run sel k a");
    for (const size_t i : in_title_menu) {
        showing += text_differs(shots[i], best).empty() && text_differs(shots[i], next).empty();
    }
    EXPECT_GT(showing, 0u) << "of " << in_title_menu.size() << " shots after the title menu began\n" << o.err;
    std::fprintf(stderr, "%s: the table screen shows zed's 60000 first in %zu of %zu shots\n",
                 ::testing::PrintToString(GetParam()).c_str(), showing, in_title_menu.size());
}

INSTANTIATE_TEST_SUITE_P(Keepers, UnsavedRun,
                         ::testing::Values(Keeper::kNothing, Keeper::kLockHolder, Keeper::kReadOnly),
                         [](const ::testing::TestParamInfo<Keeper>& i) {
                             return std::string(i.param == Keeper::kNothing      ? "Writable"
                                                : i.param == Keeper::kLockHolder ? "LockHeld"
                                                                                 : "ReadOnly");
                         });

}  // namespace
}  // namespace qxe2e
