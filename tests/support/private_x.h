// A private X server (Xvfb) for tests and benchmarks that open a window,
// so that they never draw on the user's own display. Header-only.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/leak_check.h"
#include "tests/support/race_check.h"

extern char** environ;

namespace qxtest {

// Under AddressSanitizer: Mesa's software GL driver, which SDL's renderer
// loads on the private server and unloads at SDL_Quit, leaves blocks behind
// that LeakSanitizer checks only at exit, when the driver is gone and the
// blocks come from a module it cannot name (so no suppression can match).
// Kept loaded from the first window on, it is still there under its name,
// and scripts/lsan.supp suppresses its leaks. Under ThreadSanitizer the
// driver is named in scripts/tsan.supp, which a library unloaded ends.
inline void keep_gl_driver_loaded() {
#if defined(QX_LEAK_CHECKED) || defined(QX_RACES_CHECKED)
    static bool done = false;
    if (done) return;
    done = true;
    glob_t found{};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        dlopen(found.gl_pathv[0], RTLD_LAZY | RTLD_NODELETE);  // never closed
    }
    globfree(&found);
#endif
}

// What runs on the private server besides the program under test.
enum class Desktop {
    Bare,           // no window manager: windows have no frame
    WindowManager,  // a small window manager (openbox) that frames windows
};

// What the server does once its last client has gone.
enum class LastClient {
    ServerStays,  // nothing (-noreset): tests open and close windows one after the other
    ServerEnds,   // it ends (-terminate): a program that ever leaves it without a client loses it
};

// What a process that loses its private server ends with (Xlib ends it on
// a broken connection): the tests take it as skipped (ctest's
// SKIP_RETURN_CODE), and the reason is printed.
inline constexpr int kLostServerExit = 77;

// A private Xvfb for the object's lifetime; display() is empty when it could
// not be started, or when the window manager asked for could not, and why()
// then says why. screen is its size, "WxHxDEPTH".
//
// Other X servers on the machine (other test runs, CI, xvfb-run, a desktop)
// are left alone: the display number is taken with the servers' own lock
// file (/tmp/.X<n>-lock, made atomically and holding this process's id), in
// a range above a desktop's and xvfb-run's, from a place of this process's
// own; a number with a lock or a socket file of anyone's is passed over and
// nothing of theirs is removed. A server that does not come up is tried again
// on another number. The server and its window manager end with this
// process, even when it is killed.
class PrivateX {
public:
    explicit PrivateX(const char* screen = "1280x1024x24", Desktop desktop = Desktop::Bare,
                      LastClient last = LastClient::ServerStays) {
        keep_gl_driver_loaded();
        const int first = static_cast<int>(getpid() % kDisplayCount);
        for (int i = 0, started = 0; i < kDisplayCount && started < kStartAttempts && display_.empty(); ++i) {
            const int number = kFirstDisplay + (first + i) % kDisplayCount;
            if (!take_lock(number)) continue;
            ++started;
            if (start_server(number, screen, last)) break;
            release_lock();
            if (missing_) break;
        }
        if (display_.empty() && why_.empty()) why_ = "no free display number";
        if (!display_.empty() && desktop == Desktop::WindowManager && !start_window_manager()) {
            why_ = "openbox did not start on " + display_;
            display_.clear();
        }
        if (!display_.empty()) watch_connection();
    }
    ~PrivateX() {
        if (s_watched == this) {
            s_watched = nullptr;
            if (s_set_io_handler) s_set_io_handler(s_old_io_handler);
        }
        if (report_fd_ >= 0) close(report_fd_);
        for (const pid_t pid : {wm_pid_, pid_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        release_lock();
    }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    const std::string& display() const { return display_; }
    const std::string& why() const { return why_; }

private:
    static constexpr int kFirstDisplay = 200;  // a desktop has :0 on, xvfb-run :99 on
    static constexpr int kDisplayCount = 800;
    static constexpr int kStartAttempts = 3;
    static constexpr int kReadyWaitS = 30;  // for each byte of the display number

    // Reads a line from fd, waiting up to kReadyWaitS for each byte.
    static bool read_line(int fd, std::string* line) {
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval tv{kReadyWaitS, 0};
            char c;
            if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0 || read(fd, &c, 1) != 1) return false;
            if (c == '\n') return true;
            *line += c;
        }
    }

    // The lock of display `number`, as X servers take it: a file made in
    // full under a name of its own, then linked to the lock's name (which
    // fails if anyone holds it). Not when anyone's socket is there.
    bool take_lock(int number) {
        const std::string n = std::to_string(number);
        if (access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0) return false;
        std::string tmp = "/tmp/.qx-X" + n + "-lock.XXXXXX";
        const int fd = mkstemp(tmp.data());
        if (fd < 0) return false;
        char text[16];
        const int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
        const bool written = fchmod(fd, 0444) == 0 && write(fd, text, static_cast<size_t>(len)) == len;
        close(fd);
        const std::string lock = "/tmp/.X" + n + "-lock";
        const bool taken = written && link(tmp.c_str(), lock.c_str()) == 0;
        unlink(tmp.c_str());
        if (taken) lock_ = lock;
        return taken;
    }
    void release_lock() {
        if (!lock_.empty()) unlink(lock_.c_str());
        lock_.clear();
    }

    // In a child: end with the parent (SIGTERM lets the server remove its
    // socket), and send the child's output away.
    static void child_setup(pid_t parent) {
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        if (getppid() != parent) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
    }

    static std::string ended(int status) {
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    }

    bool start_server(int number, const char* screen, LastClient last) {
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        const std::string name = std::string(":").append(std::to_string(number));  // GCC 12 warns on ":" + s
        const std::string fd = std::to_string(fds[1]);                             // no allocation after fork
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            child_setup(parent);
            // -nolock: the lock is this process's. -noreset: a test that
            // opens and closes windows one after the other must not meet
            // the server resetting after its last client.
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolock", "-screen", "0", screen,
                   "-nolisten", "tcp", last == LastClient::ServerEnds ? "-terminate" : "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            why_ = std::string("fork: ") + std::strerror(errno);
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string written;
        const bool ready = read_line(fds[0], &written);
        close(fds[0]);
        if (ready && written == std::to_string(number)) {
            display_ = name;
            return true;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        why_ = missing_ ? "Xvfb could not be run (is the xvfb package installed?)"
                        : "Xvfb " + name + " " + (ready ? "wrote display " + written : ended(status)) +
                              " instead of getting ready";
        return false;
    }

    // openbox on the server, without session management; it runs its
    // start-up command (which makes a file in a temporary folder) once it
    // manages the screen. Its own settings come from HOME and
    // XDG_CONFIG_HOME, which the tests point at temporary folders.
    bool start_window_manager() {
        char dir[] = "/tmp/qx_wm.XXXXXX";
        if (!mkdtemp(dir)) return false;
        const std::string ready = std::string(dir) + "/ready";
        const std::string startup = "touch " + ready;
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_text.emplace_back(*e);
        }
        env_text.push_back("DISPLAY=" + display_);
        std::vector<char*> envp;
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* const args[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
        const pid_t parent = getpid();
        wm_pid_ = fork();
        if (wm_pid_ == 0) {
            child_setup(parent);
            execvpe(args[0], const_cast<char* const*>(args), envp.data());
            _exit(127);
        }
        bool up = false;
        for (int i = 0; wm_pid_ > 0 && i < 100 * kReadyWaitS && !up; ++i) {
            up = access(ready.c_str(), F_OK) == 0;
            if (!up) usleep(10000);
        }
        unlink(ready.c_str());
        rmdir(dir);
        return up;
    }

    // Xlib ends a process whose connection breaks (after its I/O error
    // handler, which may not return otherwise). While this object's server
    // runs, that handler is one that, when the server has ended, says so
    // and ends the process as skipped; a connection broken by a server that
    // still runs ends it as Xlib would, as a failure.
    using IoHandler = int (*)(void*);
    using SetIoHandler = IoHandler (*)(IoHandler);
    static inline PrivateX* s_watched = nullptr;
    static inline SetIoHandler s_set_io_handler = nullptr;
    static inline IoHandler s_old_io_handler = nullptr;

    void watch_connection() {
        if (!s_set_io_handler) {
            void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE);  // the one SDL loads
            if (x11) s_set_io_handler = reinterpret_cast<SetIoHandler>(dlsym(x11, "XSetIOErrorHandler"));
        }
        if (!s_set_io_handler || s_watched) return;
        report_fd_ = dup(2);  // stderr as it is now: a test may capture it later
        s_watched = this;
        s_old_io_handler = s_set_io_handler(on_broken_connection);
    }

    static int on_broken_connection(void* connection) {
        PrivateX* x = s_watched;
        int status = 0;
        pid_t gone = 0;
        for (int i = 0; x && i < 200 && gone == 0; ++i) {  // the server may still be on its way out
            gone = waitpid(x->pid_, &status, WNOHANG);
            if (gone == 0) usleep(10000);
        }
        if (x && gone == x->pid_) {
            const std::string why =
                "the private X server " + x->display_ + " " + ended(status) + " during the test: skipped\n";
            if (write(x->report_fd_, why.data(), why.size()) < 0) _exit(kLostServerExit);
            x->pid_ = -1;
            x->release_lock();
            _exit(kLostServerExit);
        }
        std::fprintf(stderr, "the connection to the private X server %s broke while it still runs\n",
                     x ? x->display_.c_str() : "");
        return s_old_io_handler ? s_old_io_handler(connection) : 0;
    }

    pid_t pid_ = -1;
    pid_t wm_pid_ = -1;
    std::string display_;
    std::string why_;
    std::string lock_;
    bool missing_ = false;  // Xvfb cannot be run at all
    int report_fd_ = -1;    // where a lost server is reported
};

}  // namespace qxtest
