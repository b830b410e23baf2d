// MIDI bytes per second through mid_channel_event, the output vector,
// mpu_write_data, the C runtime's inp and outp and port 330h into the sink,
// against a plain native loop making the same port calls (one status read
// and one data write per byte) into the same sink. The ratio is printed
// after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/program_files.h"
#include "game/music_midi/music_midi.h"
#include "host/audio_port.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kDs = 0x4000;  // data group and stack
constexpr uint16_t kFar = 0x6000;
constexpr uint16_t kImage = 0x7000;
constexpr uint16_t kPositionField = 0x0100;
constexpr uint16_t kEventAt = 0x0200;
constexpr uint16_t kCallerSeg = 0x0777;

// The sink: counts the bytes.
uint32_t g_bytes = 0;
void sink_midi(uint8_t) { ++g_bytes; }

CpuRegs g_regs;
const MidCopy& k = kMidStg1;
const MpuCopy& m = kMpuStg1;

void setup() {
    if (!qxbench::fresh_machine("stg1", qxbench::Runtime::Bound)) return;
    g_audio_port = {nullptr, nullptr, &sink_midi};
    const DataRef ds(kDs);
    for (DataGroup::u16 w :
         {k.ch_out_vector.word, k.ch_track_cursor.word, k.ch_velocity_cut.word, k.ch_velocity_cut_on.word}) {
        ds.set(w, kFar);
    }
    const MusicRef far(kFar);
    far.set(k.ch_out_vector.field, FarPtr{m.write_data.entry, static_cast<uint16_t>(kLoadSeg + m.seg)});
    far.set(k.ch_track_cursor.field, FarPtr{kPositionField, kFar});
    wr16(kFar, kPositionField + 2, kImage);
    wr8(kImage, kEventAt, 0x3C);
    wr8(kImage, kEventAt + 1, 0x64);
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = g_regs.SS = kDs;
    g_regs.SP = 0xFF00;
    g_regs.IF = 1;
}

// A note-on, three bytes.
void BM_ChannelEvent(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        wr16(kFar, kPositionField, kEventAt);
        call_far_args(&g_regs, {k.seg, k.channel_event}, kCallerSeg, 0x1234, {0x90});
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

// The same three bytes, natively.
void BM_PlainPorts(benchmark::State& state) {
    setup();
    static const uint8_t bytes[3] = {0x90, 0x3C, 0x64};
    for (auto _ : state) {
        for (uint8_t b : bytes) {
            benchmark::DoNotOptimize(port_in8(kMpuStatus));
            port_out8(kMpuData, b);
        }
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

BENCHMARK(BM_ChannelEvent)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainPorts)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_ChannelEvent/repeats:9", "BM_PlainPorts/repeats:9")) {
        // Both time three bytes per iteration.
        std::printf("\nmid_channel_event to port 330h: %.0f bytes/s, plain loop %.0f/s; %.2fx (goal <= 10x)\n",
                    3e9 / t->a, 3e9 / t->b, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
