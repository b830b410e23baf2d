// The ship lost in every stage: the enemies and their shots hit and destroy
// a ship that nobody steers, a life is lost and the ship comes back, the
// last life goes, the stage shows its continue prompt, and the answer
// decides: 'Y' restarts the stage with a new ship, 'N' gives up, and with
// no continue left the prompt gives up by itself when the game-over song
// has ended. Giving up hands over to the front program.
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// The routines of one stage program, by their histogram names.
struct StageRoutines {
    int stage;
    const char* hit;
    const char* destroy;
    const char* lose_life;
    const char* init;
    const char* setup;
    const char* save_state;
    const char* chain_next;
    const char* fire;  // an enemy's shot: aimed (stage 2: its pattern; stage 5: on the boss's signal)
};

const StageRoutines kStages[5] = {
    {1, "f_stg1_0A8A_0587", "f_stg1_0A8A_052D", "f_stg1_0A8A_03ED", "f_stg1_0A8A_0008", "f_stg1_0000_17D8",
     "f_stg1_0000_1F5F", "f_stg1_0383_033D", "f_stg1_058D_1E75"},
    {2, "f_stg2_0B7F_0508", "f_stg2_0B7F_04AE", "f_stg2_0B7F_036E", "f_stg2_0B7F_0878", "f_stg2_0000_184A",
     "f_stg2_0000_2089", "f_stg2_03BF_039C", "f_stg2_05CA_1F82"},
    {3, "f_stg3_0AC1_0504", "f_stg3_0AC1_04AA", "f_stg3_0AC1_036A", "f_stg3_0AC1_0874", "f_stg3_0000_167F",
     "f_stg3_0000_1EB8", "f_stg3_03AC_03DC", "f_stg3_05B0_1F5B"},
    {4, "f_stg4_0A88_050E", "f_stg4_0A88_04B4", "f_stg4_0A88_0374", "f_stg4_0A88_087E", "f_stg4_0000_142A",
     "f_stg4_0000_1C5E", "f_stg4_037D_055F", "f_stg4_0560_1E85"},
    {5, "f_stg5_098A_050A", "f_stg5_098A_04B0", "f_stg5_098A_0370", "f_stg5_098A_087A", "f_stg5_0000_1357",
     "f_stg5_0000_1A8D", "f_stg5_0360_03C7", "f_stg5_05BB_23C7"},
};

// Screenshots every half second from 2 s on.
constexpr double kShotEvery = 0.5, kFirstShot = 2.0;

// DAC colour 255 of synthetic palette record n, as the window shows it.
uint32_t colour_255(int n) {
    const auto wide = [](int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    const int r = (255 * (n + 1)) & 63, g = 63, b = (3 * n) & 63;
    return wide(r) << 16 | wide(g) << 8 | wide(b);
}

// The prompt's message: drawn at (96, 70) in colour 255, one 8 x 16 glyph a
// character.
bool shows_prompt_text(const Shot& s) {
    if (!s.ok()) return false;
    const int chars = static_cast<int>(synth::continue_prompt_text().size());
    for (int n = 0; n < synth::kPaletteRecords; ++n) {
        const uint32_t c = colour_255(n);
        int count = 0;
        for (int y = 70; y < 86; ++y) {
            for (int x = 96; x < 96 + 8 * chars; ++x) count += s.pixel(x, y) == c;
        }
        // Every glyph of the synthetic font lights a good part of its cell.
        if (count >= 8 * 16 * chars / 4) return true;
    }
    return false;
}

void PrintTo(const StageRoutines& s, std::ostream* os) { *os << "stg" << s.stage; }

class ShipLost : public E2eTest, public ::testing::WithParamInterface<StageRoutines> {
protected:
    // A stage entered as the one before leaves it: `continues` left, a new
    // game with two lives and a shield of 3, the ship itself with `lives`.
    // Stage 1 sets its own continues and takes the ship from the new game.
    // With two lives for a new game the enemies fire every 20 frames of
    // their life.
    void write_state(uint8_t continues, uint8_t lives) {
        const int stage = GetParam().stage;
        game.write(synth::kStateFile, synth::stage_state_bytes(stage, continues, 2, 3, lives));
    }
    GameRun run(double seconds, const std::string& key) {
        GameRun r;
        r.seconds = seconds;
        if (!key.empty()) r.keys = {"2:" + key + "~" + std::to_string(static_cast<int>(seconds))};
        for (double t = kFirstShot; t < seconds; t += kShotEvery) r.shots.push_back(t);
        r.callhist = true;
        r.env = {"QX_TRACE_EXEC=1"};
        r.run = {"stg" + std::to_string(GetParam().stage), "k"};
        r.wall_limit = 240;
        return r;
    }
    size_t prompt_shots(const GameRun& r) const {
        size_t n = 0;
        for (size_t i = 0; i < r.shots.size(); ++i) n += shows_prompt_text(shot(i));
        return n;
    }
    // The stage handed over to the front program through its abandon list,
    // once, after it started.
    static void expect_abandoned(const Outcome& o, const StageRoutines& s) {
        const size_t start_at = o.err.find("qx: exec stg" + std::to_string(s.stage) + " k");
        const size_t back = o.err.find("qx: exec QVX.EXE R n ");
        ASSERT_NE(start_at, std::string::npos) << o.err;
        ASSERT_NE(back, std::string::npos) << "the stage did not give up";
        EXPECT_LT(start_at, back);
        EXPECT_EQ(o.calls(s.chain_next), 1u);
    }
};

// 'Y' held: the first game over restarts the stage with a new ship
// (stage 1 twice, with the three continues its start gives); at the last
// game over no continue is left, the prompt shows only its picture and
// gives up when the game-over song ends.
TEST_P(ShipLost, ContinueWithYThenGiveUpWhenNoneIsLeft) {
    const StageRoutines& s = GetParam();
    write_state(2, 2);
    const GameRun r = run(80, "Y");
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    // Games of two lives each, with a restart between two games: stage 1
    // three (its start gives three continues), the others two.
    const bool one = s.stage == 1;
    const uint64_t games = one ? 3 : 2, lost = 2 * games, restarts = games - 1;
    EXPECT_EQ(o.calls(s.lose_life), lost);
    EXPECT_GE(o.calls(s.destroy), lost);
    EXPECT_GE(o.calls(s.hit), 1u);
    EXPECT_GE(o.calls(s.fire), 1u);
    EXPECT_EQ(o.calls(s.setup), 1 + restarts);
    // Stage 1's set-up gives the new ship; the others' restart calls it.
    EXPECT_EQ(o.calls(s.init), one ? 1 + restarts : restarts);
    // The record is saved at every game over and when the stage leaves.
    EXPECT_EQ(o.calls(s.save_state), restarts + 2);
    expect_abandoned(o, s);
}

// No answer: the prompt offers the continue that is left until the
// game-over song has ended, then gives up.
TEST_P(ShipLost, GiveUpWhenTheSongEndsWithoutAnAnswer) {
    const StageRoutines& s = GetParam();
    write_state(2, 1);
    const GameRun r = run(40, "");
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.calls(s.lose_life), s.stage == 1 ? 2u : 1u);
    EXPECT_EQ(o.calls(s.setup), 1u);
    EXPECT_EQ(o.calls(s.save_state), 2u);
    expect_abandoned(o, s);
    // The prompt's message stood on the screen for a while.
    EXPECT_GE(prompt_shots(r), 2u);
}

// 'N' held: the first game over gives up at once, with a continue left.
TEST_P(ShipLost, GiveUpWithN) {
    const StageRoutines& s = GetParam();
    write_state(2, 1);
    const GameRun r = run(40, "N");
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const uint64_t lost = s.stage == 1 ? 2 : 1;
    EXPECT_EQ(o.calls(s.lose_life), lost);
    EXPECT_EQ(o.calls(s.setup), 1u);
    EXPECT_EQ(o.calls(s.init), s.stage == 1 ? 1u : 0u);
    EXPECT_EQ(o.calls(s.save_state), 2u);
    expect_abandoned(o, s);
}

INSTANTIATE_TEST_SUITE_P(Stages, ShipLost, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<StageRoutines>& i) {
                             return "stg" + std::to_string(i.param.stage);
                         });

}  // namespace
}  // namespace qxe2e
