#include "core/far_table.h"

#include <cstdio>
#include <cstdlib>

#include "core/memory.h"

FarEntry g_far[kFarSlots];
int g_far_init = 0;

void far_reset() {
    for (FarEntry& e : g_far) e.key = -1;
    g_far_init = 1;
}

void far_register_flags(uint16_t rel_seg, uint16_t off, Routine fn, const char* name, uint32_t flags) {
    if (!g_far_init) far_reset();
    const int32_t key = static_cast<int32_t>(lin(rel_seg, off));
    uint32_t slot = far_slot_of(key);
    for (int probe = 0; probe < kFarSlots; ++probe, slot = (slot + 1) & (kFarSlots - 1)) {
        FarEntry& e = g_far[slot];
        if (e.key == key) return;  // the first registration of an address wins
        if (e.key == -1) {
            e = FarEntry{.key = key, .flags = flags, .routine = fn, .name = name};
            return;
        }
    }
    std::fputs("far_register: table full\n", stderr);
    std::exit(1);
}

void far_register(uint16_t rel_seg, uint16_t off, Routine fn, const char* name) {
    far_register_flags(rel_seg, off, fn, name, 0);
}

void far_register_abs(uint16_t abs_seg, uint16_t off, Routine fn, const char* name, uint32_t flags) {
    far_register_flags(static_cast<uint16_t>(abs_seg - g_load_seg), off, fn, name, flags);
}
