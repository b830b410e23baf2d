// The host poll's share of a run. A synthetic program spins on its frame
// pacing flag the way the game's frame loops do; measured are the virtual
// seconds a headless run gets through per wall second, the wall time of one
// poll, and the processor share of a windowed run (on a private X server).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Runs the pacing program until the run limit ends it; the platform stays
// up (its threads with it) until platform_shutdown.
void run_game() {
    if (setjmp(g_exit_jb) == 0) rt_call_far(&g_r, nullptr, pacing::kCodeSeg, pacing::kMainOff, kLoadSeg, 0);
}

// Processor seconds of the calling thread.
double thread_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Nanoseconds on a processor of each thread of this process, by thread id,
// with the thread's name (from the scheduler's counts).
struct ThreadCpu {
    std::string tid, name;
    uint64_t ns = 0;
};
std::vector<ThreadCpu> threads_cpu() {
    std::vector<ThreadCpu> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return out;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        ThreadCpu t;
        t.tid = e->d_name;
        const std::string at = std::string("/proc/self/task/") + e->d_name;
        std::ifstream(at + "/comm") >> t.name;
        if (std::ifstream(at + "/schedstat") >> t.ns) out.push_back(t);
    }
    closedir(dir);
    return out;
}

// Threads that rasterize for the renderer: Mesa's software GL (llvmpipe)
// draws the presented frames on threads of its own, so their time is
// presenting's, not the waiting loop's.
bool renderer_thread(const std::string& name) { return name.rfind("llvmpipe", 0) == 0; }

// One windowed run of the pacing game (two seconds, scale 1): shares of one
// core of the process, of its main thread, of presenting (the main thread's
// wall time in it, and its processor time there), of the renderer's own
// threads and of sleeping; and each thread's share by name. Outside
// presenting is everything but the main thread's presenting and the
// renderer's threads: the game, its waiting loop and SDL's threads.
struct WindowedShares {
    bool ok = false;
    double process = 0, main = 0, present = 0, present_cpu = 0, renderer = 0, sleep = 0;
    std::map<std::string, double> by_name;  // other threads than the main one, summed by name
    double waiting() const { return main - present_cpu; }
    double outside_presenting() const { return process - present_cpu - renderer; }
};

WindowedShares windowed_run() {
    WindowedShares out;
    PlatformOptions opt{};
    opt.scale = 1;
    opt.seconds = 2;
    if (!start(opt)) return out;
    const std::vector<ThreadCpu> before = threads_cpu();
    const double m0 = thread_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    run_game();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double main_s = thread_cpu_seconds() - m0;
    const std::vector<ThreadCpu> after = threads_cpu();
    platform_shutdown();
    const std::string self = std::to_string(gettid());
    double others = 0;
    for (const ThreadCpu& a : after) {
        if (a.tid == self) continue;
        uint64_t ns0 = 0;  // a thread born during the run counts from zero
        for (const ThreadCpu& b : before) {
            if (b.tid == a.tid) ns0 = b.ns;
        }
        const double share = static_cast<double>(a.ns - ns0) / 1e9 / wall;
        others += share;
        out.by_name[renderer_thread(a.name) ? "llvmpipe-*" : a.name] += share;
        if (renderer_thread(a.name)) out.renderer += share;
    }
    out.ok = true;
    out.main = main_s / wall;
    out.process = out.main + others;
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
        platform_shutdown();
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
    // The first window of the process loads and compiles the renderer's
    // drawing code: a run not counted.
    static const bool warmed = windowed_run().ok;
    (void)warmed;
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
    state.counters["present_cpu_share"] = run.present_cpu;
    state.counters["renderer_share"] = run.renderer;
    state.counters["outside_share"] = run.outside_presenting();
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
        std::printf(
            "windowed pacing game, %s: %.1f %% of one core (goal: under 5 %%), %.1f %% outside presenting "
            "(goal: under 2 %%); presenting %.1f %% of the wall time (main thread %.1f %%, renderer's threads "
            "%.1f %%), asleep %.1f %%; main thread %.1f %%, of it %.1f %% outside presenting (the waiting loop)\n",
            rule, 100.0 * c.at("cpu_share").value, 100.0 * c.at("outside_share").value,
            100.0 * c.at("present_share").value, 100.0 * c.at("present_cpu_share").value,
            100.0 * c.at("renderer_share").value, 100.0 * c.at("sleep_share").value, 100.0 * c.at("main_share").value,
            100.0 * c.at("waiting_share").value);
        std::printf("  lateness: ticks median %.0f us, 99th %.0f us; frames median %.0f us, 99th %.0f us\n",
                    c.at("tick_late_p50").value, c.at("tick_late_p99").value, c.at("frame_late_p50").value,
                    c.at("frame_late_p99").value);
    }
    // Outside presenting over five runs, for its spread, with each thread's
    // share (the renderer's threads are presenting's).
    if (rep.find("BM_WindowedPacingGame/0/iterations:1")) {
        std::printf(
            "windowed pacing game, precise sleep, five runs: outside presenting (main thread outside "
            "presenting + other threads but the renderer's) [per thread]\n");
        double lo = 1, hi = 0;
        for (int i = 0; i < 5; ++i) {
            const WindowedShares s = windowed_run();
            if (!s.ok) break;
            lo = std::min(lo, s.outside_presenting());
            hi = std::max(hi, s.outside_presenting());
            std::printf("  %.2f %% [main %.2f %% (presenting %.2f %%, waiting loop %.2f %%)",
                        100.0 * s.outside_presenting(), 100.0 * s.main, 100.0 * s.present_cpu, 100.0 * s.waiting());
            for (const auto& [name, share] : s.by_name) std::printf(", %s %.2f %%", name.c_str(), 100.0 * share);
            std::printf("]\n");
        }
        std::printf("  spread %.2f-%.2f %% (goal: each under 2 %%)\n", 100.0 * lo, 100.0 * hi);
    }
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.prepare = prepare, .goals = goals};
