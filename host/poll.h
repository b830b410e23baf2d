// The host poll: the heartbeat of the emulated PC. Translated loops and
// blocking waits call it; it raises IRQ0 at the timer rate, IRQ7 for the
// Sound Blaster and IRQ1 for queued scan codes, keeps the 70.086 Hz frame
// clock (and the vertical retrace of port 3DAh) that presents the window,
// fires scripted events, feeds the headless audio and sleeps while the game
// busy-waits. Also the native BIOS interrupt handlers and the vector set-up.
// Headless runs use a virtual clock that only the poll advances.
#pragma once

#include <cstdint>

#include "host/platform.h"

struct CpuRegs;
struct VgaState;

inline constexpr double kFramePeriodUs = 14268.184801529549;  // 70.086 Hz
inline constexpr double kRetraceUs = 1430.0;                  // start of each frame
inline constexpr double kTickResyncUs = 250000.0;
// A windowed poll that comes this much later than the pacing would bring it
// (or later) finds the process lagging: as late as the tick clock's resync.
inline constexpr double kLagUs = kTickResyncUs;
inline constexpr int kMaxTicksPerPoll = 8;
// Back edges to the next poll after an idle one that found memory rewritten
// with what was there (a busy-wait pass): far fewer than the usual interval.
inline constexpr int32_t kRewritePollEdges = 16;
inline constexpr uint64_t kEventDrainUs = 4000;
inline constexpr int kKeyQueueSize = 64;  // holds 63
inline constexpr int kBiosKeySize = 32;   // holds 31

// A windowed wait sleeps until shortly before its wake time and spins the
// rest, so that the game sees the tick or retrace on time.
// Shorter gaps are spun: the sleep call and the wake-up cost about as much.
inline constexpr double kIdleSleepMinUs = 200.0;
// With the thread's timer slack at its least (platform_init) the kernel wakes
// an absolute sleep some 10-30 us late (median 16 us on a loaded machine;
// the default slack of 50 us made it about 100): waking that much early
// leaves a short spin to the target, and every microsecond of it is spent
// at each of some 200 wake-ups a second.
inline constexpr double kIdleWakeEarlyUs = 30.0;
inline constexpr uint32_t kLatenessBuckets = 20001;  // 0..20 ms in microseconds

// BIOS handler addresses (segment F000h).
inline constexpr uint16_t kBiosSeg = 0xF000;
inline constexpr uint16_t kBiosInt08Off = 0xFEA5;
inline constexpr uint16_t kBiosInt09Off = 0xE987;
inline constexpr uint16_t kBiosIretOff = 0xFF53;
// The BIOS data area's tick count and midnight flag (0040:006C, 0040:0070).
inline constexpr uint32_t kBiosTicksPerDay = 0x1800B0;

extern uint64_t g_virt_us;
extern double g_next_tick;
extern double g_next_frame;
extern double g_t_frame0;
extern double g_present_due;
extern uint64_t g_last_events;
extern uint32_t g_last_writes;
extern uint32_t g_last_changes;
extern uint8_t g_kq[kKeyQueueSize];
extern int32_t g_kq_r, g_kq_w;
extern uint8_t g_bkb[kBiosKeySize];
extern int32_t g_bkb_r, g_bkb_w;
extern int32_t g_fire_pulse_frame;
extern HostStats g_st;

// Vectors, BIOS handlers, poll function and timing for a program start.
void platform_install();
// The host poll (rt_poll_fn); `at` names the calling loop in traces.
void poll(CpuRegs* regs, uint32_t at);
// Polls that did something: delivered an interrupt or changed memory. A
// waiting loop that finds the count as it was at its last passes knows that
// nothing came between them.
extern uint32_t g_poll_work;
// Whether a waiting loop may leave out what a pass would only do again as the
// same passes before it did (with the idle rule on, no port trace and no tool
// watching the calls): what the run leaves stays the same; only the back
// edges, and so where the polls fall, are fewer. Windowed too: a pass that
// only stored what was there again changes nothing, and the poll after it
// waits for the window's pacing.
bool poll_repeats_skippable();
// The running program's stack, offsets bottom (its low end) to top in
// segment ss, set by the runner at every program start (platform_install
// forgets it). A poll made on it takes the changes between the stack's bottom
// and the polling loop's stack pointer as the frames of the loop's callees.
void poll_set_stack(uint16_t ss, uint16_t bottom, uint16_t top);
// Enters the handler of IRQ 0, 1 or 7 as the hardware would.
void deliver(CpuRegs* regs, int irq);
// The VGA's retrace hook: sets the retrace flag from the frame clock.
void status_read(VgaState* vga);
// A wait loop that reads the input status port (3DAh or 3BAh) and polls at
// its back edge, at a pass that goes on: where every read up to the next
// poll gives the same answer with the same effects (headless, the clock of
// status_read moves only with the poll; no port trace watches), the passes
// up to the next poll are taken at once (with the fast paths on).
void status_wait_skip(uint16_t port);
// Microseconds since platform_init (the virtual clock when headless).
uint64_t platform_now_us();

void bios_int08(CpuRegs* regs);
void bios_int09(CpuRegs* regs);
void bios_dummy(CpuRegs* regs);

// The windowed idle sleep. Precise: sleep to kIdleWakeEarlyUs before the
// target when it is more than kIdleSleepMinUs away. WholeMs: the earlier rule,
// whole milliseconds for gaps above 1.5 ms, kept for comparison in benchmarks.
enum class IdleRule : uint8_t { Precise, WholeMs };
struct IdleSleep {
    bool sleep = false;
    double until = 0;  // host clock (platform_now_us) to sleep until
};
IdleSleep idle_sleep_plan(IdleRule rule, double now, double target);
// What an idle poll at `now` waits for: the next tick, frame start, retrace
// end or scripted event. Not after `now`: nothing to wait for.
double idle_wake_target(double now);
// Sleeps as the rule plans and adds the measured sleep to the idle total.
void idle_sleep(double now, double target);
void poll_set_idle_rule(IdleRule rule);
// Sleeps until the host clock reaches `until` and gives the microseconds slept.
using IdleSleeper = double (*)(double until);
void poll_set_idle_sleeper(IdleSleeper sleeper);  // null: the platform's
// What a paused game waits for besides the window's events: the next
// scripted event or the run limit; infinity when there is neither (16 ms
// on at most when the platform presents every tick).
double paused_wake_target();
// Waits for window events until the host clock reaches `until` (a paused
// game between its checks).
void poll_set_pause_waiter(IdleSleeper waiter);  // null: the platform's
// In a window, the time the process lagged (a poll, a look of the
// paused game, a step of a fade or of a wait for another program's lock, or
// a program's start, that came kLagUs or more after the time its pacing
// asked for) counts neither on the script's
// clock, by which the scripted keys, screenshots and the --seconds end fire,
// nor on the game's timer: the script's clock is platform_now_us() less this
// total (0 when headless).
uint64_t poll_lag_us();
// A step of the window's own pacing outside the poll (a fade's, a lock
// wait's), which is to sleep away_us from now: a lag found is taken as a
// poll takes it.
void poll_host_step(double away_us);
// Stands in for platform_counter in the windowed clock (null: the platform's):
// tests make a run lag where they choose, whatever the machine's load.
using HostCounter = uint64_t (*)();
void poll_set_counter(HostCounter counter);
// Windowed lateness of ticks (kind 0) and frames (kind 1) since the platform
// start: the given fraction's quantile, in microseconds.
double poll_lateness_us(int kind, double fraction);

// The scan-code queue: a byte pushed into a full queue is dropped.
void key_queue_push(uint8_t scan);
// Resets the clocks, queues, counters and run-wide poll state (platform_init).
void poll_reset(uint64_t counter_origin, uint64_t counter_hz);
