// The credits dissolve at its densest step: one call with the step word at 2
// (every byte) over a 320x200 canvas, through the dispatcher as the ending
// calls it, against a plain loop copying the same bytes through the same
// memory accessors. The ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/story/instances.h"

namespace {

constexpr uint16_t kLoadSeg = 0x0800;
constexpr uint16_t kStackSeg = 0x9000;
constexpr uint16_t kPicSeg = 0x3000, kCanvasSeg = 0x4000;
constexpr uint16_t kWidth = 320, kHeight = 200;
constexpr uint16_t kFarBlock = kLoadSeg + 0x0DF1;

CpuRegs g_regs;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    program_rows("epilog")->register_fn();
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
        push16(r, 0);
        rt_call_far(r, nullptr, k.seg, k.entry, static_cast<uint16_t>(kLoadSeg), 0x13DD);
        r->SP = static_cast<uint16_t>(r->SP + 2);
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

}  // namespace

int main(int argc, char** argv) {
    qxbench::BenchReport report;
    qxbench::run_interleaved(argc, argv, &report);
    const double dispatched = report.ns("BM_DissolveDispatched/repeats:9");
    const double plain = report.ns("BM_DissolvePlainLoop/repeats:9");
    if (dispatched > 0.0 && plain > 0.0) {
        std::printf(
            "\ndissolve 320x200 every byte: %.1f us dispatched, %.1f us plain; %.2fx the plain loop "
            "(goal <= 2x)\n",
            dispatched / 1000.0, plain / 1000.0, dispatched / plain);
    }
    return 0;
}
