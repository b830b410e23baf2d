// Sprites per second: blit_sprite of the stg1 program called through the
// dispatcher as the game calls it, against the same pixels written by a
// plain native planar loop into the same planes (the lower bound), for a
// 16x16 and a 64x48 frame. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/blit/blit.h"
#include "game/blit/draw_page.h"
#include "host/vga.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kModule = 0x14CE;  // stg1's blitter module
constexpr uint16_t kDataSeg = 0x2000;
constexpr uint16_t kPixelSeg[2] = {0x3000, 0x4000};
constexpr uint16_t kFrameOff[2] = {0x0100, 0x0200};
constexpr uint16_t kDrawPage = 0xA400;
constexpr int kPositions = 64;  // sprite centres cycle through all plane alignments

struct Size {
    uint16_t w, h;
};
constexpr Size kSizes[2] = {{16, 16}, {64, 48}};

CpuRegs g_regs;

uint16_t centre_x(int i) { return static_cast<uint16_t>(40 + i * 3); }
uint16_t centre_y(int i) { return static_cast<uint16_t>(30 + i * 2); }

// The machine with stg1's table, its draw page at A400h with the whole
// screen as clip window, and both frames (about one pixel in five
// transparent).
void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    const DrawPageRef rec(kModule);
    rec.set(DrawPage::page_seg, kDrawPage);
    rec.set(DrawPage::clip_left, 0);
    rec.set(DrawPage::clip_right, 320);
    rec.set(DrawPage::clip_top, 0);
    rec.set(DrawPage::clip_bottom, 200);
    rec.set(DrawPage::tint, 0);
    for (int f = 0; f < 2; ++f) {
        wr16(kDataSeg, kFrameOff[f], kSizes[f].w);
        wr16(kDataSeg, kFrameOff[f] + 2, kSizes[f].h);
        wr16(kDataSeg, kFrameOff[f] + 7, 0);
        wr16(kDataSeg, kFrameOff[f] + 9, kPixelSeg[f]);
        for (int i = 0; i < kSizes[f].w * kSizes[f].h; ++i) {
            wr8(kPixelSeg[f], static_cast<uint16_t>(i), i % 5 == 2 ? 0 : static_cast<uint8_t>(1 + i % 251));
        }
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = kDataSeg;
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
}

void BM_SpriteDispatched(benchmark::State& state) {
    setup();
    const int f = static_cast<int>(state.range(0));
    CpuRegs* r = &g_regs;
    int i = 0;
    for (auto _ : state) {
        push16(r, kDataSeg);
        push16(r, kFrameOff[f]);
        push16(r, centre_y(i));
        push16(r, centre_x(i));
        rt_call_far(r, nullptr, kModule, BLIT_SPRITE, static_cast<uint16_t>(kLoadSeg + 0x0100), 0x1234);
        r->SP = static_cast<uint16_t>(r->SP + 8);
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

// The clip window of the draw page record (the whole screen), for the plain
// loop to cut its sprite to as the blit does; not constants, so that the
// cut is worked out on every call as the blit works it out.
int g_clip_left = 0, g_clip_right = 320, g_clip_top = 0, g_clip_bottom = 200;

// The lower bound: the sprite cut to the clip window and its non-zero
// pixels stored straight into the planes, plane by plane as the blit goes.
// One call per sprite (not inlined, so that a profile shows its cost per
// call beside the blit's).
[[gnu::noinline]] void plain_sprite(const uint8_t* src, int w, int h, int cx, int cy) {
    const int left = cx - w / 2;
    const int top = cy - h / 2;
    const int cut_left = std::max(0, g_clip_left - left);
    const int cut_top = std::max(0, g_clip_top - top);
    const int cols = std::min(w, g_clip_right - left) - cut_left;
    const int rows = std::min(h, g_clip_bottom - top) - cut_top;
    if (cols <= 0 || rows <= 0) return;
    const int x0 = left + cut_left;
    const int y0 = top + cut_top;
    src += cut_top * w + cut_left;
    const int page = (kDrawPage - 0xA000) * 16;
    for (int k = 0; k < 4 && k < cols; ++k) {
        uint8_t* plane = g_vga.planes[(x0 + k) & 3] + page + y0 * 80 + ((x0 + k) >> 2);
        for (int y = 0; y < rows; ++y, plane += 80) {
            const uint8_t* row = src + y * w;
            for (int x = k, b = 0; x < cols; x += 4, ++b) {
                if (const uint8_t p = row[x]) plane[b] = p;
            }
        }
    }
}

void BM_SpritePlainLoop(benchmark::State& state) {
    setup();
    const int f = static_cast<int>(state.range(0));
    const uint8_t* src = &ram[lin(kPixelSeg[f], 0)];
    int i = 0;
    for (auto _ : state) {
        plain_sprite(src, kSizes[f].w, kSizes[f].h, centre_x(i), centre_y(i));
        benchmark::ClobberMemory();
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

// Medians of nine runs, the runs of all four interleaved (see main): the
// machine is shared, and a ratio of two runs far apart in time says little.
BENCHMARK(BM_SpriteDispatched)->ArgName("frame")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_SpritePlainLoop)->ArgName("frame")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    std::printf("\n");
    for (int f = 0; f < 2; ++f) {
        const std::string arg = "/frame:" + std::to_string(f) + "/repeats:9";
        const double dispatched = report.ns("BM_SpriteDispatched" + arg);
        const double plain = report.ns("BM_SpritePlainLoop" + arg);
        if (dispatched <= 0.0 || plain <= 0.0) continue;
        std::printf(
            "blit_sprite %dx%d: %.0f sprites/s dispatched, %.0f plain; %.2fx the plain loop "
            "(goal <= 1.5x)\n",
            kSizes[f].w, kSizes[f].h, 1e9 / dispatched, 1e9 / plain, dispatched / plain);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
