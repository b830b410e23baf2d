// A program with the whole AdLib driver registered (chip and voice layers)
// over the music driver's real opl_write_reg and opl_set_frequency, whose
// port writes reach the recording sink. The driver's game tables hold the
// chip's standard operator layout, the frequency tables are built from the
// chip's formula, and the far block sits at a paragraph of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "core/field.h"
#include "game/adlib_chip/adlib_chip.h"
#include "game/adlib_voice/adlib_voice.h"
#include "game/music_adlib/music_adlib.h"
#include "tests/game/timer/program_fixture.h"
#include "tests/support/devices.h"

namespace adlvtest {

inline constexpr const char* kPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

inline const AdlibLayout& layout_of(const std::string& p) {
    static const AdlibLayout* const kAll[] = {&kAdlibMenu, &kAdlibProlog, &kAdlibSel,  &kAdlibStg1,  &kAdlibStg2,
                                              &kAdlibStg3, &kAdlibStg4,   &kAdlibStg5, &kAdlibEpilog};
    for (const AdlibLayout* l : kAll) {
        if (p == l->program) return *l;
    }
    ADD_FAILURE() << "no program " << p;
    return kAdlibStg1;
}
inline const OplCopy& opl_of(const std::string& p) {
    static const OplCopy* const kAll[] = {&kOplMenu, &kOplProlog, &kOplSel,  &kOplStg1,  &kOplStg2,
                                          &kOplStg3, &kOplStg4,   &kOplStg5, &kOplEpilog};
    for (const OplCopy* k : kAll) {
        if (p == k->program) return *k;
    }
    ADD_FAILURE() << "no program " << p;
    return kOplStg1;
}

// The chip's operators in the driver's slot order, and the voices' slots.
inline constexpr uint8_t kRegOffset[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                           0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
inline constexpr uint8_t kIsCarrier[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
inline constexpr uint8_t kVoiceMel[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
inline constexpr uint8_t kVoicePerc[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9};
inline constexpr uint8_t kSlotsMel[9][2] = {{0, 3},  {1, 4},   {2, 5},   {6, 9},  {7, 10},
                                            {8, 11}, {12, 15}, {13, 16}, {14, 17}};
inline constexpr uint8_t kSlotsPerc[11][2] = {{0, 3},   {1, 4},     {2, 5},     {6, 9},     {7, 10},   {8, 11},
                                              {12, 15}, {16, 0xFF}, {14, 0xFF}, {17, 0xFF}, {13, 0xFF}};
inline constexpr uint8_t kKeyMask[5] = {0x10, 0x08, 0x04, 0x02, 0x01};

// Default record n: a sustained, quickly released sound whose feedback and
// total level are n; its unread 14th byte EEh.
inline std::vector<uint8_t> default_record(uint8_t n) { return {0, 1, n, 0x0F, 0, 1, 0, 0x0F, n, 0, 0, 0, 1, 0xEE}; }

inline constexpr uint16_t kFarPara = 0x3800;  // load-relative far block
inline constexpr uint16_t kPort = 0x388;

// The chip's frequency of an F-number in a block, and the F-number (bit 15
// set) of 1/16 semitone steps: driver semitone 0 is MIDI note 12.
inline double chip_hz(double fnum, int block) { return fnum * 49716.0 / std::pow(2.0, 20 - block); }
inline double step_hz(int semitone, int col) { return 440.0 * std::pow(2.0, (semitone + 12 - 69 + col / 16.0) / 12.0); }
inline uint16_t fnum_of(int row, int col) {
    // Block 0 of the octave: the same F-number serves every block.
    return static_cast<uint16_t>(std::lround(step_hz(row, col) * std::pow(2.0, 20) / 49716.0));
}

using Write = qxtest::AudioLog::OplWrite;

class VoiceTest : public qxtest::ProgramTest {
protected:
    const AdlibLayout* l = &kAdlibStg1;
    const OplCopy* k = &kOplStg1;
    qxtest::AudioLog* audio = nullptr;
    qxtest::Spies spies;

    void TearDown() override {
        delete audio;
        audio = nullptr;
        ProgramTest::TearDown();
    }

    // Loads the program (every routine its own) with its data group cleared,
    // fills the game's tables and the frequency tables, and sets adl_port;
    // the driver's other variables are 0, as at program start. `sink` puts
    // the recording sink behind the FM ports.
    void start(const std::string& name = "stg1", bool sink = true) {
        load(name.c_str());
        l = &layout_of(name);
        k = &opl_of(name);
        r.SS = dgroup;
        r.SP = 0xFF00;
        delete audio;
        audio = sink ? new qxtest::AudioLog : nullptr;
        spies.calls.clear();
        // The program's data as it starts: the driver's variables 0.
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), 0);
        const DataRef d = data();
        for (uint16_t s = 0; s < 18; ++s) {
            d.set(l->adl_slot_reg_offset[s], kRegOffset[s]);
            d.set(l->adl_slot_is_carrier[s], kIsCarrier[s]);
            d.set(l->adl_slot_voice_mel[s], kVoiceMel[s]);
            d.set(l->adl_slot_voice_perc[s], kVoicePerc[s]);
        }
        for (uint16_t v = 0; v < 9; ++v) {
            d.set(l->adl_voice_slots_mel[2 * v], kSlotsMel[v][0]);
            d.set(l->adl_voice_slots_mel[2 * v + 1], kSlotsMel[v][1]);
        }
        for (uint16_t v = 0; v < 11; ++v) {
            d.set(l->adl_voice_slots_perc[2 * v], kSlotsPerc[v][0]);
            d.set(l->adl_voice_slots_perc[2 * v + 1], kSlotsPerc[v][1]);
        }
        for (uint16_t i = 0; i < 5; ++i) d.set(l->adl_perc_key_mask[i], kKeyMask[i]);
        for (uint8_t n = 0; n < 8; ++n) {
            const auto rec = default_record(n);
            for (uint16_t i = 0; i < ADL_SLOT_RECORD; ++i) {
                d.set(l->adl_default_slot_params[static_cast<uint16_t>(n * ADL_SLOT_RECORD + i)], rec[i]);
            }
        }
        d.set(l->adl_far_seg, abs_seg(kFarPara));
        d.set(l->adl_port, kPort);
        for (uint16_t row = 0; row < 12; ++row) {
            for (uint16_t col = 0; col < 16; ++col) {
                d.set(k->fnum_table[static_cast<uint16_t>(row * 16 + col)],
                      static_cast<uint16_t>(0x8000 | fnum_of(row, col)));
            }
        }
        for (uint16_t s = 0; s < 96; ++s) {
            d.set(k->note_block[s], static_cast<uint8_t>(s / 12));
            d.set(k->note_semitone[s], static_cast<uint8_t>(s % 12));
        }
    }

    // The driver as adl_warm_init leaves it, without its register traffic.
    void melodic_ready() {
        const DataRef d = data();
        for (uint16_t v = 0; v < 9; ++v) set_bend(v, 0x2000);
        for (uint16_t v = 0; v < 11; ++v) d.set(l->adl_voice_volume[v], 0x7F);
        d.set(l->adl_voice_count, 9);
        d.set(l->adl_pitch_range, 1);
        d.set(l->adl_wave_select, 0x20);
    }
    void percussive_ready() {
        melodic_ready();
        data().set(l->adl_perc_mode, 1);
        data().set(l->adl_voice_count, 11);
    }

    DataRef data() const { return DataRef(dgroup); }
    template <class T>
    T get(Field<DataGroup, T> f) const {
        return data().get(f);
    }
    template <class T>
    void set(Field<DataGroup, T> f, std::type_identity_t<T> v) {
        data().set(f, v);
    }
    uint16_t bend(uint16_t v) const {
        return rd16(abs_seg(kFarPara), static_cast<uint16_t>(l->adl_voice_bend + 2 * v));
    }
    void set_bend(uint16_t v, uint16_t b) {
        wr16(abs_seg(kFarPara), static_cast<uint16_t>(l->adl_voice_bend + 2 * v), b);
    }
    std::vector<uint8_t> record(uint16_t slot) const {
        std::vector<uint8_t> out;
        for (uint16_t i = 0; i < ADL_SLOT_RECORD; ++i) out.push_back(get(adl_slot_param(*l, slot, i)));
        return out;
    }

    // Runs the program's copy of the routine at stage-one offset `entry`
    // and checks what every routine keeps.
    void run(uint16_t entry, std::initializer_list<uint16_t> args = {}) {
        r.SI = 0x5151;
        r.DI = 0xD1D1;
        r.BP = 0xB0B0;
        const CpuRegs before = r;
        push_args(args);
        call(l->seg, l->at(entry));
        EXPECT_EQ(r.SI, before.SI);
        EXPECT_EQ(r.DI, before.DI);
        EXPECT_EQ(r.BP, before.BP);
        EXPECT_EQ(r.DS, before.DS);
        EXPECT_EQ(r.SS, before.SS);
        EXPECT_EQ(r.SP, before.SP);
    }

    const std::vector<Write>& writes() const { return audio->opl; }
    std::vector<uint16_t> regs_written() const {
        std::vector<uint16_t> out;
        for (const Write& w : audio->opl) out.push_back(w.reg);
        return out;
    }
    // The value each register holds after the writes so far.
    std::map<uint16_t, uint8_t> chip() const {
        std::map<uint16_t, uint8_t> out;
        for (const Write& w : audio->opl) out[w.reg] = w.value;
        return out;
    }
    void clear() {
        audio->opl.clear();
        spies.calls.clear();
    }

    // The B0h byte and A0h byte for a step of 1/16 semitone, key bit apart.
    static std::pair<uint8_t, uint8_t> freq_bytes(int step) {
        const int s = step / 16, col = step % 16;
        const uint16_t f = fnum_of(s % 12, col);
        return {static_cast<uint8_t>(f & 0xFF), static_cast<uint8_t>((s / 12) << 2 | (f >> 8 & 3))};
    }
};

}  // namespace adlvtest
