#include "launcher/pklite.h"

#include <algorithm>
#include <cstring>
#include <new>

const char* const LEN_SM[] = {"00", "100", "101", "1100", "1101", "1110", "1111", "011", "010", nullptr};

const char* const LEN_LG[] = {"11",        "000",      "0010",      "0011",      "0100",      "01010",     "01011",
                              "01100",     "011010",   "011011",    "0111010",   "0111011",   "0111100",   "01111010",
                              "01111011",  "01111100", "011111010", "011111011", "011111100", "011111101", "011111110",
                              "011111111", "011100",   "10",        nullptr};

const char* const OFFS[] = {"1",       "0000",    "0001",    "00100",   "00101",   "00110",   "00111",
                            "010000",  "010001",  "010010",  "010011",  "010100",  "010101",  "010110",
                            "0101110", "0101111", "0110000", "0110001", "0110010", "0110011", "0110100",
                            "0110101", "0110110", "0110111", "0111000", "0111001", "0111010", "0111011",
                            "0111100", "0111101", "0111110", "0111111", nullptr};

namespace {

struct Model {
    const char* const* lengths;
    int sym_len2;    // length 2 with a one-byte offset
    int sym_ext;     // extended length byte follows
    int ext_base;    // added to the extended length byte
    bool fe_is_nop;  // extended byte FEh: nothing copied
};
constexpr Model kSmall = {LEN_SM, 8, 7, 10, false};
constexpr Model kLarge = {LEN_LG, 23, 22, 25, true};

// The first instructions of PKLITE's stub in each release family, at the
// entry point: they load the paragraphs the program needs and compare them
// with the memory top in the program segment prefix. Every release after
// 1.13 has the same instructions behind an optional push ax, with jump
// distances and the message's offset of its own: without push ax the 1.14
// and 1.15 family, with it the 1.50 and 2.01 family.
constexpr int16_t kStub100[] = {0xB8, kAny, kAny, 0xBA, kAny, kAny, 0x8C, 0xDB, 0x03, 0xD8, 0x3B, 0x1E,
                                0x02, 0x00, 0x73, 0x1D, 0x83, 0xEB, 0x20, 0xFA, 0x8E, 0xD3, 0xBC, 0x00};
constexpr int16_t kStub112[] = {0xB8, kAny, kAny, 0xBA, kAny, kAny, 0x05, 0x00, 0x00, 0x3B, 0x06, 0x02,
                                0x00, 0x73, 0x1A, 0x2D, 0x20, 0x00, 0xFA, 0x8E, 0xD0, 0xFB, 0x2D, kAny};
constexpr int16_t kStubLater[] = {0xB8, kAny, kAny, 0xBA, kAny, kAny, 0x05, 0x00, 0x00, 0x3B, 0x06,
                                  0x02, 0x00, 0x72, kAny, 0xB4, 0x09, 0xBA, kAny, kAny, 0xCD, 0x21};
constexpr int16_t kPushAx[] = {0x50};
struct FamilyShape {
    PkliteStub::Family family;
    PkliteStub::Family led;  // the family where push ax comes first
    const int16_t* code;
    size_t len;
};
constexpr FamilyShape kFamilies[] = {
    {.family = PkliteStub::V100,
     .led = PkliteStub::NoStub,
     .code = kStub100,
     .len = sizeof kStub100 / sizeof *kStub100},
    {.family = PkliteStub::V112,
     .led = PkliteStub::NoStub,
     .code = kStub112,
     .len = sizeof kStub112 / sizeof *kStub112},
    {.family = PkliteStub::V114,
     .led = PkliteStub::V150,
     .code = kStubLater,
     .len = sizeof kStubLater / sizeof *kStubLater},
};

// The 1.12 stub's copier (std; mov bx,ds; push bx; add bx,m): its byte m
// gives the data start. The decompressor behind it was assembled for extra
// compression or without: the literal step behind the bit reader's reload
// (mov dl,10h; jc match) is movsb, or lodsb; xor al,dl; stosb under extra
// compression.
constexpr int16_t kLandmark[] = {0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3, kAny};
constexpr int16_t kLiteralPlain[] = {0xB2, 0x10, 0x72, kAny, 0xA4};
constexpr int16_t kLiteralExtra[] = {0xB2, 0x10, 0x72, kAny, 0xAC, 0x32, 0xC2, 0xAA};
constexpr int kLandmarkSpan = 1000;       // positions searched from the entry, and for the settings behind the landmark
constexpr size_t kWorkSize = 0x40000;     // output work buffer
constexpr size_t kOutputLimit = 0x3FED5;  // output reaching this fails

uint8_t take_byte(BitReader* br) {
    if (br->pos >= br->end) {
        br->eof = 1;
        return 0;
    }
    return *br->pos++;
}

void load_word(BitReader* br) {
    const uint8_t lo = take_byte(br);
    const uint8_t hi = take_byte(br);
    br->word = static_cast<uint32_t>(lo | (hi << 8));
    br->bits_left = 16;
}

int take_bit(BitReader* br) {
    const int bit = static_cast<int>(br->word & 1);
    if (--br->bits_left == 0) {
        load_word(br);
    } else {
        br->word >>= 1;
    }
    return bit;
}

// Reads a u16 behind the compressed stream, within the image.
bool read_u16(const uint8_t*& p, const uint8_t* end, uint16_t* v) {
    if (end - p < 2) return false;
    *v = le16(p);
    p += 2;
    return true;
}

// The relocation list and the start registers behind the end code.
bool read_tail(const uint8_t* p, const uint8_t* end, bool extra, UnpackedProgram* out) {
    uint16_t count, seg, off;
    if (extra) {
        uint32_t segment = 0;
        for (;;) {
            if (!read_u16(p, end, &count)) return false;
            if (count == 0xFFFF) break;
            for (uint16_t i = 0; i < count; ++i) {
                if (!read_u16(p, end, &off)) return false;
                out->relocs.push_back(segment * 16 + off);
            }
            segment += 0x0FFF;
        }
    } else {
        for (;;) {
            if (p >= end) return false;
            count = *p++;
            if (count == 0) break;
            if (!read_u16(p, end, &seg)) return false;
            for (uint16_t i = 0; i < count; ++i) {
                if (!read_u16(p, end, &off)) return false;
                out->relocs.push_back(uint32_t{seg} * 16 + off);
            }
        }
    }
    return read_u16(p, end, &out->ss) && read_u16(p, end, &out->sp) && read_u16(p, end, &out->cs) &&
           read_u16(p, end, &out->ip);
}

// The LZ77 stream; true with the image length in *n when the end code was reached.
bool inflate(BitReader* br, const Model& m, bool extra, uint8_t* work, size_t* n_out) {
    size_t n = 0;
    for (;;) {
        if (take_bit(br) == 0) {
            uint8_t b = take_byte(br);
            if (extra) b ^= static_cast<uint8_t>(br->bits_left);
            work[n++] = b;
            if (br->eof) return false;
        } else {
            const int s = decode(br, m.lengths);
            if (s < 0) return false;
            size_t len;
            int high = 0;
            if (s == m.sym_len2) {
                len = 2;
            } else {
                if (s == m.sym_ext) {
                    const uint8_t e = take_byte(br);
                    if (e == 0xFF) break;
                    if (e == 0xFE && m.fe_is_nop) continue;
                    if (e > 0xFC) return false;
                    len = e + static_cast<size_t>(m.ext_base);
                } else {
                    len = static_cast<size_t>(s) + 3;
                }
                high = decode(br, OFFS);
                if (high < 0) return false;
            }
            const size_t offset = static_cast<size_t>(high) * 256 + take_byte(br);
            if (offset < 1 || offset > n) return false;
            for (size_t i = 0; i < len; ++i) work[n + i] = work[n - offset + i];
            n += len;
            if (br->eof) return false;
        }
        if (n >= kOutputLimit) return false;
    }
    *n_out = n;
    return true;
}

}  // namespace

bool pklite_detect(const uint8_t* data, size_t size) {
    return size >= 64 && data[0] == 'M' && data[1] == 'Z' && (data[0x1D] & 0x0F) * 256 + data[0x1C] == 0x10C;
}

namespace {

// The first position in [from, to) where the shape lies whole before end; -1 for none.
long long find_shape(const uint8_t* data, long long from, long long to, long long end, const int16_t* shape,
                     size_t len) {
    for (long long p = from; p < to; ++p) {
        if (code_shape(data, p, end, shape, len) == 1) return p;
    }
    return -1;
}

// 1 when only the first shape lies whole in [from, to), 0 when only the
// second, -1 when neither or both do.
template <size_t N1, size_t N0>
int which_shape(const uint8_t* data, long long from, long long to, const int16_t (&one)[N1],
                const int16_t (&zero)[N0]) {
    const bool a = find_shape(data, from, to, to, one, N1) >= 0, b = find_shape(data, from, to, to, zero, N0) >= 0;
    return a == b ? -1 : (a ? 1 : 0);
}

// The landmark, from `from` on, with the extra compression that the code
// behind it shows (between the landmark and the packed data).
void find_landmark(const uint8_t* data, long long from, long long header_end, long long image_end, PkliteStub* stub) {
    // The landmark with its byte m and two more, inside the image.
    stub->landmark =
        find_shape(data, from, from + kLandmarkSpan, image_end - 2, kLandmark, sizeof kLandmark / sizeof *kLandmark);
    if (stub->landmark < 0) return;
    const long long code = stub->landmark + static_cast<long long>(sizeof kLandmark / sizeof *kLandmark);
    const long long data_start = header_end + data[stub->landmark + 6] * 16LL - 256;
    const long long code_end = std::min({data_start > code ? data_start : image_end, image_end, code + kLandmarkSpan});
    stub->extra = which_shape(data, code, code_end, kLiteralExtra, kLiteralPlain);
}

}  // namespace

PkliteStub::Family pklite_family_at(const uint8_t* data, long long entry, long long end) {
    PkliteStub::Family family = PkliteStub::NoStub;
    for (const FamilyShape& f : kFamilies) {
        const size_t lead = f.led == PkliteStub::NoStub ? 0 : 1;
        bool led = false;
        if (led_shape(data, entry, end, kPushAx, lead, f.code, f.len, &led) == 1) family = led ? f.led : f.family;
    }
    return family;
}

PkliteStub pklite_stub_at(const uint8_t* data, size_t size, long long entry, long long header_end) {
    PkliteStub stub;
    if (size < 28 || data[0] != 'M' || data[1] != 'Z') return stub;
    const long long image_end = std::min(mz_image_end(data), static_cast<long long>(size));
    stub.family = pklite_family_at(data, entry, image_end);
    if (stub.family == PkliteStub::V112) find_landmark(data, entry, header_end, image_end, &stub);
    return stub;
}

PkliteStub pklite_stub(const uint8_t* data, size_t size) {
    if (size < 28 || data[0] != 'M' || data[1] != 'Z') return {};
    const long long header_end = le16(data + 8) * 16LL;
    // CS is relative to the image and wraps like any segment (FFF0h:0100h
    // is the image start, where PKLITE puts its stub).
    const long long entry = header_end + ((le16(data + 0x16) * 16LL + le16(data + 0x14)) & 0xFFFFF);
    return pklite_stub_at(data, size, entry, header_end);
}

int decode(BitReader* br, const char* const* table) {
    char text[16];
    for (int len = 1; len <= 15; ++len) {
        text[len - 1] = take_bit(br) ? '1' : '0';
        text[len] = '\0';
        for (int i = 0; table[i]; ++i) {
            if (std::strcmp(text, table[i]) == 0) return i;
        }
    }
    br->eof = 1;
    return -1;
}

namespace {

// The stream behind the landmark that stub holds.
int unpack_at(const uint8_t* data, long long header_end, long long image_end, const PkliteStub& stub,
              UnpackedProgram* out) {
    if (stub.landmark < 0 || stub.landmark + 7 > image_end) return -1;
    const long long start = header_end + data[stub.landmark + 6] * 16LL - 256;
    if (start <= 0 || start >= image_end) return -1;  // zero, negative or past the image
    if (image_end - start < 2) return -1;

    // Extra compression is what the code shows; a flag bit that disagrees
    // with it belongs to a damaged header (the stream would unpack to
    // another program).
    const int flag_extra = (data[0x1D] & 0x10) != 0, flag_large = (data[0x1D] & 0x20) != 0;
    if (stub.extra >= 0 && stub.extra != flag_extra) return -1;
    const bool extra = flag_extra != 0;
    const Model& model = flag_large ? kLarge : kSmall;

    UnpackedProgram result;
    try {
        result.image.assign(kWorkSize, 0);
        result.relocs.reserve(1024);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    BitReader br{data + start, data + image_end, 0, 0, 0};
    load_word(&br);
    size_t n = 0;
    if (!inflate(&br, model, extra, result.image.data(), &n)) return -1;
    result.image_len = n;
    try {
        if (!read_tail(br.pos, br.end, extra, &result)) return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    *out = std::move(result);
    return 0;
}

}  // namespace

int pklite_unpack(const uint8_t* data, size_t size, const PkliteStub& stub, UnpackedProgram* out) {
    const long long image_end = mz_image_end(data);
    const long long header_end = le16(data + 8) * 16LL;
    if (size < 0x1E || image_end > static_cast<long long>(size) || image_end <= header_end + 8) return -1;
    if (unpack_at(data, header_end, image_end, stub, out) == 0) return 0;
    // Where the stub's code is none the families open with, or its landmark
    // does not decode: the first landmark from the header end on.
    PkliteStub found;
    find_landmark(data, header_end, header_end, image_end, &found);
    if (found.landmark == stub.landmark) return -1;
    return unpack_at(data, header_end, image_end, found, out);
}
