// The AdLib driver's voice layer: the voice mode (nine melodic voices, or
// six melodic and five percussion voices), default and song timbres, voice
// volume, pitch bend and note on and off.
//
// It runs over the chip layer's data and routines: every program's places
// are that program's AdlibLayout (game/adlib_chip), and a program's copy of a
// routine is a one-line binding:
//
//   QX_ROUTINE(stg1, 0FCA, 03F6) { adl_note_on(r, kAdlibStg1); }
//
// The routines are far routines of the Microsoft C convention: word
// arguments pushed last to first and removed by the caller; SI, DI, BP, DS
// and SS are kept. Every chip write goes through the program's opl_write_reg
// or opl_set_frequency; all data is reached with 16-bit offsets in the data
// group (and, for the pitch bends, in the far block whose paragraph
// adl_far_seg holds), so no voice or slot number can reach outside those
// segments. Voices are compared as unsigned words: FFFFh is a large voice.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/adlib_chip/adlib_chip.h"

// Entry offsets of the voice layer in the stage-one program, from its names
// (the mode switch is ADL_SET_MODE of the chip layer's list); the other
// programs' copies lie AdlibLayout::delta higher.
enum : uint16_t {
    ADL_SET_VOICE_TIMBRE = addr::stg1::adl_set_voice_timbre.off,
    ADL_SET_VOICE_VOLUME = addr::stg1::adl_set_voice_volume.off,
    ADL_SET_VOICE_PITCH = addr::stg1::adl_set_voice_pitch.off,
    ADL_NOTE_ON = addr::stg1::adl_note_on.off,
    ADL_NOTE_OFF = addr::stg1::adl_note_off.off,
    ADL_INIT_SLOT_PARAMS = addr::stg1::adl_init_slot_params.off,
    ADL_SLOT_SET_PARAMS = addr::stg1::adl_slot_set_params.off,
    ADL_SLOT_SET_PARAMS_FAR = addr::stg1::adl_slot_set_params_far.off,
    ADL_SET_VOICE_FREQ = addr::stg1::adl_set_voice_freq.off,
};

// The poll sites of the three copy loops, stage-one code offsets at their
// distances from the loops' routines.
enum : uint16_t {
    ADL_LOOP_INIT_SLOT_PARAMS = addr::past(addr::stg1::adl_init_slot_params.off, 0x51),
    ADL_LOOP_SLOT_SET_PARAMS = addr::past(addr::stg1::adl_slot_set_params.off, 0x48),
    ADL_LOOP_SLOT_SET_PARAMS_FAR = addr::past(addr::stg1::adl_slot_set_params_far.off, 0x32),
};

// adl_set_mode(mode): mode 0 melodic (9 voices), else percussive (11); in
// percussive mode channels 8 and 7 are tuned for the drums first. Then the
// default timbres into all slots and BDh rewritten.
void adl_set_mode(CpuRegs* r, const AdlibLayout& l);
// adl_set_voice_timbre(voice, far timbre): 28 words, the modulator half and
// its waveform into the voice's first slot, the carrier half into its second
// (when it has one).
void adl_set_voice_timbre(CpuRegs* r, const AdlibLayout& l);
// adl_set_voice_volume(voice, volume): the volume (at most 127) stored and
// the level of the voice's slots rewritten.
void adl_set_voice_volume(CpuRegs* r, const AdlibLayout& l);
// adl_set_voice_pitch(voice, bend): the bend (at most 3FFFh) stored and the
// voice re-tuned; voices 7..10 of percussive mode are ignored.
void adl_set_voice_pitch(CpuRegs* r, const AdlibLayout& l);
// adl_note_on(voice, pitch): a melodic voice keyed on at pitch - 12; a
// percussion voice's key bit set in BDh (voices 6 and 8 tuned first).
void adl_note_on(CpuRegs* r, const AdlibLayout& l);
// adl_note_off(voice): a melodic voice's key-on bit cleared in B0h; a
// percussion voice's key bit cleared in BDh.
void adl_note_off(CpuRegs* r, const AdlibLayout& l);
// adl_init_slot_params(): the modulator or carrier default into each slot,
// then in percussive mode the drum defaults into slots 12..17.
void adl_init_slot_params(CpuRegs* r, const AdlibLayout& l);
// adl_slot_set_params(slot, far words, wave): 13 parameter words (low bytes)
// and the waveform AND 3 into the slot's record, then the slot written.
void adl_slot_set_params(CpuRegs* r, const AdlibLayout& l);
// adl_slot_set_params_far(slot, far bytes, wave): the same from 13 bytes.
void adl_slot_set_params_far(CpuRegs* r, const AdlibLayout& l);
// adl_set_voice_freq(voice): A0h and B0h of the channel from its note, bend
// and key-on byte; AX and adl_voice_b0[voice] = the B0h byte.
void adl_set_voice_freq(CpuRegs* r, const AdlibLayout& l);
