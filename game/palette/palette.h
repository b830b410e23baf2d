// The palette module of every program: palette records from the palette
// file, DAC loads of ranges and single colours, colour cycling, blackout and
// whiteout.
//
// Each routine is one family function over the register record and the
// copy's instance record; a program's copy is bound by its row:
//
//   QX_ROW(stg2, 03BF, 02EC, pal_load_dac_range, 0, palette, kLoad<addr::Stg2>)
//
// All are far routines of the Microsoft C convention: the caller pushes the
// argument words last to first and removes them after the return. Every
// palette entry i is the three bytes at 3i (red, green, blue) of a 768-byte
// palette; every DAC byte goes out through the runtime's outp.
//
// Loop ids: the game's code gives none, so each loop is labelled with the
// routine's image address plus the loop's ordinal (1 for the first loop).
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/palette/pal_call.h"

inline constexpr uint32_t loop_id(uint16_t seg, uint16_t off, uint32_t ordinal) {
    return code_addr(seg, off) + ordinal;
}

// pal_load_dac_range(palette, first, last): DAC entries first..last
// (inclusive, signed) from the palette; the index write happens also for an
// empty range. pal_set_dac_color(color, index): one entry from three bytes.
struct PalDacCopy {
    uint16_t seg, entry;  // the routine
    FarAddr outp;
    uint16_t ret[4];        // outp calls: index, red, green, blue
    bool counter_in_frame;  // the epilog's build keeps the entry counter in a stack word
};
void pal_load_dac_range(CpuRegs* r, const PalDacCopy& k);
void pal_set_dac_color(CpuRegs* r, const PalDacCopy& k);

// pal_read_record(record): record (low byte of the argument) of the palette
// file into the current palette buffer. A record that is missing or short
// is reported on stderr; the buffer keeps what it held where nothing was
// read. A file that does not open or is empty ends the program (status 1)
// after the line that names it (dos_ending_on_failed_load).
struct PalReadCopy {
    const char* program;  // "stg1", for that line
    uint16_t seg, entry;
    uint16_t dgroup;      // load-relative data group, pushed as the strings' segment
    uint16_t mode, name;  // data-group offsets of the two strings
    FarVar bank_file;     // the program's FILE pointer variable
    FarVar pal_buffer;
    FarAddr fopen, lmul, fseek, fread, fclose;
    uint16_t ret[5];  // in that order
};
void pal_read_record(CpuRegs* r, const PalReadCopy& k);
// What program ("stg1") reads of the palette file it opens through the mode
// string at data-group offset mode: a record, the least of every read. 0
// for another place or program.
uint32_t pal_reads_first(const char* program, uint16_t mode);

// pal_rotate_range(first, last) and pal_rotate_range_reverse(first, last):
// the run first..last of the current palette rotated, then loaded into the
// DAC. A run that is too short for the copy's move, or reaches outside
// 0..255, is left alone (no move, no DAC load).
enum class Rotation : uint8_t {
    Up,       // every entry one place up; last comes round to first
    Down,     // every entry one place down; first comes round to last
    DownTwo,  // entries first..last-1 two places down; last repeats the new first
};
struct PalRotateCopy {
    uint16_t seg, entry;
    Rotation rotation;
    FarVar pal_buffer;
    FarAddr fmemmove, load;
    uint16_t ret[4];  // the three moves, then the DAC load
};
void pal_rotate_range(CpuRegs* r, const PalRotateCopy& k);

// pal_blackout(first, last): DAC entries first..last black from a zeroed
// work palette. pal_whiteout(): all 256 entries (63, 63, 63). Neither
// touches the palette buffer.
struct PalFillCopy {
    uint16_t seg, entry;
    uint8_t value;  // 0 blackout, 63 whiteout
    bool whole;     // no arguments: entries 0..255
    FarAddr fmemset, load;
    uint16_t ret[2];  // fill, DAC load
};
void pal_fill_dac(CpuRegs* r, const PalFillCopy& k);
