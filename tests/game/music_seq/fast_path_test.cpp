// The sequencer's fast steps against the step-by-step path: random songs
// parsed by the driver's own parser and played tick by tick through the
// recording handlers, with random effect slots and poll countdowns, in every
// program. Both runs must leave the whole machine alike, play the same
// events at the same clock and count the same changes of memory. Between
// ticks the stack, the poll's scratch area and the far-call table's entries
// of the routines that the step stands in for now and then change for one
// tick, so that what the fast steps keep from tick to tick is found out of
// date.
#include <cstdint>
#include <random>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "tests/game/music_seq/seq_fixture.h"
#include "tests/support/fast_path.h"

namespace seqtest {
namespace {

class SeqFastPath : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.mus_stop.seg, c.mus_stop.off, [this](CpuRegs*) { far().set(s->playing, 0); });
        if (c.restart_sets_tempo) spies.at(c.apply_tempo.seg, c.apply_tempo.off);
        if (c.effect_step) spies.at(c.seg, c.sfx_note);
        use_program(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, SeqFastPath, ::testing::ValuesIn(kAll));

// A table entry that holds, for a while, a routine of its own that runs the
// one it held and counts its calls in a byte of memory apart from the
// program's: a step that went past it would leave the count behind.
inline constexpr uint16_t kThroughSeg = 0x8F00;
template <int N>
struct Through {
    static inline Routine held = nullptr;
    static void run(CpuRegs* r) {
        wr8(kThroughSeg, N, static_cast<uint8_t>(rd8(kThroughSeg, N) + 1));
        held(r);
    }
};
template <int N>
class ThroughFor {
public:
    ThroughFor(uint16_t seg, uint16_t off) : entry_(const_cast<FarEntry*>(far_find(seg_rel(seg), off))) {
        Through<N>::held = entry_->routine;
        entry_->routine = &Through<N>::run;
    }
    ~ThroughFor() { entry_->routine = Through<N>::held; }
    ThroughFor(const ThroughFor&) = delete;
    ThroughFor& operator=(const ThroughFor&) = delete;

private:
    FarEntry* entry_;
};

// A delta time as a variable-length quantity.
void put_varlen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
}

// A random track: channel events (new status or running), now and then a
// text meta event or a SysEx (and after one, data under its status), many
// events on one tick, some deltas long.
std::vector<uint8_t> random_track(std::mt19937& rng) {
    const auto rnd = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::vector<uint8_t> t;
    const uint32_t events = 1 + rnd(12);
    uint8_t running = 0;
    for (uint32_t i = 0; i < events; ++i) {
        const uint32_t kind = rnd(10);
        put_varlen(t, kind < 4 ? 0 : (kind < 8 ? rnd(6) : rnd(rnd(4) ? 300 : 40000)));
        if (running >= 0xF0 && rnd(3) == 0) {
            // Data under the running status of a meta event or a SysEx:
            // their handlers take it as one more such event.
            if (running == 0xFF) {
                t.insert(t.end(), {0x01, 0x01, 0x43});
            } else {
                t.insert(t.end(), {0x01, 0x7E});
            }
        } else if (kind == 9 && rnd(2)) {
            t.insert(t.end(), {0xFF, 0x01, 0x02, 0x41, 0x42});
            running = 0xFF;
        } else if (kind == 9) {
            t.insert(t.end(), {0xF0, 0x02, 0x7E, 0xF7});
            running = 0xF0;
        } else {
            const auto status = static_cast<uint8_t>(0x80 + 0x10 * rnd(3) + rnd(16));
            if (status != running || rnd(2)) t.push_back(status);
            running = status;
            t.push_back(static_cast<uint8_t>(rnd(128)));
            t.push_back(static_cast<uint8_t>(rnd(128)));
        }
    }
    put_varlen(t, rnd(4));
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    return t;
}

TEST_P(SeqFastPath, RandomSongsMatchTheStepByStepPath) {
    std::mt19937 rng(0x5E0u + static_cast<uint32_t>(program.size() * 7 + program.back()));
    const auto rnd = [&](uint32_t n) { return static_cast<uint16_t>(rng() % n); };
    for (int i = 0; i < 60; ++i) {
        const uint16_t tracks = static_cast<uint16_t>(1 + rnd(7));
        Smf song;
        song.header(1, tracks, 96);
        for (uint16_t t = 0; t < tracks; ++t) song.track(random_track(rng));
        poke_bytes(kImageSeg, 0, song.bytes);
        const FarPtr image{0, kImageSeg};
        if (k->song_source == SeqSongSource::Table) {
            far().set(s->song_number, 2);
            far().set(s->song_table[2], image);
        } else {
            far().set(s->song_buffer, image);
        }
        push_args({0, kImageSeg});
        call(k->parse_header.seg, k->parse_header.off);
        far().set(s->track_cursor, FarPtr{s->track_position[0].off, data_seg()});
        far().set(s->status_cursor, FarPtr{s->track_status[0].off, data_seg()});
        far().set(s->song_ended, 0);
        far().set(s->loop_flag, static_cast<uint8_t>(rnd(2)));
        far().set(s->playing, 1);
        ds().set(s->song_clock, 0);
        ds().set(s->current_track, 0);
        // Effect slots idle, starting, ending or on the way.
        for (uint16_t e = 0; e < 6 && k->effect_step; ++e) {
            const uint8_t length = static_cast<uint8_t>(2 + rnd(6));
            const uint16_t state = rnd(8);
            ds().set(s->sfx_length[e], length);
            ds().set(s->sfx_start_arg[e], static_cast<uint8_t>(rnd(128)));
            ds().set(s->sfx_step[e], state < 5 ? kSfxIdle : static_cast<uint8_t>(state == 5 ? 0 : rnd(length + 1)));
        }
        rt_poll_interval = 1 + rnd(rnd(2) ? 8 : 200);
        rt_poll_countdown = 1 + rnd(rt_poll_interval);
        const int ticks = 1 + rnd(40);
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << tracks << " tracks, " << ticks
                                        << " ticks, countdown " << rt_poll_countdown << "/" << rt_poll_interval);

        std::vector<std::vector<Played>> plays;
        std::vector<std::pair<uint32_t, uint32_t>> changes;
        // What changes for one tick before it: nothing, SP, the scratch
        // area, or the entry of seq_track_end or of smf_read_varlen.
        std::vector<uint16_t> shakes(static_cast<size_t>(ticks));
        for (uint16_t& shake : shakes) shake = rnd(3) ? 0 : rnd(5);
        const auto tick = [&](uint16_t shake) {
            const uint16_t sp = r.SP;
            const uint32_t lo = g_scratch_lo, len = g_scratch_len;
            if (shake == 1) r.SP = static_cast<uint16_t>(sp - 0x40);
            if (shake == 2) {
                g_scratch_lo = lin(r.SS, static_cast<uint16_t>(r.SP - 0x60));
                g_scratch_len = len == 0 ? 0x30 : 0;
            }
            if (shake == 3) {
                const ThroughFor<0> through(k->seg, k->track_end);
                call_seq(k->tick);
            } else if (shake == 4) {
                const ThroughFor<1> through(k->read_varlen.seg, k->read_varlen.off);
                call_seq(k->tick);
            } else {
                call_seq(k->tick);
            }
            r.SP = sp;
            g_scratch_lo = lo;
            g_scratch_len = len;
        };
        const auto run = [&](CpuRegs&) {
            played.clear();
            const uint32_t c = g_mem_changes, sc = g_scratch_changes;
            for (int t = 0; t < ticks; ++t) tick(shakes[static_cast<size_t>(t)]);
            plays.push_back(played);
            changes.emplace_back(g_mem_changes - c, g_scratch_changes - sc);
        };
        // An interrupt at a poll writes to the stack below SP, as a
        // handler's frame would.
        const auto handler = [&](CpuRegs* regs, uint32_t, uint32_t) {
            wr16(regs->SS, static_cast<uint16_t>(regs->SP - 8), 0x5AA5);
        };
        // The poll's scratch area: the whole stack below SP, as the host
        // poll sets it, a stretch across the sequencer's frames, or none.
        switch (rnd(3)) {
            case 0:
                g_scratch_lo = lin(r.SS, 0);
                g_scratch_len = r.SP;
                break;
            case 1:
                g_scratch_lo = lin(r.SS, static_cast<uint16_t>(r.SP - 0x40));
                g_scratch_len = 0x30;
                break;
            default:
                g_scratch_lo = g_scratch_len = 0;
                break;
        }
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run, handler));
        ASSERT_EQ(plays.size(), 2u);
        EXPECT_EQ(plays[0], plays[1]);
        EXPECT_EQ(changes[0], changes[1]) << "changes counted differ";
        EXPECT_FALSE(plays[1].empty());
    }
    g_scratch_lo = g_scratch_len = 0;
}

}  // namespace
}  // namespace seqtest
