// The PC's fixed I/O ports that the game's routines name, and the fixed
// bytes they write there: the interrupt controller, the interval timer, the
// keyboard's data port, the speaker gate and the parallel port that the game
// pad hangs on.
#pragma once

#include <cstdint>

// Interrupt controller: the command port (the end-of-interrupt goes there)
// and the mask of IRQ 0-7.
inline constexpr uint16_t kPortPic = 0x20, kPortPicMask = 0x21;
inline constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific

// Interval timer: channels 0 and 2 and the control port.
inline constexpr uint16_t kPortPitCh0 = 0x40, kPortPitCh2 = 0x42, kPortPitControl = 0x43;
inline constexpr uint8_t kPitCh0Square = 0x36;  // channel 0, low then high byte, mode 3

// Keyboard controller: the data port, where the last scan code is read.
inline constexpr uint16_t kPortKbd = 0x60;

// Timer 2's gate and the speaker data bit.
inline constexpr uint16_t kPortSpeaker = 0x61;

// The parallel port: a byte written to the data port selects a row of the
// game pad's lines, the status port gives them in bits 4 to 7.
inline constexpr uint16_t kPortLptData = 0x378, kPortLptStatus = 0x379;

// The game pad there: the data bytes that select its two rows (data bit 0,
// then bit 1 low), and the XOR that makes a set status bit an active line
// (lines 4 to 6 read low while active, line 7 high).
inline constexpr uint8_t kPadRowA = 0xFE, kPadRowB = 0xFD;
inline constexpr uint8_t kPadActive = 0x70;
