// IRQ0 deliveries per second into the music timer's handler on its common
// path (a song's divisor, neither a chain nor a tick due), against a plain
// native handler doing the same addition, end-of-interrupt write and
// decrement. Both are entered by the host's own delivery through vector 08h.
// The ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/timer/timer.h"
#include "host/poll.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kPlainSeg = 0x5000;  // where the plain handler is registered (absolute)
constexpr uint16_t kReload = 60000;     // countdown set again before it can run out

CpuRegs g_regs;

// The plain handler: the same work on native variables, then the interrupt
// return.
uint16_t g_phase = 0, g_divisor = 1, g_countdown = kReload;
void plain_handler(CpuRegs* r) {
    push16(r, r->AX);
    const uint32_t sum = uint32_t{g_phase} + g_divisor;
    g_phase = static_cast<uint16_t>(sum);
    if (sum >> 16) {
        benchmark::DoNotOptimize(g_phase);
    } else {
        port_out8(0x20, 0x20);
    }
    --g_countdown;
    r->AX = pop16(r);
    iret(r);
}

// The stg1 program's table; the music timer installed at divisor 1, so that
// only one interrupt in 65536 is passed on; the chain target and the
// sequencer tick are stubs for those rare ones.
void stub_iret(CpuRegs* r) { iret(r); }
void stub_tick(CpuRegs* r) {
    r->AX = kReload;
    retf(r);
}

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    far_register(kMtmrStg1.seq_tick.seg, kMtmrStg1.seq_tick.off, stub_tick, "seq_tick");
    far_register_abs(kPlainSeg, 0, plain_handler, "plain", FAR_ISR);
    far_register_abs(kPlainSeg, 2, stub_iret, "old", FAR_ISR);
    const RecordRef<MusicTimerVars> v(static_cast<uint16_t>(kLoadSeg + kMtmrStg1.seg), kMtmrStg1.vars);
    v.set(MusicTimerVars::step_high, 0);
    v.set(MusicTimerVars::divisor, 1);
    v.set(MusicTimerVars::old_vector, FarPtr{2, kPlainSeg});
    v.set(MusicTimerVars::countdown, kReload);
    g_regs = CpuRegs{};
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
    g_regs.IF = 1;
}

void set_vector8(uint16_t seg, uint16_t off) {
    wr16(0, 0x20, off);
    wr16(0, 0x22, seg);
}

void BM_MusicTimerIrq(benchmark::State& state) {
    setup();
    set_vector8(static_cast<uint16_t>(kLoadSeg + kMtmrStg1.seg), kMtmrStg1.isr);
    const RecordRef<MusicTimerVars> v(static_cast<uint16_t>(kLoadSeg + kMtmrStg1.seg), kMtmrStg1.vars);
    uint32_t n = 0;
    for (auto _ : state) {
        deliver(&g_regs, 0);
        if (++n == kReload - 1) {
            n = 0;
            v.set(MusicTimerVars::countdown, kReload);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainHandlerIrq(benchmark::State& state) {
    setup();
    set_vector8(kPlainSeg, 0);
    uint32_t n = 0;
    for (auto _ : state) {
        deliver(&g_regs, 0);
        if (++n == kReload - 1) {
            n = 0;
            g_countdown = kReload;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MusicTimerIrq)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainHandlerIrq)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_MusicTimerIrq/repeats:9", "BM_PlainHandlerIrq/repeats:9")) {
        std::printf(
            "\nmtmr_isr: %.0f IRQ0/s, plain handler %.0f IRQ0/s; %.2fx the plain handler "
            "(goal <= 2x)\n",
            1e9 / t->a, 1e9 / t->b, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
