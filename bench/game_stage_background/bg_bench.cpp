// A whole background per frame, bg_draw_stage1 (ten copies) and
// bg_draw_stage5 (402 copies at the phase and scroll chosen), called through
// the dispatcher as the frame loop calls them, against a plain native loop
// that moves the same rectangles of the same 16,000 bytes in each of the four
// plane arrays. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "host/ports.h"
#include "host/vga.h"

namespace {

constexpr uint16_t kLoadSeg = 0x0800;
constexpr uint16_t kDataSeg = 0x2000;
constexpr uint16_t kStackSeg = 0x9000;
constexpr uint16_t kDrawPage = 0xA400;

struct Rect {
    uint16_t src_seg, src_x, src_y, dst_x, dst_y, width, height;
};

struct Stage {
    const char* program;
    void (*register_rows)();
    uint16_t seg, entry, copy_rect;
    uint16_t blit;
    std::vector<uint16_t> self_words;  // data-group words that hold its own paragraph
    uint16_t page_word;
};

const Stage kStage1{"stg1", recomp_register_stg1, 0x0383, 0x003C, 0x09C3, blit_seg::stg1, {0x0D00}, 0x0D02};
const Stage kStage5{"stg5", recomp_register_stg5, 0x0360, 0x003F, 0x0AAB, blit_seg::stg5, {0x0C06, 0x0C08}, 0x0C0A};

CpuRegs g_regs;
const Stage* g_current = nullptr;
std::vector<Rect>* g_log = nullptr;

void log_rect(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!g_log || !g_current || seg != g_current->seg || off != g_current->copy_rect) return;
    const auto at = [r](int w) { return rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * w)); };
    g_log->push_back(Rect{at(0), at(1), at(2), at(3), at(4), at(5), at(6)});
}

void use(const Stage& s) {
    if (g_current == &s) return;
    g_current = &s;
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    s.register_rows();
    for (uint16_t w : s.self_words) wr16(kDataSeg, w, kDataSeg);
    wr16(kDataSeg, s.page_word, static_cast<uint16_t>(kLoadSeg + s.blit));
    DrawPageRef(s.blit).set(DrawPage::page_seg, kDrawPage);
    for (int k = 0; k <= 90; ++k) {
        wr16(kDataSeg, static_cast<uint16_t>(0x0190 + 2 * k),
             static_cast<uint16_t>(std::lround(10000.0 * std::sin(k * std::numbers::pi / 180.0))));
    }
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 0x8000; ++i) g_vga.planes[p][0x8000 + i] = static_cast<uint8_t>(i * 7 + p);
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = kDataSeg;
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
}

void draw(const Stage& s) {
    rt_call_far(&g_regs, nullptr, s.seg, s.entry, static_cast<uint16_t>(kLoadSeg + 0x0100), 0x1234);
}

// The stage's counters for a frame: stage 1's scroll word, stage 5's wave
// phase and scroll bytes.
void set_frame(const Stage& s, int frame) {
    if (&s == &kStage1) {
        wr16(kDataSeg, 0x0044, static_cast<uint16_t>(frame % 160));
    } else {
        wr8(kDataSeg, 0x0054, static_cast<uint8_t>(frame));
        wr8(kDataSeg, 0x0055, 3);
    }
}

// The rectangles of one frame, from one dispatched run.
std::vector<Rect> rects_of(const Stage& s, int frame) {
    use(s);
    set_frame(s, frame);
    std::vector<Rect> out;
    g_log = &out;
    rt_call_log = &log_rect;
    draw(s);
    rt_call_log = nullptr;
    g_log = nullptr;
    return out;
}

// Stage 5's phase with the most copies (402 where every row needs three).
int busiest_stage5_phase() {
    int best = 0;
    size_t most = 0;
    for (int p = 0; p < 90; ++p) {
        const size_t n = rects_of(kStage5, p).size();
        if (n > most) {
            most = n;
            best = p;
        }
    }
    return best;
}

const Stage& stage_of(int64_t n) { return n == 1 ? kStage1 : kStage5; }
int frame_of(const Stage& s) {
    static const int stage5 = busiest_stage5_phase();
    return &s == &kStage1 ? 79 : stage5;
}

void BM_BackgroundDispatched(benchmark::State& state) {
    const Stage& s = stage_of(state.range(0));
    const int frame = frame_of(s);
    const size_t copies = rects_of(s, frame).size();
    use(s);
    set_frame(s, frame);
    port_out16(0x3C4, 0x0F02);
    for (auto _ : state) draw(s);
    state.counters["copies"] = static_cast<double>(copies);
}

void BM_BackgroundPlainLoop(benchmark::State& state) {
    const Stage& s = stage_of(state.range(0));
    const std::vector<Rect> rects = rects_of(s, frame_of(s));
    const int page = (kDrawPage - 0xA000) * 16;
    for (auto _ : state) {
        for (auto& plane : g_vga.planes) {
            for (const Rect& k : rects) {
                const int src = (k.src_seg - 0xA000) * 16;
                for (int row = 0; row < k.height; ++row) {
                    std::memcpy(plane + page + (k.dst_y + row) * 80 + k.dst_x,
                                plane + src + (k.src_y + row) * 80 + k.src_x, k.width);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["copies"] = static_cast<double>(rects.size());
}

// Medians of nine runs, interleaved (see main).
BENCHMARK(BM_BackgroundDispatched)->ArgName("stage")->Arg(1)->Arg(5)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_BackgroundPlainLoop)->ArgName("stage")->Arg(1)->Arg(5)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    std::printf("\n");
    for (int stage : {1, 5}) {
        const std::string arg = "/stage:" + std::to_string(stage) + "/repeats:9";
        const double d = report.ns("BM_BackgroundDispatched" + arg);
        const double p = report.ns("BM_BackgroundPlainLoop" + arg);
        if (d <= 0.0 || p <= 0.0) continue;
        std::printf("bg_draw_stage%d: %.1f us dispatched, %.1f us plain; %.2fx the plain loop (goal <= 3x)\n", stage,
                    d / 1e3, p / 1e3, d / p);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
