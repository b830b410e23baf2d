#include "run/traces.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/memory.h"
#include "core/switches.h"
#include "run/runner.h"
#include "host/poll.h"
#include "host/ports.h"

HistogramRow g_ch[kHistogramRows];
uint8_t g_ch_on = 0;
uint16_t g_watch_ptr = 0, g_watch_off = 0;
uint8_t g_watch_on = 0;

static int32_t s_dsp_resets = 0;

// --- ports -------------------------------------------------------------------------

static bool port_traced(int is_out, uint16_t port) {
    return port <= 0x0F || (port >= 0x80 && port <= 0x8F) || (port >= 0x220 && port <= 0x22F) || port == 0x330 ||
           port == 0x331 || (!is_out && port >= 0x388 && port <= 0x38B);
}

void port_trace(int is_out, uint16_t port, uint8_t value) {
    if (!port_traced(is_out, port)) return;
    std::fprintf(stderr, "%s %03X %02X @%llu\n", is_out ? "OUT" : "IN ", port, value,
                 static_cast<unsigned long long>(platform_now_us()));
    if (is_out && port == 0x226 && ++s_dsp_resets <= 2) rt_shadow_print();
}

int32_t port_trace_stacks() { return s_dsp_resets; }

// --- far calls ---------------------------------------------------------------------

static struct {
    uint32_t value;
    bool valid;
    uint16_t seg, off;
    const char* name;
} s_watch;

static void watch_check(CpuRegs* regs, uint16_t seg, uint16_t off, const char* name) {
    const uint16_t w = rd16(regs->DS, g_watch_ptr);
    uint32_t value = 0;
    for (uint16_t i = 0; i < 4; ++i) value |= uint32_t{rd8(w, static_cast<uint16_t>(g_watch_off + i))} << (8 * i);
    if (s_watch.valid && value != s_watch.value) {
        std::fprintf(stderr, "WATCH %04X:%04X %08X -> %08X between %04X:%04X(%s) and %04X:%04X(%s)\n", w, g_watch_off,
                     s_watch.value, value, s_watch.seg, s_watch.off, s_watch.name ? s_watch.name : "", seg, off,
                     name ? name : "");
    }
    s_watch = {value, true, seg, off, name};
}

// --- call histogram ----------------------------------------------------------------
// One row per (program, SEG:OFF, name): a hook that stands in for a routine
// and the routine it passes the call on to are told apart by their names.
// Counting runs on every routine entry: it looks up and writes fixed arrays
// only.
//
// The watchdog prints the table (ch_dump_fd) while the game's thread may
// still count into it, so what that thread writes is published: a program's
// name before the count of places that takes it in, a row's key, name and
// program once, when the row is taken, before its count. Counts and those
// numbers are atomic stores of the one thread that writes them (release: a
// plain store on x86, no read-modify-write), and the printer reads a row's
// other fields only after an acquire load of its count has found it taken.
// Nothing once published is written again until ch_reset.

static char s_programs[kHistogramPrograms][16];
static std::atomic<int> s_program_count{0};
static int s_program = -1;
static char s_program_name[16];
static std::atomic<uint64_t> s_uncounted{0};
static std::atomic<bool> s_dumped{false};  // the histogram has been printed (lock-free: a signal handler's)
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// A row's count, as atomic (the row stays a plain struct that can be copied).
static_assert(alignof(uint64_t) >= std::atomic_ref<uint64_t>::required_alignment);
static std::atomic_ref<uint64_t> row_count(HistogramRow& row) { return std::atomic_ref<uint64_t>(row.count); }

// The index of the running program, g_cur ("" before the first one).
static uint8_t current_program() {
    if (s_program >= 0 && std::strncmp(s_program_name, g_cur, sizeof s_program_name) == 0) {
        return static_cast<uint8_t>(s_program);
    }
    std::snprintf(s_program_name, sizeof s_program_name, "%s", g_cur);
    s_program = -1;
    const int count = s_program_count.load(std::memory_order_relaxed);  // this thread's own
    for (int i = 0; i < count && s_program < 0; ++i) {
        if (std::strcmp(s_programs[i], s_program_name) == 0) s_program = i;
    }
    if (s_program < 0 && count == kHistogramPrograms) s_program = kHistogramPrograms - 1;
    if (s_program < 0) {
        // More programs than places: the last place takes the rest, under
        // a name of its own (a name once published is not changed).
        s_program = count;
        std::snprintf(s_programs[s_program], sizeof s_programs[s_program], "%s",
                      count == kHistogramPrograms - 1 ? kHistogramMorePrograms : s_program_name);
        s_program_count.store(count + 1, std::memory_order_release);
    }
    return static_cast<uint8_t>(s_program);
}

// Where an interrupt handler begins: the far-table entry of its routine in
// its code segment. A few handlers run thousands of times a second, so the
// answers are kept.
struct IsrPlace {
    Routine fn;
    uint16_t seg;
    uint8_t program;
    bool found;
    uint16_t off;
    const char* name;
};
static IsrPlace s_isr_places[16];

static const IsrPlace& isr_place(Routine fn, uint16_t seg, uint8_t program) {
    IsrPlace* free_place = nullptr;
    for (IsrPlace& p : s_isr_places) {
        if (p.fn == fn && p.seg == seg && p.program == program) return p;
        if (!p.fn && !free_place) free_place = &p;
    }
    IsrPlace& p = free_place ? *free_place : s_isr_places[0];
    p = IsrPlace{fn, seg, program, false, 0, nullptr};
    const int32_t base = static_cast<int32_t>(seg) * 16;
    for (const FarEntry& e : g_far) {
        if (g_far_init != 1 || e.key < base || e.key - base > 0xFFFF || e.routine != fn) continue;
        p.found = true;
        p.off = static_cast<uint16_t>(e.key - base);
        p.name = e.name;
        break;
    }
    return p;
}

void ch_count(CpuRegs*, CallKind kind, uint16_t seg, uint16_t off, const char* name, Routine fn) {
    if (!g_ch_on) return;
    const uint8_t program = current_program();
    if (kind == CallKind::Interrupt && fn) {
        const IsrPlace& p = isr_place(fn, seg, program);
        if (p.found) {
            off = p.off;
            name = p.name;
        }
    }
    const uint32_t key = uint32_t{seg} << 16 | off;
    const uint32_t h = (uint32_t{off} * 6577) ^ (uint32_t{seg} * 131) ^ (uint32_t{program} * 40503);
    for (uint32_t k = 0; k < kHistogramRows; ++k) {
        HistogramRow& row = g_ch[(h + k) & (kHistogramRows - 1)];
        const uint64_t count = row.count;  // this thread's own: read plainly
        if (count != 0 && (row.key != key || row.program != program || row.name != name)) continue;
        if (count == 0) {
            row.key = key;
            row.name = name;
            row.program = program;
        }
        row_count(row).store(count + 1, std::memory_order_release);
        return;
    }
    s_uncounted.store(s_uncounted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void ch_log(CpuRegs* regs, uint16_t seg, uint16_t off, const char* name) {
    if (g_watch_on) watch_check(regs, seg, off, name);
}

void ch_reset() {
    s_dumped.store(false);
    for (HistogramRow& row : g_ch) row = HistogramRow{};
    for (IsrPlace& p : s_isr_places) p = IsrPlace{};
    s_program_count.store(0);
    s_program = -1;
    s_uncounted.store(0);
}

static const char* program_name(uint8_t program) {
    return program < s_program_count.load(std::memory_order_acquire) && s_programs[program][0] ? s_programs[program]
                                                                                               : "?";
}

int ch_cmp(const void* a, const void* b) {
    const auto& ra = *static_cast<const HistogramRow*>(a);
    const auto& rb = *static_cast<const HistogramRow*>(b);
    if (ra.count != rb.count) return ra.count < rb.count ? 1 : -1;
    if (const int c = std::strcmp(program_name(ra.program), program_name(rb.program))) return c;
    if (ra.key != rb.key) return ra.key < rb.key ? -1 : 1;
    return std::strcmp(ra.name ? ra.name : "", rb.name ? rb.name : "");
}

static const char kHistogramHead[] = "---- call histogram (calls, program, SEG:OFF, routine) ----\n";

void ch_dump() {
    if (!g_ch_on) return;
    s_dumped.store(true);
    // Sorted apart from the table, which keeps counting if the run goes on.
    std::vector<HistogramRow> rows;
    for (const HistogramRow& row : g_ch) {
        if (row.count != 0) rows.push_back(row);
    }
    std::qsort(rows.data(), rows.size(), sizeof rows[0], ch_cmp);
    std::fputs(kHistogramHead, stderr);
    for (const HistogramRow& row : rows) {
        std::fprintf(stderr, "%10llu  %-6s  %04X:%04X  %s\n", static_cast<unsigned long long>(row.count),
                     program_name(row.program), row.key >> 16, row.key & 0xFFFF, row.name ? row.name : "");
    }
    if (const uint64_t uncounted = s_uncounted.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "%10llu  calls not counted (the histogram is full)\n",
                     static_cast<unsigned long long>(uncounted));
    }
}

// The same lines, unsorted, written with write(2) alone: what a signal
// handler may do. The table may still be counting on another thread (the
// watchdog prints it while the game's thread is stuck): a row's count is
// read first, and the row only once the count shows it published; a count
// may be a call behind.
namespace {

struct LineOut {
    char buf[512];
    size_t n = 0;
    int fd;
    explicit LineOut(int to) : fd(to) {}
    void put(char c) {
        if (n == sizeof buf) flush();
        buf[n++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    // v right-aligned in width characters (wider numbers take their room).
    void num(uint64_t v, int width) {
        char d[24];
        int k = 0;
        do {
            d[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = k; i < width; ++i) put(' ');
        while (k > 0) put(d[--k]);
    }
    void hex4(uint32_t v) {
        for (int shift = 12; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(v >> shift) & 0xF]);
    }
    // The name left-aligned in width characters.
    void left(const char* s, int width) {
        int k = 0;
        for (; s[k]; ++k) put(s[k]);
        for (; k < width; ++k) put(' ');
    }
    void flush() {
        size_t at = 0;
        while (at < n) {
            const ssize_t w = ::write(fd, buf + at, n - at);
            if (w <= 0) break;
            at += static_cast<size_t>(w);
        }
        n = 0;
    }
};

}  // namespace

void ch_dump_fd(int fd, const char* why) {
    if (!g_ch_on || s_dumped.exchange(true)) return;
    LineOut out(fd);
    out.put(why);
    out.put(kHistogramHead);
    for (HistogramRow& row : g_ch) {
        const uint64_t count = row_count(row).load(std::memory_order_acquire);
        if (count == 0) continue;
        out.num(count, 10);
        out.put("  ");
        out.left(program_name(row.program), 6);
        out.put("  ");
        out.hex4(row.key >> 16);
        out.put(':');
        out.hex4(row.key & 0xFFFF);
        out.put("  ");
        out.put(row.name ? row.name : "");
        out.put('\n');
    }
    if (const uint64_t uncounted = s_uncounted.load(std::memory_order_relaxed)) {
        out.num(uncounted, 10);
        out.put("  calls not counted (the histogram is full)\n");
    }
    out.flush();
}

// A fault (abort, a bad access) or a request to stop: the histogram so far,
// then the signal goes on to what handled it before (a sanitizer's report,
// or the default end).
static const int kEndSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP};
static struct sigaction s_before[sizeof kEndSignals / sizeof kEndSignals[0]];

static void on_end_signal(int sig) {
    const char* why =
        sig == SIGTERM || sig == SIGINT || sig == SIGHUP ? "qx: stopped by a signal\n" : "qx: ended by a fault\n";
    ch_dump_fd(STDERR_FILENO, why);
    for (size_t i = 0; i < sizeof kEndSignals / sizeof kEndSignals[0]; ++i) {
        if (kEndSignals[i] == sig) sigaction(sig, &s_before[i], nullptr);
    }
    ::raise(sig);
}

void ch_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < sizeof kEndSignals / sizeof kEndSignals[0]; ++i) {
        struct sigaction before {};
        sigaction(kEndSignals[i], nullptr, &before);
        if (before.sa_handler == on_end_signal) continue;  // installed already
        s_before[i] = before;
        sigaction(kEndSignals[i], &sa, nullptr);
    }
}

// --- switches ----------------------------------------------------------------------

void traces_from_env() {
    if (switch_on(Switch::trace_ports)) g_io.trace = port_trace;
    if (switch_on(Switch::callhist)) {
        g_ch_on = 1;
        rt_call_count = ch_count;
        ch_on_signals();
    }
    if (const char* watch = switch_text(Switch::watch)) {
        unsigned short ptr = 0, off = 0;
        if (std::sscanf(watch, "%hx,%hx", &ptr, &off) == 2) {
            g_watch_ptr = ptr;
            g_watch_off = off;
            g_watch_on = 1;
            rt_call_log = ch_log;
        }
    }
}
