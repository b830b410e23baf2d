#include "dos/traces.h"

#include <cstdio>
#include <cstdlib>

#include "core/dispatch.h"
#include "core/memory.h"
#include "host/ports.h"

HistogramRow g_ch[kHistogramRows];
uint8_t g_ch_on = 0;
uint16_t g_watch_ptr = 0, g_watch_off = 0;
uint8_t g_watch_on = 0;

static int32_t s_dsp_resets = 0;

// --- ports -------------------------------------------------------------------------

static bool port_traced(int is_out, uint16_t port) {
    return port <= 0x0F || (port >= 0x80 && port <= 0x8F) || (port >= 0x220 && port <= 0x22F) ||
           port == 0x330 || port == 0x331 || (!is_out && port >= 0x388 && port <= 0x38B);
}

void port_trace(int is_out, uint16_t port, uint8_t value) {
    if (!port_traced(is_out, port)) return;
    std::fprintf(stderr, "%s %03X %02X\n", is_out ? "OUT" : "IN ", port, value);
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
        std::fprintf(stderr, "WATCH %04X:%04X %08X -> %08X between %04X:%04X(%s) and %04X:%04X(%s)\n", w,
                     g_watch_off, s_watch.value, value, s_watch.seg, s_watch.off,
                     s_watch.name ? s_watch.name : "", seg, off, name ? name : "");
    }
    s_watch = {value, true, seg, off, name};
}

static void histogram_count(uint16_t seg, uint16_t off, const char* name) {
    const uint32_t key = uint32_t{seg} << 16 | off;
    const uint32_t h = uint32_t{off} * 6577;
    for (uint32_t k = 0; k < kHistogramRows; ++k) {
        HistogramRow& row = g_ch[(h + k) & (kHistogramRows - 1)];
        if (row.count != 0 && row.key != key) continue;
        row.key = key;
        row.name = name;
        ++row.count;
        return;
    }
}

void ch_log(CpuRegs* regs, uint16_t seg, uint16_t off, const char* name) {
    if (g_watch_on) watch_check(regs, seg, off, name);
    if (g_ch_on) histogram_count(seg, off, name);
}

int ch_cmp(const void* a, const void* b) {
    const uint64_t ca = static_cast<const HistogramRow*>(a)->count;
    const uint64_t cb = static_cast<const HistogramRow*>(b)->count;
    return ca < cb ? 1 : ca > cb ? -1 : 0;
}

void ch_dump() {
    if (!g_ch_on) return;
    std::qsort(g_ch, kHistogramRows, sizeof g_ch[0], ch_cmp);
    std::fputs("---- far call histogram ----\n", stderr);
    for (const HistogramRow& row : g_ch) {
        if (row.count == 0) break;
        std::fprintf(stderr, "%10llu  %04X:%04X  %s\n", static_cast<unsigned long long>(row.count),
                     row.key >> 16, row.key & 0xFFFF, row.name ? row.name : "");
    }
}

// --- switches ----------------------------------------------------------------------

void traces_from_env() {
    if (std::getenv("QX_TRACE_PORTS")) g_io.trace = port_trace;
    if (std::getenv("QX_CALLHIST")) {
        g_ch_on = 1;
        rt_call_log = ch_log;
    }
    if (const char* watch = std::getenv("QX_WATCH")) {
        unsigned short ptr = 0, off = 0;
        if (std::sscanf(watch, "%hx,%hx", &ptr, &off) == 2) {
            g_watch_ptr = ptr;
            g_watch_off = off;
            g_watch_on = 1;
            rt_call_log = ch_log;
        }
    }
}
