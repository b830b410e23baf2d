// The two hottest paths of the core against their plain native lower bounds:
// the byte access rule against a plain array loop, and a far call with its
// return through the dispatcher against an indirect native call.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/bench_report.h"
#include "core/routine.h"

uint8_t vga_mem_read(uint16_t) { return 0; }
void vga_mem_write(uint16_t, uint8_t) {}

namespace {

constexpr uint16_t kSeg = 0x2000;
constexpr int kBytes = 0x8000;
uint8_t g_plain[0x10000];

// Both loops walk the same scattered offsets, as translated code does with
// addresses from registers (a straight loop would be vectorised and measure
// something no routine does).
inline uint16_t next_off(uint16_t off) { return static_cast<uint16_t>((off * 5u + 1u) & 0x7FFFu); }

void BM_PlainArrayCopy(benchmark::State& state) {
    for (auto _ : state) {
        uint16_t off = 0;
        for (int i = 0; i < kBytes; ++i) {
            g_plain[off + kBytes] = static_cast<uint8_t>(g_plain[off] + 1);
            off = next_off(off);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBytes);
}

void BM_AccessRuleCopy(benchmark::State& state) {
    mem_reset();
    for (auto _ : state) {
        uint16_t off = 0;
        for (int i = 0; i < kBytes; ++i) {
            wr8(kSeg, static_cast<uint16_t>(off + kBytes), static_cast<uint8_t>(rd8(kSeg, off) + 1));
            off = next_off(off);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBytes);
}

CpuRegs g_regs;
void leaf(CpuRegs* r) { retf(r); }
void native_leaf(CpuRegs* r) { r->AX = static_cast<uint16_t>(r->AX + 1); }
void (*volatile g_native)(CpuRegs*) = native_leaf;

void BM_IndirectNativeCall(benchmark::State& state) {
    for (auto _ : state) {
        g_native(&g_regs);
        benchmark::DoNotOptimize(g_regs.AX);
    }
}

void BM_FarCallRoundTrip(benchmark::State& state) {
    mem_reset();
    far_reset();
    g_load_seg = 0x0800;
    for (uint16_t i = 0; i < 200; ++i) far_register(static_cast<uint16_t>(0x100 + i), 0, leaf, "r");
    g_regs = CpuRegs{};
    g_regs.SS = 0x9000;
    g_regs.SP = 0xFF00;
    for (auto _ : state) {
        rt_call_far(&g_regs, nullptr, 0x0150, 0, 0x0900, 0x1234);
        benchmark::DoNotOptimize(g_regs.SP);
    }
}

BENCHMARK(BM_PlainArrayCopy);
BENCHMARK(BM_AccessRuleCopy);
BENCHMARK(BM_IndirectNativeCall);
BENCHMARK(BM_FarCallRoundTrip);

void goals(const qxbench::BenchReport& reporter) {
    std::printf("access rule / plain loop: %.2fx (goal <= 1.5x)\n",
                reporter.ratio("BM_AccessRuleCopy", "BM_PlainArrayCopy"));
    std::printf("far call round trip / indirect call: %.2fx (goal <= 3x)\n",
                reporter.ratio("BM_FarCallRoundTrip", "BM_IndirectNativeCall"));
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.goals = goals};
