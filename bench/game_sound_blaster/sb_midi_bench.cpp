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
#include "core/programs.h"
#include "core/routine.h"
#include "game/sound_blaster/sound_blaster.h"
#include "host/audio_port.h"

namespace {

constexpr uint16_t kLoadSeg = 0x0800;
constexpr uint16_t kStackSeg = 0x9000;
constexpr double kWireNs = 320000.0;  // 10 bits at 31250 baud

CpuRegs g_regs;
uint32_t g_sunk = 0;
void sink(uint8_t byte) { g_sunk += byte; }

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    recomp_register_stg1();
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
        push16(&g_regs, byte++ & 0x7F);
        rt_call_far(&g_regs, nullptr, kSbdStg1.seg, kSbdStg1.send_byte, static_cast<uint16_t>(kLoadSeg + 0x0E00),
                    0x1234);
        g_regs.SP = static_cast<uint16_t>(g_regs.SP + 2);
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

}  // namespace

int main(int argc, char** argv) {
    qxbench::BenchReport report;
    qxbench::run_interleaved(argc, argv, &report);
    const double route = report.ns("BM_SbMidiSendByte/repeats:9");
    const double plain = report.ns("BM_PlainHandOver/repeats:9");
    if (route > 0.0 && plain > 0.0) {
        std::printf(
            "\nSB-MIDI route: %.1f ns a byte (%.3f%% of the byte's 320 us on the wire, goal <= 1%%); "
            "plain hand-over %.1f ns\n",
            route, 100.0 * route / kWireNs, plain);
    }
    return 0;
}
