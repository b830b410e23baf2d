#include "launcher/retro.h"

#include <algorithm>
#include <cstring>

const ButtonTheme g_btn_default = {
    0xFF001122, 0xFF006699, 0xFF88CCEE,  // normal
    0xFF002244, 0xFF00FFFF, 0xFFFFFFFF,  // hover
    0xFF003366, 0xFFFFAA00, 0xFFFFFF00,  // pressed
};

const ButtonTheme g_theme = {
    0xFF0A2410, 0xFF2E8B3A, 0xFFA8E890,  // normal
    0xFF143A18, 0xFFFFE04A, 0xFFFFFFFF,  // hover
    0xFF2E5A0E, 0xFFFFC800, 0xFFFFF060,  // pressed
};

ButtonTheme g_btn = g_btn_default;

namespace {

const uint8_t* glyph(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return g_retro_font_ascii + (c >= 32 && c <= 126 ? c - 32 : 0) * 16;
}

bool inside(int width, int height, int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; }

// Both the plain and the shadowed text walk the string the same way.
void text_pass(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg, uint32_t bg) {
    int px = x, py = y;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            px = x;
            py += 18;
            continue;
        }
        retro_draw_char(pixels, width, height, px, py, *p, fg, bg);
        px += 8;
    }
}

// A 2x2 block, written only when it lies wholly inside the buffer.
void block(uint32_t* pixels, int width, int height, int x, int y, uint32_t colour) {
    if (!inside(width, height, x, y) || !inside(width, height, x + 1, y + 1)) return;
    uint32_t* p = pixels + static_cast<long>(y) * width + x;
    p[0] = p[1] = p[width] = p[width + 1] = colour;
}

}  // namespace

namespace {

// One glyph cell, drawn whole or not at all.
void draw_glyph(uint32_t* pixels, int width, int height, int x, int y, const uint8_t* g, uint32_t fg, uint32_t bg) {
    if (x < 0 || y < 0 || x > width - 8 || y > height - 16) return;
    for (int r = 0; r < 16; ++r) {
        uint32_t* row = pixels + static_cast<long>(y + r) * width + x;
        for (int c = 0; c < 8; ++c) {
            if (g[r] & (0x80 >> c)) {
                row[c] = fg;
            } else if (bg != 0) {
                row[c] = bg;
            }
        }
    }
}

const uint8_t* code_glyph(uint32_t cp) {
    if (cp >= 32 && cp <= 126) return g_retro_font_ascii + (cp - 32) * 16;
    if (cp >= 0xA0 && cp <= 0xFF) return g_retro_font_latin1 + (cp - 0xA0) * 16;
    return g_retro_font_ascii + ('?' - 32) * 16;
}

}  // namespace

uint32_t retro_utf8_next(const char** p) {
    const auto* s = reinterpret_cast<const unsigned char*>(*p);
    const unsigned char b = s[0];
    *p += 1;
    int more;
    uint32_t cp, min;
    if (b < 0x80) return b;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1, cp = b & 0x1Fu, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, cp = b & 0x0Fu, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, cp = b & 0x07u, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 1; i <= more; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0xFFFD;  // also stops at the terminating zero
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    *p += more;
    return cp;
}

size_t retro_utf8_length(const char* text) {
    size_t n = 0;
    for (const char* p = text; *p; ++n) retro_utf8_next(&p);
    return n;
}

const char* retro_utf8_skip(const char* text, size_t skip) {
    const char* p = text;
    for (size_t i = 0; i < skip && *p; ++i) retro_utf8_next(&p);
    return p;
}

std::string retro_utf8_tail(const char* text, size_t max) {
    const size_t n = retro_utf8_length(text);
    return n <= max ? std::string(text) : "..." + std::string(retro_utf8_skip(text, n - (max - 3)));
}

void retro_draw_utf8(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                     uint32_t bg) {
    if (!text) return;
    for (const char* p = text; *p; x += 8)
        draw_glyph(pixels, width, height, x, y, code_glyph(retro_utf8_next(&p)), fg, bg);
}

void retro_draw_char(uint32_t* pixels, int width, int height, int x, int y, char ch, uint32_t fg, uint32_t bg) {
    draw_glyph(pixels, width, height, x, y, glyph(ch), fg, bg);
}

void retro_draw_text(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                     uint32_t bg) {
    if (text) text_pass(pixels, width, height, x, y, text, fg, bg);
}

void retro_draw_text_shadow(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                            uint32_t shadow) {
    if (!text) return;
    text_pass(pixels, width, height, x + 1, y + 1, text, shadow, 0);
    text_pass(pixels, width, height, x, y, text, fg, 0);
}

void retro_draw_text_2x(uint32_t* pixels, int width, int height, int x, int y, const char* text, uint32_t fg,
                        uint32_t shadow) {
    if (!text) return;
    int pen = x;
    for (const char* p = text; *p; ++p, pen += 16) {
        const uint8_t* g = glyph(*p == '\n' ? ' ' : *p);
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 8; ++c) {
                if (!(g[r] & (0x80 >> c))) continue;
                const int bx = pen + 2 * c, by = y + 2 * r;
                if (shadow != 0) block(pixels, width, height, bx + 2, by + 2, shadow);
                block(pixels, width, height, bx, by, fg);
            }
        }
    }
}

void retro_fill_rect(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
    const long long x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const long long x1 = std::min<long long>(static_cast<long long>(x) + w, width);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + h, height);
    for (long long j = y0; j < y1; ++j) {
        uint32_t* row = pixels + j * width;
        for (long long i = x0; i < x1; ++i) row[i] = colour;
    }
}

void retro_draw_panel(uint32_t* pixels, int width, int height, int x, int y, int w, int h, uint32_t border,
                      uint32_t fill) {
    retro_fill_rect(pixels, width, height, x, y, w, h, fill);
    // The outline, each pixel only where it lies inside the buffer.
    const long long right = static_cast<long long>(x) + w - 1, bottom = static_cast<long long>(y) + h - 1;
    auto hline = [&](long long row) {
        if (row < 0 || row >= height) return;
        for (long long i = std::max<long long>(x, 0); i <= std::min<long long>(right, width - 1); ++i) {
            pixels[row * width + i] = border;
        }
    };
    auto vline = [&](long long col) {
        if (col < 0 || col >= width) return;
        for (long long j = std::max<long long>(y, 0); j <= std::min<long long>(bottom, height - 1); ++j) {
            pixels[j * width + col] = border;
        }
    };
    if (w > 0) {
        hline(y);
        hline(bottom);
    }
    if (h > 0) {
        vline(x);
        vline(right);
    }
}

void retro_draw_button(uint32_t* pixels, int width, int height, int x, int y, int w, int h, const char* label,
                       int hover, int pressed) {
    uint32_t fill = g_btn.normal_fill, border = g_btn.normal_border, text = g_btn.normal_label;
    if (pressed) {
        fill = g_btn.pressed_fill, border = g_btn.pressed_border, text = g_btn.pressed_label;
    } else if (hover) {
        fill = g_btn.hover_fill, border = g_btn.hover_border, text = g_btn.hover_label;
    }
    retro_draw_panel(pixels, width, height, x, y, w, h, border, fill);
    const int len = static_cast<int>(std::strlen(label));
    retro_draw_text_shadow(pixels, width, height, x + (w - 8 * len) / 2, y + (h - 16) / 2, label, text, 0xFF000000);
}

void retro_set_button_theme(const ButtonTheme* theme) { g_btn = theme ? *theme : g_btn_default; }
