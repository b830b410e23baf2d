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

#include <string>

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

// A private Xvfb for the object's lifetime; display() is empty when it could
// not be started. screen is its size, "WxHxDEPTH".
class PrivateX {
public:
    explicit PrivateX(const char* screen = "1280x1024x24") {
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
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fds[0], &set);
            timeval tv{10, 0};
            char c;
            if (select(fds[0] + 1, &set, nullptr, nullptr, &tv) <= 0 || read(fds[0], &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                display_ = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
    }
    ~PrivateX() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qxtest
