// The watchdog: a game whose code stops answering (a routine that loops
// without a poll, as one of a damaged program can) still ends on a close of
// its window or on SIGTERM, and after its stall limit by itself, with a line
// that names the program (in a window, the player is told meanwhile, and the
// line comes in the error box); a game that only waits in the host, is held
// up without running or is slow for a moment is left alone, and ends as
// asked without that line; a run ended as asked still puts in place a file
// that its program keeps open. Each run is qx_main over synthetic programs
// in a child process, timed from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "core/dispatch.h"
#include "core/memory.h"
#include "dos/dos_services.h"
#include "host/sdl_video.h"
#include "host/watchdog.h"
#include "host/watchdog_box.h"
#include "run/startup.h"
#include "tests/run/runner_fixture.h"
#include "tests/support/end_signals.h"
#include "tests/support/private_x.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_window.h"  // last: Xlib's macros

namespace qxtest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Allowance for a loaded machine over the times the watchdog keeps.
constexpr double kLoadSlackS = 1.5;
constexpr double kStallS = kWatchdogStallTicks * kWatchdogTickMs / 1000.0;
// How long a test waits for a stall at most: the stall also asks for the
// loop's processor time, which a loaded machine gives it a share of a core
// at a time (here down to a sixtieth).
constexpr double kStallWaitS = kWatchdogStallCpuS * 60;
// In a window, the player is told that the game is not answering after 3 s
// without an answer (README's figure), and the tests wait for that box
// until a bound before the stall limit: a loaded machine takes its time to
// make the box's process and show it.
constexpr double kToldS = 3;
constexpr double kToldWaitS = kStallS - 1;

// In a child: where its program marks how far it came, one byte a mark.
int g_mark_fd = -1;
void mark() {
    const char c = 'm';
    if (write(g_mark_fd, &c, 1) != 1) _exit(120);
}

// Loops for ever without a poll, as a routine of a damaged program can.
[[noreturn]] void stop_answering() {
    volatile uint32_t passes = 0;
    for (;;) passes = passes + 1;
}

// Held without running and without a poll, as a thread that the system
// holds up (a slow disk, swapping) is: it spends no processor time.
void held_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// In a child: where the test tells its program to go on, one byte a word.
int g_go_fd = -1;
char next_word() {
    char c = 0;
    if (read(g_go_fd, &c, 1) != 1) _exit(123);
    return c;
}
// Held as held_for is, until the test's word.
void held_until_go() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(g_go_fd, &set);
    timeval tv{120, 0};
    if (select(g_go_fd + 1, &set, nullptr, nullptr, &tv) != 1) _exit(124);
    next_word();
}

// Busy for the wall time given, without a poll.
void busy_for(double seconds) {
    const Clock::time_point t0 = Clock::now();
    volatile uint32_t passes = 0;
    while (seconds_since(t0) < seconds) passes = passes + 1;
}

// Polls as a waiting loop does for the wall time given.
void poll_for(CpuRegs* r, double seconds) {
    const Clock::time_point t0 = Clock::now();
    while (seconds_since(t0) < seconds) rt_poll_slow(r, 1);
}

// The processor time in seconds that the task whose stat file is at path
// has spent (a thread's, or a process's with all its threads), -1 once it
// is gone.
double cpu_s_of(const std::string& path) {
    std::ifstream in(path);
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    const size_t name_end = stat.rfind(')');  // the name may hold spaces and parentheses
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string skipped;
    for (int field = 3; field <= 13; ++field) fields >> skipped;  // state ... cmajflt
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The processor time that the game's thread of child pid has spent: the
// child's only thread at the fork, whose id is the process's.
double game_thread_cpu_s(pid_t pid) {
    const std::string id = std::to_string(pid);
    return cpu_s_of("/proc/" + id + "/task/" + id + "/stat");
}

// The processor time that child pid has spent, all its threads together.
double run_cpu_s(pid_t pid) { return cpu_s_of("/proc/" + std::to_string(pid) + "/stat"); }

// When the stall of a child whose game stopped answering at t0 is due at
// the latest: once the stall limit has passed and its game's thread has
// spent the stall's processor time since t0 (read here after t0, and each
// look a little late), in seconds from t0; -1 until then.
struct StallDue {
    pid_t pid;
    Clock::time_point t0;
    double cpu0 = game_thread_cpu_s(pid);
    double due = -1;
    void look() {
        if (due >= 0 || cpu0 < 0) return;
        const double cpu = game_thread_cpu_s(pid);
        if (cpu - cpu0 >= kWatchdogStallCpuS) due = std::max(kStallS, seconds_since(t0));
    }
};

// Polls as a waiting loop does until the test's word.
void poll_until_go(CpuRegs* r) {
    for (;;) {
        rt_poll_slow(r, 1);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(g_go_fd, &set);
        timeval now{0, 0};
        if (select(g_go_fd + 1, &set, nullptr, nullptr, &now) == 1) break;
    }
    next_word();
}

struct Ended {
    bool exited = false;  // by itself, with a status
    int status = -1;
    int signal = 0;
    bool timed_out = false;  // killed by the test
    double after = 0;        // seconds from the given time to the end
    double said = -1;        // ... to its first output, -1 without any
    std::string log;         // what it wrote to stderr and stdout
};

// A notice over the window whose panel takes longer than the stall limit
// to draw (a host's wait, as a box that its reader keeps open was).
int notice_drawn_slowly(const char*, uint32_t*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWatchdogStallTicks * kWatchdogTickMs + 1000));
    return 0;
}

// In a child: text written to the file at path.
void write_file(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(122);
    close(fd);
}

// In a child: where the error box's text goes before the box is shown, and
// where the run's kept message goes a second after that (when named).
std::string g_box_log, g_captured_log;
void (*g_real_box)(const char*) = nullptr;
void box_recorded(const char* text) {
    write_file(g_box_log, text);
    if (!g_captured_log.empty()) {
        std::this_thread::sleep_for(1s);
        write_file(g_captured_log, qx_captured_message());
    }
    g_real_box(text);
}

// An X error of a window that went meanwhile is no failure of the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Whether w is shown.
bool viewable(Display* d, Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The pixel at the middle of w.
unsigned long middle_pixel(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return ~0ul;
    XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

// The titles of SDL's message boxes: the one telling that the game does not
// answer, and the error box (the game's window has a longer title).
constexpr char kToldTitle[] = "Quavix is not answering";
constexpr char kErrorTitle[] = "Quavix";

// The viewable window titled `title`, or 0.
Window box_window(Display* d, const char* title) {
    return find_window_below(d, XDefaultRootWindow(d), [&](Window at) {
        if (!viewable(d, at)) return false;
        XTextProperty name{};
        if (!XGetWMName(d, at, &name) || !name.value) return false;
        const bool match = std::string(reinterpret_cast<const char*>(name.value)) == title;
        XFree(name.value);
        return match;
    });
}

// Waits until `bound` seconds after `since` for the box that tells the
// player that the game is not answering: the box (0 where none came), and
// when it came (*at, from since).
Window wait_for_told(Display* d, Clock::time_point since, double bound, double* at) {
    Window told = 0;
    while (d && !told && seconds_since(since) < bound) {
        told = box_window(d, kToldTitle);
        if (!told) std::this_thread::sleep_for(10ms);
    }
    *at = seconds_since(since);
    return told;
}

// The box came `at` seconds after the game's last answer: 3 s after it, and
// no later than a loaded machine makes it.
void expect_told_in_time(Window told, double at) {
    EXPECT_NE(told, 0u) << "the player was not told";
    EXPECT_GE(at, kToldS - 0.2);
    EXPECT_LT(at, kToldS + 2 * kLoadSlackS);
}

// Waits (in no time of ours: the X server of a loaded machine takes its
// time) until no box of the run is shown; whether none is.
bool no_box_left(Display* d) {
    const Clock::time_point t0 = Clock::now();
    while (box_window(d, kToldTitle) || box_window(d, kErrorTitle)) {
        if (seconds_since(t0) > 10) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class Watchdog : public MainTest {
protected:
    TempDir logs;
    int children_ = 0;

    struct Child {
        pid_t pid = -1;
        int marks = -1;   // read end of the marks
        std::string log;  // its name in logs
    };

    // qx_main with args in a child process, over the synthetic programs,
    // with the environment entries env and its output in a log.
    Child start(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        refresh_tables();
        Child c;
        c.log = "run_" + std::to_string(children_++) + ".txt";
        const std::string log = logs.at(c.log);
        args.insert(args.begin(), "quavix");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return c;
        std::fflush(nullptr);
        c.pid = fork();
        if (c.pid == 0) {
            close(fds[0]);
            g_mark_fd = fds[1];
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(121);
            dup2(out, 1);
            dup2(out, 2);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            // As in a process of its own: an earlier test in this one may
            // have put its handlers there (SDL takes only the default's place).
            for (const EndSignal& e : kEndSignals) signal(e.sig, SIG_DFL);
            _exit(qx_main(static_cast<int>(argv.size()) - 1, argv.data()));
        }
        close(fds[1]);
        c.marks = fds[0];
        return c;
    }

    // Waits up to `seconds` for the child's next mark.
    static bool next_mark(const Child& c, double seconds) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(c.marks, &set);
        timeval tv{static_cast<time_t>(seconds), 0};
        char m;
        return select(c.marks + 1, &set, nullptr, nullptr, &tv) == 1 && read(c.marks, &m, 1) == 1;
    }

    // Waits for the child's end, killing it after `limit` seconds; `after`
    // and `said` count from t0. `between` is called at each look.
    Ended wait_end(Child& c, Clock::time_point t0, double limit, const std::function<void()>& between = {}) {
        Ended e;
        int st = 0;
        for (;;) {
            if (between) between();
            const pid_t w = waitpid(c.pid, &st, WNOHANG);
            if (w == c.pid || w < 0) break;
            struct stat log {};
            if (e.said < 0 && stat(logs.at(c.log).c_str(), &log) == 0 && log.st_size > 0) e.said = seconds_since(t0);
            if (seconds_since(t0) > limit && !e.timed_out) {
                e.timed_out = true;
                kill(c.pid, SIGKILL);
            }
            std::this_thread::sleep_for(2ms);
        }
        e.after = seconds_since(t0);
        if (e.said < 0 && !logs.read(c.log).empty()) e.said = e.after;
        if (WIFEXITED(st) && !e.timed_out) {
            e.exited = true;
            e.status = WEXITSTATUS(st);
        } else if (WIFSIGNALED(st)) {
            e.signal = WTERMSIG(st);
        }
        close(c.marks);
        e.log = logs.read(c.log);
        return e;
    }

    std::vector<std::string> headless(const char* program) const {
        return {"--headless", "--game", game.path(), "--run", program};
    }
    std::vector<std::string> windowed(const char* program) const {
        return {"--no-launcher", "--scale", "1", "--game", game.path(), "--run", program};
    }
    // A windowed run of program on x whose error box's text is written to
    // box_log (box.txt) of the logs before the box is shown.
    Child start_recording_box(const char* program, const PrivateX& x, const std::string& box_log = "box.txt") {
        g_box_log = logs.at(box_log);
        g_real_box = qx_error_box;
        qx_error_box = box_recorded;  // in the child
        Child child = start(windowed(program), window_env(x));
        qx_error_box = g_real_box;
        return child;
    }
    // The environment of a windowed run on x. Without Mesa's shader cache:
    // its writer thread runs at the least priority, and on a machine whose
    // cores are all busy the process it belongs to takes seconds to end
    // after its last thread of ours has gone.
    static std::vector<std::string> window_env(const PrivateX& x) {
        return {"DISPLAY=" + x.display(), "MESA_SHADER_CACHE_DISABLE=true"};
    }
    // The lines the watchdog ends program NAME (none of the game's) with.
    std::string stall_line(const std::string& name, const std::string& upper) const {
        return "qx: the program " + name + " has stopped answering and is ended; the program file " + game.path() +
               "/unpacked/" + upper +
               ".EXE may be damaged; import your DOS copy of the game again, from a good copy, in the launcher\n";
    }
    // The stall line as a box shows it: without the terminal's tag, its
    // first letter a capital and no line break at its end.
    std::string stall_words(const std::string& name, const std::string& upper) const {
        std::string words = stall_line(name, upper).substr(4, stall_line(name, upper).size() - 5);
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
        return words;
    }
    std::string quit_line(const std::string& name, const std::string& upper) const {
        return "qx: the program " + name + " is not answering and is ended as asked; the program file " + game.path() +
               "/unpacked/" + upper +
               ".EXE may be damaged; import your DOS copy of the game again, from a good copy, in the launcher\n";
    }
};

// A headless run whose game stops answering ends once the stall limit has
// passed without a poll and its loop has spent the stall's processor time,
// with the line naming the program (one of the game's as a player knows it,
// by the part of the game it plays) and status 1; a run with the call
// histogram prints what it counted after the line. Where the machine gives
// the loop too little of a core for that within the test's wait, no line
// comes before it.
TEST_F(Watchdog, AGameThatStopsAnsweringEndsAfterTheStallLimitWithALineNamingIt) {
    for (const char* name : {"stuck", "stg1"}) {
        add_program(name, [](CpuRegs*) {
            mark();
            stop_answering();
        });
    }
    const std::string stage1_line = "qx: the stage 1 program has stopped answering and is ended; the program file " +
                                    game.path() +
                                    "/unpacked/STG1.EXE may be damaged; import your DOS copy of the game again, from a "
                                    "good copy, in the launcher\n";
    struct Run {
        const char* what;
        const char* program;
        std::vector<std::string> env;
        std::string line;
        Child child;
        Clock::time_point stuck;
        StallDue due;
        double said = -1, ended = -1;  // seconds from stuck to its first output and to its end, as seen
    } runs[] = {
        {"plain", "stuck.exe", {}, stall_line("stuck", "STUCK"), {}, {}, {}, -1, -1},
        {"with the call histogram",
         "stuck.exe",
         {"QX_CALLHIST=1"},
         stall_line("stuck", "STUCK") + "---- call histogram (calls, program, SEG:OFF, routine) ----\n"
                                        "         1  stuck   0001:0000  main\n",
         {},
         {},
         {},
         -1,
         -1},
        {"the game's stage 1", "stg1.exe", {}, stage1_line, {}, {}, {}, -1, -1},
    };
    for (Run& run : runs) run.child = start(headless(run.program), run.env);  // side by side
    for (Run& run : runs) {
        ASSERT_TRUE(next_mark(run.child, 60)) << run.what << ": the program did not start";
        run.stuck = Clock::now();
        run.due = StallDue{run.child.pid, run.stuck};
    }
    // Every run is looked at while the test waits for one: when its stall
    // was due, when it said something and when it ended (left to be reaped).
    const auto look = [&] {
        for (Run& run : runs) {
            run.due.look();
            struct stat log {};
            if (run.said < 0 && stat(logs.at(run.child.log).c_str(), &log) == 0 && log.st_size > 0) {
                run.said = seconds_since(run.stuck);
            }
            siginfo_t end{};
            if (run.ended < 0 && waitid(P_PID, run.child.pid, &end, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                end.si_pid == run.child.pid) {
                run.ended = seconds_since(run.stuck);
            }
        }
    };
    for (Run& run : runs) {
        Ended e = wait_end(run.child, run.stuck, kStallWaitS, look);
        if (run.said >= 0 && (e.said < 0 || run.said < e.said)) e.said = run.said;
        if (run.ended >= 0) e.after = std::min(e.after, run.ended);
        if (e.timed_out && e.log.empty()) {
            EXPECT_LT(run.due.due, 0) << run.what << ": the stall was due, and no line came";
        } else {
            EXPECT_TRUE(e.exited) << run.what << ": signal " << e.signal << "\n" << e.log;
            EXPECT_EQ(e.status, kWatchdogStallStatus) << run.what;
            EXPECT_EQ(e.log, run.line) << run.what;
            EXPECT_GE(e.said, kStallS - 0.2) << run.what;
            if (run.due.due >= 0) {
                EXPECT_LT(e.said, run.due.due + kLoadSlackS) << run.what;
            }
            EXPECT_LT(e.after, e.said + kLoadSlackS) << run.what;
        }
        std::cout << "[ stall ] " << run.what << ": due " << run.due.due << " s, the line " << e.said
                  << " s and the end " << e.after << " s after its last poll\n";
    }
}

// A run whose game has stopped answering ends within about a second of a
// SIGTERM or a close of its window, whether it stopped just before or long
// before (after the player was told, the box goes with it): headless as
// SIGTERM ends it (by the signal), in a window with the status of a closed
// window (0), and with the quit line only where the game loops: one held
// up without running (its thread spends no processor time, as one that a
// slow disk or swapping holds does) ends as a quit does, without it.
TEST_F(Watchdog, AStuckGameEndsWithinASecondOfSigtermOrAClose) {
    PrivateX x;
    const bool have_x = !x.display().empty();
    add_program("stuck", [](CpuRegs*) {
        mark();
        stop_answering();
    });
    add_program("held", [](CpuRegs*) {
        mark();
        for (;;) held_for(3600);
    });
    enum class Ask { Sigterm, Close };
    constexpr double kTold = -1;  // the request once the player is told
    const struct {
        const char* program;
        bool window;
        Ask ask;
        double stuck_for;  // seconds from its last poll to the request, or kTold
    } kCases[] = {
        {"stuck", false, Ask::Sigterm, 0.2}, {"stuck", false, Ask::Sigterm, 2.0}, {"stuck", true, Ask::Sigterm, 0.2},
        {"stuck", true, Ask::Sigterm, 2.0},  {"stuck", true, Ask::Close, 0.2},    {"stuck", true, Ask::Close, 2.0},
        {"stuck", true, Ask::Close, kTold},  {"held", true, Ask::Sigterm, 1.5},   {"held", true, Ask::Close, 1.5},
        {"held", true, Ask::Sigterm, kTold}, {"held", true, Ask::Close, kTold},
    };
    XSetErrorHandler(ignore_x_error);
    for (const auto& c : kCases) {
        const std::string held = c.program;
        const bool loops = held == "stuck";
        const std::string what =
            held + ", " + (c.window ? "windowed" : "headless") + (c.ask == Ask::Sigterm ? ", SIGTERM" : ", closed") +
            " after " +
            (c.stuck_for == kTold ? std::string("the player was told") : std::to_string(c.stuck_for) + " s");
        if (c.window && !have_x) GTEST_SKIP() << "no X server could be started: " << x.why();
        std::vector<std::string> env;
        if (c.window) env = window_env(x);
        const std::string exe = held + ".exe";
        Child child = start(c.window ? windowed(exe.c_str()) : headless(exe.c_str()), env);
        ASSERT_TRUE(next_mark(child, 60)) << what << ": the program did not start";
        const Clock::time_point marked = Clock::now();
        Display* d = c.window ? XOpenDisplay(x.display().c_str()) : nullptr;
        bool told = false;
        double told_at = -1;
        if (c.stuck_for == kTold) {
            told = wait_for_told(d, marked, kToldWaitS, &told_at) != 0;
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(c.stuck_for));
            told = d && box_window(d, kToldTitle) != 0;
        }
        Window w = 0;
        for (int tries = 0; d && !w && tries < 500; ++tries) {
            w = window_of_process(d, XDefaultRootWindow(d), child.pid);
            if (!w) std::this_thread::sleep_for(10ms);
        }
        const Clock::time_point asked = Clock::now();
        if (c.ask == Ask::Sigterm) {
            kill(child.pid, SIGTERM);
        } else if (w) {
            ask_to_close(d, w);
        }
        const Ended e = wait_end(child, asked, 15);
        if (c.ask == Ask::Close) {
            EXPECT_NE(w, 0u) << what << ": no window of the run was found";
        }
        if (c.window) {
            EXPECT_TRUE(e.exited) << what << ": signal " << e.signal << "\n" << e.log;
            EXPECT_EQ(e.status, 0) << what;
            EXPECT_EQ(e.log, loops ? quit_line("stuck", "STUCK") : "") << what;
            EXPECT_LT(e.said < 0 ? e.after : e.said, 1.0 + kLoadSlackS) << what;
            EXPECT_LT(e.after, (e.said < 0 ? 0 : e.said) + kLoadSlackS) << what;
            if (c.stuck_for == kTold) {
                SCOPED_TRACE(what);
                expect_told_in_time(told, told_at);
            }
            EXPECT_TRUE(no_box_left(d)) << what << ": a box stayed";  // nothing of the run is left
        } else {
            EXPECT_EQ(e.signal, SIGTERM) << what << "\n" << e.log;
            EXPECT_EQ(e.log, "") << what;
            EXPECT_LT(e.after, 1.0 + kLoadSlackS) << what;
        }
        if (d) XCloseDisplay(d);
        std::cout << "[ ended ] " << what << ": the line " << e.said << " s and the end " << e.after
                  << " s from the request" << (told ? ", the player told " + std::to_string(told_at) + " s in" : "")
                  << "\n";
    }
}

// In a child: DOS's create call (int 21h, 3Ch) of name and a write (40h)
// of text to its handle, which stays open, as the game's program does
// while it saves; whether DOS took both.
bool create_and_write(CpuRegs* r, const char* name, const std::string& text) {
    const uint16_t name_off = kScratchOff, text_off = kScratchOff + 0x20;
    for (uint16_t i = 0; i <= std::strlen(name); ++i) wr8(r->DS, static_cast<uint16_t>(name_off + i), name[i]);
    for (uint16_t i = 0; i < text.size(); ++i) wr8(r->DS, static_cast<uint16_t>(text_off + i), text[i]);
    r->AX = 0x3C00;
    r->CX = 0;
    r->DX = name_off;
    rt_interrupt(r, 0x21);
    if (r->CF) return false;
    r->BX = r->AX;
    r->AX = 0x4000;
    r->CX = static_cast<uint16_t>(text.size());
    r->DX = text_off;
    rt_interrupt(r, 0x21);
    return !r->CF && r->AX == text.size();
}

constexpr char kCreated[] = "SAVE.DAT";
const std::string kCreatedText = "all that the program wrote";

// A run that ends as asked while its program keeps a file that it made with
// DOS's create call open (a save under way) puts the file in place whole,
// as the file's close would: headless at the end of --seconds, and in a
// window at the end of --seconds, on SIGTERM and on a close of the window.
// The old file is replaced, and nothing is left beside it.
TEST_F(Watchdog, ARunEndedAsAskedPutsAFileItsProgramKeepsOpenInPlaceWhole) {
    PrivateX x;
    add_program("writer", [](CpuRegs* r) {
        if (!create_and_write(r, kCreated, kCreatedText)) _exit(125);
        mark();
        for (;;) rt_poll_slow(r, 1);
    });
    enum class End { Seconds, Sigterm, Close };
    const struct {
        const char* what;
        bool window;
        End end;
    } kCases[] = {
        {"headless, --seconds", false, End::Seconds},
        {"windowed, --seconds", true, End::Seconds},
        {"windowed, SIGTERM", true, End::Sigterm},
        {"windowed, the window closed", true, End::Close},
    };
    XSetErrorHandler(ignore_x_error);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.window && x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
        game.write(kCreated, "the old file");
        const std::vector<std::string> names = game.names();
        std::vector<std::string> args;
        if (c.end == End::Seconds) args = {"--seconds", "1"};
        for (const std::string& a : c.window ? windowed("writer.exe") : headless("writer.exe")) args.push_back(a);
        Child child = start(args, c.window ? window_env(x) : std::vector<std::string>{});
        ASSERT_TRUE(next_mark(child, 60)) << "the program did not write its file";
        Display* d = c.end == End::Close ? XOpenDisplay(x.display().c_str()) : nullptr;
        Window w = 0;
        for (const Clock::time_point t0 = Clock::now(); d && !w && seconds_since(t0) < 30;) {
            w = window_of_process(d, XDefaultRootWindow(d), child.pid);
            if (!w) std::this_thread::sleep_for(10ms);
        }
        if (c.end == End::Sigterm) kill(child.pid, SIGTERM);
        if (w) ask_to_close(d, w);
        const Ended e = wait_end(child, Clock::now(), 60);
        if (d) XCloseDisplay(d);
        if (c.end == End::Close) {
            EXPECT_NE(w, 0u) << "no window of the run was found";
        }
        EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
        EXPECT_EQ(e.status, 0) << e.log;
        EXPECT_EQ(game.read(kCreated), kCreatedText);
        EXPECT_EQ(game.names(), names);
    }
}

// A game that is slow for a moment (longer than the watchdog waits before
// it reads the window's events), busy or held up long enough for the
// player to be told (after 3 s), gets its window back: the box goes, the
// window's picture is left to the game again (the X server kept it while
// the game did not draw), it goes on, and a close after it is the game's
// own, ending the run as a close does, without a line. A second such
// stretch in the run tells the player again. Each stretch lasts until the
// test has seen what it looks for, however late a loaded machine shows it.
TEST_F(Watchdog, AGameThatIsOnlySlowKeepsItsWindow) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    constexpr int kHeldStretches = 2;
    add_program("slow", [](CpuRegs* r) {
        mark();
        for (int i = 0; i < 3; ++i) {
            busy_for(kWatchdogTakeoverTicks * kWatchdogTickMs / 1000.0 + 0.4);
            poll_for(r, 0.3);
        }
        for (int i = 0; i < kHeldStretches; ++i) {
            mark();  // held from here
            held_until_go();
            mark();  // answering again
            poll_until_go(r);
        }
        for (;;) rt_poll_slow(r, 1);
    });
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    g_go_fd = go[0];  // in the child
    Child child = start(windowed("slow.exe"), window_env(x));
    close(go[0]);
    const auto say_go = [&] {
        const char c = 'g';
        return write(go[1], &c, 1) == 1;
    };
    ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
    XSetErrorHandler(ignore_x_error);
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    Window w = 0;
    for (const Clock::time_point t0 = Clock::now(); !w && seconds_since(t0) < 30;) {
        w = window_of_process(d, XDefaultRootWindow(d), child.pid);
        if (!w) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(w, 0u) << "no window of the run was found";
    for (int stretch = 1; stretch <= kHeldStretches; ++stretch) {
        SCOPED_TRACE("held stretch " + std::to_string(stretch));
        ASSERT_TRUE(next_mark(child, 60)) << "the program did not come to its stretch";
        double told_at = -1;
        const Window told = wait_for_told(d, Clock::now(), kToldWaitS, &told_at);
        expect_told_in_time(told, told_at);
        XWindowAttributes a{};
        EXPECT_TRUE(XGetWindowAttributes(d, w, &a) && a.backing_store == WhenMapped)
            << "the window's picture was not kept while the game was held up";
        ASSERT_TRUE(say_go());
        ASSERT_TRUE(next_mark(child, 60)) << "the game did not answer again";
        const Clock::time_point answered = Clock::now();
        EXPECT_TRUE(no_box_left(d)) << "the box stayed once the game answered again";
        const double gone_at = seconds_since(answered);
        bool given_back = false;
        while (!given_back && seconds_since(answered) < 10) {
            given_back = XGetWindowAttributes(d, w, &a) && a.backing_store == NotUseful;
            if (!given_back) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(given_back) << "the X server still keeps the window's picture once the game answers";
        std::cout << "[ slow ] stretch " << stretch << ": told " << told_at << " s in; the box went " << gone_at
                  << " s after the game answered\n";
        ASSERT_TRUE(say_go());
    }
    EXPECT_TRUE(viewable(d, w));
    ask_to_close(d, w);
    const Ended e = wait_end(child, Clock::now(), 60);
    XCloseDisplay(d);
    close(go[1]);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.log, "");
}

// The colours of SDL's X11 message box: its text, and the fill of its buttons.
constexpr unsigned long kBoxTextPixel = 0xD1CFCD, kButtonPixel = 0x696663;

// What the picture of a message box shows: the rows of text above its
// buttons (each a band of rows holding text), and its buttons (left to
// right, in the box's coordinates) with the count of the pixels of their
// labels.
struct BoxPicture {
    int text_rows = 0;
    struct Button {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        int label = 0;
    };
    std::vector<Button> buttons;
};

// The picture of box w, or nothing where the X server cannot give it (a
// part of it off the screen).
bool read_box(Display* d, Window w, BoxPicture* out) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return false;
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const auto at = [&](int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
    // The buttons: the columns that hold their fill, in the lowest rows that do.
    int top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (at(x, y) != kButtonPixel) continue;
            top = std::min(top, y);
            bottom = y;
        }
    }
    *out = {};
    for (int x = 0; x < a.width && bottom >= 0;) {
        bool filled = false;
        for (int y = top; y <= bottom && !filled; ++y) filled = at(x, y) == kButtonPixel;
        if (!filled) {
            ++x;
            continue;
        }
        BoxPicture::Button b{x, x, top, bottom, 0};
        for (; x < a.width; ++x) {
            bool more = false;
            for (int y = top; y <= bottom && !more; ++y) more = at(x, y) == kButtonPixel;
            if (!more) break;
            b.x1 = x;
        }
        for (int y = b.y0; y <= b.y1; ++y) {
            for (int bx = b.x0; bx <= b.x1; ++bx) b.label += at(bx, y) != kButtonPixel;
        }
        out->buttons.push_back(b);
    }
    for (int y = 0, in_row = 0; y < std::min(top, a.height); ++y) {
        bool text = false;
        for (int x = 0; x < a.width && !text; ++x) text = at(x, y) == kBoxTextPixel;
        if (text && !in_row) ++out->text_rows;
        in_row = text;
    }
    XDestroyImage(image);
    return true;
}

// text's words, one space between each two.
std::string words_of(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(" \n", at);
        if (start == std::string::npos) break;
        const size_t end = std::min(text.find_first_of(" \n", start), text.size());
        if (!out.empty()) out += ' ';
        out.append(text, start, end - start);
        at = end;
    }
    return out;
}

// Clicks the middle of button b of the box that lies at `inner`; false
// where the X server takes no click.
bool click_button(Display* d, const RootRect& inner, const BoxPicture::Button& b) {
    return click_at(d, inner.x + (b.x0 + b.x1) / 2, inner.y + (b.y0 + b.y1) / 2);
}

// The box that tells the player that the game does not answer is laid out
// for the screen's usable area as every box is: on desktops 1024 and 1366
// pixels wide, with a window manager and a 30-pixel panel, it lies within
// that area, frame and all, with every line of its text and both its
// buttons; so it does, centred across the screen, where no window manager
// places windows (a bare X session, a kiosk), also beside a game window
// shown at twice its size. A click on "End the game" ends the run as a
// close does (a game held up: status 0, nothing printed).
TEST_F(Watchdog, TheNotAnsweringBoxFitsTheUsableAreaAndItsEndButtonEndsTheRun) {
    constexpr int kPanelPx = 30;
    add_program("held", [](CpuRegs*) {
        mark();
        for (;;) held_for(3600);
    });
    const struct {
        int width;
        Desktop desktop;
        const char* scale;
    } kCases[] = {
        {1024, Desktop::WindowManager, "1"},
        {1366, Desktop::WindowManager, "1"},
        {1024, Desktop::Bare, "2"},
        {1366, Desktop::Bare, "2"},
    };
    for (const auto& c : kCases) {
        const bool managed = c.desktop == Desktop::WindowManager;
        const std::string screen = std::to_string(c.width) + "x768x24";
        const std::string where =
            screen + (managed ? " with a " + std::to_string(kPanelPx) + "-pixel panel" : " without a window manager");
        SCOPED_TRACE(where);
        PrivateX x(screen.c_str(), c.desktop);
        if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
        XSetErrorHandler(ignore_x_error);
        Display* d = XOpenDisplay(x.display().c_str());
        ASSERT_NE(d, nullptr);
        Window panel = 0;
        RootRect usable{0, 0, c.width, 768};
        if (managed) {
            panel = add_panel(d, kPanelPx);
            usable = work_area(d);
            for (const Clock::time_point t0 = Clock::now(); usable.h != 768 - kPanelPx && seconds_since(t0) < 30;) {
                std::this_thread::sleep_for(20ms);
                usable = work_area(d);
            }
            ASSERT_EQ(usable.y, kPanelPx) << "the window manager left the panel's strip in the usable area";
            ASSERT_EQ(usable.h, 768 - kPanelPx);
            ASSERT_EQ(usable.w, c.width);
        }

        Child child =
            start({"--no-launcher", "--scale", c.scale, "--game", game.path(), "--run", "held.exe"}, window_env(x));
        ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
        // The box, once its size has settled (in no time of ours: its
        // process, SDL's and the window manager take what they take).
        Window box = 0;
        RootRect frame, inner;
        const Clock::time_point held = Clock::now();
        for (int same = 0; same < 5 && seconds_since(held) < 60;) {
            std::this_thread::sleep_for(20ms);
            if (!box) box = box_window(d, kToldTitle);
            if (!box) continue;
            const RootRect now = root_rect(d, top_level_of(d, box));
            same = now.w == frame.w && now.h == frame.h && now.x == frame.x && now.y == frame.y ? same + 1 : 0;
            frame = now;
            inner = root_rect(d, box);
        }
        if (!box) {
            XCloseDisplay(d);
            const Ended e = wait_end(child, Clock::now(), 0);
            FAIL() << "no box told the player; the run's log:\n" << e.log;
        }
        const RootRect game_window = root_rect(d, window_of_process(d, XDefaultRootWindow(d), child.pid));
        std::cout << "[ told ] " << where << ", the game's window " << game_window.w << "x" << game_window.h << " at "
                  << game_window.x << "," << game_window.y << ": the box " << inner.w << "x" << inner.h << " at "
                  << inner.x << "," << inner.y << ", framed " << frame.w << "x" << frame.h << " at " << frame.x << ","
                  << frame.y << "\n";
        EXPECT_TRUE(frame.within(usable)) << "the box and its frame " << frame.w << "x" << frame.h << " at " << frame.x
                                          << "," << frame.y << " run out of the usable area";
        if (!managed) {
            EXPECT_NEAR(inner.x, c.width - inner.x - inner.w, 1) << "the box is not centred across the screen";
        }
        // Every line of its text, laid out for the usable area, whole.
        const std::string shown = sdl_box_text(kWatchdogBoxText, usable.w, usable.h);
        EXPECT_EQ(words_of(shown), words_of(kWatchdogBoxText)) << shown;
        int lines = 0;
        for (size_t at = 0; at <= shown.size();) {
            const size_t end = std::min(shown.find('\n', at), shown.size());
            lines += end > at;
            at = end + 1;
        }
        BoxPicture picture;
        ASSERT_TRUE(read_box(d, box, &picture)) << "the box's picture cannot be read: a part lies off the screen";
        EXPECT_EQ(picture.text_rows, lines) << shown;
        ASSERT_EQ(picture.buttons.size(), 2u) << "its buttons are not both shown";
        // "End the game" has the longer label of the two.
        const BoxPicture::Button& end =
            picture.buttons[0].label > picture.buttons[1].label ? picture.buttons[0] : picture.buttons[1];
        for (const BoxPicture::Button& b : picture.buttons) {
            const RootRect on_screen{inner.x + b.x0, inner.y + b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1};
            EXPECT_TRUE(on_screen.within(usable)) << "a button at " << on_screen.x << "," << on_screen.y;
        }

        const Clock::time_point clicked = Clock::now();
        ASSERT_TRUE(click_button(d, inner, end)) << "the X server takes no click (XTEST)";
        const Ended e = wait_end(child, clicked, 30);
        EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.log, "");
        EXPECT_TRUE(no_box_left(d)) << "a box stayed";
        std::cout << "[ told ] \"End the game\" ended the run " << e.after << " s after the click\n";
        if (panel) XDestroyWindow(d, panel);
        XCloseDisplay(d);
    }
}

// Waits in the host are no stall: a notice over the window drawn for longer
// than the stall limit, then a pause that lasts longer than it, which the
// run's limit ends as it does (status 0, nothing printed).
TEST_F(Watchdog, ASlowNoticeAndAPauseLongerThanTheStallLimitAreNoStall) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    // A stage program's name: P pauses it.
    add_program("stgw", [](CpuRegs* r) {
        mark();
        platform_notice("qx: a notice\n");
        for (;;) rt_poll_slow(r, 1);
    });
    const double notice_s = kStallS + 1;
    const std::string pause_at = std::to_string(notice_s + 0.5), limit = std::to_string(notice_s + 0.5 + kStallS + 1);
    std::vector<std::string> args = {"--seconds", limit, "--keys", pause_at + ":P"};
    for (const std::string& a : windowed("stgw.exe")) args.push_back(a);
    const HostNoticeDraw saved = qx_notice_draw;
    qx_notice_draw = notice_drawn_slowly;  // in the child
    Child child = start(args, window_env(x));
    qx_notice_draw = saved;
    ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
    const Ended e = wait_end(child, Clock::now(), std::stod(limit) + 20);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
    EXPECT_EQ(e.status, 0) << e.log;
    EXPECT_EQ(e.log, "");
    EXPECT_GE(e.after, std::stod(limit) - 3) << "the run ended before its limit";
}

// The processor-time rule: a game held up without running for longer than
// the stall limit, as a loaded or swapping machine holds a healthy run, is
// no stall; it goes on and ends as it would.
TEST_F(Watchdog, AGameHeldWithoutRunningPastTheStallLimitIsNotEnded) {
    add_program("held", [](CpuRegs* r) {
        mark();
        held_for(kStallS + 2);
        rt_poll_slow(r, 1);
        mark();
    });
    Child child = start(headless("held.exe"));
    ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
    const Clock::time_point held = Clock::now();
    EXPECT_TRUE(next_mark(child, kStallS + 30)) << "the held program did not go on";
    const Ended e = wait_end(child, held, kStallS + 40);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
    EXPECT_EQ(e.status, 0) << e.log;
    EXPECT_EQ(e.log, "");
    EXPECT_GE(e.after, kStallS + 2 - 0.1);
}

// In a window, a game that stops answering: the player is told within a few
// seconds (a box of its own, over a window that keeps its picture when it
// is covered), and at the stall the game's window goes and the error box
// comes, holding the stall line; closing it ends the run with status 1.
TEST_F(Watchdog, AStuckGameInAWindowTellsThePlayerAndEndsInTheErrorBox) {
    PrivateX x("1024x768x24", Desktop::WindowManager);
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    add_program("stuck", [](CpuRegs*) {
        mark();
        stop_answering();
    });
    Child child = start_recording_box("stuck.exe", x);
    ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
    const Clock::time_point stuck = Clock::now();
    StallDue due{child.pid, stuck};
    XSetErrorHandler(ignore_x_error);
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const Window root = XDefaultRootWindow(d);
    Window game = 0;
    for (int tries = 0; tries < 500 && !game; ++tries) {
        game = window_of_process(d, root, child.pid);
        if (!game) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(game, 0u) << "no window of the run was found";

    // Once the watchdog has the window (the game has not answered for half
    // a second), a window over it and gone leaves its picture as it was.
    XWindowAttributes a{};
    while (seconds_since(stuck) < kStallS && XGetWindowAttributes(d, game, &a) && a.backing_store == NotUseful) {
        std::this_thread::sleep_for(10ms);
    }
    const double kept_at = seconds_since(stuck);
    const unsigned long before = middle_pixel(d, game);
    XSetWindowAttributes over_a{};
    over_a.override_redirect = True;
    over_a.background_pixel = 0x00FF00;
    const Window over = XCreateWindow(d, root, 0, 0, 1024, 768, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &over_a);
    XMapRaised(d, over);
    XSync(d, False);
    std::this_thread::sleep_for(200ms);
    XDestroyWindow(d, over);
    XSync(d, False);
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(kept_at, kStallS) << "the window's picture was not kept";
    EXPECT_NE(before, 0x00FF00ul);
    EXPECT_EQ(middle_pixel(d, game), before) << "the window lost its picture under another";

    // The player is told.
    double told_at = -1;
    const Window told = wait_for_told(d, stuck, kToldWaitS, &told_at);
    expect_told_in_time(told, told_at);
    EXPECT_TRUE(viewable(d, game)) << "the game's window went with the box";

    // The stall: the game's window goes, then the error box comes, once the
    // loop has spent its processor time.
    double gone_at = -1, box_at = -1;
    Window box = 0;
    while (!box && seconds_since(stuck) < kStallWaitS) {
        due.look();
        if (gone_at < 0 && !viewable(d, game)) gone_at = seconds_since(stuck);
        if (logs.read("box.txt") != "<missing>") box = box_window(d, kErrorTitle);
        if (box) box_at = seconds_since(stuck);
        if (box && gone_at < 0) ADD_FAILURE() << "the error box came over the game's window";
        if (!box) std::this_thread::sleep_for(10ms);
    }
    if (!box) {
        XCloseDisplay(d);
        const Ended e = wait_end(child, Clock::now(), 0);
        if (due.due < 0 && gone_at < 0 && e.log.empty()) {
            std::cout << "[ window ] the loop had less than " << kWatchdogStallCpuS << " s of a core in " << kStallWaitS
                      << " s: no stall was due, and none came\n";
            return;
        }
        FAIL() << "no error box came (due at " << due.due << " s, the window gone at " << gone_at
               << " s); the run's status " << e.status << ", signal " << e.signal << ", its box's text \""
               << logs.read("box.txt") << "\" and its log:\n"
               << e.log;
    }
    const std::string text = logs.read("box.txt");
    EXPECT_NE(text.find(stall_words("stuck", "STUCK")), std::string::npos) << text;
    EXPECT_GE(gone_at, kStallS - 0.2);
    if (due.due >= 0) {
        EXPECT_LT(gone_at, due.due + kLoadSlackS);
    }
    EXPECT_LT(box_at, gone_at + kLoadSlackS + 1);
    std::this_thread::sleep_for(300ms);
    struct stat st {};
    const bool running = stat(("/proc/" + std::to_string(child.pid)).c_str(), &st) == 0;
    EXPECT_TRUE(running) << "the run ended before its box was closed";
    const Clock::time_point closed = Clock::now();
    ask_to_close(d, box);
    const Ended e = wait_end(child, closed, 15);
    XCloseDisplay(d);
    EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.log;
    EXPECT_EQ(e.status, kWatchdogStallStatus);
    EXPECT_EQ(e.log, stall_line("stuck", "STUCK"));
    EXPECT_LT(e.after, kLoadSlackS);
    std::cout << "[ window ] picture kept from " << kept_at << " s, the player told at " << told_at
              << " s, the window gone at " << gone_at << " s and the error box at " << box_at
              << " s after the last poll; ended " << e.after << " s after the box's close, status " << e.status << "\n";
}

// The number of the last "talker: pass N" in text, or -1.
long last_pass(const std::string& text) {
    const size_t at = text.rfind("talker: pass ");
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 13, nullptr, 10);
}

// A game stuck in a loop that goes on printing: the error box of its stall
// holds what it printed before, taken while the loop still prints, and the
// stall line on a line of its own (the kept text runs out inside a line);
// what it prints after that is no longer kept (only the terminal has it);
// closing the box ends the run with status 1, also where the loop prints on.
TEST_F(Watchdog, TheErrorBoxOfAStallThatGoesOnPrintingHoldsWhatItPrinted) {
    PrivateX x("1024x768x24", Desktop::WindowManager);
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    // Four lines a second: what the run keeps of them is not full at the
    // stall, however late a loaded machine brings it.
    add_program("talker", [](CpuRegs*) {
        mark();
        for (uint32_t n = 0;; ++n) {
            std::fprintf(stderr, "talker: pass %u\n", n);
            busy_for(0.25);
        }
    });
    g_captured_log = logs.at("kept.txt");  // in the child
    Child child = start_recording_box("talker.exe", x);
    g_captured_log.clear();
    ASSERT_TRUE(next_mark(child, 60)) << "the program did not start";
    const Clock::time_point stuck = Clock::now();
    StallDue due{child.pid, stuck};
    XSetErrorHandler(ignore_x_error);
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    Window box = 0;
    while (!box && seconds_since(stuck) < kStallWaitS) {
        due.look();
        if (logs.read("box.txt") != "<missing>") box = box_window(d, kErrorTitle);
        if (!box) std::this_thread::sleep_for(20ms);
    }
    if (!box) {
        XCloseDisplay(d);
        const Ended e = wait_end(child, Clock::now(), 0);
        if (due.due < 0 && logs.read("box.txt") == "<missing>") {
            std::cout << "[ talker ] the loop had less than " << kWatchdogStallCpuS << " s of a core in " << kStallWaitS
                      << " s: no stall was due, and none came\n";
            return;
        }
        FAIL() << "no error box came (due at " << due.due << " s); the run's status " << e.status << ", signal "
               << e.signal << ", its log:\n"
               << e.log.substr(e.log.size() > 2000 ? e.log.size() - 2000 : 0);
    }
    const std::string text = logs.read("box.txt");
    EXPECT_NE(text.find("talker: pass "), std::string::npos) << text;
    EXPECT_NE(text.find(stall_words("talker", "TALKER")), std::string::npos) << text;
    const std::string kept = logs.read("kept.txt");
    EXPECT_EQ(last_pass(kept), last_pass(text)) << "kept after the box's text was taken:\n" << kept;
    ask_to_close(d, box);
    const Ended e = wait_end(child, Clock::now(), 15);
    XCloseDisplay(d);
    EXPECT_TRUE(e.exited) << "signal " << e.signal;
    EXPECT_EQ(e.status, kWatchdogStallStatus);
    EXPECT_NE(e.log.find(stall_line("talker", "TALKER")), std::string::npos);
    EXPECT_EQ(e.log.find("ThreadSanitizer"), std::string::npos) << e.log;
    std::cout << "[ printing ] the box holds pass " << last_pass(text) << ", the run kept pass " << last_pass(kept)
              << " a second later, and the terminal has pass " << last_pass(e.log) << "\n";
}

// Whether the run of process pid, stuck in a loop since `stuck`, should
// long have been ended by its stall: 20 s after both the stall limit and
// the thread's processor time for it were reached (*spent_at: when the
// thread had spent it, seconds from `stuck`, -1 before), or far past any
// time a stall takes where the thread never spends it.
bool past_its_stall(pid_t pid, Clock::time_point stuck, double* spent_at) {
    const double now = seconds_since(stuck);
    if (*spent_at < 0 && game_thread_cpu_s(pid) >= kWatchdogStallCpuS) *spent_at = now;
    return (*spent_at >= 0 && now > std::max(*spent_at, kStallS) + 20) || now > 600;
}

// Waits (in no time of ours) until process pid has no window and no box on
// d; whether none is left.
bool nothing_shown_of(Display* d, pid_t pid) {
    const Clock::time_point t0 = Clock::now();
    while (window_of_process(d, XDefaultRootWindow(d), pid) != 0) {
        if (seconds_since(t0) > 10) return false;
        std::this_thread::sleep_for(20ms);
    }
    return no_box_left(d);
}

// Allocates for ever and without a poll, as a loop that makes and drops
// things: each pass frees one of the blocks it holds and allocates another,
// of more than 1 KiB (larger than a thread keeps at hand), so that it holds
// the heap's lock much of its time (a signal finds it inside about every
// other time).
void* g_blocks[64];
[[noreturn]] void allocate_for_ever() {
    for (uint32_t r = 1;; r = r * 1103515245u + 12345u) {
        void*& block = g_blocks[(r >> 8) % std::size(g_blocks)];
        std::free(block);
        block = std::malloc(1025 + (r >> 12) % 4096);
    }
}

// A game stuck in a loop in a window spends no processor time from its
// stall on: while the error box waits for the player, the game's thread is
// parked and its sound device (open: the run says nothing of it) is paused,
// so that the whole run, all its threads together, spends less than a
// hundredth of a core; so also where the loop allocates, and may hold the
// heap's lock where it is parked (the box still comes). Closing the box or
// pressing its "OK" ends the run with status 1; SIGTERM, SIGINT or SIGHUP
// while it is up end it by the signal, and neither a box nor the game's
// window is left. The runs go side by side, each on an X server of its own.
TEST_F(Watchdog, AStallsErrorBoxWaitsWithoutTheGameRunningAndEndsAsAsked) {
    add_program("stuck", [](CpuRegs*) {
        mark();
        stop_answering();
    });
    add_program("hoarder", [](CpuRegs*) {
        mark();
        allocate_for_ever();
    });
    constexpr double kMeasureS = 3;
    [[maybe_unused]] constexpr double kMostShare = 0.03;     // of a core, the game's thread
    [[maybe_unused]] constexpr double kMostRunShare = 0.01;  // of a core, the whole run
    struct Run {
        const char* what = nullptr;
        int sig = 0;          // 0: the box is answered
        bool ok = false;      // ... by its button, else closed
        bool hoards = false;  // the loop allocates
        std::unique_ptr<PrivateX> x;
        Display* d = nullptr;
        std::string box_log;
        Child child;
        Window box = 0;
        double spent_at = -1;
        double cpu0 = -1, run_cpu0 = -1;
    };
    std::vector<Run> runs(2 + std::size(kEndSignals));
    runs[0].what = "closed";
    runs[1].what = "OK, the loop allocating";
    runs[1].ok = runs[1].hoards = true;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        runs[2 + i].what = kEndSignals[i].name;
        runs[2 + i].sig = kEndSignals[i].sig;
    }
    XSetErrorHandler(ignore_x_error);
    for (Run& run : runs) {
        run.x = std::make_unique<PrivateX>();
        if (run.x->display().empty()) GTEST_SKIP() << "no X server could be started: " << run.x->why();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        run.box_log = "box_" + std::to_string(i) + ".txt";
        run.child = start_recording_box(run.hoards ? "hoarder.exe" : "stuck.exe", *run.x, run.box_log);
    }
    for (Run& run : runs) {
        ASSERT_TRUE(next_mark(run.child, 60)) << run.what << ": the program did not start";
        run.d = XOpenDisplay(run.x->display().c_str());
        ASSERT_NE(run.d, nullptr) << run.what;
    }
    // Until each box is up. The stall asks for the loop's processor time,
    // which a loaded machine gives it late: a box that has not come well
    // after the thread has spent it never comes.
    const Clock::time_point stuck = Clock::now();
    for (bool waiting = true; waiting;) {
        waiting = false;
        for (Run& run : runs) {
            if (!run.box && logs.read(run.box_log) != "<missing>") run.box = box_window(run.d, kErrorTitle);
            waiting = waiting || (!run.box && !past_its_stall(run.child.pid, stuck, &run.spent_at));
        }
        if (waiting) std::this_thread::sleep_for(20ms);
    }
    const Clock::time_point from = Clock::now();
    for (Run& run : runs) {
        run.cpu0 = game_thread_cpu_s(run.child.pid);
        run.run_cpu0 = run_cpu_s(run.child.pid);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureS));
    const double measured = seconds_since(from);
    for (Run& run : runs) {
        const double cpu1 = game_thread_cpu_s(run.child.pid), run_cpu1 = run_cpu_s(run.child.pid);
        EXPECT_NE(run.box, 0u) << run.what << ": no error box came";
        if (!run.box) continue;
        ASSERT_GE(run.cpu0, 0) << "the system does not tell a thread's processor time";
        ASSERT_GE(run.run_cpu0, 0) << "the system does not tell a process's processor time";
        const double share = (cpu1 - run.cpu0) / measured, run_share = (run_cpu1 - run.run_cpu0) / measured;
        std::cout << "[ parked ] " << run.what << ": the game's thread used " << share * 100 << "% of a core, the run "
                  << run_share * 100 << "%, over " << measured << " s while the error box was up\n";
#ifdef QX_RACES_CHECKED  // ThreadSanitizer hands a signal to a thread only at its next call into the C library
        if (!run.hoards) continue;
#endif
        EXPECT_LT(share, kMostShare) << run.what << ": the game's thread ran on while the box waited";
        EXPECT_LT(run_share, kMostRunShare) << run.what << ": the run went on while the box waited";
    }
    for (Run& run : runs) {
        BoxPicture picture;
        if (!run.box) {
            kill(run.child.pid, SIGKILL);
        } else if (run.sig) {
            kill(run.child.pid, run.sig);
        } else if (!run.ok) {
            ask_to_close(run.d, run.box);
        } else if (!read_box(run.d, run.box, &picture) || picture.buttons.size() != 1) {
            ADD_FAILURE() << run.what << ": the box shows no button to press";
            kill(run.child.pid, SIGKILL);
        } else {
            EXPECT_TRUE(click_button(run.d, root_rect(run.d, run.box), picture.buttons[0]))
                << "the X server takes no click (XTEST)";
        }
    }
    for (Run& run : runs) {
        const Ended e = wait_end(run.child, Clock::now(), 15);
        if (run.sig) {
            EXPECT_EQ(e.signal, run.sig) << run.what << ": status " << e.status << "\n" << e.log;
        } else {
            EXPECT_TRUE(e.exited) << run.what << ": signal " << e.signal << "\n" << e.log;
            EXPECT_EQ(e.status, kWatchdogStallStatus) << run.what;
        }
        EXPECT_EQ(e.log, run.hoards ? stall_line("hoarder", "HOARDER") : stall_line("stuck", "STUCK")) << run.what;
        EXPECT_TRUE(nothing_shown_of(run.d, run.child.pid)) << run.what << ": a box or the game's window stayed";
        XCloseDisplay(run.d);
    }
}

// Holds the process's stderr, for ever and without a poll: a loop that
// prints, as good as always inside a print.
[[noreturn]] void hold_stderr_for_ever() {
    for (;;) {
        flockfile(stderr);
        busy_for(0.05);
        funlockfile(stderr);
    }
}

// The writer of the stream that flush_for_ever fills: the C library runs it
// with its list of streams locked, which a fork takes too. Only here may a
// signal reach the loop's thread, for a millisecond each time.
ssize_t write_open_to_signals(void*, const char*, size_t size) {
    sigset_t none, before;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, &before);
    busy_for(0.001);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return static_cast<ssize_t>(size);
}

// Flushes every stream for ever and without a poll, one of them written
// by write_open_to_signals, with every signal held off between the
// flushes: wherever a signal parks the loop's thread, it holds the lock of
// the list of streams.
[[noreturn]] void flush_for_ever() {
    FILE* f = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, write_open_to_signals, nullptr, nullptr});
    if (!f) _exit(126);
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        busy_for(0.001);
        std::fputc('x', f);
        std::fflush(nullptr);
    }
}

// In a child: the file `name` of the game's thread in /proc (the child's
// first thread, whose id is the process's) into buf, NUL-terminated, with
// system calls alone: the watchdog reads it inside a fork, where the thread
// it parked may hold any lock of the C library's. Its length, 0 where it
// cannot be read.
size_t read_game_thread_file(const char* name, char* buf, size_t size) {
    char path[64] = "/proc/self/task/";
    size_t at = std::strlen(path);
    char digits[16];
    size_t n = 0;
    for (unsigned long id = static_cast<unsigned long>(getpid()); id || n == 0; id /= 10)
        digits[n++] = static_cast<char>('0' + id % 10);
    while (n) path[at++] = digits[--n];
    path[at++] = '/';
    for (const char* c = name; *c;) path[at++] = *c++;
    path[at] = '\0';
    const long fd = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const long got = syscall(SYS_read, fd, buf, size - 1);
    syscall(SYS_close, fd);
    const size_t len = got > 0 ? static_cast<size_t>(got) : 0;
    buf[len] = '\0';
    return len;
}

// In a child, as the watchdog lets the game's thread go for a later fork:
// waits (a minute at most) until the thread is asleep in its futex wait on
// `word`, so that the fork comes only once the thread is parked, with what
// it held where the signal found it. Asleep: off its processor inside that
// system call (its syscall file names it, with the word's address first)
// and sleeping (its state).
void wait_until_parked(const std::atomic<uint32_t>* word) {
    char in_wait[48];
    size_t n = 0;
    for (long nr = SYS_futex, div = 1000; div; div /= 10) {
        if (nr / div || n) in_wait[n++] = static_cast<char>('0' + nr / div % 10);
    }
    in_wait[n++] = ' ';
    in_wait[n++] = '0';
    in_wait[n++] = 'x';
    const uintptr_t addr = reinterpret_cast<uintptr_t>(word);
    bool digit = false;
    for (int shift = 60; shift >= 0; shift -= 4) {
        const unsigned d = (addr >> shift) & 0xF;
        if (!d && !digit && shift) continue;
        digit = true;
        in_wait[n++] = "0123456789abcdef"[d];
    }
    in_wait[n++] = ' ';
    const auto waits = [&] {
        char call[256];
        return read_game_thread_file("syscall", call, sizeof call) > n && std::memcmp(call, in_wait, n) == 0;
    };
    const auto sleeps = [] {
        char stat[512];
        if (!read_game_thread_file("stat", stat, sizeof stat)) return false;
        const char* end = std::strrchr(stat, ')');  // the name may hold spaces and parentheses
        return end && end[1] == ' ' && end[2] == 'S';
    };
    for (int tries = 0; tries < 60000; ++tries) {
        if (waits() && sleeps() && waits()) return;
        const timespec ms{0, 1'000'000};
        syscall(SYS_nanosleep, &ms, nullptr);
    }
}

// A stall whose error box cannot be shown (no connection to the display
// opens for it) ends by itself with status 1, the stall line and the line
// that says so, also where the stuck game is parked in the middle of a
// print, of an allocation or of a flush of every stream (holding a lock of
// the C library's that a fork takes): SDL tries more than one way to show
// the box, and here each later try comes only once the game's thread is
// asleep where it is parked. Side by side, on one X server.
std::string g_no_screen;  // in the child: the display the box is to use
TEST_F(Watchdog, AStallWhoseBoxCannotBeShownEndsByItselfWithItsLines) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "no X server could be started: " << x.why();
    // A screen that the server does not have: the game's window is open
    // already, and no connection opens afterwards.
    g_no_screen = x.display() + ".7";
    add_program("printer", [](CpuRegs*) {
        setenv("DISPLAY", g_no_screen.c_str(), 1);
        mark();
        hold_stderr_for_ever();
    });
    add_program("hoarder", [](CpuRegs*) {
        setenv("DISPLAY", g_no_screen.c_str(), 1);
        mark();
        allocate_for_ever();
    });
    add_program("flusher", [](CpuRegs*) {
        setenv("DISPLAY", g_no_screen.c_str(), 1);
        mark();
        flush_for_ever();
    });
    struct Run {
        const char* name;
        const char* upper;
        Child child;
        double spent_at = -1;
        bool killed = false;  // long after its stall
    };
    std::vector<Run> runs = {{"hoarder", "HOARDER", {}}};
#ifndef QX_RACES_CHECKED  // ThreadSanitizer's _exit flushes every stream, waiting for the locks the parked thread holds
    runs.insert(runs.begin(), Run{"printer", "PRINTER", {}});
    runs.push_back(Run{"flusher", "FLUSHER", {}});
#endif
    watchdog_letting_go_hook = wait_until_parked;  // in the children
    for (Run& run : runs) run.child = start(windowed((std::string(run.name) + ".exe").c_str()), window_env(x));
    watchdog_letting_go_hook = nullptr;
    for (Run& run : runs) ASSERT_TRUE(next_mark(run.child, 60)) << run.name << ": the program did not start";
    const Clock::time_point stuck = Clock::now();
    const auto look = [&] {
        for (Run& run : runs) {
            siginfo_t end{};
            const bool ended =
                waitid(P_PID, run.child.pid, &end, WEXITED | WNOHANG | WNOWAIT) == 0 && end.si_pid == run.child.pid;
            if (!ended && !run.killed && past_its_stall(run.child.pid, stuck, &run.spent_at)) {
                run.killed = kill(run.child.pid, SIGKILL) == 0;
            }
        }
    };
    for (Run& run : runs) {
        const Ended e = wait_end(run.child, stuck, 1e9, look);
        if (run.killed && run.spent_at < 0) {
            std::cout << "[ unshown ] " << run.name << ": the loop had less than " << kWatchdogStallCpuS
                      << " s of a core: no stall was due\n";
            continue;
        }
        EXPECT_TRUE(e.exited) << run.name << ": signal " << e.signal
                              << (run.killed ? " (it did not end long after its stall)" : "") << "\n"
                              << e.log;
        EXPECT_EQ(e.status, kWatchdogStallStatus) << run.name;
        EXPECT_EQ(e.log, stall_line(run.name, run.upper) +
                             "qx: the message box could not be shown on DISPLAY=" + g_no_screen + "\n")
            << run.name;
        std::cout << "[ unshown ] " << run.name << ": ended " << e.after
                  << " s after the last poll, its processor time spent at " << run.spent_at << " s\n";
    }
}

// SIGTERM, SIGINT and SIGHUP end a windowed game that is not answering as a
// close of its window does, while the box that tells the player so is up:
// status 0, the quit line, and no box or window left. Side by side, each on
// an X server of its own.
TEST_F(Watchdog, SigtermSigintAndSighupEndAGameThatIsNotAnsweringAsACloseDoes) {
#ifdef QX_RACES_CHECKED
    GTEST_SKIP() << "ThreadSanitizer hands a signal to the stuck thread only at a call into the C library, which it "
                    "never makes";
#endif
    add_program("stuck", [](CpuRegs*) {
        mark();
        stop_answering();
    });
    struct Run {
        std::unique_ptr<PrivateX> x;
        Display* d = nullptr;
        Child child;
        Window told = 0;
    };
    std::vector<Run> runs(std::size(kEndSignals));
    XSetErrorHandler(ignore_x_error);
    for (Run& run : runs) {
        run.x = std::make_unique<PrivateX>();
        if (run.x->display().empty()) GTEST_SKIP() << "no X server could be started: " << run.x->why();
    }
    for (Run& run : runs) run.child = start(windowed("stuck.exe"), window_env(*run.x));
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(next_mark(runs[i].child, 60)) << kEndSignals[i].name << ": the program did not start";
        runs[i].d = XOpenDisplay(runs[i].x->display().c_str());
        ASSERT_NE(runs[i].d, nullptr);
    }
    // Until each player is told, short of the stall (which also asks for
    // the loop's processor time: a loaded machine only makes it later).
    const Clock::time_point stuck = Clock::now();
    for (bool waiting = true; waiting;) {
        waiting = false;
        for (Run& run : runs) {
            if (!run.told) run.told = box_window(run.d, kToldTitle);
            const bool near_stall =
                seconds_since(stuck) > kStallS - 1 && game_thread_cpu_s(run.child.pid) > kWatchdogStallCpuS - 1;
            waiting = waiting || (!run.told && !near_stall && seconds_since(stuck) < kStallWaitS);
        }
        if (waiting) std::this_thread::sleep_for(20ms);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NE(runs[i].told, 0u) << kEndSignals[i].name << ": the player was not told";
        kill(runs[i].child.pid, kEndSignals[i].sig);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        const Ended e = wait_end(run.child, Clock::now(), 15);
        EXPECT_TRUE(e.exited) << kEndSignals[i].name << ": signal " << e.signal << "\n" << e.log;
        EXPECT_EQ(e.status, 0) << kEndSignals[i].name;
        EXPECT_EQ(e.log, quit_line("stuck", "STUCK")) << kEndSignals[i].name;
        EXPECT_TRUE(nothing_shown_of(run.d, run.child.pid)) << kEndSignals[i].name << ": a box or the window stayed";
        XCloseDisplay(run.d);
    }
}

// The host's side of the handshake: while the main thread uses SDL (a
// present that takes seconds, on a loaded machine or a slow X server), the
// watchdog reads no event, however long the game has not polled: a quit
// waiting in SDL's queue all that time is left to the main thread.
TEST(WatchdogHandshake, TheWatchdogReadsNoEventWhileTheHostUsesSdl) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (SDL_Init(SDL_INIT_EVENTS) != 0) _exit(3);
        watchdog_start(true, nullptr);
        watchdog_arm("held", "advice");
        watchdog_host_enter();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchdogTakeoverTicks * kWatchdogTickMs * 4));
        watchdog_host_leave();
        watchdog_disarm();
        _exit(42);  // the section came through; the watchdog would have ended it with 0
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the watchdog read the events while the host used SDL";
}

}  // namespace
}  // namespace qxtest
