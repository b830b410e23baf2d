// Debug traces that start-up switches on from the environment: the port
// trace (QX_TRACE_PORTS), the far-call histogram (QX_CALLHIST) and the
// memory watch (QX_WATCH=ptr,off), all on stderr.
#pragma once

#include <cstdint>

#include "core/cpu.h"

struct HistogramRow {
    uint32_t key;      // segment << 16 | offset of the called routine
    const char* name;  // its registered name, may be null
    uint64_t count;    // 0: an empty row
};

inline constexpr int kHistogramRows = 8192;
extern HistogramRow g_ch[kHistogramRows];
extern uint8_t g_ch_on;
extern uint16_t g_watch_ptr, g_watch_off;
extern uint8_t g_watch_on;

// Installed as the port emulation's trace function.
void port_trace(int is_out, uint16_t port, uint8_t value);
// The number of traced OUTs to the DSP reset port (226h).
int32_t port_trace_stacks();
// Installed as rt_call_log: the watch and the histogram.
void ch_log(CpuRegs* regs, uint16_t seg, uint16_t off, const char* name);
// Prints the histogram, most called first (when it is on).
void ch_dump();
// Sort order of histogram rows: larger counts first.
int ch_cmp(const void* a, const void* b);

// Reads QX_TRACE_PORTS, QX_CALLHIST and QX_WATCH and installs what they ask for.
void traces_from_env();
