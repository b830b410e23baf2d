// The host poll's share of a run. A synthetic program spins on its frame
// pacing flag the way the game's frame loops do; measured are the virtual
// seconds a headless run gets through per wall second, the wall time of one
// poll, and the processor share of a windowed run (on a private X server).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "bench/support/bench_report.h"
#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/isr.h"
#include "core/memory.h"
#include "host/platform.h"
#include "host/poll.h"
#include "host/vga.h"
#include "tests/support/pacing_game.h"
#include "tests/support/private_x.h"

namespace {

namespace pacing = qxtest::pacing;

constexpr uint16_t kLoadSeg = 0x0800;

CpuRegs g_r;
std::jmp_buf g_exit_jb;
void on_exit(int32_t) { std::longjmp(g_exit_jb, 1); }

// A fresh machine with the platform started and the pacing program in place.
bool start(PlatformOptions opt) {
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    rt_shadow_reset();
    rt_isr_reset();
    vga_reset(&g_vga);
    g_r = CpuRegs{};
    g_r.DS = g_r.ES = 0x2000;
    g_r.SS = 0x9000;
    g_r.SP = 0xFF00;
    g_r.CS = kLoadSeg;
    if (platform_init(&opt) != 0) return false;
    platform_install();
    platform_set_exit(on_exit);
    pacing::install();
    return true;
}

// Runs the pacing program until the run limit ends it.
void run_game() {
    if (setjmp(g_exit_jb) == 0) rt_call_far(&g_r, nullptr, pacing::kCodeSeg, pacing::kMainOff, kLoadSeg, 0);
    platform_shutdown();
}

// Processor seconds of the whole process, or of the calling thread.
double cpu_seconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One windowed run of the pacing game (two seconds, scale 1): shares of one
// core of the process, of its main thread, of presenting (wall time, and
// the main thread's processor time in it) and of sleeping. The main thread
// outside presenting is the game and its waiting loop; the other threads
// are the renderer's (Mesa's software GL rasterizes on threads of its own)
// and SDL's.
struct WindowedShares {
    bool ok = false;
    double process = 0, main = 0, present = 0, present_cpu = 0, sleep = 0;
    double waiting() const { return main - present_cpu; }
};

WindowedShares windowed_run() {
    WindowedShares out;
    PlatformOptions opt{};
    opt.scale = 1;
    opt.seconds = 2;
    if (!start(opt)) return out;
    const double c0 = cpu_seconds(), m0 = cpu_seconds(RUSAGE_THREAD);
    const auto t0 = std::chrono::steady_clock::now();
    run_game();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.ok = true;
    out.process = (cpu_seconds() - c0) / wall;
    out.main = (cpu_seconds(RUSAGE_THREAD) - m0) / wall;
    out.present = g_t_present_ms / 1000 / wall;
    out.present_cpu = g_t_present_cpu_ms / 1000 / wall;
    out.sleep = g_t_sleep_ms / 1000 / wall;
    return out;
}

// Ten virtual seconds of the busy-waiting program per iteration.
void BM_HeadlessPacingGame(benchmark::State& state) {
    PlatformOptions opt{};
    opt.headless = 1;
    opt.seconds = 10;
    for (auto _ : state) {
        start(opt);
        run_game();
    }
    state.counters["virtual_s_per_wall_s"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["polls_per_virtual_s"] = static_cast<double>(g_st.polls) / 10.0;
}
BENCHMARK(BM_HeadlessPacingGame)->Unit(benchmark::kMillisecond);

// One headless poll of a program that wrote memory (the busy path: the
// clock moves 2 us, ticks and frames come due now and then).
void BM_PollBusy(benchmark::State& state) {
    PlatformOptions opt{};
    opt.headless = 1;
    start(opt);
    g_r.IF = 1;
    for (auto _ : state) {
        ++g_mem_writes;
        poll(&g_r, 0);
    }
    platform_shutdown();
}
BENCHMARK(BM_PollBusy);

// One headless poll of a program that only reads (the idle path: the clock
// jumps to the next tick, frame or retrace end).
void BM_PollIdle(benchmark::State& state) {
    PlatformOptions opt{};
    opt.headless = 1;
    start(opt);
    g_r.IF = 1;
    for (auto _ : state) poll(&g_r, 0);
    platform_shutdown();
}
BENCHMARK(BM_PollIdle);

// Two seconds of the busy-waiting program in a window, under the precise
// idle sleep (argument 0) and the earlier whole-millisecond rule (1); reports
// the share of one core the process used, with and without presenting, and
// how late ticks and frames came (delivery minus due time).
void BM_WindowedPacingGame(benchmark::State& state) {
    static qxtest::PrivateX x;  // one server for both runs: SDL stays connected to it
    if (x.display().empty()) {
        state.SkipWithError("no X server (Xvfb) could be started");
        return;
    }
    setenv("DISPLAY", x.display().c_str(), 1);
    poll_set_idle_rule(state.range(0) == 0 ? IdleRule::Precise : IdleRule::WholeMs);
    WindowedShares run;
    for (auto _ : state) {
        run = windowed_run();
        if (!run.ok) {
            state.SkipWithError("no window");
            poll_set_idle_rule(IdleRule::Precise);
            return;
        }
    }
    poll_set_idle_rule(IdleRule::Precise);
    state.counters["cpu_share"] = run.process;
    state.counters["main_share"] = run.main;
    state.counters["present_share"] = run.present;
    state.counters["waiting_share"] = run.waiting();
    state.counters["sleep_share"] = run.sleep;
    state.counters["tick_late_p50"] = poll_lateness_us(0, 0.5);
    state.counters["tick_late_p99"] = poll_lateness_us(0, 0.99);
    state.counters["frame_late_p50"] = poll_lateness_us(1, 0.5);
    state.counters["frame_late_p99"] = poll_lateness_us(1, 0.99);
}
BENCHMARK(BM_WindowedPacingGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the counters of each run for the summary below the table.

// The audio device is the dummy one: the benchmarks time the game, not a
// sound card.
bool prepare(int*, char**) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}

void goals(const qxbench::BenchReport& rep) {
    std::printf("\n");
    if (const auto* run = rep.find("BM_HeadlessPacingGame")) {
        std::printf("headless pacing game: %.0f x real time (goal: at least 100 x)\n",
                    run->counters.at("virtual_s_per_wall_s").value);
    }
    if (rep.find("BM_PollBusy")) {
        std::printf("poll, busy program: %.1f ns per call\n", rep.ns("BM_PollBusy"));
    }
    if (rep.find("BM_PollIdle")) {
        std::printf("poll, idle program: %.1f ns per call\n", rep.ns("BM_PollIdle"));
    }
    for (const auto& [arg, rule] : {std::pair{"0", "precise sleep"}, std::pair{"1", "whole-ms sleep (earlier rule)"}}) {
        const auto* run = rep.find(std::string("BM_WindowedPacingGame/") + arg + "/iterations:1");
        if (!run) continue;
        const auto& c = run->counters;
        const double cpu = c.at("cpu_share").value, present = c.at("present_share").value;
        std::printf(
            "windowed pacing game, %s: %.1f %% of one core (goal: under 5 %%), "
            "%.1f %% outside presenting (goal: under 2 %%); presenting %.1f %%, asleep %.1f %%; "
            "main thread %.1f %%, of it %.1f %% outside presenting (the waiting loop)\n",
            rule, 100.0 * cpu, 100.0 * (cpu - present), 100.0 * present, 100.0 * c.at("sleep_share").value,
            100.0 * c.at("main_share").value, 100.0 * c.at("waiting_share").value);
        std::printf("  lateness: ticks median %.0f us, 99th %.0f us; frames median %.0f us, 99th %.0f us\n",
                    c.at("tick_late_p50").value, c.at("tick_late_p99").value, c.at("frame_late_p50").value,
                    c.at("frame_late_p99").value);
    }
    // The waiting loop's figure over five runs, for its spread.
    if (rep.find("BM_WindowedPacingGame/0/iterations:1")) {
        std::printf(
            "windowed pacing game, precise sleep, five runs: the waiting loop (main thread outside "
            "presenting) [process outside presenting's wall time]:");
        double lo = 1, hi = 0;
        for (int i = 0; i < 5; ++i) {
            const WindowedShares s = windowed_run();
            if (!s.ok) break;
            lo = std::min(lo, s.waiting());
            hi = std::max(hi, s.waiting());
            std::printf("%s %.2f %% [%.1f %%]", i ? "," : "", 100.0 * s.waiting(), 100.0 * (s.process - s.present));
        }
        std::printf("; spread %.2f-%.2f %% (goal: each under 2 %%)\n", 100.0 * lo, 100.0 * hi);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.prepare = prepare, .goals = goals};
