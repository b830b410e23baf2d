// Words of a stack segment that lies wholly in ordinary memory, stored as
// the access rule stores them, for the calls that store a frame's worth at
// once: each write counted, each change noted where the rule notes it. The
// counts are kept here until done(), away from the stored bytes.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/memory.h"

class StackWords {
public:
    // Whether the whole segment lies below the VGA window.
    static bool applies(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

    explicit StackWords(uint16_t seg) : bytes_(&ram[lin(seg, 0)]) {}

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
        note(b, b[0] != static_cast<uint8_t>(v));
        note(b + 1, b[1] != static_cast<uint8_t>(v >> 8));
        store(b, v);
    }
    // Counts the writes and the changes.
    void done() {
        g_mem_writes += writes_;
        g_mem_changes += changes_;
        g_scratch_changes += scratch_changes_;
        writes_ = changes_ = scratch_changes_ = 0;
    }

private:
    // mem_note_change of the byte at b when `changed`, without a branch on
    // the stored values.
    void note(const uint8_t* b, bool changed) {
        const uint32_t scratch = static_cast<uint32_t>(b - ram) - scratch_lo_ < scratch_len_;
        scratch_changes_ += changed & scratch;
        changes_ += changed & !scratch;
    }
    void store(uint8_t* b, uint16_t v) {
        b[0] = static_cast<uint8_t>(v);
        b[1] = static_cast<uint8_t>(v >> 8);
        writes_ += 2;
    }

    uint8_t* bytes_;
    // The scratch stretch as the last poll left it: nothing polls until done().
    uint32_t scratch_lo_ = g_scratch_lo, scratch_len_ = g_scratch_len;
    uint32_t writes_ = 0, changes_ = 0, scratch_changes_ = 0;
};
