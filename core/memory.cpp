#include "core/memory.h"

#include <cstring>

uint8_t ram[kRamSize];
uint32_t g_mem_writes = 0;
uint32_t g_mem_changes = 0;
uint32_t g_scratch_lo = 0, g_scratch_len = 0, g_scratch_changes = 0;
uint16_t g_load_seg = 0x1000;

void mem_reset() {
    std::memset(ram, 0, sizeof ram);
    ram[0x463] = 0xD4;  // BIOS data: CRT controller base port 03D4h
    ram[0x464] = 0x03;
}
