// The text module every program links: zero-terminated strings drawn cell by
// cell on the drawing page. txt_draw_string takes a byte of 80h or above and
// the byte after it as one two-byte Johab code, drawn as one 16x16 syllable
// composed from the jamo glyph sets, and every other byte as an 8x16 cell of
// the 8x16 font; txt_draw_ascii draws every byte as an 8x8 cell.
//
// Each routine is one family function over the register record and the
// program's instance record below; a program's copy is a one-line binding:
//
//   QX_ROUTINE(stg4, 0B7B, 0AB8) { txt_draw_string(r, kStringStg4); }
//
// Both are far routines of the Microsoft C convention: the caller pushes the
// argument words last to first and removes them after the return.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/routine.h"
#include "game/gfx/gfx.h"  // the module offsets of the glyph blits that the renderers call

// A static byte of far data that the code writes through one DGROUP segment
// word and reads through another (both hold the same paragraph).
struct SetByte {
    DataGroup::u16 write_word;
    DataGroup::u16 read_word;
    uint16_t off;
};

// One jamo class: its array of glyph sets in the far data segment, the set
// byte that chooses the set, and the DGROUP table that maps a 5-bit code to a
// glyph number within a set.
struct JamoClass {
    uint16_t array;     // offset of set 0 in the far data segment
    uint16_t set_size;  // bytes of one set (32 per glyph)
    SetByte set;
    DataGroup::array<uint8_t> codes;  // 32 entries
};

// Where a copy calls out: the program's C runtime (_fstrlen, _fmemset,
// _fmemmove), the blitter module's paragraph.
struct TextCalls {
    const CrtEntries& crt;
    uint16_t gfx_seg;
};

// Return offsets of txt_draw_string's calls. The intro's copy has four more,
// for the byte-per-pixel line image that its page flag chooses.
struct StringReturns {
    uint16_t fstrlen, fmemmove, fmemset, glyph16, glyph8x16;
};
struct LineReturns {
    uint16_t stride16, linear16;  // _fstrlen for the stride, then the 16x16 cell
    uint16_t stride8, linear8;    // _fstrlen for the stride, then the font glyph
};

// One program's copy of txt_draw_string. The loop poll ids are not the DOS
// code positions: each poll point is labelled code_addr(seg, entry) plus its
// ordinal (TXT_POLL_*), which only names it in traces.
struct StringCopy {
    uint16_t seg, entry;  // load-relative code segment and entry offset
    TextCalls calls;
    StringReturns ret;
    bool page_flag;  // the intro's build: a sixth argument chooses page or line image
    LineReturns line_ret;
    uint16_t far_data;  // load-relative paragraph, an immediate in the code
    uint16_t cell;      // the 32-byte glyph cell in the far data segment
    JamoClass initial, medial, final;
    FarVar font16;      // far pointer to the 8x16 font
    FarVar code_word;   // far pointer to the 2-byte code block, read as a word
    FarVar code_byte;   // the same block, written byte by byte
    FarVar merge_cell;  // the glyph cell as the merge loops address it
};

// Poll point ordinals of txt_draw_string.
enum : uint32_t {
    TXT_POLL_STRING = 1,       // the string loop's back edge
    TXT_POLL_MEDIAL_MERGE,     // back edge of the medial glyph merge
    TXT_POLL_FINAL_MERGE,      // back edge of the final glyph merge
    TXT_POLL_MEDIAL_DISPATCH,  // the jump on the medial code
    TXT_POLL_FINAL_SET,        // the branch the final-set test takes
};

// One program's copy of txt_draw_ascii. Its one poll point, the string loop's
// back edge, is labelled code_addr(seg, entry) + 1.
struct AsciiCopy {
    uint16_t seg, entry;
    TextCalls calls;  // of the runtime, only _fstrlen is called
    uint16_t ret_fstrlen, ret_glyph8;
    FarVar font8;  // far pointer to the 8x8 font
};

// txt_draw_string(x, y, colour, string) and, in the intro, (..., page): the
// string from (x, y) to the right; the x argument slot ends advanced by 16
// per Johab cell and 8 per single byte. AX = the last length, CX = the index
// reached, flags of their comparison; SI, DI, BP, DS kept.
void txt_draw_string(CpuRegs* r, const StringCopy& k);

// txt_draw_ascii(x, y, colour, string): one 8x8 cell per byte at x + 8i.
// AX = the last length, CX = the index reached, flags of their comparison;
// SI, DI, BP, DS kept.
void txt_draw_ascii(CpuRegs* r, const AsciiCopy& k);
