// Interrupt-handler nesting: every handler entry opens a level that the
// interrupt-chaining service can unwind at once.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "core/cpu.h"
#include "core/far_table.h"

inline constexpr int kIsrMaxDepth = 16;

extern int32_t g_isr_depth;
extern std::jmp_buf* g_isr_ctx[kIsrMaxDepth];

// Runs fn as an interrupt handler under a new nesting level.
void rt_isr_call(CpuRegs* r, Routine fn);
int32_t rt_isr_depth();
void rt_isr_reset();
// Jumps back to the entry of the innermost level; a no-op at depth 0.
// The caller must have left the record as the handler's IRET would.
void rt_isr_unwind(CpuRegs* r);
