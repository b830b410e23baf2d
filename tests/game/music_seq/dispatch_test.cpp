// The event dispatch and the step between events, each against spies for
// the routines around it.
#include "core/dispatch.h"
#include "tests/game/music_seq/seq_fixture.h"

namespace seqtest {
namespace {

class Dispatch : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<uint16_t> results;  // what the step returns, call by call
    size_t step_calls = 0;
    bool end_song_on_zero = false;

    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.seg, c.track_end, [this](CpuRegs* rr) {
            rr->AX = step_calls < results.size() ? results[step_calls] : 1;
            if (rr->AX == 0 && end_song_on_zero) far().set(s->song_ended, 1);
            ++step_calls;
        });
        if (c.effect_step) spies.at(c.seg, c.sfx_note);
        use_program(GetParam());
        far().set(s->track_cursor, FarPtr{s->track_position[1].off, data_seg()});
        far().set(s->status_cursor, FarPtr{s->track_status[1].off, data_seg()});
        for (uint16_t i = 0; i < 6 && k->effect_step; ++i) ds().set(s->sfx_step[i], kSfxIdle);
    }
    void track_bytes(const std::vector<uint8_t>& bytes, uint8_t stored) {
        poke_bytes(kImageSeg, 0x200, bytes);
        far().set(s->track_position[1], FarPtr{0x200, kImageSeg});
        far().set(s->track_status[1], stored);
    }
};

struct SlotCase {
    std::vector<uint8_t> bytes;
    uint8_t stored;    // the track's status before
    uint8_t status;    // the status handed out and stored
    uint16_t handler;  // the slot's routine
    uint16_t skipped;  // bytes the dispatch stepped over
};

TEST_P(Dispatch, Slots) {
    const std::vector<SlotCase> cases = {
        {{0x3C, 0x40}, 0x92, 0x92, kChannelOff, 0},  // running status
        {{0xF0, 0x01, 0xF7}, 0x90, 0xF0, kSysexOff, 1},   {{0xF7, 0x01, 0x00}, 0x90, 0xF7, kSysexOff, 1},
        {{0xFF, 0x01, 0x00}, 0x90, 0xFF, kMetaOff, 1},    {{0xF5, 0x01, 0x02}, 0x90, 0xF5, kChannelOff, 1},
        {{0x93, 0x3C, 0x40}, 0x80, 0x93, kChannelOff, 1},
    };
    for (const SlotCase& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{t.bytes[0]});
        spies.calls.clear();
        played.clear();
        step_calls = 0;
        results = {9};
        track_bytes(t.bytes, t.stored);
        uint16_t at_handler = 0;
        on_event = [&](uint8_t) {};
        spies.calls.clear();
        call_seq(k->process_events);
        EXPECT_EQ(r.AX, 9);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].bytes[0], t.status);
        EXPECT_EQ(far().get(s->track_status[1]), t.status);
        const auto h = calls_at(FarAddr{kHandlerSeg, t.handler});
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].args[0], t.status);  // high byte 0
        (void)at_handler;
        // The handler read from where the dispatch left the position.
        EXPECT_EQ(played[0].bytes[1], t.bytes[t.skipped]);
    }
}

TEST_P(Dispatch, EventsOfOneTick) {
    poke_bytes(kImageSeg, 0x200, {0x90, 0x3C, 0x40, 0x3E, 0x40, 0x40, 0x40, 0x41, 0x40});
    far().set(s->track_position[1], FarPtr{0x200, kImageSeg});
    results = {0, 0, 0, 40};
    call_seq(k->process_events);
    EXPECT_EQ(r.AX, 40);
    EXPECT_EQ(played.size(), 4u);
    EXPECT_EQ(step_calls, 4u);
}

TEST_P(Dispatch, SongEndedGivesOne) {
    track_bytes({0x90, 0x3C, 0x40}, 0x80);
    results = {0};
    end_song_on_zero = true;
    call_seq(k->process_events);
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(played.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Programs, Dispatch, ::testing::ValuesIn(kAll));

// The step between events.
class Step : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<uint32_t> deltas;
    int stops = 0;
    std::function<void(CpuRegs*)> pass;  // the restart's pass
    uint16_t pass_ax = 77;

    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.read_varlen.seg, c.read_varlen.off, [this](CpuRegs* rr) {
            const uint32_t d = deltas.empty() ? 0 : deltas.front();
            if (!deltas.empty()) deltas.erase(deltas.begin());
            rr->AX = static_cast<uint16_t>(d);
            rr->DX = static_cast<uint16_t>(d >> 16);
        });
        spies.at(c.mus_stop.seg, c.mus_stop.off, [this](CpuRegs*) { ++stops; });
        spies.at(c.parse_header.seg, c.parse_header.off);
        spies.at(c.seg, c.process_events, [this](CpuRegs* rr) {
            if (pass) pass(rr);
            rr->AX = pass_ax;
        });
        if (c.restart_sets_tempo) spies.at(c.apply_tempo.seg, c.apply_tempo.off);
        use_program(GetParam());
    }
    void tracks(std::initializer_list<std::pair<int32_t, uint8_t>> t, uint16_t current, uint32_t clock) {
        uint16_t i = 0;
        for (auto [time, status] : t) {
            far().set(s->track_next_time[i], time);
            far().set(s->track_status[i], status);
            ++i;
        }
        far().set(s->track_count, i);
        make_current(current);
        ds().set(s->song_clock, clock);
    }
    void make_current(uint16_t c) {
        ds().set(s->current_track, c);
        far().set(s->track_cursor, FarPtr{s->track_position[c].off, data_seg()});
        far().set(s->status_cursor, FarPtr{s->track_status[c].off, data_seg()});
    }
    uint16_t current() const { return ds().get(s->current_track); }
    void expect_current(uint16_t c) const {
        EXPECT_EQ(current(), c);
        EXPECT_EQ(far().get(s->track_cursor), (FarPtr{s->track_position[c].off, data_seg()}));
        EXPECT_EQ(far().get(s->status_cursor), (FarPtr{s->track_status[c].off, data_seg()}));
    }
    uint32_t dxax() const { return uint32_t{r.DX} << 16 | r.AX; }
    size_t varlen_calls() const { return calls_at(k->read_varlen).size(); }
};

TEST_P(Step, EndOfTrackMarksTheTrack) {
    tracks({{100, 0x90}, {120, kEndOfTrack}, {500, 0x90}}, 1, 120);
    call_seq(k->track_end);
    EXPECT_EQ(far().get(s->track_next_time[1]), kTrackEnded);
    EXPECT_EQ(varlen_calls(), 0u);
    expect_current(0);
    EXPECT_EQ(dxax(), static_cast<uint32_t>(100 - 120));  // not clamped
}

TEST_P(Step, Choice) {
    struct Case {
        std::vector<std::pair<int32_t, uint8_t>> t;
        uint16_t current;
        uint32_t clock, delta;
        uint16_t next;
        uint32_t wait;
    };
    const std::vector<Case> cases = {
        {{{100, 0x90}, {200, 0x90}, {300, 0x90}}, 0, 100, 50, 0, 50},
        {{{100, 0x90}, {140, 0x90}, {140, 0x90}}, 0, 100, 40, 0, 40},  // equal: the lower
        {{{140, 0x90}, {100, 0x90}, {140, 0x90}}, 1, 100, 40, 0, 40},
        {{{kTrackEnded, kEndOfTrack}, {900, 0x90}, {300, 0x90}}, 2, 300, 100, 2, 100},
        {{{kTrackEnded, kEndOfTrack}, {900, 0x90}, {300, 0x90}}, 2, 300, 0x10000, 1, 600},
        {{{10, 0x90}}, 0, 10, 0x12345, 0, 0x12345},  // the whole difference in DX:AX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " delta " << c.delta);
        spies.calls.clear();
        far().set(s->track_count, static_cast<uint16_t>(c.t.size()));
        for (uint16_t i = 0; i < c.t.size(); ++i) {
            far().set(s->track_next_time[i], c.t[i].first);
            far().set(s->track_status[i], c.t[i].second);
        }
        make_current(c.current);
        ds().set(s->song_clock, c.clock);
        deltas = {c.delta};
        rt_poll_countdown = 1000;
        call_seq(k->track_end);
        EXPECT_EQ(1000 - rt_poll_countdown, static_cast<int>(c.t.size()) - 1);  // one per track scanned
        EXPECT_EQ(varlen_calls(), 1u);
        EXPECT_EQ(calls_at(k->read_varlen)[0].ret_off, k->ret_varlen);
        expect_current(c.next);
        EXPECT_EQ(dxax(), c.wait);
        EXPECT_EQ(ds().get(s->song_clock), c.clock + c.wait);
    }
}

TEST_P(Step, StopWithoutLoop) {
    tracks({{kTrackEnded, kEndOfTrack}, {kTrackEnded, kEndOfTrack}, {250, kEndOfTrack}}, 2, 250);
    far().set(s->loop_flag, 0);
    call_seq(k->track_end);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(calls_at(k->mus_stop)[0].ret_off, k->ret_stop);
    EXPECT_EQ(far().get(s->song_ended), 1);
    EXPECT_EQ(ds().get(s->song_clock), 250u);
    expect_current(2);
    EXPECT_TRUE(calls_at(k->parse_header).empty());
}

TEST_P(Step, LoopRestartsAndHandsOnTheWait) {
    tracks({{kTrackEnded, kEndOfTrack}, {300, kEndOfTrack}}, 1, 300);
    far().set(s->loop_flag, 1);
    FarPtr song{0x0123, kImageSeg};
    if (k->song_source == SeqSongSource::Table) {
        far().set(s->song_number, 1);
        far().set(s->song_table[1], FarPtr{0x0999, kImageSeg});
        far().set(s->song_table[4], song);
    } else {
        far().set(s->song_buffer, song);
    }
    far().set(s->division, 120);
    pass = [this](CpuRegs*) {
        // The restart pointed the pass at track 0.
        EXPECT_EQ(far().get(s->track_cursor), (FarPtr{s->track_position[0].off, data_seg()}));
        EXPECT_EQ(far().get(s->status_cursor), (FarPtr{s->track_status[0].off, data_seg()}));
        // The pass leaves track 1 current at tick 30.
        ds().set(s->song_clock, 30);
        make_current(1);
    };
    if (k->song_source == SeqSongSource::Table) {
        // The song number as it stands when the song ends.
        far().set(s->song_number, 4);
    }
    call_seq(k->track_end);
    EXPECT_EQ(r.AX, pass_ax);
    EXPECT_EQ(r.DX, 0);
    EXPECT_EQ(stops, 0);
    const auto parse = calls_at(k->parse_header);
    ASSERT_EQ(parse.size(), 1u);
    EXPECT_EQ(parse[0].args[0], song.off);
    EXPECT_EQ(parse[0].args[1], song.seg);
    EXPECT_EQ(parse[0].ret_off, k->ret_parse);
    EXPECT_EQ(calls_at(FarAddr{k->seg, k->process_events})[0].ret_off, k->ret_restart_events);
    // What the pass left stands; nothing arms the timer here.
    EXPECT_EQ(ds().get(s->song_clock), 30u);
    expect_current(1);
    for (const qxtest::SpyCall& c : spies.calls) EXPECT_NE(c.off, 0x00B7) << "timer countdown";
    if (k->restart_sets_tempo) {
        const auto tempo = calls_at(k->apply_tempo);
        ASSERT_EQ(tempo.size(), 1u);
        EXPECT_EQ(tempo[0].args[0], 120);
        EXPECT_EQ(tempo[0].args[1], 0xA120);
        EXPECT_EQ(tempo[0].args[2], 0x0007);
        EXPECT_EQ(tempo[0].ret_off, k->ret_tempo);
    } else {
        EXPECT_TRUE(calls_at(k->apply_tempo).empty() || k->apply_tempo.off == 0);
    }
    EXPECT_EQ(seq_restart_depth(), 0);
}

TEST_P(Step, SongEndingInsideItsRestartStops) {
    tracks({{kTrackEnded, kEndOfTrack}, {300, kEndOfTrack}}, 1, 300);
    far().set(s->loop_flag, 1);
    far().set(s->song_buffer, FarPtr{0, kImageSeg});
    if (k->song_source == SeqSongSource::Table)
        far().set(s->song_table[far().get(s->song_number)], FarPtr{0, kImageSeg});
    int nested = 0;
    pass = [&](CpuRegs*) {
        ++nested;
        EXPECT_EQ(seq_restart_depth(), 1);
        // Every track ends again at once: the nested step stops the song.
        tracks({{kTrackEnded, kEndOfTrack}, {kTrackEnded, kEndOfTrack}}, 0, 0);
        call_seq(k->track_end);
        EXPECT_EQ(r.AX, 0);
    };
    pass_ax = 1;
    call_seq(k->track_end);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(far().get(s->song_ended), 1);
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(seq_restart_depth(), 0);
    // A program start clears a depth that an exit left behind.
    seq_reset();
    EXPECT_EQ(seq_restart_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, Step, ::testing::ValuesIn(kAll));

}  // namespace
}  // namespace seqtest
