#include "host/watchdog.h"

#include <SDL.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/platform.h"
#include "host/watchdog_box.h"

std::atomic<uint32_t> g_watchdog_beat{0};
void (*watchdog_letting_go_hook)(const std::atomic<uint32_t>* word) = nullptr;

namespace {

// Who has the window: nobody watches (Off); the game's code runs and does
// not use it (Game); the host uses it for the game (Host); the watchdog
// reads its events (Watchdog).
enum Owner : uint8_t { kOff, kGame, kHost, kWatchdog };
std::atomic<uint8_t> s_owner{kOff};
int s_host_depth = 0;  // main thread only

// The lines, written while nobody watches and read by the watchdog while it
// has the window.
constexpr size_t kLineSize = 4096 + 512;
char s_stall_line[kLineSize];
char s_quit_line[kLineSize];

std::thread s_thread;
std::mutex s_mutex;
std::condition_variable s_wake;
bool s_stop = false;  // under s_mutex
bool s_window = false;
WatchdogLastWords s_last_words = nullptr;
WatchdogStallBox s_stall_box = nullptr;
// The processor time of the game's thread, and whether it can be read.
clockid_t s_game_clock{};
bool s_game_clock_ok = false;

// Seconds of processor time the game's thread has used (0 where unknown).
double game_cpu_s() {
    timespec t{};
    if (!s_game_clock_ok || clock_gettime(s_game_clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The one measure of both rules: the processor time the game's thread has
// spent since `since` (its value of game_cpu_s at the last sign of life),
// infinite where the thread's clock cannot be read (the rules then go by
// the ticks alone).
double quiet_cpu_s(double since) {
    return s_game_clock_ok ? game_cpu_s() - since : std::numeric_limits<double>::infinity();
}
// A loop of the game's own spends the thread's time; a thread slowed by a
// loaded machine or by the system (stopped, a slow disk), or that waits,
// does not.
bool stalled(int quiet, double cpu) { return quiet >= kWatchdogStallTicks && cpu >= kWatchdogStallCpuS; }
bool looped(int quiet, double cpu) { return cpu >= kWatchdogLoopShare * quiet * kWatchdogTickMs / 1000.0; }

// The text of a line, ending in a line break also when it was cut.
template <typename... Args>
void format_line(char (&line)[kLineSize], const char* format, Args... args) {
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n < 0 || static_cast<size_t>(n) >= sizeof line) line[sizeof line - 2] = '\n';
}

// What the watchdog ends the process with, from its thread: the box goes,
// then the line and what the run prints at its end where it can be printed
// from here (the game's thread is left where it stands).
void say_last(const char* line) {
    watchdog_box_down();
    size_t n = 0;
    while (line[n]) ++n;
    for (size_t done = 0; done < n;) {
        const ssize_t w = write(STDERR_FILENO, line + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    if (s_last_words) s_last_words(STDERR_FILENO, "");
}

[[noreturn]] void end_with(const char* line, int status) {
    say_last(line);
    _exit(status);
}

// A quit asked of a game that does not answer: the quit line only where its
// thread looped meanwhile; else a quit as the game's own.
[[noreturn]] void end_asked(bool loop) {
    if (loop) end_with(s_quit_line, 0);
    watchdog_box_down();
    _exit(0);
}

// The game's thread while a stall's error box waits. It loops in its own
// code and reaches no poll, so it is parked from outside: a signal of its own
// takes it into a handler that waits while it is parked, using no processor
// time. Wherever the signal finds it, it may hold a lock of the C library's
// (it may be printing or allocating), and a fork takes every such lock: so
// the signal is sent once the box's process is made, from the parent's side
// of the fork (SDL shows its box from a process of its own; a box shown
// without one leaves the thread running), and for every later fork of the
// watchdog's thread (SDL trying again where a box could not be shown) the
// thread is let go, to be parked again after it. Meanwhile the watchdog's
// thread writes past stdio (whose lock the parked thread may hold), waits
// for the box and ends the process.
pthread_t s_game_thread{};
int s_park_signal = 0;
std::atomic<uint32_t> s_parked{0};  // while 1, the parked thread waits (a futex word)
thread_local bool t_parks = false;  // the watchdog's thread, from a stall on
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(s_parked) == sizeof(uint32_t));

void wait_while_parked(int) {
    const int saved = errno;
    while (s_parked.load(std::memory_order_acquire) == 1) {
        syscall(SYS_futex, &s_parked, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);
    }
    errno = saved;
}

void let_game_go_for_fork() {
    if (!t_parks) return;
    if (watchdog_letting_go_hook && s_parked.load(std::memory_order_relaxed) == 1) watchdog_letting_go_hook(&s_parked);
    s_parked.store(0, std::memory_order_release);
    syscall(SYS_futex, &s_parked, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void park_game_after_fork() {
    if (!t_parks) return;
    s_parked.store(1, std::memory_order_release);
    pthread_kill(s_game_thread, s_park_signal);
}

// From the next fork of the calling thread on, the game's thread is parked.
void park_game_from_the_box() {
    s_park_signal = SIGRTMIN + 1;  // the program uses it for nothing else
    struct sigaction a {};
    a.sa_handler = wait_while_parked;
    sigemptyset(&a.sa_mask);
    if (sigaction(s_park_signal, &a, nullptr) != 0 ||
        pthread_atfork(let_game_go_for_fork, park_game_after_fork, nullptr) != 0) {
        return;
    }
    t_parks = true;
}

// The stall: the line on the terminal and, in a window, in the run's error
// box once the game's window is gone, with the game's thread parked and the
// sound device paused while it waits (its thread would go on mixing the
// sound chips).
[[noreturn]] void end_stalled() {
    say_last(s_stall_line);
    if (s_window && s_stall_box && g_win) {
        SDL_HideWindow(g_win);
        if (platform_audio().pause) platform_audio().pause(1);
        park_game_from_the_box();
        s_stall_box(s_stall_line);
    }
    _exit(kWatchdogStallStatus);
}

// A quit asked while the watchdog has the window: the window closed, or a
// signal that SDL turns into a quit (it is sent at the pump).
bool quit_asked() {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

// A tick of a game that has not answered for `quiet` ticks, in which the
// watchdog has the window; its thread's processor time was `since` at
// the last sign of life.
void stand_in(int quiet, double since, bool* told) {
    const double cpu = quiet_cpu_s(since);
    if (stalled(quiet, cpu)) end_stalled();
    if (!s_window) return;
    watchdog_back_picture(true);
    if (quiet >= kWatchdogNoticeTicks && !*told) {
        watchdog_box_up();
        *told = true;
    }
    if (watchdog_box_says_end() || quit_asked()) end_asked(looped(quiet, cpu));
}

void watch() {
    uint32_t seen = g_watchdog_beat.load(std::memory_order_relaxed);
    int quiet = 0;                // ticks armed without a sign of life
    double since = game_cpu_s();  // the game thread's processor time when they began
    bool told = false;            // the player was told of them
    std::unique_lock<std::mutex> lock(s_mutex);
    while (!s_wake.wait_for(lock, std::chrono::milliseconds(kWatchdogTickMs), [] { return s_stop; })) {
        const uint8_t owner = s_owner.load(std::memory_order_acquire);
        const uint32_t beat = g_watchdog_beat.load(std::memory_order_relaxed);
        if (owner != kGame || beat != seen) {
            seen = beat;
            quiet = 0;
            since = game_cpu_s();
            told = false;
            watchdog_box_down();
        } else {
            ++quiet;
        }
        // The window is taken while the game is quiet, and once it answers
        // again after that, to give the window back as it was.
        if (owner != kGame || (quiet < kWatchdogTakeoverTicks && !watchdog_picture_backed())) continue;
        uint8_t game = kGame;
        if (!s_owner.compare_exchange_strong(game, kWatchdog, std::memory_order_acquire)) continue;
        if (quiet < kWatchdogTakeoverTicks || g_watchdog_beat.load(std::memory_order_relaxed) != seen) {
            watchdog_back_picture(false);
        } else {
            stand_in(quiet, since, &told);
        }
        s_owner.store(kGame, std::memory_order_release);
    }
    watchdog_box_down();
}

}  // namespace

void watchdog_start(bool window, WatchdogLastWords last_words, WatchdogStallBox stall_box) {
    watchdog_stop();
    s_owner.store(kOff, std::memory_order_relaxed);
    s_host_depth = 0;
    s_window = window;
    s_last_words = last_words;
    s_stall_box = stall_box;
    watchdog_window_find();
    s_game_thread = pthread_self();
    s_game_clock_ok = pthread_getcpuclockid(s_game_thread, &s_game_clock) == 0;
    s_stop = false;
    try {
        s_thread = std::thread(watch);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "qx: no watchdog thread (%s): a game that stops answering cannot be ended\n", e.what());
        return;
    }
    pthread_setname_np(s_thread.native_handle(), "qx-watchdog");
}

void watchdog_stop() {
    watchdog_disarm();
    if (!s_thread.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_stop = true;
    }
    s_wake.notify_all();
    s_thread.join();
}

void watchdog_arm(const char* program, const char* advice) {
    watchdog_disarm();
    format_line(s_stall_line, "qx: %s has stopped answering and is ended; %s\n", program, advice);
    format_line(s_quit_line, "qx: %s is not answering and is ended as asked; %s\n", program, advice);
    watchdog_beat();
    s_owner.store(kGame, std::memory_order_release);
}

void watchdog_disarm() {
    uint8_t owner = s_owner.load(std::memory_order_acquire);
    while (owner != kOff) {
        if (owner == kWatchdog) {
            sched_yield();
            owner = s_owner.load(std::memory_order_acquire);
        } else {
            s_owner.compare_exchange_weak(owner, kOff, std::memory_order_acq_rel, std::memory_order_acquire);
        }
    }
    s_host_depth = 0;
}

void watchdog_host_enter() {
    if (s_host_depth++ > 0) return;
    uint8_t owner = kGame;
    while (!s_owner.compare_exchange_weak(owner, kHost, std::memory_order_acquire, std::memory_order_relaxed)) {
        if (owner == kOff || owner == kHost) return;  // nobody watches, or a section left by a longjmp
        if (owner == kWatchdog) sched_yield();
        owner = kGame;
    }
}

void watchdog_host_leave() {
    if (s_host_depth == 0 || --s_host_depth > 0) return;
    watchdog_beat();
    uint8_t owner = kHost;
    s_owner.compare_exchange_strong(owner, kGame, std::memory_order_release, std::memory_order_relaxed);
}
