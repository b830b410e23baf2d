// Every copy of the chip layer: registered under its name at its address and
// bound to its own program's layout, whose places agree with the programs'
// tables and with each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>

#include "core/far_table.h"
#include "core/programs.h"
#include "dos/crt_binding.h"
#include "game/adlib_voice/adlib_voice.h"
#include "tests/game/adlib_chip/adl_fixture.h"
#include "tests/support/param_print.h"

namespace adltest {
namespace {

using qxtest::PrintTo;

struct Family {
    const char* name;
    uint16_t stg1_off;
};
constexpr Family kFamilies[] = {
    {"adl_cold_init", 0x0004},
    {"adl_warm_init", 0x002E},
    {"adl_set_wave_select", 0x0161},
    {"adl_set_pitch_range", 0x01BD},
    {"adl_set_global_params", 0x01ED},
    {"adl_slot_refresh", 0x0650},
    {"adl_slot_write_param", 0x0748},
    {"adl_slot_write_all", 0x07F3},
    {"adl_slot_set_level", 0x0848},
    {"adl_set_note_select", 0x0935},
    {"adl_slot_set_feedback", 0x0968},
    {"adl_slot_set_attack_decay", 0x09DA},
    {"adl_slot_set_sustain_release", 0x0A32},
    {"adl_slot_set_mult_flags", 0x0A8A},
    {"adl_set_rhythm_reg", 0x0B54},
    {"adl_slot_set_waveform", 0x0BC3},
    {"adl_detect", 0x0C50},
};

// The programs' code places: driver segment, shift, data group.
struct Code {
    const char* program;
    uint16_t seg, delta, dgroup;
    FarAddr opl_write_reg, opl_set_frequency, inp;
};
constexpr Code kCode[] = {
    {"stg1", 0x0FCA, 0, 0x19B7, {0x0FB9, 0x0008}, {0x0FBD, 0x0004}, {0x10B1, 0x2058}},
    {"stg2", 0x10D8, 2, 0x1ACB, {0x10B2, 0x0008}, {0x10B6, 0x0004}, {0x11AA, 0x2166}},
    {"stg3", 0x101A, 2, 0x19F6, {0x0FF4, 0x0008}, {0x0FF8, 0x0004}, {0x10EC, 0x2058}},
    {"stg4", 0x0FE6, 2, 0x19B9, {0x0FC0, 0x0008}, {0x0FC4, 0x0004}, {0x10B8, 0x2058}},
    {"stg5", 0x0E52, 2, 0x16E6, {0x0E2C, 0x0008}, {0x0E30, 0x0004}, {0x0F24, 0x1FD4}},
    {"prolog", 0x08C9, 0, 0x11B0, {0x08B8, 0x0008}, {0x08BC, 0x0004}, {0x09B0, 0x1E3C}},
    {"sel", 0x0847, 6, 0x1044, {0x0821, 0x000C}, {0x0825, 0x0008}, {0x0919, 0x20C0}},
    {"menu", 0x0658, 2, 0x0F76, {0x0647, 0x000A}, {0x064B, 0x0006}, {0x073F, 0x1FB8}},
    {"epilog", 0x0774, 6, 0x103E, {0x0763, 0x000E}, {0x0767, 0x000A}, {0x085B, 0x1F38}},
};

std::string symbol(const char* program, uint16_t seg, uint16_t off) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", program, seg, off);
    return text;
}

TEST(AdlibInstances, AllNamesRegisteredAtTheirAddresses) {
    std::set<std::string> want;
    for (const Code& c : kCode) {
        for (const Family& f : kFamilies)
            want.insert(symbol(c.program, c.seg, static_cast<uint16_t>(f.stg1_off + c.delta)));
    }
    EXPECT_EQ(want.size(), 153u);
    const std::set<uint16_t> voice_layer = {
        ADL_SET_MODE, ADL_SET_VOICE_TIMBRE, ADL_SET_VOICE_VOLUME, ADL_SET_VOICE_PITCH,     ADL_NOTE_ON,
        ADL_NOTE_OFF, ADL_INIT_SLOT_PARAMS, ADL_SLOT_SET_PARAMS,  ADL_SLOT_SET_PARAMS_FAR, ADL_SET_VOICE_FREQ};
    std::set<std::string> have;
    for (const ProgramRows& p : kProgramRows) {
        for (const Code& c : kCode) {
            if (std::string(p.program) != c.program) continue;
            for (size_t i = 0; i < p.count; ++i) {
                const RegRow& row = p.rows[i];
                if (row.seg != c.seg) continue;
                // The voice layer's routines share the module's segment.
                if (voice_layer.count(static_cast<uint16_t>(row.off - c.delta))) continue;
                have.insert(row.name);
                EXPECT_EQ(row.name, symbol(p.program, row.seg, row.off));
                EXPECT_EQ(row.flags, 0u) << row.name;
            }
        }
    }
    EXPECT_EQ(have, want);
}

TEST(AdlibInstances, LayoutsAgreeWithTheProgramTables) {
    for (const Code& c : kCode) {
        SCOPED_TRACE(c.program);
        const AdlibLayout& l = layout_of(c.program);
        const ProgramModule& pm = qxtest::program_module(c.program);
        EXPECT_EQ(l.seg, c.seg);
        EXPECT_EQ(l.delta, c.delta);
        EXPECT_EQ(l.dgroup, c.dgroup);
        EXPECT_EQ(l.dgroup, pm.dgroup);
        EXPECT_EQ(l.opl_write_reg.seg, c.opl_write_reg.seg);
        EXPECT_EQ(l.opl_write_reg.off, c.opl_write_reg.off);
        EXPECT_EQ(l.opl_set_frequency.seg, c.opl_set_frequency.seg);
        EXPECT_EQ(l.opl_set_frequency.off, c.opl_set_frequency.off);
        EXPECT_EQ(l.inp.seg, pm.crt_seg);
        EXPECT_EQ(l.inp.seg, c.inp.seg);
        EXPECT_EQ(l.inp.off, c.inp.off);
        uint16_t inp_off = 0;
        for (const CrtBinding* b = pm.crt; b->name; ++b) {
            if (std::string(b->name) == "inp") inp_off = b->off;
        }
        EXPECT_EQ(l.inp.off, inp_off);
        // The variables lie in the zero-filled range, the tables below it.
        for (uint16_t off : {l.adl_port.off, l.adl_slot_params.off, l.adl_pitch_range.off, l.adl_wave_select.off,
                             l.adl_perc_bits.off, l.adl_voice_volume.off, l.adl_vib_depth.off}) {
            EXPECT_GE(off, pm.bss_start);
            EXPECT_LT(off, pm.bss_end);
        }
        EXPECT_LT(l.adl_slot_voice_perc.off + 18, pm.bss_start);
    }
}

// The neighbours that hold in every program.
TEST(AdlibInstances, Adjacencies) {
    for (const Code& c : kCode) {
        SCOPED_TRACE(c.program);
        const AdlibLayout& l = layout_of(c.program);
        EXPECT_EQ(l.adl_voice_note.off, l.adl_slot_params.off + 0xFC);
        EXPECT_EQ(l.adl_slot_is_carrier.off, l.adl_slot_reg_offset.off + 0x12);
        EXPECT_EQ(l.adl_slot_voice_mel.off, l.adl_slot_is_carrier.off + 0x12);
        EXPECT_EQ(l.adl_slot_voice_perc.off, l.adl_slot_voice_mel.off + 0x12);
        EXPECT_EQ(l.adl_slot_reg_offset.off, l.adl_voice_slots_perc.off + 22);
        EXPECT_EQ(l.adl_voice_slots_perc.off, l.adl_voice_slots_mel.off + 18);
        EXPECT_EQ(l.adl_voice_slots_mel.off, l.adl_default_slot_params.off + 8 * 14);
        EXPECT_EQ(l.adl_default_slot_params.off, l.adl_perc_key_mask.off + 6);
    }
}

// The places as the chip layer's own tables list them, program by program:
// port, records, notes, vibrato depth, range, key-ons, mode, note select, AM
// depth, wave select, volumes, percussion bits, the four slot tables, the
// far segment word, the bend table, and the key-mask table addressed from
// six below.
struct Places {
    const char* program;
    uint16_t v[19];
};
constexpr Places kChipTables[] = {
    {"stg1",
     {0x10B0, 0x10B2, 0x11AE, 0x11B7, 0x13B8, 0x13C3, 0x13CC, 0x13D0, 0x13D1, 0x13D2, 0x13D4, 0x13DF, 0x049A, 0x04AC,
      0x04BE, 0x04D0, 0x0F08, 0x286A, 0x03F6}},
    {"stg2",
     {0x1102, 0x1104, 0x1200, 0x1209, 0x140A, 0x1415, 0x141E, 0x1422, 0x1423, 0x1424, 0x1426, 0x1100, 0x06AE, 0x06C0,
      0x06D2, 0x06E4, 0x0F5E, 0x2906, 0x060A}},
    {"stg3",
     {0x10F2, 0x10F4, 0x11F0, 0x11F9, 0x13FA, 0x1405, 0x140E, 0x1412, 0x1413, 0x1414, 0x1416, 0x10F0, 0x06AE, 0x06C0,
      0x06D2, 0x06E4, 0x0F46, 0x2898, 0x060A}},
    {"stg4",
     {0x117C, 0x117E, 0x127A, 0x1484, 0x1486, 0x1491, 0x149A, 0x149E, 0x149F, 0x14A0, 0x1170, 0x117B, 0x0752, 0x0764,
      0x0776, 0x0788, 0x0FCA, 0x2814, 0x06AE}},
    {"stg5",
     {0x0F82, 0x0F84, 0x1080, 0x1089, 0x128A, 0x1295, 0x129E, 0x12A2, 0x12A3, 0x12A4, 0x12A6, 0x0F80, 0x0726, 0x0738,
      0x074A, 0x075C, 0x0DE6, 0x17BE, 0x0682}},
    {"prolog",
     {0x15F0, 0x15F4, 0x16F0, 0x15F2, 0x1904, 0x1906, 0x190F, 0x1912, 0x1913, 0x1914, 0x1916, 0x1921, 0x0C44, 0x0C56,
      0x0C68, 0x0C7A, 0x144A, 0x1340, 0x0BA0}},
    {"sel",
     {0x0EE0, 0x0EE4, 0x0FE0, 0x0EE2, 0x11EA, 0x11F5, 0x11FE, 0x1202, 0x1203, 0x1204, 0x1206, 0x1211, 0x0638, 0x064A,
      0x065C, 0x066E, 0x0D42, 0x10B8, 0x0594}},
    {"menu",
     {0x0E60, 0x0E64, 0x0F60, 0x0E62, 0x1174, 0x1176, 0x117F, 0x1182, 0x1183, 0x1184, 0x1186, 0x1191, 0x0402, 0x0414,
      0x0426, 0x0438, 0x0CC4, 0x104A, 0x035E}},
    {"epilog",
     {0x1A90, 0x1A94, 0x1B90, 0x1A92, 0x1D9A, 0x1DA5, 0x1DAE, 0x1DB2, 0x1DB3, 0x1DB4, 0x1DB6, 0x1DC1, 0x1152, 0x1164,
      0x1176, 0x1188, 0x18F4, 0x10B6, 0x10AE}},
};

TEST(AdlibInstances, PlacesMatchTheChipLayerTables) {
    for (const Places& p : kChipTables) {
        SCOPED_TRACE(p.program);
        const AdlibLayout& l = layout_of(p.program);
        const uint16_t got[19] = {l.adl_port.off,
                                  l.adl_slot_params.off,
                                  l.adl_voice_note.off,
                                  l.adl_vib_depth.off,
                                  l.adl_pitch_range.off,
                                  l.adl_voice_keyon.off,
                                  l.adl_perc_mode.off,
                                  l.adl_note_sel.off,
                                  l.adl_am_depth.off,
                                  l.adl_wave_select.off,
                                  l.adl_voice_volume.off,
                                  l.adl_perc_bits.off,
                                  l.adl_slot_reg_offset.off,
                                  l.adl_slot_is_carrier.off,
                                  l.adl_slot_voice_mel.off,
                                  l.adl_slot_voice_perc.off,
                                  l.adl_far_seg.off,
                                  l.adl_voice_bend,
                                  static_cast<uint16_t>(l.adl_perc_key_mask.off - 6)};
        for (int i = 0; i < 19; ++i) EXPECT_EQ(got[i], p.v[i]) << "place " << i;
    }
}

// --- each copy runs with its own program's places ----------------------------

struct Ret {
    const char* program;
    uint16_t level, warm[2];
};
constexpr Ret kRets[] = {
    {"epilog", 0x092F, {0x004D, 0x0069}}, {"menu", 0x092B, {0x0049, 0x0065}}, {"prolog", 0x0929, {0x0047, 0x0063}},
    {"sel", 0x092F, {0x004D, 0x0069}},    {"stg1", 0x0929, {0x0047, 0x0063}}, {"stg2", 0x092B, {0x0049, 0x0065}},
    {"stg3", 0x092B, {0x0049, 0x0065}},   {"stg4", 0x092B, {0x0049, 0x0065}}, {"stg5", 0x092B, {0x0049, 0x0065}},
};

class Copies : public AdlTest, public ::testing::WithParamInterface<Ret> {};

TEST_P(Copies, SameContentsSameWrites) {
    const Ret& want = GetParam();
    start(want.program);
    set(l->adl_perc_mode, 0);
    set(l->adl_voice_volume[7], 64);
    set_record(13, {2, 1, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0});  // modulator, additive
    run(ADL_SLOT_SET_LEVEL, {13});
    EXPECT_EQ(writes(), (std::vector<Write>{{0x51, 0xA7}}));
    ASSERT_EQ(opl_calls().size(), 1u);
    EXPECT_EQ(opl_calls()[0].ret_off, want.level);
    EXPECT_EQ(opl_calls()[0].cs, static_cast<uint16_t>(g_load_seg + l->opl_write_reg.seg));
    EXPECT_EQ(opl_calls()[0].caller_cs, static_cast<uint16_t>(g_load_seg + l->seg));

    clear();
    run(ADL_SET_WAVE_SELECT, {1});
    std::vector<Write> wave;
    for (uint8_t off : kRegOffset) wave.push_back({static_cast<uint16_t>(0xE0 + off), 0});
    wave.push_back({0x01, 0x20});
    EXPECT_EQ(writes(), wave);
    EXPECT_EQ(get(l->adl_wave_select), 0x20);

    clear();
    run(ADL_WARM_INIT);
    const auto calls = opl_calls();
    ASSERT_GT(calls.size(), 245u);
    EXPECT_EQ(calls[0].ret_off, want.warm[0]);
    EXPECT_EQ(calls[245].ret_off, want.warm[1]);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Copies, ::testing::ValuesIn(kRets),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace adltest
