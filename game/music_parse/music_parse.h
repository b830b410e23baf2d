// The music driver's song parser: a Standard MIDI File that lies whole in
// DOS memory (the song image) read into the driver's track tables, the
// variable-length quantities and SysEx events of its tracks, the playback
// start and the tempo that sets the music timer's rate.
//
// Each routine is written once, as a family function over the register record
// and the program's instance record below; a program's copy is a one-line
// binding:
//
//   QX_ROUTINE(stg1, 0209, 027A) { smf_read_varlen(r, kSmfStg1); }
//
// Every position in a song image moves by its 16-bit offset alone and keeps
// its segment. No song data is validated: whatever bytes an image holds are
// read as numbers, with two bounds of this system: at most 16 tracks, and a
// variable-length quantity ends after a full turn of its segment.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/programs/runtime.h"
#include "game/music_control/music_state.h"

inline constexpr uint16_t kSmfMaxTracks = 16;
inline constexpr uint32_t kVarlenMaxBytes = 0x10000;  // one full turn of a segment
inline constexpr uint32_t kDefaultTempo = 500000;     // microseconds per quarter note
inline constexpr uint16_t kPitClocksPerMs = 1194;
// The smallest count the tempo gives the music timer, whatever a damaged
// song asks: song ticks of at least 84 us (at most about 12,000 a second).
// Real songs ask for longer ones: 600 beats a minute at 960 ticks a beat is
// a count of 124, 240 beats a minute at 1920 ticks a beat one of 155.
// smf_apply_tempo raises a smaller count to it unless the environment
// gives QX_SONG_TICK_FLOOR=0 (read when a count is that small), for tests
// and for anyone who doubts a run.
inline constexpr uint16_t kFastestSongTickCount = 100;

// What differs between the programs' copies. Return offsets are the
// offsets pushed with each far call, as absolute offsets in the driver's
// code segment; loop ids are the image addresses passed to the host poll.
// Where a copy gives none of its own the routine's entry is used.
struct SmfCopy {
    const MusicDriverState* s;
    uint16_t seg;  // the driver's code segment

    // Entry offsets.
    uint16_t read_be16, read_be32, find_track_chunk, read_varlen, parse_header, start_playback, apply_tempo, skip_sysex;

    // The program's C runtime: its long shift, divide and multiply.
    const CrtEntries& crt;
    // The music timer module's routines and the sequencer's event loop.
    uint16_t timer_seg, mtmr_set_rate, mtmr_set_callback;
    uint16_t process_events;

    uint16_t ret_be32_lshl;
    uint16_t ret_find_be32;
    uint16_t ret_varlen_lshl;
    uint16_t ret_parse_be32, ret_parse_be16_count, ret_parse_be16_division, ret_parse_find, ret_parse_varlen;
    uint16_t ret_start_tempo, ret_start_events, ret_start_callback;
    uint16_t ret_tempo_div_ms, ret_tempo_mul, ret_tempo_div_division, ret_tempo_set_rate;
    uint16_t ret_skip_varlen;
};

extern const SmfCopy kSmfMenu, kSmfProlog, kSmfSel, kSmfStg1, kSmfStg2, kSmfStg3, kSmfStg4, kSmfStg5, kSmfEpilog;

// smf_read_be16(p): AX = p[0] * 256 + p[1]; the argument's offset moves on by 2.
void smf_read_be16(CpuRegs* r, const SmfCopy& k);
// smf_read_be32(p): DX:AX = p[0..3] big-endian; the argument's offset moves on by 4.
void smf_read_be32(CpuRegs* r, const SmfCopy& k);
// smf_find_track_chunk(n, chunk): element i < n of the position table at
// chunk i's data, the chunks taken one after the other by their lengths.
void smf_find_track_chunk(CpuRegs* r, const SmfCopy& k);
// smf_read_varlen(): DX:AX = the quantity at the current track's position,
// which moves past it.
void smf_read_varlen(CpuRegs* r, const SmfCopy& k);
// smf_parse_header(image): the header's track count and division, every
// track's position on its first event, first delta time and first byte,
// the song clock and current track at 0.
void smf_parse_header(CpuRegs* r, const SmfCopy& k);
// smf_start_playback(): track 0 current, the default tempo, the events of
// time 0 played, the timer's countdown armed, playing set last.
void smf_start_playback(CpuRegs* r, const SmfCopy& k);
// smf_apply_tempo(division, tempo): the music timer's count for one song
// tick, ((tempo / 1000) * 1194) / division, 0 for division 0; the timer
// takes its low word, and a low word below kFastestSongTickCount (other
// than 0) is raised to it unless QX_SONG_TICK_FLOOR=0.
void smf_apply_tempo(CpuRegs* r, const SmfCopy& k);
// smf_skip_sysex(status): the current track moves past a SysEx event's data.
void smf_skip_sysex(CpuRegs* r, const SmfCopy& k);
