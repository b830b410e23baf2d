// The VGA window as these tests see it: reads give 0, writes are dropped.
// Weak, so that the VGA emulation's own definitions win wherever the
// program library brings them in.
#include <cstdint>

__attribute__((weak)) uint8_t vga_mem_read(uint16_t) { return 0; }
__attribute__((weak)) void vga_mem_write(uint16_t, uint8_t) {}
