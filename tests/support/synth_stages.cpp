// The stage programs' own data in the synthetic images of stages 1 to 4:
// what their routines read from the program image as tables, start values
// and segment words.
#include <cstring>

#include "game/adlib_chip/adlib_chip.h"
#include "game/blit/draw_page.h"
#include "game/enemies/enemy_slot.h"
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
     {0x0BE8, 0x0BEC, 0x0BF0, 0x0BF2, 0x0BF4, 0x0BFC, 0x0C1C, 0x0C3E, 0x0C40, 0x0C42, 0x0C44, 0x0C46, 0x0C4A,
      0x0C4C, 0x0C4E, 0x0C50, 0x0C52, 0x0C54, 0x0C56, 0x0C60, 0x0C66, 0x0C68, 0x0C6A, 0x0C6C, 0x0C6E, 0x0C70,
      0x0C82, 0x0C84, 0x0C86, 0x0D48, 0x0D4A, 0x0D50, 0x0D52, 0x0D54, 0x0D56, 0x0D58, 0x0D5A, 0x0D5C, 0x0D5E,
      0x0D60, 0x0D62, 0x0D64, 0x0D6C, 0x0D72, 0x0D76, 0x0D78, 0x0D7A, 0x0D7E, 0x0D84, 0x0D86, 0x0D8A, 0x0D8C,
      0x0D8E, 0x0DAC, 0x0DC8, 0x0DCC, 0x0DD8, 0x0DDC, 0x0DDE, 0x0DE0, 0x0DE4, 0x0DE8, 0x0DEE, 0x0DF0, 0x0DF2,
      0x0E08, 0x0E0A, 0x0E0C, 0x0E10, 0x0E12, 0x0E28, 0x0E2C, 0x0E2E, 0x0F08},
     {0x0BEA, 0x0D00, 0x0D66, 0x0D82, 0x0D88, 0x0E04, 0x0E06},
     {0x0C48, 0x0D02, 0x0D6A, 0x0D6E, 0x0D70, 0x0D74, 0x0D7C, 0x0D80, 0x0DBC, 0x0DC0, 0x0DC4, 0x0DC6, 0x0DCE,
      0x0DD0, 0x0DD2, 0x0DD4, 0x0DF4, 0x0DF6, 0x0DF8, 0x0DFA, 0x0E16, 0x0E18, 0x0ED4, 0x0ED8, 0x0EDA},
     {0x0BF8}},
    {0x16C3, 0x1ACB, blit_seg::stg2,
     {0x0C06, 0x0C0A, 0x0C0C, 0x0C0E, 0x0C10, 0x0C58, 0x0C5A, 0x0C5C, 0x0C5E, 0x0C60, 0x0C68, 0x0C6A, 0x0C6C,
      0x0C70, 0x0C72, 0x0C74, 0x0C76, 0x0C80, 0x0C86, 0x0C88, 0x0C8A, 0x0C8C, 0x0C8E, 0x0C90, 0x0CA2, 0x0CA4,
      0x0CA6, 0x0DA2, 0x0DA4, 0x0DAA, 0x0DAC, 0x0DAE, 0x0DB0, 0x0DB2, 0x0DB4, 0x0DB6, 0x0DB8, 0x0DBC, 0x0DBE,
      0x0DC4, 0x0DCA, 0x0DCC, 0x0DD0, 0x0DD4, 0x0DD6, 0x0DD8, 0x0DDC, 0x0DDE, 0x0DE2, 0x0DE4, 0x0DE6, 0x0E02,
      0x0E1C, 0x0E24, 0x0E34, 0x0E36, 0x0E38, 0x0E3C, 0x0E40, 0x0E46, 0x0E48, 0x0E4A, 0x0E60, 0x0E62, 0x0E66,
      0x0E68, 0x0E7E, 0x0E82, 0x0E84, 0x0F5E},
     {0x0C08, 0x0D46, 0x0DC2, 0x0DDA, 0x0DE0, 0x0E5C, 0x0E5E},
     {0x0C62, 0x0C6E, 0x0D48, 0x0DBA, 0x0DC0, 0x0DC8, 0x0DCE, 0x0DD2, 0x0E10, 0x0E14, 0x0E18, 0x0E1A, 0x0E1E,
      0x0E22, 0x0E2A, 0x0E2C, 0x0E2E, 0x0E4C, 0x0E4E, 0x0E50, 0x0E52, 0x0E6E},
     {0x0C14, 0x0C1C}},
    {0x15F4, 0x19F6, blit_seg::stg3,
     {0x0BFA, 0x0C00, 0x0C02, 0x0C04, 0x0C0C, 0x0C0E, 0x0C2C, 0x0C54, 0x0C56, 0x0C58, 0x0C5A, 0x0C5C, 0x0C5E,
      0x0C62, 0x0C64, 0x0C66, 0x0C68, 0x0C6A, 0x0C6C, 0x0C6E, 0x0C70, 0x0C7A, 0x0C80, 0x0C82, 0x0C84, 0x0C86,
      0x0C88, 0x0C8A, 0x0C9C, 0x0C9E, 0x0CA0, 0x0CC2, 0x0D42, 0x0D8C, 0x0D8E, 0x0D94, 0x0D96, 0x0D98, 0x0D9A,
      0x0D9C, 0x0D9E, 0x0DA0, 0x0DA2, 0x0DA4, 0x0DA6, 0x0DAC, 0x0DB0, 0x0DB2, 0x0DB4, 0x0DB8, 0x0DBC, 0x0DBE,
      0x0DC0, 0x0DC4, 0x0DC6, 0x0DCA, 0x0DCC, 0x0DCE, 0x0DEC, 0x0E08, 0x0E10, 0x0E1C, 0x0E1E, 0x0E20, 0x0E24,
      0x0E28, 0x0E2E, 0x0E30, 0x0E32, 0x0E48, 0x0E4A, 0x0E4E, 0x0E50, 0x0E66, 0x0E6A, 0x0E6C, 0x0F46},
     {0x0BFC, 0x0D44, 0x0DAA, 0x0DC2, 0x0DC8, 0x0E44, 0x0E46},
     {0x0C60, 0x0D46, 0x0DA8, 0x0DB6, 0x0DBA, 0x0DFC, 0x0E00, 0x0E04, 0x0E06, 0x0E0A, 0x0E0E, 0x0E12, 0x0E14,
      0x0E16, 0x0E34, 0x0E36, 0x0E38, 0x0E3A, 0x0E56},
     {0x0C08}},
    {0x15C0, 0x19B9, blit_seg::stg4,
     {0x0C9E, 0x0CA2, 0x0CA4, 0x0CA6, 0x0CA8, 0x0CAA, 0x0CAC, 0x0CDA, 0x0CE2, 0x0CE4, 0x0CE6, 0x0CE8, 0x0CEA,
      0x0CEE, 0x0CF0, 0x0CF2, 0x0CF4, 0x0CF6, 0x0CF8, 0x0CFA, 0x0D04, 0x0D0A, 0x0D0C, 0x0D0E, 0x0D10, 0x0D12,
      0x0D14, 0x0D26, 0x0D28, 0x0D2A, 0x0DCC, 0x0E16, 0x0E18, 0x0E1E, 0x0E20, 0x0E22, 0x0E24, 0x0E26, 0x0E28,
      0x0E2A, 0x0E2C, 0x0E32, 0x0E36, 0x0E38, 0x0E3C, 0x0E40, 0x0E42, 0x0E44, 0x0E4C, 0x0E4E, 0x0E50, 0x0E6E,
      0x0E8A, 0x0E92, 0x0EA0, 0x0EA2, 0x0EA4, 0x0EA8, 0x0EAC, 0x0EB2, 0x0EB4, 0x0EB6, 0x0ECC, 0x0ECE, 0x0ED2,
      0x0ED4, 0x0EEA, 0x0EEE, 0x0EF0, 0x0FCA},
     {0x0CA0, 0x0DCA, 0x0DCE, 0x0E30, 0x0E46, 0x0E48, 0x0E4A, 0x0EC8, 0x0ECA},
     {0x0CEC, 0x0DD0, 0x0E2E, 0x0E3A, 0x0E3E, 0x0E7E, 0x0E82, 0x0E86, 0x0E88, 0x0E8C, 0x0E90, 0x0E96, 0x0E98,
      0x0E9A, 0x0EB8, 0x0EBA, 0x0EBC, 0x0EBE, 0x0EDA},
     {}},
};

// A word that the image already holds (another module's word, a string or
// a table of the data group) stays as it is.
// The enemy type table of the data group: type t shows frames 2 + 2t and
// 3 + 2t of the stage's first frame table in turn (the frame-link set-up
// joins them into a loop), takes three hits and fires the first kind of
// shot.
struct TypeTable {
    uint16_t off;    // data-group offset
    uint8_t count;   // types
};
constexpr TypeTable kTypes[4] = {{0x00C8, 9}, {0x00D4, 10}, {0x00D4, 10}, {0x00D4, 7}};

std::string type_rows(uint8_t count) {
    std::string s;
    for (uint8_t t = 0; t < count; ++t) {
        const uint16_t first = static_cast<uint16_t>(2 + 2 * t);
        s.push_back(static_cast<char>(first & 0xFF));
        s.push_back(static_cast<char>(first >> 8));
        s.push_back(3);  // hit points
        s.push_back(0);
        s.push_back(0);  // shot kind
        s.push_back(2);  // frames
    }
    static_assert(EnemyTypeRow::kSize == 6);
    return s;
}

// The AdLib driver's slot tables as the chip is laid out: the operator
// register offset of each of the 18 slots, whether it is its channel's
// carrier, its channel in melodic and in percussive mode; the slot pairs of
// the 9 melodic and 11 percussive voices; the rhythm bits of voices 6-10.
void add_adlib_tables(ProgramImage& img, const AdlibLayout& a) {
    const auto bytes = [](std::initializer_list<int> v) {
        std::string s;
        for (int b : v) s.push_back(static_cast<char>(b));
        return s;
    };
    img.tables.push_back({kInDataGroup, a.adl_perc_key_mask.off, bytes({0x10, 0x08, 0x04, 0x02, 0x01}),
                          "AdLib rhythm bits"});
    img.tables.push_back({kInDataGroup, a.adl_voice_slots_mel.off,
                          bytes({0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 16, 14, 17}), "AdLib voice slots"});
    img.tables.push_back({kInDataGroup, a.adl_voice_slots_perc.off,
                          bytes({0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 16, 255, 14, 255, 17, 255, 13, 255}),
                          "AdLib percussive voice slots"});
    img.tables.push_back({kInDataGroup, a.adl_slot_reg_offset.off,
                          bytes({0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}), "AdLib slot registers"});
    img.tables.push_back({kInDataGroup, a.adl_slot_is_carrier.off,
                          bytes({0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}), "AdLib carriers"});
    img.tables.push_back({kInDataGroup, a.adl_slot_voice_mel.off,
                          bytes({0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8}), "AdLib slot channels"});
    img.tables.push_back({kInDataGroup, a.adl_slot_voice_perc.off,
                          bytes({0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9}), "AdLib percussive slot voices"});
}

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
    static const AdlibLayout* const kAdlib[4] = {&kAdlibStg1, &kAdlibStg2, &kAdlibStg3, &kAdlibStg4};
    add_adlib_tables(img, *kAdlib[stage - 1]);
    const TypeTable& types = kTypes[stage - 1];
    img.tables.push_back({kInDataGroup, types.off, type_rows(types.count), "enemy types"});
    for (uint16_t off : w.world_words) add_seg_word(img, off, w.world);
    for (uint16_t off : w.dgroup_words) add_seg_word(img, off, w.dgroup);
    for (uint16_t off : w.blit_words) add_seg_word(img, off, w.blit);
    for (uint16_t off : w.cue_words) add_seg_word(img, off, kCueSeg);
}

}  // namespace synth
