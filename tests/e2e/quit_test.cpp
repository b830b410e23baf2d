// Quitting to DOS from every program that has the way out: left Shift + F10
// in the intro, the select screen, the five stages and the ending (their
// keyboard handlers), and F10 answered with Y on the select screen. The
// program takes down what its start-up installed (music timer, keyboard,
// game timer, voice), asks for the text mode, saves what it keeps (the
// stages their state record, the select screen the record and the score
// table) and ends the run with status 0, without handing over.
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

using qxtest::PrintTo;

struct QuitCase {
    const char* name;
    std::vector<std::string> run;
    std::vector<std::string> keys;
    // The routines the way out calls once, by their histogram names: the
    // quit routine first, then the video mode, the music shutdown and the
    // music timer's removal, the keyboard and game timer restores, the
    // voice shutdown and the saving of the state ("" where the program has
    // no such step).
    std::vector<std::string> once;
    const char* kbd_isr;
    bool saves_state;   // the state record file is written
    bool saves_scores;  // the score table file is written
};

const std::vector<std::string> kShiftF10 = {"3:SHIFT~2", "3.5:F10~0.3"};

const QuitCase kCases[] = {
    {"prolog",
     {"prolog", "k", "P"},
     kShiftF10,
     {"f_prolog_0000_1943", "f_prolog_045E_00A8", "f_prolog_0293_00D4", "f_prolog_099B_00A2", "f_prolog_053F_0110",
      "f_prolog_040A_0042"},
     "f_prolog_053F_0139",
     false,
     false},
    {"sel_shift_f10",
     {"sel", "k", "a"},
     kShiftF10,
     {"f_sel_0000_0277", "f_sel_0000_00EE", "f_sel_01DE_0115", "f_sel_0832_00A6", "f_sel_00FB_0112", "f_sel_018A_003C",
      "f_sel_0355_0056", "f_sel_06C5_11C0"},
     "f_sel_00FB_013B",
     true,
     true},
    {"sel_f10_y",
     {"sel", "k", "a"},
     {"3:F10~0.3", "4:Y~0.3"},
     {"f_sel_0000_0277", "f_sel_0000_00EE", "f_sel_01DE_0115", "f_sel_0832_00A6", "f_sel_00FB_0112", "f_sel_018A_003C",
      "f_sel_0355_0056", "f_sel_06C5_11C0"},
     "f_sel_00FB_013B",
     true,
     true},
    {"stg1",
     {"stg1", "k"},
     kShiftF10,
     {"f_stg1_0383_041F", "f_stg1_0383_0329", "f_stg1_0209_010F", "f_stg1_109C_00A2", "f_stg1_0988_0114",
      "f_stg1_0B19_0044", "f_stg1_0B55_006A", "f_stg1_0000_1F5F"},
     "f_stg1_0988_013D",
     true,
     false},
    {"stg2",
     {"stg2", "k"},
     kShiftF10,
     {"f_stg2_03BF_047E", "f_stg2_03BF_0388", "f_stg2_0245_0115", "f_stg2_10C3_00A2", "f_stg2_0A7D_0112",
      "f_stg2_0C12_004A", "f_stg2_0C38_0066", "f_stg2_0000_2089"},
     "f_stg2_0A7D_013B",
     true,
     false},
    {"stg3",
     {"stg3", "k"},
     kShiftF10,
     {"f_stg3_03AC_04BE", "f_stg3_03AC_03C8", "f_stg3_0232_0111", "f_stg3_1005_00A2", "f_stg3_09BF_010E",
      "f_stg3_0B54_0046", "f_stg3_0B90_006C", "f_stg3_0000_1EB8"},
     "f_stg3_09BF_0137",
     true,
     false},
    {"stg4",
     {"stg4", "k"},
     kShiftF10,
     {"f_stg4_037D_0641", "f_stg4_037D_054B", "f_stg4_0202_011D", "f_stg4_0FD1_00A2", "f_stg4_0986_0118",
      "f_stg4_0B1C_0040", "f_stg4_0B58_0066", "f_stg4_0000_1C5E"},
     "f_stg4_0986_0141",
     true,
     false},
    {"stg5",
     {"stg5", "k"},
     kShiftF10,
     {"f_stg5_0360_04A2", "f_stg5_0360_03B3", "f_stg5_01E5_011D", "f_stg5_0E3D_00A2", "f_stg5_08E9_0116",
      "f_stg5_0A1E_003C", "f_stg5_0A5A_0062", "f_stg5_0000_1A8D"},
     "f_stg5_08E9_013F",
     true,
     false},
    {"epilog",
     {"epilog", "k"},
     kShiftF10,
     {"f_epilog_0000_174D", "f_epilog_0359_00AB", "f_epilog_01B2_012F", "f_epilog_0846_00A8", "f_epilog_03F9_011C",
      "f_epilog_0337_0046"},
     "f_epilog_03F9_0145",
     false,
     false},
};

// A time long past in the files' modification times, to see them written.
const std::filesystem::file_time_type kLongAgo =
    std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);

class QuitToDos : public E2eTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitToDos, TakesTheProgramDownAndEndsTheRun) {
    const QuitCase& c = GetParam();
    const int stage = c.name[0] == 's' && c.name[1] == 't' ? c.name[3] - '0' : 0;
    // A stage is entered with the ship its predecessor left.
    if (stage != 0) game.write(synth::kStateFile, synth::stage_state_bytes(stage, 2, 3, 6, 3));
    namespace fs = std::filesystem;
    fs::last_write_time(game.at(synth::kStateFile), kLongAgo);
    fs::last_write_time(game.at(synth::kScoreFile), kLongAgo);

    GameRun r;
    r.seconds = 20;
    r.keys = c.keys;
    // Before the key, between the keys (the select screen's prompt), and
    // one that a run still going at 12 s would take.
    r.shots = {2.5, 3.7, 12};
    r.callhist = true;
    r.env = {"QX_TRACE_EXEC=1"};
    r.run = c.run;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    // The run ended by the program's own exit, long before its time, and
    // no other program was started.
    EXPECT_TRUE(shot(0).ok());
    EXPECT_FALSE(shot(2).ok()) << "the run went on after the quit key";
    const size_t first = o.err.find("qx: exec ");
    ASSERT_NE(first, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("qx: exec ", first + 1), std::string::npos) << o.err;

    for (const std::string& routine : c.once) EXPECT_EQ(o.calls(routine), 1u) << routine;
    EXPECT_GE(o.calls(c.kbd_isr), 1u);
    const auto written = [&](const char* file) { return fs::last_write_time(game.at(file)) > kLongAgo; };
    EXPECT_EQ(written(synth::kStateFile), c.saves_state);
    EXPECT_EQ(written(synth::kScoreFile), c.saves_scores);
    // Stage 2 alone says goodbye.
    EXPECT_EQ(o.err.find(synth::closing_message_text()) != std::string::npos, stage == 2) << o.err;
}

// F10 on the select screen draws the quit prompt in colour 255 below the
// screen's pictures; Y then quits.
TEST_F(E2eTest, SelectScreenQuitPromptIsShownBeforeTheAnswer) {
    GameRun r;
    r.seconds = 20;
    r.keys = {"3:F10~0.3", "4:Y~0.3"};
    r.shots = {2.5, 3.7};
    r.run = {"sel", "k", "a"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const Shot before = shot(0), prompt = shot(1);
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(prompt.ok());
    // The prompt's row, one 8 x 8 glyph a character from (88, 180): its
    // pixels changed, to one colour.
    const int chars = static_cast<int>(synth::quit_prompt_text().size());
    std::map<uint32_t, int> changed;
    for (int y = 180; y < 188; ++y) {
        for (int x = 88; x < 88 + 8 * chars; ++x) {
            if (prompt.pixel(x, y) != before.pixel(x, y)) ++changed[prompt.pixel(x, y)];
        }
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_GE(changed.begin()->second, 8 * 8 * chars / 4);
    // Nothing else of the screen changed.
    EXPECT_EQ(prompt.differing(before), static_cast<size_t>(changed.begin()->second));
}

INSTANTIATE_TEST_SUITE_P(Programs, QuitToDos, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QuitCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qxe2e
