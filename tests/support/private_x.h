// A private X server (Xvfb) for tests and benchmarks that open a window,
// so that they never draw on the user's own display. Header-only.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qxtest {

// Under AddressSanitizer: Mesa's software GL driver, which SDL's renderer
// loads on the private server and unloads at SDL_Quit, leaves blocks behind
// that LeakSanitizer checks only at exit, when the driver is gone and the
// blocks come from a module it cannot name (so no suppression can match).
// Kept loaded from the first window on, it is still there under its name,
// and scripts/lsan.supp suppresses its leaks.
inline void keep_gl_driver_loaded() {
#if defined(__SANITIZE_ADDRESS__)
#define QX_PRIVATE_X_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_PRIVATE_X_ASAN 1
#endif
#endif
#ifdef QX_PRIVATE_X_ASAN
    static bool done = false;
    if (done) return;
    done = true;
    glob_t found{};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        dlopen(found.gl_pathv[0], RTLD_LAZY | RTLD_NODELETE);  // never closed
    }
    globfree(&found);
#undef QX_PRIVATE_X_ASAN
#endif
}

// What runs on the private server besides the program under test.
enum class Desktop {
    Bare,           // no window manager: windows have no frame
    WindowManager,  // a small window manager (openbox) that frames windows
};

// A private Xvfb for the object's lifetime; display() is empty when it could
// not be started, or when the window manager asked for could not. screen is
// its size, "WxHxDEPTH".
class PrivateX {
public:
    explicit PrivateX(const char* screen = "1280x1024x24", Desktop desktop = Desktop::Bare) {
        start_server(screen);
        if (!display_.empty() && desktop == Desktop::WindowManager && !start_window_manager()) display_.clear();
    }
    ~PrivateX() {
        for (const pid_t pid : {wm_pid_, pid_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    const std::string& display() const { return display_; }

private:
    // Reads a line from fd, waiting up to 10 s for each byte.
    static bool read_line(int fd, std::string* line) {
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval tv{10, 0};
            char c;
            if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0 || read(fd, &c, 1) != 1) return false;
            if (c == '\n') return true;
            *line += c;
        }
    }

    void start_server(const char* screen) {
        keep_gl_driver_loaded();
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);  // no allocation after fork
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // -noreset: a test that opens and closes windows one after the
            // other must not meet the server resetting after its last client.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        if (read_line(fds[0], &number)) display_ = ":" + number;
        close(fds[0]);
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
        wm_pid_ = fork();
        if (wm_pid_ == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execvpe(args[0], const_cast<char* const*>(args), envp.data());
            _exit(127);
        }
        bool up = false;
        for (int i = 0; wm_pid_ > 0 && i < 1000 && !up; ++i) {
            up = access(ready.c_str(), F_OK) == 0;
            if (!up) usleep(10000);
        }
        unlink(ready.c_str());
        rmdir(dir);
        return up;
    }

    pid_t pid_ = -1;
    pid_t wm_pid_ = -1;
    std::string display_;
};

}  // namespace qxtest
