// The PKLITE 1.12 decompressor: small and large model, each with or without
// extra compression; and the code of PKLITE's stubs that marks a file as
// packed.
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

// True when the file carries PKLITE's version word 10Ch, whatever its flag
// bits. The word alone does not make a file packed: a plain program's header
// can hold it (the first relocation entry, say), so a file with it whose
// data do not decode is packed only where pklite_stub knows its entry code.
bool pklite_detect(const uint8_t* data, size_t size);

// What the code at the program's entry point shows of PKLITE's stub: the
// release family of its first instructions, and for the 1.12/1.13 family the
// landmark inside the stub (searched from the entry on) and whether the
// decompressor's code behind it was built for extra compression.
PkliteStub pklite_stub(const uint8_t* data, size_t size);
// The same for the code at file offset entry, in a file whose image starts
// at header_end.
PkliteStub pklite_stub_at(const uint8_t* data, size_t size, long long entry, long long header_end);
// The release family of the stub whose first instructions lie whole at
// file offset entry before end; NoStub for none.
PkliteStub::Family pklite_family_at(const uint8_t* data, long long entry, long long end);

// Unpacks a file that passed pklite_detect, with the stub pklite_stub found
// in it: the data start is read at the stub's landmark, or where that does
// not decode, at the first landmark from the header end on. The model comes
// from the version word's flag bit, extra compression from the code behind
// the landmark (from the flag bit where the code shows neither). 0 with the
// image (work buffer of 40000h bytes, the first image_len of them the image),
// relocations and start registers; -1 on any fault of the file, an extra
// compression bit that disagrees with the code included.
int pklite_unpack(const uint8_t* data, size_t size, const PkliteStub& stub, UnpackedProgram* out);

// Reads bits until they spell one of the table's codes (a null-ended list of
// "0"/"1" strings, first character first); the code's index, or -1 (and eof
// set) after 15 bits without a match.
int decode(BitReader* br, const char* const* table);
