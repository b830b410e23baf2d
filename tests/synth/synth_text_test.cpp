// The synthetic Korean text and the select program's high-score screen
// data: Johab codes of known syllables, the renderer's glyph tables, and the
// words, labels and formats in the select program's image.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/blit/module_segs.h"
#include "tests/support/synth_game.h"

namespace {

TEST(SynthText, JohabCodesOfKnownSyllables) {
    // Han-geul, a syllable without a final, and ASCII between them.
    EXPECT_EQ(synth::johab(U"\uD55C\uAE00"), std::string("\xD0\x65\x8B\x69", 4));
    EXPECT_EQ(synth::johab(U"A\uCD08b"), std::string("A\xC1\xA1"
                                                     "b",
                                                     4));            // cho: no final (code 1)
    EXPECT_EQ(synth::johab(U"\uAC00"), std::string("\x88\x61", 2));  // ga: the first syllable
}

// Each class's table numbers the glyphs of a set 0 to n-1, one number per
// code that stands for a jamo, in code order; the fill codes and the codes
// that stand for nothing are 0.
TEST(SynthText, JamoTablesNumberEveryGlyphOnce) {
    const struct {
        int cls, glyphs;
        std::set<int> codes;
    } cases[] = {
        {0, 19, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {1, 21, {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29}},
        {2, 27, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
    };
    for (const auto& c : cases) {
        const std::string t = synth::jamo_glyph_table(c.cls);
        ASSERT_EQ(t.size(), 32u);
        int next = 0;
        for (int code = 0; code < 32; ++code) {
            EXPECT_EQ(static_cast<int>(t[static_cast<size_t>(code)]), c.codes.count(code) ? next++ : 0)
                << "class " << c.cls << " code " << code;
        }
        EXPECT_EQ(next, c.glyphs);
    }
}

// The high-score screen's words lead to the far data block (the table, the
// song and loop bytes, the playing flag, the input word, the pacing flag)
// and to the draw page record; its labels are Korean words of two
// syllables that end before the next place; the row formats leave 14
// columns before the name.
TEST(SynthText, HighScoreScreenData) {
    synth::ProgramImage sel{};
    for (const synth::ProgramImage& img : synth::program_images()) {
        if (std::string(img.program) == "sel") sel = img;
    }
    ASSERT_NE(sel.program, nullptr);
    const struct {
        uint16_t off, seg;
    } words[] = {{0x0CB2, 0x0DF2},        {0x0CDE, 0x0DF2},        {0x0CE0, 0x0DF2},
                 {0x0CE2, 0x0DF2},        {0x0CF2, 0x0DF2},        {0x0CF4, 0x0DF2},
                 {0x0CAC, blit_seg::sel}, {0x0CAE, blit_seg::sel}, {0x0CB0, blit_seg::sel}};
    for (const auto& w : words) {
        int found = 0;
        for (const synth::ImageWord& iw : sel.words) {
            if (iw.off != w.off) continue;
            ++found;
            EXPECT_EQ(iw.rel_seg, w.seg) << std::hex << w.off;
        }
        EXPECT_EQ(found, 1) << std::hex << w.off;
    }
    const struct {
        uint16_t off, end;
        std::string text;
    } texts[] = {{0x0CB4, 0x0CB9, synth::score_label(1)},
                 {0x0CB9, 0x0CC0, synth::score_label(3)},
                 {0x0CC0, 0x0CC5, synth::score_label(5)},
                 {0x0CC5, 0x0CDE, synth::score_row_format()},
                 {0x0CE4, 0x0CF2, synth::score_name_format()}};
    for (const auto& t : texts) {
        int found = 0;
        for (const synth::ImageString& s : sel.strings) {
            if (s.off != t.off) continue;
            ++found;
            EXPECT_EQ(s.text, t.text);
            EXPECT_LE(s.off + s.text.size() + 1, t.end) << std::hex << t.off;
        }
        EXPECT_EQ(found, 1) << std::hex << t.off;
    }
    for (uint8_t lives : {1, 3, 5}) {
        const std::string l = synth::score_label(lives);
        ASSERT_EQ(l.size(), 4u);
        EXPECT_GE(static_cast<uint8_t>(l[0]), 0x80);
        EXPECT_GE(static_cast<uint8_t>(l[2]), 0x80);
    }
    char row[64];
    std::snprintf(row, sizeof row, "%d%10ld   %s", 1, 500000L, "NAME");
    EXPECT_EQ(std::string(row).find("NAME"), 14u);
}

}  // namespace
