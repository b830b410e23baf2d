// Stages 1 to 4, each started alone on the synthetic folder and played for
// half a virtual minute with scripted movement and fire.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

using qxtest::PrintTo;

struct StageCase {
    const char* program;
};

class StageAlone : public E2eTest, public ::testing::WithParamInterface<StageCase> {};

// Movement in every direction and the fire button held through most of it.
std::vector<std::string> scripted_play() {
    return {"2:FIRE~24",  "3:UP~1",  "4.5:RIGHT~2", "7:DOWN~2",  "10:LEFT~1",
            "12:SPACE~3", "15:UP~2", "18:RIGHT~1",  "20:DOWN~1", "22:LEFT~2"};
}

// The colour that most pixels of row y between x0 and x1 have.
uint32_t row_colour(const Shot& s, int y, int x0, int x1) {
    std::map<uint32_t, int> seen;
    for (int x = x0; x < x1; ++x) ++seen[s.pixel(x, y)];
    uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, n] : seen) {
        if (n > most) best = colour, most = n;
    }
    return best;
}

// The background is the stage's first picture in off-screen memory: eight
// horizontal bands of 25 rows, one colour each. Its bottom band reaches the
// screen unmoved, whatever the scroll position, under a few sprites.
void expect_band_picture(const Shot& s, const std::string& what) {
    ASSERT_TRUE(s.ok()) << what;
    EXPECT_GE(s.distinct_colours(), 8u) << what << ": not the synthetic picture";
    // Two rows of the last band, right of the panel at the bottom left.
    EXPECT_EQ(row_colour(s, 185, 160, 320), row_colour(s, 195, 160, 320)) << what;
    // The band above it has another colour.
    EXPECT_NE(row_colour(s, 160, 160, 320), row_colour(s, 185, 160, 320)) << what;
}

TEST_P(StageAlone, PlaysHalfAMinuteWithPictureAnimationAndMusic) {
    // The state record as the stage before leaves it: two continues, a
    // full shield of 10, three lives and the first weapons, so that the
    // ship fires and can be hit.
    const int stage = GetParam().program[3] - '0';
    std::ofstream(game.at(synth::kStateFile), std::ios::binary) << synth::stage_state_bytes(stage, 2, 3, 10, 3);
    GameRun r;
    r.seconds = 30;
    r.keys = scripted_play();
    r.shots = {6.0, 6.1, 25.0};
    r.wav = true;  // FM music (--sound A)
    r.run = {GetParam().program, "k"};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    // The stage's theme starts with the stage: its first notes are heard,
    // and the file spans the whole run.
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.2, 2.0), 200);
    EXPECT_GE(w.samples.size(), static_cast<size_t>(29 * w.rate * w.channels));
    const Shot a = shot(0), b = shot(1), c = shot(2);
    expect_band_picture(a, "at 6 s");
    expect_band_picture(c, "at 25 s");
    // The background scrolls and the sprites move: frames a tenth of a
    // second apart differ, and so do frames far apart.
    EXPECT_GT(a.differing(b), 500u);
    EXPECT_GT(a.differing(c), 500u);
}

// The stage byte pair (song, phase) of stage 1 as the run's memory watch
// reports its changes: "WATCH <seg>:3C08 <old> -> <new> between ...", the
// song in the low byte of <new>, the phase in the next.
std::vector<std::string> song_phase_changes(const std::string& log) {
    std::vector<std::string> out;
    const std::string arrow = " -> ";
    for (size_t at = log.find("WATCH "); at != std::string::npos; at = log.find("WATCH ", at + 1)) {
        const size_t a = log.find(arrow, at);
        if (a == std::string::npos || a + arrow.size() + 8 > log.size()) break;
        out.push_back(log.substr(a + arrow.size() + 4, 4));  // phase, song as hex bytes
    }
    return out;
}

// Played with the fire button held, stage 1 runs its spawn schedule to the
// middle step, where the interlude (phase 13) hands over to the mid-stage
// boss (phase 2, song 1).
TEST_F(E2eTest, StageOneReachesItsMidStageBoss) {
    GameRun r;
    r.seconds = 90;
    r.keys = {"2:FIRE~85"};
    for (int t = 5; t < 85; t += 10) {
        r.keys.push_back(std::to_string(t) + ":UP~2");
        r.keys.push_back(std::to_string(t + 4) + ":DOWN~2");
    }
    r.shots = {80};
    r.run = {"stg1", "k"};
    // The enemies fire aimed shots: a ship of the options screen's most
    // lives and shield lasts to the boss.
    game.write(synth::kStateFile, synth::first_start_state_bytes(5, 9));
    // The word at 0BF4h of the data group holds the world segment.
    r.env = {"QX_WATCH=0BF4,3C08"};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::vector<std::string> changes = song_phase_changes(o.err);
    const std::vector<std::string> expected = {"0000", "0100", "0105", "0D05", "0201"};
    EXPECT_EQ(changes, expected) << o.err;
    expect_band_picture(shot(0), "in the boss fight");
}

// The enemy of the scaled kind (slot 14, which the second enemy on screen
// takes) is drawn resampled to kScaledSide pixels square with its top-left
// corner at its position. Screenshots an eighth of a second apart show one
// of the frames of the stage's first picture file resampled by the rule of
// scaled_picture, whole and in its colours of the stage's palette record;
// frames already of that size are left out, so only a resampled drawing
// can match.
TEST_F(E2eTest, StageOneDrawsTheScaledEnemyResampledFromItsFrame) {
    constexpr int kStagePalette = 10;  // the record stage 1 loads
    const int stage = 1;
    std::ofstream(game.at(synth::kStateFile), std::ios::binary) << synth::stage_state_bytes(stage, 2, 3, 10, 3);
    GameRun r;
    r.seconds = 10;
    r.keys = scripted_play();
    for (double t = 5; t < 10; t += 0.125) r.shots.push_back(t);
    r.run = {"stg1", "k"};
    r.callhist = true;
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_GT(o.calls("f_stg1_14CE_0AB1"), 20u);

    const std::string pal = slurp(game.at(synth::kPaletteFile));
    ASSERT_EQ(pal.size(), 768u * synth::kPaletteRecords);
    constexpr int side = synth::kScaledSide;
    struct Candidate {
        size_t frame;
        Pixels px;
    };
    std::vector<Candidate> candidates;
    const std::vector<synth::Picture> frames = synth::archive_pictures(40, 2, 11);
    for (size_t f = 2; f < frames.size(); ++f) {
        const synth::Picture& p = frames[f];
        if (p.width == side && p.height == side) continue;
        candidates.push_back({f, scaled_picture(Pixels{p.width, p.height, p.pixels}, side, side)});
    }
    int found = 0;
    std::string seen;
    for (size_t i = 0; i < r.shots.size(); ++i) {
        const Shot s = shot(i);
        ASSERT_TRUE(s.ok()) << i;
        bool here = false;
        for (const Candidate& c : candidates) {
            for (int y = 0; y + side <= s.h && !here; ++y) {
                for (int x = 0; x + side <= s.w && !here; ++x) {
                    if (shows_picture(s, pal, kStagePalette, c.px, x, y)) {
                        here = true;
                        seen += " frame " + std::to_string(c.frame) + " at (" + std::to_string(x) + ", " +
                                std::to_string(y) + ")";
                    }
                }
            }
        }
        found += here;
    }
    EXPECT_GE(found, 5) << "shots showing a resampled frame:" << seen;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageAlone,
                         ::testing::Values(StageCase{"stg1"}, StageCase{"stg2"}, StageCase{"stg3"}, StageCase{"stg4"}),
                         [](const ::testing::TestParamInfo<StageCase>& i) { return std::string(i.param.program); });

}  // namespace
}  // namespace qxe2e
