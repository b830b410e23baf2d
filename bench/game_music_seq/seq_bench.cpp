// Song events per second through the stage sequencer (seq_tick, the event
// dispatch, the step between events with smf_read_varlen, and a channel
// handler that skips an event's two data bytes), against a plain native
// sequencer over the same bytes: variable-length decode, the earliest-track
// choice and one indirect call per event. The ratio is printed after the
// table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/far_table.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/program_files.h"
#include "game/music_seq/music_seq.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kDs = 0x4000;
constexpr uint16_t kSongSeg = 0x7000;
constexpr uint16_t kHandlerSeg = 0x7F00;  // load-relative
constexpr uint16_t kTracks = 4;
constexpr uint16_t kEvents = 3000;  // per track

const SeqCopy& k = kSeqStg1;
const MusicDriverState& s = *k.s;
CpuRegs g_regs;
uint64_t g_events = 0;

// Each track: events of a note-on (status on the first, then running status)
// after a delta time of 0, 1, 2 or 130 ticks (two bytes).
std::vector<uint8_t> g_tracks[kTracks];
uint16_t g_track_at[kTracks];

void build_song() {
    uint16_t at = 0;
    for (uint16_t t = 0; t < kTracks; ++t) {
        std::vector<uint8_t>& b = g_tracks[t];
        for (uint16_t i = 0; i < kEvents; ++i) {
            if (i > 0) {
                const uint16_t d = static_cast<uint16_t>((i * 7 + t * 3) % 4);
                if (d == 3) {
                    b.push_back(0x81);
                    b.push_back(0x02);
                } else {
                    b.push_back(static_cast<uint8_t>(d));
                }
            }
            if (i == 0) b.push_back(static_cast<uint8_t>(0x90 | t));
            b.push_back(0x3C);
            b.push_back(0x40);
        }
        b.push_back(0x00);  // a last delta time, never played
        g_track_at[t] = at;
        for (size_t i = 0; i < b.size(); ++i) wr8(kSongSeg, static_cast<uint16_t>(at + i), b[i]);
        at = static_cast<uint16_t>(at + b.size());
    }
}

void skip_two(CpuRegs* r) {
    const FarPtr c = MusicRef(seg_rel(s.data_para)).get(s.track_cursor);
    wr16(c.seg, c.off, static_cast<uint16_t>(rd16(c.seg, c.off) + 2));
    ++g_events;
    retf(r);
}

void rewind_song() {
    const MusicRef far(seg_rel(s.data_para));
    for (uint16_t t = 0; t < kTracks; ++t) {
        far.set(s.track_position[t], FarPtr{g_track_at[t], kSongSeg});
        far.set(s.track_next_time[t], 0);
        far.set(s.track_status[t], 0x90);
    }
    far.set(s.track_count, kTracks);
    far.set(s.track_cursor, FarPtr{s.track_position[0].off, seg_rel(s.data_para)});
    far.set(s.status_cursor, FarPtr{s.track_status[0].off, seg_rel(s.data_para)});
    far.set(s.song_ended, 0);
    far.set(s.playing, 1);
    DataRef(kDs).set(s.song_clock, 0);
    DataRef(kDs).set(s.current_track, 0);
    for (uint16_t i = 0; i < 6; ++i) DataRef(kDs).set(s.sfx_step[i], kSfxIdle);
}

void setup() {
    if (!qxbench::fresh_machine("stg1", qxbench::Runtime::Bound)) return;
    far_register(kHandlerSeg, 0, skip_two, "skip_two");
    uint16_t words[sizeof(MusicSegWords) / 2];
    std::memcpy(words, &s.words, sizeof words);
    for (uint16_t w : words) {
        if (w != kNoWord) wr16(kDs, w, seg_rel(s.data_para));
    }
    const auto& pe = s.words.process_events;
    for (uint16_t w : {pe.sfx_step.off, pe.sfx_length.off, pe.sfx_start_arg.off}) wr16(kDs, w, kDs);
    for (uint16_t i = 0; i < 6; ++i) DataRef(kDs).set(s.sfx_length[i], 5);
    const MusicRef far(seg_rel(s.data_para));
    far.set(s.channel_handler, FarPtr{0, seg_rel(kHandlerSeg)});
    build_song();
    rewind_song();
    g_regs = CpuRegs{};
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
    g_regs.DS = g_regs.ES = kDs;
    g_regs.IF = 1;
}

void BM_Sequencer(benchmark::State& state) {
    setup();
    g_events = 0;
    uint64_t base = 0;
    for (auto _ : state) {
        rt_call_far(&g_regs, nullptr, k.seg, k.tick, seg_rel(0x0100), 0);
        if (g_events - base >= kTracks * (kEvents - 4)) {
            state.PauseTiming();
            base = g_events;
            rewind_song();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(g_events));
}

// The plain sequencer: the same bytes, the same choice, native state.
struct Plain {
    const uint8_t* data[kTracks];
    uint32_t pos[kTracks];
    int32_t time[kTracks];
    uint8_t status[kTracks];
    uint32_t clock = 0;
    uint16_t cur = 0;
    void (*handler)(Plain&, uint8_t) = nullptr;
};
void plain_skip(Plain& p, uint8_t) {
    p.pos[p.cur] += 2;
    ++g_events;
}
uint16_t plain_tick(Plain& p) {
    for (;;) {
        const uint8_t b = p.data[p.cur][p.pos[p.cur]];
        if (b & 0x80) {
            p.status[p.cur] = b;
            ++p.pos[p.cur];
        }
        p.handler(p, p.status[p.cur]);
        uint32_t d = 0;
        uint8_t v;
        do {
            v = p.data[p.cur][p.pos[p.cur]++];
            d = d << 7 | (v & 0x7F);
        } while (v & 0x80);
        p.time[p.cur] += static_cast<int32_t>(d);
        uint16_t next = 0;
        for (uint16_t i = 1; i < kTracks; ++i) {
            if (p.time[i] < p.time[next]) next = i;
        }
        const uint32_t wait = static_cast<uint32_t>(p.time[next]) - p.clock;
        p.clock = static_cast<uint32_t>(p.time[next]);
        p.cur = next;
        if (static_cast<uint16_t>(wait) != 0) return static_cast<uint16_t>(wait);
    }
}
void plain_rewind(Plain& p) {
    for (uint16_t t = 0; t < kTracks; ++t) {
        p.data[t] = g_tracks[t].data();
        p.pos[t] = 0;
        p.time[t] = 0;
        p.status[t] = 0x90;
    }
    p.clock = 0;
    p.cur = 0;
    p.handler = plain_skip;
}

void BM_PlainSequencer(benchmark::State& state) {
    setup();
    Plain p;
    plain_rewind(p);
    g_events = 0;
    uint64_t base = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain_tick(p));
        if (g_events - base >= kTracks * (kEvents - 4)) {
            base = g_events;
            plain_rewind(p);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(g_events));
}

BENCHMARK(BM_Sequencer)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_PlainSequencer)->Repetitions(5)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_Sequencer/repeats:5", "BM_PlainSequencer/repeats:5")) {
        std::printf("\nsequencer: %.2fx the plain sequencer per tick (goal <= 10x)\n", t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.goals = goals};
