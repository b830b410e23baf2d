// Tempo to timer count, playback start, and songs written and read back by
// mido (make_fixtures.py writes oracle_fixtures.inc).
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

struct TrackRow {
    uint16_t event_at;  // offset of the first event in the image
    uint32_t first_delta;
    uint8_t status;
};
struct OracleSong {
    std::vector<uint8_t> bytes;
    uint16_t tracks, division;
    std::vector<TrackRow> rows;
};
struct TempoRow {
    uint32_t division, tempo;
    uint16_t count;
};

#include "tests/game/music_parse/oracle_fixtures.inc"

// division / tempo -> count by the formula, and the count the timer gets:
// no song tick shorter than 100 clocks (84 us).
struct TempoTimerRow {
    uint32_t division, tempo;
    uint16_t count, timer;
};
const TempoTimerRow kTempoTable[] = {
    {96, 500000, 6218, 6218}, {120, 500000, 4975, 4975},    {480, 500000, 1243, 1243}, {96, 999, 0, 0},
    {0, 123456, 0, 0},        {1, 500000, 7176, 7176},      {0x8000, 500000, 18, 100}, {16, 1000000, 0x2381, 0x2381},
    {65535, 2000, 0, 0},      {96, 468750, 0x16BC, 0x16BC},
};
// Beyond the formula table. What real songs ask is given as it is: the
// divisions sequencers commonly write at 120 and 240 beats a minute, and
// the fastest songs (600 beats a minute at 960 ticks a beat, 240 at 1920).
const TempoTimerRow
    kRealTempos[] =
        {
            {480, 250000, 621, 621},     {960, 500000, 621, 621},
            {960, 250000, 310, 310},     {384, 300000, 932, 932},
            {960, 100000, 124, 124},     {1920, 250000, 155, 155},
            {1000, 1000000, 1194, 1194},  // exactly 1 ms
            {1001, 1000000, 1192, 1192}, {0x7FFF, 16000000, 583, 583},
            {2, 110000, 134, 134},  // 65,670 clocks, of which the timer takes the low word
};
// Damaged songs: the timer never goes above about 12 kHz.
const TempoTimerRow kDamagedTempos[] = {
    {1194, 100000, 100, 100},  // the fastest tick kept
    {1194, 99000, 99, 100},    {96, 1000, 12, 100},
    {0xE728, 500000, 10, 100},  // a time-code division, taken as ticks a beat
    {9, 494000, 1, 100},        // 65,537 clocks: the low word is 1
};

class Playback : public MusicTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        spy_others(GetParam());
        use_program(GetParam());
    }
    FarAddr set_rate() const { return FarAddr{smf->timer_seg, smf->mtmr_set_rate}; }
    FarAddr set_callback() const { return FarAddr{smf->timer_seg, smf->mtmr_set_callback}; }
};

TEST(TempoTable, AgreesWithTheFormula) {
    ASSERT_EQ(std::size(kTempoTable), std::size(kTempoFormula));
    for (size_t i = 0; i < std::size(kTempoTable); ++i) {
        EXPECT_EQ(kTempoTable[i].division, kTempoFormula[i].division);
        EXPECT_EQ(kTempoTable[i].tempo, kTempoFormula[i].tempo);
        EXPECT_EQ(kTempoTable[i].count, kTempoFormula[i].count) << i;
    }
}

TEST_P(Playback, TempoToTimerCount) {
    std::vector<TempoTimerRow> rows(std::begin(kTempoTable), std::end(kTempoTable));
    rows.insert(rows.end(), std::begin(kRealTempos), std::end(kRealTempos));
    rows.insert(rows.end(), std::begin(kDamagedTempos), std::end(kDamagedTempos));
    for (const bool floor : {true, false}) {
        if (floor) {
            unsetenv("QX_SONG_TICK_FLOOR");
        } else {
            setenv("QX_SONG_TICK_FLOOR", "0", 1);
        }
        for (const TempoTimerRow& t : rows) {
            SCOPED_TRACE(testing::Message() << t.division << "/" << t.tempo << (floor ? "" : ", no floor"));
            spies.calls.clear();
            push_args({static_cast<uint16_t>(t.division), static_cast<uint16_t>(t.tempo),
                       static_cast<uint16_t>(t.tempo >> 16)});
            call(smf->seg, smf->apply_tempo);
            const auto rate = calls_at(set_rate());
            ASSERT_EQ(rate.size(), 1u);
            // Without the floor the timer gets the formula's count.
            EXPECT_EQ(rate[0].args[0], floor ? t.timer : t.count);
            EXPECT_EQ(rate[0].ret_off, smf->ret_tempo_set_rate);
            // The tempo in whole milliseconds replaces the argument.
            if (t.division != 0) {
                EXPECT_EQ(peek16(r.SS, static_cast<uint16_t>(r.SP - 4)), static_cast<uint16_t>(t.tempo / 1000));
            }
        }
    }
    unsetenv("QX_SONG_TICK_FLOOR");
}

// The tempo reads the switch when it gives a count below the floor: a
// change of the environment at any time counts.
TEST_P(Playback, TheFloorIsOnUnlessTheEnvironmentTurnsItOff) {
    struct Row {
        const char* value;  // QX_SONG_TICK_FLOOR, null: unset
        uint16_t timer;     // the count for 96 ticks a beat at 1000 us a beat (12 clocks)
    };
    const Row rows[] = {{nullptr, 100}, {"0", 12}, {"1", 100}, {"", 100}, {"00", 100}, {"no", 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value) {
            setenv("QX_SONG_TICK_FLOOR", row.value, 1);
        } else {
            unsetenv("QX_SONG_TICK_FLOOR");
        }
        spies.calls.clear();
        push_args({96, 1000, 0});
        call(smf->seg, smf->apply_tempo);
        const auto rate = calls_at(set_rate());
        ASSERT_EQ(rate.size(), 1u);
        EXPECT_EQ(rate[0].args[0], row.timer);
    }
    unsetenv("QX_SONG_TICK_FLOOR");
}

TEST_P(Playback, StartsOnTrackZeroAtTheDefaultTempo) {
    far().set(s->division, 96);
    far().set(s->song_ended, 0x44);
    far().set(s->playing, 0);
    spies.calls.clear();
    on_events = [&](CpuRegs*) {
        // The events of time 0 run with the cursors on track 0 and the
        // default tempo set.
        EXPECT_EQ(far().get(s->track_cursor), music_element_ptr(*s, s->track_position, 0));
        EXPECT_EQ(far().get(s->status_cursor), music_element_ptr(*s, s->track_status, 0));
        EXPECT_EQ(far().get(s->song_ended), 0);
        EXPECT_EQ(far().get(s->playing), 0);
    };
    events_ax = 37;
    call(smf->seg, smf->start_playback);
    const auto rate = calls_at(set_rate());
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_EQ(rate[0].args[0], 6218) << "the song's division with 500000";
    const auto callback = calls_at(set_callback());
    ASSERT_EQ(callback.size(), 1u);
    EXPECT_EQ(callback[0].args[0], 37);
    EXPECT_EQ(callback[0].ret_off, smf->ret_start_callback);
    EXPECT_EQ(calls_at(FarAddr{smf->seg, smf->process_events})[0].ret_off, smf->ret_start_events);
    EXPECT_EQ(far().get(s->playing), 1);
}

TEST_P(Playback, PlayingIsSetLast) {
    int seen = -1;
    // A fresh machine: the countdown's spy must come before the rows.
    qxtest::reset_machine(r);
    r.DS = r.ES = kDs;
    spies.calls.clear();
    const SmfCopy& q = parser_of(GetParam());
    spies.at(q.timer_seg, q.mtmr_set_callback, [&](CpuRegs*) { seen = far().get(s->playing); });
    spy_others(GetParam());
    use_program(GetParam());
    far().set(s->playing, 0);
    call(smf->seg, smf->start_playback);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(far().get(s->playing), 1);
}

TEST_P(Playback, SongEndedAtStartStaysStopped) {
    far().set(s->playing, 0);
    on_events = [&](CpuRegs*) { far().set(s->song_ended, 1); };
    events_ax = 1;
    call(smf->seg, smf->start_playback);
    EXPECT_EQ(calls_at(set_callback()).size(), 1u);
    EXPECT_EQ(far().get(s->playing), 0);
}

TEST_P(Playback, SongsWrittenByMido) {
    for (const OracleSong* song : {&kFormat0, &kFormat1}) {
        SCOPED_TRACE(song->tracks);
        poke_bytes(kImageSeg, 0x0200, song->bytes);
        push_args({0x0200, kImageSeg});
        call(smf->seg, smf->parse_header);
        EXPECT_EQ(far().get(s->track_count), song->tracks);
        EXPECT_EQ(far().get(s->division), song->division);
        for (uint16_t t = 0; t < song->tracks; ++t) {
            const TrackRow& row = song->rows[t];
            EXPECT_EQ(far().get(s->track_position[t]),
                      (FarPtr{static_cast<uint16_t>(0x0200 + row.event_at), kImageSeg}));
            EXPECT_EQ(far().get(s->track_next_time[t]), static_cast<int32_t>(row.first_delta));
            EXPECT_EQ(far().get(s->track_status[t]), row.status);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Playback, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace musictest
