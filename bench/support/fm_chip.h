// The bare FM chip for benchmarks, the lower bound of anything that renders
// FM: a chip of the benchmark's own (not the mixer's) with nine sustained
// voices, and a stretch of its frames.
//
// The chip's work per frame hardly depends on what it plays: silence, the
// nine voices and the rhythm section take the same instructions per frame
// within 3%. A stretch of frames at a rate is therefore the chip work of any
// run that renders that many frames at that rate, in instructions; in
// processor time the nine voices take about a tenth more than silence.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

#include "host/audio_chip.h"

namespace qxbench {

// Nine sustained FM voices, one per channel, at different pitches.
template <class Write>
void nine_voices(Write write) {
    for (int c = 0; c < 9; ++c) {
        const int op = (c / 3) * 8 + c % 3;  // register offset of the first operator
        for (int o : {op, op + 3}) {
            write(0x20 + o, 0x21);
            write(0x60 + o, 0xF0);
            write(0x80 + o, 0x0F);
            write(0xE0 + o, c % 4);
        }
        write(0x40 + op, 0x20);
        write(0x43 + op, 0x08);
        write(0xC0 + c, 0x0C);
        write(0xA0 + c, 0x41 + 16 * c);
        write(0xB0 + c, 0x31);
    }
}

// Resets `chip` at `rate` and starts the nine voices.
inline void bare_chip_start(opl3_chip* chip, int rate) {
    OPL3_Reset(chip, static_cast<Bit32u>(rate));
    nine_voices([chip](int reg, int v) { OPL3_WriteReg(chip, static_cast<Bit16u>(reg), static_cast<Bit8u>(v)); });
}

// Generates `frames` output frames of `chip`, as the mixer asks for them.
inline void bare_chip_frames(opl3_chip* chip, uint64_t frames) {
    int16_t frame[2];
    for (uint64_t i = 0; i < frames; ++i) {
        OPL3_GenerateResampled(chip, frame);
        benchmark::DoNotOptimize(frame);
    }
}

}  // namespace qxbench
