// The emulated FM chip (Nuked OPL3 as AdPlug ships it). The mixer owns it on
// its render side; tests and benchmarks look inside it.
#pragma once

extern "C" {
#include <adplug/nukedopl.h>
}

extern opl3_chip g_chip;

// Envelope generator phase of an operator (opl3_slot::eg_gen) in release.
inline constexpr Bit8u kOplEgRelease = 3;
