// Every copy of the voice layer: registered under its name at its address,
// run in its own program through its own places, offsets and poll sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/programs.h"
#include "tests/game/adlib_voice/voice_fixture.h"

namespace adlvtest {
namespace {

struct Family {
    const char* name;
    uint16_t stg1_off;
};
constexpr Family kFamilies[] = {
    {"adl_set_mode", 0x00E4},         {"adl_set_voice_timbre", 0x0222}, {"adl_set_voice_volume", 0x02F5},
    {"adl_set_voice_pitch", 0x0399},  {"adl_note_on", 0x03F6},          {"adl_note_off", 0x04D5},
    {"adl_init_slot_params", 0x055E}, {"adl_slot_set_params", 0x068C},  {"adl_slot_set_params_far", 0x06F8},
    {"adl_set_voice_freq", 0x0C11},
};

// The programs' driver segments and shifts.
struct Code {
    const char* program;
    uint16_t seg, delta;
};
constexpr Code kCode[] = {
    {"menu", 0x0658, 2}, {"prolog", 0x08C9, 0}, {"sel", 0x0847, 6},  {"stg1", 0x0FCA, 0},   {"stg2", 0x10D8, 2},
    {"stg3", 0x101A, 2}, {"stg4", 0x0FE6, 2},   {"stg5", 0x0E52, 2}, {"epilog", 0x0774, 6},
};

std::string symbol(const char* program, uint16_t seg, uint16_t off) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", program, seg, off);
    return text;
}

TEST(VoiceInstances, AllNamesRegisteredAtTheirAddresses) {
    std::set<std::string> want;
    for (const Code& c : kCode) {
        for (const Family& f : kFamilies)
            want.insert(symbol(c.program, c.seg, static_cast<uint16_t>(f.stg1_off + c.delta)));
    }
    EXPECT_EQ(want.size(), 90u);
    std::set<std::string> have;
    for (const ProgramRows& p : kProgramRows) {
        for (size_t i = 0; i < p.count; ++i) {
            const RegRow& row = p.rows[i];
            if (want.count(row.name)) {
                have.insert(row.name);
                EXPECT_EQ(row.flags, 0u) << row.name;
            }
        }
    }
    EXPECT_EQ(have, want);
}

// Spot checks of the places, against the programs' own lists.
TEST(VoiceInstances, LayoutSegmentsAndShifts) {
    for (const Code& c : kCode) {
        const AdlibLayout& l = layout_of(c.program);
        EXPECT_EQ(l.seg, c.seg) << c.program;
        EXPECT_EQ(l.delta, c.delta) << c.program;
    }
}

class Each : public VoiceTest {};

// In each program: a percussive mode switch through its own places, its
// chip write and frequency routines, return offsets and the three loop
// sites, with a poll at every loop pass.
TEST_F(Each, ModeSwitchInEveryProgram) {
    for (const Code& c : kCode) {
        SCOPED_TRACE(c.program);
        start(c.program);
        melodic_ready();
        const uint32_t site_init = code_addr(c.seg, static_cast<uint16_t>(0x05AF + c.delta));
        const uint32_t site_words = code_addr(c.seg, static_cast<uint16_t>(0x06D4 + c.delta));
        const uint32_t site_bytes = code_addr(c.seg, static_cast<uint16_t>(0x072A + c.delta));
        qxtest::ScriptedPoll poll;
        rt_poll_interval = rt_poll_countdown = 1;
        clear();
        run(ADL_SET_MODE, {1});
        rt_poll_interval = rt_poll_countdown = 1024;
        std::map<uint32_t, int> count;
        for (uint32_t id : poll.loop_ids) ++count[id];
        EXPECT_EQ(count.size(), 3u);
        EXPECT_EQ(count[site_init], 18);
        EXPECT_EQ(count[site_words], 24 * 13);
        EXPECT_EQ(count[site_bytes], 24 * 12);
        EXPECT_EQ(get(l->adl_voice_count), 11);
        EXPECT_EQ(get(l->adl_voice_note[8]), 24);
        EXPECT_EQ(bend(7), 0x2000);
        ASSERT_GE(writes().size(), 5u);
        EXPECT_EQ(writes()[0].reg, 0xA8);
        EXPECT_EQ(writes()[1], (Write{0xB8, freq_bytes(24 * 16).second}));
        EXPECT_EQ(writes().back(), (Write{0xBD, 0x20}));
        // A drum and a melodic note, and the note's release.
        clear();
        run(ADL_NOTE_ON, {6, 48});
        run(ADL_NOTE_ON, {3, 72});
        run(ADL_NOTE_OFF, {3});
        EXPECT_EQ(regs_written(), (std::vector<uint16_t>{0xA6, 0xB6, 0xBD, 0xA3, 0xB3, 0xB3}));
        EXPECT_EQ(get(l->adl_perc_bits), 0x10);
        EXPECT_EQ(get(l->adl_voice_b0[3]), freq_bytes(60 * 16).second);
    }
}

// The return offsets of the calls, in one program of each shift.
TEST_F(Each, ReturnOffsets) {
    for (const char* p : {"prolog", "stg4", "sel"}) {
        SCOPED_TRACE(p);
        start(p);
        percussive_ready();
        // The callees, each a spy; a call is known by its callee's place.
        const std::vector<std::pair<uint16_t, uint16_t>> callees = {
            {l->seg, l->at(ADL_SET_VOICE_FREQ)},   {l->seg, l->at(ADL_SET_RHYTHM_REG)},
            {l->seg, l->at(ADL_INIT_SLOT_PARAMS)}, {l->seg, l->at(ADL_SLOT_SET_PARAMS)},
            {l->seg, l->at(ADL_SLOT_SET_LEVEL)},   {l->opl_write_reg.seg, l->opl_write_reg.off},
        };
        for (auto [seg, off] : callees) spies.at(seg, off);
        run(ADL_SET_MODE, {1});
        run(ADL_NOTE_ON, {2, 60});
        run(ADL_NOTE_ON, {6, 60});
        run(ADL_NOTE_ON, {8, 60});
        run(ADL_NOTE_OFF, {2});
        run(ADL_NOTE_OFF, {8});
        run(ADL_SET_VOICE_PITCH, {1, 0x2100});
        run(ADL_SET_VOICE_TIMBRE, {0, 0x0100, dgroup});
        run(ADL_SET_VOICE_VOLUME, {0, 50});
        // (callee, stage-one return offset) of every call, in order.
        const std::vector<std::pair<int, uint16_t>> want = {
            {0, 0x0111}, {0, 0x012D}, {2, 0x0153}, {1, 0x0158},  // mode
            {0, 0x0448},                                         // melodic note
            {0, 0x0479}, {1, 0x04C9},                            // bass drum
            {0, 0x04A8}, {0, 0x04B4}, {1, 0x04C9},               // tom-tom
            {5, 0x0522}, {1, 0x0555},                            // the two offs
            {0, 0x03E7},                                         // pitch
            {3, 0x02BD}, {3, 0x02E9},                            // timbre
            {4, 0x0365}, {4, 0x038A},                            // volume
        };
        std::vector<std::pair<int, uint16_t>> got;
        for (const auto& c : spies.calls) {
            const auto at = std::find(callees.begin(), callees.end(), std::make_pair(c.seg, c.off));
            got.emplace_back(static_cast<int>(at - callees.begin()), static_cast<uint16_t>(c.ret_off - l->delta));
            EXPECT_EQ(c.caller_cs, abs_seg(l->seg)) << c.ret_off;
        }
        EXPECT_EQ(got, want);

        // The re-tune's call of the frequency routine: voice, note, bend, key.
        start(p);
        melodic_ready();
        spies.at(l->opl_set_frequency.seg, l->opl_set_frequency.off);
        set(l->adl_voice_note[4], 50);
        set(l->adl_voice_keyon[4], 0x20);
        set_bend(4, 0x2345);
        run(ADL_SET_VOICE_FREQ, {4});
        ASSERT_EQ(spies.calls.size(), 1u);
        EXPECT_EQ(spies.calls[0].ret_off, static_cast<uint16_t>(0x0C40 + l->delta));
        EXPECT_EQ(spies.calls[0].args[0], 4);
        EXPECT_EQ(spies.calls[0].args[1], 50);
        EXPECT_EQ(spies.calls[0].args[2], 0x2345);
        EXPECT_EQ(spies.calls[0].args[3], 0x20);
    }
}

}  // namespace
}  // namespace adlvtest
