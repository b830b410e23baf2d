// The emulated FM chip (Nuked OPL3 as AdPlug ships it). The mixer owns it on
// its render side; tests and benchmarks look inside it.
#pragma once

extern "C" {
#include <adplug/nukedopl.h>
}

extern opl3_chip g_chip;

// The release phase of an operator's envelope generator (opl3_slot::eg_gen).
// This version of the chip numbers its phases off, attack, decay, sustain,
// release (0..4): 3 would hold a note at its sustain level for good.
inline constexpr Bit8u kOplEgRelease = 4;
