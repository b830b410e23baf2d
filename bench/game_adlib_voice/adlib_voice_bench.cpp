// One MIDI note event pair on a melodic voice: adl_note_on and adl_note_off
// (three register writes: A0h, B0h keyed on, B0h keyed off) through the
// dispatcher, the program's own chip write and frequency routines and the FM
// ports, against a plain native function computing the same F-number from
// the same tables and making the same three writes on the ports. The ratio
// is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/field.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/adlib_chip/adlib_chip.h"
#include "game/adlib_voice/adlib_voice.h"
#include "game/music_adlib/music_adlib.h"
#include "host/audio_port.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kCallerSeg = 0x0777;
constexpr uint16_t kFarPara = 0x3800;
constexpr uint16_t kPort = 0x388;
constexpr uint16_t kVoice = 3;

const AdlibLayout& l = kAdlibStg1;
const OplCopy& k = kOplStg1;
CpuRegs g_regs;
uint16_t g_dgroup = 0;
uint32_t g_sink = 0;

void drop_write(uint16_t reg, uint8_t value) { g_sink += reg + value; }
uint8_t status() { return 0; }

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    g_io.trace = nullptr;
    g_audio_port = {drop_write, status, nullptr};
    g_dgroup = static_cast<uint16_t>(kLoadSeg + l.dgroup);
    const DataRef d(g_dgroup);
    d.set(l.adl_port, kPort);
    d.set(l.adl_pitch_range, 1);
    d.set(l.adl_voice_count, 9);
    d.set(l.adl_far_seg, static_cast<uint16_t>(kLoadSeg + kFarPara));
    wr16(static_cast<uint16_t>(kLoadSeg + kFarPara), static_cast<uint16_t>(l.adl_voice_bend + 2 * kVoice), 0x2000);
    for (uint16_t i = 0; i < 12 * 16; ++i) d.set(k.fnum_table[i], static_cast<uint16_t>(0x8000 | (0x158 + i)));
    for (uint16_t s = 0; s < 96; ++s) {
        d.set(k.note_block[s], static_cast<uint8_t>(s / 12));
        d.set(k.note_semitone[s], static_cast<uint8_t>(s % 12));
    }
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = g_regs.SS = g_dgroup;
    g_regs.SP = 0xFF00;
    g_regs.IF = 1;
}

void call_with(uint16_t entry, std::initializer_list<uint16_t> args) {
    call_far_args(&g_regs, {l.seg, l.at(entry)}, kCallerSeg, 0x1234, args);
}

void plain_write(uint8_t reg, uint8_t value) {
    port_out8(kPort, reg);
    for (int i = 0; i < kOplStatusReadsAfterIndex; ++i) benchmark::DoNotOptimize(port_in8(kPort));
    port_out8(kPort + 1, value);
    for (int i = 0; i < kOplStatusReadsAfterData; ++i) benchmark::DoNotOptimize(port_in8(kPort));
}

void BM_NoteOnOff(benchmark::State& state) {
    setup();
    uint16_t note = 40;
    for (auto _ : state) {
        call_with(ADL_NOTE_ON, {kVoice, note});
        call_with(ADL_NOTE_OFF, {kVoice});
        note = static_cast<uint16_t>(note == 90 ? 40 : note + 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same note on and off natively: note - 12, the lookup in the tables in
// emulated memory, the key-on byte kept for the note off.
void BM_PlainNoteOnOff(benchmark::State& state) {
    setup();
    const DataRef d(g_dgroup);
    uint16_t note = 40;
    for (auto _ : state) {
        const int n = note > 12 ? note - 12 : 0;
        int p = (n * 256 + 8) >> 4;
        p = p > 1535 ? 1535 : p;
        const uint16_t s = static_cast<uint16_t>(p >> 4);
        const uint16_t f = d.get(k.fnum_table[static_cast<uint16_t>(d.get(k.note_semitone[s]) * 16 + (p & 15))]);
        const uint8_t b0 = static_cast<uint8_t>(d.get(k.note_block[s]) << 2 | (f >> 8 & 3));
        plain_write(static_cast<uint8_t>(0xA0 + kVoice), static_cast<uint8_t>(f));
        plain_write(static_cast<uint8_t>(0xB0 + kVoice), static_cast<uint8_t>(b0 | 0x20));
        plain_write(static_cast<uint8_t>(0xB0 + kVoice), b0);
        note = static_cast<uint16_t>(note == 90 ? 40 : note + 1);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_NoteOnOff)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainNoteOnOff)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_NoteOnOff/repeats:9", "BM_PlainNoteOnOff/repeats:9")) {
        std::printf("\nadl_note_on + adl_note_off: %.0f events/s, plain function %.0f/s; %.2fx (goal <= 2x)\n",
                    1e9 / t->a, 1e9 / t->b, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
