// Calls per second of stage 2's collision test through the dispatcher, with
// and without the pixel test, against an empty far routine handed the same
// 22 argument bytes in the same run, and a plain native rectangle test as
// the lower bound. The ratios are printed after the table.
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
#include "game/items/instances.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kEmptySeg = 0x5000;  // where the empty routine is registered (absolute)
constexpr uint16_t kCallerSeg = 0x0777;
constexpr uint16_t kTable1 = 0x244E, kTable2 = 0x3D36;

CpuRegs g_regs;
uint16_t g_world = 0;

void empty_far(CpuRegs* r) { retf(r); }

void setup() {
    if (!qxbench::fresh_machine("stg2", qxbench::Runtime::Shims)) return;
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = qxbench::dgroup("stg2");
    far_register_abs(kEmptySeg, 0, empty_far, "empty", 0);
    g_world = static_cast<uint16_t>(kLoadSeg + 0x16C3);
    // Two 16x16 frames; B's pixels transparent, so the pixel test samples all five points.
    for (uint16_t t : {kTable1, kTable2}) {
        const auto at = static_cast<uint16_t>(t + 11 * 5);
        wr16(g_world, at, 16);
        wr16(g_world, static_cast<uint16_t>(at + 2), 16);
        wr16(g_world, static_cast<uint16_t>(at + 7), 0x0000);
        wr16(g_world, static_cast<uint16_t>(at + 9), 0x6000);
    }
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
    g_regs.CS = static_cast<uint16_t>(kLoadSeg + kCallerSeg);
}

void run(uint16_t seg, uint16_t off, uint16_t pixel) {
    call_far_args(&g_regs, {seg, off}, kCallerSeg, 0x0100,
                  {5, 5, 100, 100, 104, 104, kTable2, g_world, kTable1, g_world, pixel});
}

void BM_Collide(benchmark::State& state) {
    setup();
    for (auto _ : state) run(items::kCollideStg2.seg, items::kCollideStg2.entry, 0);
    state.SetItemsProcessed(state.iterations());
}
void BM_CollidePixels(benchmark::State& state) {
    setup();
    for (auto _ : state) run(items::kCollideStg2.seg, items::kCollideStg2.entry, 1);
    state.SetItemsProcessed(state.iterations());
}
void BM_EmptyCall(benchmark::State& state) {
    setup();
    for (auto _ : state) run(static_cast<uint16_t>(kEmptySeg - kLoadSeg), 0, 0);
    state.SetItemsProcessed(state.iterations());
}
void BM_NativeRects(benchmark::State& state) {
    volatile int16_t xa = 100, ya = 100, xb = 104, yb = 104;
    for (auto _ : state) {
        const bool hit = xa + 8 > xb - 8 && xa - 8 < xb + 8 && ya + 8 > yb - 8 && ya - 8 < yb + 8;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Collide)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_CollidePixels)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_EmptyCall)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_NativeRects)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    const double empty = report.ns("BM_EmptyCall/repeats:9");
    if (const auto t = report.both("BM_Collide/repeats:9", "BM_CollidePixels/repeats:9"); t && empty > 0.0) {
        std::printf(
            "\ncol_rects_overlap: %.0f calls/s (%.2fx the empty call, goal <= 2x); with the pixel test "
            "%.0f calls/s (%.2fx six empty calls, goal <= 2x)\n",
            1e9 / t->a, t->a / empty, 1e9 / t->b, t->b / (6 * empty));
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
