// In a window, a screen that waits while a key is held costs what it costs
// with no key held: the high-score name entry with a letter held for most of
// the run uses about the processor time of the same run with the letter only
// tapped (the passes that draw the cursor again where it stands are left
// out, and the poll after them waits for the window's pacing). Counted in
// processor time over the run's own --seconds, on a private X server; the
// name is entered as typed either way (the score table written the same).
// A window runs against the wall clock, so its screens at a given moment
// are not compared: on a loaded machine the cursor may blink at another
// frame. A run held up across its end (its process stopped) goes on after
// it as it would have gone on without it.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_x.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

constexpr double kSeconds = 11;     // the run, in its own clock
constexpr double kHeldFrom = 3.5;   // the name entry is up by then, on a loaded machine too
constexpr double kHeldFor = 5;      // the letter held
constexpr double kMostExtra = 0.2;  // more processor time a second held than with no key held, at most
constexpr double kEnter = kHeldFrom + kHeldFor + 0.5;  // Enter, 9 s in

class WindowPacing : public E2eTest {
protected:
    // The name entry in the window with A pressed at kHeldFrom for `held`
    // seconds and the name ended with Enter after its release (at kEnter),
    // from the score table as the synthetic game has it; then a key that
    // leaves the table's screen (which writes the table) without waiting
    // for its song to end.
    GameRun name_entry_run(double held) {
        game.write(synth::kStateFile, synth::ended_game_state_bytes(60000, 3));
        game.write(synth::kScoreFile, initial_table_);
        GameRun r;
        r.window = true;
        r.seconds = kSeconds;
        r.run = {"sel", "k", "b"};
        r.keys = {std::to_string(kHeldFrom) + ":A~" + std::to_string(held), std::to_string(kEnter) + ":ENTER~0.05",
                  std::to_string(kEnter + 0.2) + ":DOWN~0.8"};
        r.wall_limit = 60;
        return r;
    }
    // The name entry run; what it left in the score table.
    Outcome name_entry(double held, std::string* table) {
        const Outcome o = start(name_entry_run(held));
        *table = slurp(game.at(synth::kScoreFile));
        return o;
    }
    void SetUp() override {
        E2eTest::SetUp();
        initial_table_ = slurp(game.at(synth::kScoreFile));
    }
    std::string initial_table_;
};

TEST_F(WindowPacing, ANameEntryWithAKeyHeldCostsWhatItCostsWithNoKeyHeld) {
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    std::string tapped_table, held_table;
    const Outcome tapped = name_entry(0.1, &tapped_table);
    ASSERT_TRUE(tapped.exited && tapped.status == 0) << tapped.err;
    const Outcome held = name_entry(kHeldFor, &held_table);
    EXPECT_CLEAN_RUN(held);
    unsetenv("DISPLAY");

    EXPECT_LT(held.cpu - tapped.cpu, kMostExtra * kHeldFor)
        << "processor seconds with A held " << held.cpu << ", with A tapped " << tapped.cpu;
    // One letter typed either way: the new first entry "a", the same table.
    ASSERT_EQ(tapped_table.size(), 85u);
    EXPECT_NE(tapped_table, initial_table_) << "the score was entered";
    EXPECT_EQ(tapped_table.substr(4, 2), std::string("a\0", 2)) << "the first entry's name";
    EXPECT_TRUE(held_table == tapped_table) << "the names entered differ";
}

// A run held up across its end: its process stopped (SIGSTOP) from two
// seconds before Enter was due until well past the run's end. The stretch it
// was stopped is not on the script's clock: Enter, the key after it and the
// end come as long after the stop as they were due after it, and the name
// is entered as on time.
TEST_F(WindowPacing, ARunHeldUpAcrossItsEndStillEntersTheName) {
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    GameRun r = name_entry_run(0.1);
    r.shots = {kEnter - 2, kEnter - 0.05};
    // Once the first screenshot is there: stopped, the screenshots there
    // counted, and let go on 0.4 s past the end at least.
    int shots_when_stopped = -1;
    double stopped_for = 0;
    r.meanwhile = [&](double, const std::string&, pid_t pid) {
        if (shots_when_stopped >= 0 || !std::filesystem::exists(shot_path(0))) return;
        kill(pid, SIGSTOP);
        siginfo_t info{};  // looked at, not taken: the fixture waits for the exit
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
            info.si_code != CLD_STOPPED) {
            shots_when_stopped = 0;
            return;
        }
        shots_when_stopped = std::filesystem::exists(shot_path(1)) ? 2 : 1;
        const auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds - (kEnter - 2) + 0.4));
        stopped_for = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        kill(pid, SIGCONT);
    };
    const Outcome o = start(r);
    unsetenv("DISPLAY");
    EXPECT_CLEAN_RUN(o);
    ASSERT_EQ(shots_when_stopped, 1)
        << "stopped after the shot two seconds before Enter and before the one just before it";
    const std::string table = slurp(game.at(synth::kScoreFile));
    ASSERT_EQ(table.size(), 85u);
    EXPECT_EQ(table.substr(4, 2), std::string("a\0", 2)) << "the first entry's name";
    EXPECT_GE(o.wall, kSeconds + stopped_for)
        << "the run's " << kSeconds << " s came besides the " << stopped_for << " s it was stopped";
}

}  // namespace
}  // namespace qxe2e
