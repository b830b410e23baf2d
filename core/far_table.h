// The far-call table: DOS code address -> the native function that runs there.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/memory.h"

using Routine = void (*)(CpuRegs*);

enum : uint32_t { FAR_ISR = 1u };  // the entry is an interrupt handler

// The key and the flags come first: a far call compares both at once (see
// far_key_plain). An entry never straddles two cache lines.
struct alignas(32) FarEntry {
    int32_t key;  // image-relative linear address; -1 = empty
    uint32_t flags;
    Routine routine;
    const char* name;  // not copied: must outlive the table
};
static_assert(sizeof(FarEntry) == 32);

inline constexpr int kFarSlots = 4096;
extern FarEntry g_far[kFarSlots];
extern int g_far_init;

void far_reset();
void far_register(uint16_t rel_seg, uint16_t off, Routine fn, const char* name);
void far_register_flags(uint16_t rel_seg, uint16_t off, Routine fn, const char* name, uint32_t flags);
void far_register_abs(uint16_t abs_seg, uint16_t off, Routine fn, const char* name, uint32_t flags);
// The table slot of a key (exposed for tests of the probing).
inline uint32_t far_slot_of(int32_t key) { return (static_cast<uint32_t>(key) * 0x9E3779B1u) >> 20; }

// The entry's key and flags as one word, and that word for an entry at key
// without flags.
inline uint64_t far_key_flags(const FarEntry& e) { return static_cast<uint32_t>(e.key) | uint64_t{e.flags} << 32; }
inline uint64_t far_key_plain(int32_t key) { return static_cast<uint32_t>(key); }

// The entry at an absolute address, or nullptr. Inline: every far call of
// the game looks its target up.
inline const FarEntry* far_find(uint16_t abs_seg, uint16_t off) {
    if (g_far_init != 1) return nullptr;
    const int32_t key = static_cast<int32_t>(lin(static_cast<uint16_t>(abs_seg - g_load_seg), off));
    uint32_t slot = far_slot_of(key);
    for (int probe = 0; probe < kFarSlots; ++probe, slot = (slot + 1) & (kFarSlots - 1)) {
        const FarEntry& e = g_far[slot];
        if (e.key == key) return &e;
        if (e.key == -1) return nullptr;
    }
    return nullptr;
}

// Gives the routine at an absolute address or nullptr. flags_out and
// name_out (each optional) are written only when an entry is found.
inline Routine far_lookup_ex(uint16_t abs_seg, uint16_t off, uint32_t* flags_out, const char** name_out) {
    const FarEntry* e = far_find(abs_seg, off);
    if (!e) return nullptr;
    if (flags_out) *flags_out = e->flags;
    if (name_out) *name_out = e->name;
    return e->routine;
}
inline Routine far_lookup(uint16_t abs_seg, uint16_t off) { return far_lookup_ex(abs_seg, off, nullptr, nullptr); }
