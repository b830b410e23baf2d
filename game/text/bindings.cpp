// Each program's copies of the text module's two renderers: one binding of a
// family to the program's instance record per copy. Every program carries
// both, called or not.
#include "game/text/text.h"

namespace {

using W = DataGroup::u16;

constexpr JamoClass jamo(uint16_t array, uint16_t set_size, uint16_t write_word, uint16_t read_word,
                         uint16_t off, uint16_t codes) {
    return JamoClass{array, set_size, SetByte{W{write_word}, W{read_word}, off},
                     DataGroup::array<uint8_t>{codes, 32}};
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
};

constexpr StringCopy string_copy(const StringRow& t, bool page_flag = false, LineReturns line = {}) {
    return StringCopy{
        .seg = t.seg,
        .entry = t.entry,
        .calls = {t.crt_seg, t.fstrlen, t.fmemset, t.fmemmove, t.gfx_seg},
        .ret = t.ret,
        .page_flag = page_flag,
        .line_ret = line,
        .far_data = t.far_data,
        .cell = t.cell,
        .initial = jamo(t.initial_array, 608, t.initial_set[0], t.initial_set[1], t.initial_set[2],
                        t.initial_codes),
        .medial = jamo(t.medial_array, 672, t.medial_set[0], t.medial_set[1], t.medial_set[2],
                       t.medial_codes),
        .final = jamo(t.final_array, 864, t.final_set[0], t.final_set[1], t.final_set[2],
                      t.final_codes),
        .font16 = t.font16,
        .code_word = t.code_word,
        .code_byte = t.code_byte,
        .merge_cell = t.merge_cell,
    };
}

constexpr StringCopy kStringMenu = string_copy({
    0x0593, 0x05C6, 0x073F, 0x1B82, 0x24B4, 0x238C, 0x0C26,
    {0x05E8, 0x08EA, 0x0905, 0x0A3C, 0x0A81},
    0x0D11, 0x23C2, 0x107C, 0x0A3E, 0x0014, 0x00C4, 0x00E4, 0x0104,
    {W{0x0C64}, 0x103A}, {W{0x0C68}, 0x1042}, {W{0x0C6A}, 0x1046},
    {0x0CB8, 0x0CBC, 0x0F7E}, {0x0CB6, 0x0CBE, 0x0F85}, {0x0CBA, 0x0CC2, 0x0F87},
    {W{0x0CC0}, 0x23C2},
});

constexpr StringCopy kStringProlog = string_copy(
    {
        0x05A3, 0x06BC, 0x09B0, 0x1A64, 0x2022, 0x1EFA, 0x0E50,
        {0x06DE, 0x09E0, 0x09FB, 0x0B40, 0x0BC4},
        0x0F3B, 0x26BE, 0x1376, 0x0A7E, 0x0054, 0x0906, 0x0926, 0x0946,
        {W{0x143A}, 0x1330}, {W{0x13F0}, 0x1338}, {W{0x13F2}, 0x133C},
        {0x143E, 0x1442, 0x0FBE}, {0x143C, 0x1444, 0x0FC5}, {0x1440, 0x1448, 0x0FC6},
        {W{0x1446}, 0x26BE},
    },
    true, LineReturns{0x0B51, 0x0B71, 0x0BD5, 0x0C1A});

constexpr StringCopy kStringSel = string_copy({
    0x0382, 0x0A6A, 0x0919, 0x1D0E, 0x22A6, 0x217E, 0x0D07,
    {0x0A8C, 0x0D8E, 0x0DA9, 0x0EE0, 0x0F25},
    0x0DF2, 0x2436, 0x10F0, 0x0A88, 0x000A, 0x00F4, 0x0114, 0x0134,
    {W{0x0BBC}, 0x10A4}, {W{0x0B00}, 0x10B0}, {W{0x0B02}, 0x10B4},
    {0x0BC0, 0x0BC4, 0x0FC8}, {0x0BBE, 0x0BC6, 0x0FCF}, {0x0BC2, 0x0BCA, 0x0FD0},
    {W{0x0BC8}, 0x2436},
});

constexpr StringCopy kStringEpilog = string_copy({
    0x06A8, 0x05DB, 0x085B, 0x1B86, 0x211E, 0x1FF6, 0x0D06,
    {0x0601, 0x090B, 0x0926, 0x0A59, 0x0AA1},
    0x0DF1, 0x243C, 0x10F4, 0x0A48, 0x001E, 0x0D5E, 0x0D7E, 0x0D9E,
    {W{0x188C}, 0x10A6}, {W{0x1890}, 0x10AE}, {W{0x1892}, 0x10B2},
    {0x18E8, 0x18EC, 0x0F88}, {0x18E6, 0x18EE, 0x0F8F}, {0x18EA, 0x18F2, 0x0F90},
    {W{0x18F0}, 0x243C},
});

constexpr StringCopy kStringStg1 = string_copy({
    0x0B78, 0x0ABC, 0x10B1, 0x1BFC, 0x2554, 0x242C, 0x14CE,
    {0x0ADE, 0x0DE0, 0x0DFB, 0x0F32, 0x0F77},
    0x15B9, 0x3C0E, 0x2904, 0x0EB2, 0x0434, 0x013E, 0x015E, 0x017E,
    {W{0x0E4A}, 0x2684}, {W{0x0E4E}, 0x2690}, {W{0x0E50}, 0x284A},
    {0x0EC8, 0x0ECC, 0x23F2}, {0x0EC6, 0x0ECE, 0x2409}, {0x0ECA, 0x0ED2, 0x240A},
    {W{0x0ED0}, 0x3C0E},
});

constexpr StringCopy kStringStg2 = string_copy({
    0x0C5B, 0x0AB8, 0x11AA, 0x1D0A, 0x2662, 0x253A, 0x15D8,
    {0x0ADA, 0x0DDC, 0x0DF7, 0x0F2E, 0x0F73},
    0x16C3, 0x3CAA, 0x29A0, 0x0EEA, 0x046C, 0x0150, 0x0170, 0x0190,
    {W{0x0EA0}, 0x270A}, {W{0x0EA4}, 0x2716}, {W{0x0EA6}, 0x28E6},
    {0x0F1E, 0x0F22, 0x242A}, {0x0F1C, 0x0F24, 0x2441}, {0x0F20, 0x0F28, 0x2442},
    {W{0x0F26}, 0x3CAA},
});

constexpr StringCopy kStringStg3 = string_copy({
    0x0BB3, 0x0ABE, 0x10EC, 0x1BFC, 0x2554, 0x242C, 0x1509,
    {0x0AE0, 0x0DE2, 0x0DFD, 0x0F34, 0x0F79},
    0x15F4, 0x3C3C, 0x2932, 0x0EEA, 0x046C, 0x0150, 0x0170, 0x0190,
    {W{0x0E88}, 0x269C}, {W{0x0E8C}, 0x26A8}, {W{0x0E8E}, 0x2878},
    {0x0F06, 0x0F0A, 0x242A}, {0x0F04, 0x0F0C, 0x2441}, {0x0F08, 0x0F10, 0x2442},
    {W{0x0F0E}, 0x3C3C},
});

constexpr StringCopy kStringStg4 = string_copy({
    0x0B7B, 0x0AB8, 0x10B8, 0x1BFC, 0x2554, 0x242C, 0x14D5,
    {0x0ADA, 0x0DDC, 0x0DF7, 0x0F2E, 0x0F73},
    0x15C0, 0x3BB8, 0x28AE, 0x0EEA, 0x046C, 0x013E, 0x015E, 0x017E,
    {W{0x0F0C}, 0x2618}, {W{0x0F10}, 0x2624}, {W{0x0F12}, 0x27F4},
    {0x0F8A, 0x0F8E, 0x242A}, {0x0F88, 0x0F90, 0x2441}, {0x0F8C, 0x0F94, 0x2442},
    {W{0x0F92}, 0x3BB8},
});

constexpr StringCopy kStringStg5 = string_copy({
    0x0A7D, 0x0AB4, 0x0F24, 0x1BFC, 0x21BA, 0x2092, 0x1308,
    {0x0AD6, 0x0DD8, 0x0DF3, 0x0F2A, 0x0F6F},
    0x13F3, 0x2B62, 0x1858, 0x0EC2, 0x0444, 0x0130, 0x0150, 0x0170,
    {W{0x0D42}, 0x15D8}, {W{0x0D46}, 0x15E4}, {W{0x0D48}, 0x179E},
    {0x0DC0, 0x0DC4, 0x1402}, {0x0DBE, 0x0DC6, 0x1419}, {0x0DC2, 0x0DCA, 0x141A},
    {W{0x0DC8}, 0x2B62},
});

// txt_draw_ascii: entry, runtime segment and _fstrlen, its return offset,
// the blitter module, the return offset after gfx_put_glyph8, the 8x8 font
// pointer.
constexpr AsciiCopy ascii_copy(uint16_t seg, uint16_t entry, uint16_t crt_seg, uint16_t fstrlen,
                               uint16_t ret_fstrlen, uint16_t gfx_seg, uint16_t ret_glyph8, FarVar font8) {
    return AsciiCopy{seg, entry, TextCalls{crt_seg, fstrlen, 0, 0, gfx_seg}, ret_fstrlen, ret_glyph8, font8};
}

constexpr AsciiCopy kAsciiMenu = ascii_copy(0x0593, 0x0545, 0x073F, 0x1B82, 0x056A, 0x0C26, 0x05B7, {W{0x0C64}, 0x1036});
constexpr AsciiCopy kAsciiProlog = ascii_copy(0x05A3, 0x063B, 0x09B0, 0x1A64, 0x0660, 0x0E50, 0x06AD, {W{0x143A}, 0x132C});
constexpr AsciiCopy kAsciiSel = ascii_copy(0x0382, 0x09E9, 0x0919, 0x1D0E, 0x0A0E, 0x0D07, 0x0A5B, {W{0x0BBC}, 0x10A0});
constexpr AsciiCopy kAsciiEpilog = ascii_copy(0x06A8, 0x0556, 0x085B, 0x1B86, 0x057C, 0x0D06, 0x05CF, {W{0x188C}, 0x10A2});
constexpr AsciiCopy kAsciiStg1 = ascii_copy(0x0B78, 0x0A3B, 0x10B1, 0x1BFC, 0x0A60, 0x14CE, 0x0AAD, {W{0x0E4A}, 0x2680});
constexpr AsciiCopy kAsciiStg2 = ascii_copy(0x0C5B, 0x0A37, 0x11AA, 0x1D0A, 0x0A5C, 0x15D8, 0x0AA9, {W{0x0EA0}, 0x2706});
constexpr AsciiCopy kAsciiStg3 = ascii_copy(0x0BB3, 0x0A3D, 0x10EC, 0x1BFC, 0x0A62, 0x1509, 0x0AAF, {W{0x0E88}, 0x2698});
constexpr AsciiCopy kAsciiStg4 = ascii_copy(0x0B7B, 0x0A37, 0x10B8, 0x1BFC, 0x0A5C, 0x14D5, 0x0AA9, {W{0x0F0C}, 0x2614});
constexpr AsciiCopy kAsciiStg5 = ascii_copy(0x0A7D, 0x0A33, 0x0F24, 0x1BFC, 0x0A58, 0x1308, 0x0AA5, {W{0x0D42}, 0x15D4});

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
