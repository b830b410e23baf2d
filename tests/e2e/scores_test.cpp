// The high-score screen end to end: the title menu left alone times out to
// it and the run comes back to the title menu; a new score is entered with a
// typed name and the table read back from the score file. The rows' text,
// ASCII and Korean, is checked on screen against glyphs taken from the font
// file and composed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/score_rows.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// --- the score table --------------------------------------------------------------

const char* const kNames[5] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};

class ScoreScreen : public E2eTest {
protected:
    std::string font() const { return slurp(game.at(synth::kFontFile)); }
    // Row i of the table drawn over itself: each text in turn.
    Ink row(int i, std::initializer_list<std::u32string> texts) const { return table_row(font(), i, texts); }
};

// Left alone, the title menu gives way to the high-score screen, which
// shows the table as the score file holds it (the labels in Korean) and,
// when its song has ended, goes on through the intro's title back to the
// title menu.
TEST_F(ScoreScreen, TitleMenuTimesOutToTheTableAndBack) {
    GameRun r;
    r.seconds = 25;
    r.run = {"sel", "k", "a"};
    r.env = {"QX_TRACE_EXEC=1"};
    r.shots = {1.0, 6.0};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::vector<std::string> want = {"sel k a", "QVX.EXE r r T", "prolog.p1 k T", "QVX.EXE r r S", "sel.p2 k a"};
    const std::vector<std::string> got = exec_lines(o.err);
    ASSERT_GE(got.size(), want.size()) << o.err;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), want);

    const Shot menu = shot(0), table = shot(1);
    ASSERT_TRUE(menu.ok() && table.ok());
    for (int i = 0; i < 5; ++i) {
        const Ink ink = row(i, {row_text(i + 1, 50000u - 10000u * static_cast<uint32_t>(i), kNames[i], label(3))});
        EXPECT_EQ(text_differs(table, ink), "") << "row " << i;
        EXPECT_NE(text_differs(menu, ink), "") << "row " << i << " before the table";
    }
    // The scores stay as they were.
    EXPECT_EQ(slurp(game.at(synth::kScoreFile)).size(), 85u);
}

// A game's score ends on the high-score screen: where it ranks, the entries
// below move down one place and the last drops out, the name typed is kept
// with the game's starting lives, and the table is written back to the
// score file; the state record's score is cleared. A score equal to a
// stored one goes above it; one below all five changes nothing, asks for no
// name, and a key leaves the screen.
struct Ranking {
    uint32_t score;
    uint8_t start_lives;
    int rank;  // -1: none
};
class NewScore : public ScoreScreen, public ::testing::WithParamInterface<Ranking> {};

TEST_P(NewScore, IsEnteredWithItsName) {
    const Ranking& c = GetParam();
    std::ofstream(game.at(synth::kStateFile), std::ios::binary)
        << synth::ended_game_state_bytes(c.score, c.start_lives);
    GameRun r;
    r.seconds = 5;
    r.run = {"sel", "k", "b"};
    r.env = {"QX_TRACE_EXEC=1"};
    r.keys = {"1.5:Z~0.03", "1.7:E~0.03", "1.9:D~0.03", "2.1:ENTER~0.03"};
    r.shots = {1.3, 2.6};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    std::vector<Entry> want;
    for (int i = 0; i < 5; ++i) want.push_back({50000u - 10000u * static_cast<uint32_t>(i), kNames[i], 3});
    if (c.rank >= 0) {
        want.insert(want.begin() + c.rank, Entry{c.score, "zed", c.start_lives});
        want.pop_back();
    }
    const std::vector<Entry> got = read_table(slurp(game.at(synth::kScoreFile)));
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i].score, want[i].score) << "entry " << i;
        EXPECT_EQ(got[i].name, want[i].name) << "entry " << i;
        EXPECT_EQ(got[i].lives, want[i].lives) << "entry " << i;
    }
    const std::string state = slurp(game.at(synth::kStateFile));
    ASSERT_EQ(state.size(), 24u);
    EXPECT_EQ(state.substr(5, 4), std::string(4, '\0')) << "the score is cleared";

    // With no entry, the first key leaves the screen (to the intro, the
    // list of a key); with one, the name entry takes the keys.
    const std::vector<std::string> runs = exec_lines(o.err);
    ASSERT_GE(runs.size(), 2u) << o.err;
    if (c.rank < 0) {
        EXPECT_EQ(runs[1], "QVX.EXE r r P");
    }

    // On screen: before the name, the new row with an empty name (its
    // name field under the entry's cursor); after it, the row written
    // again with the name over it.
    const Shot before = shot(0), after = shot(1);
    ASSERT_TRUE(before.ok() && after.ok());
    for (int i = 0; i < 5; ++i) {
        const Entry& e = want[static_cast<size_t>(i)];
        const bool typed = i == c.rank;
        const std::u32string first = row_text(i + 1, e.score, typed ? "" : e.name, label(e.lives));
        EXPECT_EQ(text_differs(before, row(i, {typed ? first.substr(0, 14) : first})), "") << "row " << i;
        if (c.rank < 0) continue;
        const std::u32string name_row = row_text(i + 1, e.score, e.name, nullptr).substr(0, 14 + e.name.size());
        EXPECT_EQ(text_differs(after, typed ? row(i, {first, name_row}) : row(i, {first})), "") << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranks, NewScore,
                         ::testing::Values(Ranking{35000, 5, 2}, Ranking{50000, 1, 0}, Ranking{10000, 3, 4},
                                           Ranking{9999, 1, -1}),
                         [](const ::testing::TestParamInfo<Ranking>& i) {
                             return i.param.rank < 0 ? std::string("None") : "Rank" + std::to_string(i.param.rank);
                         });

}  // namespace
}  // namespace qxe2e
