// The launcher's pixel-font renderer: the font, glyph placement and clipping,
// the text styles, rectangles, panels and themed buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/retro.h"

namespace {

constexpr uint32_t kBack = 0x12345678, kGuard = 0xDEADBEEF;
constexpr uint32_t kFg = 0xFFFFFFFF, kBg = 0xFF000000, kShadow = 0xFF202020;

// A pixel buffer with guard words behind it, which no drawing may touch.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_) + 64, kBack) {
        std::fill(px.begin() + w * h, px.end(), kGuard);
    }
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
    uint32_t* data() { return px.data(); }
    bool guard_intact() const {
        for (size_t i = static_cast<size_t>(w * h); i < px.size(); ++i) {
            if (px[i] != kGuard) return false;
        }
        return true;
    }
    int count(uint32_t c) const {
        int n = 0;
        for (int i = 0; i < w * h; ++i) n += px[static_cast<size_t>(i)] == c;
        return n;
    }
};

bool glyph_bit(char ch, int row, int col) {
    const auto c = static_cast<unsigned char>(ch);
    const int g = (c >= 32 && c <= 126) ? c - 32 : 0;
    return g_retro_font_ascii[g * 16 + row] & (0x80 >> col);
}

TEST(RetroFont, CheckRows) {
    const struct {
        char ch;
        uint8_t rows[16];
    } cases[] = {
        {' ', {0}},
        {'A', {0x30, 0x30, 0x78, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xFC, 0xFC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00, 0x00}},
        {'0', {0x7C, 0x7C, 0xC6, 0xC6, 0xCE, 0xCE, 0xDE, 0xDE, 0xF6, 0xF6, 0xE6, 0xE6, 0x7C, 0x7C, 0x00, 0x00}},
        {'g', {0x00, 0x00, 0x00, 0x00, 0x76, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x7C, 0x0C, 0x0C, 0xF8, 0xF8}},
        {'|', {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::memcmp(g_retro_font_ascii + (c.ch - 32) * 16, c.rows, 16), 0) << c.ch;
    }
}

TEST(RetroFont, MatchesThePublicDomainTable) {
    const char* shared = std::getenv("QX_SHARED_DIR");
    std::ifstream in(std::string(shared ? shared : "../shared") + "/data/font8x8_basic.txt");
    if (!in) GTEST_SKIP() << "font8x8_basic.txt not found beside the repository";
    int glyphs = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("U+", 0) != 0) continue;
        std::istringstream ls(line.substr(2));
        unsigned code;
        ls >> std::hex >> code;
        ASSERT_GE(code, 32u);
        ASSERT_LE(code, 126u);
        for (int r = 0; r < 8; ++r) {
            unsigned b;
            ls >> std::hex >> b;
            uint8_t m = 0;  // mirrored: the source's bit 0 is the leftmost pixel
            for (int k = 0; k < 8; ++k) m |= static_cast<uint8_t>(((b >> k) & 1) << (7 - k));
            EXPECT_EQ(g_retro_font_ascii[(code - 32) * 16 + 2 * r], m) << code << " row " << r;
            EXPECT_EQ(g_retro_font_ascii[(code - 32) * 16 + 2 * r + 1], m) << code << " row " << r;
        }
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 95);
}

// The Latin-1 glyphs, by their place in the table (one a line in code order,
// as the generator takes them); codes past its end are drawn as "?".
TEST(RetroFont, MatchesThePublicDomainLatin1Table) {
    const char* shared = std::getenv("QX_SHARED_DIR");
    std::ifstream in(std::string(shared ? shared : "../shared") + "/data/font8x8_latin1.txt");
    if (!in) GTEST_SKIP() << "font8x8_latin1.txt not found beside the repository";
    unsigned code = 0xA0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("U+", 0) != 0) continue;
        std::istringstream ls(line.substr(7));
        ASSERT_LE(code, 0xFFu);
        for (int r = 0; r < 8; ++r) {
            unsigned b;
            ls >> std::hex >> b;
            uint8_t m = 0;
            for (int k = 0; k < 8; ++k) m |= static_cast<uint8_t>(((b >> k) & 1) << (7 - k));
            EXPECT_EQ(g_retro_font_latin1[(code - 0xA0) * 16 + 2 * r], m) << code << " row " << r;
            EXPECT_EQ(g_retro_font_latin1[(code - 0xA0) * 16 + 2 * r + 1], m) << code << " row " << r;
        }
        ++code;
    }
    for (; code <= 0xFF; ++code) {
        EXPECT_EQ(std::memcmp(g_retro_font_latin1 + (code - 0xA0) * 16, g_retro_font_ascii + ('?' - 32) * 16, 16), 0)
            << code;
    }
}

TEST(RetroDraw, GlyphIsDrawnWholeOrNotAtAll) {
    Canvas c(40, 40);
    retro_draw_char(c.data(), c.w, c.h, c.w - 7, 0, 'A', kFg, kBg);
    retro_draw_char(c.data(), c.w, c.h, -1, 0, 'A', kFg, kBg);
    retro_draw_char(c.data(), c.w, c.h, 0, c.h - 15, 'A', kFg, kBg);
    EXPECT_EQ(c.count(kBack), c.w * c.h);
    retro_draw_char(c.data(), c.w, c.h, c.w - 8, c.h - 16, 'A', kFg, kBg);
    EXPECT_EQ(c.count(kBack), c.w * c.h - 128);
    EXPECT_TRUE(c.guard_intact());
}

TEST(RetroDraw, BackgroundZeroKeepsUnsetPixels) {
    Canvas c(16, 16);
    retro_draw_char(c.data(), c.w, c.h, 0, 0, 'A', kFg, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, y), glyph_bit('A', y, x) ? kFg : kBack) << x << "," << y;
    }
    retro_draw_char(c.data(), c.w, c.h, 8, 0, 'A', kFg, kBg);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(8 + x, y), glyph_bit('A', y, x) ? kFg : kBg);
    }
}

TEST(RetroDraw, OtherBytesAreBlankCells) {
    for (char ch : {'\x7F', '\xC8', '\t', '\x1F'}) {
        Canvas c(8, 16);
        retro_draw_char(c.data(), c.w, c.h, 0, 0, ch, kFg, kBg);
        EXPECT_EQ(c.count(kBg), 128) << int(static_cast<unsigned char>(ch));
    }
    Canvas c(48, 16);
    retro_draw_text(c.data(), c.w, c.h, 0, 0,
                    "A\x7F"
                    "B",
                    kFg, kBg);
    for (int y = 0; y < 16; ++y) {
        for (int x = 8; x < 16; ++x) EXPECT_EQ(c.at(x, y), kBg);
    }
    EXPECT_EQ(c.at(16 + 7, 15), kBg);
    EXPECT_EQ(c.count(kBack), 48 * 16 - 3 * 128);
}

TEST(RetroDraw, TextLinesAndSkippedGlyphs) {
    Canvas c(64, 80);
    retro_draw_text(c.data(), c.w, c.h, 30, 40, "A\nB", kFg, kBg);
    EXPECT_EQ(c.at(30 + 2, 40 + 0), glyph_bit('A', 0, 2) ? kFg : kBg);
    EXPECT_EQ(c.at(30, 58 + 15), glyph_bit('B', 15, 0) ? kFg : kBg);
    EXPECT_EQ(c.count(kBack), 64 * 80 - 2 * 128);

    // The glyph that would cross the right edge is skipped; the pen moves on.
    Canvas d(20, 16);
    retro_draw_text(d.data(), d.w, d.h, 0, 0, "ABC", kFg, kBg);
    EXPECT_EQ(d.count(kBack), 20 * 16 - 2 * 128);
    retro_draw_text(d.data(), d.w, d.h, 0, 0, nullptr, kFg, kBg);
    EXPECT_TRUE(d.guard_intact());
}

TEST(RetroDraw, ShadowLiesOneRightAndDown) {
    Canvas c(40, 40);
    retro_draw_text_shadow(c.data(), c.w, c.h, 10, 10, "X", kFg, kShadow);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const bool text = x >= 10 && x < 18 && y >= 10 && y < 26 && glyph_bit('X', y - 10, x - 10);
            const bool shadow = x >= 11 && x < 19 && y >= 11 && y < 27 && glyph_bit('X', y - 11, x - 11) && !text;
            EXPECT_EQ(c.at(x, y), text ? kFg : shadow ? kShadow : kBack) << x << "," << y;
        }
    }
}

TEST(RetroDraw, DoubleSize) {
    Canvas c(40, 40);
    retro_draw_text_2x(c.data(), c.w, c.h, 0, 0, "\n", kFg, kShadow);  // no line break: a blank glyph
    EXPECT_EQ(c.count(kBack), 40 * 40);

    retro_draw_text_2x(c.data(), c.w, c.h, 2, 3, "A", kFg, 0);
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 8; ++col) {
            const uint32_t want = glyph_bit('A', r, col) ? kFg : kBack;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(c.at(2 + 2 * col + k % 2, 3 + 2 * r + k / 2), want);
        }
    }
    EXPECT_EQ(c.count(kShadow), 0);

    // With a shadow, every text block ends on top; blocks leaving the buffer are skipped alone.
    Canvas d(21, 40);
    retro_draw_text_2x(d.data(), d.w, d.h, 4, 0, "A", kFg, kShadow);
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 8; ++col) {
            const int bx = 4 + 2 * col, by = 2 * r;
            if (bx + 1 < d.w && glyph_bit('A', r, col)) {
                EXPECT_EQ(d.at(bx, by), kFg);
            }
        }
    }
    EXPECT_GT(d.count(kShadow), 0);
    EXPECT_EQ(d.at(20, 12), kBack) << "a block that would reach x = 21 is not cut in half";
    EXPECT_TRUE(d.guard_intact());
}

TEST(RetroDraw, FillIsClipped) {
    Canvas c(10, 10);
    retro_fill_rect(c.data(), c.w, c.h, -3, -2, 5, 4, kFg);
    EXPECT_EQ(c.count(kFg), 2 * 2);
    EXPECT_EQ(c.at(1, 1), kFg);
    retro_fill_rect(c.data(), c.w, c.h, 8, 8, 100, 100, kBg);
    EXPECT_EQ(c.count(kBg), 4);
    retro_fill_rect(c.data(), c.w, c.h, 3, 3, 0, 5, kShadow);
    retro_fill_rect(c.data(), c.w, c.h, 3, 3, 5, -1, kShadow);
    EXPECT_EQ(c.count(kShadow), 0);
    EXPECT_TRUE(c.guard_intact());
}

TEST(RetroDraw, Panels) {
    Canvas c(10, 10);
    retro_draw_panel(c.data(), c.w, c.h, 2, 2, 1, 5, kFg, kBg);
    EXPECT_EQ(c.count(kFg), 5);
    EXPECT_EQ(c.count(kBg), 0);

    Canvas d(10, 10);
    retro_draw_panel(d.data(), d.w, d.h, 5, -2, 8, 6, kFg, 0);  // a fill of 0 is written too
    EXPECT_EQ(d.count(0), 4 * 3);        // the fill's visible part inside the outline: x 6..9, y 0..2
    EXPECT_EQ(d.count(kFg), 5 + 4 - 1);  // the bottom row and the left column; the rest lies outside
    EXPECT_EQ(d.at(5, 3), kFg);
    EXPECT_EQ(d.at(9, 3), kFg);
    EXPECT_TRUE(d.guard_intact());
}

TEST(RetroDraw, ButtonsUseTheTheme) {
    retro_set_button_theme(&g_theme);
    Canvas c(60, 30);
    retro_draw_button(c.data(), c.w, c.h, 10, 5, 40, 20, "ABCD", 0, 0);
    EXPECT_EQ(c.at(10, 5), g_theme.normal_border);
    EXPECT_EQ(c.at(11, 6), g_theme.normal_fill);
    // The label starts at (x + 4, y + 2).
    for (int r = 0; r < 16; ++r) {
        for (int col = 0; col < 8; ++col) {
            if (glyph_bit('A', r, col)) {
                EXPECT_EQ(c.at(14 + col, 7 + r), g_theme.normal_label);
            }
        }
    }
    retro_draw_button(c.data(), c.w, c.h, 10, 5, 40, 20, "ABCD", 1, 0);
    EXPECT_EQ(c.at(10, 5), g_theme.hover_border);
    retro_draw_button(c.data(), c.w, c.h, 10, 5, 40, 20, "ABCD", 1, 1);
    EXPECT_EQ(c.at(10, 5), g_theme.pressed_border);
    EXPECT_EQ(c.at(11, 6), g_theme.pressed_fill);

    // A label wider than its button starts left of it; what leaves the buffer is skipped.
    Canvas d(30, 20);
    retro_draw_button(d.data(), d.w, d.h, 0, 0, 20, 20, "WIDE LABEL", 0, 0);
    EXPECT_TRUE(d.guard_intact());

    retro_set_button_theme(nullptr);
    EXPECT_EQ(std::memcmp(&g_btn, &g_btn_default, sizeof g_btn), 0);
    EXPECT_EQ(g_btn.hover_border, 0xFF00FFFFu);
}

TEST(RetroUtf8, Decoding) {
    const struct {
        const char* text;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"A\xC3\x9C"
         "b",
         {'A', 0xDC, 'b'}},
        {"\xE3\x82\xB2\xF0\x9F\x98\x80", {0x30B2, 0x1F600}},
        {"\xC0\x80"
         "x",
         {0xFFFD, 0xFFFD, 'x'}},                                 // overlong
        {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},              // overlong in three bytes
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
        {"\xE3\x82", {0xFFFD, 0xFFFD}},                          // cut short at the end
        {"\x80"
         "a",
         {0xFFFD, 'a'}},  // a stray continuation byte
        {"\xC3"
         "a",
         {0xFFFD, 'a'}},
        {"\xFF", {0xFFFD}},
    };
    for (const auto& t : cases) {
        std::vector<uint32_t> got;
        for (const char* p = t.text; *p;) got.push_back(retro_utf8_next(&p));
        EXPECT_EQ(got, t.codes) << t.text;
        EXPECT_EQ(retro_utf8_length(t.text), t.codes.size());
    }
    EXPECT_STREQ(retro_utf8_skip("\xC3\x9C"
                                 "ber",
                                 2),
                 "er");
    EXPECT_STREQ(retro_utf8_skip("ab", 5), "");
}

TEST(RetroUtf8, Drawing) {
    // ASCII as retro_draw_text draws it; Latin-1 from its table; anything
    // else, a tab or a malformed byte among them, as "?"; one cell each.
    Canvas a(80, 16), b(80, 16);
    retro_draw_utf8(a.data(), a.w, a.h, 0, 0, "a\xC3\xA9\t\xE3\x82\xB2\x80z", 0xFFFFFFFF, 0xFF000000);
    retro_draw_text(b.data(), b.w, b.h, 0, 0, "a ???z", 0xFFFFFFFF, 0xFF000000);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            if (x >= 8 && x < 16) {
                const uint8_t row = g_retro_font_latin1[(0xE9 - 0xA0) * 16 + y];
                EXPECT_EQ(a.at(x, y), (row & (0x80 >> (x - 8))) ? 0xFFFFFFFFu : 0xFF000000u);
            } else {
                EXPECT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(a.guard_intact());
    // The Latin-1 glyphs are the table's rows, mirrored and doubled: U+00C4.
    const uint8_t want[8] = {0x63, 0x1C, 0x36, 0x63, 0x7F, 0x63, 0x63, 0x00};
    for (int r = 0; r < 8; ++r) {
        uint8_t mirrored = 0;
        for (int bit = 0; bit < 8; ++bit) mirrored |= ((want[r] >> bit) & 1) << (7 - bit);
        EXPECT_EQ(g_retro_font_latin1[(0xC4 - 0xA0) * 16 + 2 * r], mirrored) << r;
        EXPECT_EQ(g_retro_font_latin1[(0xC4 - 0xA0) * 16 + 2 * r + 1], mirrored) << r;
    }
}

}  // namespace
