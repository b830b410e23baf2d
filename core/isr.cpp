#include "core/isr.h"

#include <cstdio>
#include <cstdlib>

#include "core/dispatch.h"
#include "core/memory.h"

int32_t g_isr_depth = 0;
std::jmp_buf* g_isr_ctx[kIsrMaxDepth];

// The jump context lives in this frame while the handler runs; the handler
// and everything it calls may be left by rt_isr_unwind's longjmp, so no
// frame between here and the unwind may own an object with a destructor.
void rt_isr_call(CpuRegs* r, Routine fn) {
    if (g_isr_depth >= kIsrMaxDepth) {
        std::fputs("interrupt nesting too deep\n", stderr);
        std::abort();
    }
    if (rt_call_count) [[unlikely]] {
        rt_call_count(r, CallKind::Interrupt, static_cast<uint16_t>(r->CS - g_load_seg), 0, nullptr, fn);
    }
    std::jmp_buf ctx;
    g_isr_ctx[g_isr_depth] = &ctx;
    ++g_isr_depth;
    const int32_t shadow = g_shadow_n;
    if (setjmp(ctx) == 0) fn(r);
    --g_isr_depth;
    g_shadow_n = shadow;
}

int32_t rt_isr_depth() { return g_isr_depth; }

void rt_isr_reset() { g_isr_depth = 0; }

void rt_isr_unwind(CpuRegs*) {
    if (g_isr_depth <= 0) return;
    std::longjmp(*g_isr_ctx[g_isr_depth - 1], 1);
}
