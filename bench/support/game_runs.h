// Runs of the game program itself for benchmarks: a temporary folder that
// holds the synthetic game folder and stands in for the user's home and
// settings, the state file a stage started on its own reads, and the
// program started as a child with its output into a log file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/synth_game.h"

extern char** environ;

namespace qxbench {

// Starts argv with stdout and stderr into `log` and `env` added to the
// environment; gives its process id, -1 when it could not be started.
inline pid_t start_logged(const std::vector<std::string>& args, const std::string& log,
                          const std::vector<std::string>& env = {}) {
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

// Runs argv as above to its end; gives the exit status, -1 when the
// program could not be started or did not exit.
inline int run_logged(const std::vector<std::string>& args, const std::string& log,
                      const std::vector<std::string>& env = {}) {
    const pid_t pid = start_logged(args, log, env);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new folder /tmp/<prefix>.XXXXXX with the synthetic game in game/; HOME,
// XDG_* and the audio device (dummy) are pointed into it for this process
// and its children. Gives the folder, or "" with the reason on stderr.
inline std::string make_game_home(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return "";
    }
    const std::string root = pattern;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "game"}) {
        ::mkdir((root + "/" + sub).c_str(), 0700);
    }
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string made = synth::make_game(root + "/game");
    if (!made.empty()) {
        std::fprintf(stderr, "synthetic game folder: %s\n", made.c_str());
        run_logged({"/bin/rm", "-rf", root}, "/dev/null");
        return "";
    }
    return root;
}

// Removes the folder, or with `keep` says where it stays.
inline void remove_game_home(const std::string& root, bool keep) {
    if (keep) {
        std::printf("kept %s (game folder: %s/game)\n", root.c_str(), root.c_str());
    } else if (root.size() > 5) {
        run_logged({"/bin/rm", "-rf", root}, "/dev/null");
    }
}

// The state file the programs hand on: a stage started on its own plays
// the sound set-up written there, not the one of --sound. With FM: AdLib
// music and digitized voices; without: the speaker, no voices.
inline void write_state(const std::string& root, bool fm) {
    std::string s(24, '\0');
    s[0x00] = fm ? 2 : 1;  // music device
    s[0x01] = fm ? 2 : 0;  // interface: digitized voice
    s[0x03] = 1;           // stage
    s[0x09] = 3;           // lives of a new ship
    s[0x0A] = 6;           // full shield
    std::ofstream(root + "/game/" + synth::kStateFile, std::ios::binary | std::ios::trunc) << s;
}

}  // namespace qxbench
