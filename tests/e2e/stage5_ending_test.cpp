// The final stage started alone under scripted play until its boss, and the
// ending played through its scenes and credits to its own exit, on the
// synthetic game folder.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state record as the front program writes it, for a device byte.
void write_state(const std::string& path, uint8_t device, uint8_t voice = 0) {
    std::string s(24, '\0');
    s[0x00] = static_cast<char>(device);
    s[0x01] = static_cast<char>(voice);
    s[0x03] = 1;
    s[0x09] = 3;
    s[0x0A] = 6;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
}

constexpr int kStagePalette = 14;  // the record stage 5 loads
constexpr int kEndingPalette = 16;

class Stage5 : public E2eTest {};

// Stage 5 under movement and fire keys: the background's rows hold the
// colours of the two striped backgrounds, the wave moves them from frame to
// frame, the first song sounds on the FM chip, and the boss's first form
// comes on screen and fights.
TEST_F(Stage5, RunsUnderScriptedPlayToItsBoss) {
    GameRun r;
    r.seconds = 16;
    r.run = {"stg5", "k"};
    r.keys = {"1:SPACE~14", "3:UP~1", "5:DOWN~2", "8:RIGHT~1", "10:LEFT~1", "12:UP~1"};
    r.shots = {4, 4.2, 9, 10, 11, 12, 13, 14};
    r.wav = true;
    r.callhist = true;
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    const std::string pal = read_file(game.at(synth::kPaletteFile));
    ASSERT_EQ(pal.size(), 768u * synth::kPaletteRecords);
    const std::vector<synth::Picture> first = synth::stage5_first_pictures();
    const auto row_colours = [&](int y) {
        std::set<uint32_t> c;
        for (int b = 0; b < 2; ++b) {
            for (int x = 0; x < 320; ++x) c.insert(palette_colour(pal, kStagePalette, first[b].pixels[y * 320 + x]));
        }
        return c;
    };
    for (size_t i = 0; i < r.shots.size(); ++i) {
        SCOPED_TRACE("shot at " + std::to_string(r.shots[i]));
        const Shot s = shot(i);
        ASSERT_TRUE(s.ok());
        ASSERT_EQ(s.w, 320);
        // Below the bars of the backgrounds every row shows its band colour
        // of one of the two pictures or their stripe; sprites cover a few.
        int sampled = 0, matching = 0;
        for (int y : {60, 90, 120, 145, 165, 190}) {
            const std::set<uint32_t> want = row_colours(y);
            for (int x = 3; x < 320; x += 7) {
                ++sampled;
                matching += want.count(s.pixel(x, y)) != 0;
            }
        }
        EXPECT_GE(matching * 10, sampled * 8) << matching << " of " << sampled;
    }
    // The wave and the bands move between two frames a fifth of a second
    // apart.
    EXPECT_GT(shot(0).differing(shot(1)), 2000u);

    // The boss's first form: begun once, updated every frame since, and on
    // screen in its frame's colours.
    EXPECT_EQ(o.calls("f_stg5_0471_0002"), 1u);
    EXPECT_GT(o.calls("f_stg5_0471_01C1"), 50u);
    EXPECT_GT(o.calls("f_stg5_0000_0860"), 200u);  // the frame render
    std::set<uint32_t> background;
    for (int y = 0; y < 200; ++y) {
        for (uint32_t c : row_colours(y)) background.insert(c);
    }
    std::set<uint32_t> boss;
    for (uint8_t v : first[18].pixels) {
        const uint32_t c = palette_colour(pal, kStagePalette, v);
        if (v != 0 && background.count(c) == 0) boss.insert(c);
    }
    ASSERT_FALSE(boss.empty());
    // It passes along the screen and out of it: it shows in some of the
    // shots from 9 s on.
    int showing = 0;
    for (size_t i = 2; i < r.shots.size(); ++i) {
        const Shot s = shot(i);
        size_t n = 0;
        for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < s.w; ++x) n += boss.count(s.pixel(x, y));
        }
        showing += n > 200;
    }
    EXPECT_GE(showing, 2);

    // The stage's first song on the FM chip; the WAV lasts the whole run.
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.2, 2.5), 200);
    EXPECT_GE(w.samples.size(), static_cast<size_t>(w.rate) * static_cast<size_t>(w.channels) * 15);
}

class Ending : public E2eTest {};

// The ending with AdLib music and voice off: its scenes, the credits roll
// with the dissolving picture at the right edge and the credit lines in
// their own colours, both songs in the WAV, and its own exit through the
// front program.
TEST_F(Ending, PlaysItsScenesAndCreditsToItsExit) {
    GameRun r;
    r.seconds = 300;
    r.run = {"epilog", "k"};
    r.shots = {5, 5.5, 80, 80.5, 95, 290};
    r.wav = true;
    r.callhist = true;
    r.wall_limit = 400;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    // It ended by itself: the last screenshot's time never came.
    EXPECT_FALSE(shot(5).ok());
    EXPECT_EQ(o.calls("f_epilog_0000_16BD"), 1u);  // prg_chain_next
    // Nineteen dissolve steps in, nineteen out.
    EXPECT_EQ(o.calls("f_epilog_0000_1834"), 38u);

    const std::string pal = read_file(game.at(synth::kPaletteFile));
    const std::vector<synth::Picture> pics = synth::archive_pictures(21, 1, 3);
    // During the roll picture 4 stands whole in the canvas at the right
    // edge from row 40 (colour 0 transparent).
    const synth::Picture& p4 = pics[4];
    for (size_t i : {size_t{2}, size_t{4}}) {
        SCOPED_TRACE("shot at " + std::to_string(r.shots[i]));
        const Shot s = shot(i);
        ASSERT_TRUE(s.ok());
        int checked = 0, same = 0;
        for (int y = 0; y < p4.height; ++y) {
            for (int x = 0; x < p4.width; ++x) {
                const uint8_t v = p4.pixels[static_cast<size_t>(y) * p4.width + static_cast<size_t>(x)];
                if (v == 0) continue;
                ++checked;
                same += s.pixel(320 - p4.width + x, 40 + y) == palette_colour(pal, kEndingPalette, v);
            }
        }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(same, checked);
        // Credit lines drawn in their records' colours inside the window.
        std::set<uint32_t> credit;
        for (int c = 0; c < synth::kEndingCredits; ++c) {
            credit.insert(palette_colour(pal, kEndingPalette, synth::ending_credit_colour(c)));
        }
        size_t text = 0;
        for (int y = 40; y < 160; ++y) {
            for (int x = 0; x < 160; ++x) text += credit.count(s.pixel(x, y));
        }
        EXPECT_GT(text, 300u);
        for (int x = 0; x < 320; x += 5) {
            EXPECT_EQ(credit.count(s.pixel(x, 20)), 0u) << "above the window at x " << x;
        }
    }
    // The pictures move: the first scene's bobbing picture and background,
    // the credits' circling picture.
    EXPECT_GT(shot(0).differing(shot(1)), 50u);
    EXPECT_GT(shot(2).differing(shot(3)), 50u);

    // The ending song from the start, the credits song during the roll.
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.0, 6.0), 200);
    EXPECT_GT(w.peak(50.0, 80.0), 200);
}

// From the 3240th tick of the credits roll on (about 178 s into it) the
// circling picture shrinks in the middle of the screen instead: pass n
// draws picture 7, 8 or 9 (the next of them each pass) resampled to
// (48 - n) x (12 - n), picture 7's size less n, centred, until its height
// is 1 after eleven passes; then nothing more. Screenshots 50 ms apart (a
// tick is 55 ms) catch every pass.
TEST_F(Ending, ShrinksTheCreditsPictureInTheMiddleLateInTheRoll) {
    GameRun r;
    r.seconds = 240;
    r.run = {"epilog", "k"};
    for (int i = 0; i <= 60; ++i) r.shots.push_back(235.5 + 0.05 * i);
    r.callhist = true;
    r.wall_limit = 400;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.calls("f_epilog_0D06_0AB1"), 11u);

    const std::string pal = read_file(game.at(synth::kPaletteFile));
    const std::vector<synth::Picture> pics = synth::archive_pictures(21, 1, 3);
    ASSERT_EQ(pics[7].width, 48);
    ASSERT_EQ(pics[7].height, 12);
    // The picture's surroundings: colour 0 of the page behind it.
    const uint32_t ground = palette_colour(pal, kEndingPalette, 0);
    const Pixels blank{140, 30, std::vector<uint8_t>(140 * 30, 0)};
    std::vector<int> passes;  // per shot from the first pass on: n, or 0 for none
    int phase = -1;           // (picture - 7 - n) mod 3, the same in every pass
    for (size_t i = 0; i < r.shots.size(); ++i) {
        const Shot s = shot(i);
        ASSERT_TRUE(s.ok()) << i;
        int shown = -1;
        for (int n = 1; n <= 11 && shown < 0; ++n) {
            const int w = 48 - n, h = 12 - n;
            for (int k = 7; k <= 9 && shown < 0; ++k) {
                const synth::Picture& p = pics[static_cast<size_t>(k)];
                const Pixels px = scaled_picture(Pixels{p.width, p.height, p.pixels}, w, h);
                // The whole rectangle, and colour 0 around it.
                const int x = (320 - w) >> 1, y = (200 - h) >> 1;
                if (!shows_picture(s, pal, kEndingPalette, px, x, y, &ground)) continue;
                bool around = true;
                for (int yy = 85; yy < 115 && around; ++yy) {
                    for (int xx = 90; xx < 230 && around; ++xx) {
                        const bool inside = xx >= x && xx < x + w && yy >= y && yy < y + h;
                        around = inside || s.pixel(xx, yy) == ground;
                    }
                }
                if (!around) continue;
                shown = n;
                const int ph = ((k - 7 - n) % 3 + 3) % 3;
                if (phase < 0) phase = ph;
                EXPECT_EQ(ph, phase) << "pass " << n << " shows picture " << k;
            }
        }
        if (shown < 0 && shows_picture(s, pal, kEndingPalette, blank, 90, 85, &ground)) shown = 0;
        if (shown > 0 || !passes.empty()) passes.push_back(shown);
    }
    // Every pass in order, each in one or two shots, then the empty middle.
    std::vector<int> distinct;
    for (int n : passes) {
        if (distinct.empty() || distinct.back() != n) distinct.push_back(n);
    }
    const std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    EXPECT_EQ(distinct, want);
}

// The ending with digitized voice on: instead of scene lines its twelve
// voice clips, named by its image, play one after the other.
TEST_F(Ending, PlaysItsTwelveVoiceClipsWithVoiceOn) {
    write_state(game.at(synth::kStateFile), 2, 2);
    GameRun r;
    r.seconds = 300;
    r.run = {"epilog", "k"};
    r.extra = {"--verbose"};
    r.callhist = true;
    r.wall_limit = 400;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.calls("f_epilog_018F_009B"), static_cast<uint64_t>(synth::kEndingClips));  // vfx_play_file
    EXPECT_NE(o.err.find("12 voice clips"), std::string::npos) << o.err;
    EXPECT_EQ(o.calls("f_epilog_0000_16BD"), 1u);
}

// The ending with each music device the state record can name: the speaker,
// AdLib and the two MIDI devices (whose music fade runs its hundred passes)
// all run to the ending's own exit.
struct DeviceCase {
    const char* letter;
    uint8_t device;
};
std::ostream& operator<<(std::ostream& os, const DeviceCase& c) { return os << "device " << c.letter; }
class EndingDevices : public E2eTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(EndingDevices, RunToTheirExit) {
    write_state(game.at(synth::kStateFile), GetParam().device);
    GameRun r;
    r.sound = GetParam().letter;
    r.seconds = 300;
    r.run = {"epilog", "k"};
    r.shots = {290};
    r.callhist = true;
    r.wall_limit = 400;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_FALSE(shot(0).ok());
    EXPECT_EQ(o.calls("f_epilog_0000_16BD"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, EndingDevices,
                         ::testing::Values(DeviceCase{"I", 1}, DeviceCase{"A", 2}, DeviceCase{"M", 3},
                                           DeviceCase{"S", 4}),
                         [](const auto& info) { return std::string(info.param.letter); });

}  // namespace
}  // namespace qxe2e
