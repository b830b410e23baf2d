// The music driver's control routines: device selection, the music timer's
// installation and base rate, song start, stop and shutdown, and loading a
// song from the device's music file.
//
// Every program that plays music links the same driver at an address of its
// own. Each routine is written once, as a family function over the register
// record and the program's instance record below; a program's copy is a
// one-line binding:
//
//   QX_ROUTINE(stg1, 0209, 04AA) { mus_stop(r, kMusStg1); }
//
// All are far routines of the Microsoft C convention without stack arguments.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "game/music_control/music_state.h"

// How a program's copies of the song start are laid out.
enum class SongLayout : uint8_t {
    ParseLast,   // sel and stages: stop, loop flag, 51 controller bytes, parse, start
    ParseFirst,  // prolog and epilog: stop, parse, loop flag, 48 controller bytes, start
};

// Which second output vector the device selection writes.
enum class SfxVectors : uint8_t {
    Both,     // stages: the Sound Blaster twin or the MPU-401 twin
    MpuOnly,  // sel: the MPU-401 twin only; with the Sound Blaster it keeps its value
    None,     // prolog, epilog
};

// Return offsets are given relative to the entry of the calling routine. The
// device selection's and the music file loader's calls have none of their
// own: they push the routine's entry offset.
struct MusControlCopy {
    const MusicDriverState* s;
    uint16_t seg;  // the driver's code segment

    // Entry offsets.
    uint16_t ensure_timer, start_song, shutdown, stop, set_timer_rate, select_device, load_music_file;

    // mus_select_device
    FarAddr sbd_send, mpu_write, sbd_send2, mpu_write2;
    FarAddr afm_channel, mspk_channel, mid_channel, afm_meta, mid_meta, skip_sysex, mid_sysex;
    FarAddr adl_cold_init;
    SfxVectors sfx;

    // mus_ensure_timer (the epilog's sends the start-up SysEx message)
    FarAddr mtmr_install;
    bool startup_sysex;
    uint16_t ret_install, ret_sysex;
    // mus_set_timer_rate (sel and stages) and mus_stop's timer reset
    FarAddr mtmr_set_rate;
    uint16_t ret_set_rate;

    // mus_start_song
    SongLayout layout;
    FarAddr parse_header, start_playback;
    uint16_t ret_song_stop, ret_parse, ret_ch[3], ret_ch14[3], ret_start;

    // mus_stop: timer reset (mus_set_timer_rate, or mtmr_set_rate with 0)
    bool stop_resets_directly;
    FarAddr adl_set_voice_volume, adl_note_off, spk_tone;
    uint16_t ret_reset, ret_volume, ret_note_off, ret_tone, ret_notes_off[3];

    // mus_shutdown
    FarAddr mtmr_remove, mpu_init;
    bool shutdown_resets_mpu;
    uint16_t ret_shutdown_stop, ret_remove, ret_mpu_init;

    // mus_load_music_file (prolog, epilog): its strings in the data group and
    // the program's C runtime, which it calls.
    uint16_t music_file_names[4], mode_string;
    const char* program;  // its name in the line of a file it cannot load (null: it loads none)
    const CrtEntries& crt;
    FarAddr prg_chain_next;  // none on record: {0, 0}
};

extern const MusControlCopy kMusMenu, kMusProlog, kMusSel, kMusStg1, kMusStg2, kMusStg3, kMusStg4, kMusStg5, kMusEpilog;

// mus_select_device(): binds the output vectors and the three event-handler
// slots to the device and interface of the state record, initialises the
// AdLib for device 2 and ends with mus_ensure_timer.
void mus_select_device(CpuRegs* r, const MusControlCopy& k);
// mus_ensure_timer(): installs the music timer once (timer_installed).
void mus_ensure_timer(CpuRegs* r, const MusControlCopy& k);
// mus_set_timer_rate(): the music timer back at its base rate (count 0).
void mus_set_timer_rate(CpuRegs* r, const MusControlCopy& k);
// mus_start_song(): AX = 1 when the song of song_number started, 0 when the
// timer is not installed (nothing done).
void mus_start_song(CpuRegs* r, const MusControlCopy& k);
// mus_stop(): playing := 0, timer at its base rate, the device silenced.
void mus_stop(CpuRegs* r, const MusControlCopy& k);
// mus_shutdown(): stop, remove the music timer, reset the MPU-401.
void mus_shutdown(CpuRegs* r, const MusControlCopy& k);
// mus_load_music_file(): the lowest requested slot of the device's music
// file, unscrambled, at the start of song_buffer.
void mus_load_music_file(CpuRegs* r, const MusControlCopy& k);
