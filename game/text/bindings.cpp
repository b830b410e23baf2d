// Each program's copies of the text module's two renderers: each copy's row
// binds its family to the program's instance record. Every program carries
// both, called or not.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/resources/records.h"
#include "game/text/text.h"

namespace {

using addr::past;
using W = DataGroup::u16;

// Where the calls of a copy return, as distances from its entry: one layout
// for most programs, the intro's (its 16x16 calls lie further on, and it has
// the line image's calls) and the ending's (its code lies a few bytes on).
struct TextLayout {
    StringReturns string;
    LineReturns line;  // the intro only
    uint16_t ascii_fstrlen, ascii_glyph8;
};
constexpr TextLayout kLayoutPlain{
    .string = {.fstrlen = 0x22, .fmemmove = 0x324, .fmemset = 0x33F, .glyph16 = 0x476, .glyph8x16 = 0x4BB},
    .line = {},
    .ascii_fstrlen = 0x25,
    .ascii_glyph8 = 0x72};
constexpr TextLayout kLayoutIntro{
    .string = {.fstrlen = 0x22, .fmemmove = 0x324, .fmemset = 0x33F, .glyph16 = 0x484, .glyph8x16 = 0x508},
    .line = {.stride16 = 0x495, .linear16 = 0x4B5, .stride8 = 0x519, .linear8 = 0x55E},
    .ascii_fstrlen = 0x25,
    .ascii_glyph8 = 0x72};
constexpr TextLayout kLayoutEnding{
    .string = {.fstrlen = 0x26, .fmemmove = 0x330, .fmemset = 0x34B, .glyph16 = 0x47E, .glyph8x16 = 0x4C6},
    .line = {},
    .ascii_fstrlen = 0x26,
    .ascii_glyph8 = 0x79};

// What a program's copies hold apart from its program's names and the
// places the resource start-up fills (the fonts, the jamo arrays and the
// code buffer, in `fonts`): the glyph cell, the code tables, the set bytes.
// The set bytes are written through three data-group words one after the
// other from `set_words` (medial, initial, final) and read through the next
// ones (initial, medial, then the merge cell's word, then final); the intro
// and the select program read their font pointers through a copy of the
// fonts' word just before `set_words`.
struct TextAt {
    const FontSetPlaces& fonts;
    const TextLayout& layout;
    uint16_t cell;   // the 32-byte glyph cell in the far data segment
    uint16_t codes;  // the initial, medial and final code tables, 32 bytes each, one after the other
    uint16_t set_words;
    uint16_t initial_set, medial_set, final_set;  // the set bytes in the far data segment
    bool own_font_word;
};
struct TextCopies {
    StringCopy string;
    AsciiCopy ascii;
};
template <class P>
constexpr TextCopies text_copies(const TextAt& t) {
    const auto word = [&t](int i) { return W{static_cast<uint16_t>(t.set_words + 2 * i)}; };
    const W font_word = t.own_font_word ? word(-1) : t.fonts.ptr_word;
    const auto jamo = [&t](uint16_t array, uint16_t set_size, W write_word, W read_word, uint16_t off, int table) {
        return JamoClass{.array = array,
                         .set_size = set_size,
                         .set = SetByte{.write_word = write_word, .read_word = read_word, .off = off},
                         .codes = DataGroup::array<uint8_t>{static_cast<uint16_t>(t.codes + 32 * table), 32}};
    };
    const auto returns = [](uint16_t e, const StringReturns& d) {
        return StringReturns{.fstrlen = past(e, d.fstrlen),
                             .fmemmove = past(e, d.fmemmove),
                             .fmemset = past(e, d.fmemset),
                             .glyph16 = past(e, d.glyph16),
                             .glyph8x16 = past(e, d.glyph8x16)};
    };
    const auto line = [](uint16_t e, const LineReturns& d) {
        if (d.stride16 == 0) return LineReturns{};
        return LineReturns{.stride16 = past(e, d.stride16),
                           .linear16 = past(e, d.linear16),
                           .stride8 = past(e, d.stride8),
                           .linear8 = past(e, d.linear8)};
    };
    const uint16_t e = P::txt_draw_string.off, a = P::txt_draw_ascii.off;
    const uint16_t gfx_seg = P::gfx_put_glyph16.seg;
    return TextCopies{
        .string = {.seg = P::txt_draw_string.seg,
                   .entry = e,
                   .calls = {.crt = P::crt_entries, .gfx_seg = gfx_seg},
                   .ret = returns(e, t.layout.string),
                   .page_flag = t.layout.line.stride16 != 0,
                   .line_ret = line(e, t.layout.line),
                   .far_data = t.fonts.jamo_seg,
                   .cell = t.cell,
                   .initial = jamo(t.fonts.initial, font_file::kInitialSetBytes, word(1), word(3), t.initial_set, 0),
                   .medial = jamo(t.fonts.medial, font_file::kMedialSetBytes, word(0), word(4), t.medial_set, 1),
                   .final = jamo(t.fonts.final, font_file::kFinalSetBytes, word(2), word(6), t.final_set, 2),
                   .font16 = {font_word, t.fonts.ascii16},
                   .code_word = t.fonts.code_read_var(),
                   .code_byte = t.fonts.code_write_var(),
                   .merge_cell = {word(5), t.cell}},
        .ascii = {.seg = P::txt_draw_ascii.seg,
                  .entry = a,
                  .calls = {.crt = P::crt_entries, .gfx_seg = gfx_seg},
                  .ret_fstrlen = past(a, t.layout.ascii_fstrlen),
                  .ret_glyph8 = past(a, t.layout.ascii_glyph8),
                  .font8 = {font_word, t.fonts.ascii8}}};
}

constexpr TextCopies kTextMenu = text_copies<addr::Menu>({.fonts = kFontsMenu,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x23C2,
                                                          .codes = 0x00C4,
                                                          .set_words = 0x0CB6,
                                                          .initial_set = 0x0F7E,
                                                          .medial_set = 0x0F85,
                                                          .final_set = 0x0F87,
                                                          .own_font_word = false});
constexpr TextCopies kTextProlog = text_copies<addr::Prolog>({.fonts = kFontsProlog,
                                                              .layout = kLayoutIntro,
                                                              .cell = 0x26BE,
                                                              .codes = 0x0906,
                                                              .set_words = 0x143C,
                                                              .initial_set = 0x0FBE,
                                                              .medial_set = 0x0FC5,
                                                              .final_set = 0x0FC6,
                                                              .own_font_word = true});
constexpr TextCopies kTextSel = text_copies<addr::Sel>({.fonts = kFontsSel,
                                                        .layout = kLayoutPlain,
                                                        .cell = 0x2436,
                                                        .codes = 0x00F4,
                                                        .set_words = 0x0BBE,
                                                        .initial_set = 0x0FC8,
                                                        .medial_set = 0x0FCF,
                                                        .final_set = 0x0FD0,
                                                        .own_font_word = true});
constexpr TextCopies kTextEpilog = text_copies<addr::Epilog>({.fonts = kFontsEpilog,
                                                              .layout = kLayoutEnding,
                                                              .cell = 0x243C,
                                                              .codes = 0x0D5E,
                                                              .set_words = 0x18E6,
                                                              .initial_set = 0x0F88,
                                                              .medial_set = 0x0F8F,
                                                              .final_set = 0x0F90,
                                                              .own_font_word = false});
constexpr TextCopies kTextStg1 = text_copies<addr::Stg1>({.fonts = kFontsStg1,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x3C0E,
                                                          .codes = 0x013E,
                                                          .set_words = 0x0EC6,
                                                          .initial_set = 0x23F2,
                                                          .medial_set = 0x2409,
                                                          .final_set = 0x240A,
                                                          .own_font_word = false});
constexpr TextCopies kTextStg2 = text_copies<addr::Stg2>({.fonts = kFontsStg2,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x3CAA,
                                                          .codes = 0x0150,
                                                          .set_words = 0x0F1C,
                                                          .initial_set = 0x242A,
                                                          .medial_set = 0x2441,
                                                          .final_set = 0x2442,
                                                          .own_font_word = false});
constexpr TextCopies kTextStg3 = text_copies<addr::Stg3>({.fonts = kFontsStg3,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x3C3C,
                                                          .codes = 0x0150,
                                                          .set_words = 0x0F04,
                                                          .initial_set = 0x242A,
                                                          .medial_set = 0x2441,
                                                          .final_set = 0x2442,
                                                          .own_font_word = false});
constexpr TextCopies kTextStg4 = text_copies<addr::Stg4>({.fonts = kFontsStg4,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x3BB8,
                                                          .codes = 0x013E,
                                                          .set_words = 0x0F88,
                                                          .initial_set = 0x242A,
                                                          .medial_set = 0x2441,
                                                          .final_set = 0x2442,
                                                          .own_font_word = false});
constexpr TextCopies kTextStg5 = text_copies<addr::Stg5>({.fonts = kFontsStg5,
                                                          .layout = kLayoutPlain,
                                                          .cell = 0x2B62,
                                                          .codes = 0x0130,
                                                          .set_words = 0x0DBE,
                                                          .initial_set = 0x1402,
                                                          .medial_set = 0x1419,
                                                          .final_set = 0x141A,
                                                          .own_font_word = false});

}  // namespace

// The bindings of the rows whose component is text.
#define QX_COPIES_text QX_COPIES_HERE
#include "core/programs/copies.h"
