// A recording stand-in for the VGA window, for the core's own tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct FakeVga {
    uint8_t bytes[0x10000];
    std::vector<uint16_t> reads;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    void clear();
};
extern FakeVga g_fake_vga;
