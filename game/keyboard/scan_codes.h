// The keyboard's scan codes that the programs test (a key's release is the
// code with bit 7 set).
#pragma once

#include <cstdint>

enum ScanCode : uint8_t {
    SCAN_ESC = 0x01,
    SCAN_BACKSPACE = 0x0E,
    SCAN_Y = 0x15,
    SCAN_ENTER = 0x1C,
    SCAN_J = 0x24,
    SCAN_K = 0x25,
    SCAN_N = 0x31,
    SCAN_SPACE = 0x39,
    SCAN_F1 = 0x3B,
    SCAN_F10 = 0x44,
    SCAN_UP = 0x48,
    SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D,
    SCAN_DOWN = 0x50,
    SCAN_F12 = 0x58,
};
