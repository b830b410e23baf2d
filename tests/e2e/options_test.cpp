// The select program's options screen, reached from the title menu: the
// starting lives and shield maximum it sets reach the state file that the
// stages read, and its music row plays the chosen song until the screen is
// left.
#include <cstdio>
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

class OptionsScreen : public E2eTest {};

TEST_F(OptionsScreen, SetsTheNewGameAndPlaysTheChosenSong) {
    std::remove(game.at(synth::kStateFile).c_str());
    GameRun r;
    r.seconds = 18;
    r.wav = true;
    r.callhist = true;
    r.env = {"QX_TRACE_EXEC=1"};
    r.wall_limit = 240;
    // Esc through the intro; the title menu's second entry; lives 3 -> 1
    // (left wraps down by two), shield 6 -> 9, the music row from silence to
    // the first song and Enter to play it; Esc back to the title menu, the
    // first entry, a new game.
    r.keys = {"2:ESC",    "5:DOWN",  "6:ENTER",   "7:LEFT", "7.5:DOWN", "8:RIGHT",
              "8.5:DOWN", "9:RIGHT", "9.5:ENTER", "12:ESC", "13.5:UP",  "14.5:ENTER"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.calls("f_sel_06C5_012B"), 1u) << "the options screen did not run";
    EXPECT_NE(o.err.find("qx: run stg1 k"), std::string::npos) << "no new game after the options";

    // The new game's record: AdLib with voice, stage 1, and the two
    // settings of the options screen.
    const std::string state = slurp(game.at(synth::kStateFile));
    ASSERT_EQ(state.size(), 24u);
    EXPECT_EQ(state[0x03], 1);
    EXPECT_EQ(state[0x09], 1) << "starting lives";
    EXPECT_EQ(state[0x0A], 9) << "shield maximum";

    // The screen opens silent; the song plays from its Enter until Esc
    // stops it on the way out.
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.peak(6.5, 9.4), 0) << "the options screen starts silent";
    EXPECT_GT(w.peak(9.6, 11.9), 200) << "the chosen song is not heard";
    EXPECT_LT(w.peak(12.5, 14.4), 50) << "the song goes on after the screen is left";
    EXPECT_GE(o.calls("f_sel_01DE_0030"), 1u) << "no song start from the music row";
}

}  // namespace
}  // namespace qxe2e
