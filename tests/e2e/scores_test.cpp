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
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// --- glyphs from the font file ---------------------------------------------------

// A glyph as rows of bits, the leftmost pixel in the highest bit.
struct Glyph {
    int w = 0;
    std::vector<uint16_t> rows;
    bool at(int x, int y) const { return (rows[static_cast<size_t>(y)] >> (w - 1 - x)) & 1; }
};

// The font file: 95 glyphs of 8x8, 95 of 8x16 (codes 32 to 126), then the
// jamo: 8 sets of 19 initial consonants, 2 sets of 21 vowels, 3 sets of 27
// final consonants, each glyph 16x16 in 32 bytes.
constexpr size_t kAscii16 = 760, kInitials = 2280, kVowels = kInitials + 8 * 19 * 32, kFinals = kVowels + 2 * 21 * 32;

Glyph ascii16(const std::string& font, char c) {
    Glyph g{8, {}};
    for (size_t row = 0; row < 16; ++row) {
        g.rows.push_back(static_cast<uint8_t>(font.at(kAscii16 + static_cast<size_t>(c - 32) * 16 + row)));
    }
    return g;
}

uint16_t jamo_row(const std::string& font, size_t glyph_at, size_t row) {
    return static_cast<uint16_t>(static_cast<uint8_t>(font.at(glyph_at + 2 * row)) << 8 |
                                 static_cast<uint8_t>(font.at(glyph_at + 2 * row + 1)));
}

// A precomposed syllable (U+AC00 + (L * 21 + V) * 28 + T) as the game
// composes it: the initial's glyph from the set its vowel and the presence
// of a final choose, the vowel's from set 0 (open) or 1 (closed), the
// final's from the set its vowel chooses, the three ORed.
Glyph syllable(const std::string& font, char32_t c) {
    const uint32_t s = c - 0xAC00, l = s / (21 * 28), v = s / 28 % 21, t = s % 28;
    const bool closed = t != 0;
    // Vowel groups: horizontal-free, o-like, u-like, compound with a bar,
    // compound with a u.
    const auto group = [v]() -> int {
        switch (v) {
            case 8:
            case 12:
            case 18:
                return 1;  // o yo eu
            case 13:
            case 17:
                return 2;  // u yu
            case 9:
            case 10:
            case 11:
            case 19:
                return 3;  // wa wae oe ui
            case 14:
            case 15:
            case 16:
                return 4;  // wo we wi
            default:
                return 0;  // a ae ya yae eo e yeo ye i
        }
    }();
    const size_t initial_set = closed ? (group == 0 ? 5 : group <= 2 ? 6 : 7) : static_cast<size_t>(group);
    const size_t final_set = (v == 0 || v == 2 || v == 9)                           ? 0
                             : (v == 8 || v == 12 || v == 13 || v == 17 || v == 18) ? 2
                                                                                    : 1;
    Glyph g{16, std::vector<uint16_t>(16, 0)};
    for (size_t row = 0; row < 16; ++row) {
        g.rows[row] |= jamo_row(font, kInitials + (initial_set * 19 + l) * 32, row);
        g.rows[row] |= jamo_row(font, kVowels + ((closed ? 1 : 0) * 21 + v) * 32, row);
        if (closed) g.rows[row] |= jamo_row(font, kFinals + (final_set * 27 + t - 1) * 32, row);
    }
    return g;
}

// A line of text as the game draws it: ASCII 8 pixels wide, syllables 16.
std::vector<Glyph> line_glyphs(const std::string& font, const std::u32string& text) {
    std::vector<Glyph> out;
    for (const char32_t c : text) out.push_back(c < 0x80 ? ascii16(font, static_cast<char>(c)) : syllable(font, c));
    return out;
}

// Lines of text drawn at (x, y) in one colour, one over another, over
// whatever lay below: where the ink falls.
struct Ink {
    int x, y, w = 0;
    std::vector<std::vector<bool>> at;  // [row][column]
    Ink(int x0, int y0) : x(x0), y(y0), at(16) {}
    void draw(const std::vector<Glyph>& glyphs) {
        int gx = 0;
        for (const Glyph& g : glyphs) {
            for (auto& row : at) row.resize(static_cast<size_t>(std::max<int>(static_cast<int>(row.size()), gx + g.w)));
            for (int row = 0; row < 16; ++row) {
                for (int col = 0; col < g.w; ++col) {
                    if (g.at(col, row)) at[static_cast<size_t>(row)][static_cast<size_t>(gx + col)] = true;
                }
            }
            gx += g.w;
        }
        w = std::max(w, gx);
    }
};

// How the shot differs from the ink: "" when every ink pixel has one
// colour and no other pixel of the text's cells has it, else where the
// first difference lies.
std::string text_differs(const Shot& s, const Ink& ink) {
    uint32_t colour = 0xFFFFFFFFu;
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < static_cast<int>(ink.at[static_cast<size_t>(row)].size()); ++col) {
                const bool on = ink.at[static_cast<size_t>(row)][static_cast<size_t>(col)];
                const uint32_t p = s.pixel(ink.x + col, ink.y + row);
                const std::string where = std::to_string(ink.x + col) + "," + std::to_string(ink.y + row);
                if (pass == 0 && on) {
                    if (colour == 0xFFFFFFFFu) colour = p;
                    if (p != colour) return "an ink pixel of another colour at " + where;
                } else if (pass == 1 && !on && p == colour) {
                    return "a pixel outside the glyphs in the ink's colour at " + where;
                }
            }
        }
    }
    return colour == 0xFFFFFFFFu ? "no ink" : "";
}

// --- the score table --------------------------------------------------------------

struct Entry {
    uint32_t score;
    std::string name;
    uint8_t lives;
};

std::vector<Entry> read_table(const std::string& bytes) {
    std::vector<Entry> out;
    for (size_t at = 0; at + 17 <= bytes.size(); at += 17) {
        Entry e{0, "", 0};
        for (size_t b = 0; b < 4; ++b) e.score |= uint32_t{static_cast<uint8_t>(bytes[at + b])} << (8 * b);
        e.name = std::string(bytes.c_str() + at + 4);
        e.name.resize(std::min<size_t>(e.name.size(), 12));
        e.lives = static_cast<uint8_t>(bytes[at + 16]);
        out.push_back(e);
    }
    return out;
}

// A row of the table as the screen's format writes it: rank, the score
// times ten in ten columns, three spaces, the name in eleven, the label.
std::u32string row_text(int rank, uint32_t score, const std::string& name, const char32_t* label) {
    std::string head = std::to_string(rank);
    const std::string shown = std::to_string(uint64_t{score} * 10);
    head += std::string(10 - shown.size(), ' ') + shown + "   " + name;
    head.resize(14 + 11, ' ');
    head += ' ';
    std::u32string out(head.begin(), head.end());
    if (label) out += label;
    return out;
}

constexpr int kRowX = 20, kRowY = 40, kRowStep = 28;

const char* const kNames[5] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
const char32_t* label(uint8_t start_lives) {
    return start_lives == 1   ? U"\uC0C1\uAE09"
           : start_lives == 3 ? U"\uC911\uAE09"
                              : U"\uCD08\uAE09";  // sang/jung/cho-geup
}

class ScoreScreen : public E2eTest {
protected:
    std::string font() const { return slurp(game.at(synth::kFontFile)); }
    // Row i of the table drawn over itself: each text in turn.
    Ink row(int i, std::initializer_list<std::u32string> texts) const {
        Ink ink(kRowX, kRowY + kRowStep * i);
        const std::string f = font();
        for (const std::u32string& t : texts) ink.draw(line_glyphs(f, t));
        return ink;
    }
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
