// The music driver's sequencer and its PC-speaker back-end: the music timer's
// tick, the event dispatch through the device's handler slots, the step from
// one event to the next with the song's end and loop, the stage programs'
// sound effects as notes on the music device, and the speaker's channel
// events and note pitch.
//
// Each routine is written once, as a family function over the register record
// and the program's instance record below; a program's copy is a one-line
// binding:
//
//   QX_ROUTINE(stg1, 0209, 0FC2) { seq_tick(r, kSeqStg1); }
//
// Every routine here runs inside the music timer's interrupt (or inside the
// playback start): nothing allocates, nothing locks.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/music_control/music_control.h"
#include "game/music_control/music_state.h"

// Where a looping song is found again when it starts over.
enum class SeqSongSource : uint8_t {
    Table,   // sel and stages: song_table[song_number], read at that moment
    Buffer,  // menu, prolog, epilog: song_buffer
};

// What differs between the programs' copies. Return offsets are absolute
// offsets in the calling routine's segment. Where a copy has no return offset
// of its own (the menu's, prolog's and ending program's dispatch, tick and
// speaker routines) its call pushes the calling routine's entry offset, and a
// poll site without an address of its own is the routine's entry.
struct SeqCopy {
    const MusicDriverState* s;
    uint16_t seg;  // the driver's code segment

    // Entry offsets (sfx_note 0 where the program has none).
    uint16_t tick, process_events, track_end, note, channel_event, sfx_note;

    // The dispatch's effect step (stage programs).
    bool effect_step;
    // The restart's song, and whether it sets the default tempo (the ending's).
    SeqSongSource song_source;
    bool restart_sets_tempo;

    // Routines of other components.
    FarAddr read_varlen, parse_header, apply_tempo, mus_stop;
    FarAddr spk_tone, spk_off, adl_set_voice_pitch, adl_note_on, adl_note_off;
    const CrtEntries& crt;  // the program's C runtime: its long multiply and shifts

    // seq_tick
    uint16_t ret_tick_events;
    // seq_process_events: the three slots, the effect start and end, the step.
    uint16_t ret_sysex, ret_meta, ret_channel, ret_sfx_start, ret_sfx_end, ret_track_end;
    // seq_track_end
    uint16_t ret_varlen, ret_parse, ret_tempo, ret_restart_events, ret_stop;
    // mspk_note: _aFlshl, the upward _aFlmul and _aFlshr, the downward
    // _aFlshr by 1, _aFlmul and _aFlshr, spk_off, spk_tone.
    uint16_t ret_note_lshl, ret_note_up_mul, ret_note_up_shr, ret_note_down_halve, ret_note_down_mul, ret_note_down_shr,
        ret_note_off, ret_note_tone;
    // mspk_channel_event: spk_off, mspk_note, adl_set_voice_pitch.
    uint16_t ret_ch_off, ret_ch_note, ret_ch_pitch;
    // seq_sfx_note: adl_note_off, adl_note_on, the SC-55 and MT-32 vector calls.
    uint16_t ret_sfx_adl_off, ret_sfx_adl_on, ret_sfx_sc55[3], ret_sfx_mt32[3];

    // Poll sites: the dispatch's back edge and its effect steps, the track
    // scan, the channel handler's and the effect note's case bodies.
    uint32_t poll_events, poll_sfx_slot, poll_scan, poll_ch_case, poll_sfx_case;
};

extern const SeqCopy kSeqMenu, kSeqProlog, kSeqSel, kSeqStg1, kSeqStg2, kSeqStg3, kSeqStg4, kSeqStg5, kSeqEpilog;

// The sequencer's MIDI constants.
inline constexpr uint8_t kEndOfTrack = 0x2F;
inline constexpr int32_t kTrackEnded = 0x7FFFFFFF;
inline constexpr uint8_t kSfxIdle = 0xFF;

// seq_tick(): AX = the wait until the next run, 1 while nothing plays.
void seq_tick(CpuRegs* r, const SeqCopy& k);
// seq_process_events(): plays the current track's event and every further
// event due at once; AX = the wait until the next one, at least 1.
void seq_process_events(CpuRegs* r, const SeqCopy& k);
// seq_track_end(): the current track past its event, the earliest track made
// current; DX:AX = the ticks until its event. At the song's end the song
// stops (AX 0) or starts over and DX:AX is the wait after its first events.
void seq_track_end(CpuRegs* r, const SeqCopy& k);
// mspk_note(channel, note, velocity): the note's tone with the channel's
// bend on the speaker, or the speaker off for velocity 0.
void mspk_note(CpuRegs* r, const SeqCopy& k);
// mspk_channel_event(status): note-off, note-on and bend of channels 0 to
// 10; the track moves past the event's data; AX = the bytes skipped.
void mspk_channel_event(CpuRegs* r, const SeqCopy& k);
// seq_sfx_note(effect, velocity): a stage's sound effect as one note on the
// music device (AdLib voice 9, or MIDI channel 10 or 15).
void seq_sfx_note(CpuRegs* r, const SeqCopy& k);

// The restart depth of the song loop goes back to 0 when a program starts.
void seq_reset();
// Restarts currently nested (for tests).
int seq_restart_depth();
