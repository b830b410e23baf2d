// Whole headless runs of the game on the synthetic game folder: virtual
// seconds per wall second of each stage and of the front route, with the FM
// music and the voices rendered into a WAV file (AdLib), and without audio
// (the speaker device, voices off, no WAV file); the game's busy waits (the
// name entry, the pad wait, the pacing wait); beside them the idle pacing
// figure of the host benchmark, the FM chip's own speed (the audio
// benchmark), and the routines a stage run calls most (the far-call
// histogram).
//
// The game is run as the real program (a child process), so the figures
// include start-up, loading and the audio path exactly as a user gets them.
// --keep leaves the temporary folder (game folder, WAV, logs) for profiling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/game_runs.h"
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

// One run of the game per iteration, timed: `seconds` virtual seconds with
// the arguments that `args` gives, its output into `log`.
template <class Args>
void timed_runs(benchmark::State& state, Args args, double seconds, const std::string& log) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = qxbench::run_logged(args(), log);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) {
            state.SkipWithError(("the game ended with status " + std::to_string(rc) + ", see " + log).c_str());
            return;
        }
        state.SetIterationTime(wall);
    }
    state.counters["virtual_s_per_wall_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One run of kVirtualSeconds per iteration; arguments: stage (0: front
// route), FM audio (1) or none (0).
void BM_GameRun(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    const bool fm = state.range(1) != 0;
    timed_runs(
        state, [&] { return game_args(stage, fm, kVirtualSeconds); }, kVirtualSeconds, g_root + "/run.log");
}
BENCHMARK(BM_GameRun)
    ->ArgsProduct({{1, 2, 3, 4, 5, 0}, {1, 0}})
    ->ArgNames({"stage", "fm"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The game's busy waits, headless and without audio: the name entry of the
// high-score screen with keys held (its line is redrawn on every pass), a
// stage with the parallel-port pad on (its frame wait reads the pad on every
// pass) and the same stage's frame wait without the pad.
constexpr double kWaitSeconds = 20;
enum WaitKind : int { kNameEntry, kPadWait, kPacingWait };
constexpr const char* kWaitNames[] = {"name entry", "pad wait", "pacing wait"};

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

// The FM chip's own speed, from the audio benchmark: a headless run with FM
// renders the chip on a thread of its own, so it cannot run faster than
// this. 0 when the benchmark did not run.
double chip_alone() {
    const std::string log = g_root + "/audio.log";
    if (qxbench::run_logged({QX_AUDIO_BENCH_PATH}, log) != 0) return 0;
    const std::string text = read_file(log);
    const std::string key = "bare OPL3 ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    const double share = std::atof(text.c_str() + at + key.size());
    return share > 0 ? 1.0 / share : 0;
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
    // measured against it. A run without audio has a goal of its own.
    const double chip = chip_alone();
    for (int stage : {1, 2, 3, 4, 5, 0}) {
        const std::string name = stage > 0 ? "stage " + std::to_string(stage) : "front route";
        double x[2] = {0, 0};
        for (int fm : {1, 0}) {
            const auto* run = rep.find("BM_GameRun/stage:" + std::to_string(stage) + "/fm:" + std::to_string(fm) +
                                       "/iterations:1/manual_time");
            if (run) x[fm] = run->counters.at("virtual_s_per_wall_s").value;
        }
        std::printf(
            "%-12s %6.1f x real time with FM audio, %.2f of the FM chip alone (goal: at least 0.95); %6.1f x without "
            "audio (goal: at least %.0f x)\n",
            name.c_str(), x[1], chip > 0 ? x[1] / chip : 0.0, x[0], kNoAudioGoal);
    }
    for (int kind : {kNameEntry, kPadWait, kPacingWait}) {
        const auto* run = rep.find("BM_WaitRun/wait:" + std::to_string(kind) + "/iterations:1/manual_time");
        const double x = run ? run->counters.at("virtual_s_per_wall_s").value : 0;
        std::printf("%-12s %6.1f x real time headless, no audio (goal: at least 50 x)\n", kWaitNames[kind], x);
    }
    std::printf(
        "FM chip alone %6.1f x real time (the bound of a run with FM audio: the chip has a thread of its "
        "own)\n",
        chip);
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
