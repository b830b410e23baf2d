// The MIDI back-end's three event handlers in every program: the words sent
// through the output vector and the offsets pushed with them (a recording
// vector), the same bytes through the real mpu_write_data and port 330h
// (the recording audio side), and what the synthesizer's parser makes of
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/music_midi/midi_fixture.h"

namespace miditest {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

constexpr uint16_t kAt = 0x0200;  // where the event's bytes start

class Events : public MidiTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The handler at `entry` on the event at kAt, status `status`; sent
    // through the recording vector. Gives the words sent.
    Words run(uint16_t entry, uint16_t status, const Bytes& event, uint16_t at = kAt) {
        place_event(at, event);
        spies.calls.clear();
        mark_registers();
        const auto args = call_with(mid->seg, entry, {status});
        EXPECT_EQ(args, (Words{status}));
        expect_registers_kept();
        return sent_words();
    }
    // The same through mpu_write_data and port 330h: the bytes that reach
    // the MIDI sink.
    Bytes run_to_port(uint16_t entry, uint16_t status, const Bytes& event, uint16_t at = kAt) {
        vector_to_mpu();
        qxtest::AudioLog audio;
        place_event(at, event);
        call_with(mid->seg, entry, {status});
        set_vectors(FarPtr{kSinkOff, seg_rel(kSinkSeg)});
        return audio.midi;
    }
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, Events, ::testing::ValuesIn(kAllPrograms));

// --- channel events ---------------------------------------------------------------

enum Ret { kStatus, kOne, kFirst, kFaded, kSecond };

struct ChannelCase {
    const char* name;
    uint8_t status;
    Bytes data;
    uint8_t fade_on, cut;
    Words sent;
    std::vector<Ret> rets;
    uint16_t advance;
    int dispatch_polls;
};

const ChannelCase kChannelCases[] = {
    {"note on", 0x90, {0x3C, 0x64}, 0, 0x1E, {0x90, 0x3C, 0x64}, {kStatus, kFirst, kSecond}, 2, 1},
    {"note on, fading", 0x90, {0x3C, 0x64}, 1, 0x1E, {0x90, 0x3C, 0x46}, {kStatus, kFirst, kFaded}, 2, 1},
    {"velocity below the cut", 0x95, {0x3C, 0x10}, 1, 0x1E, {0x95, 0x3C, 0x00}, {kStatus, kFirst, kFaded}, 2, 1},
    {"velocity 0", 0x90, {0x3C, 0x00}, 1, 0x1E, {0x90, 0x3C, 0x00}, {kStatus, kFirst, kFaded}, 2, 1},
    {"velocity equal to the cut", 0x9F, {0x3C, 0x7F}, 1, 0x7F, {0x9F, 0x3C, 0x00}, {kStatus, kFirst, kFaded}, 2, 1},
    {"cut 0", 0x90, {0x3C, 0x64}, 1, 0x00, {0x90, 0x3C, 0x64}, {kStatus, kFirst, kFaded}, 2, 1},
    {"fade switch any non-zero", 0x90, {0x3C, 0x64}, 0x80, 0x04, {0x90, 0x3C, 0x60}, {kStatus, kFirst, kFaded}, 2, 1},
    {"note off, fading", 0x80, {0x3C, 0x40}, 1, 0x1E, {0x80, 0x3C, 0x40}, {kStatus, kFirst, kSecond}, 2, 1},
    {"key pressure, fading", 0xA2, {0x3C, 0x40}, 1, 0x1E, {0xA2, 0x3C, 0x40}, {kStatus, kFirst, kSecond}, 2, 1},
    {"control change, fading", 0xB3, {0x07, 0x7F}, 1, 0x1E, {0xB3, 0x07, 0x7F}, {kStatus, kFirst, kSecond}, 2, 1},
    {"program change, fading", 0xC1, {0x05}, 1, 0x1E, {0xC1, 0x05}, {kStatus, kOne}, 1, 1},
    {"channel pressure, fading", 0xD0, {0x40}, 1, 0x1E, {0xD0, 0x40}, {kStatus, kOne}, 1, 1},
    {"pitch bend, fading", 0xE0, {0x00, 0x40}, 1, 0x1E, {0xE0, 0x00, 0x40}, {kStatus, kFirst, kSecond}, 2, 1},
    {"data bytes not masked", 0x90, {0x83, 0x91}, 0, 0, {0x90, 0x83, 0x91}, {kStatus, kFirst, kSecond}, 2, 1},
    {"system message", 0xF2, {0x11, 0x22}, 1, 0x1E, {0xF2}, {kStatus}, 0, 0},
    {"system message FE", 0xFE, {0x11, 0x22}, 0, 0, {0xFE}, {kStatus}, 0, 0},
};

TEST_P(Events, ChannelEvents) {
    use_program(GetParam());
    vector_to_sink();
    const MidCopy& k = *mid;
    const uint16_t ret_of[] = {k.ret_ch_status, k.ret_ch_one, k.ret_ch_first, k.ret_ch_faded, k.ret_ch_second};
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.name);
        set_fade(c.fade_on, c.cut);
        rt_poll_countdown = 100;
        Bytes event = c.data;
        event.push_back(0x55);  // the next delta time
        EXPECT_EQ(run(k.channel_event, c.status, event), c.sent);
        Words rets;
        for (Ret x : c.rets) rets.push_back(ret_of[x]);
        EXPECT_EQ(sent_rets(), rets);
        for (const auto& call : spies.calls) EXPECT_EQ(call.caller_cs, seg_rel(k.seg));
        EXPECT_EQ(position(), kAt + c.advance);
        EXPECT_EQ(rt_poll_countdown, 100 - c.dispatch_polls);
        // Nothing of the driver's fade changes.
        EXPECT_EQ(far().get(k.ch_velocity_cut.field), c.cut);
        EXPECT_EQ(MusicRef(kFade).get(k.ch_velocity_cut_on.field), c.fade_on);

        Bytes bytes;
        for (uint16_t w : c.sent) bytes.push_back(static_cast<uint8_t>(w));
        EXPECT_EQ(run_to_port(k.channel_event, c.status, event), bytes);
    }
}

// The dispatch polls before any data byte is read: a poll that moves the
// position shows the move in the bytes sent.
TEST_P(Events, ChannelDispatchPollsBeforeTheData) {
    use_program(GetParam());
    vector_to_sink();
    qxtest::ScriptedPoll poll;
    poll.at(1, [this](CpuRegs*, uint32_t) {
        EXPECT_EQ(sent_words(), (Words{0x90}));
        set_position(kAt + 2);
    });
    rt_poll_countdown = 1;
    EXPECT_EQ(run(mid->channel_event, 0x90, {0x3C, 0x64, 0x40, 0x50}), (Words{0x90, 0x40, 0x50}));
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{mid->poll_ch_dispatch}));
    EXPECT_EQ(position(), kAt + 4);
}

// The frame words of the two builds: the kind in SI or at BP-2, the second
// data byte or the cut at BP-6, the lowered velocity in the byte at BP-4.
TEST_P(Events, ChannelFrameWords) {
    use_program(GetParam());
    vector_to_sink();
    set_fade(0, 0x10);
    const uint16_t sp = static_cast<uint16_t>(r.SP - 2);
    for (uint16_t a = static_cast<uint16_t>(sp - 64); a != sp; ++a) poke8(r.SS, a, 0xEE);
    run(mid->channel_event, 0x93, {0x3C, 0x50});
    const uint16_t bp = static_cast<uint16_t>(sp - 6);
    const bool e = mid->separate_build;
    EXPECT_EQ(peek16(r.SS, static_cast<uint16_t>(bp - 2)), e ? 0x0001 : 0xEEEE);
    EXPECT_EQ(peek8(r.SS, static_cast<uint16_t>(bp - 4)), 0x40);
    EXPECT_EQ(peek8(r.SS, static_cast<uint16_t>(bp - 3)), 0xEE);
    EXPECT_EQ(peek16(r.SS, static_cast<uint16_t>(bp - 6)), e ? 0x0010 : 0x0050);
}

// The ending program's build reaches the first data byte of a two-byte
// event through a data-group word of its own.
TEST_P(Events, ChannelFirstDataByteThroughItsWord) {
    use_program(GetParam());
    const MidCopy& k = *mid;
    if (k.ch_track_cursor_first.word.off == k.ch_track_cursor.word.off) {
        GTEST_SKIP() << "one word for every access";
    }
    vector_to_sink();
    constexpr uint16_t kOther = 0x5800;
    ds().set(k.ch_track_cursor_first.word, kOther);
    MusicRef(kOther).set(k.ch_track_cursor_first.field, FarPtr{kPositionField, kOther});
    poke16(kOther, kPositionField, 0x0300);
    poke16(kOther, kPositionField + 2, kImage);
    poke8(kImage, 0x0300, 0x11);
    EXPECT_EQ(run(k.channel_event, 0x90, {0x3C, 0x64}), (Words{0x90, 0x11, 0x64}));
    EXPECT_EQ(position(), kAt + 2);
    EXPECT_EQ(peek16(kOther, kPositionField), 0x0300);
}

// Offsets are 16-bit: data bytes at FFFFh and 0000h of the same segment.
TEST_P(Events, ChannelDataWrapInTheSegment) {
    use_program(GetParam());
    vector_to_sink();
    poke8(kImage, 0x0000, 0x64);
    EXPECT_EQ(run(mid->channel_event, 0x90, {0x3C}, 0xFFFF), (Words{0x90, 0x3C, 0x64}));
    EXPECT_EQ(position(), 0x0001);
    EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
}

// --- meta events ----------------------------------------------------------------------

TEST_P(Events, EndOfTrack) {
    use_program(GetParam());
    vector_to_sink();
    poke8(kFar, kStatusByte, 0xFF);
    EXPECT_EQ(run(mid->meta_event, 0xFF, {0x2F, 0x00}, kAt + 1), Words{});
    EXPECT_EQ(peek8(kFar, kStatusByte), 0x2F);
    EXPECT_EQ(position(), kAt);        // onto the FFh
    EXPECT_TRUE(spies.calls.empty());  // nothing sent, the length not read (menu: its spy)
}

// The tempo: three bytes after a length byte that is skipped unread, handed
// with the division to smf_apply_tempo.
struct TempoCase {
    const char* name;
    Bytes event;
    uint16_t at;
    uint32_t tempo;
    uint16_t end;
};

TEST_P(Events, Tempo) {
    const MidCopy& k = mid_of(GetParam());
    spies.at(k.seg, k.smf_apply_tempo);
    // The C runtime's long shift, as a spy that shifts.
    std::vector<uint16_t> shifts;
    spies.at(k.crt.seg, k.crt.lshl, [&shifts](CpuRegs* rr) {
        shifts.push_back(rr->CX);
        const uint32_t v = (uint32_t{rr->DX} << 16 | rr->AX) << (rr->CX & 0xFF);
        rr->AX = static_cast<uint16_t>(v);
        rr->DX = static_cast<uint16_t>(v >> 16);
        rr->CX = 0;
    });
    use_program(GetParam());
    vector_to_sink();
    far().set(k.meta.division.field, 96);
    const TempoCase cases[] = {
        {"500000", {0x51, 0x03, 0x07, 0xA1, 0x20, 0x00}, kAt, 0x0007A120, kAt + 5},
        {"no carries", {0x51, 0x03, 0xFF, 0xFF, 0xFF}, kAt, 0x00FFFFFF, kAt + 5},
        {"length byte not read", {0x51, 0x04, 0x01, 0x02, 0x03, 0x04}, kAt, 0x00010203, kAt + 5},
        {"wraps", {0x51, 0x03}, 0xFFFE, 0x00112233, 0x0003},
    };
    poke_bytes(kImage, 0x0000, {0x11, 0x22, 0x33});
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(c.name);
        shifts.clear();
        EXPECT_EQ(run(k.meta_event, 0xFF, c.event, c.at), Words{});
        EXPECT_EQ(shifts, (Words{8, 8}));
        ASSERT_EQ(spies.calls.size(), 3u);
        EXPECT_EQ(spies.calls[0].ret_off, k.meta.ret_lshl_1);
        EXPECT_EQ(spies.calls[1].ret_off, k.meta.ret_lshl_2);
        const auto& call = spies.calls[2];
        EXPECT_EQ(call.args[0], 96);
        EXPECT_EQ(call.args[1], static_cast<uint16_t>(c.tempo));
        EXPECT_EQ(call.args[2], static_cast<uint16_t>(c.tempo >> 16));
        EXPECT_EQ(call.ret_off, k.meta.ret_tempo);
        EXPECT_EQ(call.caller_cs, seg_rel(k.seg));
        // The last byte was added from CX, which still holds it.
        EXPECT_EQ(call.regs.CX, c.tempo & 0xFF);
        EXPECT_EQ(position(), c.end);
        EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
    }
}

// Through the program's own smf_apply_tempo, to the music timer.
TEST_P(Events, TempoReachesTheTimer) {
    const SmfCopy* smf = smf_of(GetParam());
    if (!smf) GTEST_SKIP() << "the menu has no song parser of its own";
    spies.at(smf->timer_seg, smf->mtmr_set_rate);
    use_program(GetParam());
    vector_to_sink();
    far().set(mid->meta.division.field, 96);
    EXPECT_EQ(run(mid->meta_event, 0xFF, {0x51, 0x03, 0x07, 0xA1, 0x20}), Words{});
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].args[0], 6218);  // (500000 / 1000) * 1194 / 96
}

// Other types go on as FFh, type and data; the length is not sent.
struct MetaCase {
    const char* name;
    Bytes event;    // from the type byte
    size_t header;  // type and length bytes
    uint16_t advance;
};

TEST_P(Events, OtherMetaEventsPassOn) {
    use_program(GetParam());
    vector_to_sink();
    Bytes long_text{0x7F, 0x81, 0x00};
    for (int i = 0; i < 128; ++i) long_text.push_back(static_cast<uint8_t>(i));
    const MetaCase cases[] = {
        {"track name", {0x03, 0x05, 'T', 'i', 't', 'l', 'e'}, 2, 7},
        {"time signature", {0x58, 0x04, 0x04, 0x02, 0x18, 0x08}, 2, 6},
        {"empty text", {0x01, 0x00}, 2, 2},
        {"two length bytes", long_text, 3, 131},
    };
    for (const MetaCase& c : cases) {
        SCOPED_TRACE(c.name);
        rt_poll_countdown = 1000;
        Bytes event = c.event;
        event.push_back(0x00);  // the next delta time
        const Words sent = run(mid->meta_event, 0x00FF, event);
        Words expected{0xFF, c.event[0]};
        for (size_t i = c.header; i < c.event.size(); ++i) expected.push_back(c.event[i]);
        EXPECT_EQ(sent, expected);
        const size_t data = c.event.size() - c.header;
        Words rets{mid->ret_meta_status, mid->ret_meta_type};
        rets.insert(rets.end(), data, mid->ret_meta_data);
        EXPECT_EQ(sent_rets(), rets);
        EXPECT_EQ(position(), kAt + c.advance);
        EXPECT_EQ(rt_poll_countdown, 1000 - static_cast<int>(data));
        EXPECT_EQ(r.AX, static_cast<uint16_t>(data));
        EXPECT_EQ(r.DX, 0);
    }
}

// The data loop's two backward jumps: the high words equal, the low word
// below.
TEST_P(Events, MetaDataLoopPollsAtItsSite) {
    use_program(GetParam());
    vector_to_sink();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(mid->meta_event, 0xFF, {0x06, 0x02, 'a', 'b'});
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{mid->poll_meta[1], mid->poll_meta[1]}));
}

// The first byte sent is the argument's low byte; data that cross FFFFh are
// read from 0000h of the same segment.
TEST_P(Events, MetaDataWrapInTheSegment) {
    use_program(GetParam());
    vector_to_sink();
    poke_bytes(kImage, 0x0000, {0x33, 0x44});
    EXPECT_EQ(run(mid->meta_event, 0x12FF, {0x05, 0x04, 0x11, 0x22}, 0xFFFC),
              (Words{0xFF, 0x05, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(position(), 0x0002);
    EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
}

// The parser takes FFh as a reset: a track name between two notes plays as
// nothing, not as notes under the running status.
TEST_P(Events, TrackNameIsNotPlayed) {
    use_program(GetParam());
    Bytes stream = run_to_port(mid->channel_event, 0x90, {0x3C, 0x64});
    const Bytes name = run_to_port(mid->meta_event, 0xFF, {0x03, 0x04, 0x40, 0x41, 0x42, 0x43});
    EXPECT_EQ(name, (Bytes{0xFF, 0x03, 0x40, 0x41, 0x42, 0x43}));
    stream.insert(stream.end(), name.begin(), name.end());
    const Bytes note = run_to_port(mid->channel_event, 0x91, {0x40, 0x50});
    stream.insert(stream.end(), note.begin(), note.end());
    EXPECT_EQ(parse_midi(stream), (std::vector<std::vector<int>>{{0x90, 0, 0x3C, 0x64}, {0x90, 1, 0x40, 0x50}}));
}

// --- SysEx events ----------------------------------------------------------------------

struct SysexCase {
    const char* name;
    uint16_t status;
    Bytes event;  // from the size
    size_t size_bytes;
    uint32_t size;
    uint16_t advance;
};

TEST_P(Events, SysexEvents) {
    use_program(GetParam());
    vector_to_sink();
    Bytes long_data{0x81, 0x00};
    for (int i = 0; i < 128; ++i) long_data.push_back(static_cast<uint8_t>(0x10 + i % 64));
    const SysexCase cases[] = {
        {"F0", 0xF0, {0x03, 0x7E, 0x7F, 0xF7}, 1, 3, 4},
        {"F7", 0xF7, {0x03, 0x7E, 0x7F, 0xF7}, 1, 3, 4},
        {"size 0", 0xF0, {0x00}, 1, 0, 1},
        {"two size bytes", 0xF0, long_data, 2, 128, 130},
    };
    for (const SysexCase& c : cases) {
        SCOPED_TRACE(c.name);
        rt_poll_countdown = 1000;
        const Words sent = run(mid->sysex_event, c.status, c.event);
        Words expected{c.status};
        for (size_t i = c.size_bytes; i < c.event.size(); ++i) expected.push_back(c.event[i]);
        EXPECT_EQ(sent, expected);
        Words rets{mid->ret_sx_status};
        rets.insert(rets.end(), c.size, mid->ret_sx_data);
        EXPECT_EQ(sent_rets(), rets);
        EXPECT_EQ(position(), kAt + c.advance);
        EXPECT_EQ(rt_poll_countdown, 1000 - static_cast<int>(c.size));
        EXPECT_EQ(r.AX, static_cast<uint16_t>(c.size));
        EXPECT_EQ(r.DX, 0);
    }
}

// A size of 10000h or more sends the data from the start again; the
// position moves on by the size's low word.
TEST_P(Events, SysexLongerThanASegmentRepeats) {
    use_program(GetParam());
    vector_to_sink();
    Bytes event{0x84, 0x80, 0x01};  // 65537
    for (int i = 0; i < 0x10000 - 0x0300; ++i) event.push_back(static_cast<uint8_t>(i * 7));
    place_event(0x0300 - 3, event);
    const Words sent = run(mid->sysex_event, 0xF0, event, 0x0300 - 3);
    ASSERT_EQ(sent.size(), 65538u);
    EXPECT_EQ(sent[0], 0xF0);
    for (uint32_t i = 0; i < 0x10000; i += 0x1111) {
        EXPECT_EQ(sent[1 + i], peek8(kImage, static_cast<uint16_t>(0x0300 + i)));
    }
    EXPECT_EQ(sent[65537], sent[1]);
    EXPECT_EQ(position(), 0x0301);
    EXPECT_EQ(r.DX, 1);
}

// A size with bit 31 set counts as negative: the status alone.
TEST_P(Events, SysexNegativeSizeSendsTheStatusAlone) {
    use_program(GetParam());
    vector_to_sink();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    EXPECT_EQ(run(mid->sysex_event, 0xF0, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}), (Words{0xF0}));
    EXPECT_EQ(r.AX, 0xFFFF);
    EXPECT_EQ(r.DX, 0xFFFF);
    EXPECT_EQ(position(), kAt + 5 + 0xFFFF - 0x10000);  // after the size, then + FFFFh
    // The size's own reading may poll; the data loop does not run.
    for (uint32_t id : poll.loop_ids) {
        EXPECT_NE(id, mid->poll_sx[0]);
        EXPECT_NE(id, mid->poll_sx[1]);
    }
}

TEST_P(Events, SysexDataWrapInTheSegment) {
    use_program(GetParam());
    vector_to_sink();
    poke_bytes(kImage, 0x0000, {0x03, 0x04});
    EXPECT_EQ(run(mid->sysex_event, 0xF0, {0x04, 0x01, 0x02}, 0xFFFD), (Words{0xF0, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(position(), 0x0002);
    EXPECT_EQ(peek16(kFar, kPositionField + 2), kImage);
}

TEST_P(Events, SysexLoopPollsAtItsSite) {
    use_program(GetParam());
    vector_to_sink();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    run(mid->sysex_event, 0xF0, {0x02, 0x41, 0xF7});
    EXPECT_EQ(poll.loop_ids, (std::vector<uint32_t>{mid->poll_sx[1], mid->poll_sx[1]}));
}

// The offset pushed with the size's read.
TEST_P(Events, SysexReadsItsSizeThroughTheParser) {
    const MidCopy& k = mid_of(GetParam());
    spies.at(k.seg, k.smf_read_varlen, [](CpuRegs* rr) { rr->AX = 0, rr->DX = 0; });
    use_program(GetParam());
    vector_to_sink();
    run(k.sysex_event, 0xF0, {0x00});
    ASSERT_FALSE(spies.calls.empty());
    EXPECT_EQ(spies.calls[0].ret_off, k.ret_sx_varlen);
    EXPECT_EQ(spies.calls[0].caller_cs, seg_rel(k.seg));
}

// Through the port and the parser: the message without F0h and F7h.
TEST_P(Events, SysexReachesTheSynthesizer) {
    use_program(GetParam());
    const Bytes bytes = run_to_port(mid->sysex_event, 0xF0, {0x05, 0x41, 0x10, 0x42, 0x12, 0xF7});
    EXPECT_EQ(bytes, (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}));
    EXPECT_EQ(parse_midi(bytes), (std::vector<std::vector<int>>{{0xF0, 0x41, 0x10, 0x42, 0x12}}));
}

}  // namespace
}  // namespace miditest
