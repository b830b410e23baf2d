// The emulated real-mode address space and its byte access rule.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cpu.h"

inline constexpr uint32_t kRamSize = 0x110000;   // 1 MB + 64 KB, no wrap at 1 MB
inline constexpr uint32_t kVgaWindow = 0xA0000;  // A0000h-AFFFFh: the VGA planes
inline constexpr uint32_t kRomStart = 0xC0000;   // C0000h-FFFFFh: writes dropped
inline constexpr uint32_t kRomEnd = 0x100000;

extern uint8_t ram[kRamSize];
// Every byte write of translated code counts here, also the ones that go to
// the VGA or are dropped. The host poll reads it to spot busy-waiting.
extern uint32_t g_mem_writes;
// The writes among them that changed what was there (ordinary memory and the
// VGA planes; a fast path that does not look counts each of its writes). A
// busy-wait pass only rewrites what is already there: the host poll takes a
// stretch without a change as idle.
extern uint32_t g_mem_changes;
// The stack below the stack pointer that the last poll saw (linear start and
// length): the frames of what the polling loop calls. Changes there count
// apart, in g_scratch_changes: a waiting loop that calls two routines in
// turn leaves different bytes there on every pass.
extern uint32_t g_scratch_lo, g_scratch_len, g_scratch_changes;
inline void mem_note_change(uint32_t l) {
    if (l - g_scratch_lo < g_scratch_len) {
        ++g_scratch_changes;
    } else {
        ++g_mem_changes;
    }
}
// Paragraph of the running program's image (1000h until a program loads).
extern uint16_t g_load_seg;

// Clears all of ram and stores the CRT controller base 03D4h at 0463h.
void mem_reset();

// The VGA window, provided by the VGA adapter emulation. Offsets are the low
// 16 bits of the linear address.
uint8_t vga_mem_read(uint16_t offset);
void vga_mem_write(uint16_t offset, uint8_t value);

inline uint32_t lin(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 4) + off; }

// The byte access rule on a linear address.
inline uint8_t mem_rd8_lin(uint32_t l) {
    if ((l & 0x1F0000u) == kVgaWindow) return vga_mem_read(static_cast<uint16_t>(l));
    return ram[l];
}
inline void mem_wr8_lin(uint32_t l, uint8_t v) {
    ++g_mem_writes;
    if ((l & 0x1F0000u) == kVgaWindow) {
        vga_mem_write(static_cast<uint16_t>(l), v);
    } else if (l - kRomStart >= kRomEnd - kRomStart) {
        if (ram[l] != v) mem_note_change(l);
        ram[l] = v;
    }
}

inline uint8_t rd8(uint16_t seg, uint16_t off) { return mem_rd8_lin(lin(seg, off)); }
inline void wr8(uint16_t seg, uint16_t off, uint8_t v) { mem_wr8_lin(lin(seg, off), v); }

// Words are two byte accesses; the offset of the high byte wraps in the segment.
// A word whose two bytes lie one after the other in ordinary memory below the
// VGA window (the common case: data and stack) is the two bytes of ram, and
// its write counts two.
inline uint16_t rd16(uint16_t seg, uint16_t off) {
    const uint32_t l = lin(seg, off);
    if (off != 0xFFFF && l + 1 < kVgaWindow) return static_cast<uint16_t>(ram[l] | ram[l + 1] << 8);
    uint8_t lo_byte = rd8(seg, off);
    uint8_t hi_byte = rd8(seg, static_cast<uint16_t>(off + 1));
    return static_cast<uint16_t>(lo_byte | (hi_byte << 8));
}
inline void wr16(uint16_t seg, uint16_t off, uint16_t v) {
    const uint32_t l = lin(seg, off);
    if (off != 0xFFFF && l + 1 < kVgaWindow) {
        g_mem_writes += 2;
        if (ram[l] != static_cast<uint8_t>(v) || ram[l + 1] != static_cast<uint8_t>(v >> 8)) mem_note_change(l);
        ram[l] = static_cast<uint8_t>(v);
        ram[l + 1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    wr8(seg, off, static_cast<uint8_t>(v));
    wr8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}

inline void push16(CpuRegs* r, uint16_t v) {
    r->SP = static_cast<uint16_t>(r->SP - 2);
    wr16(r->SS, r->SP, v);
}
// PUSH CS / PUSH IP of a far call. When the four bytes lie one after the
// other in ordinary memory (the stack, nearly always: far_return_in_ram),
// they are stored at once as one little-endian double word (IP low, CS
// high), counted as the four byte writes they are and as one change when
// any of them changes; bytes that hold it already are left as they are (a
// call from a loop finds its return address where the last pass left it).
inline uint32_t far_return_at(const CpuRegs* r) { return lin(r->SS, static_cast<uint16_t>(r->SP - 4)); }
inline bool far_return_in_ram(const CpuRegs* r, uint32_t l) { return r->SP >= 4 && l + 3 < kVgaWindow; }
inline uint32_t far_return_word(uint16_t cs, uint16_t ip) { return ip | uint32_t{cs} << 16; }
inline void store_far_return(uint32_t l, uint32_t word) {
    g_mem_writes += 4;
    uint32_t was;
    std::memcpy(&was, &ram[l], sizeof was);
    if (was != word) {
        mem_note_change(l);
        std::memcpy(&ram[l], &word, sizeof word);
    }
}
inline void store_far_return(uint32_t l, uint16_t cs, uint16_t ip) { store_far_return(l, far_return_word(cs, ip)); }
inline void push_far_return(CpuRegs* r, uint16_t cs, uint16_t ip) {
    const uint32_t l = far_return_at(r);
    if (far_return_in_ram(r, l)) {
        r->SP = static_cast<uint16_t>(r->SP - 4);
        store_far_return(l, cs, ip);
        return;
    }
    push16(r, cs);
    push16(r, ip);
}
inline uint16_t pop16(CpuRegs* r) {
    uint16_t v = rd16(r->SS, r->SP);
    r->SP = static_cast<uint16_t>(r->SP + 2);
    return v;
}
