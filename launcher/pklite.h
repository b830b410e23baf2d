// The PKLITE 1.12 decompressor: small and large model, each with or without
// extra compression.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/unpack.h"

// The reader over the compressed stream: 16-bit flag words interleaved with
// plain bytes.
struct BitReader {
    const uint8_t* pos;  // next unread byte
    const uint8_t* end;  // first byte past the packed file's image end
    uint32_t word;       // unread bits of the current word, next bit in bit 0
    int32_t bits_left;   // 1..16
    int32_t eof;         // set once a read needed a byte at or past end
};

// The prefix codes, null-ended lists of "0"/"1" strings in symbol order:
// lengths of the small model (3..9, extended, length 2), of the large model
// (3..24, extended, length 2) and the high byte of a match offset (0..31).
extern const char* const LEN_SM[];
extern const char* const LEN_LG[];
extern const char* const OFFS[];

// True when the file carries PKLITE's version word 10Ch, whose flag bits
// choose the model. The word alone does not make a file packed: a plain
// program's header can hold it (the first relocation entry, say), so the
// passes first ask pklite_entry_code.
bool pklite_detect(const uint8_t* data, size_t size);

// True when the code at the program's entry point is PKLITE's decompressor:
// the landmark of its stub lies at or behind the entry, within the stretch
// behind the header end that pklite_unpack searches.
bool pklite_entry_code(const uint8_t* data, size_t size);

// Unpacks a file that passed pklite_detect. 0 with the image (work buffer of
// 40000h bytes, the first image_len of them the image), relocations and
// start registers; -1 on any fault of the file.
int pklite_unpack(const uint8_t* data, size_t size, UnpackedProgram* out);

// Reads bits until they spell one of the table's codes (a null-ended list of
// "0"/"1" strings, first character first); the code's index, or -1 (and eof
// set) after 15 bits without a match.
int decode(BitReader* br, const char* const* table);
