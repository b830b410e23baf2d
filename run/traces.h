// Debug traces that start-up switches on from the environment: the port
// trace (QX_TRACE_PORTS), the call histogram (QX_CALLHIST: every routine
// entered through the dispatcher, by far or near call, as an interrupt
// handler, as a program's main or from a hook; counted per program) and the
// memory watch (QX_WATCH=ptr,off), all on stderr.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/dispatch.h"

struct HistogramRow {
    uint32_t key;      // segment << 16 | offset of the called routine
    const char* name;  // its registered name, may be null
    uint64_t count;    // 0: an empty row (written atomically: another thread may print the table)
    uint8_t program;   // which of the programs run so far (in the order they ran)
};

inline constexpr int kHistogramRows = 8192;
// Programs told apart; the last place counts all programs after the others
// under kHistogramMorePrograms.
inline constexpr int kHistogramPrograms = 16;
inline constexpr char kHistogramMorePrograms[] = "(more)";
extern HistogramRow g_ch[kHistogramRows];
extern uint8_t g_ch_on;
extern uint16_t g_watch_ptr, g_watch_off;
extern uint8_t g_watch_on;

// Installed as the port emulation's trace function: one line per access to
// a sound, DMA or MIDI port, "OUT 330 90 @1234567", the last field the
// platform clock in microseconds (the virtual clock when headless).
void port_trace(int is_out, uint16_t port, uint8_t value);
// The number of traced OUTs to the DSP reset port (226h).
int32_t port_trace_stacks();
// Installed as rt_call_log: the memory watch.
void ch_log(CpuRegs* regs, uint16_t seg, uint16_t off, const char* name);
// Installed as rt_call_count: counts the entry in the histogram (when it is
// on) under the running program (g_cur). An interrupt handler's offset and
// name come from the far table.
void ch_count(CpuRegs* regs, CallKind kind, uint16_t seg, uint16_t off, const char* name, Routine fn);
// Empties the histogram and forgets the programs.
void ch_reset();
// Prints the histogram (when it is on), most called first, one line each:
// count, program, SEG:OFF, routine name.
void ch_dump();
// The same lines in table order to the file descriptor, after the line
// `why`, with write(2) only, so that a signal handler may call it; nothing
// once ch_dump or ch_dump_fd has printed the histogram (until ch_reset).
void ch_dump_fd(int fd, const char* why);
// A run that ends on a fault or is stopped by a signal (abort, a bad
// access, SIGTERM, SIGINT, SIGHUP) prints the histogram so far, then hands
// the signal to the handling installed before (a sanitizer's, or the
// default end). Installed with the histogram.
void ch_on_signals();
// Sort order of histogram rows: larger counts first, then program, address, name.
int ch_cmp(const void* a, const void* b);

// Reads QX_TRACE_PORTS, QX_CALLHIST and QX_WATCH and installs what they ask for.
void traces_from_env();
