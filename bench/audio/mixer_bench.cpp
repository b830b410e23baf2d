// The mixer's cost: one second of audio with nine FM voices, the PC speaker
// and a voice clip, against the bare FM chip calls for the same second (the
// lower bound). Prints both as wall time per audio time and their ratio.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/fm_chip.h"
#include "host/audio.h"
#include "host/audio_chip.h"

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kBlock = 512;  // the SDL device's block

std::atomic<uint16_t> g_reload{1193};
std::atomic<uint8_t> g_port61{3};

void BM_Mixer(benchmark::State& state) {
    audio_init(kRate, 0);
    audio_set_speaker_source(&g_reload, &g_port61);
    audio_set_master_volume(90);
    audio_set_music_volume(80);
    qxbench::nine_voices([](int reg, int v) { audio_opl_write(reg, static_cast<uint8_t>(v)); });
    std::vector<uint8_t> clip(11025);
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        audio_voice_play(clip.data(), static_cast<uint32_t>(clip.size()), 11025);
        for (uint32_t done = 0; done < kRate; done += kBlock) {
            audio_render(out.data(), std::min<uint32_t>(kBlock, kRate - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    audio_set_speaker_source(nullptr, nullptr);
}
BENCHMARK(BM_Mixer)->Unit(benchmark::kMillisecond);

void BM_BareOpl3(benchmark::State& state) {
    static opl3_chip chip;
    qxbench::bare_chip_start(&chip, kRate);
    for (auto _ : state) qxbench::bare_chip_frames(&chip, kRate);
}
BENCHMARK(BM_BareOpl3)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's wall time per iteration (one audio second).

void goals(const qxbench::BenchReport& reporter) {
    // Each iteration renders one second of audio: seconds per iteration is
    // the share of real time.
    const double mixer = reporter.ns("BM_Mixer") / 1e9, bare = reporter.ns("BM_BareOpl3") / 1e9;
    if (mixer > 0.0 && bare > 0.0) {
        std::printf("\nwall time / audio time: mixer %.4f (%.2f%% of a core), bare OPL3 %.4f\n", mixer, 100.0 * mixer,
                    bare);
        std::printf("mixer / bare OPL3: %.3f (goal: at most 1.2)\n", mixer / bare);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.goals = goals};
