// The watchdog: a thread that ends a run whose game has stopped answering.
// A translated routine stuck in a loop of its own (a damaged program can
// loop so) never polls again: the window's events go unread, so neither its
// close nor SIGTERM (which SDL turns into a quit event) can end the run, and
// a headless run's virtual clock stops. While the game's code runs (armed,
// from a program's start to its end), the poll and every host wait count as
// signs of life; the watchdog looks at them every tick and
//   - after kWatchdogTakeoverTicks without one, in a window, reads the
//     window's events itself, each tick, in the main thread's place, and
//     has the window system back the window's picture (X11's backing store:
//     the game's thread, which draws it, does not); a close of the window
//     or a quit asked by a signal ends the process at once with the status
//     of a quit (0), with the quit line only where the game's thread spent
//     the processor time of a loop meanwhile (kWatchdogLoopShare of the
//     time at least), else as a plain quit;
//   - after kWatchdogNoticeTicks without one, in a window, tells the player
//     in a box of its own process that the game does not answer, with a
//     button that ends it as a close does; the box goes once the game
//     answers again (the window's side of both: host/watchdog_box.h);
//   - after kWatchdogStallTicks without one, in which the game's thread
//     also spent kWatchdogStallCpuS of processor time (a loop of its own
//     does; a thread slowed by a loaded machine, or waiting, does not),
//     ends the process with the stall line and kWatchdogStallStatus,
//     headless or not; in a window the line is then shown in the run's
//     error box once the game's window is gone (hidden), and the process
//     ends when the box is closed; from the box's start on, the game's
//     thread is parked and the sound device paused (the process uses no
//     processor time).
// Both rules read one measure: the processor time the game's thread spent
// since its last sign of life.
// Ticks are counted, not wall time: a process stopped in a debugger or by
// SIGSTOP goes on where it was. A process ended so finishes nothing of the
// game's: a save still being written keeps its old file (saves write a
// temporary that only their close renames, and the next start removes it).
//
// Only one thread at a time uses SDL and the window. Every host entry that
// may touch them (the window's events, presenting, a pause's wait, a notice)
// runs between watchdog_host_enter and watchdog_host_leave, which take the
// window from the game's side (GAME) to the host's (HOST) and back; the
// watchdog takes it from GAME to itself only, and the host entry waits for
// it to give it back (a pump of SDL's events, the window's attributes, the
// box's process made, the window hidden at a stall). Both are
// compare-and-swap on one atomic, whose acquire and release order each
// side's use of SDL after the other's. SDL's X11 driver runs Xlib with
// XInitThreads, and its renderer batches: the window events that a pump
// sends to the renderer only mark the viewport for the next present, which
// the main thread makes.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int kWatchdogTickMs = 100;
inline constexpr int kWatchdogTakeoverTicks = 5;  // 0.5 s: the watchdog reads the window's events
inline constexpr int kWatchdogNoticeTicks = 30;   // 3 s: the player is told, in a window
inline constexpr int kWatchdogStallTicks = 100;   // 10 s: the run ends, once the game's thread
inline constexpr double kWatchdogStallCpuS = 5;   // has used this much processor time meanwhile
inline constexpr int kWatchdogStallStatus = 1;
// The share of the quiet time that the game's thread spent on a processor
// where a quit asked names the program: a loop of its own has all of it on
// an idle machine, and its share of a core on a loaded one (a twelfth with
// every core busy three times over beside other work); a thread slowed by
// the system has none, and the game's code between two polls spends far
// less than this of half a second.
inline constexpr double kWatchdogLoopShare = 0.02;

// Bumped at every sign of life of the main thread (the poll: one relaxed
// load and store, no lock, no call); the watchdog compares it tick by tick.
extern std::atomic<uint32_t> g_watchdog_beat;
inline void watchdog_beat() {
    g_watchdog_beat.store(g_watchdog_beat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// What a run prints at its end that may be written from another thread (the
// call histogram so far): to fd, after the line `why`, with write(2) alone.
using WatchdogLastWords = void (*)(int fd, const char* why);
// Shows the line a windowed run's stall ends with in the run's error box
// (from the watchdog's thread, the game's window hidden) and returns once
// the box is closed.
using WatchdogStallBox = void (*)(const char* line);
// Starts the thread, disarmed; with `window` (the game's window, g_win, is
// made) it reads the window's events while the game does not answer.
// last_words (may be null) follows the line the watchdog ends a run with;
// stall_box (may be null) shows a windowed run's stall line. Once per run
// (main thread).
void watchdog_start(bool window, WatchdogLastWords last_words, WatchdogStallBox stall_box = nullptr);
// Disarms and ends the thread (nothing when it was not started).
void watchdog_stop();

// Tests set it (before the run starts) to see the park of the game's thread
// at work: called on the watchdog's thread as it lets the parked thread go
// for a later fork, before it does, with the futex word that the thread
// waits on while it is parked. Null in the program.
extern void (*watchdog_letting_go_hook)(const std::atomic<uint32_t>* word);

// The game's code runs from here on: `program` names it in the lines as a
// player knows it ("the stage 1 program"), and `advice` follows (what may be
// wrong and what to do). Both are copied.
void watchdog_arm(const char* program, const char* advice);
// The game's code has ended or left (loading, the end of the run): nothing
// counts until the next arm. Waits while the watchdog has the window.
void watchdog_disarm();

// The main thread uses SDL or the window from here (nested calls count);
// waits while the watchdog reads the window's events. A longjmp out of the
// section (the exit, a program's leave) is closed by the next disarm.
void watchdog_host_enter();
void watchdog_host_leave();
