// One MIDI byte through the Sound Blaster route: stg1's sbd_midi_send_byte,
// far-called as the music driver calls it, through sbc_midi_write and the
// initialised SB-MIDI driver down to the MIDI sink; beside a plain native
// hand-over of the byte to the same sink. A byte takes 320 us on the MIDI
// wire; the goal is at most 1% of that. Both times are printed after the
// table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/sound_blaster/sound_blaster.h"
#include "host/audio_port.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr double kWireNs = 320000.0;  // 10 bits at 31250 baud

CpuRegs g_regs;
uint32_t g_sunk = 0;
void sink(uint8_t byte) { g_sunk += byte; }

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    g_audio_port = AudioPortSink{nullptr, nullptr, sink};
    // The driver as the first byte leaves it: initialised.
    const RecordRef<SbMidiDriverVars> v(static_cast<uint16_t>(kLoadSeg + kSbdStg1.seg), kSbdStg1.vars);
    v.set(SbMidiDriverVars::ready, 1);
    v.set(SbMidiDriverVars::drv_base_port, 0x0220);
    g_regs = CpuRegs{};
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
    g_regs.DS = g_regs.ES = static_cast<uint16_t>(kLoadSeg + kSbcStg1.dgroup);
    g_regs.IF = 1;
}

void BM_SbMidiSendByte(benchmark::State& state) {
    setup();
    uint16_t byte = 0;
    for (auto _ : state) {
        call_far_args(&g_regs, {kSbdStg1.seg, kSbdStg1.send_byte}, 0x0E00, 0x1234,
                      {static_cast<uint16_t>(byte++ & 0x7F)});
    }
    benchmark::DoNotOptimize(g_sunk);
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainHandOver(benchmark::State& state) {
    setup();
    uint16_t byte = 0;
    for (auto _ : state) {
        if (g_audio_port.midi_write) g_audio_port.midi_write(static_cast<uint8_t>(byte++ & 0x7F));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_sunk);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SbMidiSendByte)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainHandOver)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_SbMidiSendByte/repeats:9", "BM_PlainHandOver/repeats:9")) {
        std::printf(
            "\nSB-MIDI route: %.1f ns a byte (%.3f%% of the byte's 320 us on the wire, goal <= 1%%); "
            "plain hand-over %.1f ns\n",
            t->a, 100.0 * t->a / kWireNs, t->b);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
