// In a window, a screen that waits while a key is held costs what it costs
// with no key held: the high-score name entry with a letter held for most of
// the run uses about the processor time of the same run with the letter only
// tapped (the passes that draw the cursor again where it stands are left
// out, and the poll after them waits for the window's pacing). Counted in
// processor time over the run's own --seconds, on a private X server; the
// name is entered as typed either way (the score table written the same).
// A window runs against the wall clock, so its screens at a given moment
// are not compared: on a loaded machine the cursor may blink at another
// frame.
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/private_x.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

constexpr double kSeconds = 9;      // the run, in its own clock
constexpr double kHeldFrom = 1.5;   // the name entry is up by then
constexpr double kHeldFor = 6;      // the letter held
constexpr double kMostExtra = 0.2;  // more processor time a second held than with no key held, at most

class WindowPacing : public E2eTest {
protected:
    // The name entry in the window with A pressed at kHeldFrom for `held`
    // seconds and the name ended with Enter after its release, from the
    // score table as the synthetic game has it; what the run left in the
    // score table.
    Outcome name_entry(double held, std::string* table) {
        game.write(synth::kStateFile, synth::ended_game_state_bytes(60000, 3));
        game.write(synth::kScoreFile, initial_table_);
        GameRun r;
        r.window = true;
        r.seconds = kSeconds;
        r.run = {"sel", "k", "b"};
        r.keys = {std::to_string(kHeldFrom) + ":A~" + std::to_string(held),
                  std::to_string(kHeldFrom + kHeldFor + 0.5) + ":ENTER~0.05"};
        r.wall_limit = 60;
        const Outcome o = start(r);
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

}  // namespace
}  // namespace qxe2e
