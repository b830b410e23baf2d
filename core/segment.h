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

    uint8_t rd8(uint16_t off) const { return bytes_ ? bytes_[off] : ::rd8(seg_, off); }
    [[gnu::always_inline]] uint16_t rd16(uint16_t off) const {
        if (bytes_) return static_cast<uint16_t>(bytes_[off] | bytes_[static_cast<uint16_t>(off + 1)] << 8);
        return static_cast<uint16_t>(::rd8(seg_, off) | ::rd8(seg_, static_cast<uint16_t>(off + 1)) << 8);
    }
    [[gnu::always_inline]] void wr8(uint16_t off, uint8_t v) const {
        if (!bytes_) return ::wr8(seg_, off, v);
        ++g_mem_writes;
        if (bytes_[off] != v) mem_note_change(static_cast<uint32_t>(bytes_ + off - ram));
        bytes_[off] = v;
    }
    [[gnu::always_inline]] void wr16(uint16_t off, uint16_t v) const {
        wr8(off, static_cast<uint8_t>(v));
        wr8(static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
    }

    // PUSH and POP on this segment as the stack segment.
    void push(CpuRegs* r, uint16_t v) const {
        r->SP = static_cast<uint16_t>(r->SP - 2);
        wr16(r->SP, v);
    }
    uint16_t pop(CpuRegs* r) const {
        const uint16_t v = rd16(r->SP);
        r->SP = static_cast<uint16_t>(r->SP + 2);
        return v;
    }

private:
    uint16_t seg_;
    uint8_t* bytes_ = nullptr;
};
