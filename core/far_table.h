// The far-call table: DOS code address -> the native function that runs there.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/memory.h"

using Routine = void (*)(CpuRegs*);

enum : uint32_t { FAR_ISR = 1u };  // the entry is an interrupt handler

struct FarEntry {
    int32_t key;  // image-relative linear address; -1 = empty
    Routine routine;
    const char* name;  // not copied: must outlive the table
    uint32_t flags;
};

inline constexpr int kFarSlots = 4096;
extern FarEntry g_far[kFarSlots];
extern int g_far_init;

void far_reset();
void far_register(uint16_t rel_seg, uint16_t off, Routine fn, const char* name);
void far_register_flags(uint16_t rel_seg, uint16_t off, Routine fn, const char* name, uint32_t flags);
void far_register_abs(uint16_t abs_seg, uint16_t off, Routine fn, const char* name, uint32_t flags);
// The table slot of a key (exposed for tests of the probing).
inline uint32_t far_slot_of(int32_t key) { return (static_cast<uint32_t>(key) * 0x9E3779B1u) >> 20; }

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
