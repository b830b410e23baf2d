// A view of one segment of emulated memory, read and written by the access
// rule. A segment that lies wholly below the VGA window is ordinary memory:
// there the rule comes down to the bytes of `ram` and the write count, and
// the view goes to them directly.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/memory.h"

class Segment {
public:
    explicit Segment(uint16_t seg) : seg_(seg) {
        const uint32_t base = lin(seg, 0);
        if (base + 0x10000 <= kVgaWindow) bytes_ = &ram[base];
    }

    uint16_t seg() const { return seg_; }

    [[gnu::always_inline]] uint8_t rd8(uint16_t off) const { return bytes_ ? bytes_[off] : ::rd8(seg_, off); }
    // A word not at FFFFh of ordinary memory is its two bytes at once: two
    // writes counted and a change noted for each byte that changes, as two
    // byte writes do.
    [[gnu::always_inline]] uint16_t rd16(uint16_t off) const {
        if (bytes_ && off != 0xFFFF) return static_cast<uint16_t>(bytes_[off] | bytes_[off + 1] << 8);
        return static_cast<uint16_t>(rd8(off) | rd8(static_cast<uint16_t>(off + 1)) << 8);
    }
    [[gnu::always_inline]] void wr8(uint16_t off, uint8_t v) const {
        if (!bytes_) return ::wr8(seg_, off, v);
        ++g_mem_writes;
        if (bytes_[off] != v) mem_note_change(static_cast<uint32_t>(bytes_ + off - ram));
        bytes_[off] = v;
    }
    [[gnu::always_inline]] void wr16(uint16_t off, uint16_t v) const {
        if (bytes_ && off != 0xFFFF) {
            uint8_t* const p = bytes_ + off;
            g_mem_writes += 2;
            const auto was = static_cast<uint16_t>(p[0] | p[1] << 8);
            if (was != v) note_word_change(static_cast<uint32_t>(p - ram), static_cast<uint16_t>(was ^ v));
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            return;
        }
        wr8(off, static_cast<uint8_t>(v));
        wr8(static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
    }

    // PUSH and POP on this segment as the stack segment.
    [[gnu::always_inline]] void push(CpuRegs* r, uint16_t v) const {
        r->SP = static_cast<uint16_t>(r->SP - 2);
        wr16(r->SP, v);
    }
    [[gnu::always_inline]] uint16_t pop(CpuRegs* r) const {
        const uint16_t v = rd16(r->SP);
        r->SP = static_cast<uint16_t>(r->SP + 2);
        return v;
    }

private:
    // The changes of the word at l whose bytes differ where `diff` has bits:
    // counted where mem_note_change counts each byte.
    static void note_word_change(uint32_t l, uint16_t diff) {
        const uint32_t n = (static_cast<uint8_t>(diff) != 0) + (diff > 0xFF);
        const uint32_t s = l - g_scratch_lo;
        if (s < g_scratch_len && s + 1 < g_scratch_len) {
            g_scratch_changes += n;
        } else if (s >= g_scratch_len && s + 1 >= g_scratch_len) {
            g_mem_changes += n;
        } else {
            if (static_cast<uint8_t>(diff)) mem_note_change(l);
            if (diff > 0xFF) mem_note_change(l + 1);
        }
    }

    uint16_t seg_;
    uint8_t* bytes_ = nullptr;
};
