// The register setters of one slot (20h, 60h, 80h, C0h, E0h), the global
// registers BDh and 08h, and the pitch-bend range.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/game/adlib_chip/adl_fixture.h"

namespace adltest {
namespace {

struct SetterCase {
    const char* what;
    uint16_t entry, slot;
    std::vector<std::pair<uint16_t, uint8_t>> params;  // record bytes set before
    uint16_t wave_select;
    int writes;      // 0 or 1
    uint16_t reg;    // register word
    uint16_t value;  // value word
};

class Setters : public AdlTest {};

TEST_F(Setters, RegisterValues) {
    const SetterCase kCases[] = {
        // 20h: AM, VIB, EG, KSR as flags, MULT masked.
        {"20h all zero", ADL_SLOT_SET_MULT_FLAGS, 0, {}, 0, 1, 0x20, 0x00},
        {"20h any non-zero flag byte sets its bit",
         ADL_SLOT_SET_MULT_FLAGS,
         0,
         {{ADL_P_AM, 0x01}, {ADL_P_VIB, 0x02}, {ADL_P_EG, 0x80}, {ADL_P_KSR, 0xFF}, {ADL_P_MULT, 0x00}},
         0,
         1,
         0x20,
         0xF0},
        {"20h MULT masked to four bits", ADL_SLOT_SET_MULT_FLAGS, 0, {{ADL_P_MULT, 0x1F}}, 0, 1, 0x20, 0x0F},
        {"20h AM 2, EG 1, MULT 12h",
         ADL_SLOT_SET_MULT_FLAGS,
         0,
         {{ADL_P_AM, 0x02}, {ADL_P_EG, 0x01}, {ADL_P_MULT, 0x12}},
         0,
         1,
         0x20,
         0xA2},
        {"20h at offset 15h", ADL_SLOT_SET_MULT_FLAGS, 17, {}, 0, 1, 0x35, 0x00},
        // 60h and 80h: the high nibble unmasked into the value word.
        {"60h AR 1Fh, DR 12h", ADL_SLOT_SET_ATTACK_DECAY, 0, {{ADL_P_AR, 0x1F}, {ADL_P_DR, 0x12}}, 0, 1, 0x60, 0x01F2},
        {"60h AR 1Ah, DR 25h", ADL_SLOT_SET_ATTACK_DECAY, 0, {{ADL_P_AR, 0x1A}, {ADL_P_DR, 0x25}}, 0, 1, 0x60, 0x01A5},
        {"60h at offset 15h", ADL_SLOT_SET_ATTACK_DECAY, 17, {}, 0, 1, 0x75, 0x00},
        {"80h SL 0Fh, RR 0Fh", ADL_SLOT_SET_SUSTAIN_RELEASE, 0, {{ADL_P_SL, 0x0F}, {ADL_P_RR, 0x0F}}, 0, 1, 0x80, 0xFF},
        {"80h SL 10h, RR 0", ADL_SLOT_SET_SUSTAIN_RELEASE, 0, {{ADL_P_SL, 0x10}}, 0, 1, 0x80, 0x0100},
        {"80h zero", ADL_SLOT_SET_SUSTAIN_RELEASE, 0, {}, 0, 1, 0x80, 0x00},
        {"80h at offset 15h", ADL_SLOT_SET_SUSTAIN_RELEASE, 17, {}, 0, 1, 0x95, 0x00},
        // C0h + channel: FB unmasked, the connection bit the inverse of CON.
        {"C0h FB 7, CON 0", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 7}, {ADL_P_CON, 0}}, 0, 1, 0xC1, 0x0F},
        {"C0h FB 7, CON 1", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 7}, {ADL_P_CON, 1}}, 0, 1, 0xC1, 0x0E},
        {"C0h FB 0, CON 0", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 0}, {ADL_P_CON, 0}}, 0, 1, 0xC1, 0x01},
        {"C0h FB 0, CON 5", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 0}, {ADL_P_CON, 5}}, 0, 1, 0xC1, 0x00},
        {"C0h FB 5, CON 0", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 5}, {ADL_P_CON, 0}}, 0, 1, 0xC1, 0x0B},
        {"C0h FB 5, CON 3", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 5}, {ADL_P_CON, 3}}, 0, 1, 0xC1, 0x0A},
        {"C0h FB 8 spills upward", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 8}, {ADL_P_CON, 1}}, 0, 1, 0xC1, 0x10},
        {"C0h FB 80h, CON 1", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 0x80}, {ADL_P_CON, 1}}, 0, 1, 0xC1, 0x0100},
        {"C0h FB 80h, CON 0", ADL_SLOT_SET_FEEDBACK, 1, {{ADL_P_FB, 0x80}, {ADL_P_CON, 0}}, 0, 1, 0xC1, 0x0101},
        {"C0h channel 8", ADL_SLOT_SET_FEEDBACK, 14, {{ADL_P_FB, 1}, {ADL_P_CON, 1}}, 0, 1, 0xC8, 0x02},
        {"C0h: nothing for a carrier", ADL_SLOT_SET_FEEDBACK, 4, {{ADL_P_FB, 7}, {ADL_P_CON, 0}}, 0, 0, 0, 0},
        // E0h: the stored waveform only while waveform selection is on.
        {"E0h selection off", ADL_SLOT_SET_WAVEFORM, 2, {{ADL_P_WAVE, 3}}, 0x0000, 1, 0xE2, 0x00},
        {"E0h waveform 7", ADL_SLOT_SET_WAVEFORM, 2, {{ADL_P_WAVE, 7}}, 0x0020, 1, 0xE2, 0x03},
        {"E0h waveform 4", ADL_SLOT_SET_WAVEFORM, 2, {{ADL_P_WAVE, 4}}, 0x0020, 1, 0xE2, 0x00},
        {"E0h any non-zero word is on", ADL_SLOT_SET_WAVEFORM, 2, {{ADL_P_WAVE, 2}}, 0x0100, 1, 0xE2, 0x02},
        {"E0h at offset 15h", ADL_SLOT_SET_WAVEFORM, 17, {{ADL_P_WAVE, 1}}, 0x0020, 1, 0xF5, 0x01},
    };
    start();
    for (const SetterCase& c : kCases) {
        SCOPED_TRACE(c.what);
        for (uint16_t p = 0; p < ADL_SLOT_RECORD; ++p) set_param(c.slot, p, 0);
        for (const auto& [p, v] : c.params) set_param(c.slot, p, v);
        set(l->adl_wave_select, c.wave_select);
        const uint32_t mem_before = g_mem_writes;
        clear();
        run(c.entry, {c.slot});
        EXPECT_EQ(arg_after(0), c.slot);
        const auto calls = opl_calls();
        ASSERT_EQ(calls.size(), static_cast<size_t>(c.writes));
        if (c.writes == 0) {
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(r.AX, kIsCarrier[c.slot]) << "AX: the carrier byte";
            continue;
        }
        EXPECT_EQ(calls[0].args[0], c.reg);
        EXPECT_EQ(calls[0].args[1], c.value);
        EXPECT_EQ(writes(), (std::vector<Write>{{c.reg, lo(c.value)}}));
        // Stack words are the only memory written: the test's argument and
        // return address (3), BP, SI, DI (3), the chip write's arguments and
        // return address (4), the slot stored back (1). No driver variable.
        EXPECT_EQ(g_mem_writes - mem_before, 2u * (3 + 3 + 4 + 1));
    }
}

// --- global registers ---------------------------------------------------------

struct GlobalCase {
    uint16_t am, vib, note;
    uint8_t perc_mode, perc_bits;
    uint8_t am_byte, vib_byte, note_byte;
    uint8_t bd, r08;
};

TEST_F(Setters, GlobalParams) {
    const GlobalCase kCases[] = {
        {1, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x80, 0x00},      {0, 2, 5, 0, 0, 0x00, 0x02, 0x05, 0x40, 0x40},
        {0x0100, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00}, {1, 0, 1, 0, 0, 0x01, 0x00, 0x01, 0x80, 0x40},
        {0, 0, 0, 1, 0x10, 0x00, 0x00, 0x00, 0x30, 0x00},
    };
    start();
    for (const GlobalCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.am << "," << c.vib << "," << c.note);
        set(l->adl_perc_mode, c.perc_mode);
        set(l->adl_perc_bits, c.perc_bits);
        clear();
        run(ADL_SET_GLOBAL_PARAMS, {c.am, c.vib, c.note});
        EXPECT_EQ(get(l->adl_am_depth), c.am_byte);
        EXPECT_EQ(get(l->adl_vib_depth), c.vib_byte);
        EXPECT_EQ(get(l->adl_note_sel), c.note_byte);
        EXPECT_EQ(writes(), (std::vector<Write>{{0xBD, c.bd}, {0x08, c.r08}}));
        EXPECT_EQ(arg_after(0), c.am);
        EXPECT_EQ(arg_after(1), c.vib);
        EXPECT_EQ(arg_after(2), c.note);
    }
}

TEST_F(Setters, RhythmRegister) {
    struct Case {
        uint8_t am, vib, perc_mode, perc_bits, bd;
    };
    const Case kCases[] = {
        {0, 0, 1, 0x10, 0x30},    {0, 0, 0, 0xE0, 0xE0}, {0, 0, 0, 0x35, 0x35},
        {0x80, 0, 1, 0x10, 0xB0}, {0, 0x02, 0, 0, 0x40}, {0xFF, 0xFF, 0xFF, 0x1F, 0xFF},
    };
    start();
    for (const Case& c : kCases) {
        set(l->adl_am_depth, c.am);
        set(l->adl_vib_depth, c.vib);
        set(l->adl_perc_mode, c.perc_mode);
        set(l->adl_perc_bits, c.perc_bits);
        r.BX = 0x1234;
        r.CX = 0x5678;
        r.ES = 0x9ABC;
        clear();
        run(ADL_SET_RHYTHM_REG);
        EXPECT_EQ(writes(), (std::vector<Write>{{0xBD, c.bd}})) << int{c.perc_bits};
        EXPECT_EQ(r.BX, 0x1234);
        EXPECT_EQ(r.CX, 0x5678);
        EXPECT_EQ(r.ES, 0x9ABC);
    }
}

TEST_F(Setters, NoteSelect) {
    start();
    for (auto [flag, value] : {std::pair<uint8_t, uint8_t>{0x80, 0x40}, {0x00, 0x00}, {0x01, 0x40}}) {
        set(l->adl_note_sel, flag);
        clear();
        run(ADL_SET_NOTE_SELECT);
        EXPECT_EQ(writes(), (std::vector<Write>{{0x08, value}}));
    }
}

// --- pitch-bend range -----------------------------------------------------------

TEST_F(Setters, PitchRangeHeldInOneToTwelve) {
    const std::pair<uint16_t, uint16_t> kCases[] = {{0, 1},   {1, 1},       {11, 11},     {12, 12},
                                                    {13, 12}, {0x00FF, 12}, {0x8000, 12}, {0xFFFF, 12}};
    start();
    for (const auto& [range, stored] : kCases) {
        SCOPED_TRACE(range);
        set(l->adl_pitch_range, 0xAAAA);
        clear();
        run(ADL_SET_PITCH_RANGE, {range});
        EXPECT_EQ(get(l->adl_pitch_range), stored);
        EXPECT_EQ(r.AX, stored);
        EXPECT_EQ(arg_after(0), stored) << "the argument word holds the stored range";
        EXPECT_TRUE(writes().empty());
    }
}

}  // namespace
}  // namespace adltest
