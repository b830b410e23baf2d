// Far heap, DOS memory blocks and far string and memory functions.
#include <cstdio>
#include <cstdlib>

#include "core/routine.h"
#include "core/switches.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"

void s_fmalloc(CpuRegs* r) {
    const uint16_t size = crt_arg16(r, 0);
    const uint16_t seg = heap_alloc_paras(size ? size : 1);
    if (switch_on(Switch::trace_heap)) std::fprintf(stderr, "_fmalloc(%u) -> %04X:0000\n", size, seg);
    crt_set_dxax(r, uint32_t{seg} << 16);
    crt_return(r);
}

void s_ffree(CpuRegs* r) {
    const uint32_t p = farg_ptr(r, 0);
    if (far_off(p) == 0 && far_seg(p) != 0) heap_free(far_seg(p));
    crt_return(r);
}

void s_fmsize(CpuRegs* r) {
    r->AX = static_cast<uint16_t>(heap_block_bytes(far_seg(farg_ptr(r, 0))));
    crt_return(r);
}

void s_dos_allocmem(CpuRegs* r) {
    const uint16_t paras = crt_arg16(r, 0);
    const uint32_t out = farg_ptr(r, 1);
    const uint16_t seg = heap_alloc_paras(uint32_t{paras} * 16);
    wr16(far_seg(out), far_off(out), seg ? seg : heap_largest_free());
    r->AX = seg ? 0 : DOS_ERR_NO_MEMORY;
    crt_return(r);
}

void s_dos_freemem(CpuRegs* r) {
    r->AX = heap_free(crt_arg16(r, 0)) == 0 ? 0 : DOS_ERR_BLOCK;
    crt_return(r);
}

// Whether a segment lies wholly in ordinary memory below the VGA window,
// where reads have no side effect and writes only store and count.
static bool plain_segment(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// Bytes of the string at seg:off before its NUL; a scan that finds none
// stops after kScanLimit bytes and gives that count.
static uint32_t far_strlen(uint16_t seg, uint16_t off) {
    uint32_t n = 0;
    if (rt_fast_paths && plain_segment(seg)) {
        const uint8_t* const bytes = &ram[lin(seg, 0)];
        while (n < kScanLimit && bytes[static_cast<uint16_t>(off + n)] != 0) ++n;
        return n;
    }
    while (n < kScanLimit && rd8(seg, static_cast<uint16_t>(off + n)) != 0) ++n;
    return n;
}

// count bytes between two ranges that do not overlap; gives the number of
// bytes that changed.
static uint32_t copy_apart(uint8_t* __restrict to, const uint8_t* __restrict from, uint32_t count) {
    uint32_t changes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        changes += to[i] != from[i];
        to[i] = from[i];
    }
    return changes;
}

// count bytes from src to dst, upward or (backward) from the last byte down.
// Between two segments of ordinary memory the bytes are copied directly, in
// the same order (an overlap reads what the copy has written), each write
// counted and each change noted.
static void far_copy(uint32_t dst, uint32_t src, uint32_t count, bool backward) {
    if (rt_fast_paths && plain_segment(far_seg(dst)) && plain_segment(far_seg(src))) {
        const uint32_t base = lin(far_seg(dst), 0);
        uint8_t* const to = &ram[base];
        const uint8_t* const from = &ram[lin(far_seg(src), 0)];
        // Neither range wraps in its segment, they do not overlap and the
        // copy stays out of the stack the last poll saw: the order does not
        // matter and every change counts in g_mem_changes.
        const uint32_t d0 = lin(far_seg(dst), far_off(dst)), s0 = lin(far_seg(src), far_off(src));
        if (far_off(dst) + count <= 0x10000 && far_off(src) + count <= 0x10000 &&
            (d0 + count <= s0 || s0 + count <= d0) &&
            (d0 + count <= g_scratch_lo || d0 >= g_scratch_lo + g_scratch_len)) {
            g_mem_changes += copy_apart(&ram[d0], &ram[s0], count);
            g_mem_writes += count;
            return;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = backward ? count - 1 - k : k;
            const auto d = static_cast<uint16_t>(far_off(dst) + i);
            const uint8_t v = from[static_cast<uint16_t>(far_off(src) + i)];
            if (to[d] != v) mem_note_change(base + d);
            to[d] = v;
        }
        g_mem_writes += count;
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = backward ? count - 1 - k : k;
        wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i),
            rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i)));
    }
}

void s_fstrcpy(CpuRegs* r) {
    const uint32_t dst = farg_ptr(r, 0), src = farg_ptr(r, 2);
    const uint32_t len = far_strlen(far_seg(src), far_off(src));
    far_copy(dst, src, len < kScanLimit ? len + 1 : len, false);
    crt_set_dxax(r, dst);
    crt_return(r);
}

uint16_t crt_fstrlen(uint16_t seg, uint16_t off) {
    const uint32_t len = far_strlen(seg, off);
    return static_cast<uint16_t>(len < kScanLimit ? len : 0xFFFF);
}

void s_fstrlen(CpuRegs* r) {
    const uint32_t p = farg_ptr(r, 0);
    r->AX = crt_fstrlen(far_seg(p), far_off(p));
    crt_return(r);
}

void s_fmemcpy(CpuRegs* r) {
    const uint32_t dst = farg_ptr(r, 0);
    far_copy(dst, farg_ptr(r, 2), crt_arg16(r, 4), false);
    crt_set_dxax(r, dst);
    crt_return(r);
}

void s_fmemmove(CpuRegs* r) {
    const uint32_t dst = farg_ptr(r, 0), src = farg_ptr(r, 2);
    const bool backward = lin(far_seg(src), far_off(src)) < lin(far_seg(dst), far_off(dst));
    far_copy(dst, src, crt_arg16(r, 4), backward);
    crt_set_dxax(r, dst);
    crt_return(r);
}

void s_fmemset(CpuRegs* r) {
    const uint32_t dst = farg_ptr(r, 0);
    const uint8_t value = lo(crt_arg16(r, 2));
    const uint16_t count = crt_arg16(r, 3);
    for (uint32_t i = 0; i < count; ++i) wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i), value);
    crt_set_dxax(r, dst);
    crt_return(r);
}
