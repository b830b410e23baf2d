// The music driver's AdLib back-end and the two chip routines beneath the
// AdLib driver.
//
// opl_write_reg and opl_set_frequency sit under the AdLib driver: every chip
// register write of the game goes through the first, every voice re-tune
// through the second. The four afm_ routines carry a song's events to the
// driver: the channel handler plays MIDI channel n on FM voice n (0 to 10),
// the meta handler follows track ends and tempo changes and hands the AdLib
// sequencer-specific events (instrument, voice mode, pitch-bend range) to
// afm_set_timbre.
//
// Each routine is written once as a family function over the register record
// and the copy's instance record; a program's copy is a one-line binding:
//
//   QX_ROUTINE(stg3, 0FF4, 0008) { opl_write_reg(r, kOplStg3); }
//
// The ending program's afm_ routines come from a separate build of the driver
// with the same behaviour; the instance record says which build a copy is and
// carries its return offsets and poll sites.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "game/adlib_chip/adlib_chip.h"
#include "game/music_control/music_state.h"
#include "game/music_midi/meta_common.h"

// The sequencer-specific meta event FF 7F of the AdLib music files: its
// payload starts with these three bytes, then a big-endian 16-bit sub-type
// and the sub-type's argument byte (voice, mode or range); an instrument
// event carries an AdlibTimbre behind that.
inline constexpr uint8_t kAdlibEventId[3] = {0x00, 0x00, 0x3F};
enum AdlibEventType : uint16_t {
    kAdlibEventTimbre = 0x0001,      // argument: voice; then the timbre
    kAdlibEventMode = 0x0002,        // argument: 0 melodic, else percussive
    kAdlibEventPitchRange = 0x0003,  // argument: semitones of a full bend
};
inline constexpr uint16_t kAdlibEventArg = 5;       // payload offset of the argument byte
inline constexpr uint16_t kAdlibEventTimbreAt = 6;  // payload offset of the timbre

// One FM instrument: 28 values, one byte each in a music file, one word each
// when handed to the AdLib driver's voice layer. The 13 operator values of
// the modulator, the same 13 of the carrier, then the two waveforms.
struct AdlibTimbre {
    enum Operator : uint8_t {
        KSL = 0,   // key scale level, 0..3
        MULT = 1,  // frequency multiplier, 0..15
        FB = 2,    // feedback, 0..7
        AR = 3,    // attack rate
        SL = 4,    // sustain level
        EG = 5,    // sustaining envelope (0 off)
        DR = 6,    // decay rate
        RR = 7,    // release rate
        TL = 8,    // total level as attenuation, 0 loudest, 0..63
        AM = 9,    // amplitude modulation (0 off)
        VIB = 10,  // vibrato (0 off)
        KSR = 11,  // key scale rate (0 off)
        CON = 12,  // connection: 0 additive, else FM
    };
    static constexpr uint8_t kOperatorValues = 13;
    static constexpr uint8_t kModulator = 0;
    static constexpr uint8_t kCarrier = 13;
    static constexpr uint8_t kModulatorWave = 26;
    static constexpr uint8_t kCarrierWave = 27;
    static constexpr uint8_t kValues = 28;
};

// --- chip I/O ------------------------------------------------------------------

// The two routines' own places, and the program's AdLib driver, whose layout
// gives the two driver variables they read: adl_port (the OPL base port, 0
// until the driver starts) and adl_pitch_range (semitones of a full bend).
struct OplCopy {
    const char* program;
    FarAddr write_reg;  // opl_write_reg
    FarAddr set_freq;   // opl_set_frequency
    const AdlibLayout* driver;
    DataGroup::array<uint16_t> fnum_table;    // `adl_fnum_table`: 12 rows x 16 columns
    DataGroup::array<uint8_t> note_block;     // `adl_note_block`: block per semitone 0..95
    DataGroup::array<uint8_t> note_semitone;  // `adl_note_semitone`: row per semitone 0..95
    uint16_t ret_a0, ret_b0;                  // offsets pushed with the two register writes
};

inline constexpr int kOplStatusReadsAfterIndex = 6;
inline constexpr int kOplStatusReadsAfterData = 35;
inline constexpr uint16_t kOplPitchMax = 1535;  // 96 semitones x 16 steps - 1

extern const OplCopy kOplMenu, kOplProlog, kOplSel, kOplStg1, kOplStg2, kOplStg3, kOplStg4, kOplStg5, kOplEpilog;

// opl_write_reg(register, value): the low bytes of both to the chip at
// the driver's adl_port, with the chip's status reads; AX = value's high byte : last
// status byte, DX = the base port.
void opl_write_reg(CpuRegs* r, const OplCopy& k);
// opl_set_frequency(voice, note, bend, key_on): registers A0h+voice and
// B0h+voice from the note, bend and range; AX = the B0h value.
void opl_set_frequency(CpuRegs* r, const OplCopy& k);

// --- the back-end ----------------------------------------------------------------

struct AfmCopy {
    const char* program;
    bool separate_build;                                   // the ending program's build
    uint16_t seg;                                          // the driver's code segment
    uint16_t note, channel_event, set_timbre, meta_event;  // entry offsets

    // The AdLib driver's voice and chip layer routines.
    FarAddr adl_note_off, adl_note_on, adl_set_voice_volume, adl_set_voice_pitch, adl_set_voice_timbre, adl_set_mode,
        adl_set_pitch_range;
    // The song parser's routines (in `seg`) and the program's C runtime (its
    // long shift).
    uint16_t smf_read_varlen, smf_apply_tempo;
    const CrtEntries& crt;

    // Variables, each with the word through which its routine reaches it.
    MusicVar<MusicData::array<uint16_t>> note_voice_volume;     // afm_note
    MusicVar<MusicData::far_ptr> channel_track_cursor;          // afm_channel_event
    MusicVar<MusicData::array<uint16_t>> channel_voice_volume;  // afm_channel_event
    DataGroup::u16 afm_pressure_enable;                         // tested for non-zero only
    // `afm_data_len`: entry k the data bytes after a status of kind k. The
    // table is seven words; kind 7 reads the word behind it, the first of the
    // speaker back-end's table, as the DOS code does.
    DataGroup::array<uint16_t> fm_event_lengths;
    MetaCommon meta;  // afm_meta_event, with the return offsets of its set-tempo step

    // Offsets pushed with the far calls.
    uint16_t ret_note_off, ret_note_volume, ret_note_on;  // afm_note
    uint16_t ret_ch_note_off, ret_ch_note, ret_ch_key_pressure, ret_ch_channel_pressure,
        ret_ch_pitch;                                          // afm_channel_event
    uint16_t ret_timbre, ret_mode, ret_range;                  // afm_set_timbre
    uint16_t ret_varlen_7f, ret_set_timbre, ret_varlen_other;  // afm_meta_event
    // Poll sites: the dispatch's jumps into the note-off, note-on, key
    // pressure, channel pressure and pitch-bend steps; the timbre copy loop.
    uint32_t poll_dispatch[5];
    uint32_t poll_timbre_copy;
};

extern const AfmCopy kAfmMenu, kAfmProlog, kAfmSel, kAfmStg1, kAfmStg2, kAfmStg3, kAfmStg4, kAfmStg5, kAfmEpilog;

// afm_note(voice, note, velocity): velocity 0 keys the voice off, else the
// volume (when it differs from the voice's recorded one) and the key-on.
void afm_note(CpuRegs* r, const AfmCopy& k);
// afm_channel_event(status): one MIDI channel event at the current track's
// position, which moves past its data bytes.
void afm_channel_event(CpuRegs* r, const AfmCopy& k);
// afm_set_timbre(sub_type, payload): one AdLib sequencer-specific event;
// the far pointer addresses the payload's argument byte.
void afm_set_timbre(CpuRegs* r, const AfmCopy& k);
// afm_meta_event(status): one meta event at the current track's position
// (on its type byte): track end, tempo, the AdLib events, others skipped.
void afm_meta_event(CpuRegs* r, const AfmCopy& k);
