// Calls per second of stage 1's parallel-port pad reader through the
// dispatcher (C runtime outp and inp through their shims, the InputWord in
// emulated memory), against a plain native function with the same two row
// selects, two status reads and eight bit updates, called the same way.
// The ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/program_files.h"
#include "game/player_ship/player_ship.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kPlainSeg = 0x5000;  // where the plain function is registered (absolute)
constexpr uint16_t kCallerSeg = 0x0777;

CpuRegs g_regs;
uint16_t g_input = 0;

void plain_pad(CpuRegs* r) {
    static constexpr struct {
        uint8_t line;
        uint16_t bit;
    } kRow1[] = {{0x80, 0x04}, {0x40, 0x08}, {0x20, 0x01}, {0x10, 0x02}},
      kRow2[] = {{0x20, 0x10}, {0x10, 0x20}, {0x40, 0x40}, {0x80, 0x80}};
    port_out8(0x378, 0xFE);
    uint8_t s = static_cast<uint8_t>(port_in8(0x379) ^ 0x70);
    for (const auto& m : kRow1) g_input = static_cast<uint16_t>(s & m.line ? g_input | m.bit : g_input & ~m.bit);
    port_out8(0x378, 0xFD);
    s = static_cast<uint8_t>(port_in8(0x379) ^ 0x70);
    for (const auto& m : kRow2) g_input = static_cast<uint16_t>(s & m.line ? g_input | m.bit : g_input & ~m.bit);
    benchmark::DoNotOptimize(g_input);
    r->AX = g_input;
    retf(r);
}

void setup() {
    if (!qxbench::fresh_machine("stg1", qxbench::Runtime::Shims)) return;
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = qxbench::dgroup("stg1");
    far_register_abs(kPlainSeg, 0, plain_pad, "plain", 0);
    // The InputWord's and the ship block's segment words name the world.
    const uint16_t world = static_cast<uint16_t>(kLoadSeg + kPlyStg1.world);
    wr16(g_regs.DS, kPlyStg1.pad.input.seg_word.off, world);
    wr16(g_regs.DS, kPlyStg1.pad.special.seg_word.off, world);
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
    g_regs.CS = static_cast<uint16_t>(kLoadSeg + kCallerSeg);
}

void BM_PadReader(benchmark::State& state) {
    setup();
    for (auto _ : state) rt_call_far(&g_regs, nullptr, kPlyStg1.pad.seg, kPlyStg1.pad.entry, g_regs.CS, 0x0C55);
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainPad(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        rt_call_far(&g_regs, nullptr, static_cast<uint16_t>(kPlainSeg - kLoadSeg), 0, g_regs.CS, 0x0C55);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PadReader)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainPad)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_PadReader/repeats:9", "BM_PlainPad/repeats:9")) {
        std::printf(
            "\nply_read_lpt_pad: %.0f calls/s, plain function %.0f calls/s; %.2fx the plain function "
            "(goal <= 10x)\n",
            1e9 / t->a, 1e9 / t->b, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
