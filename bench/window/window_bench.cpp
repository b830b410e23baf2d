// What the game's window costs while little or nothing changes on screen:
// the real program on the synthetic game folder, windowed on a private X
// server of 1366x768 (Mesa's software GL, a 960x720 game window, the
// launcher at 1024x768, the dummy audio device),
// on the title menu, on the high-score name entry with no key held and with
// a letter held, in stage 1, in stage 1 paused, and the launcher left idle. Each is run twice: as built (presenting only frames that changed)
// and with QX_PRESENT_EVERY_TICK (every frame tick presents, as before).
// Measured is the share of one core the process used (all its threads),
// and its main thread's, over a stretch of the run after start-up, and the
// frames presented a second in it.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/game_runs.h"
#include "tests/support/private_x.h"

namespace {

std::string g_root;  // the temporary folder: home, game folder, logs

// Nanoseconds on a processor of the process's threads (all of them, and
// the main thread), from the scheduler's counts; false once it is gone.
bool cpu_ns(pid_t pid, uint64_t* all, uint64_t* main) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return false;
    *all = *main = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        uint64_t ns = 0;
        if (!(in >> ns)) continue;
        *all += ns;
        if (std::to_string(pid) == e->d_name) *main = ns;
    }
    closedir(dir);
    return true;
}

// Ends the child: it closes on SIGTERM like on a closed window; killed if not.
void finish(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Scenario {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    double from, to;                // the measured stretch, seconds after the start
    bool game;                      // the game's window (its presents are counted), not the launcher
    uint32_t score = 0;             // the score of the game just ended (the name entry asks for a name)
};

struct Share {
    double process = -1, main = -1;  // of one core; negative: the run failed
    double presents = -1;            // frames presented a second; negative: not counted
};

// Frames presented a second from `from` to `to` (seconds of the monotonic
// clock, which steady_clock reads), from the lines QX_PRESENT_LOG writes
// into the log: one a second while the game's frames tick, each stamped as
// its second ends. No line (a paused game waits for events): none presented.
double presents_per_second(const std::string& log, double from, double to) {
    std::ifstream in(log);
    std::string line;
    uint64_t frames = 0, seconds = 0;
    while (std::getline(in, line)) {
        unsigned long long second = 0;
        unsigned n = 0;
        const size_t at = line.find("(monotonic ");
        double stamp = 0;
        if (std::sscanf(line.c_str(), "[%llus] presented %u:", &second, &n) != 2 || at == std::string::npos ||
            std::sscanf(line.c_str() + at, "(monotonic %lf", &stamp) != 1) {
            continue;
        }
        if (stamp >= from + 1 && stamp <= to) {
            frames += n;
            ++seconds;
        }
    }
    return seconds ? static_cast<double>(frames) / static_cast<double>(seconds) : 0;
}

Share measure(const Scenario& s, bool every_tick) {
    if (s.score) {
        std::ofstream(g_root + "/game/" + synth::kStateFile, std::ios::binary | std::ios::trunc)
            << synth::ended_game_state_bytes(s.score, 3);
    } else {
        qxbench::write_state(g_root, true);
    }
    std::vector<std::string> args = {QX_APP_PATH};
    args.insert(args.end(), s.args.begin(), s.args.end());
    std::vector<std::string> env = {"QX_PRESENT_LOG=1"};
    if (every_tick) env.push_back("QX_PRESENT_EVERY_TICK=1");
    const std::string log = g_root + "/" + s.name + (every_tick ? ".every.log" : ".log");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = qxbench::start_logged(args, log, env);
    Share out;
    if (pid < 0) return out;
    const auto at = [t0](double sec) { return t0 + std::chrono::microseconds(static_cast<int64_t>(sec * 1e6)); };
    std::this_thread::sleep_until(at(s.from));
    uint64_t all0 = 0, main0 = 0, all1 = 0, main1 = 0;
    const bool up0 = cpu_ns(pid, &all0, &main0);
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(at(s.to));
    const bool up1 = cpu_ns(pid, &all1, &main1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    finish(pid);
    if (up0 && up1 && wall > 0) {
        out.process = static_cast<double>(all1 - all0) / 1e9 / wall;
        out.main = static_cast<double>(main1 - main0) / 1e9 / wall;
        const auto mono = [](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration<double>(t.time_since_epoch()).count();
        };
        if (s.game) out.presents = presents_per_second(log, mono(at(s.from)), mono(at(s.to)));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    g_root = qxbench::make_game_home("qx_bench_window");
    if (g_root.empty()) return 1;
    qxtest::PrivateX x("1366x768x24");  // a laptop's screen, no window manager
    if (x.display().empty()) {
        std::fprintf(stderr, "no X server (Xvfb) could be started: window benchmark skipped\n");
        qxbench::remove_game_home(g_root, keep);
        return 0;
    }
    setenv("DISPLAY", x.display().c_str(), 1);

    const std::string game = g_root + "/game";
    const std::vector<std::string> windowed = {"--game", game, "--scale", "3"};
    const auto with = [&windowed](std::vector<std::string> more) {
        std::vector<std::string> a = {"--no-launcher"};
        a.insert(a.end(), windowed.begin(), windowed.end());
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // The intro is skipped with Esc at 2 s; the title menu then waits for a
    // key. The name entry is up after a second; in the second run A is held
    // from 2 s to 11 s (one letter typed, then the cursor drawn again where it
    // stands). --run takes the rest of the command line.
    constexpr uint32_t kScore = 60000;
    const Scenario scenarios[] = {
        {"title menu", with({"--keys", "2:ESC", "--seconds", "12"}), 5, 10, true},
        {"name entry", with({"--seconds", "12", "--run", "sel", "k", "b"}), 4, 9, true, kScore},
        {"name entry, A held", with({"--keys", "2:A~9", "--seconds", "12", "--run", "sel", "k", "b"}), 4, 9, true,
         kScore},
        {"stage 1", with({"--seconds", "12", "--run", "stg1", "k"}), 4, 9, true},
        {"stage 1 paused", with({"--keys", "2:P", "--seconds", "12", "--run", "stg1", "k"}), 4, 9, true},
        {"launcher, idle", windowed, 3, 8, false},
    };

    std::printf(
        "process and main-thread share of one core, software GL, 1366x768 screen: game 960x720, "
        "launcher 1024x768\n");
    std::printf("%-18s %30s %30s %8s\n", "", "changed frames only", "every tick", "");
    std::printf("%-18s %10s %9s %9s %10s %9s %9s %8s\n", "screen", "process", "main", "frames/s", "process", "main",
                "frames/s", "ratio");
    bool goals = true;
    double no_key = -1;  // the name entry's share with no key held
    for (const Scenario& s : scenarios) {
        const Share now = measure(s, false);
        const Share before = measure(s, true);
        if (now.process < 0 || before.process < 0) {
            std::printf("%-18s the run failed (see %s/*.log with --keep)\n", s.name, g_root.c_str());
            goals = false;
            continue;
        }
        const double ratio = before.process > 0 ? now.process / before.process : 0;
        const auto frames = [](double n) {
            char text[16] = "-";
            if (n >= 0) std::snprintf(text, sizeof text, "%.1f", n);
            return std::string(text);
        };
        std::printf("%-18s %9.1f%% %8.1f%% %9s %9.1f%% %8.1f%% %9s %8.2f\n", s.name, 100 * now.process, 100 * now.main,
                    frames(now.presents).c_str(), 100 * before.process, 100 * before.main,
                    frames(before.presents).c_str(), ratio);
        const bool still = std::strstr(s.name, "paused") || std::strstr(s.name, "launcher");
        goals = goals && (still ? now.process < 0.02 : ratio <= 0.5);
        if (std::strcmp(s.name, "name entry") == 0) no_key = now.process;
        if (std::strstr(s.name, "held")) goals = goals && no_key >= 0 && now.process <= no_key + 0.02;
    }
    std::printf(
        "goals: paused game and idle launcher under 2 %% of a core, title menu, name entry and stage at most half "
        "of presenting every tick, the name entry with A held at most 2 points of a core above it with no key "
        "held: %s\n",
        goals ? "met" : "NOT met");
    qxbench::remove_game_home(g_root, keep);
    return 0;
}
