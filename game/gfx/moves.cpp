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

// n bytes from `from` to `to`, which lie at least n apart, in K pieces of
// N bytes that the compiler moves inline: K - 1 from the start on and the
// last one ending at n, overlapping the one before it ((K - 1)N <= n <= KN).
template <uint32_t N, uint32_t K>
inline void copy_pieces(uint8_t* to, const uint8_t* from, uint32_t n) {
    for (uint32_t k = 0; k + 1 < K; ++k) std::memcpy(to + N * k, from + N * k, N);
    std::memcpy(to + n - N, from + n - N, N);
}

// `rows` runs of n bytes, 80 apart, from plane offset s to d in each enabled
// plane, row after row, the runs of a row lying apart: every row in the
// same pieces.
template <uint32_t N, uint32_t K>
void apart_rows(unsigned planes, uint32_t s, uint32_t d, uint32_t n, uint32_t rows) {
    if (planes == 0x0F && rows == 1) {
        // The backgrounds' one-row strips.
        for (auto& plane : g_vga.planes) copy_pieces<N, K>(plane + d, plane + s, n);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!(planes >> i & 1u)) continue;
        uint8_t* to = g_vga.planes[i] + d;
        const uint8_t* from = g_vga.planes[i] + s;
        for (uint32_t row = 0; row < rows; ++row, to += 80, from += 80) copy_pieces<N, K>(to, from, n);
    }
}

// The pieces for rows of n bytes, 1 to 128, that lie apart.
using ApartRows = void (*)(unsigned planes, uint32_t s, uint32_t d, uint32_t n, uint32_t rows);
ApartRows apart_rows_of(uint32_t n) {
    if (n < 2) return apart_rows<1, 1>;
    if (n < 4) return apart_rows<2, 2>;
    if (n < 8) return apart_rows<4, 2>;
    if (n < 16) return apart_rows<8, 2>;
    if (n <= 32) return apart_rows<16, 2>;
    if (n <= 48) return apart_rows<16, 3>;
    if (n <= 64) return apart_rows<16, 4>;
    if (n <= 96) return apart_rows<32, 3>;
    return apart_rows<32, 4>;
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
        if ((d + n <= s || s + n <= d) && n <= 128) {
            apart_rows_of(n)(planes, s, d, n, rows);
        } else {
            const bool rereads = d > s && d < s + n;
            for (int i = 0; i < 4; ++i) {
                if (!(planes >> i & 1u)) continue;
                uint8_t* const plane = g_vga.planes[i];
                for (uint32_t row = 0, off = 0; row < rows; ++row, off += 80) {
                    uint8_t* to = plane + d + off;
                    const uint8_t* from = plane + s + off;
                    if (rereads) {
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
