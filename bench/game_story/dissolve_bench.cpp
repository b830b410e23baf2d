// The credits dissolve at its densest step: one call with the step word at 2
// (every byte) over a 320x200 canvas, through the dispatcher as the ending
// calls it, against a plain loop copying the same bytes through the same
// memory accessors. The ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/story/instances.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kPicSeg = 0x3000, kCanvasSeg = 0x4000;
constexpr uint16_t kWidth = 320, kHeight = 200;
constexpr uint16_t kFarBlock = kLoadSeg + 0x0DF1;

CpuRegs g_regs;

void setup() {
    if (!qxbench::fresh_machine("epilog")) return;
    const story::DissolveCopy& k = story::kDissolveEpilog;
    const uint16_t ds = kLoadSeg + 0x103E;
    wr16(ds, k.picture.seg, kFarBlock);
    wr16(ds, k.canvas.seg, kFarBlock);
    wr16(kFarBlock, k.picture.off, kWidth);
    wr16(kFarBlock, k.picture.off + 2, kHeight);
    wr16(kFarBlock, k.picture.off + 7, 0);
    wr16(kFarBlock, k.picture.off + 9, kPicSeg);
    wr16(kFarBlock, k.canvas.off + 7, 0);
    wr16(kFarBlock, k.canvas.off + 9, kCanvasSeg);
    for (uint32_t i = 0; i < uint32_t{kWidth} * kHeight; ++i) {
        wr8(kPicSeg, static_cast<uint16_t>(i), static_cast<uint8_t>(1 + i % 251));
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = ds;
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
}

void BM_DissolveDispatched(benchmark::State& state) {
    setup();
    CpuRegs* r = &g_regs;
    const story::DissolveCopy& k = story::kDissolveEpilog;
    for (auto _ : state) {
        wr16(r->DS, k.phase, 2);
        call_far_args(r, {k.seg, k.entry}, 0, 0x13DD, {0});
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

// The lower bound: the same bytes copied through the byte accessors.
void BM_DissolvePlainLoop(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        for (uint32_t i = 0; i < uint32_t{kWidth} * kHeight; ++i) {
            wr8(kCanvasSeg, static_cast<uint16_t>(i), rd8(kPicSeg, static_cast<uint16_t>(i)));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

BENCHMARK(BM_DissolveDispatched)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_DissolvePlainLoop)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_DissolveDispatched/repeats:9", "BM_DissolvePlainLoop/repeats:9")) {
        std::printf(
            "\ndissolve 320x200 every byte: %.1f us dispatched, %.1f us plain; %.2fx the plain loop "
            "(goal <= 2x)\n",
            t->a / 1000.0, t->b / 1000.0, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
