// Shared set-up of the VGA and port tests: a powered-on adapter in mode 13h
// and port chips at zero.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/memory.h"
#include "host/ports.h"
#include "host/vga.h"
#include "tests/support/devices.h"

namespace qxtest {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_vga.retrace_hook = nullptr;
        vga_reset(&g_vga);
        reset_ports();
    }
    void TearDown() override { reset_ports(); }

    // Register writes the way the game makes them: an index/data word.
    static void seq(uint8_t index, uint8_t value) { port_out16(0x3C4, word(index, value)); }
    static void gc(uint8_t index, uint8_t value) { port_out16(0x3CE, word(index, value)); }
    static void crtc(uint8_t index, uint8_t value) { port_out16(0x3D4, word(index, value)); }

    // The window through the memory access rule.
    static void poke(uint16_t off, uint8_t v) { wr8(0xA000, off, v); }
    static uint8_t peek(uint16_t off) { return rd8(0xA000, off); }

    static uint8_t plane(int i, uint16_t off) { return g_vga.planes[i][off]; }

private:
    static uint16_t word(uint8_t index, uint8_t value) { return static_cast<uint16_t>(index | value << 8); }
};

}  // namespace qxtest
