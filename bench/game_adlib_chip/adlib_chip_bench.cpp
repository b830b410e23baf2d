// One whole-slot write of the chip layer (eight register writes through the
// chip-write routine and the FM ports) through the dispatcher, against a
// plain native function making the same eight index/data writes with the
// same 6 + 35 status reads each. The chip write is a native stand-in for the
// music driver's routine, doing exactly that on the ports; the audio side
// drops the writes. The ratio per chip write is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/machine.h"
#include "core/field.h"
#include "core/programs.h"
#include "core/routine.h"
#include "game/adlib_chip/adlib_chip.h"
#include "host/audio_port.h"
#include "host/ports.h"

namespace {

using qxbench::kLoadSeg;
using qxbench::kStackSeg;

constexpr uint16_t kCallerSeg = 0x0777;
constexpr uint16_t kPort = 0x388;
constexpr uint16_t kSlot = 1;  // a modulator: eight writes
constexpr uint8_t kRegOffset[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
constexpr uint8_t kIsCarrier[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
constexpr uint8_t kVoice[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};

CpuRegs g_regs;
uint16_t g_dgroup = 0;
uint32_t g_sink = 0;

void drop_write(uint16_t reg, uint8_t value) { g_sink += reg + value; }
uint8_t status() { return 0; }

// The chip write on the ports, as a far routine.
void opl_stand_in(CpuRegs* r) {
    const uint16_t reg = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
    const uint16_t value = rd16(r->SS, static_cast<uint16_t>(r->SP + 6));
    r->DX = DataRef(r->DS).get(kAdlibStg1.adl_port);
    port_out8(r->DX, lo(reg));
    uint8_t s = 0;
    for (int i = 0; i < 6; ++i) s = port_in8(r->DX);
    port_out8(static_cast<uint16_t>(r->DX + 1), lo(value));
    for (int i = 0; i < 35; ++i) s = port_in8(r->DX);
    r->AX = static_cast<uint16_t>((value & 0xFF00) | s);
    retf(r);
}

void plain_write(uint8_t reg, uint8_t value) {
    port_out8(kPort, reg);
    for (int i = 0; i < 6; ++i) benchmark::DoNotOptimize(port_in8(kPort));
    port_out8(kPort + 1, value);
    for (int i = 0; i < 35; ++i) benchmark::DoNotOptimize(port_in8(kPort));
}

void setup() {
    if (!qxbench::fresh_machine("stg1")) return;
    g_io.trace = nullptr;
    g_audio_port = {drop_write, status, nullptr};
    const AdlibLayout& l = kAdlibStg1;
    far_register(l.opl_write_reg.seg, l.opl_write_reg.off, opl_stand_in, "opl_write_reg");
    g_dgroup = static_cast<uint16_t>(kLoadSeg + l.dgroup);
    const DataRef d(g_dgroup);
    for (uint16_t s = 0; s < 18; ++s) {
        d.set(l.adl_slot_reg_offset[s], kRegOffset[s]);
        d.set(l.adl_slot_is_carrier[s], kIsCarrier[s]);
        d.set(l.adl_slot_voice_mel[s], kVoice[s]);
        d.set(l.adl_slot_voice_perc[s], kVoice[s]);
    }
    d.set(l.adl_port, kPort);
    d.set(l.adl_wave_select, 0x20);
    d.set(l.adl_voice_volume[1], 100);
    const uint8_t record[14] = {1, 2, 3, 4, 5, 1, 6, 7, 0x10, 1, 0, 1, 0, 2};
    for (uint16_t p = 0; p < 14; ++p) d.set(adl_slot_param(l, kSlot, p), record[p]);
    g_regs = CpuRegs{};
    g_regs.DS = g_regs.ES = g_dgroup;
    g_regs.SS = kStackSeg;
    g_regs.SP = 0xFF00;
}

void BM_SlotWriteAll(benchmark::State& state) {
    setup();
    const AdlibLayout& l = kAdlibStg1;
    for (auto _ : state) {
        call_far_args(&g_regs, {l.seg, l.at(ADL_SLOT_WRITE_ALL)}, kCallerSeg, 0x1234, {kSlot});
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

void BM_PlainEightWrites(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        plain_write(0xBD, 0x00);
        plain_write(0x08, 0x00);
        plain_write(0x41, 0x10);
        plain_write(0xC1, 0x07);
        plain_write(0x61, 0x46);
        plain_write(0x81, 0x57);
        plain_write(0x21, 0xB2);
        plain_write(0xE1, 0x02);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

BENCHMARK(BM_SlotWriteAll)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(BM_PlainEightWrites)->Repetitions(9)->ReportAggregatesOnly();

void goals(const qxbench::BenchReport& report) {
    if (const auto t = report.both("BM_SlotWriteAll/repeats:9", "BM_PlainEightWrites/repeats:9")) {
        std::printf(
            "\nadl_slot_write_all: %.1f ns per chip write, plain %.1f ns; %.2fx the plain "
            "function (goal <= 2x)\n",
            t->a / 8, t->b / 8, t->ratio());
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.interleave = true, .goals = goals};
