// Far and near call dispatch, polling, the call histories and fatal reports.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "core/cpu.h"
#include "core/far_table.h"

// A recent call and a shadow frame start with the same four words; the last
// two are in the order of the return address on the stack (offset, then
// segment).
struct RecentCall {
    uint16_t seg;  // load-relative target segment
    uint16_t off;
    uint16_t ret_off;
    uint16_t caller;   // load-relative caller segment (0 when its absolute one was 0)
    const char* name;  // from the far-call table, nullptr when not there
    uint32_t repeat;
};

struct ShadowFrame {
    uint16_t seg;  // load-relative target segment (FFFFh for a host IRQ)
    uint16_t off;  // target offset (the IRQ number for a host IRQ)
    uint16_t ret_off;
    uint16_t caller;  // load-relative caller segment
};

inline constexpr int kRecentCalls = 48;
inline constexpr int kShadowFrames = 256;

extern RecentCall g_recent[kRecentCalls];
extern uint32_t g_recent_i;
extern ShadowFrame g_shadow[kShadowFrames];
extern int32_t g_shadow_n;

using PollFn = void (*)(CpuRegs*, uint32_t loop_id);
using CallHookFn = int (*)(CpuRegs*, int far_call, uint16_t seg, uint16_t off);
using CallLogFn = void (*)(CpuRegs*, uint16_t seg, uint16_t off, const char* name);

// How a routine was entered, for the call counter.
enum class CallKind : uint8_t {
    Far,        // rt_call_far (also through a far pointer)
    Near,       // rt_call_near
    Interrupt,  // rt_isr_call: a handler entered by an interrupt, a chain or a far call;
                // off is not known there (0) and name is null
    Direct,     // native code that runs a registered routine itself (a program's main,
                // a hook passing the call on to the routine it stands in for)
};
// Sees every routine entry: seg is load-relative, fn null for a missing routine.
using CallCountFn = void (*)(CpuRegs*, CallKind kind, uint16_t seg, uint16_t off, const char* name, Routine fn);

extern int32_t rt_poll_countdown;  // backward jumps left before the next poll
extern int32_t rt_poll_interval;   // 1024
// The poll under way comes from a loop that ends by its own count
// (loop_poll_counted); the poll clears it.
extern bool rt_poll_counted;
extern PollFn rt_poll_fn;
extern CallHookFn rt_call_hook;
extern CallLogFn rt_call_log;      // every far call (before the call, also a missing one)
extern CallCountFn rt_call_count;  // every routine entry (see CallKind); null when off
// A hook, the call log or the call counter is installed.
inline bool far_calls_watched() {
    return (reinterpret_cast<uintptr_t>(rt_call_hook) | reinterpret_cast<uintptr_t>(rt_call_log) |
            reinterpret_cast<uintptr_t>(rt_call_count)) != 0;
}

// Where a fatal report goes on. The executable's start-up sets rt_trap for
// the whole run, so that the run ends with a status of its own; without it
// the process aborts. The lenient mode is for tools only.
extern std::jmp_buf* rt_trap;  // rt_fault jumps here with its status, missing with 6
extern int rt_lenient_mode;    // missing routine: drop the return address and go on

void rt_call_far(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off);
void rt_call_near(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t ret_off);
void rt_call_far_ptr(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off);
// Runs fn as the routine at abs_seg (absolute) whose caller has already
// pushed the CALL FAR return address: CS is abs_seg while it runs.
inline void far_enter_pushed(CpuRegs* r, Routine fn, uint16_t abs_seg) {
    const uint16_t saved_cs = r->CS;
    r->CS = abs_seg;
    fn(r);
    r->CS = saved_cs;
}
// A plain far call for native code: no hook, log, ring, shadow or nesting.
void far_call(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off);

// Reports a call to an address without a routine, then jumps to rt_trap
// when it is set, else aborts (returns only in lenient mode, with the
// return address removed).
void missing(CpuRegs* r, int far_call, uint16_t seg, uint16_t off);
[[noreturn]] void rt_fault(CpuRegs* r, int status, uint32_t image_addr, const char* name);

enum : int { FAULT_DIVIDE = 2, FAULT_JUMP = 4, FAULT_MISSING = 6 };

void recent_dump();
void rt_shadow_push(uint16_t seg, uint16_t off, uint16_t caller, uint16_t ret_off);
void rt_shadow_pop();
void rt_shadow_reset();
void rt_shadow_print();
void shadow_dump();

// Reloads the countdown and runs the host poll (when one is installed).
void rt_poll_slow(CpuRegs* r, uint32_t loop_id);
