// The high-score table as the select program's screen draws it, for the
// tests that read it from a screenshot: glyphs taken from the font file and
// composed as the game composes them, the rows' text and where they stand;
// and the entries of the table file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {

// A glyph as rows of bits, the leftmost pixel in the highest bit.
struct Glyph {
    int w = 0;
    std::vector<uint16_t> rows;
    bool at(int x, int y) const { return (rows[static_cast<size_t>(y)] >> (w - 1 - x)) & 1; }
};

// The 8x16 glyph of an ASCII character of the font file.
Glyph ascii16(const std::string& font, char c);
// A precomposed Korean syllable as the game composes it from the font's jamo.
Glyph syllable(const std::string& font, char32_t c);
// A line of text as the game draws it: ASCII 8 pixels wide, syllables 16.
std::vector<Glyph> line_glyphs(const std::string& font, const std::u32string& text);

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
std::string text_differs(const Shot& s, const Ink& ink);

// An entry of the table file: 17 bytes of score, name and starting lives.
struct Entry {
    uint32_t score;
    std::string name;
    uint8_t lives;
};
std::vector<Entry> read_table(const std::string& bytes);

// A row of the table as the screen's format writes it: rank, the score
// times ten in ten columns, three spaces, the name in eleven, the label.
std::u32string row_text(int rank, uint32_t score, const std::string& name, const char32_t* label);
// Where row i (from 0) of the table is drawn: (kRowX, kRowY + kRowStep * i).
inline constexpr int kRowX = 20, kRowY = 40, kRowStep = 28;
// The label of an entry's starting lives, in Korean.
const char32_t* label(uint8_t start_lives);
// Row i of the table drawn over itself: each text in turn, in the glyphs of
// the font file's bytes.
Ink table_row(const std::string& font, int i, std::initializer_list<std::u32string> texts);

}  // namespace qxe2e
