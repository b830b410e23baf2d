// A small software renderer for the launcher: an 8x16 pixel font, text in
// three styles, rectangles, panels and themed push buttons, drawn into a
// plain buffer of 0xAARRGGBB pixels (row y starts at element y * width).
// Colours are stored as they are; nothing is blended, and drawing allocates
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Glyphs for the codes 32..126, 16 bytes each (one per row, bit 7 leftmost).
extern const uint8_t g_retro_font_ascii[95 * 16];
// Glyphs for U+00A0..U+00FF in the same layout, for names in UTF-8.
extern const uint8_t g_retro_font_latin1[96 * 16];

// Button colours: fill, border, label for normal, hover and pressed.
struct ButtonTheme {
    uint32_t normal_fill, normal_border, normal_label;
    uint32_t hover_fill, hover_border, hover_label;
    uint32_t pressed_fill, pressed_border, pressed_label;
};
extern const ButtonTheme g_btn_default;  // blue
extern const ButtonTheme g_theme;        // the launcher's green
extern ButtonTheme g_btn;                // current theme, starts as g_btn_default

// A glyph is drawn whole or not at all. bg 0 leaves unset pixels alone.
void retro_draw_char(uint32_t* pixels, int width, int height, int x, int y, char ch, uint32_t fg, uint32_t bg);
// Glyph by glyph, 8 pixels apart; a newline starts a line 18 pixels lower.
void retro_draw_text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg, uint32_t bg);
// The text over a copy of itself one pixel right and down in the shadow colour.
void retro_draw_text_shadow(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                            uint32_t shadow);
// Double size (16x32 cells) with a two-pixel shadow (0 = none); no line breaks.
void retro_draw_text_2x(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                        uint32_t shadow);
void retro_fill_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// Filled rectangle with a one-pixel outline.
void retro_draw_panel(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t border,
                      uint32_t fill);
// A panel in the current theme's colours with its label centred; pressed wins over hover.
void retro_draw_button(uint32_t* pixels, int width, int height, int x, int y, int w, int h, const char* label,
                       int hover, int pressed);
// Decodes the UTF-8 character at *p and moves *p past it. A byte that does
// not begin a well-formed character (overlong, surrogate, cut short) is taken
// alone and gives U+FFFD. *p must not point at the terminating zero.
uint32_t retro_utf8_next(const char** p);
// The number of characters retro_draw_utf8 draws for text.
size_t retro_utf8_length(const char* text);
// The characters of text after the first skip ones (a pointer into text).
const char* retro_utf8_skip(const char* text, size_t skip);
// text shown by its end in at most max characters: itself when it fits, else
// "..." and its last max - 3 characters.
std::string retro_utf8_tail(const char* text, size_t max);
// One line of UTF-8 text, one 8x16 cell a character like retro_draw_text:
// U+0020..U+007E and U+00A0..U+00FF with their glyphs, any other character
// (control characters and malformed bytes among them) as "?".
void retro_draw_utf8(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg, uint32_t bg);
// Installs a theme, or g_btn_default for null.
void retro_set_button_theme(const ButtonTheme* theme);
