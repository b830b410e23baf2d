// The stage programs' own data in the synthetic images of stages 1 to 4:
// what their routines read from the program image as tables, start values
// and segment words.
#include <cstring>

#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

// The blitter module's record starts as the image holds it: the first
// display page to draw into and the whole screen as the clip window.
void add_draw_page(ProgramImage& img, uint16_t module_seg) {
    std::string rec(DrawPage::row_plane_mask.off + 1, '\0');
    const auto set = [&rec](uint16_t off, uint16_t v) {
        rec[off] = static_cast<char>(v & 0xFF);
        rec[off + 1] = static_cast<char>(v >> 8);
    };
    set(DrawPage::page_seg.off, 0xA000);
    set(DrawPage::clip_left.off, 0);
    set(DrawPage::clip_right.off, 320);
    set(DrawPage::clip_top.off, 0);
    set(DrawPage::clip_bottom.off, 200);
    img.tables.push_back({module_seg, 0x0000, rec, "draw page record"});
}

// The data-group words through which a stage program's modules reach their
// far data, by the paragraph they hold.
struct StageWords {
    uint16_t world, dgroup, blit;
    std::initializer_list<uint16_t> world_words;   // the world segment
    std::initializer_list<uint16_t> dgroup_words;  // the data group itself
    std::initializer_list<uint16_t> blit_words;    // the blitter module (its draw page record)
    std::initializer_list<uint16_t> cue_words;     // the music cue flag's own segment
};

// The cue flag's segment: a paragraph of the stage program's code, which
// the native routines never read as data.
constexpr uint16_t kCueSeg = 0x0001;

const StageWords kWords[4] = {
    {0x15B9, 0x19B7, blit_seg::stg1,
     {0x0BE8, 0x0BEC, 0x0BF2, 0x0BF4, 0x0BFC, 0x0C1C, 0x0C3E, 0x0C40, 0x0C42, 0x0C44, 0x0C46, 0x0C4A, 0x0C4C,
      0x0C4E, 0x0C50, 0x0C52, 0x0C54, 0x0C56, 0x0C60, 0x0C66, 0x0C68, 0x0C6A, 0x0C6C, 0x0C6E, 0x0C70, 0x0C82,
      0x0C84, 0x0C86, 0x0D48, 0x0D4A, 0x0D50, 0x0D52, 0x0D54, 0x0D56, 0x0D58, 0x0D84, 0x0D8A, 0x0D8C, 0x0D8E,
      0x0DAC, 0x0DC8, 0x0DCC, 0x0DDC, 0x0DDE, 0x0DEE, 0x0DF0, 0x0DF2, 0x0E08, 0x0E0A, 0x0E0C, 0x0E10, 0x0E12,
      0x0E28, 0x0E2C, 0x0E2E, 0x0F08},
     {0x0D00, 0x0BEA},
     {0x0D02, 0x0C48},
     {0x0BF8}},
    {0x16C3, 0x1ACB, blit_seg::stg2,
     {/*WORLD2*/},
     {0x0D46},
     {0x0D48},
     {0x0C14, 0x0C1C}},
    {0x15F4, 0x19F6, blit_seg::stg3,
     {/*WORLD3*/},
     {0x0D44},
     {0x0D46},
     {0x0C08}},
    {0x15C0, 0x19B9, blit_seg::stg4,
     {/*WORLD4*/},
     {0x0DCA},
     {0x0DD0},
     {}},
};

// A word that the image already holds (another module's word, a string or
// a table of the data group) stays as it is.
void add_seg_word(ProgramImage& img, uint16_t off, uint16_t seg) {
    const auto overlaps = [off](uint16_t at, size_t n) { return off + 2 > at && off < at + n; };
    for (const ImageWord& w : img.words) {
        if (overlaps(w.off, 2)) return;
    }
    for (const ImageString& s : img.strings) {
        if (overlaps(s.off, s.text.size() + 1)) return;
    }
    for (const ImageTable& t : img.tables) {
        if (t.seg == kInDataGroup && overlaps(t.off, t.bytes.size())) return;
    }
    img.words.push_back({off, seg});
}

}  // namespace

void add_stage_data(ProgramImage& img, int stage) {
    if (stage < 1 || stage > 4) return;
    const StageWords& w = kWords[stage - 1];
    add_draw_page(img, w.blit);
    for (uint16_t off : w.world_words) add_seg_word(img, off, w.world);
    for (uint16_t off : w.dgroup_words) add_seg_word(img, off, w.dgroup);
    for (uint16_t off : w.blit_words) add_seg_word(img, off, w.blit);
    for (uint16_t off : w.cue_words) add_seg_word(img, off, kCueSeg);
}

}  // namespace synth
