// Each program's copies of the text module's two renderers: one binding of a
// family to the program's instance record per copy. Every program carries
// both, called or not.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/text/text.h"

namespace {

using W = DataGroup::u16;

constexpr JamoClass jamo(uint16_t array, uint16_t set_size, uint16_t write_word, uint16_t read_word, uint16_t off,
                         uint16_t codes) {
    return JamoClass{.array = array,
                     .set_size = set_size,
                     .set = SetByte{.write_word = W{write_word}, .read_word = W{read_word}, .off = off},
                     .codes = DataGroup::array<uint8_t>{codes, 32}};
}

// The columns of one copy of txt_draw_string, as its program was built.
struct StringRow {
    uint16_t seg, entry, crt_seg, fstrlen, fmemset, fmemmove, gfx_seg;
    StringReturns ret;
    uint16_t far_data, cell, initial_array, medial_array, final_array;
    uint16_t initial_codes, medial_codes, final_codes;  // DGROUP tables
    FarVar font16, code_word, code_byte;
    uint16_t initial_set[3], medial_set[3], final_set[3];  // write word, read word, offset
    FarVar merge_cell;
    bool page_flag = false;  // the intro: a sixth argument chooses page or line image
    LineReturns line = {};   // and the line image's own return offsets
};

constexpr StringCopy string_copy(const StringRow& t) {
    return StringCopy{
        .seg = t.seg,
        .entry = t.entry,
        .calls = {.crt_seg = t.crt_seg,
                  .fstrlen = t.fstrlen,
                  .fmemset = t.fmemset,
                  .fmemmove = t.fmemmove,
                  .gfx_seg = t.gfx_seg},
        .ret = t.ret,
        .page_flag = t.page_flag,
        .line_ret = t.line,
        .far_data = t.far_data,
        .cell = t.cell,
        .initial = jamo(t.initial_array, 608, t.initial_set[0], t.initial_set[1], t.initial_set[2], t.initial_codes),
        .medial = jamo(t.medial_array, 672, t.medial_set[0], t.medial_set[1], t.medial_set[2], t.medial_codes),
        .final = jamo(t.final_array, 864, t.final_set[0], t.final_set[1], t.final_set[2], t.final_codes),
        .font16 = t.font16,
        .code_word = t.code_word,
        .code_byte = t.code_byte,
        .merge_cell = t.merge_cell,
    };
}

constexpr StringCopy kStringMenu = string_copy({
    .seg = addr::menu::txt_draw_string.seg,
    .entry = addr::menu::txt_draw_string.off,
    .crt_seg = addr::menu::crt_seg,
    .fstrlen = addr::menu::crt::fstrlen.off,
    .fmemset = addr::menu::crt::fmemset.off,
    .fmemmove = addr::menu::crt::fmemmove.off,
    .gfx_seg = 0x0C26,
    .ret = {.fstrlen = 0x05E8, .fmemmove = 0x08EA, .fmemset = 0x0905, .glyph16 = 0x0A3C, .glyph8x16 = 0x0A81},
    .far_data = addr::menu::far_data,
    .cell = 0x23C2,
    .initial_array = 0x107C,
    .medial_array = 0x0A3E,
    .final_array = 0x0014,
    .initial_codes = 0x00C4,
    .medial_codes = 0x00E4,
    .final_codes = 0x0104,
    .font16 = {W{0x0C64}, 0x103A},
    .code_word = {W{0x0C68}, 0x1042},
    .code_byte = {W{0x0C6A}, 0x1046},
    .initial_set = {0x0CB8, 0x0CBC, 0x0F7E},
    .medial_set = {0x0CB6, 0x0CBE, 0x0F85},
    .final_set = {0x0CBA, 0x0CC2, 0x0F87},
    .merge_cell = {W{0x0CC0}, 0x23C2},
});

constexpr StringCopy kStringProlog = string_copy({
    .seg = addr::prolog::txt_draw_string.seg,
    .entry = addr::prolog::txt_draw_string.off,
    .crt_seg = addr::prolog::crt_seg,
    .fstrlen = addr::prolog::crt::fstrlen.off,
    .fmemset = addr::prolog::crt::fmemset.off,
    .fmemmove = addr::prolog::crt::fmemmove.off,
    .gfx_seg = 0x0E50,
    .ret = {.fstrlen = 0x06DE, .fmemmove = 0x09E0, .fmemset = 0x09FB, .glyph16 = 0x0B40, .glyph8x16 = 0x0BC4},
    .far_data = addr::prolog::far_data,
    .cell = 0x26BE,
    .initial_array = 0x1376,
    .medial_array = 0x0A7E,
    .final_array = 0x0054,
    .initial_codes = 0x0906,
    .medial_codes = 0x0926,
    .final_codes = 0x0946,
    .font16 = {W{0x143A}, 0x1330},
    .code_word = {W{0x13F0}, 0x1338},
    .code_byte = {W{0x13F2}, 0x133C},
    .initial_set = {0x143E, 0x1442, 0x0FBE},
    .medial_set = {0x143C, 0x1444, 0x0FC5},
    .final_set = {0x1440, 0x1448, 0x0FC6},
    .merge_cell = {W{0x1446}, 0x26BE},
    .page_flag = true,
    .line = {.stride16 = 0x0B51, .linear16 = 0x0B71, .stride8 = 0x0BD5, .linear8 = 0x0C1A},
});

constexpr StringCopy kStringSel = string_copy({
    .seg = addr::sel::txt_draw_string.seg,
    .entry = addr::sel::txt_draw_string.off,
    .crt_seg = addr::sel::crt_seg,
    .fstrlen = addr::sel::crt::fstrlen.off,
    .fmemset = addr::sel::crt::fmemset.off,
    .fmemmove = addr::sel::crt::fmemmove.off,
    .gfx_seg = 0x0D07,
    .ret = {.fstrlen = 0x0A8C, .fmemmove = 0x0D8E, .fmemset = 0x0DA9, .glyph16 = 0x0EE0, .glyph8x16 = 0x0F25},
    .far_data = addr::sel::far_data,
    .cell = 0x2436,
    .initial_array = 0x10F0,
    .medial_array = 0x0A88,
    .final_array = 0x000A,
    .initial_codes = 0x00F4,
    .medial_codes = 0x0114,
    .final_codes = 0x0134,
    .font16 = {W{0x0BBC}, 0x10A4},
    .code_word = {W{0x0B00}, 0x10B0},
    .code_byte = {W{0x0B02}, 0x10B4},
    .initial_set = {0x0BC0, 0x0BC4, 0x0FC8},
    .medial_set = {0x0BBE, 0x0BC6, 0x0FCF},
    .final_set = {0x0BC2, 0x0BCA, 0x0FD0},
    .merge_cell = {W{0x0BC8}, 0x2436},
});

constexpr StringCopy kStringEpilog = string_copy({
    .seg = addr::epilog::txt_draw_string.seg,
    .entry = addr::epilog::txt_draw_string.off,
    .crt_seg = addr::epilog::crt_seg,
    .fstrlen = addr::epilog::crt::fstrlen.off,
    .fmemset = addr::epilog::crt::fmemset.off,
    .fmemmove = addr::epilog::crt::fmemmove.off,
    .gfx_seg = 0x0D06,
    .ret = {.fstrlen = 0x0601, .fmemmove = 0x090B, .fmemset = 0x0926, .glyph16 = 0x0A59, .glyph8x16 = 0x0AA1},
    .far_data = addr::epilog::far_data,
    .cell = 0x243C,
    .initial_array = 0x10F4,
    .medial_array = 0x0A48,
    .final_array = 0x001E,
    .initial_codes = 0x0D5E,
    .medial_codes = 0x0D7E,
    .final_codes = 0x0D9E,
    .font16 = {W{0x188C}, 0x10A6},
    .code_word = {W{0x1890}, 0x10AE},
    .code_byte = {W{0x1892}, 0x10B2},
    .initial_set = {0x18E8, 0x18EC, 0x0F88},
    .medial_set = {0x18E6, 0x18EE, 0x0F8F},
    .final_set = {0x18EA, 0x18F2, 0x0F90},
    .merge_cell = {W{0x18F0}, 0x243C},
});

constexpr StringCopy kStringStg1 = string_copy({
    .seg = addr::stg1::txt_draw_string.seg,
    .entry = addr::stg1::txt_draw_string.off,
    .crt_seg = addr::stg1::crt_seg,
    .fstrlen = addr::stg1::crt::fstrlen.off,
    .fmemset = addr::stg1::crt::fmemset.off,
    .fmemmove = addr::stg1::crt::fmemmove.off,
    .gfx_seg = 0x14CE,
    .ret = {.fstrlen = 0x0ADE, .fmemmove = 0x0DE0, .fmemset = 0x0DFB, .glyph16 = 0x0F32, .glyph8x16 = 0x0F77},
    .far_data = addr::stg1::world,
    .cell = 0x3C0E,
    .initial_array = 0x2904,
    .medial_array = 0x0EB2,
    .final_array = 0x0434,
    .initial_codes = 0x013E,
    .medial_codes = 0x015E,
    .final_codes = 0x017E,
    .font16 = {W{0x0E4A}, 0x2684},
    .code_word = {W{0x0E4E}, 0x2690},
    .code_byte = {W{0x0E50}, 0x284A},
    .initial_set = {0x0EC8, 0x0ECC, 0x23F2},
    .medial_set = {0x0EC6, 0x0ECE, 0x2409},
    .final_set = {0x0ECA, 0x0ED2, 0x240A},
    .merge_cell = {W{0x0ED0}, 0x3C0E},
});

constexpr StringCopy kStringStg2 = string_copy({
    .seg = addr::stg2::txt_draw_string.seg,
    .entry = addr::stg2::txt_draw_string.off,
    .crt_seg = addr::stg2::crt_seg,
    .fstrlen = addr::stg2::crt::fstrlen.off,
    .fmemset = addr::stg2::crt::fmemset.off,
    .fmemmove = addr::stg2::crt::fmemmove.off,
    .gfx_seg = 0x15D8,
    .ret = {.fstrlen = 0x0ADA, .fmemmove = 0x0DDC, .fmemset = 0x0DF7, .glyph16 = 0x0F2E, .glyph8x16 = 0x0F73},
    .far_data = addr::stg2::world,
    .cell = 0x3CAA,
    .initial_array = 0x29A0,
    .medial_array = 0x0EEA,
    .final_array = 0x046C,
    .initial_codes = 0x0150,
    .medial_codes = 0x0170,
    .final_codes = 0x0190,
    .font16 = {W{0x0EA0}, 0x270A},
    .code_word = {W{0x0EA4}, 0x2716},
    .code_byte = {W{0x0EA6}, 0x28E6},
    .initial_set = {0x0F1E, 0x0F22, 0x242A},
    .medial_set = {0x0F1C, 0x0F24, 0x2441},
    .final_set = {0x0F20, 0x0F28, 0x2442},
    .merge_cell = {W{0x0F26}, 0x3CAA},
});

constexpr StringCopy kStringStg3 = string_copy({
    .seg = addr::stg3::txt_draw_string.seg,
    .entry = addr::stg3::txt_draw_string.off,
    .crt_seg = addr::stg3::crt_seg,
    .fstrlen = addr::stg3::crt::fstrlen.off,
    .fmemset = addr::stg3::crt::fmemset.off,
    .fmemmove = addr::stg3::crt::fmemmove.off,
    .gfx_seg = 0x1509,
    .ret = {.fstrlen = 0x0AE0, .fmemmove = 0x0DE2, .fmemset = 0x0DFD, .glyph16 = 0x0F34, .glyph8x16 = 0x0F79},
    .far_data = addr::stg3::world,
    .cell = 0x3C3C,
    .initial_array = 0x2932,
    .medial_array = 0x0EEA,
    .final_array = 0x046C,
    .initial_codes = 0x0150,
    .medial_codes = 0x0170,
    .final_codes = 0x0190,
    .font16 = {W{0x0E88}, 0x269C},
    .code_word = {W{0x0E8C}, 0x26A8},
    .code_byte = {W{0x0E8E}, 0x2878},
    .initial_set = {0x0F06, 0x0F0A, 0x242A},
    .medial_set = {0x0F04, 0x0F0C, 0x2441},
    .final_set = {0x0F08, 0x0F10, 0x2442},
    .merge_cell = {W{0x0F0E}, 0x3C3C},
});

constexpr StringCopy kStringStg4 = string_copy({
    .seg = addr::stg4::txt_draw_string.seg,
    .entry = addr::stg4::txt_draw_string.off,
    .crt_seg = addr::stg4::crt_seg,
    .fstrlen = addr::stg4::crt::fstrlen.off,
    .fmemset = addr::stg4::crt::fmemset.off,
    .fmemmove = addr::stg4::crt::fmemmove.off,
    .gfx_seg = 0x14D5,
    .ret = {.fstrlen = 0x0ADA, .fmemmove = 0x0DDC, .fmemset = 0x0DF7, .glyph16 = 0x0F2E, .glyph8x16 = 0x0F73},
    .far_data = addr::stg4::world,
    .cell = 0x3BB8,
    .initial_array = 0x28AE,
    .medial_array = 0x0EEA,
    .final_array = 0x046C,
    .initial_codes = 0x013E,
    .medial_codes = 0x015E,
    .final_codes = 0x017E,
    .font16 = {W{0x0F0C}, 0x2618},
    .code_word = {W{0x0F10}, 0x2624},
    .code_byte = {W{0x0F12}, 0x27F4},
    .initial_set = {0x0F8A, 0x0F8E, 0x242A},
    .medial_set = {0x0F88, 0x0F90, 0x2441},
    .final_set = {0x0F8C, 0x0F94, 0x2442},
    .merge_cell = {W{0x0F92}, 0x3BB8},
});

constexpr StringCopy kStringStg5 = string_copy({
    .seg = addr::stg5::txt_draw_string.seg,
    .entry = addr::stg5::txt_draw_string.off,
    .crt_seg = addr::stg5::crt_seg,
    .fstrlen = addr::stg5::crt::fstrlen.off,
    .fmemset = addr::stg5::crt::fmemset.off,
    .fmemmove = addr::stg5::crt::fmemmove.off,
    .gfx_seg = 0x1308,
    .ret = {.fstrlen = 0x0AD6, .fmemmove = 0x0DD8, .fmemset = 0x0DF3, .glyph16 = 0x0F2A, .glyph8x16 = 0x0F6F},
    .far_data = addr::stg5::world,
    .cell = 0x2B62,
    .initial_array = 0x1858,
    .medial_array = 0x0EC2,
    .final_array = 0x0444,
    .initial_codes = 0x0130,
    .medial_codes = 0x0150,
    .final_codes = 0x0170,
    .font16 = {W{0x0D42}, 0x15D8},
    .code_word = {W{0x0D46}, 0x15E4},
    .code_byte = {W{0x0D48}, 0x179E},
    .initial_set = {0x0DC0, 0x0DC4, 0x1402},
    .medial_set = {0x0DBE, 0x0DC6, 0x1419},
    .final_set = {0x0DC2, 0x0DCA, 0x141A},
    .merge_cell = {W{0x0DC8}, 0x2B62},
});

// txt_draw_ascii: entry, runtime segment and _fstrlen, its return offset,
// the blitter module, the return offset after gfx_put_glyph8, the 8x8 font
// pointer.
struct AsciiCopyAt {
    uint16_t seg;
    uint16_t entry;
    uint16_t crt_seg;
    uint16_t fstrlen;
    uint16_t ret_fstrlen;
    uint16_t gfx_seg;
    uint16_t ret_glyph8;
    FarVar font8;
};
constexpr AsciiCopy ascii_copy(const AsciiCopyAt& a) {
    return AsciiCopy{
        .seg = a.seg,
        .entry = a.entry,
        .calls =
            TextCalls{.crt_seg = a.crt_seg, .fstrlen = a.fstrlen, .fmemset = 0, .fmemmove = 0, .gfx_seg = a.gfx_seg},
        .ret_fstrlen = a.ret_fstrlen,
        .ret_glyph8 = a.ret_glyph8,
        .font8 = a.font8};
}

constexpr AsciiCopy kAsciiMenu = ascii_copy({.seg = addr::menu::txt_draw_ascii.seg,
                                             .entry = addr::menu::txt_draw_ascii.off,
                                             .crt_seg = addr::menu::crt_seg,
                                             .fstrlen = addr::menu::crt::fstrlen.off,
                                             .ret_fstrlen = 0x056A,
                                             .gfx_seg = 0x0C26,
                                             .ret_glyph8 = 0x05B7,
                                             .font8 = {W{0x0C64}, 0x1036}});
constexpr AsciiCopy kAsciiProlog = ascii_copy({.seg = addr::prolog::txt_draw_ascii.seg,
                                               .entry = addr::prolog::txt_draw_ascii.off,
                                               .crt_seg = addr::prolog::crt_seg,
                                               .fstrlen = addr::prolog::crt::fstrlen.off,
                                               .ret_fstrlen = 0x0660,
                                               .gfx_seg = 0x0E50,
                                               .ret_glyph8 = 0x06AD,
                                               .font8 = {W{0x143A}, 0x132C}});
constexpr AsciiCopy kAsciiSel = ascii_copy({.seg = addr::sel::txt_draw_ascii.seg,
                                            .entry = addr::sel::txt_draw_ascii.off,
                                            .crt_seg = addr::sel::crt_seg,
                                            .fstrlen = addr::sel::crt::fstrlen.off,
                                            .ret_fstrlen = 0x0A0E,
                                            .gfx_seg = 0x0D07,
                                            .ret_glyph8 = 0x0A5B,
                                            .font8 = {W{0x0BBC}, 0x10A0}});
constexpr AsciiCopy kAsciiEpilog = ascii_copy({.seg = addr::epilog::txt_draw_ascii.seg,
                                               .entry = addr::epilog::txt_draw_ascii.off,
                                               .crt_seg = addr::epilog::crt_seg,
                                               .fstrlen = addr::epilog::crt::fstrlen.off,
                                               .ret_fstrlen = 0x057C,
                                               .gfx_seg = 0x0D06,
                                               .ret_glyph8 = 0x05CF,
                                               .font8 = {W{0x188C}, 0x10A2}});
constexpr AsciiCopy kAsciiStg1 = ascii_copy({.seg = addr::stg1::txt_draw_ascii.seg,
                                             .entry = addr::stg1::txt_draw_ascii.off,
                                             .crt_seg = addr::stg1::crt_seg,
                                             .fstrlen = addr::stg1::crt::fstrlen.off,
                                             .ret_fstrlen = 0x0A60,
                                             .gfx_seg = 0x14CE,
                                             .ret_glyph8 = 0x0AAD,
                                             .font8 = {W{0x0E4A}, 0x2680}});
constexpr AsciiCopy kAsciiStg2 = ascii_copy({.seg = addr::stg2::txt_draw_ascii.seg,
                                             .entry = addr::stg2::txt_draw_ascii.off,
                                             .crt_seg = addr::stg2::crt_seg,
                                             .fstrlen = addr::stg2::crt::fstrlen.off,
                                             .ret_fstrlen = 0x0A5C,
                                             .gfx_seg = 0x15D8,
                                             .ret_glyph8 = 0x0AA9,
                                             .font8 = {W{0x0EA0}, 0x2706}});
constexpr AsciiCopy kAsciiStg3 = ascii_copy({.seg = addr::stg3::txt_draw_ascii.seg,
                                             .entry = addr::stg3::txt_draw_ascii.off,
                                             .crt_seg = addr::stg3::crt_seg,
                                             .fstrlen = addr::stg3::crt::fstrlen.off,
                                             .ret_fstrlen = 0x0A62,
                                             .gfx_seg = 0x1509,
                                             .ret_glyph8 = 0x0AAF,
                                             .font8 = {W{0x0E88}, 0x2698}});
constexpr AsciiCopy kAsciiStg4 = ascii_copy({.seg = addr::stg4::txt_draw_ascii.seg,
                                             .entry = addr::stg4::txt_draw_ascii.off,
                                             .crt_seg = addr::stg4::crt_seg,
                                             .fstrlen = addr::stg4::crt::fstrlen.off,
                                             .ret_fstrlen = 0x0A5C,
                                             .gfx_seg = 0x14D5,
                                             .ret_glyph8 = 0x0AA9,
                                             .font8 = {W{0x0F0C}, 0x2614}});
constexpr AsciiCopy kAsciiStg5 = ascii_copy({.seg = addr::stg5::txt_draw_ascii.seg,
                                             .entry = addr::stg5::txt_draw_ascii.off,
                                             .crt_seg = addr::stg5::crt_seg,
                                             .fstrlen = addr::stg5::crt::fstrlen.off,
                                             .ret_fstrlen = 0x0A58,
                                             .gfx_seg = 0x1308,
                                             .ret_glyph8 = 0x0AA5,
                                             .font8 = {W{0x0D42}, 0x15D4}});

}  // namespace

QX_ROUTINE(menu, 0593, 0545) { txt_draw_ascii(r, kAsciiMenu); }
QX_ROUTINE(menu, 0593, 05C6) { txt_draw_string(r, kStringMenu); }

QX_ROUTINE(prolog, 05A3, 063B) { txt_draw_ascii(r, kAsciiProlog); }
QX_ROUTINE(prolog, 05A3, 06BC) { txt_draw_string(r, kStringProlog); }

QX_ROUTINE(sel, 0382, 09E9) { txt_draw_ascii(r, kAsciiSel); }
QX_ROUTINE(sel, 0382, 0A6A) { txt_draw_string(r, kStringSel); }

QX_ROUTINE(epilog, 06A8, 0556) { txt_draw_ascii(r, kAsciiEpilog); }
QX_ROUTINE(epilog, 06A8, 05DB) { txt_draw_string(r, kStringEpilog); }

QX_ROUTINE(stg1, 0B78, 0A3B) { txt_draw_ascii(r, kAsciiStg1); }
QX_ROUTINE(stg1, 0B78, 0ABC) { txt_draw_string(r, kStringStg1); }

QX_ROUTINE(stg2, 0C5B, 0A37) { txt_draw_ascii(r, kAsciiStg2); }
QX_ROUTINE(stg2, 0C5B, 0AB8) { txt_draw_string(r, kStringStg2); }

QX_ROUTINE(stg3, 0BB3, 0A3D) { txt_draw_ascii(r, kAsciiStg3); }
QX_ROUTINE(stg3, 0BB3, 0ABE) { txt_draw_string(r, kStringStg3); }

QX_ROUTINE(stg4, 0B7B, 0A37) { txt_draw_ascii(r, kAsciiStg4); }
QX_ROUTINE(stg4, 0B7B, 0AB8) { txt_draw_string(r, kStringStg4); }

QX_ROUTINE(stg5, 0A7D, 0A33) { txt_draw_ascii(r, kAsciiStg5); }
QX_ROUTINE(stg5, 0A7D, 0AB4) { txt_draw_string(r, kStringStg5); }
