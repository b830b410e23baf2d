// The speaker back-end's note pitch and channel events, the stage programs'
// effect notes, and where every copy is registered.
#include <cmath>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "host/ports.h"
#include "tests/game/music_seq/seq_fixture.h"

namespace seqtest {
namespace {

// An equal-tempered octave from middle C, as the game's table holds one.
uint16_t T(int i) { return static_cast<uint16_t>(std::lround(261.63 * std::pow(2.0, i / 12.0))); }
uint16_t down(uint16_t f, uint16_t g, uint32_t amount) {  // f toward a lower g by amount / 8192
    return static_cast<uint16_t>(f - (((f - g) * amount) >> 13));
}

class Speaker : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.spk_tone.seg, c.spk_tone.off);
        spies.at(c.spk_off.seg, c.spk_off.off);
        spies.at(c.adl_set_voice_pitch.seg, c.adl_set_voice_pitch.off);
        more_spies(c);
        use_program(GetParam());
        for (int i = 0; i < 12; ++i) ds().set(s->speaker_note_table[static_cast<uint16_t>(i)], T(i));
        for (uint16_t ch = 0; ch < 11; ++ch) set_bend(ch, kBendCentre);
        set_range(0);
    }
    virtual void more_spies(const SeqCopy&) {}
    void set_bend(uint16_t ch, uint16_t v) { poke16(data_seg(), static_cast<uint16_t>(s->voice_bend.off + 2 * ch), v); }
    void set_range(uint16_t v) { poke16(kDs, s->bend_range.off, v); }
};

struct NoteCase {
    uint16_t channel, note, velocity, bend, range;
    uint16_t tone;  // the frequency handed to spk_tone; unused for velocity 0
};

TEST_P(Speaker, NotePitch) {
    const std::vector<NoteCase> cases = {
        {0, 69, 64, kBendCentre, 0, T(9)},
        {0, 45, 64, kBendCentre, 0, static_cast<uint16_t>(T(9) >> 2)},
        {0, 105, 64, kBendCentre, 0, static_cast<uint16_t>(T(9) << 3)},
        {0, 60, 64, kBendCentre, 0, T(0)},
        {0, 72, 64, kBendCentre, 0, static_cast<uint16_t>(T(0) << 1)},
        {0, 59, 64, kBendCentre, 0, static_cast<uint16_t>(T(11) >> 1)},
        {0, 127, 64, kBendCentre, 0, static_cast<uint16_t>(T(7) << 5)},
        {0, 0, 64, kBendCentre, 0, 0},
        {0, 11, 127, 0, 2, 0},
        {3, 5, 127, 0x3FFF, 2, 0},
        {1, 62, 64, 0, 2, T(0)},                               // C below D
        {1, 60, 64, 0, 2, static_cast<uint16_t>(T(10) >> 1)},  // A sharp below C, halved
        {1, 62, 64, 0x1000, 2, down(T(2), T(0), 0x1000)},
        {1, 62, 64, 0x3FFF, 2, static_cast<uint16_t>(T(4) - 1)},
        {1, 71, 64, 0x3FFF, 2, static_cast<uint16_t>(2 * T(1) - 1)},  // C sharp above B, doubled
        {1, 62, 64, 0x1FFF, 2, T(2)},
        {1, 62, 64, 0, 0, T(2)},
        {1, 62, 64, 0, 12, T(2)},
        {1, 50, 64, 0, 2, static_cast<uint16_t>(T(0) >> 1)},  // bent, then the octave
        {9, 69, 64, 0, 2, T(9)},                              // no bend word: unbent
        {10, 69, 64, 0, 2, T(9)},
    };
    const SeqCopy& c = *k;
    for (const NoteCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "ch " << t.channel << " note " << t.note << " bend " << t.bend << " range "
                                        << t.range);
        spies.calls.clear();
        set_bend(t.channel, t.bend);
        if (t.channel >= 9) {
            set_bend(9, 0);
            set_bend(10, 0);
        }
        set_range(t.range);
        push_args({t.channel, t.note, t.velocity});
        call_seq(c.note);
        const auto tone = calls_at(c.spk_tone);
        ASSERT_EQ(tone.size(), 1u);
        EXPECT_EQ(tone[0].args[0], t.tone);
        EXPECT_EQ(tone[0].ret_off, c.ret_note_tone);
        EXPECT_TRUE(calls_at(c.spk_off).empty());
        set_bend(t.channel, kBendCentre);
    }
}

TEST_P(Speaker, VelocityZeroOnlySwitchesOff) {
    push_args({0, 69, 0});
    call_seq(k->note);
    EXPECT_TRUE(calls_at(k->spk_tone).empty());
    const auto off = calls_at(k->spk_off);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].ret_off, k->ret_note_off);
}

struct ChannelCase {
    uint8_t status, b0, b1;
    int offs;                     // spk_off calls
    std::vector<uint16_t> note;   // mspk_note arguments, or empty
    std::vector<uint16_t> pitch;  // adl_set_voice_pitch arguments, or empty
    uint16_t advance;
    int polls;
};

class Channel : public Speaker {
protected:
    void more_spies(const SeqCopy& c) override { spies.at(c.seg, c.note); }
    void SetUp() override {
        Speaker::SetUp();
        const uint16_t lengths[8] = {2, 2, 2, 2, 1, 1, 2, 5};
        for (uint16_t i = 0; i < 8; ++i) ds().set(s->speaker_event_lengths[i], lengths[i]);
        far().set(s->track_cursor, FarPtr{s->track_position[2].off, data_seg()});
    }
    void at_position(uint16_t off, uint8_t b0, uint8_t b1) {
        poke8(kImageSeg, off, b0);
        poke8(kImageSeg, static_cast<uint16_t>(off + 1), b1);
        far().set(s->track_position[2], FarPtr{off, kImageSeg});
    }
};

TEST_P(Channel, Events) {
    std::vector<ChannelCase> cases;
    for (uint8_t ch = 0; ch <= 10; ++ch) {
        cases.push_back({static_cast<uint8_t>(0x80 | ch), 0x3C, 0x40, 1, {}, {}, 2, 1});
    }
    cases.push_back({0x92, 0x45, 0x40, 0, {2, 0x45, 0x40}, {}, 2, 1});
    cases.push_back({0x9A, 0x45, 0x00, 0, {10, 0x45, 0}, {}, 2, 1});
    cases.push_back({0xE0, 0x00, 0x40, 0, {}, {0, 0x2000}, 2, 1});
    cases.push_back({0xE3, 0x7F, 0x7F, 0, {}, {3, 0x3FFF}, 2, 1});
    for (uint8_t ch = 11; ch <= 15; ++ch) {
        cases.push_back({static_cast<uint8_t>(0x90 | ch), 0x45, 0x40, 0, {}, {}, 2, 0});
        cases.push_back({static_cast<uint8_t>(0x80 | ch), 0x45, 0x40, 0, {}, {}, 2, 0});
    }
    cases.push_back({0xA0, 0x45, 0x40, 0, {}, {}, 2, 0});
    cases.push_back({0xB1, 0x07, 0x40, 0, {}, {}, 2, 0});
    cases.push_back({0xC1, 0x07, 0x40, 0, {}, {}, 1, 0});
    cases.push_back({0xD1, 0x07, 0x40, 0, {}, {}, 1, 0});
    cases.push_back({0xF1, 0x07, 0x40, 0, {}, {}, 5, 0});  // the word after the seven
    for (const ChannelCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "status " << std::hex << int{t.status});
        spies.calls.clear();
        at_position(0x0100, t.b0, t.b1);
        rt_poll_countdown = 1000;
        push_args({t.status});
        call_seq(k->channel_event);
        EXPECT_EQ(1000 - rt_poll_countdown, t.polls);
        EXPECT_EQ(r.AX, t.advance);
        EXPECT_EQ(far().get(s->track_position[2]), (FarPtr{static_cast<uint16_t>(0x0100 + t.advance), kImageSeg}));
        EXPECT_EQ(static_cast<int>(calls_at(k->spk_off).size()), t.offs);
        const auto note = calls_at(FarAddr{k->seg, k->note});
        ASSERT_EQ(note.size(), t.note.empty() ? 0u : 1u);
        if (!t.note.empty()) {
            EXPECT_EQ((std::vector<uint16_t>(note[0].args.begin(), note[0].args.begin() + 3)), t.note);
            EXPECT_EQ(note[0].ret_off, k->ret_ch_note);
        }
        const auto pitch = calls_at(k->adl_set_voice_pitch);
        ASSERT_EQ(pitch.size(), t.pitch.empty() ? 0u : 1u);
        if (!t.pitch.empty()) {
            EXPECT_EQ((std::vector<uint16_t>(pitch[0].args.begin(), pitch[0].args.begin() + 2)), t.pitch);
            EXPECT_EQ(pitch[0].ret_off, k->ret_ch_pitch);
        }
    }
    // A note whose data end at the segment's end: the offset wraps.
    spies.calls.clear();
    poke8(kImageSeg, 0xFFFF, 0x40);
    poke8(kImageSeg, 0x0000, 0x33);
    far().set(s->track_position[2], FarPtr{0xFFFF, kImageSeg});
    push_args({0x90});
    call_seq(k->channel_event);
    EXPECT_EQ(far().get(s->track_position[2]), (FarPtr{0x0001, kImageSeg}));
    const auto note = calls_at(FarAddr{k->seg, k->note});
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].args[1], 0x40);
    EXPECT_EQ(note[0].args[2], 0x33);
}

// One note through the timer module's own speaker routines: the PIT's
// channel 2 and the speaker gate.
class SpeakerPort : public SeqTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SpeakerPort, NoteReachesThePit) {
    use_program(GetParam());
    for (int i = 0; i < 12; ++i) ds().set(s->speaker_note_table[static_cast<uint16_t>(i)], T(i));
    poke16(data_seg(), s->voice_bend.off, kBendCentre);
    push_args({0, 69, 64});
    call_seq(k->note);
    EXPECT_EQ(g_io.pit_reload[2].load(), 1193180 / T(9));
    EXPECT_EQ(g_io.port_61h.load() & 3, 3);
    push_args({0, 69, 0});
    call_seq(k->note);
    EXPECT_EQ(g_io.port_61h.load() & 3, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, SpeakerPort, ::testing::ValuesIn(kAll));
INSTANTIATE_TEST_SUITE_P(Programs, Speaker, ::testing::ValuesIn(kAll));
INSTANTIATE_TEST_SUITE_P(Programs, Channel, ::testing::ValuesIn(kAll));

}  // namespace
}  // namespace seqtest
