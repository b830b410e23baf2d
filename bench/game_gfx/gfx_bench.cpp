// The primitives against plain native loops over the same planes (the lower
// bound): gfx_copy_rect of a whole background (the block path) and of two
// 40-byte bands (the row path), latched from A800h, and gfx_put_glyph8x16 and
// gfx_put_glyph16 cells, all of stg1 called through the dispatcher as the
// game calls them. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/blit/draw_page.h"
#include "game/gfx/gfx.h"
#include "host/ports.h"
#include "host/vga.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kScreen = 0x0383;  // stg1's screen module
constexpr uint16_t kRect = 0x09C3;
constexpr uint16_t kModule = 0x14CE;  // stg1's blitter module
constexpr uint16_t kPageWord = 0x0D02;
constexpr uint16_t kDataSeg = 0x2000;
constexpr uint16_t kGlyphSeg = 0x3000;
constexpr uint16_t kDrawPage = 0xA400;
constexpr uint16_t kPicture = 0xA800;
constexpr int kPage = (kDrawPage - 0xA000) * 16;
constexpr int kSource = (kPicture - 0xA000) * 16;
constexpr int kPositions = 64;  // cells cycle through all plane alignments

CpuRegs g_regs;

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    wr16(kDataSeg, kPageWord, static_cast<uint16_t>(kLoadSeg + kModule));
    const DrawPageRef rec(kModule);
    rec.set(DrawPage::page_seg, kDrawPage);
    rec.set(DrawPage::clip_top, 0);
    rec.set(DrawPage::clip_bottom, 200);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 16000; ++i) g_vga.planes[p][kSource + i] = static_cast<uint8_t>(i * 7 + p);
    }
    for (int i = 0; i < 32 * 96; ++i) wr8(kGlyphSeg, static_cast<uint16_t>(i), static_cast<uint8_t>(0x5A ^ (i * 37)));
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = kDataSeg;
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
}

void far_call_with(CpuRegs* r, uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) push16(r, *it);
    rt_call_far(r, nullptr, seg, off, static_cast<uint16_t>(kLoadSeg + 0x0100), 0x1234);
    r->SP = static_cast<uint16_t>(r->SP + 2 * args.size());
}

// The callers' state for latched copies: write mode 1, all planes.
void latched_mode() {
    port_out16(0x3C4, 0x0F02);
    port_out8(0x3CE, GC_MODE);
    port_out8(0x3CF, 0x41);
}
void plain_mode() {
    port_out8(0x3CE, GC_MODE);
    port_out8(0x3CF, 0x40);
}

// --- rectangle copy --------------------------------------------------------------

void BM_RectDispatched(benchmark::State& state) {
    setup();
    latched_mode();
    CpuRegs* r = &g_regs;
    const bool bands = state.range(0) == 1;
    for (auto _ : state) {
        if (bands) {
            far_call_with(r, kScreen, kRect, {kPicture, 40, 0, 0, 0, 40, 200});
            far_call_with(r, kScreen, kRect, {kPicture, 0, 0, 40, 0, 40, 200});
        } else {
            far_call_with(r, kScreen, kRect, {kPicture, 0, 0, 0, 0, 80, 200});
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RectPlainLoop(benchmark::State& state) {
    setup();
    const bool bands = state.range(0) == 1;
    for (auto _ : state) {
        for (auto& plane : g_vga.planes) {
            if (bands) {
                for (int row = 0; row < 200; ++row) {
                    std::memcpy(plane + kPage + row * 80, plane + kSource + row * 80 + 40, 40);
                    std::memcpy(plane + kPage + row * 80 + 40, plane + kSource + row * 80, 40);
                }
            } else {
                std::memcpy(plane + kPage, plane + kSource, 16000);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// --- glyph cells -------------------------------------------------------------------

uint16_t cell_x(int i) { return static_cast<uint16_t>(8 + i * 4 + (i & 3)); }
uint16_t cell_y(int i) { return static_cast<uint16_t>(20 + (i % 8) * 18); }

void BM_GlyphDispatched(benchmark::State& state) {
    setup();
    plain_mode();
    CpuRegs* r = &g_regs;
    const uint16_t entry = state.range(0) == 16 ? GFX_PUT_GLYPH16 : GFX_PUT_GLYPH8X16;
    int i = 0;
    for (auto _ : state) {
        far_call_with(r, kModule, entry,
                      {cell_x(i), cell_y(i), 0x0005, static_cast<uint16_t>(32 * (i % 90)), kGlyphSeg});
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

// The set pixels stored straight into their planes.
void BM_GlyphPlainLoop(benchmark::State& state) {
    setup();
    const int width = static_cast<int>(state.range(0));
    const int per_row = width / 8;
    int i = 0;
    for (auto _ : state) {
        const int x = cell_x(i);
        const int y = cell_y(i);
        const uint8_t* glyph = &ram[lin(kGlyphSeg, static_cast<uint16_t>(32 * (i % 90)))];
        for (int row = 0; row < 16; ++row) {
            uint8_t* line = nullptr;
            for (int px = 0; px < width; ++px) {
                if (!(glyph[row * per_row + px / 8] & (0x80 >> (px % 8)))) continue;
                line = g_vga.planes[(x + px) & 3] + kPage + (y + row) * 80 + ((x + px) >> 2);
                *line = 0x05;
            }
        }
        benchmark::ClobberMemory();
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

// Medians of nine runs, interleaved (see main).
BENCHMARK(BM_RectDispatched)->ArgName("bands")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_RectPlainLoop)->ArgName("bands")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_GlyphDispatched)->ArgName("width")->Arg(8)->Arg(16)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_GlyphPlainLoop)->ArgName("width")->Arg(8)->Arg(16)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    std::printf("\n");
    const char* rects[] = {"whole background (block path)", "two 40-byte bands (row path)"};
    for (int b = 0; b < 2; ++b) {
        const std::string arg = "/bands:" + std::to_string(b) + "/repeats:9";
        const double d = report.ns("BM_RectDispatched" + arg);
        const double p = report.ns("BM_RectPlainLoop" + arg);
        if (d <= 0.0 || p <= 0.0) continue;
        std::printf("gfx_copy_rect %s: %.1f us dispatched, %.1f us plain; %.2fx the plain copy (goal <= 2x)\n",
                    rects[b], d / 1e3, p / 1e3, d / p);
    }
    for (int w : {8, 16}) {
        const std::string arg = "/width:" + std::to_string(w) + "/repeats:9";
        const double d = report.ns("BM_GlyphDispatched" + arg);
        const double p = report.ns("BM_GlyphPlainLoop" + arg);
        if (d <= 0.0 || p <= 0.0) continue;
        std::printf("%s: %.0f cells/s dispatched, %.0f plain; %.2fx the plain loop (goal <= 3x)\n",
                    w == 8 ? "gfx_put_glyph8x16" : "gfx_put_glyph16", 1e9 / d, 1e9 / p, d / p);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
