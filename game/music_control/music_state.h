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
// The menu's: the far variables, the timer byte and most words are the
// menu's own on record. Its song-request table is derived: as in every other
// program it lies 4 bytes after the current-track pointer. Derived too are
// the words of the song start, stop, header parse, playback start, SysEx skip,
// music file loader and device selection that are on record nowhere, and the
// loader's file names: every menu word on record lies 77Ah below the
// prolog's (0BCCh for 1346h, 0BE0h for 135Ah, 0C0Ah for 1384h, ...), and
// these are the prolog's less 77Ah.
inline constexpr MusicDriverState kMusicMenu = {
    .program = "menu",
    .data_para = addr::menu::far_data,
    .device = {0x101E},
    .midi_interface = {0x101F},
    .out_vector = {0x0A34},
    .playing = {0x0A38},
    .song_table = {kNoField, 0},
    .song_buffer = {0x0A3A},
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
    .song_request = {0x1066, 22},
    .track_position = {0x2404, 16},
    .track_next_time = {0x2380, 16},
    .track_status = {0x0F88, 16},
    .voice_volume = {0x23EA, 11},
    .velocity_cut = {0x2444},
    .velocity_cut_on = {{0x0C04}, 0x005A},
    .timer_installed = {0x006F},
    .song_clock = {0x0066},
    .current_track = {0x006A},
    .afm_pressure_enable = {kNoField},
    .song_loop_table = {0x0070, 22},
    .speaker_note_table = {0x0086, 12},
    .fm_event_lengths = {kNoField, 0},
    .speaker_event_lengths = {0x00AC, 7},
    .sfx_notes_ch10 = {kNoField, 0},
    .sfx_notes_ch15 = {kNoField, 0},
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
    .voice_bend = {{0x0BEE}, 0x104A},
    .bend_range = {{0x0BF0}, 0x1174},
    .words =
        {
            .load = {.device{0x0C0A}, .song_buffer{0x0C40}, .song_request{0x0C3E}},
            .select = {.device{0x0C0A},
                       .midi_interface{0x0C0A},
                       .out_vector{0x0C00},
                       .sfx_vector{kNoWord},
                       .channel_handler{0x0C0C},
                       .meta_handler{0x0C0E},
                       .sysex_handler{0x0C10}},
            .stop = {.device{0x0BDE}, .out_vector{0x0BCA}, .playing{0x0BDC}, .voice_volume{0x0BE0}},
            .sfx_note = {.device{kNoWord}, .midi_interface{kNoWord}, .sfx_vector{kNoWord}},
            .mid_channel = {.out_vector{0x0C00},
                            .track_cursor{0x0BCC},
                            .track_cursor_late{0x0BCC},
                            .velocity_cut{0x0C02},
                            .velocity_cut_on{0x0C04}},
            .mid_meta = {.out_vector{0x0C00}, .division{0x0C08}, .track_cursor{0x0BCC}, .status_cursor{0x0C06}},
            .mid_sysex = {.out_vector{0x0C00}, .track_cursor{0x0BCC}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0BCA},
                           .song_table{kNoWord},
                           .song_buffer{0x0BC4},
                           .song_number{0x0BC6},
                           .loop_flag{0x0BC8}},
            .tick = {.playing{0x0BF4}},
            .start_playback = {.playing{0x0BDC}, .track_cursor{0x0BCC}, .status_cursor{0x0BD8}, .song_ended{0x0BDA}},
            .track_end = {.song_table{kNoWord},
                          .song_buffer{0x0BE8},
                          .track_count{0x0BE6},
                          .track_cursor{0x0BCC},
                          .status_cursor{0x0BD8},
                          .song_ended{0x0BEA},
                          .song_number{kNoWord},
                          .loop_flag{0x0BC8},
                          .next_time{0x0BE2},
                          .next_time_chosen{0x0BEC},
                          .status{0x0BE4}},
            .process_events = {.channel_handler{0x0BFC},
                               .meta_handler{0x0BFA},
                               .sysex_handler{0x0BF8},
                               .track_cursor{0x0BCC},
                               .status_cursor{0x0BF6},
                               .song_ended{0x0BFE},
                               .sfx_step{kNoWord},
                               .sfx_length{kNoWord},
                               .sfx_start_arg{kNoWord}},
            .parse_header = {.track_count{0x0BCE},
                             .track_count_loop{0x0BD6},
                             .division{0x0BD0},
                             .track_cursor{0x0BCC},
                             .next_time{0x0BD2},
                             .status{0x0BD4}},
            .afm_meta = {.division{kNoWord}, .track_cursor{kNoWord}, .status_cursor{kNoWord}},
            .afm_channel = {.track_cursor{kNoWord}, .voice_volume{kNoWord}},
            .mspk_channel = {.track_cursor{0x0BCC}},
            .read_varlen = {.track_cursor{0x0BCC}},
            .skip_sysex = {.track_cursor{0x0BCC}},
            .afm_note = {.voice_volume{kNoWord}},
        },
};

inline constexpr MusicDriverState kMusicProlog = {
    .program = "prolog",
    .data_para = addr::prolog::far_data,
    .device = {0x1312},
    .midi_interface = {0x1313},
    .out_vector = {0x0A74},
    .playing = {0x0A78},
    .song_table = {kNoField, 0},
    .song_buffer = {0x0A7A},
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
    .song_request = {0x1360, 22},
    .track_position = {0x2704, 16},
    .track_next_time = {0x267A, 16},
    .track_status = {0x0FC8, 16},
    .voice_volume = {0x26E6, 11},
    .velocity_cut = {0x2744},
    .velocity_cut_on = {{0x137E}, 0x0043},
    .timer_installed = {0x08B1},
    .song_clock = {0x08A8},
    .current_track = {0x08AC},
    .afm_pressure_enable = {0x08AE},
    .song_loop_table = {0x08B2, 22},
    .speaker_note_table = {0x08C8, 12},
    .fm_event_lengths = {0x08E0, 7},
    .speaker_event_lengths = {0x08EE, 7},
    .sfx_notes_ch10 = {kNoField, 0},
    .sfx_notes_ch15 = {kNoField, 0},
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
    .voice_bend = {{0x1368}, 0x1340},
    .bend_range = {{0x136A}, 0x1904},
    .words =
        {
            .load = {.device{0x1384}, .song_buffer{0x13BA}, .song_request{0x13B8}},
            .select = {.device{0x1384},
                       .midi_interface{0x1384},
                       .out_vector{0x137A},
                       .sfx_vector{kNoWord},
                       .channel_handler{0x1386},
                       .meta_handler{0x1388},
                       .sysex_handler{0x138A}},
            .stop = {.device{0x1358}, .out_vector{0x1344}, .playing{0x1356}, .voice_volume{0x135A}},
            .sfx_note = {.device{kNoWord}, .midi_interface{kNoWord}, .sfx_vector{kNoWord}},
            .mid_channel = {.out_vector{0x137A},
                            .track_cursor{0x1346},
                            .track_cursor_late{0x1346},
                            .velocity_cut{0x137C},
                            .velocity_cut_on{0x137E}},
            .mid_meta = {.out_vector{0x137A}, .division{0x1382}, .track_cursor{0x1346}, .status_cursor{0x1380}},
            .mid_sysex = {.out_vector{0x137A}, .track_cursor{0x1346}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x1344},
                           .song_table{kNoWord},
                           .song_buffer{0x133E},
                           .song_number{0x1340},
                           .loop_flag{0x1342}},
            .tick = {.playing{0x136E}},
            .start_playback = {.playing{0x1356}, .track_cursor{0x1346}, .status_cursor{0x1352}, .song_ended{0x1354}},
            .track_end = {.song_table{kNoWord},
                          .song_buffer{0x1362},
                          .track_count{0x1360},
                          .track_cursor{0x1346},
                          .status_cursor{0x1352},
                          .song_ended{0x1364},
                          .song_number{kNoWord},
                          .loop_flag{0x1342},
                          .next_time{0x135C},
                          .next_time_chosen{0x1366},
                          .status{0x135E}},
            .process_events = {.channel_handler{0x1376},
                               .meta_handler{0x1374},
                               .sysex_handler{0x1372},
                               .track_cursor{0x1346},
                               .status_cursor{0x1370},
                               .song_ended{0x1378},
                               .sfx_step{kNoWord},
                               .sfx_length{kNoWord},
                               .sfx_start_arg{kNoWord}},
            .parse_header = {.track_count{0x1348},
                             .track_count_loop{0x1350},
                             .division{0x134A},
                             .track_cursor{0x1346},
                             .next_time{0x134C},
                             .status{0x134E}},
            .afm_meta = {.division{0x136C}, .track_cursor{0x1346}, .status_cursor{0x1352}},
            .afm_channel = {.track_cursor{0x1346}, .voice_volume{0x135A}},
            .mspk_channel = {.track_cursor{0x1346}},
            .read_varlen = {.track_cursor{0x1346}},
            .skip_sysex = {.track_cursor{0x1346}},
            .afm_note = {.voice_volume{0x135A}},
        },
};

inline constexpr MusicDriverState kMusicSel = {
    .program = "sel",
    .data_para = addr::sel::far_data,
    .device = {0x1088},
    .midi_interface = {0x1089},
    .out_vector = {0x0A2A},
    .playing = {0x0A2E},
    .song_table = {0x0A30, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x10DA, 22},
    .track_position = {0x247C, 16},
    .track_next_time = {0x23F0, 16},
    .track_status = {0x0FD2, 16},
    .voice_volume = {0x245E, 11},
    .velocity_cut = {0x24BC},
    .velocity_cut_on = {{0x0AD8}, 0x0000},
    .timer_installed = {0x0083},
    .song_clock = {0x007A},
    .current_track = {0x007E},
    .afm_pressure_enable = {0x0080},
    .song_loop_table = {0x0084, 22},
    .speaker_note_table = {0x009A, 12},
    .fm_event_lengths = {0x00B2, 7},
    .speaker_event_lengths = {0x00C0, 7},
    .sfx_notes_ch10 = {kNoField, 0},
    .sfx_notes_ch15 = {kNoField, 0},
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
    .voice_bend = {{0x0AC4}, 0x10B8},
    .bend_range = {{0x0AC6}, 0x11EA},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0ADE},
                       .midi_interface{0x0ADE},
                       .out_vector{0x0AB4},
                       .sfx_vector{0x0AE0},
                       .channel_handler{0x0AE2},
                       .meta_handler{0x0AE4},
                       .sysex_handler{0x0AE6}},
            .stop = {.device{0x0AB0}, .out_vector{0x0AB4}, .playing{0x0AAE}, .voice_volume{0x0AB2}},
            .sfx_note = {.device{kNoWord}, .midi_interface{kNoWord}, .sfx_vector{kNoWord}},
            .mid_channel = {.out_vector{0x0AB4},
                            .track_cursor{0x0A9E},
                            .track_cursor_late{0x0A9E},
                            .velocity_cut{0x0AD6},
                            .velocity_cut_on{0x0AD8}},
            .mid_meta = {.out_vector{0x0AB4}, .division{0x0ADC}, .track_cursor{0x0A9E}, .status_cursor{0x0ADA}},
            .mid_sysex = {.out_vector{0x0AB4}, .track_cursor{0x0A9E}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0A9A},
                           .song_table{0x0A9C},
                           .song_buffer{kNoWord},
                           .song_number{0x0A96},
                           .loop_flag{0x0A98}},
            .tick = {.playing{0x0ACA}},
            .start_playback = {.playing{0x0AAE}, .track_cursor{0x0A9E}, .status_cursor{0x0AAA}, .song_ended{0x0AAC}},
            .track_end = {.song_table{0x0A9C},
                          .song_buffer{kNoWord},
                          .track_count{0x0ABA},
                          .track_cursor{0x0A9E},
                          .status_cursor{0x0AAA},
                          .song_ended{0x0ABE},
                          .song_number{0x0A96},
                          .loop_flag{0x0ABC},
                          .next_time{0x0AB6},
                          .next_time_chosen{0x0AC0},
                          .status{0x0AB8}},
            .process_events = {.channel_handler{0x0AD2},
                               .meta_handler{0x0AD0},
                               .sysex_handler{0x0ACE},
                               .track_cursor{0x0A9E},
                               .status_cursor{0x0ACC},
                               .song_ended{0x0AD4},
                               .sfx_step{kNoWord},
                               .sfx_length{kNoWord},
                               .sfx_start_arg{kNoWord}},
            .parse_header = {.track_count{0x0AA0},
                             .track_count_loop{0x0AA8},
                             .division{0x0AA2},
                             .track_cursor{0x0A9E},
                             .next_time{0x0AA4},
                             .status{0x0AA6}},
            .afm_meta = {.division{0x0AC8}, .track_cursor{0x0A9E}, .status_cursor{0x0AAA}},
            .afm_channel = {.track_cursor{0x0A9E}, .voice_volume{0x0AC2}},
            .mspk_channel = {.track_cursor{0x0A9E}},
            .read_varlen = {.track_cursor{0x0A9E}},
            .skip_sysex = {.track_cursor{0x0A9E}},
            .afm_note = {.voice_volume{0x0AC2}},
        },
};

inline constexpr MusicDriverState kMusicStg1 = {
    .program = "stg1",
    .data_para = addr::stg1::world,
    .device = {0x2654},
    .midi_interface = {0x2655},
    .out_vector = {0x0E54},
    .playing = {0x0E58},
    .song_table = {0x0E5A, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x28EC, 22},
    .track_position = {0x3C50, 16},
    .track_next_time = {0x28A8, 16},
    .track_status = {0x23F4, 16},
    .voice_volume = {0x3C36, 11},
    .velocity_cut = {0x3FD3},
    .velocity_cut_on = {{0x0CF0}, 0x0000},
    .timer_installed = {0x0071},
    .song_clock = {0x0068},
    .current_track = {0x006C},
    .afm_pressure_enable = {0x006E},
    .song_loop_table = {0x0072, 22},
    .speaker_note_table = {0x0094, 12},
    .fm_event_lengths = {0x00AC, 7},
    .speaker_event_lengths = {0x00BA, 7},
    .sfx_notes_ch10 = {0x0088, 6},
    .sfx_notes_ch15 = {0x008E, 6},
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0058, 6},
    .sfx_start_arg = {0x005E, 6},
    .voice_bend = {{0x0CD6}, 0x286A},
    .bend_range = {{0x0CD8}, 0x13B8},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0CF6},
                       .midi_interface{0x0CF6},
                       .out_vector{0x0CC6},
                       .sfx_vector{0x0CF8},
                       .channel_handler{0x0CFA},
                       .meta_handler{0x0CFC},
                       .sysex_handler{0x0CFE}},
            .stop = {.device{0x0CC2}, .out_vector{0x0CC6}, .playing{0x0CC0}, .voice_volume{0x0CC4}},
            .sfx_note = {.device{0x0CF6}, .midi_interface{0x0CF6}, .sfx_vector{0x0CF8}},
            .mid_channel = {.out_vector{0x0CC6},
                            .track_cursor{0x0CB0},
                            .track_cursor_late{0x0CB0},
                            .velocity_cut{0x0CEE},
                            .velocity_cut_on{0x0CF0}},
            .mid_meta = {.out_vector{0x0CC6}, .division{0x0CF4}, .track_cursor{0x0CB0}, .status_cursor{0x0CF2}},
            .mid_sysex = {.out_vector{0x0CC6}, .track_cursor{0x0CB0}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0CAC},
                           .song_table{0x0CAE},
                           .song_buffer{kNoWord},
                           .song_number{0x0CA8},
                           .loop_flag{0x0CAA}},
            .tick = {.playing{0x0CDC}},
            .start_playback = {.playing{0x0CC0}, .track_cursor{0x0CB0}, .status_cursor{0x0CBC}, .song_ended{0x0CBE}},
            .track_end = {.song_table{0x0CAE},
                          .song_buffer{kNoWord},
                          .track_count{0x0CCC},
                          .track_cursor{0x0CB0},
                          .status_cursor{0x0CBC},
                          .song_ended{0x0CD0},
                          .song_number{0x0CA8},
                          .loop_flag{0x0CCE},
                          .next_time{0x0CC8},
                          .next_time_chosen{0x0CD2},
                          .status{0x0CCA}},
            .process_events = {.channel_handler{0x0CE4},
                               .meta_handler{0x0CE2},
                               .sysex_handler{0x0CE0},
                               .track_cursor{0x0CB0},
                               .status_cursor{0x0CDE},
                               .song_ended{0x0CEC},
                               .sfx_step{0x0CE6},
                               .sfx_length{0x0CEA},
                               .sfx_start_arg{0x0CE8}},
            .parse_header = {.track_count{0x0CB2},
                             .track_count_loop{0x0CBA},
                             .division{0x0CB4},
                             .track_cursor{0x0CB0},
                             .next_time{0x0CB6},
                             .status{0x0CB8}},
            .afm_meta = {.division{0x0CDA}, .track_cursor{0x0CB0}, .status_cursor{0x0CBC}},
            .afm_channel = {.track_cursor{0x0CB0}, .voice_volume{0x0CD4}},
            .mspk_channel = {.track_cursor{0x0CB0}},
            .read_varlen = {.track_cursor{0x0CB0}},
            .skip_sysex = {.track_cursor{0x0CB0}},
            .afm_note = {.voice_volume{0x0CD4}},
        },
};

inline constexpr MusicDriverState kMusicStg2 = {
    .program = "stg2",
    .data_para = addr::stg2::world,
    .device = {0x26DA},
    .midi_interface = {0x26DB},
    .out_vector = {0x0E8C},
    .playing = {0x0E90},
    .song_table = {0x0E92, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x2988, 22},
    .track_position = {0x3CEC, 16},
    .track_next_time = {0x2944, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3CD2, 11},
    .velocity_cut = {0x406F},
    .velocity_cut_on = {{0x0D36}, 0x0000},
    .timer_installed = {0x0071},
    .song_clock = {0x0068},
    .current_track = {0x006C},
    .afm_pressure_enable = {0x006E},
    .song_loop_table = {0x0072, 22},
    .speaker_note_table = {0x0094, 12},
    .fm_event_lengths = {0x00AC, 7},
    .speaker_event_lengths = {0x00BA, 7},
    .sfx_notes_ch10 = {0x0088, 6},
    .sfx_notes_ch15 = {0x008E, 6},
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
    .voice_bend = {{0x0D1C}, 0x2906},
    .bend_range = {{0x0D1E}, 0x140A},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0D3C},
                       .midi_interface{0x0D3C},
                       .out_vector{0x0D0C},
                       .sfx_vector{0x0D3E},
                       .channel_handler{0x0D40},
                       .meta_handler{0x0D42},
                       .sysex_handler{0x0D44}},
            .stop = {.device{0x0D08}, .out_vector{0x0D0C}, .playing{0x0D06}, .voice_volume{0x0D0A}},
            .sfx_note = {.device{0x0D3C}, .midi_interface{0x0D3C}, .sfx_vector{0x0D3E}},
            .mid_channel = {.out_vector{0x0D0C},
                            .track_cursor{0x0CF6},
                            .track_cursor_late{0x0CF6},
                            .velocity_cut{0x0D34},
                            .velocity_cut_on{0x0D36}},
            .mid_meta = {.out_vector{0x0D0C}, .division{0x0D3A}, .track_cursor{0x0CF6}, .status_cursor{0x0D38}},
            .mid_sysex = {.out_vector{0x0D0C}, .track_cursor{0x0CF6}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0CF2},
                           .song_table{0x0CF4},
                           .song_buffer{kNoWord},
                           .song_number{0x0CEE},
                           .loop_flag{0x0CF0}},
            .tick = {.playing{0x0D22}},
            .start_playback = {.playing{0x0D06}, .track_cursor{0x0CF6}, .status_cursor{0x0D02}, .song_ended{0x0D04}},
            .track_end = {.song_table{0x0CF4},
                          .song_buffer{kNoWord},
                          .track_count{0x0D12},
                          .track_cursor{0x0CF6},
                          .status_cursor{0x0D02},
                          .song_ended{0x0D16},
                          .song_number{0x0CEE},
                          .loop_flag{0x0D14},
                          .next_time{0x0D0E},
                          .next_time_chosen{0x0D18},
                          .status{0x0D10}},
            .process_events = {.channel_handler{0x0D2A},
                               .meta_handler{0x0D28},
                               .sysex_handler{0x0D26},
                               .track_cursor{0x0CF6},
                               .status_cursor{0x0D24},
                               .song_ended{0x0D32},
                               .sfx_step{0x0D2C},
                               .sfx_length{0x0D30},
                               .sfx_start_arg{0x0D2E}},
            .parse_header = {.track_count{0x0CF8},
                             .track_count_loop{0x0D00},
                             .division{0x0CFA},
                             .track_cursor{0x0CF6},
                             .next_time{0x0CFC},
                             .status{0x0CFE}},
            .afm_meta = {.division{0x0D20}, .track_cursor{0x0CF6}, .status_cursor{0x0D02}},
            .afm_channel = {.track_cursor{0x0CF6}, .voice_volume{0x0D1A}},
            .mspk_channel = {.track_cursor{0x0CF6}},
            .read_varlen = {.track_cursor{0x0CF6}},
            .skip_sysex = {.track_cursor{0x0CF6}},
            .afm_note = {.voice_volume{0x0D1A}},
        },
};

inline constexpr MusicDriverState kMusicStg3 = {
    .program = "stg3",
    .data_para = addr::stg3::world,
    .device = {0x266C},
    .midi_interface = {0x266D},
    .out_vector = {0x0E8C},
    .playing = {0x0E90},
    .song_table = {0x0E92, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x291A, 22},
    .track_position = {0x3C7E, 16},
    .track_next_time = {0x28D6, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3C64, 11},
    .velocity_cut = {0x4001},
    .velocity_cut_on = {{0x0D32}, 0x0000},
    .timer_installed = {0x0071},
    .song_clock = {0x0068},
    .current_track = {0x006C},
    .afm_pressure_enable = {0x006E},
    .song_loop_table = {0x0072, 22},
    .speaker_note_table = {0x0094, 12},
    .fm_event_lengths = {0x00AC, 7},
    .speaker_event_lengths = {0x00BA, 7},
    .sfx_notes_ch10 = {0x0088, 6},
    .sfx_notes_ch15 = {0x008E, 6},
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
    .voice_bend = {{0x0D18}, 0x2898},
    .bend_range = {{0x0D1A}, 0x13FA},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0D38},
                       .midi_interface{0x0D38},
                       .out_vector{0x0D08},
                       .sfx_vector{0x0D3A},
                       .channel_handler{0x0D3C},
                       .meta_handler{0x0D3E},
                       .sysex_handler{0x0D40}},
            .stop = {.device{0x0D04}, .out_vector{0x0D08}, .playing{0x0D02}, .voice_volume{0x0D06}},
            .sfx_note = {.device{0x0D38}, .midi_interface{0x0D38}, .sfx_vector{0x0D3A}},
            .mid_channel = {.out_vector{0x0D08},
                            .track_cursor{0x0CF2},
                            .track_cursor_late{0x0CF2},
                            .velocity_cut{0x0D30},
                            .velocity_cut_on{0x0D32}},
            .mid_meta = {.out_vector{0x0D08}, .division{0x0D36}, .track_cursor{0x0CF2}, .status_cursor{0x0D34}},
            .mid_sysex = {.out_vector{0x0D08}, .track_cursor{0x0CF2}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0CEE},
                           .song_table{0x0CF0},
                           .song_buffer{kNoWord},
                           .song_number{0x0CEA},
                           .loop_flag{0x0CEC}},
            .tick = {.playing{0x0D1E}},
            .start_playback = {.playing{0x0D02}, .track_cursor{0x0CF2}, .status_cursor{0x0CFE}, .song_ended{0x0D00}},
            .track_end = {.song_table{0x0CF0},
                          .song_buffer{kNoWord},
                          .track_count{0x0D0E},
                          .track_cursor{0x0CF2},
                          .status_cursor{0x0CFE},
                          .song_ended{0x0D12},
                          .song_number{0x0CEA},
                          .loop_flag{0x0D10},
                          .next_time{0x0D0A},
                          .next_time_chosen{0x0D14},
                          .status{0x0D0C}},
            .process_events = {.channel_handler{0x0D26},
                               .meta_handler{0x0D24},
                               .sysex_handler{0x0D22},
                               .track_cursor{0x0CF2},
                               .status_cursor{0x0D20},
                               .song_ended{0x0D2E},
                               .sfx_step{0x0D28},
                               .sfx_length{0x0D2C},
                               .sfx_start_arg{0x0D2A}},
            .parse_header = {.track_count{0x0CF4},
                             .track_count_loop{0x0CFC},
                             .division{0x0CF6},
                             .track_cursor{0x0CF2},
                             .next_time{0x0CF8},
                             .status{0x0CFA}},
            .afm_meta = {.division{0x0D1C}, .track_cursor{0x0CF2}, .status_cursor{0x0CFE}},
            .afm_channel = {.track_cursor{0x0CF2}, .voice_volume{0x0D16}},
            .mspk_channel = {.track_cursor{0x0CF2}},
            .read_varlen = {.track_cursor{0x0CF2}},
            .skip_sysex = {.track_cursor{0x0CF2}},
            .afm_note = {.voice_volume{0x0D16}},
        },
};

inline constexpr MusicDriverState kMusicStg4 = {
    .program = "stg4",
    .data_para = addr::stg4::world,
    .device = {0x25E8},
    .midi_interface = {0x25E9},
    .out_vector = {0x0E8C},
    .playing = {0x0E90},
    .song_table = {0x0E92, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x2896, 22},
    .track_position = {0x3BFA, 16},
    .track_next_time = {0x2852, 16},
    .track_status = {0x242C, 16},
    .voice_volume = {0x3BE0, 11},
    .velocity_cut = {0x3F7D},
    .velocity_cut_on = {{0x0DBA}, 0x0000},
    .timer_installed = {0x0071},
    .song_clock = {0x0068},
    .current_track = {0x006C},
    .afm_pressure_enable = {0x006E},
    .song_loop_table = {0x0072, 22},
    .speaker_note_table = {0x0094, 12},
    .fm_event_lengths = {0x00AC, 7},
    .speaker_event_lengths = {0x00BA, 7},
    .sfx_notes_ch10 = {0x0088, 6},
    .sfx_notes_ch15 = {0x008E, 6},
    .sfx_step = {0x0050, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
    .voice_bend = {{0x0DA0}, 0x2814},
    .bend_range = {{0x0DA2}, 0x1486},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0DC0},
                       .midi_interface{0x0DC0},
                       .out_vector{0x0D90},
                       .sfx_vector{0x0DC2},
                       .channel_handler{0x0DC4},
                       .meta_handler{0x0DC6},
                       .sysex_handler{0x0DC8}},
            .stop = {.device{0x0D8C}, .out_vector{0x0D90}, .playing{0x0D8A}, .voice_volume{0x0D8E}},
            .sfx_note = {.device{0x0DC0}, .midi_interface{0x0DC0}, .sfx_vector{0x0DC2}},
            .mid_channel = {.out_vector{0x0D90},
                            .track_cursor{0x0D7A},
                            .track_cursor_late{0x0D7A},
                            .velocity_cut{0x0DB8},
                            .velocity_cut_on{0x0DBA}},
            .mid_meta = {.out_vector{0x0D90}, .division{0x0DBE}, .track_cursor{0x0D7A}, .status_cursor{0x0DBC}},
            .mid_sysex = {.out_vector{0x0D90}, .track_cursor{0x0D7A}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0D76},
                           .song_table{0x0D78},
                           .song_buffer{kNoWord},
                           .song_number{0x0D72},
                           .loop_flag{0x0D74}},
            .tick = {.playing{0x0DA6}},
            .start_playback = {.playing{0x0D8A}, .track_cursor{0x0D7A}, .status_cursor{0x0D86}, .song_ended{0x0D88}},
            .track_end = {.song_table{0x0D78},
                          .song_buffer{kNoWord},
                          .track_count{0x0D96},
                          .track_cursor{0x0D7A},
                          .status_cursor{0x0D86},
                          .song_ended{0x0D9A},
                          .song_number{0x0D72},
                          .loop_flag{0x0D98},
                          .next_time{0x0D92},
                          .next_time_chosen{0x0D9C},
                          .status{0x0D94}},
            .process_events = {.channel_handler{0x0DAE},
                               .meta_handler{0x0DAC},
                               .sysex_handler{0x0DAA},
                               .track_cursor{0x0D7A},
                               .status_cursor{0x0DA8},
                               .song_ended{0x0DB6},
                               .sfx_step{0x0DB0},
                               .sfx_length{0x0DB4},
                               .sfx_start_arg{0x0DB2}},
            .parse_header = {.track_count{0x0D7C},
                             .track_count_loop{0x0D84},
                             .division{0x0D7E},
                             .track_cursor{0x0D7A},
                             .next_time{0x0D80},
                             .status{0x0D82}},
            .afm_meta = {.division{0x0DA4}, .track_cursor{0x0D7A}, .status_cursor{0x0D86}},
            .afm_channel = {.track_cursor{0x0D7A}, .voice_volume{0x0D9E}},
            .mspk_channel = {.track_cursor{0x0D7A}},
            .read_varlen = {.track_cursor{0x0D7A}},
            .skip_sysex = {.track_cursor{0x0D7A}},
            .afm_note = {.voice_volume{0x0D9E}},
        },
};

inline constexpr MusicDriverState kMusicStg5 = {
    .program = "stg5",
    .data_para = addr::stg5::world,
    .device = {0x15A6},
    .midi_interface = {0x15A7},
    .out_vector = {0x0E64},
    .playing = {0x0E68},
    .song_table = {0x0E6A, 22},
    .song_buffer = {kNoField},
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
    .song_request = {0x1840, 22},
    .track_position = {0x2BA2, 16},
    .track_next_time = {0x17FC, 16},
    .track_status = {0x1404, 16},
    .voice_volume = {0x2B8A, 11},
    .velocity_cut = {0x2F1C},
    .velocity_cut_on = {{0x0BF6}, 0x0000},
    .timer_installed = {0x0071},
    .song_clock = {0x0068},
    .current_track = {0x006C},
    .afm_pressure_enable = {0x006E},
    .song_loop_table = {0x0072, 22},
    .speaker_note_table = {0x0094, 12},
    .fm_event_lengths = {0x00AC, 7},
    .speaker_event_lengths = {0x00BA, 7},
    .sfx_notes_ch10 = {0x0088, 6},
    .sfx_notes_ch15 = {0x008E, 6},
    .sfx_step = {0x004E, 6},
    .sfx_length = {0x0056, 6},
    .sfx_start_arg = {0x005C, 6},
    .voice_bend = {{0x0BDC}, 0x17BE},
    .bend_range = {{0x0BDE}, 0x128A},
    .words =
        {
            .load = {.device{kNoWord}, .song_buffer{kNoWord}, .song_request{kNoWord}},
            .select = {.device{0x0BFC},
                       .midi_interface{0x0BFC},
                       .out_vector{0x0BCC},
                       .sfx_vector{0x0BFE},
                       .channel_handler{0x0C00},
                       .meta_handler{0x0C02},
                       .sysex_handler{0x0C04}},
            .stop = {.device{0x0BC8}, .out_vector{0x0BCC}, .playing{0x0BC6}, .voice_volume{0x0BCA}},
            .sfx_note = {.device{0x0BFC}, .midi_interface{0x0BFC}, .sfx_vector{0x0BFE}},
            .mid_channel = {.out_vector{0x0BCC},
                            .track_cursor{0x0BB6},
                            .track_cursor_late{0x0BB6},
                            .velocity_cut{0x0BF4},
                            .velocity_cut_on{0x0BF6}},
            .mid_meta = {.out_vector{0x0BCC}, .division{0x0BFA}, .track_cursor{0x0BB6}, .status_cursor{0x0BF8}},
            .mid_sysex = {.out_vector{0x0BCC}, .track_cursor{0x0BB6}},
            .ensure_timer = {.out_vector{kNoWord}},
            .start_song = {.out_vector{0x0BB2},
                           .song_table{0x0BB4},
                           .song_buffer{kNoWord},
                           .song_number{0x0BAE},
                           .loop_flag{0x0BB0}},
            .tick = {.playing{0x0BE2}},
            .start_playback = {.playing{0x0BC6}, .track_cursor{0x0BB6}, .status_cursor{0x0BC2}, .song_ended{0x0BC4}},
            .track_end = {.song_table{0x0BB4},
                          .song_buffer{kNoWord},
                          .track_count{0x0BD2},
                          .track_cursor{0x0BB6},
                          .status_cursor{0x0BC2},
                          .song_ended{0x0BD6},
                          .song_number{0x0BAE},
                          .loop_flag{0x0BD4},
                          .next_time{0x0BCE},
                          .next_time_chosen{0x0BD8},
                          .status{0x0BD0}},
            .process_events = {.channel_handler{0x0BEA},
                               .meta_handler{0x0BE8},
                               .sysex_handler{0x0BE6},
                               .track_cursor{0x0BB6},
                               .status_cursor{0x0BE4},
                               .song_ended{0x0BF2},
                               .sfx_step{0x0BEC},
                               .sfx_length{0x0BF0},
                               .sfx_start_arg{0x0BEE}},
            .parse_header = {.track_count{0x0BB8},
                             .track_count_loop{0x0BC0},
                             .division{0x0BBA},
                             .track_cursor{0x0BB6},
                             .next_time{0x0BBC},
                             .status{0x0BBE}},
            .afm_meta = {.division{0x0BE0}, .track_cursor{0x0BB6}, .status_cursor{0x0BC2}},
            .afm_channel = {.track_cursor{0x0BB6}, .voice_volume{0x0BDA}},
            .mspk_channel = {.track_cursor{0x0BB6}},
            .read_varlen = {.track_cursor{0x0BB6}},
            .skip_sysex = {.track_cursor{0x0BB6}},
            .afm_note = {.voice_volume{0x0BDA}},
        },
};

inline constexpr MusicDriverState kMusicEpilog = {
    .program = "epilog",
    .data_para = addr::epilog::far_data,
    .device = {0x108A},
    .midi_interface = {0x108B},
    .out_vector = {0x0A3E},
    .playing = {0x0A42},
    .song_table = {kNoField, 0},
    .song_buffer = {0x0A44},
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
    .song_request = {0x10DE, 22},
    .track_position = {0x247E, 16},
    .track_next_time = {0x23F8, 16},
    .track_status = {0x0F92, 16},
    .voice_volume = {0x2464, 11},
    .velocity_cut = {0x24BE},
    .velocity_cut_on = {{0x1828}, 0x0043},
    .timer_installed = {0x0CE1},
    .song_clock = {0x0CD8},
    .current_track = {0x0CDC},
    .afm_pressure_enable = {0x0CDE},
    .song_loop_table = {0x0CE2, 22},
    .speaker_note_table = {0x0CF8, 12},
    .fm_event_lengths = {0x0D10, 7},
    .speaker_event_lengths = {0x0D1E, 7},
    .sfx_notes_ch10 = {kNoField, 0},
    .sfx_notes_ch15 = {kNoField, 0},
    .sfx_step = {kNoField, 0},
    .sfx_length = {kNoField, 0},
    .sfx_start_arg = {kNoField, 0},
    .voice_bend = {{0x1812}, 0x10B6},
    .bend_range = {{0x1814}, 0x1D9A},
    .words =
        {
            .load = {.device{0x182E}, .song_buffer{0x1864}, .song_request{0x1862}},
            .select = {.device{0x182E},
                       .midi_interface{0x182E},
                       .out_vector{0x17E4},
                       .sfx_vector{kNoWord},
                       .channel_handler{0x1830},
                       .meta_handler{0x1832},
                       .sysex_handler{0x1834}},
            .stop = {.device{0x17FE}, .out_vector{0x17E4}, .playing{0x17FC}, .voice_volume{0x1800}},
            .sfx_note = {.device{kNoWord}, .midi_interface{kNoWord}, .sfx_vector{kNoWord}},
            .mid_channel = {.out_vector{0x17E4},
                            .track_cursor{0x17EC},
                            .track_cursor_late{0x1826},
                            .velocity_cut{0x1824},
                            .velocity_cut_on{0x1828}},
            .mid_meta = {.out_vector{0x17E4}, .division{0x182C}, .track_cursor{0x1826}, .status_cursor{0x182A}},
            .mid_sysex = {.out_vector{0x17E4}, .track_cursor{0x1826}},
            .ensure_timer = {.out_vector{0x17E4}},
            .start_song = {.out_vector{0x17E4},
                           .song_table{kNoWord},
                           .song_buffer{0x17E6},
                           .song_number{0x17E8},
                           .loop_flag{0x17EA}},
            .tick = {.playing{0x1818}},
            .start_playback = {.playing{0x17FC}, .track_cursor{0x17EC}, .status_cursor{0x17F8}, .song_ended{0x17FA}},
            .track_end = {.song_table{kNoWord},
                          .song_buffer{0x180A},
                          .track_count{0x1806},
                          .track_cursor{0x17EC},
                          .status_cursor{0x17F8},
                          .song_ended{0x180C},
                          .song_number{kNoWord},
                          .loop_flag{0x1808},
                          .next_time{0x1802},
                          .next_time_chosen{0x180E},
                          .status{0x1804}},
            .process_events = {.channel_handler{0x1820},
                               .meta_handler{0x181E},
                               .sysex_handler{0x181C},
                               .track_cursor{0x17EC},
                               .status_cursor{0x181A},
                               .song_ended{0x1822},
                               .sfx_step{kNoWord},
                               .sfx_length{kNoWord},
                               .sfx_start_arg{kNoWord}},
            .parse_header = {.track_count{0x17EE},
                             .track_count_loop{0x17F6},
                             .division{0x17F0},
                             .track_cursor{0x17EC},
                             .next_time{0x17F2},
                             .status{0x17F4}},
            .afm_meta = {.division{0x1816}, .track_cursor{0x17EC}, .status_cursor{0x17F8}},
            .afm_channel = {.track_cursor{0x17EC}, .voice_volume{0x1810}},
            .mspk_channel = {.track_cursor{0x17EC}},
            .read_varlen = {.track_cursor{0x17EC}},
            .skip_sysex = {.track_cursor{0x17EC}},
            .afm_note = {.voice_volume{0x1810}},
        },
};

// A program's record by its name, or null.
const MusicDriverState* music_state(const char* program);
