// The headless idle rule changes nothing a run leaves behind: routes run once
// with it and once with QX_IDLE_POLL=0 (every poll is work) give the same WAV
// file, the same screenshots and the same files in the game folder, byte for
// byte. The routes wait in all the ways the game does: for ticks, frames and
// the retrace, for a voice clip to end (its driver clears the status word in
// the program's data group), and in a loop that redraws its line on every
// pass while a key is held. A scripted key takes effect at its own time with
// the rule as without it: the front program's route skips the intro with Esc
// and goes on into a stage with the song the select screen chose.
//
// With the voices on, the card's delay calibration counts the polls of one
// timer tick: two with the rule, thousands without it. Every port access
// after it comes 2 us later without the rule; none of these routes shows it
// in what it leaves, so every route is compared whole.
//
// A loop that ends by its own count does not wait: with the PC speaker or
// AdLib and the card's MIDI port in the state record, every byte of music
// goes to the card's MIDI driver, which was never started, and waits there
// in a loop of 4,095 status reads of a port where no card answers. Stage 1
// shows and plays the same with the rule as without it, and the same whether
// its run asks for one screenshot or sixty (each is a thing due, where a run
// of the clock stops).
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// The state record: music device, voice, the stage, lives and shield, and
// the score the last game ended with.
std::string state_record(uint8_t device, uint8_t voice, uint8_t stage, uint32_t score) {
    std::string s(24, '\0');
    s[0x00] = static_cast<char>(device);
    s[0x01] = static_cast<char>(voice);
    s[0x02] = 2;
    s[0x03] = static_cast<char>(stage);
    for (int b = 0; b < 4; ++b) s[static_cast<size_t>(0x05 + b)] = static_cast<char>((score >> (8 * b)) & 0xFF);
    s[0x09] = 3;
    s[0x0A] = 6;
    return s;
}

constexpr uint8_t kSpeaker = 1, kAdlib = 2, kCardMidi = 1, kVoice = 2;

// The state record in the game folder; none: a fresh start.
void put_state(const std::string& dir, const std::string& state) {
    if (state.empty()) {
        std::filesystem::remove(dir + "/" + synth::kStateFile);
    } else {
        std::ofstream(dir + "/" + synth::kStateFile, std::ios::binary | std::ios::trunc) << state;
    }
}

struct RouteCase {
    const char* name;
    std::vector<std::string> run;
    std::string state;
    double seconds;
    std::vector<std::string> keys;
    std::vector<double> shots;
    bool voice = true;  // false: --no-voice
};
std::ostream& operator<<(std::ostream& os, const RouteCase& c) { return os << c.name; }

// What a run left: its WAV file, its screenshots and the files of its game
// folder (by name).
struct Leftovers {
    std::string wav;
    std::vector<std::string> shots;
    std::map<std::string, std::string> files;
};

class IdleRuleTest : public E2eTest {
protected:
    // Runs r, with the WAV file and its screenshots, with the rule on or off
    // (QX_IDLE_POLL=0), and takes what it left of them.
    Leftovers run_with_rule(GameRun r, bool rule) {
        std::filesystem::remove(wav_path());
        for (size_t i = 0; i < r.shots.size(); ++i) std::filesystem::remove(shot_path(i));
        r.wav = true;
        // Every poll working is much slower, most of all under the
        // sanitizers on a machine whose cores are all busy (a quarter of a
        // core for the run): 110 s of an idle core for the name entry there.
        r.wall_limit = rule ? 280 : 1200;
        if (!rule) r.env = {"QX_IDLE_POLL=0"};
        const Outcome o = start(r);
        EXPECT_CLEAN_RUN(o);
        Leftovers l;
        l.wav = slurp(wav_path());
        for (size_t i = 0; i < r.shots.size(); ++i) l.shots.push_back(slurp(shot_path(i)));
        return l;
    }
};

class IdleRule : public IdleRuleTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    qxtest::TempDir second;  // the game folder of the run with the rule off

    Leftovers run_once(const std::string& dir, bool rule) {
        const RouteCase& c = GetParam();
        put_state(dir, c.state);
        GameRun r;
        r.game_dir = dir;
        r.seconds = c.seconds;
        r.run = c.run;
        r.keys = c.keys;
        r.shots = c.shots;
        r.voice = c.voice;
        Leftovers l = run_with_rule(r, rule);
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (e.is_regular_file()) l.files[std::filesystem::relative(e.path(), dir).string()] = slurp(e.path());
        }
        return l;
    }
};

TEST_P(IdleRule, ChangesNothingTheRunLeaves) {
    const RouteCase& c = GetParam();
    ASSERT_EQ(synth::make_game(second.path()), "");
    const Leftovers on = run_once(game.path(), true);
    const Leftovers off = run_once(second.path(), false);

    // A whole run: the WAV holds every second asked for (44.1 kHz, 16-bit
    // stereo, behind its 44-byte header), every screenshot was written.
    EXPECT_EQ(on.wav.size(), 44 + 4 * static_cast<size_t>(c.seconds * 44100)) << "the WAV file with the rule on";
    EXPECT_TRUE(on.wav == off.wav) << "the WAV files differ";
    for (size_t i = 0; i < c.shots.size(); ++i) {
        EXPECT_TRUE(read_ppm(shot_path(i)).ok()) << "screenshot " << i;
        EXPECT_TRUE(on.shots[i] == off.shots[i]) << "screenshot " << i << " at " << c.shots[i] << " s differs";
    }
    ASSERT_EQ(on.files.size(), off.files.size());
    for (const auto& [name, bytes] : on.files) {
        const auto other = off.files.find(name);
        ASSERT_NE(other, off.files.end()) << name << " only with the rule on";
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}

// The ending and the intro with AdLib and voices (the clips end inside the
// polls of their waits), a stage with AdLib under play, and the high-score
// name entry with a letter held for 10 s; the front program from a fresh
// state (AdLib, no voices), its intro left with Esc at 2 s and at 2.3 s,
// then a new game from the title menu.
INSTANTIATE_TEST_SUITE_P(
    Routes, IdleRule,
    ::testing::Values(
        RouteCase{"ending_with_voices", {"epilog", "k"}, state_record(kAdlib, kVoice, 5, 0), 30, {}, {15, 22.5}},
        RouteCase{"intro_with_voices", {"prolog", "k", "P"}, state_record(kAdlib, kVoice, 1, 0), 45, {}, {20, 30, 44}},
        RouteCase{"stage_with_adlib",
                  {"stg1", "k"},
                  state_record(kAdlib, 0, 1, 0),
                  20,
                  {"1:CTRL~3", "2:LEFT~1.5", "5:UP~2", "9:CTRL~4"},
                  {5, 12, 19}},
        RouteCase{"name_entry_with_a_held_key",
                  {"sel", "k", "b"},
                  state_record(kAdlib, 0, 1, 60000),
                  16,
                  {"1.5:A~10", "13:ENTER~0.1"},
                  {1.3, 5, 12, 15}},
        RouteCase{"front_esc_at_2s", {}, "", 12, {"2:ESC", "5:ENTER"}, {1, 4, 11.5}, false},
        RouteCase{"front_esc_at_2_3s", {}, "", 12, {"2.3:ESC", "5:ENTER"}, {2.31, 4, 11.5}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CardMidiCase {
    const char* name;
    uint8_t device;
};
std::ostream& operator<<(std::ostream& os, const CardMidiCase& c) { return os << c.name; }

class IdleRuleCardMidi : public IdleRuleTest, public ::testing::WithParamInterface<CardMidiCase> {
protected:
    // Stage 1 for 3 s from the record, with the screenshots at `shots`.
    Leftovers run_stage(bool rule, const std::vector<double>& shots) {
        put_state(game.path(), state_record(GetParam().device, kCardMidi, 1, 0));
        GameRun r;
        r.sound = "R";
        r.seconds = 3;
        r.run = {"stg1", "k"};
        r.shots = shots;
        return run_with_rule(r, rule);
    }
};

TEST_P(IdleRuleCardMidi, StageOneIsTheSameWithTheRuleAndWithOneScreenshotOrSixty) {
    std::vector<double> sixty;
    for (int i = 1; i <= 60; ++i) sixty.push_back(i / 20.0);  // every 50 ms up to the end at 3 s
    const Leftovers on = run_stage(true, sixty);
    const Leftovers off = run_stage(false, sixty);
    const Leftovers one = run_stage(true, {3});

    EXPECT_EQ(on.wav.size(), 44 + 4 * size_t{3 * 44100}) << "the WAV file with the rule on";
    EXPECT_TRUE(on.wav == off.wav) << "the WAV files with the rule and without it differ";
    EXPECT_TRUE(one.wav == on.wav) << "the WAV file differs with one screenshot asked";
    for (size_t i = 0; i < sixty.size(); ++i) {
        ASSERT_FALSE(on.shots[i].empty()) << "screenshot " << i;
        EXPECT_TRUE(on.shots[i] == off.shots[i]) << "the screenshot at " << 50 * (i + 1) << " ms differs";
    }
    // The stage moves on: what is compared is a picture that changes.
    EXPECT_FALSE(on.shots[0] == on.shots[59]) << "the first screenshot and the last are the same";
    EXPECT_TRUE(one.shots[0] == on.shots[59]) << "the screenshot at 3 s differs when it is the only one";
}

INSTANTIATE_TEST_SUITE_P(Devices, IdleRuleCardMidi,
                         ::testing::Values(CardMidiCase{"speaker", kSpeaker}, CardMidiCase{"adlib", kAdlib}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxe2e
