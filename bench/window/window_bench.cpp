// What the game's window costs while little or nothing changes on screen:
// the real program on the synthetic game folder, windowed on a private X
// server (Mesa's software GL, a 960x720 window, the dummy audio device),
// on the title menu, in stage 1, in stage 1 paused, and the launcher left
// idle. Each is run twice: as built (presenting only frames that changed)
// and with QX_PRESENT_EVERY_TICK (every frame tick presents, as before).
// Measured is the share of one core the process used (all its threads),
// and its main thread's, over a stretch of the run after start-up.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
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

#include "tests/support/private_x.h"
#include "tests/support/synth_game.h"

extern char** environ;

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

pid_t spawn(const std::vector<std::string>& args, const std::string& log, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text = env;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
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

// The state file the programs hand on: a stage started on its own plays
// the AdLib music and digitized voices written there.
void write_state() {
    std::string s(24, '\0');
    s[0x00] = 2;  // music device: AdLib
    s[0x01] = 2;  // interface: digitized voice
    s[0x03] = 1;  // stage
    s[0x09] = 3;  // lives of a new ship
    s[0x0A] = 6;  // full shield
    std::ofstream(g_root + "/game/" + synth::kStateFile, std::ios::binary | std::ios::trunc) << s;
}

struct Scenario {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    double from, to;                // the measured stretch, seconds after the start
};

struct Share {
    double process = -1, main = -1;  // of one core; negative: the run failed
};

Share measure(const Scenario& s, bool every_tick) {
    write_state();
    std::vector<std::string> args = {QX_APP_PATH};
    args.insert(args.end(), s.args.begin(), s.args.end());
    std::vector<std::string> env;
    if (every_tick) env.push_back("QX_PRESENT_EVERY_TICK=1");
    const std::string log = g_root + "/" + s.name + (every_tick ? ".every.log" : ".log");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = spawn(args, log, env);
    Share out;
    if (pid < 0) return out;
    const auto at = [t0](double sec) {
        return t0 + std::chrono::microseconds(static_cast<int64_t>(sec * 1e6));
    };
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
    }
    return out;
}

void remove_tree(const std::string& dir) {
    if (dir.size() <= 5) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>("/bin/rm"), const_cast<char*>("-rf"), const_cast<char*>(dir.c_str()),
                          nullptr};
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&fa);
}

}  // namespace

int main(int argc, char** argv) {
    const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    char root[] = "/tmp/qx_bench_window.XXXXXX";
    if (!mkdtemp(root)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_root = root;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "game"}) {
        ::mkdir((g_root + "/" + sub).c_str(), 0700);
    }
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string made = synth::make_game(g_root + "/game");
    if (!made.empty()) {
        std::fprintf(stderr, "synthetic game folder: %s\n", made.c_str());
        remove_tree(g_root);
        return 1;
    }
    qxtest::PrivateX x;  // 1280x1024, no window manager
    if (x.display().empty()) {
        std::fprintf(stderr, "no X server (Xvfb) could be started: window benchmark skipped\n");
        remove_tree(g_root);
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
    // key. --run takes the rest of the command line.
    const Scenario scenarios[] = {
        {"title menu", with({"--keys", "2:ESC", "--seconds", "12"}), 5, 10},
        {"stage 1", with({"--seconds", "12", "--run", "stg1", "k"}), 4, 9},
        {"stage 1 paused", with({"--keys", "2:P", "--seconds", "12", "--run", "stg1", "k"}), 4, 9},
        {"launcher, idle", windowed, 3, 8},
    };

    std::printf("process and main-thread share of one core, software GL, 960x720 window\n");
    std::printf("%-16s %22s %22s %8s\n", "", "changed frames only", "every tick", "");
    std::printf("%-16s %10s %11s %10s %11s %8s\n", "screen", "process", "main", "process", "main", "ratio");
    bool goals = true;
    for (const Scenario& s : scenarios) {
        const Share now = measure(s, false);
        const Share before = measure(s, true);
        if (now.process < 0 || before.process < 0) {
            std::printf("%-16s the run failed (see %s/*.log with --keep)\n", s.name, g_root.c_str());
            goals = false;
            continue;
        }
        const double ratio = before.process > 0 ? now.process / before.process : 0;
        std::printf("%-16s %9.1f%% %10.1f%% %9.1f%% %10.1f%% %8.2f\n", s.name, 100 * now.process, 100 * now.main,
                    100 * before.process, 100 * before.main, ratio);
        const bool still = std::strstr(s.name, "paused") || std::strstr(s.name, "launcher");
        goals = goals && (still ? now.process < 0.02 : ratio <= 0.5);
    }
    std::printf("goals: paused game and idle launcher under 2 %% of a core, title menu and stage at most half "
                "of presenting every tick: %s\n",
                goals ? "met" : "NOT met");
    if (keep) {
        std::printf("kept %s\n", g_root.c_str());
    } else {
        remove_tree(g_root);
    }
    return 0;
}
