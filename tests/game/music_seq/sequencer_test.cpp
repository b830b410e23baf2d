// The tick, the event dispatch and the step between events, run on songs
// parsed by the driver's own parser, with recording handlers in the slots.
#include <algorithm>

#include "tests/game/music_seq/seq_fixture.h"

namespace seqtest {
namespace {

class Sequencer : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    uint32_t now = 0;
    std::vector<uint32_t> when;  // the timer tick of each played event
    int stops = 0;

    void SetUp() override {
        SeqTest::SetUp();
        // The song stop of the control component, as a spy that does what
        // it does to the sequencer: playing cleared.
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.mus_stop.seg, c.mus_stop.off, [this](CpuRegs*) {
            ++stops;
            far().set(s->playing, 0);
        });
        if (c.restart_sets_tempo) spies.at(c.apply_tempo.seg, c.apply_tempo.off);
        use_program(GetParam());
        on_event = [this](uint8_t) { when.push_back(now); };
    }

    // The song placed at kImageSeg:0 as the program finds it when it loops.
    void place(const Smf& song) {
        poke_bytes(kImageSeg, 0, song.bytes);
        const FarPtr at{0, kImageSeg};
        if (k->song_source == SeqSongSource::Table) {
            far().set(s->song_number, 3);
            far().set(s->song_table[3], at);
        } else {
            far().set(s->song_buffer, at);
        }
    }
    // The playback start as the driver makes it: parsed, track 0 current,
    // the first pass; returns its wait.
    uint16_t start(const Smf& song, bool loop) {
        place(song);
        push_args({0, kImageSeg});
        call(k->parse_header.seg, k->parse_header.off);
        far().set(s->track_cursor, FarPtr{s->track_position[0].off, data_seg()});
        far().set(s->status_cursor, FarPtr{s->track_status[0].off, data_seg()});
        far().set(s->song_ended, 0);
        far().set(s->loop_flag, loop ? 1 : 0);
        call_seq(k->process_events);
        const uint16_t wait = r.AX;
        if (far().get(s->song_ended) == 0) far().set(s->playing, 1);
        return wait;
    }
    // The music timer's countdown as its handler keeps it: the tick runs
    // when it reaches 0 and its result is the next countdown.
    void run_until(uint32_t end, uint16_t first_wait) {
        uint32_t countdown = first_wait;
        while (now < end) {
            ++now;
            if (--countdown == 0) {
                call_seq(k->tick);
                countdown = r.AX;
                ASSERT_GE(r.AX, 1);
            }
        }
    }
};

// 0: tempo, C4 on, 96: C4 off, running status note on, 192: end.
// 1: 0: program change, 48: SysEx, 96: note on, 144: end.
Smf two_tracks() {
    Smf m;
    m.header(1, 2, 96)
        .track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x40,
                0x60, 0x80, 0x3C, 0x00, 0x00, 0x40, 0x50, 0x60, 0xFF, 0x2F, 0x00})
        .track({0x00, 0xC1, 0x05, 0x30, 0xF0, 0x02, 0x7E, 0xF7, 0x30, 0x91, 0x43, 0x44, 0x30, 0xFF, 0x2F, 0x00});
    return m;
}

TEST_P(Sequencer, TickWhileNothingPlays) {
    far().set(s->playing, 0);
    call_seq(k->tick);
    EXPECT_EQ(r.AX, 1);
    EXPECT_TRUE(played.empty());
}

TEST_P(Sequencer, PlaysATwoTrackSongInOrder) {
    if (program == "menu") GTEST_SKIP() << "the menu starts no song";
    const uint16_t first = start(two_tracks(), false);
    EXPECT_EQ(first, 48);
    run_until(400, first);
    const std::vector<Played> want = {
        {0, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {0, 0, {0x90, 0x3C, 0x40}},
        {0, 1, {0xC1, 0x05}},
        {48, 1, {0xF0, 0x02, 0x7E, 0xF7}},
        {96, 0, {0x80, 0x3C, 0x00}},
        {96, 0, {0x80, 0x40, 0x50}},  // running status after the note-off
        {96, 1, {0x91, 0x43, 0x44}},
        {144, 1, {0xFF, 0x2F, 0x00}},
        {192, 0, {0xFF, 0x2F, 0x00}},
    };
    EXPECT_EQ(played, want);
    EXPECT_EQ(when, (std::vector<uint32_t>{0, 0, 0, 48, 96, 96, 96, 144, 192}));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(far().get(s->song_ended), 1);
    EXPECT_EQ(ds().get(s->song_clock), 192u);  // the stop leaves the clock
}

// Over three loops every event plays at its tick plus the loops' lengths:
// the pass that ran into the song's end hands the restart's wait to the
// timer, and nothing else arms it.
TEST_P(Sequencer, LoopTiming) {
    if (program == "menu") GTEST_SKIP() << "the menu starts no song";
    const uint16_t first = start(two_tracks(), true);
    run_until(192 * 3 + 100, first);
    const uint32_t base[] = {0, 0, 0, 48, 96, 96, 96, 144, 192};
    std::vector<uint32_t> want;
    for (uint32_t loop = 0; loop < 4; ++loop) {
        for (uint32_t t : base) {
            if (t + 192 * loop < 192 * 3 + 100) want.push_back(t + 192 * loop);
        }
    }
    // The end of one loop and the start of the next share a tick.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(when, want);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(seq_restart_depth(), 0);
    if (k->restart_sets_tempo) {
        // Each restart sets the default tempo with the song's division.
        const auto tempo = calls_at(k->apply_tempo);
        ASSERT_EQ(tempo.size(), 3u);
        for (const qxtest::SpyCall& c : tempo) {
            EXPECT_EQ(c.args[0], 96);
            EXPECT_EQ(c.args[1], 0xA120);
            EXPECT_EQ(c.args[2], 0x0007);
            EXPECT_EQ(c.ret_off, k->ret_tempo);
        }
    }
}

// A looping song of nothing but end-of-track events stops after one restart.
TEST_P(Sequencer, EmptyLoopingSongStops) {
    if (program == "menu") GTEST_SKIP() << "the menu starts no song";
    Smf m;
    m.header(1, 2, 96).track({0x00, 0xFF, 0x2F, 0x00}).track({0x00, 0xFF, 0x2F, 0x00});
    const uint16_t wait = start(m, true);
    EXPECT_EQ(wait, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(far().get(s->song_ended), 1);
    EXPECT_EQ(played.size(), 4u);  // two tracks, played twice
    EXPECT_EQ(seq_restart_depth(), 0);
}

#include "tests/game/music_seq/oracle_song.inc"

// A song written by mido plays in mido's merged order, lower tracks first
// on ties.
TEST_P(Sequencer, MidoOracle) {
    if (program == "menu") GTEST_SKIP() << "the menu starts no song";
    Smf m;
    m.bytes = kOracleSong;
    run_until(1000, start(m, false));
    std::vector<Played> got;
    for (const Played& e : played) {
        if (!(e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == kEndOfTrack)) got.push_back(e);
    }
    EXPECT_EQ(got, kOracleEvents);
    EXPECT_EQ(stops, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, Sequencer, ::testing::ValuesIn(kAll));

}  // namespace
}  // namespace seqtest
