#include "host/poll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/isr.h"
#include "core/memory.h"
#include "core/routine.h"
#include "core/switches.h"
#include "host/audio.h"
#include "host/capture.h"
#include "host/ports.h"
#include "host/script.h"
#include "host/vga.h"
#include "host/watchdog.h"

uint64_t g_virt_us = 0;
double g_next_tick = 0.0;
double g_next_frame = 0.0;
double g_t_frame0 = 0.0;
double g_present_due = 0.0;
uint64_t g_last_events = 0;
uint32_t g_last_writes = 0;
uint32_t g_last_changes = 0;
// The polling loop's stack as the last poll left it, and the changes below
// it so far.
static uint16_t s_poll_ss = 0, s_poll_sp = 0;
// The running program's stack: its segment, its low end and its top. Only
// there do the bytes below a polling loop's stack pointer belong to the
// loop's callees; the rest of the segment holds the program's variables.
static uint16_t s_stack_ss = 0, s_stack_bottom = 0, s_stack_top = 0;
static bool s_idle_poll = true;  // QX_IDLE_POLL=0: every poll is work
static uint32_t s_last_scratch = 0;
static bool s_rewrite_wait = false;  // the last pass that did anything only rewrote memory
// The loop (poll position and stack) last found rewriting memory while it
// waited, and whether a stretch that ended there has changed memory since.
static uint32_t s_wait_at = 0;
static uint16_t s_wait_ss = 0, s_wait_sp = 0;
static bool s_wait_known = false, s_wait_recheck = false;
static bool s_look = false;  // the stretch under way is a short look
uint8_t g_kq[kKeyQueueSize];
int32_t g_kq_r = 0, g_kq_w = 0;
uint8_t g_bkb[kBiosKeySize];
int32_t g_bkb_r = 0, g_bkb_w = 0;
int32_t g_fire_pulse_frame = 0;
HostStats g_st;
uint32_t g_poll_work = 0;

// Run-wide state of the poll, set by poll_reset.
static uint64_t s_counter0 = 0;  // performance counter at the platform start
static uint64_t s_counter_hz = 1;
static bool s_has_limit = false;  // --seconds given (any positive value)
static uint64_t s_limit_us = 0;   // --seconds in whole microseconds
static bool s_idle_log = false;   // QXR_IDLE_LOG
static bool s_rate_log = false;   // QXR_RATE_LOG
static bool s_no_sb_irq = false;
static bool s_trace_voice = false;
static bool s_warned_vector = false;  // "has no handler" printed
static uint64_t s_last_trace = 0;     // verbose trace
static uint64_t s_rate_second = 0;    // QXR_RATE_LOG
static uint64_t s_rate_irqs = 0;
static IdleRule s_idle_rule = IdleRule::Precise;
static IdleSleeper s_idle_sleeper = platform_sleep_until_us;
static IdleSleeper s_pause_waiter = platform_wait_events_until_us;
// Windowed lateness (delivery minus due time) of ticks and frames, in whole
// microseconds; the last bucket holds everything later.
static uint32_t s_late[2][kLatenessBuckets];
// Each key's last scripted press: when it was due and how late it went in
// (fired by a later poll).
struct PressIn {
    uint64_t due = 0, late = 0;
};
static PressIn s_press_in[kSdlScancodes];
// A windowed run past its end with scan codes still queued: the clock and the
// poll count since it first found them.
static uint64_t s_end_wait_from = 0;
static uint32_t s_end_wait_polls = 0;
// The windowed host's pacing (see host_back): whether a step of it has been
// taken since the run's start, when the next one is due, and the time it
// lagged so far (0 when headless).
static bool s_paced = false;
static double s_back_by = 0;
static uint64_t s_lag_us = 0;
static HostCounter s_counter = platform_counter;

uint64_t platform_now_us() {
    if (g_o.headless) return g_virt_us;
    const uint64_t d = s_counter() - s_counter0;
    return d / s_counter_hz * 1000000u + d % s_counter_hz * 1000000u / s_counter_hz;
}

void poll_reset(uint64_t counter_origin, uint64_t counter_hz) {
    s_counter0 = counter_origin;
    s_counter_hz = counter_hz ? counter_hz : 1;
    g_virt_us = 0;
    g_next_tick = g_next_frame = g_t_frame0 = g_present_due = 0.0;
    g_last_events = 0;
    g_last_writes = g_mem_writes;
    g_last_changes = g_mem_changes;
    s_last_scratch = g_scratch_changes;
    g_scratch_lo = g_scratch_len = 0;
    s_poll_ss = s_poll_sp = 0;
    s_stack_ss = s_stack_bottom = s_stack_top = 0;
    s_rewrite_wait = false;
    s_wait_at = 0;
    s_wait_ss = s_wait_sp = 0;
    s_wait_known = s_wait_recheck = s_look = false;
    g_kq_r = g_kq_w = 0;
    g_bkb_r = g_bkb_w = 0;
    g_fire_pulse_frame = 0;
    g_st = HostStats{};
    std::memset(s_late, 0, sizeof s_late);
    std::fill(std::begin(s_press_in), std::end(s_press_in), PressIn{});
    s_end_wait_from = 0;
    s_end_wait_polls = 0;
    s_paced = false;
    s_back_by = 0;
    s_lag_us = 0;
    // A limit below the clock's microsecond ends the run at its first poll.
    s_has_limit = g_o.seconds > 0;
    s_limit_us = s_has_limit ? script_end_us(g_o.seconds) : 0;
    s_idle_log = switch_on(Switch::idle_log);
    s_idle_poll = switch_on(Switch::idle_poll);
    s_rate_log = switch_on(Switch::rate_log);
    s_no_sb_irq = switch_on(Switch::no_sb_irq);
    s_trace_voice = switch_on(Switch::trace_voice);
    s_warned_vector = false;
    s_last_trace = 0;
    s_rate_second = 0;
    s_rate_irqs = 0;
}

// --- lags of a windowed run ---------------------------------------------------

// The windowed host comes back to its pacing at each poll, each look of the
// paused game, each step of a fade or of a wait for another program's lock
// and each program's start: gives the host clock. A return kLagUs or more after the time paced for it (the last
// return, or the end of the sleep or wait taken since) finds the process
// lagging from that time to now; that stretch is taken off the script's
// clock, and the tick clock moves on by it, so that the game's timer does
// not count it either. Before the first program starts nothing is paced.
static uint64_t host_back() {
    const uint64_t now = platform_now_us();
    if (g_o.headless) return now;
    const double late = static_cast<double>(now) - s_back_by;
    if (s_paced && late >= kLagUs) {
        s_lag_us += static_cast<uint64_t>(late);
        g_next_tick += late;
    }
    s_paced = true;
    s_back_by = static_cast<double>(now);
    return now;
}

// The host is to sleep or wait until `until` (its host clock) before it comes
// back to its pacing.
static void host_away_until(double until) {
    if (!g_o.headless) s_back_by = std::max(s_back_by, until);
}

// The script's clock: the host clock less the time lagged.
static uint64_t script_now(uint64_t host_now) { return host_now - s_lag_us; }

void poll_host_step(double away_us) {
    const uint64_t now = host_back();
    host_away_until(static_cast<double>(now) + away_us);
}

uint64_t poll_lag_us() { return s_lag_us; }

void poll_set_counter(HostCounter counter) { s_counter = counter ? counter : platform_counter; }

// --- queues -------------------------------------------------------------------

template <int N>
static bool ring_push(uint8_t (&ring)[N], int32_t r, int32_t& w, uint8_t v) {
    const int32_t next = (w + 1) % N;
    if (next == r) return false;  // full: dropped
    ring[w] = v;
    w = next;
    return true;
}

template <int N>
static uint8_t ring_pop(const uint8_t (&ring)[N], int32_t& r) {
    const uint8_t v = ring[r];
    r = (r + 1) % N;
    return v;
}

void key_queue_push(uint8_t scan) { ring_push(g_kq, g_kq_r, g_kq_w, scan); }

uint8_t platform_bios_getkey(CpuRegs* regs) {
    while (g_bkb_r == g_bkb_w) rt_poll_slow(regs, 0);
    return ring_pop(g_bkb, g_bkb_r);
}

// --- interrupt vectors and the BIOS ------------------------------------------

static uint16_t vector_off(int v) { return rd16(0, static_cast<uint16_t>(4 * v)); }
static uint16_t vector_seg(int v) { return rd16(0, static_cast<uint16_t>(4 * v + 2)); }

// IRET of the native handlers: only IF and DF come back from the FLAGS image;
// the arithmetic flags of the interrupted code stay as they are.
static void native_iret(CpuRegs* r) {
    const uint16_t flags = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
    r->SP = static_cast<uint16_t>(r->SP + 6);
    r->IF = (flags & FLAG_IF) ? 1 : 0;
    r->DF = (flags & FLAG_DF) ? 1 : 0;
}

void bios_int08(CpuRegs* r) {
    uint32_t ticks = rd16(0x40, 0x6C) | uint32_t{rd16(0x40, 0x6E)} << 16;
    if (++ticks >= kBiosTicksPerDay) {
        wr8(0x40, 0x70, 1);
        ticks = 0;
    }
    wr8(0x40, 0x6C, static_cast<uint8_t>(ticks));
    wr8(0x40, 0x6D, static_cast<uint8_t>(ticks >> 8));
    wr8(0x40, 0x6E, static_cast<uint8_t>(ticks >> 16));
    wr8(0x40, 0x6F, 0);
    native_iret(r);
}

// ASCII of the make codes 00h-39h as the BIOS keyboard handler stores them.
static constexpr char kScanAscii[] =
    "\0\x1B"
    "1234567890-=\x08\0"
    "qwertyuiop[]\x0D\0"
    "asdfghjkl;'`\0\0"
    "zxcvbnm,./\0\0\0 ";
static_assert(sizeof kScanAscii == 0x3A + 1);

void bios_int09(CpuRegs* r) {
    const uint8_t scan = port_in8(0x60);
    if (!(scan & 0x80)) {
        const uint8_t ascii = scan < 0x3A ? static_cast<uint8_t>(kScanAscii[scan]) : 0;
        ring_push(g_bkb, g_bkb_r, g_bkb_w, ascii);
    }
    native_iret(r);
}

void bios_dummy(CpuRegs* r) { native_iret(r); }

// A retrace wait reads the status over and over at the same clock time
// (headless, the clock moves only with the poll): the answer for the last
// time read is kept.
void status_read(VgaState* vga) {
    static double s_last_t = std::numeric_limits<double>::quiet_NaN();
    static uint8_t s_last_retrace = 0;
    const double t = static_cast<double>(platform_now_us()) - g_t_frame0;
    if (t != s_last_t) {
        s_last_t = t;
        s_last_retrace = std::fmod(t, kFramePeriodUs) < kRetraceUs ? 1 : 0;
    }
    vga->retrace = s_last_retrace;
}

void platform_install() {
    for (uint32_t v = 0; v < 256; ++v) {
        ram[4 * v + 0] = static_cast<uint8_t>(kBiosIretOff);
        ram[4 * v + 1] = static_cast<uint8_t>(kBiosIretOff >> 8);
        ram[4 * v + 2] = static_cast<uint8_t>(kBiosSeg);
        ram[4 * v + 3] = static_cast<uint8_t>(kBiosSeg >> 8);
    }
    ram[4 * 8 + 0] = static_cast<uint8_t>(kBiosInt08Off);
    ram[4 * 8 + 1] = static_cast<uint8_t>(kBiosInt08Off >> 8);
    ram[4 * 9 + 0] = static_cast<uint8_t>(kBiosInt09Off);
    ram[4 * 9 + 1] = static_cast<uint8_t>(kBiosInt09Off >> 8);
    g_mem_writes += 1028;
    g_mem_changes += 1028;

    far_register_abs(kBiosSeg, kBiosInt08Off, bios_int08, "bios_int08", 0);
    far_register_abs(kBiosSeg, kBiosInt09Off, bios_int09, "bios_int09", 0);
    far_register_abs(kBiosSeg, kBiosIretOff, bios_dummy, "bios_iret", 0);

    rt_poll_fn = poll;
    s_stack_ss = s_stack_bottom = s_stack_top = 0;
    g_scratch_lo = g_scratch_len = 0;
    g_kq_r = g_kq_w;
    g_vga.retrace_hook = status_read;

    const double now = static_cast<double>(host_back());
    g_next_tick = now + 1e6 / pit_ch0_hz();
    g_next_frame = now + kFramePeriodUs;
    g_t_frame0 = now;
}

void deliver(CpuRegs* regs, int irq) {
    const int v = 8 + irq;
    const uint16_t seg = vector_seg(v);
    const uint16_t off = vector_off(v);
    const Routine handler = far_lookup_ex(seg, off, nullptr, nullptr);
    if (!handler) {
        if (!s_warned_vector) {
            s_warned_vector = true;
            std::fprintf(stderr, "IRQ%d: vector %04X:%04X has no handler\n", irq, seg, off);
        }
        return;
    }
    push16(regs, flags_for_interrupt(regs));
    push16(regs, regs->CS);
    push16(regs, 0xFFFF);
    regs->IF = 0;
    const uint16_t saved_cs = regs->CS;
    regs->CS = seg;
    rt_shadow_push(0xFFFF, static_cast<uint16_t>(irq), static_cast<uint16_t>(seg - g_load_seg), 0);
    rt_isr_call(regs, handler);
    rt_shadow_pop();
    regs->CS = saved_cs;
    if (irq == 0) {
        ++g_st.timer_irqs;
    } else {
        ++g_st.other_irqs;
    }
}

// --- the poll --------------------------------------------------------------------

// In a window the scripted events are timed on the script's clock, which
// leaves out the stretches the process lagged (host_back). A poll can
// still come later than the pacing would bring it by less than that and
// find a stretch of the script due at once. While the game runs, the keys
// are paced by what the game has had of them: a release comes no sooner
// after its press went in than the script holds the key, so that the game
// sees a key held rather than a press and its release at once; and the
// run's end waits for the keys due by it. Headless, the clock moves only
// with the poll and the keys go in on time; a paused game stands still and
// can take no key.
static bool keys_paced() { return !g_o.headless && !g_paused; }

// When scripted event e may fire.
static uint64_t event_time(const ScriptEvent& e) {
    if (e.kind != EV_KEY_UP || !keys_paced() || e.key < 0 || e.key >= kSdlScancodes) return e.time;
    const PressIn& press = s_press_in[e.key];
    return e.time >= press.due ? e.time + press.late : e.time;
}

// Whether the end of a windowed run waits for the keys: while the game runs,
// until every scripted key due by the end has been fired (a release held
// back fires first) and its scan codes have gone in with the game polling
// again since. The queue is waited for kEndKeyWaitPolls polls (twice what a
// full queue needs) and kEndKeyWaitUs of the script's clock at most, both: a
// game that keeps the keyboard masked still ends.
static constexpr uint32_t kEndKeyWaitPolls = 2 * kKeyQueueSize;
static constexpr uint64_t kEndKeyWaitUs = 1000000;
static bool end_waits_for_keys(uint64_t now, bool keyed) {
    if (!keys_paced()) return false;
    if (g_iev < g_ev.size() && g_ev[g_iev].time <= s_limit_us) return true;  // a release held back
    if (!keyed && g_kq_r == g_kq_w) return false;
    if (s_end_wait_polls++ == 0) s_end_wait_from = now;
    return s_end_wait_polls <= kEndKeyWaitPolls || now - s_end_wait_from < kEndKeyWaitUs;
}

// The --seconds limit. A headless run first renders its audio up to the
// limit itself, so that the WAV file holds exactly the time asked for.
// `keyed`: this poll fired a key.
static void check_time_limit(uint64_t now, bool keyed) {
    if (!s_has_limit || now < s_limit_us || end_waits_for_keys(now, keyed)) return;
    if (g_o.headless) headless_audio_step(s_limit_us);
    if (g_exit_fn) g_exit_fn(0);
}

// Fires every scripted event whose time has come on the script's clock
// `now`, in order; none due after the run's end. Called before the limit is
// checked: a clock that jumps past the end in one step (a poll that comes
// late) still fires every event due by it, paced as above. Gives whether a
// key was pressed or released.
static bool fire_due_events(uint64_t now) {
    const uint64_t due = s_has_limit ? std::min(now, s_limit_us) : now;
    bool keyed = false;
    while (g_iev < g_ev.size() && g_ev[g_iev].time <= due && event_time(g_ev[g_iev]) <= now) {
        const ScriptEvent& e = g_ev[g_iev++];
        if (e.kind == EV_SHOT) {
            if (write_ppm(e.file) == 0 && g_o.verbose) {
                std::fprintf(stderr, "[%.2fs] screenshot %s\n", static_cast<double>(now) / 1e6, e.file);
            }
        } else {
            if (e.kind == EV_KEY_DOWN && e.key >= 0 && e.key < kSdlScancodes)
                s_press_in[e.key] = {e.time, now - e.time};
            key_event(e.key, e.kind == EV_KEY_DOWN);
            keyed = true;
        }
    }
    return keyed;
}

double paused_wake_target() {
    double wake = std::numeric_limits<double>::infinity();
    if (g_iev < g_ev.size()) wake = static_cast<double>(g_ev[g_iev].time + s_lag_us);
    if (s_has_limit) wake = std::min(wake, static_cast<double>(s_limit_us + s_lag_us));
    if (platform_presents_every_tick()) wake = std::min(wake, static_cast<double>(platform_now_us()) + 16000);
    return wake;
}

// While paused the game stands still, but the window, the scripted events
// and the run limit go on (a script that pauses must still end). Between
// them the loop waits for the window's events; the picture is presented
// again only when the window needs it.
static void paused_loop() {
    while (g_paused) {
        platform_drain_events();
        if (platform_frame_changed()) platform_present();
        const uint64_t now = script_now(host_back());
        check_time_limit(now, fire_due_events(now));
        if (!g_paused) break;
        const double wake = paused_wake_target();
        host_away_until(wake);
        s_pause_waiter(wake);
    }
}

static void note_lateness(int kind, double late_us) {
    const double us = std::min(std::max(late_us, 0.0), static_cast<double>(kLatenessBuckets - 1));
    ++s_late[kind][static_cast<uint32_t>(us)];
}

double poll_lateness_us(int kind, double fraction) {
    uint64_t total = 0;
    for (const uint32_t n : s_late[kind]) total += n;
    if (total == 0) return 0;
    const auto rank = static_cast<uint64_t>(fraction * static_cast<double>(total - 1));
    uint64_t seen = 0;
    for (uint32_t us = 0; us < kLatenessBuckets; ++us) {
        seen += s_late[kind][us];
        if (seen > rank) return us;
    }
    return kLatenessBuckets - 1;
}

static bool delivery_stops(const CpuRegs* regs) { return !regs->IF || rt_isr_depth() >= 2; }

// IRQ0 (up to 8 times), IRQ7, then one scan code as IRQ1. Gives whether
// anything was delivered.
static bool deliver_irqs(CpuRegs* regs, double now, uint32_t at) {
    bool delivered = false;
    const bool blocked = delivery_stops(regs);
    if (now > g_next_tick + kTickResyncUs) g_next_tick = now;
    if (blocked) return false;

    for (int i = 0; i < kMaxTicksPerPoll; ++i) {
        if ((g_io.pic_mask & 0x01) || now < g_next_tick) break;
        if (!g_o.headless) note_lateness(0, now - g_next_tick);
        g_next_tick += 1e6 / pit_ch0_hz();
        deliver(regs, 0);
        delivered = true;
        if (delivery_stops(regs)) return true;
    }

    if (!s_no_sb_irq && io_sb_irq_pending() && !(g_io.pic_mask & 0x80)) {
        io_sb_irq_ack();
        if (s_trace_voice) {
            std::fprintf(stderr, "IRQ7 deliver: vector %04X:%04X imr=%02X at=%05X\n", vector_seg(0x0F),
                         vector_off(0x0F), g_io.pic_mask, at);
        }
        deliver(regs, 7);
        if (s_trace_voice) std::fputs("IRQ7 done\n", stderr);
        delivered = true;
        if (delivery_stops(regs)) return true;
    }

    if (g_kq_r != g_kq_w && !(g_io.pic_mask & 0x02)) {
        g_io.kbd_data = ring_pop(g_kq, g_kq_r);
        delivered = true;
        deliver(regs, 1);
    }
    return delivered;
}

static void frame_step(double now) {
    if (!g_o.headless) note_lateness(1, now - g_next_frame);
    g_next_frame += kFramePeriodUs;
    if (g_next_frame < now) g_next_frame = now + kFramePeriodUs;
    record_step(now);
    if (g_o.headless) {
        ++g_st.frames;
    } else if (now >= g_present_due && platform_frame_changed()) {
        const uint64_t t0 = platform_now_us();
        platform_present();
        const double d = static_cast<double>(platform_now_us() - t0);
        g_present_due = now + g_present_us + (d > g_present_us / 2 ? 2 * d : 0.0);
    }
}

double idle_wake_target(double now) {
    const double phase = std::fmod(now - g_t_frame0, kFramePeriodUs);
    const double frame_start = now - phase;
    double wake = std::min(g_next_tick, frame_start + kFramePeriodUs);
    if (phase < kRetraceUs && wake > frame_start + kRetraceUs) wake = frame_start + kRetraceUs;
    if (g_iev < g_ev.size()) wake = std::min(wake, static_cast<double>(event_time(g_ev[g_iev]) + s_lag_us));
    return g_o.headless && wake <= now ? now + 10 : wake;
}

IdleSleep idle_sleep_plan(IdleRule rule, double now, double target) {
    const double gap = target - now;
    if (rule == IdleRule::WholeMs) {
        if (gap <= 1500) return {};
        const auto ms = static_cast<uint32_t>((gap - 500) / 1000);
        return {true, now + ms * 1000.0};
    }
    if (gap <= kIdleSleepMinUs) return {};
    return {true, target - kIdleWakeEarlyUs};
}

void idle_sleep(double now, double target) {
    const IdleSleep plan = idle_sleep_plan(s_idle_rule, now, target);
    if (!plan.sleep) return;
    host_away_until(plan.until);
    g_t_sleep_ms += s_idle_sleeper(plan.until) / 1000;
}

void poll_set_idle_rule(IdleRule rule) { s_idle_rule = rule; }
void poll_set_idle_sleeper(IdleSleeper sleeper) { s_idle_sleeper = sleeper ? sleeper : platform_sleep_until_us; }
void poll_set_pause_waiter(IdleSleeper waiter) { s_pause_waiter = waiter ? waiter : platform_wait_events_until_us; }

// Headless, the busy polls up to the wake target are taken at once, as they
// would have run: each moves the clock by 2 us and renders the audio up to
// its time. The jump stops at the first of them that is at or after the
// target or the run's end, that resyncs the tick clock, or that finds the
// voice clip ended (its driver changes the status word there).
static void headless_skip(uint64_t now, double target) {
    if (s_has_limit) target = std::min(target, static_cast<double>(s_limit_us));
    uint64_t end = now + 2 * static_cast<uint64_t>(std::ceil((target - static_cast<double>(now)) / 2));
    const double resync = g_next_tick + kTickResyncUs;
    if (resync < static_cast<double>(end)) {
        end = std::min(end, now + 2 * (static_cast<uint64_t>((resync - static_cast<double>(now)) / 2) + 1));
    }
    uint64_t t = now + 2;
    if (audio_voice_busy()) {
        for (; t < end && audio_voice_busy(); t += 2) headless_audio_step(t);
    } else if (end > now + 2) {
        headless_audio_step(end - 2);
        t = end;
    }
    g_virt_us = t;
}

// Nothing happened in this poll: let the clock run (headless) or sleep
// (windowed) until the next tick, frame boundary, retrace end or event; a
// windowed wait spins the last stretch after the sleep.
static void idle_step(const CpuRegs* regs, double now, uint32_t at) {
    const double target = idle_wake_target(now);
    if (target <= now) return;
    ++g_st.idle_polls;
    if (s_idle_log && g_st.idle_polls < 60) {
        std::fprintf(stderr, "idle at %05X: %.4f -> %.4f (tick %.4f frame %.4f) ifl=%d imr=%02X\n", at, now / 1e6,
                     target / 1e6, g_next_tick / 1e6, g_next_frame / 1e6, regs->IF, g_io.pic_mask);
    }
    if (g_o.headless) {
        headless_skip(static_cast<uint64_t>(now), target);
    } else {
        idle_sleep(now, target);
    }
}

static void trace_step(const CpuRegs* regs, uint64_t now, uint32_t at) {
    if (g_o.verbose && now - s_last_trace >= 500000) {
        s_last_trace = now;
        std::fprintf(stderr, "[poll t=%.2fs] at=%05X ifl=%d isr=%d irq0=%llu irq1=%llu IVT8=%04X:%04X\n",
                     static_cast<double>(now) / 1e6, at, regs->IF, rt_isr_depth(),
                     static_cast<unsigned long long>(g_st.timer_irqs), static_cast<unsigned long long>(g_st.other_irqs),
                     vector_seg(8), vector_off(8));
    }
}

static void rate_log_step(const CpuRegs* regs, uint64_t now) {
    if (!s_rate_log || now / 1000000 == s_rate_second) return;
    std::fprintf(stderr, "[%3llus] PIT %.1f Hz, IRQ0 delivered %llu/s, ifl=%d depth=%d lag %.1f ms\n",
                 static_cast<unsigned long long>(s_rate_second), pit_ch0_hz(),
                 static_cast<unsigned long long>(g_st.timer_irqs - s_rate_irqs), regs->IF, rt_isr_depth(),
                 (static_cast<double>(now) - g_next_tick) / 1000);
    s_rate_second = now / 1000000;
    s_rate_irqs = g_st.timer_irqs;
}

void poll(CpuRegs* regs, uint32_t at) {
    watchdog_beat();
    const uint32_t changes0 = g_mem_changes + g_scratch_changes;
    // Cleared at once: a handler delivered below polls from loops of its own.
    const bool counted = rt_poll_counted;
    rt_poll_counted = false;
    if (g_paused) paused_loop();
    if (platform_cheat().poll) platform_cheat().poll(regs);
    if (g_o.autofire && g_fire_held) {
        const uint32_t pulse = static_cast<uint32_t>(g_fire_pulse_frame) + 1;
        g_fire_pulse_frame = static_cast<int32_t>(pulse);
        if (pulse % 4 == 0) {
            key_queue_push(0x1D);
        } else if (pulse % 4 == 2) {
            key_queue_push(0x9D);
        }
    }
    ++g_st.polls;
    const uint64_t now_us = host_back();
    const double now = static_cast<double>(now_us);
    const uint64_t script_us = script_now(now_us);
    trace_step(regs, now_us, at);
    // A scripted key is input, as an interrupt is: the poll that gives it is
    // work, whether its scan codes go in now, wait in the queue or were taken
    // by the host (the intro skip, the pause, which act when the poll
    // returns). The clock does not run on to the next thing due before the key
    // has had its effect.
    const bool keyed = fire_due_events(script_us);
    check_time_limit(script_us, keyed);
    rate_log_step(regs, now_us);

    const bool delivered = deliver_irqs(regs, now, at) || keyed;
    if (now >= g_next_frame) frame_step(now);
    if (!g_o.headless && now_us - g_last_events >= kEventDrainUs) {
        g_last_events = now_us;
        platform_drain_events();
    }
    if (platform_audio().voice_pump) platform_audio().voice_pump();
    if (g_o.headless) headless_audio_step(now_us);

    // A stretch that changed nothing is idle: the game waits. One that only
    // rewrote what was there (the same text drawn again, the same input word
    // stored, the same routines called from the same loop, whose frames on the
    // program's stack below the loop's stack pointer differ from pass to pass)
    // waits just as well. A loop that ends by its own count does not wait,
    // whatever its passes changed: the clock running on would take it past
    // the pass where its count ends it. With QX_IDLE_POLL=0 every stretch is
    // work.
    const bool same_loop = regs->SS == s_poll_ss && regs->SP == s_poll_sp;
    const bool changed = !s_idle_poll || counted || g_mem_changes != g_last_changes ||
                         (!same_loop && g_scratch_changes != s_last_scratch);
    // A short look (below) that finds work leaves the clock where it is: the
    // stretch it cut short would have run on without a poll.
    const bool idle = !delivered && !changed;
    if (!idle) {
        if (g_o.headless && (delivered || !s_look)) g_virt_us += 2;
    } else {
        idle_step(regs, now, at);
    }
    // A loop that rewrites memory on every pass may do a lot of that before
    // its back edges run out: while it waits, it is looked at again sooner,
    // until a pass changes something. The game comes back to such a loop
    // after a tick's work or another wait (for the retrace, say): a stretch
    // that ends idle, or that changed memory and ends in the loop last found
    // waiting so, is followed by one short look; a second stretch there that
    // changes memory ends these looks until the loop is found waiting again.
    const bool at_wait = s_wait_known && at == s_wait_at && regs->SS == s_wait_ss && regs->SP == s_wait_sp;
    bool recheck = false;
    if (changed) {
        s_rewrite_wait = false;
        recheck = at_wait && !s_wait_recheck && !delivered;
        if (at_wait && s_wait_recheck) s_wait_known = false;
    } else if (!delivered && g_mem_writes != g_last_writes) {
        s_rewrite_wait = true;
        s_wait_known = true;
        s_wait_at = at;
        s_wait_ss = regs->SS;
        s_wait_sp = regs->SP;
    }
    s_wait_recheck = recheck;
    const bool after_idle = idle && s_wait_known && g_mem_writes == g_last_writes;
    s_look = !s_rewrite_wait && (recheck || after_idle);
    if (s_rewrite_wait || s_look) rt_poll_countdown = kRewritePollEdges;
    if (delivered || g_mem_changes + g_scratch_changes != changes0) ++g_poll_work;
    g_last_writes = g_mem_writes;
    g_last_changes = g_mem_changes;
    s_last_scratch = g_scratch_changes;
    s_poll_ss = regs->SS;
    s_poll_sp = regs->SP;
    // Off the program's stack (a handler's own stack, say) nothing below the
    // stack pointer is known to be frames.
    const bool on_stack = regs->SS == s_stack_ss && regs->SP >= s_stack_bottom && regs->SP <= s_stack_top;
    g_scratch_lo = on_stack ? lin(regs->SS, s_stack_bottom) : 0;
    g_scratch_len = on_stack ? static_cast<uint32_t>(regs->SP - s_stack_bottom) : 0;
}

bool poll_repeats_skippable() { return s_idle_poll && !g_io.trace && !far_calls_watched(); }

void poll_set_stack(uint16_t ss, uint16_t bottom, uint16_t top) {
    s_stack_ss = ss;
    s_stack_bottom = bottom;
    s_stack_top = top;
}

void status_wait_skip(uint16_t port) {
    if (rt_fast_paths && g_o.headless && !g_io.trace && (port == 0x3DA || port == 0x3BA) &&
        g_vga.retrace_hook == status_read) {
        poll_edges_take(poll_edges_free());
    }
}
