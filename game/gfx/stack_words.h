// Words of a stack segment that lies wholly in ordinary memory, stored as
// the access rule stores them, for the calls that store a frame's worth at
// once: each write counted, each change noted where the rule notes it. The
// counts are kept here until done(), away from the stored bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cpu.h"
#include "core/memory.h"

// Change counts of stores composed in 64-bit pieces, the old piece XOR the
// new one: 1 in each byte of x that is not zero, 0 in the others.
constexpr uint64_t byte_flags(uint64_t x) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    return ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
}
// 1 in the low byte of each word of x that is not zero.
constexpr uint64_t word_flags(uint64_t x) { return byte_flags((x | x >> 8) & 0x00FF00FF00FF00FFu); }
// The flags of a sum of them counted (fewer than 256 in each byte).
constexpr uint32_t flags_count(uint64_t f) { return static_cast<uint32_t>((f * 0x0101010101010101u) >> 56); }
// Four words as one piece, the first lowest.
constexpr uint64_t word_piece(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3) {
    return w0 | uint64_t{w1} << 16 | uint64_t{w2} << 32 | uint64_t{w3} << 48;
}
// Where stores at linear first..first+n-1 lie against the stack the last
// poll saw: all outside it (true in *outside), all inside (false), or
// neither (gives false).
inline bool scratch_side(uint32_t first, uint32_t n, bool* outside) {
    const uint32_t s_first = g_scratch_lo, s_end = g_scratch_lo + g_scratch_len;
    *outside = g_scratch_len == 0 || first + n <= s_first || first >= s_end;
    return *outside || (first >= s_first && first + n <= s_end);
}

class StackWords {
public:
    // Whether the whole segment lies below the VGA window.
    static bool applies(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

    // Every store will lie in offsets lo..hi-1 (lo < hi).
    StackWords(uint16_t seg, uint16_t lo, uint16_t hi) : bytes_(&ram[lin(seg, 0)]) {
        // The scratch stretch as the last poll left it (nothing polls until
        // done()): where it holds all of the stores or none of them, each
        // change needs no look of its own.
        const uint32_t first = lin(seg, lo), end = lin(seg, hi);
        const uint32_t s_first = g_scratch_lo, s_end = g_scratch_lo + g_scratch_len;
        if (g_scratch_len == 0 || end <= s_first || first >= s_end) {
            where_ = Where::Outside;
        } else if (first >= s_first && end <= s_end) {
            where_ = Where::Inside;
        }
    }

    // The word at off (off below FFFFh).
    uint16_t get(uint16_t off) const { return static_cast<uint16_t>(bytes_[off] | bytes_[off + 1] << 8); }
    // The word stored as a PUSH stores it: one note when the word changes.
    void push(uint16_t off, uint16_t v) {
        uint8_t* const b = bytes_ + off;
        note(b, (b[0] != static_cast<uint8_t>(v)) | (b[1] != static_cast<uint8_t>(v >> 8)));
        store(b, v);
    }
    // The word stored byte by byte, as a frame's word: a note per changed byte.
    void set(uint16_t off, uint16_t v) {
        uint8_t* const b = bytes_ + off;
        if (where_ != Where::Mixed) [[likely]] {
            changes_ += (b[0] != static_cast<uint8_t>(v)) + (b[1] != static_cast<uint8_t>(v >> 8));
        } else {
            note(b, b[0] != static_cast<uint8_t>(v));
            note(b + 1, b[1] != static_cast<uint8_t>(v >> 8));
        }
        store(b, v);
    }
    // A far call's return address, IP below CS, stored at once as the
    // dispatcher stores it: one note when any of the four bytes changes
    // (off below FFFDh).
    void far_return(uint16_t off, uint16_t cs, uint16_t ip) {
        uint8_t* const b = bytes_ + off;
        const uint32_t v = ip | uint32_t{cs} << 16;
        uint32_t was;
        std::memcpy(&was, b, sizeof was);
        note(b, was != v);
        std::memcpy(b, &v, sizeof v);
        writes_ += 4;
    }
    // n pieces of four words from off on (off + 8n at most 10000h), each
    // word stored as set() stores it but for a far return address at bytes
    // ret..ret+3 of the stretch, noted once as far_return() notes it. Only
    // where every store lies on one side of the stack the last poll saw:
    // false (nothing stored) where they do not.
    bool set_pieces(uint16_t off, const uint64_t* v, uint32_t n, uint32_t ret) {
        if (where_ == Where::Mixed) return false;
        uint64_t flags = 0;
        bool ret_changed = false;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t at = static_cast<int32_t>(ret) - static_cast<int32_t>(8 * i);
            const uint64_t ret_mask = at >= 8 || at <= -4 ? 0
                                      : at >= 0           ? uint64_t{0xFFFFFFFF} << 8 * at
                                                          : uint64_t{0xFFFFFFFF} >> -8 * at;
            uint8_t* const b = bytes_ + off + 8 * i;
            uint64_t was;
            std::memcpy(&was, b, sizeof was);
            const uint64_t d = was ^ v[i];
            ret_changed |= (d & ret_mask) != 0;
            flags += byte_flags(d & ~ret_mask);
            std::memcpy(b, &v[i], sizeof was);
        }
        changes_ += flags_count(flags) + ret_changed;
        writes_ += 8 * n;
        return true;
    }
    // Counts the writes and the changes.
    void done() {
        g_mem_writes += writes_;
        if (where_ == Where::Inside) {
            g_scratch_changes += changes_;
        } else {
            g_mem_changes += changes_;
        }
        g_scratch_changes += scratch_changes_;
        writes_ = changes_ = scratch_changes_ = 0;
    }

private:
    // Where the stores lie against the scratch stretch.
    enum class Where : uint8_t { Outside, Inside, Mixed };

    // mem_note_change of the byte at b when `changed`, without a branch on
    // the stored values. Only the changes of mixed stores are sorted here;
    // done() sorts the others.
    void note(const uint8_t* b, bool changed) {
        if (where_ != Where::Mixed) [[likely]] {
            changes_ += changed;
            return;
        }
        const uint32_t scratch = static_cast<uint32_t>(b - ram) - g_scratch_lo < g_scratch_len;
        scratch_changes_ += changed & scratch;
        changes_ += changed & !scratch;
    }
    void store(uint8_t* b, uint16_t v) {
        b[0] = static_cast<uint8_t>(v);
        b[1] = static_cast<uint8_t>(v >> 8);
        writes_ += 2;
    }

    uint8_t* bytes_;
    Where where_ = Where::Mixed;
    uint32_t writes_ = 0, changes_ = 0, scratch_changes_ = 0;
};
