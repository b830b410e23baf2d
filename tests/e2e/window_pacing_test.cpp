// In a window, a screen that waits while a key is held costs what it costs
// with no key held: the high-score name entry with a letter held for most of
// the run uses about the processor time of the same run with the letter only
// tapped (the passes that draw the cursor again where it stands are left
// out, and the poll after them waits for the window's pacing). Counted in
// processor time over the run's own --seconds, on a private X server; the
// name is entered as typed, and the screen at the end is the same.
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
    // seconds, and a screenshot after its release.
    Outcome name_entry(double held) {
        game.write(synth::kStateFile, synth::ended_game_state_bytes(60000, 3));
        GameRun r;
        r.window = true;
        r.seconds = kSeconds;
        r.run = {"sel", "k", "b"};
        r.keys = {std::to_string(kHeldFrom) + ":A~" + std::to_string(held)};
        r.shots = {kHeldFrom + kHeldFor + 1};
        r.wall_limit = 60;
        return start(r);
    }
};

TEST_F(WindowPacing, ANameEntryWithAKeyHeldCostsWhatItCostsWithNoKeyHeld) {
    qxtest::PrivateX x("1024x768x24");
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    setenv("DISPLAY", x.display().c_str(), 1);
    const Outcome tapped = name_entry(0.1);
    ASSERT_TRUE(tapped.exited && tapped.status == 0) << tapped.err;
    const std::string tapped_shot = slurp(shot_path(0));
    const Outcome held = name_entry(kHeldFor);
    EXPECT_CLEAN_RUN(held);
    unsetenv("DISPLAY");

    EXPECT_LT(held.cpu - tapped.cpu, kMostExtra * kHeldFor)
        << "processor seconds with A held " << held.cpu << ", with A tapped " << tapped.cpu;
    // One letter typed either way: the same screen.
    EXPECT_TRUE(read_ppm(shot_path(0)).ok());
    EXPECT_TRUE(slurp(shot_path(0)) == tapped_shot) << "the screens after the letter differ";
}

}  // namespace
}  // namespace qxe2e
