// Other programs at the game folder's lock, for the tests of the saves and
// the import: a holder that never lets go, and a process in which no file
// lock can be had at all (as on a network file system without a lock
// daemon), made by a seccomp filter that refuses flock and fcntl's locks
// with ENOLCK. Header-only.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace qxtest {

// Stops the calling child process (SIGSTOP) until it is killed, as a
// program stopped in a debugger or by Ctrl-Z is. In a process group of its
// own, whose parent (the test) is in another: the kernel sends a stopped
// process of an orphaned group SIGHUP and SIGCONT, and a test run from a
// shell that has gone would lose its stopped child that way.
// It ends (SIGKILL) with the test, however the test ends.
inline void stop_here() {
    signal(SIGHUP, SIG_IGN);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    raise(SIGSTOP);
}

// A child process that takes folder's lock (alone) and keeps it until it is
// killed here; with stopped, it stops itself (SIGSTOP) once it holds it, as
// a program stopped in a debugger or by Ctrl-Z does.
class LockHolder {
public:
    LockHolder(const std::string& folder, bool stopped) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left holding the lock after the test
            close(ready[0]);
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            if (write(ready[1], "h", 1) != 1) _exit(1);
            if (stopped) stop_here();
            for (;;) pause();
        }
        close(ready[1]);
        char c;
        holds_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
        if (holds_ && stopped) {
            int status = 0;
            holds_ = waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
        }
    }
    ~LockHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool holds() const { return holds_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

// Makes every later flock, and every fcntl that takes, drops or asks about
// a record lock, fail with ENOLCK in this process and its children. Cannot
// be undone: for a child process. False when the filter cannot be set.
inline bool refuse_file_locks() {
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    constexpr unsigned kRefuse = SECCOMP_RET_ERRNO | ENOLCK;
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kRefuse),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_GETLK, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLK, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLKW, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_GETLK, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kRefuse),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {static_cast<unsigned short>(sizeof code / sizeof *code), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// What body did in a child process where no file lock can be had: its
// answer ("" for all well, else what went wrong) and what it wrote to stderr.
struct WithoutLocks {
    bool ran = false;    // the child ended by itself and answered
    std::string answer;  // body's answer
    std::string err;     // the child's stderr
};
inline WithoutLocks without_file_locks(const std::function<std::string()>& body) {
    WithoutLocks out;
    int answer[2], err[2];
    if (pipe(answer) != 0) return out;
    if (pipe(err) != 0) {
        close(answer[0]);
        close(answer[1]);
        return out;
    }
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        close(err[0]);
        dup2(err[1], 2);
        const std::string said = refuse_file_locks() ? body() : "the seccomp filter could not be set";
        std::fflush(stderr);
        const bool written = write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 1);
    }
    close(answer[1]);
    close(err[1]);
    const auto drain = [](int fd, std::string* to) {
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            to->append(buf, static_cast<size_t>(n));
        }
        close(fd);
    };
    drain(err[0], &out.err);  // the child's stderr ends when it does
    drain(answer[0], &out.answer);
    int status = 0;
    out.ran = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

}  // namespace qxtest
