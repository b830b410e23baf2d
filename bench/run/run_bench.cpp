// Whole headless runs of the game on the synthetic game folder: virtual
// seconds per wall second of each stage and of the front route, with the FM
// music and the voices rendered into a WAV file (AdLib), and without audio
// (the speaker device, voices off, no WAV file); the game's busy waits (the
// name entry, the pad wait, the pacing wait); beside them the idle pacing
// figure of the host benchmark, the FM chip's own speed, and the routines a
// stage run calls most (the far-call histogram).
//
// The game is run as the real program (a child process), so the figures
// include start-up, loading and the audio path exactly as a user gets them.
// --keep leaves the temporary folder (game folder, WAV, logs) for profiling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/fm_chip.h"
#include "bench/support/game_runs.h"
#include "host/capture.h"
#include "host/thread_times.h"
#include "tests/support/synth_game.h"

namespace {

constexpr double kVirtualSeconds = 60;
constexpr double kNoAudioGoal = 300;  // x real time, each stage and the front route

std::string g_root;  // the temporary folder: home, game folder, outputs

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game's arguments for a run: stage 1 to 5, or 0 for the front route
// (intro onwards, no key pressed). Writes the state file to match.
std::vector<std::string> game_args(int stage, bool fm, double seconds) {
    qxbench::write_state(g_root, fm);
    std::vector<std::string> a = {QX_APP_PATH, "--no-launcher",        "--game", g_root + "/game", "--headless",
                                  "--seconds", std::to_string(seconds)};
    if (fm) {
        a.insert(a.end(), {"--sound", "A", "--wav", g_root + "/run.wav"});
    } else {
        a.insert(a.end(), {"--sound", "I", "--no-voice"});
    }
    if (stage > 0) a.insert(a.end(), {"--run", "stg" + std::to_string(stage), "k"});
    return a;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One run of the game with `args` (and `env` added to its environment), its
// output into `log`: its wall seconds, or -1 after the benchmark is marked
// failed.
double timed_run(benchmark::State& state, const std::vector<std::string>& args, const std::string& log,
                 const std::vector<std::string>& env = {}) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = qxbench::run_logged(args, log, env);
    const double wall = seconds_since(t0);
    if (rc != 0) {
        state.SkipWithError(("the game ended with status " + std::to_string(rc) + ", see " + log).c_str());
        return -1;
    }
    state.SetIterationTime(wall);
    return wall;
}

// Virtual seconds per wall second over the benchmark's runs of `seconds`.
void count_speed(benchmark::State& state, double seconds) {
    state.counters["virtual_s_per_wall_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One run of the game per iteration, timed: `seconds` virtual seconds with
// the arguments that `args` gives, its output into `log`.
template <class Args>
void timed_runs(benchmark::State& state, Args args, double seconds, const std::string& log) {
    for (auto _ : state) {
        if (timed_run(state, args(), log) < 0) return;
    }
    count_speed(state, seconds);
}

// One run of kVirtualSeconds per iteration without audio; argument: stage
// (0: front route).
void BM_GameRun(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    timed_runs(
        state, [&] { return game_args(stage, false, kVirtualSeconds); }, kVirtualSeconds, g_root + "/run.log");
}
BENCHMARK(BM_GameRun)
    ->ArgsProduct({{1, 2, 3, 4, 5, 0}, {0}})
    ->ArgNames({"stage", "fm"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A headless run with FM renders the chip on a thread of its own, so it
// cannot take less time than the chip alone rendering as many frames as the
// run's WAV file holds (the run's chip generates every one of them, those it
// is quiet for at its next write) at kRunRate, the rate headless runs mix at.
// The chip alone is a chip of this process's own (bench/support/fm_chip.h)
// on a thread that runs for as long as each run, under the same load of the
// shared machine.
//
// Both sides are taken in processor time where the load would otherwise
// decide: the chip alone's cost per frame is its thread's processor time over
// its frames (a thread that waits for a processor renders nothing meanwhile,
// and on a busy machine the two sides do not wait alike: wall rates made
// pairs swing from half to twice the chip). The run is taken in wall time,
// from its start to its exit (start-up, loading and every hand-over
// included), less only the time its chip thread waited for a processor (the
// run says so in its log, QX_RUN_TIMES). The chip's processor time per
// frame depends on what it plays, though its instructions hardly do: the
// chip alone's nine sustained voices take about a tenth more than silence,
// more than the game's music. The processor time per frame of the chip is
// therefore the lower of the chip alone's and the run's chip thread's (which
// also mixes), and a pair's figure is
//
//     WAV frames x the chip's processor time per frame
//     ---------------------------------------------------------
//     run's wall time - its chip thread's waits for a processor
//
// The denominator holds the chip thread's whole processor time (the thread
// lives within the run), which is at least the numerator: the figure cannot
// exceed 1. What keeps it below 1 is the run's own: its start-up before the
// chip thread starts, the chip thread's waits for work, and its processor
// time per frame beyond the chip alone's. The median of kFmPairs pairs is
// the figure against the goal, printed with the lowest and the highest;
// beside it, where the rest of the run's time goes.
constexpr int kRunRate = 44100;
constexpr int kFmPairs = 5;

// The frames of the 16-bit stereo WAV file at `path` (its data size), 0
// when it cannot be read.
uint64_t wav_frames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t h[kWavHeaderSize] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
    return (h[40] | h[41] << 8 | h[42] << 16 | uint64_t{h[43]} << 24) / 4;
}

// The chip alone over one run: frames rendered, its thread's processor time.
struct ChipAlone {
    uint64_t frames;
    double cpu_ms;
};

// The chip alone, rendering until `stop` is set.
ChipAlone chip_alone(const std::atomic<bool>& stop) {
    static opl3_chip chip;
    qxbench::bare_chip_start(&chip, kRunRate);
    constexpr uint64_t kStep = 1024;
    uint64_t frames = 0;
    const double cpu0 = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    while (!stop.load(std::memory_order_relaxed)) {
        qxbench::bare_chip_frames(&chip, kStep);
        frames += kStep;
    }
    return {frames, clock_ms(CLOCK_THREAD_CPUTIME_ID) - cpu0};
}

// The "run times:" line of a run's log (QX_RUN_TIMES): milliseconds from
// the program's loading.
struct RunTimes {
    double wall_ms, over_ms, main_cpu_ms, main_queue_ms, main_waited_ms;
    unsigned main_waits, threads;
    double chip_from_ms, chip_to_ms, chip_cpu_ms, chip_queue_ms;
    unsigned long long chip_frames;
    double chip_asleep_ms;
    unsigned chip_sleeps;
};

bool parse_run_times(const std::string& log, RunTimes* t) {
    const size_t at = log.rfind("run times: ");
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at,
                       "run times: wall %lf ms, game over at %lf ms; main thread %lf ms processor time, %lf ms "
                       "waiting for a processor, waited %lf ms in %u waits; %u render threads, from %lf ms to %lf "
                       "ms, %lf ms processor time, %lf ms waiting for a processor, %llu chip frames, asleep %lf ms "
                       "in %u sleeps",
                       &t->wall_ms, &t->over_ms, &t->main_cpu_ms, &t->main_queue_ms, &t->main_waited_ms, &t->main_waits,
                       &t->threads, &t->chip_from_ms, &t->chip_to_ms, &t->chip_cpu_ms, &t->chip_queue_ms,
                       &t->chip_frames, &t->chip_asleep_ms, &t->chip_sleeps) == 14;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// kFmPairs runs of kVirtualSeconds with FM audio, each beside the chip
// alone; argument: stage (0: front route).
void BM_FmRun(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    const std::string wav = g_root + "/run.wav";
    const std::string log = g_root + "/run.log";
    // Per pair: the figure; the chip alone's speed; the run's chip thread's
    // processor time per frame over the chip alone's; its processor time
    // over the run's time less its waits for a processor; the time from
    // the run's start to its chip thread's; the share of the run its chip
    // thread waited for a processor; its render threads.
    std::vector<double> shares, chip_speeds, per_frame, busy, start_ms, queued, threads;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        ChipAlone alone{};
        std::thread chip_thread([&] { alone = chip_alone(stop); });
        const double run = timed_run(state, game_args(stage, true, kVirtualSeconds), log, {"QX_RUN_TIMES=1"});
        stop.store(true);
        chip_thread.join();
        if (run < 0) return;
        const uint64_t frames = wav_frames(wav);
        RunTimes t{};
        if (frames == 0 || alone.frames == 0 || !parse_run_times(read_file(log), &t) || t.chip_cpu_ms <= 0) {
            state.SkipWithError(("no WAV file or no run times from the run: " + log).c_str());
            return;
        }
        if (t.chip_frames != frames) {
            state.SkipWithError(("the run's chip generated " + std::to_string(t.chip_frames) +
                                 " frames, its WAV file " + "holds " + std::to_string(frames))
                                    .c_str());
            return;
        }
        const double alone_ms_per_frame = alone.cpu_ms / static_cast<double>(alone.frames);
        const double chip_ms_per_frame = std::min(alone_ms_per_frame, t.chip_cpu_ms / static_cast<double>(frames));
        const double run_ms = run * 1e3 - t.chip_queue_ms;
        shares.push_back(static_cast<double>(frames) * chip_ms_per_frame / run_ms);
        chip_speeds.push_back(1e3 / alone_ms_per_frame / kRunRate);
        per_frame.push_back(t.chip_cpu_ms / static_cast<double>(frames) / alone_ms_per_frame);
        busy.push_back(t.chip_cpu_ms / run_ms);
        start_ms.push_back(run * 1e3 - t.wall_ms + t.chip_from_ms);
        queued.push_back(t.chip_queue_ms / (run * 1e3));
        threads.push_back(t.threads);
    }
    count_speed(state, kVirtualSeconds);
    state.counters["of_chip_alone"] = median(shares);
    state.counters["lowest"] = *std::min_element(shares.begin(), shares.end());
    state.counters["highest"] = *std::max_element(shares.begin(), shares.end());
    state.counters["chip_alone_x"] = median(chip_speeds);
    state.counters["chip_per_frame"] = median(per_frame);
    state.counters["chip_busy"] = median(busy);
    state.counters["start_ms"] = median(start_ms);
    state.counters["chip_queued"] = median(queued);
    state.counters["render_threads"] = *std::max_element(threads.begin(), threads.end());
}
BENCHMARK(BM_FmRun)
    ->DenseRange(0, 5)
    ->ArgName("stage")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFmPairs);

// The game's busy waits, headless and without audio: the name entry of the
// high-score screen with keys held (its line is redrawn on every pass), the
// same with one letter held for 10 s (the cursor is redrawn on every pass), a
// stage with the parallel-port pad on (its frame wait reads the pad on every
// pass) and the same stage's frame wait without the pad.
constexpr double kWaitSeconds = 20;
enum WaitKind : int { kNameEntry, kPadWait, kPacingWait, kHeldKey };
constexpr const char* kWaitNames[] = {"name entry", "pad wait", "pacing wait", "held key"};

std::vector<std::string> wait_args(int kind) {
    qxbench::write_state(g_root, false);
    std::vector<std::string> a = {QX_APP_PATH,
                                  "--no-launcher",
                                  "--game",
                                  g_root + "/game",
                                  "--headless",
                                  "--seconds",
                                  std::to_string(kWaitSeconds),
                                  "--sound",
                                  "I",
                                  "--no-voice"};
    if (kind == kNameEntry) {
        // Letters held for the default 120 ms, one a second, then Enter.
        a.insert(a.end(), {"--keys", "2:A,3:B,4:C,5:D,6:E,7:F,8:G,9:H,10:I,11:J,19:ENTER", "--run", "sel", "k", "b"});
    } else if (kind == kHeldKey) {
        // A last score of 600,000 ranks first: the screen asks for a name.
        std::fstream state(g_root + "/game/" + synth::kStateFile, std::ios::binary | std::ios::in | std::ios::out);
        state.seekp(0x05);
        state.write("\x60\xEA\x00\x00", 4);
        a.insert(a.end(), {"--keys", "2:A~10,19:ENTER", "--run", "sel", "k", "b"});
    } else {
        if (kind == kPadWait) a.insert(a.end(), {"--keys", "1:CTRL~0.1,1.02:J~0.01"});
        a.insert(a.end(), {"--run", "stg1", "k"});
    }
    return a;
}

void BM_WaitRun(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    timed_runs(
        state, [&] { return wait_args(kind); }, kWaitSeconds, g_root + "/wait.log");
}
BENCHMARK(BM_WaitRun)
    ->Arg(kNameEntry)
    ->Arg(kPadWait)
    ->Arg(kPacingWait)
    ->Arg(kHeldKey)
    ->ArgName("wait")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The host benchmark's pacing figure, run as its own program.
std::string pacing_line() {
    const std::string log = g_root + "/pacing.log";
    if (qxbench::run_logged({QX_HOST_BENCH_PATH, "--benchmark_filter=BM_HeadlessPacingGame"}, log) != 0) return "";
    const std::string text = read_file(log);
    const size_t at = text.find("headless pacing game:");
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

// The ten rows of the call histogram of a stage 1 run with FM. The enemies
// fire: within the run the ship may be lost and the stage hand over to the
// select program and the next stage, whose rows count too.
std::vector<std::string> most_called() {
    const std::string log = g_root + "/callhist.log";
    qxbench::run_logged(game_args(1, true, kVirtualSeconds), log, {"QX_CALLHIST=1"});
    std::istringstream in(read_file(log));
    std::vector<std::string> rows;
    bool in_table = false;
    for (std::string line; std::getline(in, line) && rows.size() < 10;) {
        if (line.rfind("---- call histogram", 0) == 0) {
            in_table = true;
        } else if (in_table) {
            rows.push_back(line);
        }
    }
    return rows;
}

bool g_keep = false;  // --keep: the temporary folder stays, for profiling runs by hand

// Takes --keep (the temporary folder is kept) off the command line and makes
// the temporary folder: the game's settings and data stay in it.
bool prepare(int* argc, char** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            g_keep = true;
            for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
            --*argc;
            break;
        }
    }
    g_root = qxbench::make_game_home("qx_bench_run");
    return !g_root.empty();
}

void goals(const qxbench::BenchReport& rep) {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n%.0f virtual seconds per run; load average %.2f %.2f %.2f on %ld processors\n", kVirtualSeconds,
                load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    // A run with FM audio cannot be faster than the chip alone: it is
    // measured against it (BM_FmRun), with where the rest of its time goes.
    // A run without audio has a goal of its own.
    const auto counter = [](const benchmark::BenchmarkReporter::Run* run, const char* name) {
        return run ? run->counters.at(name).value : 0.0;
    };
    for (int stage : {1, 2, 3, 4, 5, 0}) {
        const std::string name = stage > 0 ? "stage " + std::to_string(stage) : "front route";
        const auto* fm = rep.find("BM_FmRun/stage:" + std::to_string(stage) +
                                  "/iterations:" + std::to_string(kFmPairs) + "/manual_time");
        const auto* quiet = rep.find("BM_GameRun/stage:" + std::to_string(stage) + "/fm:0/iterations:1/manual_time");
        std::printf(
            "%-12s %6.1f x real time with FM audio (the chip alone %.1f x in processor time), %.2f of the chip alone "
            "(%.2f-%.2f; goal: at least 0.95); %6.1f x without audio (goal: at least %.0f x)\n",
            name.c_str(), counter(fm, "virtual_s_per_wall_s"), counter(fm, "chip_alone_x"),
            counter(fm, "of_chip_alone"), counter(fm, "lowest"), counter(fm, "highest"),
            counter(quiet, "virtual_s_per_wall_s"), kNoAudioGoal);
        std::printf(
            "%-12s the run's chip thread (%.0f per run): %.2f of the chip alone's processor time per frame, busy %.2f "
            "of the run's time; %.0f ms from the run's start to the chip's; it waited for a processor %.2f of the "
            "run\n",
            "", counter(fm, "render_threads"), counter(fm, "chip_per_frame"), counter(fm, "chip_busy"),
            counter(fm, "start_ms"), counter(fm, "chip_queued"));
    }
    for (int kind : {kNameEntry, kPadWait, kPacingWait, kHeldKey}) {
        const auto* run = rep.find("BM_WaitRun/wait:" + std::to_string(kind) + "/iterations:1/manual_time");
        const double x = run ? run->counters.at("virtual_s_per_wall_s").value : 0;
        std::printf("%-12s %6.1f x real time headless, no audio (goal: at least 50 x)\n", kWaitNames[kind], x);
    }
    const std::string pacing = pacing_line();
    std::printf("%s\n", pacing.empty() ? "headless pacing game: the host benchmark did not run" : pacing.c_str());
    std::printf(
        "most called routines of a stage 1 run and the programs it hands over to once its ship is lost\n"
        "(call histogram: calls, program, address, name):\n");
    for (const std::string& row : most_called()) std::printf("  %s\n", row.c_str());
    qxbench::remove_game_home(g_root, g_keep);
}

}  // namespace

const qxbench::Program qxbench::kProgram = {.prepare = prepare, .goals = goals};
