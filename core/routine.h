// The building blocks of a translated routine.
//
// A translated routine is `void f_<program>_<SEG>_<OFF>(CpuRegs* r)`: it does
// what the 8086 code at SEG:OFF does, on the record and on emulated memory.
// These helpers keep that code close to the listing it comes from:
//
//   QX_ROUTINE(stg1, 13E7, 0460) {            // MOV BX,9 / CALL FAR 1433:0000 / RETF
//       r->BX = 9;
//       call_far(r, f_stg1_1433_0000, 0x1433, 0x0000, 0x13E7, 0x0468);
//       retf(r);
//   }
//
// A routine that several programs link is written once as a family function
// over the record and an instance record (what differs between the copies),
// and each program's copy binds the two:
//
//   QX_ROUTINE(stg1, 0B19, 014C) { tmr_isr(r, kTmrStg1); }
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/cpu.h"
#include "core/dispatch.h"
#include "core/field.h"
#include "core/isr.h"
#include "core/memory.h"

#include "core/programs/routines.h"

// A routine is defined under the name its registration row declares (see
// core/programs/routines.h): the row must exist for the definition to compile.
#define QX_ROUTINE_NAME(prog, seg, off) f_##prog##_##seg##_##off
#define QX_ROUTINE(prog, seg, off) void qx_rows::QX_ROUTINE_NAME(prog, seg, off)(CpuRegs * r)

// A segment that the DOS code names relative to its own image.
inline uint16_t seg_rel(uint16_t rel) { return static_cast<uint16_t>(g_load_seg + rel); }

// The image-relative linear address of a code position (loop ids, faults).
inline constexpr uint32_t code_addr(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 4) + off; }
inline constexpr uint32_t code_addr(FarAddr a) { return code_addr(a.seg, a.off); }

// CALL FAR seg:off from a routine in code segment my_seg (all load-relative);
// ret_off is the offset of the instruction after the call.
inline void call_far(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t my_seg, uint16_t ret_off) {
    rt_call_far(r, fn, seg, off, seg_rel(my_seg), ret_off);
}
// ADD SP,bytes after a call: the caller removes the argument bytes it pushed
// (the flags are left as they are).
inline void drop_args(CpuRegs* r, uint16_t bytes) { r->SP = static_cast<uint16_t>(r->SP + bytes); }
// A call as Microsoft C makes it: the argument words pushed right to left
// (the first argument ends up lowest, at the callee's BP+6), CALL FAR to
// `callee` from code segment my_seg with return offset ret_off, then the
// arguments removed. A far pointer argument is two words, offset first:
//
//   call_far_args(r, k.fmemset, k.seg, k.ret_fill, {dst.off, dst.seg, 0, 768});
//
// Every argument is evaluated before the first push: an argument whose
// evaluation changes a register (ES loaded from a segment word) goes into a
// local first, in the order the DOS code computes it. push_args alone pushes
// words that stay on the stack past the call (execl's list, a word the next
// call reuses), removed later by drop_args.
inline void push_args(CpuRegs* r, std::initializer_list<uint16_t> args) {
    for (const uint16_t* a = args.end(); a != args.begin();) push16(r, *--a);
}
inline void call_far_args(CpuRegs* r, FarAddr callee, uint16_t my_seg, uint16_t ret_off,
                          std::initializer_list<uint16_t> args = {}) {
    for (const uint16_t* a = args.end(); a != args.begin();) push16(r, *--a);
    call_far(r, nullptr, callee.seg, callee.off, my_seg, ret_off);
    drop_args(r, static_cast<uint16_t>(2 * args.size()));
}
// CALL FAR through a far pointer (absolute segment as read from memory).
inline void call_far_ptr(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t my_seg, uint16_t ret_off) {
    rt_call_far_ptr(r, abs_seg, off, seg_rel(my_seg), ret_off);
}
// CALL NEAR to seg:off (load-relative) inside the same code segment.
inline void call_near(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t ret_off) {
    rt_call_near(r, fn, seg, off, ret_off);
}

// RETF n, RET n and IRET: the stack effects; the native routine then returns.
inline void retf(CpuRegs* r, uint16_t n = 0) { r->SP = static_cast<uint16_t>(r->SP + 4 + n); }
inline void ret_near(CpuRegs* r, uint16_t n = 0) { r->SP = static_cast<uint16_t>(r->SP + 2 + n); }
inline void iret(CpuRegs* r) {
    flags_from_word(r, rd16(r->SS, static_cast<uint16_t>(r->SP + 4)));
    r->SP = static_cast<uint16_t>(r->SP + 6);
}
inline void pushf(CpuRegs* r) { push16(r, flags_to_word(r)); }
inline void popf(CpuRegs* r) { flags_from_word(r, pop16(r)); }

// The backward branch of a loop at code position loop_id: the host poll runs
// once per rt_poll_interval such branches.
inline void loop_poll(CpuRegs* r, uint32_t loop_id) {
    if (rt_poll_countdown-- <= 1) rt_poll_slow(r, loop_id);
}
// The backward branch of a loop that ends by its own count (a delay that runs
// CX down, a status wait that gives up after so many reads): however alike
// its passes, the loop is on its way to that end and does not wait, so the
// host poll takes every stretch it polls as work.
inline void loop_poll_counted(CpuRegs* r, uint32_t loop_id) {
    if (rt_poll_countdown-- <= 1) {
        rt_poll_counted = true;
        rt_poll_slow(r, loop_id);
        rt_poll_counted = false;
    }
}

// --- Fast paths --------------------------------------------------------------
// A fast path runs a stretch of loop iterations as one native step where
// nothing can come between them (no poll falls due, no port is touched). It
// must leave memory, the write count and the poll countdown exactly as the
// step-by-step loop would, and it applies only while rt_fast_paths is set:
// tests clear it to run the same cases step by step and compare.
extern bool rt_fast_paths;

// Back edges that can be taken before the next one polls.
inline uint32_t poll_edges_free() { return rt_poll_countdown > 1 ? static_cast<uint32_t>(rt_poll_countdown - 1) : 0; }
// Takes n back edges without polling (n <= poll_edges_free()).
inline void poll_edges_take(uint32_t n) { rt_poll_countdown -= static_cast<int32_t>(n); }
// Counts k byte writes that were stored without the access rule, `changed`
// of which changed what was there (unless counted: all of them).
inline void writes_count(uint32_t k, uint32_t changed) {
    g_mem_writes += k;
    g_mem_changes += changed;
}
inline void writes_count(uint32_t k) { writes_count(k, k); }

// Jump targets the translation did not see.
[[noreturn]] inline void fault_computed_jmp(CpuRegs* r, uint32_t at) { rt_fault(r, FAULT_JUMP, at, "computed jmp"); }
[[noreturn]] inline void fault_switch(CpuRegs* r, uint32_t at) { rt_fault(r, FAULT_JUMP, at, "switch"); }

// REP string instructions (the source segment is DS unless overridden):
// CX iterations (none when CX is 0), SI/DI step by
// the operand size, down when DF is set; CX ends at 0. No polling inside.
inline void rep_movsb(CpuRegs* r, uint16_t src_seg) {
    const uint16_t step = r->DF ? 0xFFFF : 1;
    for (; r->CX; --r->CX) {
        wr8(r->ES, r->DI, rd8(src_seg, r->SI));
        r->SI = static_cast<uint16_t>(r->SI + step);
        r->DI = static_cast<uint16_t>(r->DI + step);
    }
}
inline void rep_movsw(CpuRegs* r, uint16_t src_seg) {
    const uint16_t step = r->DF ? 0xFFFE : 2;
    for (; r->CX; --r->CX) {
        wr16(r->ES, r->DI, rd16(src_seg, r->SI));
        r->SI = static_cast<uint16_t>(r->SI + step);
        r->DI = static_cast<uint16_t>(r->DI + step);
    }
}
inline void rep_stosb(CpuRegs* r) {
    const uint16_t step = r->DF ? 0xFFFF : 1;
    for (; r->CX; --r->CX) {
        wr8(r->ES, r->DI, lo(r->AX));
        r->DI = static_cast<uint16_t>(r->DI + step);
    }
}
inline void rep_stosw(CpuRegs* r) {
    const uint16_t step = r->DF ? 0xFFFE : 2;
    for (; r->CX; --r->CX) {
        wr16(r->ES, r->DI, r->AX);
        r->DI = static_cast<uint16_t>(r->DI + step);
    }
}
