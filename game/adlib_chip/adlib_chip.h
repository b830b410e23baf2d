// The AdLib driver's chip layer: board test, cold and warm start, the global
// registers 01h, 08h and BDh, and one setter per operator register group
// (20h, 40h, 60h, 80h, C0h, E0h) built from the 14-byte parameter record of
// each of the 18 operator slots.
//
// Every program links the same driver module, at a segment of its own, with
// its variables at offsets of its own in the data group. Each routine is one
// family function over the register record and the program's layout below; a
// program's copy is a one-line binding:
//
//   QX_ROUTINE(stg1, 0FCA, 0848) { adl_slot_set_level(r, kAdlibStg1); }
//
// The routines are far routines of the Microsoft C convention: arguments are
// words pushed last to first and removed by the caller; SI, DI, BP, DS and SS
// are kept. Every chip write is a far call of the program's opl_write_reg
// with the register word and the value word. All data is reached through the
// data group in DS with 16-bit offsets, so a slot number is never checked:
// whatever it is, the accesses stay inside the data group, as on the DOS
// machine.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/addresses.h"
#include "core/routine.h"

// Entry offsets of the driver's routines in the stage-one program, from its
// names; every other program's copy lies `delta` bytes higher in its own
// segment.
enum : uint16_t {
    ADL_COLD_INIT = addr::stg1::adl_cold_init.off,
    ADL_WARM_INIT = addr::stg1::adl_warm_init.off,
    ADL_SET_MODE = addr::stg1::adl_set_mode.off,  // voice layer
    ADL_SET_WAVE_SELECT = addr::stg1::adl_set_wave_select.off,
    ADL_SET_PITCH_RANGE = addr::stg1::adl_set_pitch_range.off,
    ADL_SET_GLOBAL_PARAMS = addr::stg1::adl_set_global_params.off,
    ADL_SLOT_REFRESH = addr::stg1::adl_slot_refresh.off,
    ADL_SLOT_WRITE_PARAM = addr::stg1::adl_slot_write_param.off,
    ADL_SLOT_WRITE_ALL = addr::stg1::adl_slot_write_all.off,
    ADL_SLOT_SET_LEVEL = addr::stg1::adl_slot_set_level.off,
    ADL_SET_NOTE_SELECT = addr::stg1::adl_set_note_select.off,
    ADL_SLOT_SET_FEEDBACK = addr::stg1::adl_slot_set_feedback.off,
    ADL_SLOT_SET_ATTACK_DECAY = addr::stg1::adl_slot_set_attack_decay.off,
    ADL_SLOT_SET_SUSTAIN_RELEASE = addr::stg1::adl_slot_set_sustain_release.off,
    ADL_SLOT_SET_MULT_FLAGS = addr::stg1::adl_slot_set_mult_flags.off,
    ADL_SET_RHYTHM_REG = addr::stg1::adl_set_rhythm_reg.off,
    ADL_SLOT_SET_WAVEFORM = addr::stg1::adl_slot_set_waveform.off,
    ADL_DETECT = addr::stg1::adl_detect.off,
};

// Bytes of a slot's parameter record, and the record's size.
enum : uint16_t {
    ADL_P_KSL = 0,
    ADL_P_MULT = 1,
    ADL_P_FB = 2,
    ADL_P_AR = 3,
    ADL_P_SL = 4,
    ADL_P_EG = 5,
    ADL_P_DR = 6,
    ADL_P_RR = 7,
    ADL_P_TL = 8,
    ADL_P_AM = 9,
    ADL_P_VIB = 10,
    ADL_P_KSR = 11,
    ADL_P_CON = 12,
    ADL_P_WAVE = 13,
    ADL_SLOT_RECORD = 14,
};

// Where one program keeps the AdLib driver (both layers): its code segment,
// the shift of its routines against the stage-one copy, its data group, the
// data-group place of every table and variable, and the routines it calls
// outside the module. Return offsets and poll sites are the stage-one values
// plus `delta`; data places differ in order from program to program, so
// each is looked up here.
struct AdlibLayout {
    using U8 = Field<DataGroup, uint8_t>;
    using U16 = Field<DataGroup, uint16_t>;
    using Bytes = ArrayField<DataGroup, uint8_t>;

    const char* program;
    uint16_t seg;     // load-relative code segment of the driver
    uint16_t delta;   // routine offsets: stage-one offset + delta
    uint16_t dgroup;  // load-relative data group

    // The game's tables (initialised data of the program image).
    Bytes adl_perc_key_mask;        // 5 bytes, voices 6..10 (addressed from 6 below)
    Bytes adl_default_slot_params;  // 8 records of 14 bytes
    Bytes adl_voice_slots_mel;      // 9 pairs
    Bytes adl_voice_slots_perc;     // 11 pairs
    Bytes adl_slot_reg_offset;      // 18: operator register offset
    Bytes adl_slot_is_carrier;      // 18: 0 modulator, else carrier
    Bytes adl_slot_voice_mel;       // 18: channel of the slot
    Bytes adl_slot_voice_perc;      // 18: voice 0..10 in percussive mode
    U16 adl_far_seg;                // paragraph of the far block
    // The driver's variables (zero at program start).
    U16 adl_port;
    Bytes adl_slot_params;  // 18 records of 14 bytes
    Bytes adl_voice_note;   // 9
    U8 adl_vib_depth;
    U16 adl_pitch_range;
    Bytes adl_voice_b0;     // 9
    Bytes adl_voice_keyon;  // 9
    U8 adl_perc_mode;
    U16 adl_voice_count;
    U8 adl_note_sel;
    U8 adl_am_depth;
    U16 adl_wave_select;
    Bytes adl_voice_volume;  // 11
    U8 adl_perc_bits;
    // In the far block whose paragraph adl_far_seg holds: 9 words.
    uint16_t adl_voice_bend;

    FarAddr opl_write_reg, opl_set_frequency, inp;

    // This program's offset of a stage-one code offset of the module.
    constexpr uint16_t at(uint16_t stg1_off) const { return static_cast<uint16_t>(stg1_off + delta); }
    // The poll site of a stage-one code offset: its image-relative address.
    constexpr uint32_t site(uint16_t stg1_off) const { return code_addr(seg, at(stg1_off)); }
};

// The byte `param` of slot `slot`'s record, as the code addresses it: the
// record offset is the low word of slot * 14, every sum wraps at 16 bits.
inline constexpr Field<DataGroup, uint8_t> adl_slot_param(const AdlibLayout& l, uint16_t slot, uint16_t param) {
    return {add_w(add_w(l.adl_slot_params.off, mul_lo(slot, ADL_SLOT_RECORD)), param)};
}

// adl_cold_init(port): adl_port := port, the board test, the warm start
// whatever the test found; AX = the test's result.
void adl_cold_init(CpuRegs* r, const AdlibLayout& l);
// adl_detect(): the timer-1 test; AX = 1 when the status read 00h-1Fh after
// the flag reset and C0h-DFh (masked with E0h) 201 reads after timer 1 was
// started, else 0.
void adl_detect(CpuRegs* r, const AdlibLayout& l);
// adl_warm_init(): clears registers 01h..F5h, 04h := 06h, resets the voices'
// bends, key-ons, notes and volumes, then melodic mode, the global flags
// off, a pitch range of one semitone and waveform selection on.
void adl_warm_init(CpuRegs* r, const AdlibLayout& l);
// adl_set_wave_select(on): adl_wave_select := 20h or 0, E0h of every slot
// := 0, then 01h := adl_wave_select.
void adl_set_wave_select(CpuRegs* r, const AdlibLayout& l);
// adl_set_pitch_range(range): the range held in 1..12 goes to
// adl_pitch_range, into the argument word and into AX.
void adl_set_pitch_range(CpuRegs* r, const AdlibLayout& l);
// adl_set_global_params(am, vib, note_sel): the low bytes stored, then BDh
// and 08h rewritten.
void adl_set_global_params(CpuRegs* r, const AdlibLayout& l);
// adl_set_rhythm_reg(): BDh from the depth flags, the mode and the
// percussion bits.
void adl_set_rhythm_reg(CpuRegs* r, const AdlibLayout& l);
// adl_set_note_select(): 08h := 40h or 0.
void adl_set_note_select(CpuRegs* r, const AdlibLayout& l);
// adl_slot_set_level(slot): 40h + offset from KSL and TL, TL scaled by the
// owning voice's volume where the slot is heard.
void adl_slot_set_level(CpuRegs* r, const AdlibLayout& l);
// adl_slot_set_feedback(slot): C0h + channel from FB and CON; nothing for a
// carrier slot.
void adl_slot_set_feedback(CpuRegs* r, const AdlibLayout& l);
// adl_slot_set_attack_decay(slot), adl_slot_set_sustain_release(slot),
// adl_slot_set_mult_flags(slot), adl_slot_set_waveform(slot): 60h, 80h,
// 20h and E0h of the slot from its record.
void adl_slot_set_attack_decay(CpuRegs* r, const AdlibLayout& l);
void adl_slot_set_sustain_release(CpuRegs* r, const AdlibLayout& l);
void adl_slot_set_mult_flags(CpuRegs* r, const AdlibLayout& l);
void adl_slot_set_waveform(CpuRegs* r, const AdlibLayout& l);
// adl_slot_write_all(slot): BDh, 08h, then the slot's 40h, C0h, 60h, 80h,
// 20h and E0h.
void adl_slot_write_all(CpuRegs* r, const AdlibLayout& l);
// adl_slot_write_param(slot, param): the one setter whose register holds
// parameter `param` (0..13 of the record; 14, 15, 17 BDh; 16 08h); nothing,
// AX = param, for anything above 17.
void adl_slot_write_param(CpuRegs* r, const AdlibLayout& l);
// adl_slot_refresh(slot, param, value): byte `param` of the slot's record :=
// the low byte of value, then adl_slot_write_param(slot, param).
void adl_slot_refresh(CpuRegs* r, const AdlibLayout& l);

extern const AdlibLayout kAdlibMenu, kAdlibProlog, kAdlibSel, kAdlibStg1, kAdlibStg2, kAdlibStg3, kAdlibStg4,
    kAdlibStg5, kAdlibEpilog;
