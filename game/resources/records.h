// The records of the resource module that other components read: the sprite
// frame (and the picture entry, which has its layout), the directory entry of
// a bank or picture archive, the select program's score entry, the regions of
// the font file QVX.DAT and where each program keeps its fonts.
#pragma once

#include <cstdint>

#include "core/field.h"
#include "core/programs/runtime.h"

// One picture or sprite frame: 11 bytes, fields unaligned, tables of them
// with an 11-byte stride. The pixel block holds width * height bytes (the low
// 16 bits of the product), row after row.
struct SpriteFrame : Fields<SpriteFrame> {
    static constexpr uint16_t kSize = 11;
    static constexpr u16 width{0x00};
    static constexpr u16 height{0x02};
    static constexpr u16 packed_size{0x04};  // bytes of run-length data in the file; 0 = stored raw
    static constexpr u8 next_frame{0x06};    // the frame an object shows after this one
    static constexpr far_ptr pixels{0x07};
};
// An entry of the picture table of the menu, intro and ending programs: a
// sprite frame, so that the blitters take a pointer to it as one.
using PictureEntry = SpriteFrame;

// A directory record at the end of a picture archive or bank file; the
// resource start-up copies record i into the first six bytes of frame i.
struct PatternBankEntry : Fields<PatternBankEntry> {
    static constexpr uint16_t kSize = 6;
    static constexpr u16 width{0x00};
    static constexpr u16 height{0x02};
    static constexpr u16 packed_size{0x04};
};

// One entry of the select program's `high_score_table`: five of them, best
// score first, the same 85 bytes in memory and in the score file.
struct ScoreEntry : Fields<ScoreEntry> {
    static constexpr uint16_t kSize = 17;
    static constexpr uint16_t kEntries = 5;
    static constexpr uint16_t kNameBytes = 12;  // at most 11 characters and the zero
    static constexpr u32 score{0x00};
    static constexpr array<uint8_t> name{0x04, kNameBytes};
    static constexpr u8 start_lives{0x10};  // picks the row's label; the defaults hold 3
};

// --- the font file ------------------------------------------------------------

// "QVX.DAT": five regions back to back, no header. The resource start-up
// reads it front to back with one read per font and per glyph set.
namespace font_file {
inline constexpr uint16_t kAscii8At = 0, kAscii8Bytes = 760;       // 95 glyphs of 8 bytes, codes 32-126
inline constexpr uint16_t kAscii16At = 760, kAscii16Bytes = 1520;  // 95 glyphs of 16 bytes
inline constexpr uint16_t kInitialAt = 2280, kInitialSetBytes = 608, kInitialSets = 8;  // 19 glyphs of 32
inline constexpr uint16_t kMedialAt = 7144, kMedialSetBytes = 672, kMedialSets = 2;     // 21 glyphs
inline constexpr uint16_t kFinalAt = 8488, kFinalSetBytes = 864, kFinalSets = 3;        // 27 glyphs
inline constexpr uint16_t kBytes = 11080;
// Both ASCII fonts: what the runner's stage-name banners need.
inline constexpr uint16_t kAsciiBytes = 2280;
}  // namespace font_file

// Where a program keeps its `FontSet`: the two ASCII font pointers (far
// variables, 8x16 four bytes after 8x8, in the segment named by a data-group
// word) and the three jamo arrays in a far data segment of the image; and
// the character-code buffer the text renderers convert a character through,
// which the resource start-up allocates with the fonts: a far pointer the
// code reads as a word (`code_read`) and one to the same block it writes
// byte by byte (`code_write`), their data-group words four and six bytes
// after the fonts' word.
struct FontSetPlaces {
    Field<DataGroup, uint16_t> ptr_word;  // paragraph of the font pointers' segment
    uint16_t ascii8;                      // offset of the 8x8 font pointer
    uint16_t ascii16;                     // offset of the 8x16 font pointer
    uint16_t jamo_seg;                    // load-relative
    uint16_t initial, medial, final;      // offsets of the first set of each class
    uint16_t code_read, code_write;       // the code buffer pointers' offsets
    constexpr FarVar code_read_var() const { return {{static_cast<uint16_t>(ptr_word.off + 4)}, code_read}; }
    constexpr FarVar code_write_var() const { return {{static_cast<uint16_t>(ptr_word.off + 6)}, code_write}; }
};

inline constexpr FontSetPlaces kFontsMenu{.ptr_word = {0x0C64},
                                          .ascii8 = 0x1036,
                                          .ascii16 = 0x103A,
                                          .jamo_seg = addr::menu::far_data,
                                          .initial = 0x107C,
                                          .medial = 0x0A3E,
                                          .final = 0x0014,
                                          .code_read = 0x1042,
                                          .code_write = 0x1046};
inline constexpr FontSetPlaces kFontsProlog{.ptr_word = {0x13EC},
                                            .ascii8 = 0x132C,
                                            .ascii16 = 0x1330,
                                            .jamo_seg = addr::prolog::far_data,
                                            .initial = 0x1376,
                                            .medial = 0x0A7E,
                                            .final = 0x0054,
                                            .code_read = 0x1338,
                                            .code_write = 0x133C};
inline constexpr FontSetPlaces kFontsSel{.ptr_word = {0x0AFC},
                                         .ascii8 = 0x10A0,
                                         .ascii16 = 0x10A4,
                                         .jamo_seg = addr::sel::far_data,
                                         .initial = 0x10F0,
                                         .medial = 0x0A88,
                                         .final = 0x000A,
                                         .code_read = 0x10B0,
                                         .code_write = 0x10B4};
inline constexpr FontSetPlaces kFontsEpilog{.ptr_word = {0x188C},
                                            .ascii8 = 0x10A2,
                                            .ascii16 = 0x10A6,
                                            .jamo_seg = addr::epilog::far_data,
                                            .initial = 0x10F4,
                                            .medial = 0x0A48,
                                            .final = 0x001E,
                                            .code_read = 0x10AE,
                                            .code_write = 0x10B2};
inline constexpr FontSetPlaces kFontsStg1{.ptr_word = {0x0E4A},
                                          .ascii8 = 0x2680,
                                          .ascii16 = 0x2684,
                                          .jamo_seg = addr::stg1::world,
                                          .initial = 0x2904,
                                          .medial = 0x0EB2,
                                          .final = 0x0434,
                                          .code_read = 0x2690,
                                          .code_write = 0x284A};
inline constexpr FontSetPlaces kFontsStg2{.ptr_word = {0x0EA0},
                                          .ascii8 = 0x2706,
                                          .ascii16 = 0x270A,
                                          .jamo_seg = addr::stg2::world,
                                          .initial = 0x29A0,
                                          .medial = 0x0EEA,
                                          .final = 0x046C,
                                          .code_read = 0x2716,
                                          .code_write = 0x28E6};
inline constexpr FontSetPlaces kFontsStg3{.ptr_word = {0x0E88},
                                          .ascii8 = 0x2698,
                                          .ascii16 = 0x269C,
                                          .jamo_seg = addr::stg3::world,
                                          .initial = 0x2932,
                                          .medial = 0x0EEA,
                                          .final = 0x046C,
                                          .code_read = 0x26A8,
                                          .code_write = 0x2878};
inline constexpr FontSetPlaces kFontsStg4{.ptr_word = {0x0F0C},
                                          .ascii8 = 0x2614,
                                          .ascii16 = 0x2618,
                                          .jamo_seg = addr::stg4::world,
                                          .initial = 0x28AE,
                                          .medial = 0x0EEA,
                                          .final = 0x046C,
                                          .code_read = 0x2624,
                                          .code_write = 0x27F4};
inline constexpr FontSetPlaces kFontsStg5{.ptr_word = {0x0D42},
                                          .ascii8 = 0x15D4,
                                          .ascii16 = 0x15D8,
                                          .jamo_seg = addr::stg5::world,
                                          .initial = 0x1858,
                                          .medial = 0x0EC2,
                                          .final = 0x0444,
                                          .code_read = 0x15E4,
                                          .code_write = 0x179E};
