// The game pad on the printer port: which line of which row reading stands
// for which input bit, and the scan code a pressed line also leaves (0: the
// last scan code is left as it is). Lines 4-6 are active low, line 7 active
// high (the readers XOR a reading with 70h first); the table is in the order the
// readers apply the lines.
#pragma once

#include <cstdint>

#include "game/keyboard/input.h"
#include "game/keyboard/scan_codes.h"

struct PadLine {
    bool row_b;  // the second row's reading (the buttons), else the first (the directions)
    uint8_t mask;
    uint16_t bit;
    uint8_t scan;
};

inline constexpr PadLine kPadMap[8] = {
    {.row_b = false, .mask = 0x80, .bit = INPUT_UP, .scan = SCAN_UP},
    {.row_b = false, .mask = 0x40, .bit = INPUT_DOWN, .scan = SCAN_DOWN},
    {.row_b = false, .mask = 0x20, .bit = INPUT_LEFT, .scan = SCAN_LEFT},
    {.row_b = false, .mask = 0x10, .bit = INPUT_RIGHT, .scan = SCAN_RIGHT},
    {.row_b = true, .mask = 0x20, .bit = INPUT_FIRE, .scan = SCAN_ENTER},
    {.row_b = true, .mask = 0x10, .bit = INPUT_BUTTON2, .scan = 0},
    {.row_b = true, .mask = 0x40, .bit = INPUT_BUTTON3, .scan = 0},
    {.row_b = true, .mask = 0x80, .bit = INPUT_BUTTON4, .scan = SCAN_ESC},
};
