// Test-side packers: they turn a DOS program (load image, relocations, start
// registers) into a PKLITE 1.12 or EXEPACK file, so that the unpackers can be
// checked against inputs whose contents are known. Also used to make the
// fuzzers' seed files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxpack {

using Bytes = std::vector<uint8_t>;

struct DosProgram {
    Bytes image;                   // the load image
    std::vector<uint32_t> relocs;  // linear image offsets (segment * 16 + offset)
    uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
    uint16_t min_alloc = 0;  // header word 0Ah
};

// A plain MZ file of the program: 32-byte header plus relocation table.
Bytes write_mz(const DosProgram& p);
// The program that an MZ file describes (image from the header end to the
// image end). Throws std::runtime_error for a file that is no MZ file.
DosProgram read_mz(const Bytes& file);
// The image as build_mz keeps it: trailing zeros dropped, rounded up to 16.
Bytes trimmed_image(const Bytes& image);

// One step of a PKLITE stream, for hand-made streams.
struct PkToken {
    enum Kind { Literal, Match, Nop, RawLength } kind;
    uint32_t a = 0;  // literal byte, match length, or the raw extended byte
    uint32_t b = 0;  // match offset
};

// The PKLITE release family whose stub a packed file starts with (the
// first instructions at the entry point differ between them), and the two
// forms of PKLITE's own executables (version word 1.20): behind push ax with
// a jump of 32h and the message at 011Ch, or without push ax, a jump of 26h
// and the message at 011Bh.
enum class PkliteStubKind { Auto, V100, V112, V114, V150, Own120, Own120NoPush };

struct PkliteOptions {
    bool large = false;                            // large compression model
    bool extra = false;                            // extra compression
    int landmark_at = 0x44;                        // landmark position behind the entry (the image start)
    int data_gap = -1;                             // compressed data start behind the header end (multiple of 16;
                                                   // -1: the stub's length rounded up)
    std::vector<PkToken> tokens;                   // when not empty: the stream to write instead of a greedy packing
    bool end_code = true;                          // write the end code (extended byte FFh)
    Bytes tail_override;                           // when not empty: written in place of relocations and registers
    uint8_t version_lo = 0x0C, version_hi = 0x01;  // bytes 1Ch and 1Dh (model bits are added)
    std::string banner;  // when not empty: the packer's text at 1Eh, the header grown to hold it
    PkliteStubKind stub = PkliteStubKind::Auto;  // Auto: the family of the version word (1.12's for another word)
    bool settings_code = true;  // the decompressor's literal step (shows extra compression) and extended length
    Bytes raw_stream;           // when not empty: the compressed data and all behind it, as it stands
};

// Packs with PKLITE 1.12: greedy LZ77 over the image unless opt.tokens is set,
// behind a stub laid out as PKLITE writes it (its entry code at the image
// start, CS:IP FFF0h:0100h; for the 1.12 family the copier's landmark and the
// decompressor's code that shows extra compression).
Bytes pklite_pack(const DosProgram& p, const PkliteOptions& opt = {});
// The file offset of the landmark's byte m (the data start) in a file that
// pklite_pack made with the default landmark place.
size_t pklite_m_at(const Bytes& packed);
// The greedy tokens that pklite_pack would write for an image.
std::vector<PkToken> pklite_tokens(const Bytes& image, bool large);

// EXEPACK's stub: the one of EXEPACK 4.00 and LINK 3.02 to 3.65 (258 bytes;
// 277 and 279 open alike), that of LINK 3.69 to 5.60 (290 bytes), which
// opens with mov bp,ax and then the same code, or an open-source packer's.
enum class ExepackStub { Linker258, Linker290, Open };

struct ExepackOptions {
    int ff_padding = -1;                             // trailing FFh bytes (-1: whatever rounds to 16, at most 15)
    bool drop_msg = false;                           // leave out the stub's error text
    std::string message = "Packed file is corrupt";  // the stub's error text
    bool long_header = false;  // the 18-byte header of later EXEPACK versions: a skip word before "RB", IP 0012h
    int cut_after_group = -1;  // end the file after this many relocation groups
    Bytes raw_data;            // when not empty: the packed data as it stands (whole paragraphs)
    uint16_t raw_paras = 0;    // with raw_data: the unpacked size in paragraphs
    ExepackStub stub = ExepackStub::Linker258;
    bool blank_rb = false;  // "RB" cleared from the header
};

// Packs with EXEPACK: runs of 4 or more equal bytes become fills, the rest
// copies. The image length must be a multiple of 16 and the image must not
// need more room than it gives (true when its top is a zero run).
Bytes exepack_pack(const DosProgram& p, const ExepackOptions& opt = {});

// An EXEPACK file (as exepack_pack writes it) whose stub's first
// instructions are nop, so that no known stub opens so; its header, "RB",
// IP 0010h and the stub's text stay.
Bytes exepack_other_opening(Bytes file);
// An EXEPACK file whose packed data no longer decode, by one bit of the
// first command read (the last before the header and its padding FFh
// bytes): which 0 or 1 makes its byte no command (bit 80h, 40h), 2 its
// count 8000h larger, more than the data and image hold in a file under
// 32 KB. Header, "RB", stub and text stay.
Bytes exepack_undecodable(Bytes file, int which);

// An MZ file packed whole: its image padded to whole paragraphs (as the
// packers take it), then packed with PKLITE or else EXEPACK.
Bytes pack_file(const Bytes& mz, bool pklite);
Bytes pack_file(const Bytes& mz, const PkliteOptions& opt);
Bytes pack_file(const Bytes& mz, const ExepackOptions& opt);

// A copy of file with its last n bytes cut off and the page fields set to
// the new length.
Bytes chop(const Bytes& file, size_t n);

// A program with some text, some code-like bytes, some zeros at the top and a
// few relocations; deterministic in seed.
DosProgram sample_program(uint32_t seed, size_t size = 4096);

}  // namespace qxpack
