// This test program started again as a child of its own, for the checks
// that a sanitizer makes at a process's end (a child that leaks or races on
// purpose before any test runs, told by a variable of its environment).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace qxtest {

// Runs /proc/self/exe with this process's environment, the entries `set`
// ("NAME=value") in place of those of the same names, and its stderr in
// the file at stderr_path. The status as waitpid gives it; -1 where the
// child could not be started.
inline int run_self(const std::vector<std::string>& set, const std::string& stderr_path) {
    std::vector<std::string> env = set;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const auto same_name = [&v](const std::string& s) {
            const size_t name_end = s.find('=') + 1;
            return v.compare(0, name_end, s, 0, name_end) == 0;
        };
        if (std::none_of(set.begin(), set.end(), same_name)) env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) == 0 && waitpid(pid, &status, 0) != pid) {
        status = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

}  // namespace qxtest
