// The chip routines beneath the AdLib driver: one register write through
// the port emulation, and a voice's frequency from note, bend and range,
// down to the real FM chip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/audio.h"
#include "tests/game/music_adlib/adlib_fixture.h"

namespace adlibtest {
namespace {

using qxtest::AudioLog;
using qxtest::PortAccess;
using qxtest::PortLog;
using qxtest::ScriptedPoll;

class OplWrite : public AdlibTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OplWrite, FortyThreeAccessesInOrderAndOneChipWrite) {
    use_program(GetParam());
    ds().set(opl->driver->adl_port, 0x0388);
    AudioLog audio;
    audio.status = 0x1F;
    PortLog ports;
    ScriptedPoll poll;
    rt_poll_countdown = 1;  // any backward branch would poll at once
    r.BX = 0x1111, r.CX = 0x2222, r.SI = 0x3333, r.DI = 0x4444, r.BP = 0x5555, r.CF = 1;
    const uint16_t sp = r.SP;
    const uint32_t writes = g_mem_writes;

    const auto args = call_with(opl->write_reg.seg, opl->write_reg.off, {0x1B0, 0x1234});

    std::vector<PortAccess> want;
    want.push_back({1, 0x388, 0xB0});
    for (int i = 0; i < 6; ++i) want.push_back({0, 0x388, 0x1F});
    want.push_back({1, 0x389, 0x34});
    for (int i = 0; i < 35; ++i) want.push_back({0, 0x388, 0x1F});
    EXPECT_EQ(ports.all, want);
    EXPECT_EQ(audio.opl, (std::vector<AudioLog::OplWrite>{{0xB0, 0x34}}));
    EXPECT_EQ(r.AX, 0x121F);  // the value's high byte, the last status
    EXPECT_EQ(r.DX, 0x0388);
    EXPECT_EQ(args, (std::vector<uint16_t>{0x1B0, 0x1234}));
    // The saved BP below the return address: the only memory written.
    EXPECT_EQ(g_mem_writes - writes, 2u + 4u + 4u);  // arguments, far call, BP
    EXPECT_EQ(peek16(kDs, static_cast<uint16_t>(sp - 4 - 4 - 2)), 0x5555);
    EXPECT_EQ(r.BP, 0x5555);
    EXPECT_EQ(r.BX, 0x1111);
    EXPECT_EQ(r.CX, 0x2222);
    EXPECT_EQ(r.SI, 0x3333);
    EXPECT_EQ(r.DI, 0x4444);
    EXPECT_EQ(r.DS, kDs);
    // The flags of the decrement back to the base port, carry kept.
    EXPECT_EQ(r.CF, 1);
    EXPECT_EQ(r.ZF, 0);
    EXPECT_EQ(r.SF, 0);
    EXPECT_EQ(r.OF, 0);
    EXPECT_EQ(r.PF, 1);
    EXPECT_EQ(r.AF, 0);
    EXPECT_EQ(poll.count, 0u);
    EXPECT_EQ(rt_poll_countdown, 1);
}

TEST_P(OplWrite, PortZeroBeforeTheDriverStartsWritesNothing) {
    use_program(GetParam());
    AudioLog audio;
    PortLog ports;
    const uint32_t unhandled = g_io.unhandled;
    call_with(opl->write_reg.seg, opl->write_reg.off, {0xA0, 0x55});
    EXPECT_TRUE(audio.opl.empty());
    EXPECT_EQ(ports.all.size(), 43u);
    EXPECT_EQ(ports.all[7], (PortAccess{1, 0x001, 0x55}));
    EXPECT_EQ(g_io.unhandled - unhandled, 43u);
    EXPECT_EQ(r.AX & 0xFF, 0xFF);
    EXPECT_EQ(r.DX, 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, OplWrite, ::testing::ValuesIn(kAllPrograms));

// With the project's audio module behind the ports, the status reads see the
// chip's own timer flags.
TEST_F(AdlibTest, StatusReadsAfterTheTimerStartAreTheRealChipsFlags) {
    ASSERT_GE(audio_init(44100, 0), -1);
    use_program("stg1");
    ds().set(opl->driver->adl_port, 0x0388);
    PortLog ports;
    call_with(opl->write_reg.seg, opl->write_reg.off, {0x04, 0x80});
    EXPECT_EQ(ports.all.back().value, 0x00);
    EXPECT_EQ(r.AX & 0xFF, 0x00);
    ports.all.clear();
    call_with(opl->write_reg.seg, opl->write_reg.off, {0x04, 0x21});
    ASSERT_EQ(ports.all.size(), 43u);
    for (size_t i = 8; i < 43; ++i) EXPECT_EQ(ports.all[i].value, 0xC0) << i;
    EXPECT_EQ(r.AX & 0xFF, 0xC0);
    audio_shutdown();
}

// --- opl_set_frequency ----------------------------------------------------------

// Equal-tempered tables built like the driver's: semitone index s plays MIDI
// note s + 12 in block s / 12 from row s mod 12; the F-number of row, column
// is that of a sixteenth-semitone step in block 0, bit 15 set.
constexpr double kChipRate = 49716.0;
double step_hz(int s, int column) { return 440.0 * std::pow(2.0, (s + 12 - 69 + column / 16.0) / 12.0); }
uint16_t fnum_of(int row, int column) {
    return static_cast<uint16_t>(std::lround(step_hz(row, column) * (1 << 20) / kChipRate));
}
// Row 5, column 0 has bit 15 clear (one block lower).
constexpr int kLowRow = 5;

class Frequency : public AdlibTest {
protected:
    // With spy_writes, opl_write_reg is a spy that records the pushed words.
    void load(const std::string& p, bool spy_writes = true, bool low_row = true) {
        if (spy_writes) spies.at(opl_of(p).write_reg.seg, opl_of(p).write_reg.off);
        use_program(p);
        for (int row = 0; row < 12; ++row) {
            for (int col = 0; col < 16; ++col) {
                uint16_t v = fnum_of(row, col) | 0x8000;
                if (low_row && row == kLowRow && col == 0) v = fnum_of(row, col) * 2;  // bit 15 clear
                ds().set(opl->fnum_table[static_cast<uint16_t>(row * 16 + col)], v);
            }
        }
        for (int s = 0; s < 96; ++s) {
            ds().set(opl->note_block[static_cast<uint16_t>(s)], static_cast<uint8_t>(s / 12));
            ds().set(opl->note_semitone[static_cast<uint16_t>(s)], static_cast<uint8_t>(s % 12));
        }
    }
};

struct FreqCase {
    const char* what;
    uint16_t voice, note, bend, key_on, range;
    uint16_t p;   // expected pitch index
    uint16_t cx;  // expected CX (scaled bend), 0x7777 = unchanged
};

const FreqCase kFreqCases[] = {
    {"centre", 0, 48, 0x2000, 0x20, 0, 768, 0x7777},
    {"centre ignores any range", 3, 48, 0x2000, 0x20, 99, 768, 0x7777},
    {"one semitone up", 0, 48, 0x3000, 0x20, 2, 784, 0x0080},
    {"half a semitone", 0, 48, 0x2800, 0x20, 2, 776, 0x0040},
    {"two semitones down", 0, 48, 0x0000, 0x20, 2, 736, 0xFF00},
    {"top of the bend", 0, 48, 0x3FFF, 0x20, 2, 800, 0x00FF},
    {"half a step rounds up", 0, 48, 0x2100, 0x20, 1, 769, 0x0008},
    {"half a step below rounds up to the note", 0, 48, 0x1F00, 0x20, 1, 768, 0xFFF8},
    {"clamped at the bottom", 0, 0, 0x1000, 0x20, 2, 0, 0xFF80},
    {"clamped at the top", 0, 95, 0x3FFF, 0x20, 12, 1535, 0x00FF},
    {"notes 96 and above", 0, 100, 0x2000, 0x20, 1, 1535, 0x7777},
    {"key-on 0", 0, 48, 0x2000, 0x00, 1, 768, 0x7777},
    {"note high byte ignored", 0, 0x1230, 0x2000, 0x1220, 1, 768, 0x7777},
    {"range 0, bend 0", 0, 48, 0x0000, 0x20, 0, 768, 0xFF00},
    {"range 0, bend 1000h", 0, 48, 0x1000, 0x20, 0, 768, 0xFF80},
    {"range 0, bend 3FFFh", 0, 48, 0x3FFF, 0x20, 0, 768, 0x00FF},
    {"range 13, bend 0", 0, 48, 0x0000, 0x20, 13, 560, 0xFF00},
    {"range 13, bend 1000h", 0, 48, 0x1000, 0x20, 13, 664, 0xFF80},
    {"range 13, bend 3FFFh", 0, 48, 0x3FFF, 0x20, 13, 975, 0x00FF},
    {"bit 15 clear: one block lower", 0, 17, 0x2000, 0x20, 1, 17 * 16, 0x7777},
    {"bit 15 clear in block 0: half the entry", 0, 5, 0x2000, 0x20, 1, 5 * 16, 0x7777},
    {"voice 8", 8, 60, 0x2000, 0x20, 1, 960, 0x7777},
    {"voice word with a high byte", 0x0105, 60, 0x2000, 0x20, 1, 960, 0x7777},
};

TEST_F(Frequency, PitchLookupAndBothRegistersInEveryProgram) {
    for (const char* p : kAllPrograms) {
        SetUp();
        load(p);
        for (const FreqCase& c : kFreqCases) {
            SCOPED_TRACE(std::string(p) + ": " + c.what);
            spies.calls.clear();
            ds().set(opl->driver->adl_pitch_range, c.range);
            ScriptedPoll poll;
            rt_poll_countdown = 1;
            r.CX = 0x7777, r.SI = 0x1357;

            call_with(opl->set_freq.seg, opl->set_freq.off, {c.voice, c.note, c.bend, c.key_on});

            const int s = c.p / 16, col = c.p % 16;
            int block = s / 12;
            uint16_t f = fnum_of(s % 12, col);
            if (s % 12 == kLowRow && col == 0) {
                // The entry without bit 15 holds 2f: one block lower it is the
                // same pitch; below block 0 it is halved back to f.
                if (block > 0) {
                    block -= 1;
                    f = static_cast<uint16_t>(f * 2);
                }
            }
            const uint8_t b0 = static_cast<uint8_t>(block << 2 | (f >> 8 & 3)) + lo(c.key_on);
            ASSERT_EQ(spies.calls.size(), 2u);
            const auto& a0 = spies.calls[0];
            const auto& bb = spies.calls[1];
            EXPECT_EQ(a0.args[0], static_cast<uint8_t>(0xA0 + lo(c.voice)));  // byte sum
            EXPECT_EQ(a0.args[1], f & 0xFF);
            EXPECT_EQ(bb.args[0], static_cast<uint16_t>(0xB0 + c.voice));  // word sum
            EXPECT_EQ(bb.args[1], b0);
            EXPECT_EQ(a0.ret_off, opl->ret_a0);
            EXPECT_EQ(bb.ret_off, opl->ret_b0);
            EXPECT_EQ(a0.caller_cs, seg_rel(opl->set_freq.seg));
            EXPECT_EQ(r.AX, b0);
            EXPECT_EQ(r.DI, s);
            EXPECT_EQ(r.BX, block * 4);
            EXPECT_EQ(r.CX, c.cx);
            EXPECT_EQ(r.SI, 0x1357);
            EXPECT_EQ(poll.count, 0u);
        }
    }
}

// --- the real chip -------------------------------------------------------------------

// Frequency of the left channel by its rising zero crossings.
double measured_hz(const std::vector<int16_t>& s, int rate, int skip_frames) {
    int first = -1, last = -1, n = 0;
    for (size_t i = static_cast<size_t>(skip_frames) + 1; 2 * i < s.size(); ++i) {
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++n;
        }
    }
    if (n < 2) return 0;
    return (n - 1) * static_cast<double>(rate) / (last - first);
}

TEST_F(Frequency, TunedVoiceSoundsAtTheTablesPitchOnTheRealChip) {
    ASSERT_GE(audio_init(44100, 0), -1);
    audio_set_master_volume(100);
    audio_set_music_volume(100);
    load("stg3", false, false);
    ds().set(opl->driver->adl_port, 0x0388);
    // Voice 0 as a sine: modulator silent, carrier loud and sustained.
    const std::pair<int, int> setup[] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00},
                                         {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F},
                                         {0xC0, 0x01}, {0xE0, 0x00}, {0xE3, 0x00}};
    for (auto [reg, value] : setup) audio_opl_write(reg, static_cast<uint8_t>(value));

    const int rate = audio_sample_rate();
    struct Tune {
        uint16_t bend, range;
        double hz;
    } tunes[] = {{0x2000, 0, step_hz(45, 0)}, {0x3000, 2, step_hz(46, 0)}};
    for (const Tune& t : tunes) {
        ds().set(opl->driver->adl_pitch_range, t.range);
        call_with(opl->set_freq.seg, opl->set_freq.off, {0, 45, t.bend, 0x20});
        std::vector<int16_t> out(static_cast<size_t>(rate) * 2);
        audio_render(out.data(), static_cast<uint32_t>(rate));
        const double hz = measured_hz(out, rate, rate / 10);
        EXPECT_NEAR(hz, t.hz, t.hz * 0.005) << "bend " << t.bend;
    }
    audio_shutdown();
}

}  // namespace
}  // namespace adlibtest
