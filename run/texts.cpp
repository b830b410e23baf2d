#include "run/texts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/switches.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "run/runner.h"
#include "run/startup.h"

// The English captions need the addresses of the Korean strings in the
// user's prolog and epilog images; none are known yet, so the table is
// empty and every string is drawn as stored.
static const TranslationRow kCaptions[] = {{nullptr, 0, 0, nullptr}};
const TranslationRow* g_qx_texts = kCaptions;

const TextHookRow g_text_hooks[3] = {
    {"prolog", 0x05A3, 0x06BC, 6},
    {"epilog", 0x06A8, 0x05DB, 6},
    {nullptr, 0, 0, 0},
};

const TextHookRow* g_th = nullptr;
const TranslationRow* g_tr_first = nullptr;
int32_t g_tr_n = 0;
uint16_t g_tr_seg = 0;
uint16_t g_tr_off[kMaxTranslations];

const char* const g_stage_names[kStages] = {
    "Outer Frontier", "Crystal Sea", "Rocky Wasteland", "Sky Fortress", "Enemy Homeworld",
};

// --- the caption hook -------------------------------------------------------------

void text_setup(const char* program) {
    g_th = nullptr;
    g_tr_n = 0;
    for (const TextHookRow* row = g_text_hooks; row->program; ++row) {
        if (std::strcmp(row->program, program) == 0) g_th = row;
    }
    int count = 0;
    uint32_t bytes = 0;
    g_tr_first = nullptr;
    for (const TranslationRow* row = g_qx_texts; row->program; ++row) {
        if (std::strcmp(row->program, program) != 0) continue;
        if (!g_tr_first) g_tr_first = row;
        ++count;
        bytes += static_cast<uint32_t>(std::strlen(row->english) + 1);
    }
    if (!g_th) return;
    far_register(g_th->seg, g_th->off, text_hook, "text_hook");
    if (count == 0) return;
    g_tr_n = std::min(count, kMaxTranslations);
    g_tr_seg = heap_alloc_paras(bytes);
    if (!g_tr_seg) {
        std::fprintf(stderr, "qvx: %s: no memory for the translation\n", program);
        g_tr_n = 0;
        return;
    }
    uint16_t at = 0;
    for (int i = 0; i < g_tr_n; ++i) {
        g_tr_off[i] = at;
        const char* s = g_tr_first[i].english;
        do {
            wr8(g_tr_seg, at++, static_cast<uint8_t>(*s));
        } while (*s++);
    }
}

void text_hook(CpuRegs* r) {
    const auto d = static_cast<uint16_t>(g_th->arg_disp);
    const auto ptr_at = static_cast<uint16_t>(r->SP + 4 + d);
    const uint16_t off = rd16(r->SS, ptr_at);
    const uint16_t seg = rd16(r->SS, static_cast<uint16_t>(ptr_at + 2));
    const int32_t key = static_cast<int32_t>(static_cast<uint16_t>(seg - g_load_seg)) * 16 + off;
    int found = -1;
    for (int i = 0; i < g_tr_n && found < 0; ++i) {
        if (g_tr_first[i].addr == key) found = i;
    }
    if (switch_on(Switch::trace_text)) {
        char shown[64];
        dos_read_cstr(seg, off, shown, sizeof shown);
        std::fprintf(stderr, "text %s %05X %s |%s|\n", g_cur, key, found >= 0 ? "EN" : "--", shown);
    }
    if (found >= 0) {
        const TranslationRow& row = g_tr_first[found];
        if (row.centre) {
            int korean = 0;
            while (korean < 255 && rd8(seg, static_cast<uint16_t>(off + korean))) ++korean;
            const auto shift = (korean - static_cast<int>(std::strlen(row.english))) * 4;
            const auto x_at = static_cast<uint16_t>(r->SP + 4);
            wr16(r->SS, x_at, static_cast<uint16_t>(rd16(r->SS, x_at) + shift));
        }
        wr16(r->SS, ptr_at, g_tr_off[found]);
        wr16(r->SS, static_cast<uint16_t>(ptr_at + 2), g_tr_seg);
    }
    qx_call_replaced(r, g_th->seg, g_th->off);
}

// --- the stage-name banners -----------------------------------------------------------

namespace {

constexpr size_t kDirBytes = 90;  // 15 entries of width, height, size
constexpr int kImages = 15;
constexpr int kFirstBanner = 2;
constexpr int kBannerRows = 15;
constexpr int kRowColumns = 320;
constexpr size_t kFontGlyphs = 249;  // the 8x16 glyphs' offset in QVX.DAT
constexpr size_t kFontMinBytes = 2280;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Draws name into pixels (15 rows of the returned width, 255 on 0): each
// glyph's used columns and one blank column after it, three blank columns
// for a space, cut at 320 columns; the last column is dropped.
int render_banner(const char* name, const uint8_t* font, uint8_t* pixels) {
    uint16_t columns[kRowColumns];  // bit r: a pixel in row r
    int filled = 0;
    auto put = [&](uint16_t mask) {
        if (filled < kRowColumns) columns[filled++] = mask;
    };
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == ' ') {
            for (int k = 0; k < 3; ++k) put(0);
            continue;
        }
        const uint8_t* glyph = font + kFontGlyphs + 16 * size_t{c};
        uint8_t used = 0;
        for (int row = 0; row < kBannerRows; ++row) used |= glyph[row];
        if (used) {
            const int first = __builtin_clz(uint32_t{used}) - 24;  // bit 7 is the leftmost pixel
            const int last = 7 - __builtin_ctz(used);
            for (int x = first; x <= last; ++x) {
                uint16_t mask = 0;
                for (int row = 0; row < kBannerRows; ++row) {
                    if (glyph[row] & (0x80 >> x)) mask |= static_cast<uint16_t>(1u << row);
                }
                put(mask);
            }
        }
        put(0);
    }
    const int width = filled < 2 ? 0 : filled - 1;
    for (int row = 0; row < kBannerRows; ++row) {
        for (int x = 0; x < width; ++x) pixels[row * width + x] = (columns[x] >> row & 1) ? 255 : 0;
    }
    return width;
}

}  // namespace

uint8_t* sel_pat_build(const uint8_t* sel, size_t sel_size, const uint8_t* font, size_t font_size, size_t* out_size) {
    if (!sel || !font || sel_size < kDirBytes || font_size < kFontMinBytes) return nullptr;
    const uint8_t* dir = sel + sel_size - kDirBytes;
    // An image's bytes in the file: its packed size, or width * height for
    // an image stored raw (size 0).
    size_t starts[kImages + 1] = {0};
    for (int i = 0; i < kImages; ++i) {
        const uint8_t* e = dir + 6 * i;
        const size_t packed = get16(e + 4);
        starts[i + 1] = starts[i] + (packed != 0 ? packed : size_t{get16(e)} * get16(e + 2));
    }
    if (starts[kImages] != sel_size - kDirBytes) return nullptr;
    for (int i = kFirstBanner; i < kFirstBanner + kStages; ++i) {
        const uint16_t height = get16(dir + 6 * i + 2);
        if (height < 13 || height > 16) return nullptr;
    }

    auto* out = static_cast<uint8_t*>(std::malloc(sel_size + size_t{kStages} * kBannerRows * kRowColumns));
    if (!out) return nullptr;
    uint8_t new_dir[kDirBytes];
    size_t at = 0;
    for (int i = 0; i < kImages; ++i) {
        uint8_t* entry = new_dir + 6 * i;
        const int stage = i - kFirstBanner;
        if (stage >= 0 && stage < kStages) {
            const int width = render_banner(g_stage_names[stage], font, out + at);
            put16(entry, static_cast<uint16_t>(width));
            put16(entry + 2, kBannerRows);
            put16(entry + 4, 0);
            at += size_t(width) * kBannerRows;
        } else {
            std::memcpy(entry, dir + 6 * i, 6);
            std::memcpy(out + at, sel + starts[i], starts[i + 1] - starts[i]);
            at += starts[i + 1] - starts[i];
        }
    }
    std::memcpy(out + at, new_dir, kDirBytes);
    *out_size = at + kDirBytes;
    return out;
}

void sel_pat_patch() {
    size_t sel_size = 0, font_size = 0, size = 0;
    GameFileLack sel_lack = GameFileLack::kNone, font_lack = GameFileLack::kNone;
    uint8_t* sel = read_game_file("sel.pat", &sel_size, &sel_lack);
    uint8_t* font = read_game_file("qvx.dat", &font_size, &font_lack);
    uint8_t* patched = sel_pat_build(sel, sel_size, font, font_size, &size);
    crt_overlay_set("sel.pat", patched, size);  // none when nothing was patched
    // Why the names stay as stored, on the terminal alone: a program that
    // cannot do without the file names it in a line of its own, which is
    // the one a windowed run's error box shows.
    const auto lack_word = [](GameFileLack lack) { return lack == GameFileLack::kEmpty ? "empty" : "missing"; };
    const auto lacks = [](GameFileLack lack) { return lack == GameFileLack::kMissing || lack == GameFileLack::kEmpty; };
    char line[kHostPathSize + 160];
    line[0] = '\0';
    if (patched) {
        // the select screen reads the patched copy
    } else if (lacks(sel_lack)) {
        // The select screen's pictures: the game ends where it should begin.
        std::snprintf(line, sizeof line,
                      "qvx: SEL.PAT is %s in %s: the game cannot go on past the intro without it "
                      "(import your DOS copy of the game again)\n",
                      lack_word(sel_lack), dos_game_dir());
    } else if (lacks(font_lack)) {
        std::snprintf(line, sizeof line, "qvx: QVX.DAT is %s in %s, stage names stay in Korean\n", lack_word(font_lack),
                      dos_game_dir());
    } else if (sel && font && font_size < kFontMinBytes) {
        std::snprintf(line, sizeof line,
                      "qvx: QVX.DAT in %s is too short to hold its 8x16 font, stage names stay in Korean\n",
                      dos_game_dir());
    } else {
        std::snprintf(line, sizeof line, "qvx: SEL.PAT not recognised, stage names stay in Korean\n");
    }
    if (line[0]) qx_terminal_line(line);
    std::free(patched);
    std::free(font);
    std::free(sel);
}
