// Register writes per second through opl_write_reg, and voice re-tunes per
// second through opl_set_frequency, each against a plain native loop making
// the same port calls (43, or 86 for a re-tune, with the same table lookups)
// into the same sink. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/arith.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/music_adlib/music_adlib.h"
#include "host/audio_port.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kDs = 0x4000;  // data group and stack
constexpr uint16_t kCallerSeg = 0x0777;
constexpr uint16_t kBase = 0x0388;

// The sink: counts the writes, answers the status reads.
uint32_t g_written = 0;
void sink_write(uint16_t, uint8_t) { ++g_written; }
uint8_t sink_status() { return 0x00; }

CpuRegs g_regs;
const OplCopy& k = kOplStg1;

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    g_audio_port = {&sink_write, &sink_status, nullptr};
    const DataRef ds(kDs);
    ds.set(k.driver->adl_port, kBase);
    ds.set(k.driver->adl_pitch_range, 2);
    for (uint16_t i = 0; i < 12 * 16; ++i) ds.set(k.fnum_table[i], static_cast<uint16_t>(0x8000 | (0x158 + i)));
    for (uint16_t s = 0; s < 96; ++s) {
        ds.set(k.note_block[s], static_cast<uint8_t>(s / 12));
        ds.set(k.note_semitone[s], static_cast<uint8_t>(s % 12));
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = g_regs.SS = kDs;
    g_regs.SP = 0xFF00;
    g_regs.IF = 1;
}

// The same port traffic as opl_write_reg, natively.
uint8_t plain_write(uint16_t base, uint8_t reg, uint8_t value) {
    uint8_t al = 0;
    port_out8(base, reg);
    for (int i = 0; i < kOplStatusReadsAfterIndex; ++i) al = port_in8(base);
    port_out8(static_cast<uint16_t>(base + 1), value);
    for (int i = 0; i < kOplStatusReadsAfterData; ++i) al = port_in8(base);
    return al;
}

void BM_OplWriteReg(benchmark::State& state) {
    setup();
    uint16_t v = 0;
    for (auto _ : state)
        call_far_args(&g_regs, k.write_reg, kCallerSeg, 0x1234, {0x40, static_cast<uint16_t>(v++ & 0x3F)});
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainWrite(benchmark::State& state) {
    setup();
    uint8_t v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(plain_write(kBase, 0x40, v++ & 0x3F));
    state.SetItemsProcessed(state.iterations());
}

void BM_OplSetFrequency(benchmark::State& state) {
    setup();
    uint16_t bend = 0;
    for (auto _ : state) {
        call_far_args(&g_regs, k.set_freq, kCallerSeg, 0x1234, {3, 48, bend, 0x20});
        bend = static_cast<uint16_t>((bend + 0x101) & 0x3FFF);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same lookups from the same tables in emulated memory, natively.
void BM_PlainRetune(benchmark::State& state) {
    setup();
    const DataRef ds(kDs);
    uint16_t bend = 0;
    for (auto _ : state) {
        const int32_t offset = (static_cast<int16_t>(bend - 0x2000) >> 5) * 2;
        int32_t p = (offset + 48 * 256 + 8) >> 4;
        p = p < 0 ? 0 : p > 1535 ? 1535 : p;
        const uint16_t s = static_cast<uint16_t>(p >> 4);
        const uint16_t f = ds.get(k.fnum_table[static_cast<uint16_t>(ds.get(k.note_semitone[s]) * 16 + (p & 15))]);
        const uint8_t block = ds.get(k.note_block[s]);
        plain_write(kBase, 0xA3, static_cast<uint8_t>(f));
        benchmark::DoNotOptimize(plain_write(kBase, 0xB3, static_cast<uint8_t>(block << 2 | (f >> 8 & 3) | 0x20)));
        bend = static_cast<uint16_t>((bend + 0x101) & 0x3FFF);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_OplWriteReg)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainWrite)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_OplSetFrequency)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainRetune)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_OplWriteReg/repeats:9", "BM_PlainWrite/repeats:9")) {
        std::printf("\nopl_write_reg: %.0f writes/s, plain loop %.0f/s; %.2fx (goal <= 2x)\n", 1e9 / t->a, 1e9 / t->b,
                    t->ratio());
    }
    if (const auto t = report.both("BM_OplSetFrequency/repeats:9", "BM_PlainRetune/repeats:9")) {
        std::printf("opl_set_frequency: %.0f re-tunes/s, plain loop %.0f/s; %.2fx (goal <= 2x)\n", 1e9 / t->a,
                    1e9 / t->b, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
