#include "tests/core/fake_vga.h"

#include <cstring>

#include "core/memory.h"

FakeVga g_fake_vga;

void FakeVga::clear() {
    std::memset(bytes, 0, sizeof bytes);
    reads.clear();
    writes.clear();
}

uint8_t vga_mem_read(uint16_t offset) {
    g_fake_vga.reads.push_back(offset);
    return g_fake_vga.bytes[offset];
}

void vga_mem_write(uint16_t offset, uint8_t value) {
    g_fake_vga.writes.emplace_back(offset, value);
    g_fake_vga.bytes[offset] = value;
}
