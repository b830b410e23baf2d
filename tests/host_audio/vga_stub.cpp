// The VGA window for these tests: plain memory. Weak, so that the real VGA
// emulation wins wherever the program library links it.
#include <cstdint>

#include "core/memory.h"

namespace {
uint8_t g_window[0x10000];
}

__attribute__((weak)) uint8_t vga_mem_read(uint16_t offset) { return g_window[offset]; }
__attribute__((weak)) void vga_mem_write(uint16_t offset, uint8_t value) { g_window[offset] = value; }
