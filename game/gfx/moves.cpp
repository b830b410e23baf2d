#include "game/gfx/moves.h"

#include <cstring>

#include "core/memory.h"
#include "core/routine.h"
#include "host/vga.h"

namespace {

// The plane offset of seg:off when all n bytes from it lie in the VGA window
// without the offset wrapping in its segment; -1 otherwise.
int32_t window_run(uint16_t seg, uint16_t off, uint32_t n) {
    if (off + n > 0x10000) return -1;
    const uint32_t first = lin(seg, off);
    if (first < kVgaWindow || first + n > kVgaWindow + 0x10000) return -1;
    return static_cast<int32_t>(first - kVgaWindow);
}

// Unchained, write mode 1: a write stores the latches into the enabled
// planes, whatever the byte.
bool latched_state() {
    return rt_fast_paths && (g_vga.seq[SEQ_MEMORY_MODE] & 0x08) == 0 && (g_vga.gc[GC_MODE] & 3u) == 1;
}

// n bytes from `from` to `to`, which lie at least n apart: in pieces of
// fixed size that the compiler moves inline, the last piece overlapping the
// one before it (a band of a row is a few dozen bytes).
template <uint32_t N>
inline void copy_ends(uint8_t* to, const uint8_t* from, uint32_t n) {
    // N <= n <= 2N: the first N bytes and the last N.
    std::memcpy(to, from, N);
    std::memcpy(to + n - N, from + n - N, N);
}
inline void copy_apart(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n < 16) {
        if (n >= 8) {
            copy_ends<8>(to, from, n);
        } else if (n >= 4) {
            copy_ends<4>(to, from, n);
        } else {
            for (uint32_t k = 0; k < n; ++k) to[k] = from[k];
        }
        return;
    }
    if (n <= 32) {
        copy_ends<16>(to, from, n);
        return;
    }
    if (n <= 64) {
        copy_ends<32>(to, from, n);
        return;
    }
    uint32_t k = 0;
    for (; k + 16 <= n; k += 16) std::memcpy(to + k, from + k, 16);
    if (k < n) std::memcpy(to + n - 16, from + n - 16, 16);
}

// One run of n bytes (at most 128) from plane offset s to d, apart, in all
// four planes: the pieces chosen once for the four.
template <uint32_t N>
inline void ends_of_planes(uint32_t s, uint32_t d, uint32_t n) {
    for (auto& plane : g_vga.planes) copy_ends<N>(plane + d, plane + s, n);
}
void run_of_planes(uint32_t s, uint32_t d, uint32_t n) {
    if (n >= 16) {
        for (auto& plane : g_vga.planes) copy_apart(plane + d, plane + s, n);
    } else if (n >= 8) {
        ends_of_planes<8>(s, d, n);
    } else if (n >= 4) {
        ends_of_planes<4>(s, d, n);
    } else {
        for (auto& plane : g_vga.planes) {
            for (uint32_t k = 0; k < n; ++k) plane[d + k] = plane[s + k];
        }
    }
}

// Each stretch in turn: `rows` runs of n bytes, 80 apart, at plane offsets
// s and d. Each enabled plane takes its own bytes, row after row; within a
// row the move is the forward byte move, so where the destination starts
// inside the source run bytes already moved are read again. The latches end
// as the last read loads them: the last source byte of the last stretch as
// it stands after the moves (a later write to it could only be the last
// one, which stores what was read).
void move_rows(const LatchedRows* runs, size_t count) {
    const unsigned planes = g_vga.seq[SEQ_MAP_MASK] & 0x0Fu;
    for (const LatchedRows* k = runs; k != runs + count; ++k) {
        const uint32_t s = k->s, d = k->d, n = k->n, rows = k->rows;
        // The runs of every row lie alike to each other: one way for all rows.
        const bool rereads = d > s && d < s + n;
        const bool apart = d + n <= s || s + n <= d;
        if (planes == 0x0F && rows == 1 && apart && n <= 128) {
            run_of_planes(s, d, n);  // the backgrounds' one-row strips
        } else {
            for (int i = 0; i < 4; ++i) {
                if (!(planes >> i & 1u)) continue;
                uint8_t* const plane = g_vga.planes[i];
                for (uint32_t row = 0, off = 0; row < rows; ++row, off += 80) {
                    uint8_t* to = plane + d + off;
                    const uint8_t* from = plane + s + off;
                    if (apart && n <= 128) {
                        copy_apart(to, from, n);
                    } else if (rereads) {
                        for (uint32_t b = 0; b < n; ++b) to[b] = from[b];
                    } else {
                        std::memmove(to, from, n);
                    }
                }
            }
        }
        vga_note_span(&g_vga, d, 80 * (rows - 1) + n);
    }
    const LatchedRows& z = runs[count - 1];
    const uint32_t last = z.s + 80 * (z.rows - 1) + z.n - 1;
    for (int i = 0; i < 4; ++i) g_vga.latches[i] = g_vga.planes[i][last];
}

bool latched_move(CpuRegs* r, uint16_t src_seg) {
    const uint16_t n = r->CX;
    if (r->DF || !gfx_latched_rows(src_seg, r->SI, r->ES, r->DI, n, 1)) return false;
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
    vga_note_span(&g_vga, static_cast<uint32_t>(d), n);
    writes_count(n);
    r->DI = static_cast<uint16_t>(r->DI + n);
    r->CX = 0;
    return true;
}

}  // namespace

bool gfx_latched_rows_apply(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n,
                            uint32_t rows, LatchedRows* out) {
    if (n == 0 || rows == 0 || !latched_state()) return false;
    const uint32_t span = 80 * (rows - 1) + n;  // both runs stay in their segments and the window
    const int32_t s = window_run(src_seg, src_off, span);
    const int32_t d = window_run(dst_seg, dst_off, span);
    if (s < 0 || d < 0) return false;
    *out = LatchedRows{.s = static_cast<uint32_t>(s), .d = static_cast<uint32_t>(d), .n = n, .rows = rows};
    return true;
}

void gfx_latched_rows_move(const LatchedRows* runs, size_t count) {
    if (count != 0) move_rows(runs, count);
}

bool gfx_latched_rows(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n,
                      uint32_t rows) {
    LatchedRows run;
    if (!gfx_latched_rows_apply(src_seg, src_off, dst_seg, dst_off, n, rows, &run)) return false;
    move_rows(&run, 1);
    return true;
}

void gfx_rep_movsb(CpuRegs* r, uint16_t src_seg) {
    if (!latched_move(r, src_seg)) rep_movsb(r, src_seg);
}

void gfx_rep_stosb(CpuRegs* r) {
    if (!plain_fill(r)) rep_stosb(r);
}
