// The intro and ending programs' own code: their main, the dead entries of
// the intro's script, the credits dissolve of the ending, and the steps the
// story scripts are made of.
//
// Routines that both programs link are one family function over the register
// record and a const instance record of what differs (callees, variables and
// the data-group words the code reaches them through, return offsets); the
// bindings are in bindings.cpp, the instance records in instances.h.
//
// Conventions: Microsoft C large model far routines; DS is the program's data
// group on entry; arguments of far calls are pushed last to first (a far
// pointer as segment, then offset) and removed by the caller; BP, SI and DI
// are saved and restored. Far variables are reached through the data-group
// word of their access site, read again at every access.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/routine.h"
#include "game/program_control/program_control.h"

namespace story {

// --- main --------------------------------------------------------------------

struct MainCopy {
    uint16_t seg, entry;
    uint16_t locals;  // bytes of locals below BP
    FarAddr exit, load_state, mpu_init, sbd_midi_init, vfx_init, init;
    FarAddr ctv_stop, dos_close, chain_next;
    struct Returns {
        uint16_t exit, load_state, sbd_midi_init, mpu_init, vfx_init, init;
        uint16_t ctv_stop, dos_close, chain_next;
    } rets;
    FarPlace record;        // the state record (device, then interface byte)
    FarPlace handle;        // the voice handle word
    uint16_t voice_status;  // DS offset of the voice status word (ending: tested)
    bool ending;            // the ending's single route; else the intro's two

    // The intro: route P (the whole story) and the title animation.
    FarAddr opening, script, fade, fill, mus_stop, title;
    struct IntroReturns {
        uint16_t opening, script, fade, fill, mus_stop, title, title_mus_stop;
    } intro;
    FarPlace attenuation;  // the music attenuation byte
    uint16_t fade_flag;    // DS offset of the music fade flag

    // The ending: its script, which leaves the program itself at its end.
    FarAddr ending_script;
    uint16_t ret_ending_script;
};
// Launch guard ("k" first), state record, MIDI and voice start-up, start-up,
// the story of the route, the voice clean-up and the chain to the front
// program.
void story_main(CpuRegs* r, const MainCopy& k);

// --- dead entries ----------------------------------------------------------------

// An entry of the routine table that begins inside another routine's code
// and that nothing calls: reaching it is reported as a fault naming it.
[[noreturn]] void dead_entry(CpuRegs* r, uint16_t seg, uint16_t off, const char* name);

// --- the credits dissolve -----------------------------------------------------------

struct DissolveCopy {
    uint16_t seg, entry;
    uint16_t phase;    // DS offset of the dissolve step (counted down to 1)
    FarPlace picture;  // the source picture's frame record
    FarPlace canvas;   // the canvas's frame record (only its pixel pointer is read)
};
// dissolve(clear): one dissolve step of the canvas. Returns at once when the
// step is 1; else lowers it by one and writes every step-th canvas byte,
// from the picture (clear 0) or as colour 0.
void story_credits_helper(CpuRegs* r, const DissolveCopy& k);

// --- the intro's opening -------------------------------------------------------------

struct StepsCopy;
// The opening animation over song 15, the wait for the song's end, and
// picture 59 for a timed wait.
void story_intro_opening(CpuRegs* r, const StepsCopy& k);

// --- the intro's story script -------------------------------------------------------

// The story from picture 39 to the closing flight, until its last song ends;
// an Esc still down at a checkpoint returns at once.
void story_intro_script(CpuRegs* r, const StepsCopy& k);

// --- the intro's title animation -----------------------------------------------------

// The title screen: the sprite's flight over the composed background, the
// colour pauses, picture 62's descent, the zoom and the idle loop until the
// title song ends; a key held down returns at once.
void story_title_animation(CpuRegs* r, const StepsCopy& k);

// --- the ending's script -------------------------------------------------------------

// The ending story, the music fade, the credits roll and the closing
// pictures; leaves the program through the chain to the front program, or
// returns to main at an Esc checkpoint.
void story_ending_script(CpuRegs* r, const StepsCopy& k);

}  // namespace story
