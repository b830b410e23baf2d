// Lines per second: txt_draw_string of the stg4 program called through the
// dispatcher as the game calls it, for a score-panel line of ten digits and
// a line of eight Korean syllables, against a plain native renderer that
// composes the same cells and writes the same pixels into the planes. The
// ratios are printed after the table.
//
// The glyph blits are those of the program's list; where the list does not
// hold them yet, native stand-ins at their addresses draw the set bits the
// way the plain renderer does, so that the ratio is the renderer's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_binding.h"
#include "dos/heap.h"
#include "run/runner.h"
#include "game/blit/draw_page.h"
#include "host/vga.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kText = 0x0B7B, kEntry = 0x0AB8;  // stg4's txt_draw_string
constexpr uint16_t kGfx = 0x14D5;
constexpr uint16_t kFarData = 0x15C0, kCell = 0x3BB8;
constexpr uint16_t kJamo[3] = {0x28AE, 0x0EEA, 0x046C};
constexpr uint16_t kSetSize[3] = {608, 672, 864};
constexpr int kGlyphs[3] = {19, 21, 27};
constexpr uint16_t kTables[3] = {0x013E, 0x015E, 0x017E};
constexpr uint16_t kSetWords[3][2] = {{0x0F8A, 0x0F8E}, {0x0F88, 0x0F90}, {0x0F8C, 0x0F94}};
constexpr uint16_t kSetOff[3] = {0x242A, 0x2441, 0x2442};
constexpr uint16_t kVarSeg = 0x6800, kFontSeg = 0x6000, kCodeSeg = 0x6200;
constexpr uint16_t kStringOff = 0x3000;
constexpr uint16_t kY = 100;

const std::string kLines[2] = {
    "0001234500",
    "\x88\x61\x89\xB7\x89\xD7\x94\x62\xBC\xA4\xAD\xC1\xCF\x75\xAB\xB7",
};

uint16_t g_ds = 0;
CpuRegs g_regs;

// Set bits of a glyph of `bytes_per_row` * 8 columns and 16 rows into the
// drawing page at A000h, as the glyph blits draw them (rows not clipped).
void put_cell(uint16_t x, uint16_t y, uint8_t colour, const uint8_t* glyph, int bytes_per_row) {
    for (int row = 0; row < 16; ++row) {
        for (int b = 0; b < bytes_per_row; ++b) {
            const uint8_t bits = glyph[row * bytes_per_row + b];
            for (int col = 0; col < 8; ++col) {
                if (!(bits & (0x80 >> col))) continue;
                const auto px = static_cast<uint16_t>(x + b * 8 + col);
                g_vga.planes[px & 3][static_cast<uint16_t>((y + row) * 80 + (px >> 2))] = colour;
            }
        }
    }
}

template <int kBytesPerRow>
void stand_in(CpuRegs* r) {
    const auto arg = [r](int i) { return rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)); };
    put_cell(arg(0), arg(1), lo(arg(2)), &ram[lin(arg(4), arg(3))], kBytesPerRow);
    retf(r);
}

bool has_row(uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows("stg4");
    for (size_t i = 0; i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return true;
    }
    return false;
}

void setup() {
    if (!qxbench::fresh_machine("stg4")) return;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    heap_init(0x8000, 0x9000);
    const ProgramModule* m = qx_module_find("stg4");
    crt_bind("stg4", m->crt_seg, m->crt);
    if (!has_row(kGfx, 0x0765)) far_register(kGfx, 0x0765, stand_in<2>, "gfx_put_glyph16 stand-in");
    if (!has_row(kGfx, 0x083E)) far_register(kGfx, 0x083E, stand_in<1>, "gfx_put_glyph8x16 stand-in");
    const DrawPageRef page(kGfx);
    page.set(DrawPage::page_seg, 0xA000);
    page.set(DrawPage::clip_top, 0);
    page.set(DrawPage::clip_bottom, 200);

    g_ds = static_cast<uint16_t>(kLoadSeg + m->dgroup);
    const uint16_t fd = static_cast<uint16_t>(kLoadSeg + kFarData);
    wr16(g_ds, 0x0F0C, kVarSeg);  // 8x16 font pointer
    wr16(g_ds, 0x0F10, kVarSeg);  // code-word pointer
    wr16(g_ds, 0x0F12, kVarSeg);  // code-byte pointer
    for (const auto& w : kSetWords) {
        wr16(g_ds, w[0], kVarSeg);
        wr16(g_ds, w[1], kVarSeg);
    }
    wr16(g_ds, 0x0F92, fd);
    wr16(kVarSeg, 0x2618, 0);
    wr16(kVarSeg, 0x261A, kFontSeg);
    for (uint16_t at : {uint16_t{0x2624}, uint16_t{0x27F4}}) {
        wr16(kVarSeg, at, 0);
        wr16(kVarSeg, static_cast<uint16_t>(at + 2), kCodeSeg);
    }
    uint32_t seed = 12345;
    const auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    for (uint16_t i = 0; i < 1520; ++i) wr8(kFontSeg, i, next());
    for (int c = 0; c < 3; ++c) {
        for (int code = 0; code < 32; ++code) wr8(g_ds, static_cast<uint16_t>(kTables[c] + code), code % kGlyphs[c]);
        for (int i = 0; i < (c == 0 ? 8 : c == 1 ? 2 : 3) * kSetSize[c]; ++i) {
            wr8(fd, static_cast<uint16_t>(kJamo[c] + i), next() & next());
        }
    }
    for (size_t f = 0; f < 2; ++f) {
        for (size_t i = 0; i <= kLines[f].size(); ++i) {
            wr8(g_ds, static_cast<uint16_t>(kStringOff + 0x100 * f + i),
                i < kLines[f].size() ? static_cast<uint8_t>(kLines[f][i]) : 0);
        }
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = g_regs.SS = g_ds;
    g_regs.SP = 0xFF00;
}

void BM_LineDispatched(benchmark::State& state) {
    setup();
    const auto f = static_cast<uint16_t>(state.range(0));
    CpuRegs* r = &g_regs;
    for (auto _ : state) {
        for (uint16_t w : {g_ds, static_cast<uint16_t>(kStringOff + 0x100 * f), uint16_t{0x000F}, kY, uint16_t{8}}) {
            push16(r, w);
        }
        rt_call_far(r, nullptr, kText, kEntry, static_cast<uint16_t>(kLoadSeg + 0x0100), 0x1234);
        r->SP = static_cast<uint16_t>(r->SP + 10);
    }
    state.SetItemsProcessed(state.iterations());
}

// One line of the plain renderer, a call of its own so that a profile
// counts the lines.
[[gnu::noinline]] void plain_line(const std::string& s, uint8_t (&sets)[3]) {
    const uint8_t* fd = &ram[lin(static_cast<uint16_t>(kLoadSeg + kFarData), 0)];
    const uint8_t* ds = &ram[lin(g_ds, 0)];
    const uint8_t* font = &ram[lin(kFontSeg, 0)];
    uint16_t x = 8;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            put_cell(x, kY, 0x0F, font + (c - 0x20) * 16, 1);
            x = static_cast<uint16_t>(x + 8);
            continue;
        }
        const uint16_t code = static_cast<uint16_t>(c << 8 | static_cast<uint8_t>(s[++i]));
        const int ic = code >> 10 & 31, m = code >> 5 & 31, fc = code & 31;
        sets[1] = fc != 1;
        static constexpr int8_t kOpen[32] = {-1, -1, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 1, 3,  3,
                                             -1, -1, 3, 1, 2, 4, 4, 4, -1, -1, 2, 1, 3, 0, -1, -1};
        if (kOpen[m] >= 0) sets[0] = static_cast<uint8_t>(fc == 1 ? kOpen[m] : kOpen[m] < 1 ? 5 : kOpen[m] < 3 ? 6 : 7);
        if (fc != 1)
            sets[2] = (m == 3 || m == 5 || m == 14) ? 0 : (m == 13 || m == 19 || m == 20 || m == 26 || m == 27) ? 2 : 1;
        uint8_t cell[32];
        if (ic == 1) {
            std::memset(cell, 0, 32);
        } else {
            std::memcpy(cell, fd + kJamo[0] + sets[0] * kSetSize[0] + ds[kTables[0] + ic] * 32, 32);
        }
        if (m != 2) {
            const uint8_t* g = fd + kJamo[1] + sets[1] * kSetSize[1] + ds[kTables[1] + m] * 32;
            for (int k = 0; k < 32; ++k) cell[k] |= g[k];
        }
        if (fc != 1) {
            const uint8_t* g = fd + kJamo[2] + sets[2] * kSetSize[2] + ds[kTables[2] + fc] * 32;
            for (int k = 0; k < 32; ++k) cell[k] |= g[k];
        }
        put_cell(x, kY, 0x0F, cell, 2);
        x = static_cast<uint16_t>(x + 16);
    }
}

// The lower bound: the same cells composed natively (the same set choices,
// code tables and jamo arrays) and their set bits written into the planes.
void BM_LinePlain(benchmark::State& state) {
    setup();
    const std::string& s = kLines[state.range(0)];
    uint8_t sets[3] = {0, 0, 0};
    for (auto _ : state) {
        plain_line(s, sets);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LineDispatched)->ArgName("line")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_LinePlain)->ArgName("line")->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    std::printf("\n");
    const char* names[2] = {"ten digits", "eight syllables"};
    for (int f = 0; f < 2; ++f) {
        const std::string arg = "/line:" + std::to_string(f) + "/repeats:9";
        const double dispatched = report.ns("BM_LineDispatched" + arg);
        const double plain = report.ns("BM_LinePlain" + arg);
        if (dispatched <= 0.0 || plain <= 0.0) continue;
        std::printf(
            "txt_draw_string, %s: %.0f lines/s dispatched, %.0f plain; %.2fx the plain renderer "
            "(goal <= 3x)\n",
            names[f], 1e9 / dispatched, 1e9 / plain, dispatched / plain);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
