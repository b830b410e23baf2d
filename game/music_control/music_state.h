// The music driver's variables in each program (`MusicDriverState`).
//
// The driver keeps its state in fixed variables of the program: words and
// tables of the data group (DS) and far variables of one far data block, the
// driver data segment, interleaved with the game's own data at other offsets
// in every program. The record below gives, per program, where each variable
// lies, and the data-group words through which each driver routine reaches
// the driver data segment (every routine has words of its own; all of them
// hold the same paragraph once the image is loaded).
//
// Far variables are fields of MusicData, read and written through a
// MusicRef on the segment that a routine's word holds:
//
//   const MusicRef w = music_ref(r, s.words.stop.playing);
//   w.set(s.playing, 0);
//
// The sequencer, the MIDI, AdLib and speaker back-ends include this record
// for their own variables and words.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/cpu.h"
#include "core/programs/runtime.h"
#include "core/field.h"
#include "core/routine.h"
#include "game/adlib_chip/places.h"

// The driver data segment.
struct MusicData : Fields<MusicData> {};
using MusicRef = RecordRef<MusicData>;

// A program without the variable, or a routine without the access.
inline constexpr uint16_t kNoField = 0xFFFF;
inline constexpr uint16_t kNoWord = 0xFFFF;

// The data-group words that hold the driver data segment, by routine and by
// the variable that the routine reaches through it (a few routines use two
// words for one variable at different places: `_loop`, `_chosen`, `_late`).
struct MusicSegWords {
    struct {
        DataGroup::u16 device, song_buffer, song_request;
    } load;  // mus_load_music_file
    struct {
        DataGroup::u16 device, midi_interface, out_vector, sfx_vector, channel_handler, meta_handler, sysex_handler;
    } select;  // mus_select_device
    struct {
        DataGroup::u16 device, out_vector, playing, voice_volume;
    } stop;  // mus_stop
    struct {
        DataGroup::u16 device, midi_interface, sfx_vector;
    } sfx_note;  // seq_sfx_note
    struct {
        DataGroup::u16 out_vector, track_cursor, track_cursor_late, velocity_cut, velocity_cut_on;
    } mid_channel;  // mid_channel_event
    struct {
        DataGroup::u16 out_vector, division, track_cursor, status_cursor;
    } mid_meta;  // mid_meta_event
    struct {
        DataGroup::u16 out_vector, track_cursor;
    } mid_sysex;  // mid_sysex_event
    struct {
        DataGroup::u16 out_vector;
    } ensure_timer;  // mus_ensure_timer
    struct {
        DataGroup::u16 out_vector, song_table, song_buffer, song_number, loop_flag;
    } start_song;  // mus_start_song
    struct {
        DataGroup::u16 playing;
    } tick;  // seq_tick
    struct {
        DataGroup::u16 playing, track_cursor, status_cursor, song_ended;
    } start_playback;  // smf_start_playback
    struct {
        DataGroup::u16 song_table, song_buffer, track_count, track_cursor, status_cursor, song_ended, song_number,
            loop_flag, next_time, next_time_chosen, status;
    } track_end;  // seq_track_end
    struct {
        DataGroup::u16 channel_handler, meta_handler, sysex_handler, track_cursor, status_cursor, song_ended, sfx_step,
            sfx_length, sfx_start_arg;
    } process_events;  // seq_process_events
    struct {
        DataGroup::u16 track_count, track_count_loop, division, track_cursor, next_time, status;
    } parse_header;  // smf_parse_header
    struct {
        DataGroup::u16 division, track_cursor, status_cursor;
    } afm_meta;  // afm_meta_event
    struct {
        DataGroup::u16 track_cursor, voice_volume;
    } afm_channel;  // afm_channel_event
    struct {
        DataGroup::u16 track_cursor;
    } mspk_channel;  // mspk_channel_event
    struct {
        DataGroup::u16 track_cursor;
    } read_varlen;  // smf_read_varlen
    struct {
        DataGroup::u16 track_cursor;
    } skip_sysex;  // smf_skip_sysex
    struct {
        DataGroup::u16 voice_volume;
    } afm_note;  // afm_note
};

// An output vector that `mus_select_device` has not filled yet: before the
// device is selected (a program that leaves during its start-up) no back-end
// is there to take a byte, and the bytes meant for it are dropped.
constexpr bool music_vector_unset(FarPtr v) { return v.seg == 0 && v.off == 0; }

// A pitch-bend value that bends nothing: the centre of the 14-bit range.
inline constexpr uint16_t kBendCentre = 0x2000;

struct MusicDriverState {
    const char* program;
    uint16_t data_para;  // the driver data segment, relative to the load segment

    // Device and output selection.
    MusicData::u8 device;          // StateRecord +00h: 1 speaker, 2 AdLib, 3 MT-32, 4 SC-55
    MusicData::u8 midi_interface;  // StateRecord +01h: 1 Sound Blaster MIDI, else MPU-401
    MusicData::far_ptr out_vector;
    MusicData::u8 playing;
    MusicData::array<FarPtr> song_table;  // sel and stages
    MusicData::far_ptr song_buffer;       // menu, prolog and epilog
    MusicData::far_ptr sfx_vector;        // sel and stages
    MusicData::far_ptr channel_handler, meta_handler, sysex_handler;

    // Playback.
    MusicData::u16 track_count;  // compared as signed
    MusicData::u16 division;
    MusicData::far_ptr track_cursor;   // the `track_position` element of the current track
    MusicData::far_ptr status_cursor;  // its `track_status` element
    MusicData::u8 song_ended;
    MusicData::u8 song_number;
    MusicData::u8 loop_flag;
    MusicData::array<uint8_t> song_request;
    // The `TrackEntry` tables, element i of each is track i.
    MusicData::array<FarPtr> track_position;
    MusicData::array<int32_t> track_next_time;
    MusicData::array<uint8_t> track_status;

    // Back-ends.
    MusicData::array<uint16_t> voice_volume;
    MusicData::u8 velocity_cut;
    FarVar velocity_cut_on;  // its word is the MIDI channel handler's

    DataGroup::u8 timer_installed;
    DataGroup::u32 song_clock;
    DataGroup::u16 current_track;
    DataGroup::u16 afm_pressure_enable;  // only tested for non-zero
    DataGroup::array<uint8_t> song_loop_table;
    DataGroup::array<uint16_t> speaker_note_table;
    DataGroup::array<uint16_t> fm_event_lengths;
    DataGroup::array<uint16_t> speaker_event_lengths;

    // Stage sound effects (stg1 to stg5).
    DataGroup::array<uint8_t> sfx_notes_ch10, sfx_notes_ch15;
    DataGroup::array<uint8_t> sfx_step, sfx_length, sfx_start_arg;

    // The AdLib driver's per-voice pitch-bend words and bend range, which the
    // speaker back-end reads.
    FarVar voice_bend, bend_range;

    MusicSegWords words;
};

inline constexpr bool present(uint16_t off) { return off != kNoField; }

// A variable of the driver data segment reached through a data-group word of
// the routine that holds the segment: a field of MusicData (typed and checked
// against the driver's record, where FarVarOf carries a bare offset).
template <class F>
struct MusicVar {
    DataGroup::u16 word;
    F field;
};

// The driver data segment as the data-group word `word` gives it; ES holds it
// afterwards, as in the DOS code.
inline MusicRef music_ref(CpuRegs* r, DataGroup::u16 word) {
    r->ES = DataRef(r->DS).get(word);
    return MusicRef(r->ES);
}
// The two word reads of music_rd_far, one after the other.
FarPtr music_rd_far_words(uint16_t seg, uint16_t off);
// A far pointer at seg:off read as its two words (offset first) are, at once
// where its four bytes lie one after the other in ordinary memory.
inline FarPtr music_rd_far(uint16_t seg, uint16_t off) {
    const uint32_t l = lin(seg, off);
    if (off <= 0xFFFC && l + 3 < kVgaWindow) {
        uint32_t v;
        std::memcpy(&v, &ram[l], sizeof v);
        return FarPtr{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)};
    }
    return music_rd_far_words(seg, off);
}
// The changes of the four bytes from l whose bits differ in d, each noted by
// mem_note_change.
void music_note_changes(uint32_t l, uint32_t d);
// The two word stores of music_wr32, one after the other.
void music_wr32_words(uint16_t seg, uint16_t off, uint32_t v);
// Four bytes stored at seg:off as two word stores through a record
// reference store them (a write each, a change for each byte that changes),
// at once where they lie one after the other in ordinary memory.
inline void music_wr32(uint16_t seg, uint16_t off, uint32_t v) {
    const uint32_t l = lin(seg, off);
    if (off <= 0xFFFC && l + 3 < kVgaWindow) {
        uint32_t was;
        std::memcpy(&was, &ram[l], sizeof was);
        g_mem_writes += 4;
        if (const uint32_t d = was ^ v) {
            if (l + 4 <= g_scratch_lo || l >= g_scratch_lo + g_scratch_len) {
                g_mem_changes += static_cast<uint32_t>((d & 0xFFu) != 0) + ((d & 0xFF00u) != 0) +
                                 ((d & 0xFF0000u) != 0) + ((d >> 24) != 0);
            } else {
                music_note_changes(l, d);
            }
        }
        std::memcpy(&ram[l], &v, sizeof v);
        return;
    }
    music_wr32_words(seg, off, v);
}
inline void music_wr_far(uint16_t seg, uint16_t off, FarPtr p) { music_wr32(seg, off, p.off | uint32_t{p.seg} << 16); }
// The field stored as music_ref(r, word).set(field, v) stores it, ES left on
// the driver data segment.
inline void music_set(CpuRegs* r, DataGroup::u16 word, MusicData::far_ptr field, FarPtr v) {
    r->ES = rd16(r->DS, word.off);
    music_wr_far(r->ES, field.off, v);
}
inline void music_set(CpuRegs* r, DataGroup::u16 word, MusicData::s32 field, int32_t v) {
    r->ES = rd16(r->DS, word.off);
    music_wr32(r->ES, field.off, static_cast<uint32_t>(v));
}
// The field as music_ref(r, word).get(field) reads it, ES left on the driver
// data segment, through the plain reads.
template <class T>
inline T music_get(CpuRegs* r, DataGroup::u16 word, Field<MusicData, T> field) {
    r->ES = rd16(r->DS, word.off);
    if constexpr (std::is_same_v<T, FarPtr>) {
        return music_rd_far(r->ES, field.off);
    } else if constexpr (sizeof(T) == 4) {
        const FarPtr v = music_rd_far(r->ES, field.off);
        return static_cast<T>(uint32_t{v.seg} << 16 | v.off);
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(rd8(r->ES, field.off));
    } else {
        static_assert(sizeof(T) == 2);
        return static_cast<T>(rd16(r->ES, field.off));
    }
}
template <class T>
inline T music_get(CpuRegs* r, const MusicVar<Field<MusicData, T>>& v) {
    return music_get(r, v.word, v.field);
}
// The far pointer to element i of a track table, as the driver builds it (its
// segment is the driver data segment as a constant of the code).
template <class T>
inline FarPtr music_element_ptr(const MusicDriverState& s, MusicData::array<T> table, uint16_t i) {
    return FarPtr{table[i].off, seg_rel(s.data_para)};
}

// The nine programs' records.
//
// Each program's driver is one of three builds, and each build lays out the
// data-group words through which its routines reach the driver data segment
// in an order of its own, at fixed distances from the first of them (the word
// of the track cursor that the header parse uses). The driver's data-group
// variables lie together in every program in the same order, from the song
// clock on. Of the far variables, the MIDI interface byte follows the device
// byte, the playing flag and the song table (or buffer) follow the output
// vector, and the song-request table follows the track cursor, in every
// program; the others lie among the game's own data at places of their own.

// Which layout a program's driver words follow.
enum class MusicBuild : uint8_t {
    Prolog,    // the prolog's and the menu's: songs loaded from a music file, no sound effects
    Epilog,    // the epilog's: songs loaded from a music file, a SysEx sent at start-up
    SelStage,  // the select screen's and the stages': songs from a table, sound effects
};

// What a program's record holds of its own; music_layout::driver_state makes
// the record from it.
struct MusicPlaces {
    const char* program;
    uint16_t data_para;
    MusicBuild build;
    DataGroup::u16 words;       // the first of the build's words (the header parse's track cursor)
    DataGroup::u32 song_clock;  // the first of the data-group variables
    bool fm;                    // the FM back-end's pressure flag, event lengths and words
    bool stage_sfx;             // the stages' sound effect tables and words
    // The far variables of the driver data segment that lie apart.
    MusicData::u8 device;
    MusicData::far_ptr out_vector;
    MusicData::far_ptr sfx_vector;
    MusicData::far_ptr channel_handler, meta_handler, sysex_handler;
    MusicData::u16 track_count;
    MusicData::u16 division;
    MusicData::far_ptr track_cursor;
    MusicData::far_ptr status_cursor;
    MusicData::u8 song_ended;
    MusicData::u8 song_number;
    MusicData::u8 loop_flag;
    MusicData::array<FarPtr> track_position;
    MusicData::array<int32_t> track_next_time;
    MusicData::array<uint8_t> track_status;
    MusicData::array<uint16_t> voice_volume;
    MusicData::u8 velocity_cut;
    // The offset of the far variable reached through a word of its own.
    uint16_t velocity_cut_on;
    // The program's column of the AdLib driver's places, where its pitch-bend
    // words and bend range lie.
    adlib_places::Column adlib;
    // The stages' sound effect steps.
    DataGroup::array<uint8_t> sfx_step, sfx_length, sfx_start_arg;
};

namespace music_layout {

constexpr uint16_t at(uint16_t base, int distance) { return static_cast<uint16_t>(base + distance); }
constexpr DataGroup::u16 word(uint16_t w, int distance) { return {at(w, distance)}; }
inline constexpr DataGroup::u16 none{kNoWord};

// The select screen's and the stages' words. The stages' three sound effect
// words lie among the event processing's, and every word after them lies
// 6 bytes lower where they are missing (the select screen).
constexpr MusicSegWords sel_stage_words(uint16_t w, bool sfx) {
    const uint16_t late = at(w, sfx ? 0x3C : 0x36);
    return {
        .load = {.device = none, .song_buffer = none, .song_request = none},
        .select = {.device = word(late, 0x0A),
                   .midi_interface = word(late, 0x0A),
                   .out_vector = word(w, 0x16),
                   .sfx_vector = word(late, 0x0C),
                   .channel_handler = word(late, 0x0E),
                   .meta_handler = word(late, 0x10),
                   .sysex_handler = word(late, 0x12)},
        .stop = {.device = word(w, 0x12),
                 .out_vector = word(w, 0x16),
                 .playing = word(w, 0x10),
                 .voice_volume = word(w, 0x14)},
        .sfx_note = {.device = sfx ? word(w, 0x46) : none,
                     .midi_interface = sfx ? word(w, 0x46) : none,
                     .sfx_vector = sfx ? word(w, 0x48) : none},
        .mid_channel = {.out_vector = word(w, 0x16),
                        .track_cursor = word(w, 0x00),
                        .track_cursor_late = word(w, 0x00),
                        .velocity_cut = word(late, 0x02),
                        .velocity_cut_on = word(late, 0x04)},
        .mid_meta = {.out_vector = word(w, 0x16),
                     .division = word(late, 0x08),
                     .track_cursor = word(w, 0x00),
                     .status_cursor = word(late, 0x06)},
        .mid_sysex = {.out_vector = word(w, 0x16), .track_cursor = word(w, 0x00)},
        .ensure_timer = {.out_vector = none},
        .start_song = {.out_vector = word(w, -0x04),
                       .song_table = word(w, -0x02),
                       .song_buffer = none,
                       .song_number = word(w, -0x08),
                       .loop_flag = word(w, -0x06)},
        .tick = {.playing = word(w, 0x2C)},
        .start_playback = {.playing = word(w, 0x10),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x0C),
                           .song_ended = word(w, 0x0E)},
        .track_end = {.song_table = word(w, -0x02),
                      .song_buffer = none,
                      .track_count = word(w, 0x1C),
                      .track_cursor = word(w, 0x00),
                      .status_cursor = word(w, 0x0C),
                      .song_ended = word(w, 0x20),
                      .song_number = word(w, -0x08),
                      .loop_flag = word(w, 0x1E),
                      .next_time = word(w, 0x18),
                      .next_time_chosen = word(w, 0x22),
                      .status = word(w, 0x1A)},
        .process_events = {.channel_handler = word(w, 0x34),
                           .meta_handler = word(w, 0x32),
                           .sysex_handler = word(w, 0x30),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x2E),
                           .song_ended = word(late, 0x00),
                           .sfx_step = sfx ? word(w, 0x36) : none,
                           .sfx_length = sfx ? word(w, 0x3A) : none,
                           .sfx_start_arg = sfx ? word(w, 0x38) : none},
        .parse_header = {.track_count = word(w, 0x02),
                         .track_count_loop = word(w, 0x0A),
                         .division = word(w, 0x04),
                         .track_cursor = word(w, 0x00),
                         .next_time = word(w, 0x06),
                         .status = word(w, 0x08)},
        .afm_meta = {.division = word(w, 0x2A), .track_cursor = word(w, 0x00), .status_cursor = word(w, 0x0C)},
        .afm_channel = {.track_cursor = word(w, 0x00), .voice_volume = word(w, 0x24)},
        .mspk_channel = {.track_cursor = word(w, 0x00)},
        .read_varlen = {.track_cursor = word(w, 0x00)},
        .skip_sysex = {.track_cursor = word(w, 0x00)},
        .afm_note = {.voice_volume = word(w, 0x24)},
    };
}

// The prolog's and the menu's words; the menu's driver has no FM words.
constexpr MusicSegWords prolog_words(uint16_t w, bool fm) {
    return {
        .load = {.device = word(w, 0x3E), .song_buffer = word(w, 0x74), .song_request = word(w, 0x72)},
        .select = {.device = word(w, 0x3E),
                   .midi_interface = word(w, 0x3E),
                   .out_vector = word(w, 0x34),
                   .sfx_vector = none,
                   .channel_handler = word(w, 0x40),
                   .meta_handler = word(w, 0x42),
                   .sysex_handler = word(w, 0x44)},
        .stop = {.device = word(w, 0x12),
                 .out_vector = word(w, -0x02),
                 .playing = word(w, 0x10),
                 .voice_volume = word(w, 0x14)},
        .sfx_note = {.device = none, .midi_interface = none, .sfx_vector = none},
        .mid_channel = {.out_vector = word(w, 0x34),
                        .track_cursor = word(w, 0x00),
                        .track_cursor_late = word(w, 0x00),
                        .velocity_cut = word(w, 0x36),
                        .velocity_cut_on = word(w, 0x38)},
        .mid_meta = {.out_vector = word(w, 0x34),
                     .division = word(w, 0x3C),
                     .track_cursor = word(w, 0x00),
                     .status_cursor = word(w, 0x3A)},
        .mid_sysex = {.out_vector = word(w, 0x34), .track_cursor = word(w, 0x00)},
        .ensure_timer = {.out_vector = none},
        .start_song = {.out_vector = word(w, -0x02),
                       .song_table = none,
                       .song_buffer = word(w, -0x08),
                       .song_number = word(w, -0x06),
                       .loop_flag = word(w, -0x04)},
        .tick = {.playing = word(w, 0x28)},
        .start_playback = {.playing = word(w, 0x10),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x0C),
                           .song_ended = word(w, 0x0E)},
        .track_end = {.song_table = none,
                      .song_buffer = word(w, 0x1C),
                      .track_count = word(w, 0x1A),
                      .track_cursor = word(w, 0x00),
                      .status_cursor = word(w, 0x0C),
                      .song_ended = word(w, 0x1E),
                      .song_number = none,
                      .loop_flag = word(w, -0x04),
                      .next_time = word(w, 0x16),
                      .next_time_chosen = word(w, 0x20),
                      .status = word(w, 0x18)},
        .process_events = {.channel_handler = word(w, 0x30),
                           .meta_handler = word(w, 0x2E),
                           .sysex_handler = word(w, 0x2C),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x2A),
                           .song_ended = word(w, 0x32),
                           .sfx_step = none,
                           .sfx_length = none,
                           .sfx_start_arg = none},
        .parse_header = {.track_count = word(w, 0x02),
                         .track_count_loop = word(w, 0x0A),
                         .division = word(w, 0x04),
                         .track_cursor = word(w, 0x00),
                         .next_time = word(w, 0x06),
                         .status = word(w, 0x08)},
        .afm_meta = {.division = fm ? word(w, 0x26) : none,
                     .track_cursor = fm ? word(w, 0x00) : none,
                     .status_cursor = fm ? word(w, 0x0C) : none},
        .afm_channel = {.track_cursor = fm ? word(w, 0x00) : none, .voice_volume = fm ? word(w, 0x14) : none},
        .mspk_channel = {.track_cursor = word(w, 0x00)},
        .read_varlen = {.track_cursor = word(w, 0x00)},
        .skip_sysex = {.track_cursor = word(w, 0x00)},
        .afm_note = {.voice_volume = fm ? word(w, 0x14) : none},
    };
}

// The epilog's words: the output vector is one word for every routine, and
// the MIDI meta and SysEx events and the channel event's later reads of the
// track cursor have a word of their own.
constexpr MusicSegWords epilog_words(uint16_t w) {
    return {
        .load = {.device = word(w, 0x42), .song_buffer = word(w, 0x78), .song_request = word(w, 0x76)},
        .select = {.device = word(w, 0x42),
                   .midi_interface = word(w, 0x42),
                   .out_vector = word(w, -0x08),
                   .sfx_vector = none,
                   .channel_handler = word(w, 0x44),
                   .meta_handler = word(w, 0x46),
                   .sysex_handler = word(w, 0x48)},
        .stop = {.device = word(w, 0x12),
                 .out_vector = word(w, -0x08),
                 .playing = word(w, 0x10),
                 .voice_volume = word(w, 0x14)},
        .sfx_note = {.device = none, .midi_interface = none, .sfx_vector = none},
        .mid_channel = {.out_vector = word(w, -0x08),
                        .track_cursor = word(w, 0x00),
                        .track_cursor_late = word(w, 0x3A),
                        .velocity_cut = word(w, 0x38),
                        .velocity_cut_on = word(w, 0x3C)},
        .mid_meta = {.out_vector = word(w, -0x08),
                     .division = word(w, 0x40),
                     .track_cursor = word(w, 0x3A),
                     .status_cursor = word(w, 0x3E)},
        .mid_sysex = {.out_vector = word(w, -0x08), .track_cursor = word(w, 0x3A)},
        .ensure_timer = {.out_vector = word(w, -0x08)},
        .start_song = {.out_vector = word(w, -0x08),
                       .song_table = none,
                       .song_buffer = word(w, -0x06),
                       .song_number = word(w, -0x04),
                       .loop_flag = word(w, -0x02)},
        .tick = {.playing = word(w, 0x2C)},
        .start_playback = {.playing = word(w, 0x10),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x0C),
                           .song_ended = word(w, 0x0E)},
        .track_end = {.song_table = none,
                      .song_buffer = word(w, 0x1E),
                      .track_count = word(w, 0x1A),
                      .track_cursor = word(w, 0x00),
                      .status_cursor = word(w, 0x0C),
                      .song_ended = word(w, 0x20),
                      .song_number = none,
                      .loop_flag = word(w, 0x1C),
                      .next_time = word(w, 0x16),
                      .next_time_chosen = word(w, 0x22),
                      .status = word(w, 0x18)},
        .process_events = {.channel_handler = word(w, 0x34),
                           .meta_handler = word(w, 0x32),
                           .sysex_handler = word(w, 0x30),
                           .track_cursor = word(w, 0x00),
                           .status_cursor = word(w, 0x2E),
                           .song_ended = word(w, 0x36),
                           .sfx_step = none,
                           .sfx_length = none,
                           .sfx_start_arg = none},
        .parse_header = {.track_count = word(w, 0x02),
                         .track_count_loop = word(w, 0x0A),
                         .division = word(w, 0x04),
                         .track_cursor = word(w, 0x00),
                         .next_time = word(w, 0x06),
                         .status = word(w, 0x08)},
        .afm_meta = {.division = word(w, 0x2A), .track_cursor = word(w, 0x00), .status_cursor = word(w, 0x0C)},
        .afm_channel = {.track_cursor = word(w, 0x00), .voice_volume = word(w, 0x24)},
        .mspk_channel = {.track_cursor = word(w, 0x00)},
        .read_varlen = {.track_cursor = word(w, 0x00)},
        .skip_sysex = {.track_cursor = word(w, 0x00)},
        .afm_note = {.voice_volume = word(w, 0x24)},
    };
}

template <class F>
constexpr F field_if(bool has, uint16_t off) {
    return F{has ? off : kNoField};
}
template <class A>
constexpr A table_if(bool has, uint16_t off, uint16_t count) {
    return has ? A{off, count} : A{kNoField, 0};
}

// A program's record from its own places.
constexpr MusicDriverState driver_state(const MusicPlaces& p) {
    const MusicSegWords words = p.build == MusicBuild::SelStage ? sel_stage_words(p.words.off, p.stage_sfx)
                                : p.build == MusicBuild::Prolog ? prolog_words(p.words.off, p.fm)
                                                                : epilog_words(p.words.off);
    // The AdLib driver's pitch-bend words, among the build's words.
    const uint16_t bend = at(p.words.off, p.build == MusicBuild::Prolog ? 0x22 : 0x26);
    const bool song_table = p.build == MusicBuild::SelStage;
    // The data-group variables: the stages' sound effect notes lie between
    // the song loop table and the speaker's note table.
    const uint16_t c = p.song_clock.off;
    const uint16_t tables = at(c, p.stage_sfx ? 0x2C : 0x20);
    return {
        .program = p.program,
        .data_para = p.data_para,
        .device = p.device,
        .midi_interface = {at(p.device.off, 1)},
        .out_vector = p.out_vector,
        .playing = {at(p.out_vector.off, 4)},
        .song_table = table_if<MusicData::array<FarPtr>>(song_table, at(p.out_vector.off, 6), 22),
        .song_buffer = field_if<MusicData::far_ptr>(!song_table, at(p.out_vector.off, 6)),
        .sfx_vector = p.sfx_vector,
        .channel_handler = p.channel_handler,
        .meta_handler = p.meta_handler,
        .sysex_handler = p.sysex_handler,
        .track_count = p.track_count,
        .division = p.division,
        .track_cursor = p.track_cursor,
        .status_cursor = p.status_cursor,
        .song_ended = p.song_ended,
        .song_number = p.song_number,
        .loop_flag = p.loop_flag,
        .song_request = {at(p.track_cursor.off, 4), 22},
        .track_position = p.track_position,
        .track_next_time = p.track_next_time,
        .track_status = p.track_status,
        .voice_volume = p.voice_volume,
        .velocity_cut = p.velocity_cut,
        .velocity_cut_on = {words.mid_channel.velocity_cut_on, p.velocity_cut_on},
        .timer_installed = {at(c, 9)},
        .song_clock = p.song_clock,
        .current_track = {at(c, 4)},
        .afm_pressure_enable = field_if<DataGroup::u16>(p.fm, at(c, 6)),
        .song_loop_table = {at(c, 0x0A), 22},
        .speaker_note_table = {tables, 12},
        .fm_event_lengths = table_if<DataGroup::array<uint16_t>>(p.fm, at(tables, 0x18), 7),
        .speaker_event_lengths = {at(tables, 0x26), 7},
        .sfx_notes_ch10 = table_if<DataGroup::array<uint8_t>>(p.stage_sfx, at(c, 0x20), 6),
        .sfx_notes_ch15 = table_if<DataGroup::array<uint8_t>>(p.stage_sfx, at(c, 0x26), 6),
        .sfx_step = p.sfx_step,
        .sfx_length = p.sfx_length,
        .sfx_start_arg = p.sfx_start_arg,
        .voice_bend = {{bend}, adlib_places::place(adlib_places::VOICE_BEND, p.adlib)},
        .bend_range = {{at(bend, 2)}, adlib_places::place(adlib_places::PITCH_RANGE, p.adlib)},
        .words = words,
    };
}

}  // namespace music_layout

// The menu's: the far variables, the timer byte and most words are the
// menu's own on record. Its song-request table is derived: as in every other
// program it lies 4 bytes after the current-track pointer. Derived too are
// the words of the song start, stop, header parse, playback start, SysEx skip,
// music file loader and device selection that are on record nowhere, and the
// loader's file names: every menu word on record lies 77Ah below the
// prolog's (0BCCh for 1346h, 0BE0h for 135Ah, 0C0Ah for 1384h, ...), and
// these are the prolog's less 77Ah.
inline constexpr MusicDriverState kMusicMenu = music_layout::driver_state({
    .program = "menu",
    .data_para = addr::menu::far_data,
    .build = MusicBuild::Prolog,
    .words = {0x0BCC},
    .song_clock = {0x0066},
    .fm = false,
    .stage_sfx = false,
    .device = {0x101E},
    .out_vector = {0x0A34},
    .sfx_vector = {kNoField},
    .channel_handler = {0x23E2},
    .meta_handler = {0x105E},
    .sysex_handler = {0x2400},
    .track_count = {0x105C},
    .division = {0x2644},
    .track_cursor = {0x1062},
    .status_cursor = {0x2646},
    .song_ended = {0x103E},
    .song_number = {0x23C0},
    .loop_flag = {0x0F84},
    .track_position = {0x2404, 16},
    .track_next_time = {0x2380, 16},
    .track_status = {0x0F88, 16},
    .voice_volume = {0x23EA, 11},
    .velocity_cut = {0x2444},
    .velocity_cut_on = 0x005A,
    .adlib = adlib_places::MENU,
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
});

inline constexpr MusicDriverState kMusicProlog = music_layout::driver_state({
    .program = "prolog",
    .data_para = addr::prolog::far_data,
    .build = MusicBuild::Prolog,
    .words = {0x1346},
    .song_clock = {0x08A8},
    .fm = true,
    .stage_sfx = false,
    .device = {0x1312},
    .out_vector = {0x0A74},
    .sfx_vector = {kNoField},
    .channel_handler = {0x26DE},
    .meta_handler = {0x1358},
    .sysex_handler = {0x26FE},
    .track_count = {0x1356},
    .division = {0x2746},
    .track_cursor = {0x135C},
    .status_cursor = {0x2748},
    .song_ended = {0x1334},
    .song_number = {0x26BC},
    .loop_flag = {0x0FC4},
    .track_position = {0x2704, 16},
    .track_next_time = {0x267A, 16},
    .track_status = {0x0FC8, 16},
    .voice_volume = {0x26E6, 11},
    .velocity_cut = {0x2744},
    .velocity_cut_on = 0x0043,
    .adlib = adlib_places::PROLOG,
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
});

inline constexpr MusicDriverState kMusicSel = music_layout::driver_state({
    .program = "sel",
    .data_para = addr::sel::far_data,
    .build = MusicBuild::SelStage,
    .words = {0x0A9E},
    .song_clock = {0x007A},
    .fm = true,
    .stage_sfx = false,
    .device = {0x1088},
    .out_vector = {0x0A2A},
    .sfx_vector = {0x24BE},
    .channel_handler = {0x2456},
    .meta_handler = {0x10D2},
    .sysex_handler = {0x2476},
    .track_count = {0x10D0},
    .division = {0x2518},
    .track_cursor = {0x10D6},
    .status_cursor = {0x251A},
    .song_ended = {0x10AC},
    .song_number = {0x2435},
    .loop_flag = {0x0FCE},
    .track_position = {0x247C, 16},
    .track_next_time = {0x23F0, 16},
    .track_status = {0x0FD2, 16},
    .voice_volume = {0x245E, 11},
    .velocity_cut = {0x24BC},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::SEL,
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
});

inline constexpr MusicDriverState kMusicStg1 = music_layout::driver_state({
    .program = "stg1",
    .data_para = addr::stg1::world,
    .build = MusicBuild::SelStage,
    .words = {0x0CB0},
    .song_clock = {0x0068},
    .fm = true,
    .stage_sfx = true,
    .device = {0x2654},
    .out_vector = {0x0E54},
    .sfx_vector = {0x3FD4},
    .channel_handler = {0x3C0A},
    .meta_handler = {0x28A2},
    .sysex_handler = {0x3C32},
    .track_count = {0x289E},
    .division = {0x3FDC},
    .track_cursor = {0x28E8},
    .status_cursor = {0x3FD8},
    .song_ended = {0x2688},
    .song_number = {0x3C08},
    .loop_flag = {0x2408},
    .track_position = {0x3C50, 16},
    .track_next_time = {0x28A8, 16},
    .track_status = {0x23F4, 16},
    .voice_volume = {0x3C36, 11},
    .velocity_cut = {0x3FD3},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::STG1,
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0058, 6},
    .sfx_start_arg = {0x005E, 6},
});

inline constexpr MusicDriverState kMusicStg2 = music_layout::driver_state({
    .program = "stg2",
    .data_para = addr::stg2::world,
    .build = MusicBuild::SelStage,
    .words = {0x0CF6},
    .song_clock = {0x0068},
    .fm = true,
    .stage_sfx = true,
    .device = {0x26DA},
    .out_vector = {0x0E8C},
    .sfx_vector = {0x4070},
    .channel_handler = {0x3CA6},
    .meta_handler = {0x293E},
    .sysex_handler = {0x3CCE},
    .track_count = {0x293A},
    .division = {0x4078},
    .track_cursor = {0x2984},
    .status_cursor = {0x4074},
    .song_ended = {0x270E},
    .song_number = {0x3CA4},
    .loop_flag = {0x2440},
    .track_position = {0x3CEC, 16},
    .track_next_time = {0x2944, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3CD2, 11},
    .velocity_cut = {0x406F},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::STG2,
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
});

inline constexpr MusicDriverState kMusicStg3 = music_layout::driver_state({
    .program = "stg3",
    .data_para = addr::stg3::world,
    .build = MusicBuild::SelStage,
    .words = {0x0CF2},
    .song_clock = {0x0068},
    .fm = true,
    .stage_sfx = true,
    .device = {0x266C},
    .out_vector = {0x0E8C},
    .sfx_vector = {0x4002},
    .channel_handler = {0x3C38},
    .meta_handler = {0x28D0},
    .sysex_handler = {0x3C60},
    .track_count = {0x28CC},
    .division = {0x4016},
    .track_cursor = {0x2916},
    .status_cursor = {0x4012},
    .song_ended = {0x26A0},
    .song_number = {0x3C36},
    .loop_flag = {0x2440},
    .track_position = {0x3C7E, 16},
    .track_next_time = {0x28D6, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3C64, 11},
    .velocity_cut = {0x4001},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::STG3,
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
});

inline constexpr MusicDriverState kMusicStg4 = music_layout::driver_state({
    .program = "stg4",
    .data_para = addr::stg4::world,
    .build = MusicBuild::SelStage,
    .words = {0x0D7A},
    .song_clock = {0x0068},
    .fm = true,
    .stage_sfx = true,
    .device = {0x25E8},
    .out_vector = {0x0E8C},
    .sfx_vector = {0x3F7E},
    .channel_handler = {0x3BB4},
    .meta_handler = {0x284C},
    .sysex_handler = {0x3BDC},
    .track_count = {0x2848},
    .division = {0x3F86},
    .track_cursor = {0x2892},
    .status_cursor = {0x3F82},
    .song_ended = {0x261C},
    .song_number = {0x3BB2},
    .loop_flag = {0x2440},
    .track_position = {0x3BFA, 16},
    .track_next_time = {0x2852, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3BE0, 11},
    .velocity_cut = {0x3F7D},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::STG4,
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
});

inline constexpr MusicDriverState kMusicStg5 = music_layout::driver_state({
    .program = "stg5",
    .data_para = addr::stg5::world,
    .build = MusicBuild::SelStage,
    .words = {0x0BB6},
    .song_clock = {0x0068},
    .fm = true,
    .stage_sfx = true,
    .device = {0x15A6},
    .out_vector = {0x0E64},
    .sfx_vector = {0x2F1E},
    .channel_handler = {0x2B5E},
    .meta_handler = {0x17F6},
    .sysex_handler = {0x2B86},
    .track_count = {0x17F2},
    .division = {0x2F26},
    .track_cursor = {0x183C},
    .status_cursor = {0x2F22},
    .song_ended = {0x15DC},
    .song_number = {0x2B5C},
    .loop_flag = {0x1418},
    .track_position = {0x2BA2, 16},
    .track_next_time = {0x17FC, 16},
    .track_status = {0x1404, 16},
    .voice_volume = {0x2B8A, 11},
    .velocity_cut = {0x2F1C},
    .velocity_cut_on = 0x0000,
    .adlib = adlib_places::STG5,
    .sfx_step = {0x004E, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
});

inline constexpr MusicDriverState kMusicEpilog = music_layout::driver_state({
    .program = "epilog",
    .data_para = addr::epilog::far_data,
    .build = MusicBuild::Epilog,
    .words = {0x17EC},
    .song_clock = {0x0CD8},
    .fm = true,
    .stage_sfx = false,
    .device = {0x108A},
    .out_vector = {0x0A3E},
    .sfx_vector = {kNoField},
    .channel_handler = {0x245C},
    .meta_handler = {0x10CA},
    .sysex_handler = {0x247A},
    .track_count = {0x10C8},
    .division = {0x24C0},
    .track_cursor = {0x10DA},
    .status_cursor = {0x24C2},
    .song_ended = {0x10AA},
    .song_number = {0x243A},
    .loop_flag = {0x0F8E},
    .track_position = {0x247E, 16},
    .track_next_time = {0x23F8, 16},
    .track_status = {0x0F92, 16},
    .voice_volume = {0x2464, 11},
    .velocity_cut = {0x24BE},
    .velocity_cut_on = 0x0043,
    .adlib = adlib_places::EPILOG,
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
});

// A program's record by its name, or null.
const MusicDriverState* music_state(const char* program);
