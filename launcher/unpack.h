// Unpacking of packed DOS programs (PKLITE 1.12 and Microsoft EXEPACK with
// its 16-byte header) into plain MZ executables that the program runner's MZ
// loader accepts. A packer is known by its decompressor at the program's
// entry point; a program packed in a way this cannot unpack is refused, never
// passed on as plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What one unpacking step yields: the load image, its relocation entries
// (linear image offsets, segment * 16 + offset) and the start registers.
struct UnpackedProgram {
    std::vector<uint8_t> image;  // the image is its first image_len bytes
    size_t image_len = 0;
    std::vector<uint32_t> relocs;
    uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
};

// What the code at a program's entry point shows of PKLITE's stub: the
// release family its first instructions belong to and, for the 1.12/1.13
// decompressor, where its landmark lies and whether its code was built for
// extra compression. Found once by packer_marks and handed to pklite_unpack.
struct PkliteStub {
    enum Family { NoStub, V100, V112, V114, V150 } family = NoStub;  // 1.00-1.05, 1.12-1.13, 1.14-1.15, 1.50-2.01
    long long landmark = -1;  // V112: file offset of the landmark inside the stub; -1: none there
    int extra = -1;           // V112: 1 extra compression, 0 none, -1 the code shows neither
};

// The packer whose stub a program starts in, known by the stub's own code at
// the entry point (CS:IP in the load image, wrapping like a segment): PKLITE
// by the first instructions of each release family, EXEPACK by those of the
// linkers' stubs (the later one behind mov bp,ax) or of the open-source
// packer's, with or without "RB" ending its header. Words or text in the MZ
// header, or anywhere outside the stub, mark nothing here; exe_unpack also
// unpacks what carries the formats' own marks and decodes. Where the header
// leads to no stub, one laid out as its packer lays it out at a paragraph of
// the file marks it as packed with a damaged header (astray): EXEPACK's
// behind its header closed by "RB", in a file without relocation entries;
// PKLITE's in the first 64 KiB, in a file whose entry is PKLITE's
// (FFF0h:0100h) and whose version word is of the stub's family. Such a file
// is refused as damaged, never unpacked; so is one whose image ends before
// the stub its header leads to (cut): EXEPACK's where the file or image ends
// inside it, PKLITE's where the file holds it whole, with a version word of
// its family, past the image's end.
struct PackerMarks {
    enum Kind { None, Pklite, Exepack } kind = None;
    uint16_t version = 0;  // PKLITE: the version word less its flag bits, 10Ch for 1.12
    int header_len = 0;    // EXEPACK: 16 or 18, the entry's IP
    PkliteStub pklite;     // PKLITE: what its stub's code shows
    bool cut = false;      // the image ends before its stub (cut inside the packed data, or its page fields damaged)
    bool astray = false;   // the stub lies at a paragraph of the file where the header does not lead
};
PackerMarks packer_marks(const uint8_t* data, size_t size);
// The packer and its version in words ("PKLITE 1.13", "EXEPACK (18-byte
// header)"). A PKLITE version word is named where it is a release of the
// stub's family, else the family is ("PKLITE 1.14 or 1.15"), so a version
// word that no release carries is never named; empty for no marks.
void packer_text(const PackerMarks& m, char* buf, size_t size);

// Any byte, in a shape of code.
inline constexpr int16_t kAny = -1;
// Whether the code at data[at...] has a stub's shape: each entry a byte, or
// kAny. 1: it has; 0: it has not; -1: every byte before end
// matches but the shape runs past end (the file or image is cut inside it).
int code_shape(const uint8_t* data, long long at, long long end, const int16_t* shape, size_t len);
// A stub's shape behind an instruction that some of its releases open
// with: as code_shape, the shape taken behind lead where lead stands whole
// at at (*led then true), else at at itself; -1 also where end cuts the
// lead itself short.
int led_shape(const uint8_t* data, long long at, long long end, const int16_t* lead, size_t lead_len,
              const int16_t* shape, size_t len, bool* led);

// Why exe_unpack refused a file: the marks of the layer it stopped at.
struct UnpackFailure {
    enum Reason {
        Damaged,       // a packer the import unpacks, but the data is broken
        Unsupported,   // a packer version or header form the import does not unpack
        UnknownStub,   // EXEPACK without the stub text its relocation table follows
        TooManyLayers  // still packed after four passes
    } reason = Damaged;
    PackerMarks marks;
    // The packer whose layer came off before the one refused (None: the
    // file as it is).
    PackerMarks::Kind under = PackerMarks::None;
    // That layer's marks, to name its release.
    PackerMarks under_marks;
};

// Unpacks in up to four passes, so that a program packed more than once
// comes out plain. Each pass takes off a layer that carries a format's own
// marks (PKLITE 1.12's version word; "RB" closing EXEPACK's 16-byte header)
// and decodes, whatever its stub, or else one known by its stub's code; what
// a pass leaves is tested again the same way, except that there a format's
// marks over data that do not decode are damage whatever the stub (the file
// itself with them is plain unless its stub is known). 0: *out receives a
// new buffer (release it with free()) holding a plain MZ file of *out_size
// bytes that nothing marks as packed. 1: the file is plain: no stub's code at its entry
// point, and no format's marks with data that decode. -1: unpacking failed
// or a layer is packed in a way the import cannot unpack; *why (when given)
// tells which. On 1 and -1 *out and *out_size are untouched.
int exe_unpack(const uint8_t* data, size_t size, uint8_t** out, size_t* out_size, UnpackFailure* why = nullptr);

// The EXEPACK test (IP 0010h, the 16-byte header at CS:0000 inside the
// image and closed by "RB", the image inside the file) and step. zero_tail:
// zero bytes that belong to the image behind its end in the file, as
// build_mz leaves them out of a pass's output.
bool exepack_detect(const uint8_t* data, size_t size);
int exepack_unpack(const uint8_t* data, size_t size, UnpackedProgram* out, size_t zero_tail = 0);

// Writes a plain MZ file: the relocation entries are sorted in place, the
// image's trailing zero bytes are left out. 0 with a new buffer (free() it),
// -1 when it cannot be allocated or there are more than 65,535 entries.
int build_mz(const uint8_t* image, size_t image_len, uint32_t* relocs, size_t count, uint16_t ss, uint16_t sp,
             uint16_t cs, uint16_t ip, uint16_t extra_paras, uint8_t** out, size_t* out_size);

// qsort comparator over u32 values.
int cmp_u32(const void* a, const void* b);

// Little-endian reads and the image end of an MZ header (pages * 512 less
// the unused part of the last page; may be negative for a broken header).
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline long long mz_image_end(const uint8_t* h) {
    const long long pages = le16(h + 4), last = le16(h + 2);
    return pages * 512 - (last ? 512 - last : 0);
}
