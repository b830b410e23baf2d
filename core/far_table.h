// The far-call table: DOS code address -> the native function that runs there.
#pragma once

#include <cstdint>

#include "core/cpu.h"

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
// Gives the routine at an absolute address or nullptr. flags_out and
// name_out (each optional) are written only when an entry is found.
Routine far_lookup_ex(uint16_t abs_seg, uint16_t off, uint32_t* flags_out, const char** name_out);
Routine far_lookup(uint16_t abs_seg, uint16_t off);

// The table slot of a key (exposed for tests of the probing).
inline uint32_t far_slot_of(int32_t key) {
    return (static_cast<uint32_t>(key) * 0x9E3779B1u) >> 20;
}
