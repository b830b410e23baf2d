// VGA hot paths: one displayed 320x200 unchained frame turned into ARGB
// pixels, and processor byte writes through the memory access rule into the
// planes in write mode 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/memory.h"
#include "host/vga.h"

namespace {

constexpr int kPageBytes = 80 * 200;  // one unchained page in each plane

void setup_unchained() {
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    for (int i = 0; i < 256; ++i) {
        g_vga.dac[i][0] = static_cast<uint8_t>(i & 0x3F);
        g_vga.dac[i][1] = static_cast<uint8_t>(i >> 2);
        g_vga.dac[i][2] = static_cast<uint8_t>(~i & 0x3F);
    }
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < 0x10000; ++o) g_vga.planes[p][o] = static_cast<uint8_t>(o * 7 + p * 61);
    }
}

void BM_RenderFrameArgb(benchmark::State& state) {
    setup_unchained();
    std::vector<uint32_t> out(320 * 200);
    for (auto _ : state) {
        vga_render_argb(&g_vga, out.data(), 320);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderFrameArgb);

// Write mode 0 with the given map mask and bit mask, one page of bytes per
// iteration through wr8 (the memory rule: counter, window test, VGA).
void BM_PlanarWriteMode0(benchmark::State& state) {
    setup_unchained();
    g_vga.seq[SEQ_MAP_MASK] = static_cast<uint8_t>(state.range(0));
    g_vga.gc[GC_BIT_MASK] = static_cast<uint8_t>(state.range(1));
    uint8_t v = 0;
    for (auto _ : state) {
        for (int o = 0; o < kPageBytes; ++o) wr8(0xA000, static_cast<uint16_t>(0x4000 + o), v++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_PlanarWriteMode0)->ArgNames({"map", "bits"})->Args({0x0F, 0xFF})->Args({0x01, 0xFF})->Args({0x0F, 0x3C});

// Keeps each run's time per iteration for the summary below the table.

void goals(const qxbench::BenchReport& reporter) {
    std::printf("\n");
    for (const auto& [name, run] : reporter.runs()) {
        const double ns = reporter.ns(name);
        if (name.rfind("BM_RenderFrameArgb", 0) == 0) {
            std::printf("frame render 320x200 ARGB: %.1f us per frame (goal: under 200 us)\n", ns / 1000.0);
        } else {
            std::printf("%s: %.2f ns per byte\n", name.c_str(), ns / kPageBytes);
        }
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.goals = goals};
