// The board test, the cold and the warm start and waveform selection, on the
// port emulation: against the audio side's own FM status, and against fixed
// statuses of the recording sink for a board that does not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "host/audio.h"
#include "tests/game/adlib_chip/adl_fixture.h"
#include "tests/support/param_print.h"

namespace adltest {
namespace {

using qxtest::PrintTo;

class Init : public AdlTest {
protected:
    // The six chip writes of the board test.
    static std::vector<Write> detect_writes() {
        return {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    }
    // inp reads between consecutive chip writes (each chip write makes 41).
    std::vector<int> reads_between() const {
        std::vector<int> out;
        for (size_t i = 1; i < reads_at_write.size(); ++i) {
            out.push_back(reads_at_write[i] - reads_at_write[i - 1] - 41);
        }
        return out;
    }
};

// The status that the test reads first is the sink's at the start; the
// second is `second` from the start of timer 1 on.
TEST_F(Init, DetectStatusTable) {
    struct Case {
        uint8_t first, second;
        uint16_t result;
    };
    const Case kCases[] = {
        {0x00, 0xC0, 1}, {0x00, 0xDF, 1}, {0x1F, 0xC0, 1}, {0x20, 0xC0, 0},
        {0x00, 0xE0, 0}, {0x00, 0x40, 0}, {0x00, 0x80, 0}, {0xFF, 0xFF, 0},
    };
    start();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.first} << "/" << int{c.second});
        clear();
        audio->status = c.first;
        on_write = [this, c](uint16_t reg, uint16_t value) {
            if (reg == 0x04 && value == 0x21) audio->status = c.second;
        };
        r.BX = 0x1111;
        r.CX = 0x2222;
        r.ES = 0x3333;
        run(ADL_DETECT);
        EXPECT_EQ(r.AX, c.result);
        EXPECT_EQ(writes(), detect_writes());
        EXPECT_EQ(reads_between(), (std::vector<int>{0, 1, 0, 201, 0}));
        EXPECT_EQ(r.BX, 0x1111);
        EXPECT_EQ(r.CX, 0x2222);
        EXPECT_EQ(r.ES, 0x3333);
        EXPECT_EQ(r.DX, kPort);
    }
}

// The audio side's FM status: flags at the moment of the timer start, so
// the board is found, and the flags are clear again at the end.
TEST_F(Init, DetectFindsTheEmulatedChip) {
    start();
    delete audio;  // back to the sink the test started with
    audio = nullptr;
    const AudioPortSink saved = g_audio_port;
    ASSERT_EQ(audio_init(44100, 0), 0);
    run(ADL_DETECT);
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(audio_opl_status(), 0x00);

    set(l->adl_port, 0);
    run(ADL_COLD_INIT, {kPort});
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(get(l->adl_port), kPort);
    EXPECT_EQ(calls_of(set_mode_spy).size(), 1u) << "the warm start ran";
    g_audio_port = saved;
    audio_shutdown();
}

// The chip behind the ports sounds what the setters wrote: a timbre written
// to channel 0 plays once keyed on, and the level setter at volume 0
// silences it.
TEST_F(Init, TheEmulatedChipPlaysTheWrittenSlots) {
    start();
    delete audio;
    audio = nullptr;
    const AudioPortSink saved = g_audio_port;
    ASSERT_EQ(audio_init(44100, 0), 0);
    audio_set_master_volume(100);
    audio_set_music_volume(100);
    run(ADL_COLD_INIT, {kPort});
    ASSERT_EQ(r.AX, 1);
    // Modulator silent, carrier loud: sustained, fastest attack and release.
    set_record(0, {0, 1, 0, 0x0F, 0, 1, 0, 0x0F, 0x3F, 0, 0, 0, 1, 0});
    set_record(3, {0, 1, 0, 0x0F, 0, 1, 0, 0x0F, 0x00, 0, 0, 0, 1, 0});
    run(ADL_SLOT_WRITE_ALL, {0});
    run(ADL_SLOT_WRITE_ALL, {3});
    port_out8(kPort, 0xA0);
    port_out8(kPort + 1, 0x41);
    port_out8(kPort, 0xB0);
    port_out8(kPort + 1, 0x32);
    std::vector<int16_t> out(2 * 4410);
    audio_render(out.data(), 4410);
    int loud = 0;
    for (int16_t v : out) loud = std::max(loud, std::abs(int{v}));
    EXPECT_GT(loud, 1000);

    set(l->adl_voice_volume[0], 0);
    run(ADL_SLOT_SET_LEVEL, {3});
    audio_render(out.data(), 4410);  // the release
    audio_render(out.data(), 4410);
    int quiet = 0;
    for (int16_t v : out) quiet = std::max(quiet, std::abs(int{v}));
    EXPECT_LT(quiet, loud / 20);
    g_audio_port = saved;
    audio_shutdown();
}

// Nothing answering (a port that reads FFh): 0, and still the final writes,
// the port stored and the warm start.
TEST_F(Init, ColdInitWithNoBoard) {
    start();
    set(l->adl_port, 0);
    audio->status = 0xFF;
    clear();
    run(ADL_COLD_INIT, {kPort});
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(get(l->adl_port), kPort);
    EXPECT_EQ(arg_after(0), kPort);
    ASSERT_GE(writes().size(), 6u + 245);
    EXPECT_EQ(std::vector<Write>(writes().begin(), writes().begin() + 6), detect_writes());
    EXPECT_EQ(writes()[6], (Write{0x01, 0x00})) << "the warm start follows";
    EXPECT_EQ(calls_of(set_mode_spy).size(), 1u);
    // The return offsets of the two calls, as the callees see them.
    ASSERT_FALSE(opl_calls().empty());
    EXPECT_EQ(opl_calls()[0].ret_off, l->at(0x0C66));
}

TEST_F(Init, WarmInit) {
    start();
    // Values of an earlier run, which the warm start replaces.
    for (uint16_t v = 0; v < 9; ++v) {
        set(l->adl_voice_keyon[v], 0x20);
        set(l->adl_voice_note[v], 50);
        set(l->adl_voice_b0[v], 0x31);
        wr16(abs_seg(kFarPara), static_cast<uint16_t>(l->adl_voice_bend + 2 * v), 0x1234);
    }
    for (uint16_t v = 0; v < 11; ++v) set(l->adl_voice_volume[v], 3);
    set(l->adl_am_depth, 1);
    set(l->adl_vib_depth, 1);
    set(l->adl_note_sel, 1);
    bool volumes_full_at_mode = false;
    replace_entry(l->seg, l->at(ADL_SET_MODE),
                  spies.routine(l->seg, l->at(ADL_SET_MODE), [this, &volumes_full_at_mode](CpuRegs*) {
                      volumes_full_at_mode = true;
                      for (uint16_t v = 0; v < 11; ++v) volumes_full_at_mode &= get(l->adl_voice_volume[v]) == 0x7F;
                  }));
    const int mode_spy = 2;
    clear();
    run(ADL_WARM_INIT);

    std::vector<Write> want;
    for (uint16_t reg = 0x01; reg <= 0xF5; ++reg) want.push_back({reg, 0x00});
    want.push_back({0x04, 0x06});
    want.push_back({0xBD, 0x00});
    want.push_back({0x08, 0x00});
    for (uint8_t off : kRegOffset) want.push_back({static_cast<uint16_t>(0xE0 + off), 0x00});
    want.push_back({0x01, 0x20});
    EXPECT_EQ(writes(), want);

    const auto mode = calls_of(mode_spy);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(mode[0].args[0], 0) << "melodic mode";
    EXPECT_EQ(mode[0].ret_off, l->at(0x00AF));
    EXPECT_TRUE(volumes_full_at_mode) << "volumes are full before the timbres load";
    // The call order shows in the chip writes: the mode's call comes after
    // 04h := 06h, the global registers and the wave-select writes after it.
    const auto opl = opl_calls();
    EXPECT_EQ(opl[245].ret_off, l->at(0x0063));
    EXPECT_EQ(opl[244].ret_off, l->at(0x0047));

    for (uint16_t v = 0; v < 9; ++v) {
        EXPECT_EQ(bend(v), 0x2000) << v;
        EXPECT_EQ(get(l->adl_voice_keyon[v]), 0) << v;
        EXPECT_EQ(get(l->adl_voice_note[v]), 0) << v;
        EXPECT_EQ(get(l->adl_voice_b0[v]), 0x31) << "not the warm start's";
    }
    for (uint16_t v = 0; v < 11; ++v) EXPECT_EQ(get(l->adl_voice_volume[v]), 0x7F) << v;
    EXPECT_EQ(get(l->adl_am_depth), 0);
    EXPECT_EQ(get(l->adl_vib_depth), 0);
    EXPECT_EQ(get(l->adl_note_sel), 0);
    EXPECT_EQ(get(l->adl_pitch_range), 1);
    EXPECT_EQ(get(l->adl_wave_select), 0x20);
    EXPECT_EQ(r.ES, abs_seg(kFarPara));
}

TEST_F(Init, WaveSelect) {
    start();
    struct Case {
        uint16_t state, stored;
    };
    for (const Case& c : {Case{1, 0x20}, Case{0, 0x00}, Case{0x0100, 0x20}, Case{0xFFFF, 0x20}, Case{1, 0x20}}) {
        SCOPED_TRACE(c.state);
        for (uint16_t s = 0; s < 18; ++s) set_param(s, ADL_P_WAVE, 3);
        clear();
        run(ADL_SET_WAVE_SELECT, {c.state});
        EXPECT_EQ(get(l->adl_wave_select), c.stored);
        std::vector<Write> want;
        for (uint8_t off : kRegOffset) want.push_back({static_cast<uint16_t>(0xE0 + off), 0x00});
        want.push_back({0x01, static_cast<uint8_t>(c.stored)});
        EXPECT_EQ(writes(), want);
        EXPECT_EQ(arg_after(0), c.state);
    }
}

// --- poll sites -----------------------------------------------------------------

struct Sites {
    const char* program;
    uint32_t warm[3], wave, detect, dispatch;
};

const Sites kSites[] = {
    {"epilog", {0x07799, 0x077D3, 0x077E9}, 0x078EA, 0x08409, 0x07F07},
    {"menu", {0x065D5, 0x0660F, 0x06625}, 0x06726, 0x07245, 0x06D43},
    {"prolog", {0x08CE3, 0x08D1D, 0x08D33}, 0x08E34, 0x09953, 0x09451},
    {"sel", {0x084C9, 0x08503, 0x08519}, 0x0861A, 0x09139, 0x08C37},
    {"stg1", {0x0FCF3, 0x0FD2D, 0x0FD43}, 0x0FE44, 0x10963, 0x10461},
    {"stg2", {0x10DD5, 0x10E0F, 0x10E25}, 0x10F26, 0x11A45, 0x11543},
    {"stg3", {0x101F5, 0x1022F, 0x10245}, 0x10346, 0x10E65, 0x10963},
    {"stg4", {0x0FEB5, 0x0FEEF, 0x0FF05}, 0x10006, 0x10B25, 0x10623},
    {"stg5", {0x0E575, 0x0E5AF, 0x0E5C5}, 0x0E6C6, 0x0F1E5, 0x0ECE3},
};

class PollSites : public AdlTest, public ::testing::WithParamInterface<Sites> {};

TEST_P(PollSites, EveryPassPolls) {
    const Sites& s = GetParam();
    start(s.program);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;

    run(ADL_WARM_INIT);
    std::vector<uint32_t> want;
    want.insert(want.end(), 245, s.warm[0]);
    want.insert(want.end(), 9, s.warm[1]);
    want.insert(want.end(), 11, s.warm[2]);
    want.insert(want.end(), 18, s.wave);
    EXPECT_EQ(poll.loop_ids, want);

    poll.loop_ids.clear();
    run(ADL_DETECT);
    EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>(200, s.detect));

    poll.loop_ids.clear();
    run(ADL_SLOT_WRITE_PARAM, {0, 3});
    EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>{s.dispatch});
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, PollSites, ::testing::ValuesIn(kSites),
                         [](const auto& info) { return std::string(info.param.program); });

// An interrupt delivered at a warm-start poll runs between two chip writes.
TEST_F(Init, InterruptBetweenTwoClears) {
    start();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    poll.at(10, [](CpuRegs*, uint32_t) {
        port_out8(kPort, 0xB0);
        port_out8(kPort + 1, 0x20);
    });
    clear();
    run(ADL_WARM_INIT);
    ASSERT_GT(writes().size(), 10u);
    EXPECT_EQ(writes()[8], (Write{0x09, 0x00}));
    EXPECT_EQ(writes()[9], (Write{0xB0, 0x20}));
    EXPECT_EQ(writes()[10], (Write{0x0A, 0x00}));
}

}  // namespace
}  // namespace adltest
