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

constexpr uint8_t kLandmark[6] = {0xFD, 0x8C, 0xDB, 0x53, 0x83, 0xC3};
constexpr int kLandmarkSpan = 1000;       // positions searched behind the header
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

bool pklite_entry_code(const uint8_t* data, size_t size) {
    if (size < 28 || data[0] != 'M' || data[1] != 'Z') return false;
    const long long image_end = std::min(mz_image_end(data), static_cast<long long>(size));
    const long long header_end = le16(data + 8) * 16LL;
    // CS is relative to the image and wraps like any segment (FFF0h:0100h
    // is the image start).
    const long long entry = header_end + ((le16(data + 0x16) * 16LL + le16(data + 0x14)) & 0xFFFFF);
    for (long long p = entry; p < header_end + kLandmarkSpan && p + 9 <= image_end; ++p) {
        if (std::memcmp(data + p, kLandmark, sizeof kLandmark) == 0) return true;
    }
    return false;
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

int pklite_unpack(const uint8_t* data, size_t size, UnpackedProgram* out) {
    const long long image_end = mz_image_end(data);
    const long long header_end = le16(data + 8) * 16LL;
    if (image_end > static_cast<long long>(size) || image_end <= header_end + 8) return -1;

    long long found = -1;
    for (long long p = header_end; p < header_end + kLandmarkSpan && p + 9 <= image_end; ++p) {
        if (std::memcmp(data + p, kLandmark, sizeof kLandmark) == 0) {
            found = p;
            break;
        }
    }
    if (found < 0) return -1;
    const long long start = header_end + data[found + 6] * 16LL - 256;
    if (start <= 0 || start >= image_end) return -1;  // zero, negative or past the image
    if (image_end - start < 2) return -1;

    const bool extra = (data[0x1D] & 0x10) != 0;
    const Model& model = (data[0x1D] & 0x20) ? kLarge : kSmall;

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
