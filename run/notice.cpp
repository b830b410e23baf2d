#include "run/notice.h"

#include <algorithm>
#include <string>

#include "host/platform.h"
#include "host/sdl_video.h"
#include "launcher/retro.h"

namespace {

constexpr int kPanelX = 4;
constexpr int kPanelW = kHostNoticeW - 2 * kPanelX;
constexpr int kTextX = kPanelX + 8;
constexpr int kTextTop = 6;  // and below the last line's glyphs
constexpr int kLineRows = 18;
constexpr int kGlyphRows = 16;
constexpr uint32_t kFrame = 0xFFFF7A4A;   // the launcher's warning colour
constexpr uint32_t kGround = 0xE0060C10;  // the game shows through a little
constexpr uint32_t kText = 0xFFFFFFFF;

static_assert(kTextX + 8 * kNoticeColumns <= kPanelX + kPanelW - 8, "the text stays inside the frame");
constexpr int kMostRows = 2 * kTextTop + (kNoticeLines - 1) * kLineRows + kGlyphRows;
static_assert(2 * kMostRows + kHostNoticeGap <= kHostNoticeBottom - kHostNoticeTop,
              "two panels fit one below the other between a stage's status rows");

}  // namespace

int qx_draw_notice(const char* text, uint32_t* pixels) {
    const std::string shown = sdl_box_layout(text, kNoticeColumns, kNoticeLines);
    int lines = 1;
    for (const char c : shown) lines += c == '\n';
    const int rows = 2 * kTextTop + (lines - 1) * kLineRows + kGlyphRows;
    // A frame two pixels wide: a window of the game's own size shows every other row.
    retro_draw_panel(pixels, kHostNoticeW, kHostNoticeH, kPanelX, 0, kPanelW, rows, kFrame, kFrame);
    retro_draw_panel(pixels, kHostNoticeW, kHostNoticeH, kPanelX + 1, 1, kPanelW - 2, rows - 2, kFrame, kGround);
    int y = kTextTop;
    for (size_t at = 0; at <= shown.size(); y += kLineRows) {
        size_t end = shown.find('\n', at);
        if (end == std::string::npos) end = shown.size();
        retro_draw_utf8(pixels, kHostNoticeW, kHostNoticeH, kTextX, y, shown.substr(at, end - at).c_str(), kText, 0);
        at = end + 1;
    }
    return rows;
}

std::string qx_notice_with_path(const std::string& text, const std::string& path) {
    const std::string wrapped = sdl_wrap_text(text.c_str(), kNoticeColumns);
    const size_t at = text.rfind(path);
    if (1 + std::count(wrapped.begin(), wrapped.end(), '\n') <= kNoticeLines || path.empty() ||
        at == std::string::npos) {
        return text;
    }
    std::string out = text.substr(0, at);
    out += sdl_path_shortened(path, kNoticeColumns);
    out.append(text, at + path.size());
    return out;
}
