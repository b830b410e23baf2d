// The palette fades: the blocking fade of every program, the frame-driven
// fade step of the stages, the select screen and the intro, and the grey
// flash of the last stage.
//
// Every fade clamps, it does not scale: a component is shown as the smaller
// of its palette value and the fade's level (fading in) or 63 - level
// (fading out). The fades only read the current palette (the grey flash
// excepted) and load the DAC through the program's pal_load_dac_range.
//
// Loop ids: the routine's image address plus the loop's ordinal (1 for the
// outer loop), as the game's code gives none.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/palette/pal_call.h"
#include "game/palette/palette.h"

// pal_fade_blocking(direction): 0 fades in from black, any other value fades
// out to black; returns with the last level in the DAC.
//
// The stage build loads 64 levels back to back; its fade-out lets three
// channel bytes shape the components. The paced build (menu, prolog, sel,
// epilog) loads 33 or 17 levels, each followed by one wait for the vertical
// retrace, and sets the music driver's velocity cut back to 0 (menu, prolog,
// epilog; the prolog's fade-out raises it by 3 every level).
enum class VelocityCut : uint8_t { Untouched, Zero, ZeroThenRaise };
struct PalFadeBlockingCopy {
    uint16_t seg, off;
    uint16_t step;  // 0: the stage build; 2 or 4: the paced build's level step
    FarVar pal_buffer;
    FarVar fade_red, fade_green, fade_blue;  // stage build
    bool green_blue_red_rule;                // stg1: green and blue follow the red rule
    FarAddr fmemset, fmemmove, load;
    FarAddr wait_vretrace;  // paced build
    uint16_t ret_in[3];     // fill, DAC load, retrace wait
    uint16_t ret_out[3];    // copy, DAC load, retrace wait
    VelocityCut velocity_mode;
    FarVar velocity_cut;  // a byte of the music driver
};
void pal_fade_blocking(CpuRegs* r, const PalFadeBlockingCopy& k);

// pal_fade_step(direction, first, last): one step of a fade spread over many
// frames, kept in the program's fade_step word (the routine only advances
// it, up to 63). Entries first..last are computed from the current palette
// and loaded; the rest of the work palette is never loaded. A range is cut
// to 0..255 first.
//
// Every access goes through a data-group word of its own:
//   w1 fade_step; w2 pal_buffer in a fade out (copy and every read) and the
//   first red read of a fade in; w3, w4 fade_red, fade_green in a fade out;
//   w5 fade_blue; w6 fade_red in a fade in; w7 pal_buffer in a fade in (the
//   second red read, the first green read); w8 fade_green in a fade in; w9
//   pal_buffer in a fade in (the second green read, both blue reads).
struct PalFadeStepCopy {
    uint16_t seg, off;
    bool flags;  // false: the prolog's build clamps every component
    Field<DataGroup, uint16_t> w1, w2, w3, w4, w5, w6, w7, w8, w9;
    uint16_t fade_step, pal_buffer, fade_red, fade_green, fade_blue;  // far offsets
    FarAddr fmemmove, fmemset, load;
    uint16_t ret[4];  // _fmemmove, DAC load (fade out), _fmemset, DAC load (fade in)
};
void pal_fade_step(CpuRegs* r, const PalFadeStepCopy& k);

// pal_flash_step(first, last): while fade_step is below 63, entries
// first..last of the current palette itself become grey at level fade_step,
// are loaded, and fade_step advances. A range is cut to 0..255 first.
struct PalFlashCopy {
    uint16_t seg, off;
    FarVar fade_step, pal_buffer;
    FarAddr fmemset, load;
    uint16_t ret[2];
};
void pal_flash_step(CpuRegs* r, const PalFlashCopy& k);
