// The menu's sound glue: the short sound that the menu starts and ends
// around its key waits. Only the menu links it.
//
// mus_menu_sound_on sets the menu's sound countdown from a table of lengths
// and, on the PC speaker, starts the note of a table of notes through the
// speaker back-end's mspk_note; mus_menu_sound_off ends that note (velocity
// 0) and leaves the countdown alone. With any other device, or with the
// MIDI interface byte at 1, neither sounds anything.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/music_control/music_control.h"

struct MenuSoundCopy {
    uint16_t seg;      // the code segment of both routines
    uint16_t on, off;  // entry offsets
    // The state record's device and MIDI interface bytes, in the far data
    // block at its paragraph (load-relative).
    uint16_t state_para, device, midi_interface;
    // Data group: the countdown the timer handler runs down, and the length
    // and note tables with the bytes that index them.
    DataGroup::u8 countdown;
    DataGroup::array<uint8_t> lengths;
    DataGroup::u8 length_index;
    DataGroup::array<uint8_t> notes;
    DataGroup::u8 note_index;
    FarAddr mspk_note;
};

extern const MenuSoundCopy kMenuSound;

// The speaker plays only for device 1 without the Sound Blaster MIDI route.
inline constexpr uint8_t kMenuSoundChannel = 1;
inline constexpr uint8_t kMenuSoundVelocity = 127;

void mus_menu_sound_on(CpuRegs* r, const MenuSoundCopy& k);
void mus_menu_sound_off(CpuRegs* r, const MenuSoundCopy& k);
