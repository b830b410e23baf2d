#include "game/gfx/moves.h"

#include <cstring>

#include "core/memory.h"
#include "core/routine.h"
#include "host/vga.h"

namespace {

// The plane offset of seg:off when all n bytes from it lie in the VGA window
// without the offset wrapping in its segment; -1 otherwise.
int32_t window_run(uint16_t seg, uint16_t off, uint16_t n) {
    if (uint32_t{off} + n > 0x10000) return -1;
    const uint32_t first = lin(seg, off);
    if (first < kVgaWindow || first + n > kVgaWindow + 0x10000) return -1;
    return static_cast<int32_t>(first - kVgaWindow);
}

bool unchained() { return (g_vga.seq[SEQ_MEMORY_MODE] & 0x08) == 0; }

// The forward byte move within one plane: where the destination starts
// inside the source run, bytes already moved are read again, as the
// byte-by-byte move reads them.
void move_plane(uint8_t* plane, uint32_t s, uint32_t d, uint32_t n) {
    if (d > s && d < s + n) {
        for (uint32_t k = 0; k < n; ++k) plane[d + k] = plane[s + k];
    } else {
        std::memmove(plane + d, plane + s, n);
    }
}

bool latched_move(CpuRegs* r, uint16_t src_seg) {
    const uint16_t n = r->CX;
    if (!rt_fast_paths || n == 0 || r->DF || !unchained() || (g_vga.gc[GC_MODE] & 3u) != 1) return false;
    const int32_t s = window_run(src_seg, r->SI, n);
    const int32_t d = window_run(r->ES, r->DI, n);
    if (s < 0 || d < 0) return false;
    const unsigned planes = g_vga.seq[SEQ_MAP_MASK] & 0x0Fu;
    for (int i = 0; i < 4; ++i) {
        if (planes >> i & 1u) move_plane(g_vga.planes[i], static_cast<uint32_t>(s), static_cast<uint32_t>(d), n);
    }
    const uint32_t last = static_cast<uint32_t>(s) + n - 1;
    for (int i = 0; i < 4; ++i) g_vga.latches[i] = g_vga.planes[i][last];
    writes_count(n);
    r->SI = static_cast<uint16_t>(r->SI + n);
    r->DI = static_cast<uint16_t>(r->DI + n);
    r->CX = 0;
    return true;
}

bool plain_fill(CpuRegs* r) {
    const uint16_t n = r->CX;
    const unsigned planes = g_vga.seq[SEQ_MAP_MASK] & 0x0Fu;
    if (!rt_fast_paths || n == 0 || r->DF || !vga_writes_plain(&g_vga, planes)) return false;
    const int32_t d = window_run(r->ES, r->DI, n);
    if (d < 0) return false;
    for (int i = 0; i < 4; ++i) {
        if (planes >> i & 1u) std::memset(g_vga.planes[i] + d, lo(r->AX), n);
    }
    writes_count(n);
    r->DI = static_cast<uint16_t>(r->DI + n);
    r->CX = 0;
    return true;
}

}  // namespace

void gfx_rep_movsb(CpuRegs* r, uint16_t src_seg) {
    if (!latched_move(r, src_seg)) rep_movsb(r, src_seg);
}

void gfx_rep_stosb(CpuRegs* r) {
    if (!plain_fill(r)) rep_stosb(r);
}
