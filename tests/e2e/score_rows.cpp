// The rows of the high-score table as the screen draws them, composed from
// the font file's glyphs, and the table file's entries.
#include "tests/e2e/score_rows.h"

#include <algorithm>

namespace qxe2e {

namespace {

// The font file: 95 glyphs of 8x8, 95 of 8x16 (codes 32 to 126), then the
// jamo: 8 sets of 19 initial consonants, 2 sets of 21 vowels, 3 sets of 27
// final consonants, each glyph 16x16 in 32 bytes.
constexpr size_t kAscii16 = 760, kInitials = 2280, kVowels = kInitials + 8 * 19 * 32, kFinals = kVowels + 2 * 21 * 32;

uint16_t jamo_row(const std::string& font, size_t glyph_at, size_t row) {
    return static_cast<uint16_t>(static_cast<uint8_t>(font.at(glyph_at + 2 * row)) << 8 |
                                 static_cast<uint8_t>(font.at(glyph_at + 2 * row + 1)));
}

}  // namespace

Glyph ascii16(const std::string& font, char c) {
    Glyph g{8, {}};
    for (size_t row = 0; row < 16; ++row) {
        g.rows.push_back(static_cast<uint8_t>(font.at(kAscii16 + static_cast<size_t>(c - 32) * 16 + row)));
    }
    return g;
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

std::vector<Glyph> line_glyphs(const std::string& font, const std::u32string& text) {
    std::vector<Glyph> out;
    for (const char32_t c : text) out.push_back(c < 0x80 ? ascii16(font, static_cast<char>(c)) : syllable(font, c));
    return out;
}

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

const char32_t* label(uint8_t start_lives) {
    return start_lives == 1   ? U"\uC0C1\uAE09"
           : start_lives == 3 ? U"\uC911\uAE09"
                              : U"\uCD08\uAE09";  // sang/jung/cho-geup
}

Ink table_row(const std::string& font, int i, std::initializer_list<std::u32string> texts) {
    Ink ink(kRowX, kRowY + kRowStep * i);
    for (const std::u32string& t : texts) ink.draw(line_glyphs(font, t));
    return ink;
}

}  // namespace qxe2e
