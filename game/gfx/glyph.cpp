// The planar glyph blits of the blitter module: a 16x16 cell of two bytes a
// row, and 8-pixel-wide glyphs of 16 and of 8 rows. Every pixel (every column
// step of the 16-pixel cell) selects its plane with its own map mask write.
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/arith.h"
#include "core/memory.h"
#include "game/blit/blit_call.h"
#include "game/gfx/gfx.h"
#include "game/gfx/stack_words.h"
#include "host/ports.h"
#include "host/vga.h"

namespace {

using F = DrawPage;

// Back edges of a row of 8 pixel (or column) steps.
constexpr uint32_t kRowEdges = 9;

// A call in one step: the stack bytes it stores below the caller's SP (five
// argument words, the return address, five frame words and the row count).
constexpr uint16_t kCallStack = 26;

// Rows cut to the clip window, unsigned: at the top the rows above clip_top,
// at the bottom those at and below clip_bottom. Both counts are stored.
// Gives the number of rows to draw, 0 when none: a cell wholly outside, or
// one that reaches across an empty or inverted window, where 16 less both
// counts is 0 or below and the row loop would run on for up to 65,536 rows.
uint16_t clip_rows(const DrawPageRef& rec, uint16_t y) {
    rec.set(F::cut_top, 0);
    rec.set(F::cut_bottom, 0);
    const auto top = static_cast<uint16_t>(rec.get(F::clip_top));
    if (top >= y) {
        const uint16_t t = sub_w(top, y);
        rec.set(F::cut_top, t);
        if (t >= 16) return 0;
    }
    const uint16_t s = add_w(y, 16);
    const auto bottom = static_cast<uint16_t>(rec.get(F::clip_bottom));
    if (s >= bottom) {
        const uint16_t b = sub_w(s, bottom);
        rec.set(F::cut_bottom, b);
        if (b >= 16) return 0;
    }
    const uint16_t n = sub_w(sub_w(16, rec.get(F::cut_top)), rec.get(F::cut_bottom));
    return (n & 0x8000u) ? 0 : n;
}

// What a glyph walk draws: glyph rows from DS:SI on, the first at dst_row.
struct GlyphRows {
    uint8_t colour;
    bool wide;            // two glyph bytes a row, the right one 2 bytes on in each column step's plane
    bool opaque;          // clear bits written as colour 0
    bool count_on_stack;  // the row count waits on the stack during a row (the 8-pixel walks)
    GlyphLoops loops;
};

// Where the walk is between two rows: the rows left, and the offset and mask
// of the next row's first column step as the last row end read them.
struct RowWalk {
    uint16_t row;
    uint16_t di;
    uint8_t mask;
};

// One row step by step. Per row the count waits on the stack (the 8-pixel
// walks) while CX counts column steps; per step the mask is written, then
// the pixels (transparent: set bits only; opaque: clear bits as colour 0;
// the 16-pixel cell's right half 2 bytes on), then the mask steps one column
// on. The painter takes each back edge's stretch as a row of its own: the
// stretches before the one whose edge polls run natively where they may.
void row_step(BlitCall& c, const GlyphRows& g, RowWalk& w) {
    CpuRegs* const r = c.r;
    Painter p(c);
    p.begin_row(1);
    if (g.count_on_stack) c.stack.push(r, w.row);
    const Segment glyph(r->DS);
    uint8_t left = glyph.rd8(r->SI);
    uint8_t right = g.wide ? glyph.rd8(add_w(r->SI, 1)) : 0;
    for (uint16_t col = 8;;) {
        p.mask(w.mask);
        if (left & 0x80u) {
            p.pixel(w.di, g.colour);
        } else if (g.opaque) {
            p.pixel(w.di, 0);
        }
        if (right & 0x80u) p.pixel(add_w(w.di, 2), g.colour);
        left = static_cast<uint8_t>(left << 1);
        right = static_cast<uint8_t>(right << 1);
        if (step_mask(w.mask)) ++w.di;
        --col;
        p.poll(g.loops.pixels);
        p.begin_row(1);
        if (col == 0) break;
    }
    w.di = c.rec.add(F::dst_row, 80);
    w.mask = c.rec.get(F::row_plane_mask);
    r->SI = add_w(r->SI, g.wide ? 2 : 1);
    if (g.count_on_stack) w.row = c.stack.pop(r);
    --w.row;
    p.poll(g.loops.rows);
    p.finish();
}

// --- Rows natively -----------------------------------------------------------
//
// Rows that nothing can come between are drawn in one native pass: no poll
// falls due in them, no port trace watches, the sequencer index stays on the
// map mask, a byte written under a one-plane map mask lands unchanged in that
// plane, and every byte the rows can touch lies in the VGA window, the offset
// not wrapping. The walk's own words (the row count on the stack, dst_row)
// lie in ordinary memory apart from the glyph and from the mask: what their
// writes of every row leave and count is worked out and stored once. The map
// mask writes are counted and the last one is left in the adapter, as are the
// write count, the changes and the poll countdown.

bool below_window(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// n changes of the byte at l of ordinary memory, counted where
// mem_note_change counts them.
void note_changes(uint32_t l, uint32_t n) {
    if (l - g_scratch_lo < g_scratch_len) {
        g_scratch_changes += n;
    } else {
        g_mem_changes += n;
    }
}

// A word of a segment that lies wholly below the VGA window.
class PlainWord {
public:
    PlainWord(uint16_t seg, uint16_t off) : lo_(lin(seg, off)), hi_(lin(seg, static_cast<uint16_t>(off + 1))) {}
    uint16_t get() const { return static_cast<uint16_t>(ram[lo_] | ram[hi_] << 8); }
    bool covers(uint32_t l) const { return l == lo_ || l == hi_; }
    bool overlaps(const PlainWord& o) const { return covers(o.lo_) || covers(o.hi_); }
    // Whether either byte is one of the n bytes from seg:off on (the offset
    // wrapping in the segment).
    bool within(uint16_t seg, uint16_t off, uint32_t n) const {
        const auto in = [&](uint32_t l) {
            return l - lin(seg, 0) < 0x10000 && static_cast<uint16_t>(l - lin(seg, off)) < n;
        };
        return in(lo_) || in(hi_);
    }
    // The n Segment writes of first, first + step, ... (16-bit, n >= 1, the
    // step's low byte not 0) at once: the last value stored, 2n byte writes
    // counted, and the changes the writes one by one would have noted. After
    // the first, every write changes the low byte, and the high byte where
    // the value passes a multiple of 256.
    void write_steps(uint16_t first, int32_t step, uint16_t n) const {
        const uint16_t old = get();
        const int32_t end = first + step * (n - 1);
        const int32_t passed = (end >> 8) - (first >> 8);
        const auto last = static_cast<uint16_t>(end);
        ram[lo_] = lo(last);
        ram[hi_] = hi(last);
        g_mem_writes += 2u * n;
        note_changes(lo_, (lo(old) != lo(first)) + n - 1u);
        note_changes(hi_, (hi(old) != hi(first)) + static_cast<uint32_t>(passed < 0 ? -passed : passed));
    }

private:
    uint32_t lo_, hi_;
};

// The column steps of a row under its first mask: the plane of each step and
// its byte offset from the row's first byte.
struct ColumnSteps {
    uint8_t plane[8];
    uint8_t delta[8];
    uint8_t last_mask;  // the mask of the last step
    bool one_plane;     // every step's mask enables exactly one plane
};
constexpr ColumnSteps column_steps(uint8_t mask) {
    ColumnSteps s{};
    s.one_plane = true;
    uint8_t d = 0;
    for (int col = 0; col < 8; ++col) {
        const unsigned planes = mask & 0x0Fu;
        s.one_plane = s.one_plane && planes != 0 && (planes & (planes - 1)) == 0;
        s.plane[col] = static_cast<uint8_t>(__builtin_ctz(planes | 0x10u));
        s.delta[col] = d;
        s.last_mask = mask;
        if (mask & 0x80u) ++d;  // the rotation wraps: the next byte
        mask = static_cast<uint8_t>(mask << 1 | mask >> 7);
    }
    return s;
}
constexpr auto kColumnSteps = [] {
    std::array<ColumnSteps, 256> t{};
    for (int m = 0; m < 256; ++m) t[m] = column_steps(static_cast<uint8_t>(m));
    return t;
}();

// Under a one-plane mask (11h, 22h, 44h or 88h) steps i and i + 4 (i < 4)
// are the two bytes of a word of one plane, and the four words lie in four
// planes: a row is four plane words.
constexpr bool one_plane_rows_are_words() {
    for (const ColumnSteps& s : kColumnSteps) {
        unsigned seen = 0;
        for (int i = 0; i < 4 && s.one_plane; ++i) {
            if (s.plane[i + 4] != s.plane[i] || s.delta[i + 4] != s.delta[i] + 1 || (seen & 1u << s.plane[i])) {
                return false;
            }
            seen |= 1u << s.plane[i];
        }
    }
    return true;
}
static_assert(one_plane_rows_are_words());

// A glyph byte's bits spread over the four words of a row: byte 2i of the
// result is FFh where the bit of step i is set, byte 2i + 1 where that of
// step i + 4 is (bit 7 is step 0's).
constexpr auto kWordSpread = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 4; ++i) {
            if (bits & (0x80u >> i)) t[bits] |= uint64_t{0xFF} << (16 * i);
            if (bits & (0x08u >> i)) t[bits] |= uint64_t{0xFF} << (16 * i + 8);
        }
    }
    return t;
}();

// The same for the 16-pixel cell, whose right half lies 2 bytes on in each
// step's plane: a row is four plane double words, two a piece. Bytes 0 and 1
// of double word i are steps i and i + 4 of the left glyph byte; shifted 16
// bits on, bytes 2 and 3 are those of the right one.
constexpr auto kDwordSpread = [] {
    std::array<std::array<uint64_t, 2>, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 4; ++i) {
            const unsigned shift = 32 * (i % 2);
            if (bits & (0x80u >> i)) t[bits][i / 2] |= uint64_t{0xFF} << shift;
            if (bits & (0x08u >> i)) t[bits][i / 2] |= uint64_t{0xFF} << (shift + 8);
        }
    }
    return t;
}();

constexpr uint32_t kRowsAtOnce = 64;

// The sum of the eight byte lanes of x (flags_count holds for a sum below
// 256 only; a row set of 16 stores a row reaches 256 in 16 rows).
constexpr uint32_t lane_sum(uint64_t x) {
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFu;
    x = (x & kLow) + (x >> 8 & kLow);
    return static_cast<uint32_t>((x * 0x0001000100010001u) >> 48);
}
static_assert(lane_sum(~uint64_t{0}) == 8 * 255);

// The plane bytes at p as one word or double word (T), and stored back from
// the low bits of w.
template <class T>
uint64_t plane_piece(const uint8_t* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
template <class T>
void store_plane_piece(uint8_t* p, uint64_t w) {
    const auto x = static_cast<T>(w);
    std::memcpy(p, &x, sizeof x);
}

#if defined(__SSE2__)

// The sum of the sixteen byte lanes of x.
inline uint32_t lane_sum(__m128i x) {
    const __m128i s = _mm_sad_epu8(x, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
}

// Glyph rows from glyph + si on (the offset wrapping), one byte a row (two
// with kWide), into the planes from plane offset off on under the one-plane
// steps s, rows 80 bytes apart: set bits as v, clear bits as 0 with kOpaque.
// A glyph byte's row is its four plane words, two rows to a 128-bit piece;
// the 16-pixel cell's row its four plane double words, a piece of its own.
// Each piece is stored with what it had where a transparent bit leaves a
// byte: the same bytes and values as the stores one by one (those are
// distinct, so their order makes no difference). At most kRowsAtOnce rows.
// Gives the bytes stored; adds the stores that changed a byte to `changes`.
template <bool kWide, bool kOpaque>
[[gnu::noinline]] uint32_t draw_rows(const ColumnSteps& s, const uint8_t* glyph, uint16_t si, uint32_t off,
                                     uint32_t rows, uint8_t v, uint32_t& changes) {
    uint8_t* const p0 = g_vga.planes[s.plane[0]] + s.delta[0] + off;
    uint8_t* const p1 = g_vga.planes[s.plane[1]] + s.delta[1] + off;
    uint8_t* const p2 = g_vga.planes[s.plane[2]] + s.delta[2] + off;
    uint8_t* const p3 = g_vga.planes[s.plane[3]] + s.delta[3] + off;
    const __m128i value = _mm_set1_epi8(static_cast<char>(v));
    // Byte lanes, at most kRowsAtOnce a lane (one a piece): the bytes of
    // the set bits, and the lanes that kept their byte.
    __m128i set = _mm_setzero_si128(), same = _mm_setzero_si128();
    uint32_t pieces = 0;
    // A piece's bytes: the bits of m set as v, the others of `stored` as 0,
    // the rest as they were.
    const auto merge = [&](__m128i was, __m128i m, __m128i stored) {
        const __m128i now = _mm_or_si128(_mm_and_si128(m, value), _mm_andnot_si128(stored, was));
        same = _mm_sub_epi8(same, _mm_cmpeq_epi8(was, now));
        set = _mm_sub_epi8(set, m);
        ++pieces;
        return now;
    };
    const auto word = [](const uint8_t* q) {
        uint16_t w;
        std::memcpy(&w, q, sizeof w);
        return static_cast<int>(w);
    };
    const auto put_word = [](uint8_t* q, int w) {
        const auto x = static_cast<uint16_t>(w);
        std::memcpy(q, &x, sizeof x);
    };
    const auto dword = [](const uint8_t* q) {
        int32_t w;
        std::memcpy(&w, q, sizeof w);
        return _mm_cvtsi32_si128(w);
    };
    const auto put_dword = [](uint8_t* q, __m128i x) {
        const int32_t w = _mm_cvtsi128_si32(x);
        std::memcpy(q, &w, sizeof w);
    };
    uint32_t row = 0, o = 0;
    if constexpr (kWide) {
        for (; row < rows; ++row, o += 80) {
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDwordSpread[glyph[si]].data()));
            const __m128i right =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDwordSpread[glyph[add_w(si, 1)]].data()));
            const __m128i m = _mm_or_si128(left, _mm_slli_epi64(right, 16));
            const __m128i was = _mm_unpacklo_epi64(_mm_unpacklo_epi32(dword(p0 + o), dword(p1 + o)),
                                                   _mm_unpacklo_epi32(dword(p2 + o), dword(p3 + o)));
            const __m128i now = merge(was, m, m);
            put_dword(p0 + o, now);
            put_dword(p1 + o, _mm_srli_si128(now, 4));
            put_dword(p2 + o, _mm_srli_si128(now, 8));
            put_dword(p3 + o, _mm_srli_si128(now, 12));
            si = add_w(si, 2);
        }
    } else {
        const __m128i all = _mm_set1_epi8(-1);
        for (; row + 1 < rows; row += 2, o += 160) {
            const __m128i m = _mm_set_epi64x(static_cast<int64_t>(kWordSpread[glyph[add_w(si, 1)]]),
                                             static_cast<int64_t>(kWordSpread[glyph[si]]));
            __m128i was = _mm_cvtsi32_si128(word(p0 + o));
            was = _mm_insert_epi16(was, word(p1 + o), 1);
            was = _mm_insert_epi16(was, word(p2 + o), 2);
            was = _mm_insert_epi16(was, word(p3 + o), 3);
            was = _mm_insert_epi16(was, word(p0 + o + 80), 4);
            was = _mm_insert_epi16(was, word(p1 + o + 80), 5);
            was = _mm_insert_epi16(was, word(p2 + o + 80), 6);
            was = _mm_insert_epi16(was, word(p3 + o + 80), 7);
            const __m128i now = merge(was, m, kOpaque ? all : m);
            put_word(p0 + o, _mm_extract_epi16(now, 0));
            put_word(p1 + o, _mm_extract_epi16(now, 1));
            put_word(p2 + o, _mm_extract_epi16(now, 2));
            put_word(p3 + o, _mm_extract_epi16(now, 3));
            put_word(p0 + o + 80, _mm_extract_epi16(now, 4));
            put_word(p1 + o + 80, _mm_extract_epi16(now, 5));
            put_word(p2 + o + 80, _mm_extract_epi16(now, 6));
            put_word(p3 + o + 80, _mm_extract_epi16(now, 7));
            si = add_w(si, 2);
        }
        if (row < rows) {  // the last of an odd count: the low half alone
            const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kWordSpread[glyph[si]]));
            __m128i was = _mm_cvtsi32_si128(word(p0 + o));
            was = _mm_insert_epi16(was, word(p1 + o), 1);
            was = _mm_insert_epi16(was, word(p2 + o), 2);
            was = _mm_insert_epi16(was, word(p3 + o), 3);
            const __m128i now = merge(was, m, kOpaque ? _mm_set_epi64x(0, -1) : m);
            put_word(p0 + o, _mm_extract_epi16(now, 0));
            put_word(p1 + o, _mm_extract_epi16(now, 1));
            put_word(p2 + o, _mm_extract_epi16(now, 2));
            put_word(p3 + o, _mm_extract_epi16(now, 3));
        }
    }
    changes += 16 * pieces - lane_sum(same);
    return kOpaque ? 8 * rows : lane_sum(set);
}

#else

// Glyph rows from glyph + si on (the offset wrapping), one byte a row (two
// with kWide), into the planes from plane offset off on under the one-plane
// steps s, rows 80 bytes apart: set bits as v, clear bits as 0 with kOpaque.
// Each glyph byte's row is its four plane words, stored with what they had
// where a transparent bit leaves a byte: the same bytes and values as the
// stores one by one (those are distinct, so their order makes no
// difference). At most kRowsAtOnce rows. Gives the bytes stored; adds the
// stores that changed a byte to `changes`.
template <bool kWide, bool kOpaque>
[[gnu::noinline]] uint32_t draw_rows(const ColumnSteps& s, const uint8_t* glyph, uint16_t si, uint32_t off,
                                     uint32_t rows, uint8_t v, uint32_t& changes) {
    uint8_t* p0 = g_vga.planes[s.plane[0]] + s.delta[0] + off;
    uint8_t* p1 = g_vga.planes[s.plane[1]] + s.delta[1] + off;
    uint8_t* p2 = g_vga.planes[s.plane[2]] + s.delta[2] + off;
    uint8_t* p3 = g_vga.planes[s.plane[3]] + s.delta[3] + off;
    constexpr uint64_t kOnes = 0x0101010101010101u;
    const uint64_t v64 = v * kOnes;
    uint64_t set = 0, changed = 0;  // byte flags: at most 128 a lane
    // A row piece's plane bytes: the bits of m set as v, the others as they
    // were (as 0 with kOpaque); the stores that change a byte and the bytes
    // stored counted.
    const auto merge = [&](uint64_t was, uint64_t m) {
        const uint64_t d = kOpaque ? was ^ (v64 & m) : (was ^ v64) & m;  // the bytes that change
        const uint64_t now = was ^ d;
        changed += byte_flags(d);
        set += kOpaque ? kOnes : m & kOnes;  // the bytes stored
        return now;
    };
    const auto put = [&](unsigned bits, uint32_t o) {
        const uint64_t was = plane_piece<uint16_t>(p0 + o) | plane_piece<uint16_t>(p1 + o) << 16 |
                             plane_piece<uint16_t>(p2 + o) << 32 | plane_piece<uint16_t>(p3 + o) << 48;
        const uint64_t now = merge(was, kWordSpread[bits]);
        store_plane_piece<uint16_t>(p0 + o, now);
        store_plane_piece<uint16_t>(p1 + o, now >> 16);
        store_plane_piece<uint16_t>(p2 + o, now >> 32);
        store_plane_piece<uint16_t>(p3 + o, now >> 48);
    };
    // Two planes' double words, one glyph byte of each half's bits in m.
    const auto put_wide = [&](uint8_t* a, uint8_t* b, uint64_t m) {
        const uint64_t now = merge(plane_piece<uint32_t>(a) | plane_piece<uint32_t>(b) << 32, m);
        store_plane_piece<uint32_t>(a, now);
        store_plane_piece<uint32_t>(b, now >> 32);
    };
    for (uint32_t row = 0, o = 0; row < rows; ++row, o += 80) {
        if constexpr (kWide) {
            const auto& left = kDwordSpread[glyph[si]];
            const auto& right = kDwordSpread[glyph[add_w(si, 1)]];
            put_wide(p0 + o, p1 + o, left[0] | right[0] << 16);
            put_wide(p2 + o, p3 + o, left[1] | right[1] << 16);
        } else {
            put(glyph[si], o);
        }
        si = add_w(si, kWide ? 2 : 1);
    }
    changes += lane_sum(changed);
    return lane_sum(set);
}

#endif  // __SSE2__

// The rows from glyph bytes ds:si on into the planes from plane offset
// `first` on, `span` bytes from the first row's first byte to the last
// row's last, with what their map mask writes and back edges leave: the
// last mask in the adapter, its write generations, the write count and the
// poll countdown. The walk's own words are the caller's.
void put_rows(bool wide, bool opaque, uint8_t colour, const ColumnSteps& steps, uint16_t ds, uint16_t si,
              uint32_t first, uint16_t rows, uint32_t span) {
    const uint8_t* glyph = &ram[lin(ds, 0)];
    uint32_t changes = 0, writes = 0;
    for (uint32_t done = 0;;) {
        const uint32_t n = rows - done < kRowsAtOnce ? rows - done : kRowsAtOnce;
        const uint32_t off = first + 80 * done;
        writes += wide     ? draw_rows<true, false>(steps, glyph, si, off, n, colour, changes)
                  : opaque ? draw_rows<false, true>(steps, glyph, si, off, n, colour, changes)
                           : draw_rows<false, false>(steps, glyph, si, off, n, colour, changes);
        done += n;
        if (done == rows) break;
        si = static_cast<uint16_t>(si + n * (wide ? 2 : 1));
    }
    if (writes) vga_note_span(&g_vga, first, span);
    writes_count(writes, changes);
    g_vga.seq[SEQ_MAP_MASK] = steps.last_mask;
    g_vga.write_gen += 8u * rows;
    poll_edges_take(kRowEdges * rows);
}

// As many of the rows left as fit before the next poll, natively; false
// (nothing done) where they may not be.
bool rows_fast(BlitCall& c, const GlyphRows& g, RowWalk& w) {
    CpuRegs* const r = c.r;
    const uint32_t fit = poll_edges_free() / kRowEdges;
    if (fit == 0 || !rt_fast_paths || g_io.trace || g_vga.seq_index != SEQ_MAP_MASK || !below_window(r->SS) ||
        !below_window(c.rec.seg()) || !below_window(r->DS) || !vga_writes_plain(&g_vga, 0x0F)) {
        return false;
    }
    const ColumnSteps& steps = kColumnSteps[w.mask];
    const uint16_t rows = static_cast<uint16_t>(w.row < fit ? w.row : fit);
    const uint32_t reach = steps.delta[7] + (g.wide ? 2u : 0u);  // bytes of a row after its first
    const uint32_t last = w.di + 80u * (rows - 1u) + reach;
    const uint32_t base = c.page.base();
    if (!steps.one_plane || last > 0xFFFF || base + w.di < kVgaWindow || base + last >= kVgaWindow + 0x10000) {
        return false;
    }
    // The offset and mask carried from the last row end are the record's
    // (nothing wrote it since); the walk's own words are apart from the mask,
    // from each other and from the glyph bytes.
    const uint32_t glyph_bytes = rows * (g.wide ? 2u : 1u);
    const PlainWord dst(c.rec.seg(), c.rec.at(F::dst_row));
    const PlainWord slot(r->SS, static_cast<uint16_t>(r->SP - 2));
    const uint32_t mask_at = lin(c.rec.seg(), c.rec.at(F::row_plane_mask));
    if (dst.get() != w.di || ram[mask_at] != w.mask || dst.covers(mask_at) || dst.within(r->DS, r->SI, glyph_bytes) ||
        (g.count_on_stack && (slot.overlaps(dst) || slot.covers(mask_at) || slot.within(r->DS, r->SI, glyph_bytes)))) {
        return false;
    }

    put_rows(g.wide, g.opaque, g.colour, steps, r->DS, r->SI, base + w.di - kVgaWindow, rows, last - w.di + 1);
    if (g.count_on_stack) slot.write_steps(w.row, -1, rows);
    dst.write_steps(add_w(w.di, 80), 80, rows);
    w.di = static_cast<uint16_t>(w.di + 80u * rows);
    w.row = static_cast<uint16_t>(w.row - rows);
    r->SI = static_cast<uint16_t>(r->SI + glyph_bytes);
    return true;
}

// The rows of a glyph from dst_row on, under the mask at row_plane_mask.
void walk(BlitCall& c, uint16_t rows, const GlyphRows& g) {
    RowWalk w{.row = rows, .di = c.rec.get(F::dst_row), .mask = c.rec.get(F::row_plane_mask)};
    while (w.row != 0) {
        if (!rows_fast(c, g, w)) row_step(c, g, w);
    }
}

// x, y, colour and the glyph pointer; ES := the page, DS:SI := the glyph.
struct GlyphArgs {
    uint16_t x, y, colour;
};
GlyphArgs take_args(BlitCall& c) {
    CpuRegs* const r = c.r;
    r->ES = c.rec.get(F::page_seg);
    const FarPtr glyph = c.arg_far(3);
    r->DS = glyph.seg;
    r->SI = glyph.off;
    return GlyphArgs{c.arg(0), c.arg(1), c.arg(2)};
}

// The first row's offset and mask; OUT 3C4h, 02h.
void start_rows(BlitCall& c, uint16_t x, uint16_t y) {
    c.rec.set(F::dst_row, add_w(mul_lo(80, y), x >> 2));
    c.select_map_mask();
    c.rec.set(F::row_plane_mask, first_mask(x));
}

// The rows left after the clip to the page's rows (0 when none is); where
// some are, the first row's offset and mask as start_rows sets them, from
// the first row kept, and SI past the glyph rows cut at the top, row_bytes
// glyph bytes a row.
uint16_t start_clipped_rows(BlitCall& c, const GlyphArgs& a, uint16_t row_bytes) {
    const uint16_t rows = clip_rows(c.rec, a.y);
    if (rows == 0) return 0;
    const uint16_t cut = c.rec.get(F::cut_top);
    start_rows(c, a.x, add_w(a.y, cut));
    c.r->SI = add_w(c.r->SI, mul_lo(row_bytes, cut));
    return rows;
}

// An 8-pixel-wide glyph: the colour's high byte 0 transparent, else opaque.
GlyphRows glyph8_rows(uint16_t colour, const GlyphLoops& transparent, const GlyphLoops& opaque) {
    const bool o = hi(colour) != 0;
    return GlyphRows{
        .colour = lo(colour), .wide = false, .opaque = o, .count_on_stack = true, .loops = o ? opaque : transparent};
}

// The rows of a call of gfx_put_glyph16 (wide) or gfx_put_glyph8x16.
GlyphRows call_rows(const GlyphModule& m, bool wide, uint16_t colour) {
    return wide ? GlyphRows{.colour = lo(colour),
                            .wide = true,
                            .opaque = false,
                            .count_on_stack = false,
                            .loops = m.glyph16}
                : glyph8_rows(colour, m.glyph8x16_transparent, m.glyph8x16_opaque);
}

}  // namespace

namespace {

// A call of gfx_put_glyph16 (wide: two glyph bytes a row) or
// gfx_put_glyph8x16 (one). In a wide glyph both halves of a row share a
// plane in each column step: pixel x + i and x + 8 + i are two bytes apart
// in one plane.
inline void put_glyph16_call(CpuRegs* r, const GlyphModule& m, bool wide) {
    BlitCall c(r, m.seg);
    const GlyphArgs a = take_args(c);
    const uint16_t rows = start_clipped_rows(c, a, wide ? 2 : 1);
    if (rows == 0) return c.leave();
    walk(c, rows, call_rows(m, wide, a.colour));
    c.leave();
}

}  // namespace

void gfx_put_glyph16(CpuRegs* r, const GlyphModule& m) { put_glyph16_call(r, m, true); }

void gfx_put_glyph8x16(CpuRegs* r, const GlyphModule& m) { put_glyph16_call(r, m, false); }

void gfx_put_glyph8(CpuRegs* r, const GlyphModule& m) {
    BlitCall c(r, m.seg);
    const GlyphArgs a = take_args(c);
    start_rows(c, a.x, a.y);
    walk(c, 8, glyph8_rows(a.colour, m.glyph8_transparent, m.glyph8_opaque));
    c.leave();
}

bool gfx_put_glyph_call(CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off,
                        const uint16_t (&args)[5]) {
    GlyphCalls calls;
    const FarPtr glyph{args[3], args[4]};
    if (!calls.begin(r, m, entry, caller_cs, ret_off, args[1], args[2]) || poll_edges_free() < calls.edges() ||
        !calls.fits(r, args[0], glyph)) {
        return false;
    }
    calls.make(r, args[0], glyph);
    return true;
}

bool gfx_put_glyph_enter(CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off) {
    const uint32_t l = far_return_at(r);
    if (!rt_fast_paths || far_calls_watched() || !far_return_in_ram(r, l) ||
        (entry != GFX_PUT_GLYPH16 && entry != GFX_PUT_GLYPH8X16)) {
        return false;
    }
    r->SP = static_cast<uint16_t>(r->SP - 4);
    store_far_return(l, caller_cs, ret_off);
    const uint16_t cs = r->CS;
    r->CS = seg_rel(m.seg);
    if (entry == GFX_PUT_GLYPH16) {
        gfx_put_glyph16(r, m);
    } else {
        gfx_put_glyph8x16(r, m);
    }
    r->CS = cs;
    return true;
}

uint32_t GlyphCalls::record_lo(const GlyphModule& m) { return lin(DrawPageRef(m.seg).seg(), 0); }

bool GlyphCalls::begin(const CpuRegs* r, const GlyphModule& m, uint16_t entry, uint16_t caller_cs, uint16_t ret_off,
                       uint16_t y, uint16_t colour) {
    const DrawPageRef rec(m.seg);
    const uint16_t s0 = r->SP;
    if (!rt_fast_paths || (entry != GFX_PUT_GLYPH16 && entry != GFX_PUT_GLYPH8X16) || g_io.trace || s0 < kCallStack ||
        !below_window(r->SS) || !below_window(rec.seg()) || !vga_writes_plain(&g_vga, 0x0F)) {
        return false;
    }
    // The stack bytes the call stores and the record lie apart.
    stack_lo_ = lin(r->SS, static_cast<uint16_t>(s0 - kCallStack));
    stack_hi_ = lin(r->SS, s0);
    rec_lo_ = record_lo(m);
    rec_hi_ = rec_lo_ + kRecordBytes;
    if (stack_lo_ < rec_hi_ && rec_lo_ < stack_hi_) return false;
    m_ = &m;
    wide_ = entry == GFX_PUT_GLYPH16;
    caller_cs_ = caller_cs;
    ret_off_ = ret_off;
    y_ = y;
    colour_ = colour;
    sp_ = s0;
    page_ = lin(rec.get(F::page_seg), 0);
    // What clip_rows stores and gives: the clip window is the same for
    // every call, the record's other stores lying apart from it.
    store_top_ = store_bottom_ = false;
    cut_top_ = cut_bottom_ = rows_ = 0;
    const auto top = static_cast<uint16_t>(rec.get(F::clip_top));
    if (top >= y) {
        store_top_ = true;
        cut_top_ = sub_w(top, y);
    }
    if (!store_top_ || cut_top_ < 16) {
        const uint16_t s = add_w(y, 16);
        const auto bottom = static_cast<uint16_t>(rec.get(F::clip_bottom));
        if (s >= bottom) {
            store_bottom_ = true;
            cut_bottom_ = sub_w(s, bottom);
        }
        if (!store_bottom_ || cut_bottom_ < 16) {
            const uint16_t n = sub_w(sub_w(16, cut_top_), cut_bottom_);
            rows_ = (n & 0x8000u) ? 0 : n;
        }
    }
    edges_ = kRowEdges * rows_;
    return true;
}

// fits() reaches, in a row, the byte of the eighth column step after the
// first byte: one byte on where x is a multiple of 4, else two.
static_assert(kColumnSteps[0x11].delta[7] == 1 && kColumnSteps[0x22].delta[7] == 2 &&
              kColumnSteps[0x44].delta[7] == 2 && kColumnSteps[0x88].delta[7] == 2);

[[gnu::always_inline]] inline bool GlyphCalls::start(uint16_t x, bool store_row) const {
    // The clip's stores.
    const DrawPageRef rec(m_->seg);
    const Segment& mem = rec.memory();
    mem.wr16(rec.at(F::cut_top), 0);
    mem.wr16(rec.at(F::cut_bottom), 0);
    if (store_top_) mem.wr16(rec.at(F::cut_top), cut_top_);
    if (store_bottom_) mem.wr16(rec.at(F::cut_bottom), cut_bottom_);
    if (rows_ == 0) return false;
    // The first row's offset, OUT 3C4h, 02h (what the adapter does with it,
    // no port trace watching), the first row's mask.
    if (store_row) mem.wr16(rec.at(F::dst_row), first_row(x));
    ++g_vga.write_gen;
    g_vga.seq_index = SEQ_MAP_MASK;
    mem.wr8(rec.at(F::row_plane_mask), first_mask(x));
    return true;
}

uint16_t GlyphCalls::first_row(uint16_t x) const { return add_w(add_w(mul_lo(80, y_), x >> 2), mul_lo(80, cut_top_)); }

// The 24 bytes from the last frame word on as three pieces, where they may
// be stored so (true): DI SI DS ES, BP and the return address and the first
// argument, the other four arguments.
[[gnu::always_inline]] inline bool GlyphCalls::store_frame_pieces(StackWords& stack, const CpuRegs* r, uint16_t x,
                                                                  FarPtr glyph) const {
    const uint64_t pieces[3] = {word_piece(r->DI, r->SI, r->DS, r->ES), word_piece(r->BP, ret_off_, caller_cs_, x),
                                word_piece(y_, colour_, glyph.off, glyph.seg)};
    return stack.set_pieces(static_cast<uint16_t>(sp_ - 24), pieces, 3, 10);
}

void GlyphCalls::make(CpuRegs* r, uint16_t x, FarPtr glyph) const {
    // The pushes, last argument first, CALL FAR, and the frame: BP, ES, DS,
    // SI, DI.
    const uint16_t s0 = sp_;
    StackWords stack(r->SS, static_cast<uint16_t>(s0 - kCallStack), s0);
    const auto sp = static_cast<uint16_t>(s0 - 14);
    if (!store_frame_pieces(stack, r, x, glyph)) {
        const uint16_t args[5] = {x, y_, colour_, glyph.off, glyph.seg};
        for (int i = 4; i >= 0; --i) stack.set(static_cast<uint16_t>(s0 - 10 + 2 * i), args[i]);
        stack.far_return(sp, caller_cs_, ret_off_);
        const uint16_t saved[] = {r->BP, r->ES, r->DS, r->SI, r->DI};
        for (int i = 0; i < 5; ++i) stack.set(static_cast<uint16_t>(sp - 2 - 2 * i), saved[i]);
    }
    stack.done();

    if (!start(x, false)) return;
    first_rows(r->SS, x, glyph, rows_, false);
    // The frame popped, RETF, and the arguments removed: every register as
    // it was.
}

// The first n rows kept natively, what their map mask writes and back
// edges leave, and the walk's words as its rows store them: the row count's
// slot below the frame (the 8-pixel glyph's), and dst_row at each row end
// (the first row's offset before them where start() did not store it).
[[gnu::always_inline]] inline void GlyphCalls::first_rows(uint16_t ss, uint16_t x, FarPtr glyph, uint16_t n,
                                                          bool row_stored) const {
    const uint16_t first = first_row(x);
    const ColumnSteps& steps = kColumnSteps[first_mask(x)];
    const uint32_t reach = steps.delta[7] + (wide_ ? 2u : 0u);
    put_rows(wide_, !wide_ && hi(colour_) != 0, lo(colour_), steps, glyph.seg,
             add_w(glyph.off, mul_lo(wide_ ? 2 : 1, cut_top_)), page_ + first - kVgaWindow, n,
             80u * (n - 1u) + reach + 1u);
    if (!wide_) PlainWord(ss, static_cast<uint16_t>(sp_ - kCallStack)).write_steps(rows_, -1, n);
    const DrawPageRef rec(m_->seg);
    const PlainWord dst(rec.seg(), rec.at(F::dst_row));
    if (row_stored) {
        dst.write_steps(add_w(first, 80), 80, n);
    } else {
        dst.write_steps(first, 80, n + 1);
    }
}

void GlyphCalls::make_polled(CpuRegs* r, uint16_t x, FarPtr glyph) const {
    // The pushes, last argument first, CALL FAR and the routine's frame
    // (BP, ES, DS, SI, DI) in one step where they may be stored so; else
    // the pushes and the return address, the return address and the first
    // two arguments as one piece where they may be stored so, and the frame
    // as the routine stores it.
    const uint16_t s0 = sp_;
    const auto sp = static_cast<uint16_t>(s0 - 14);
    StackWords whole(r->SS, static_cast<uint16_t>(sp - 10), s0);
    const bool framed = store_frame_pieces(whole, r, x, glyph);
    whole.done();
    if (!framed) {
        StackWords stack(r->SS, sp, s0);
        stack.set(static_cast<uint16_t>(s0 - 2), glyph.seg);
        stack.set(static_cast<uint16_t>(s0 - 4), glyph.off);
        stack.set(static_cast<uint16_t>(s0 - 6), colour_);
        const uint64_t piece = word_piece(ret_off_, caller_cs_, x, y_);
        if (!stack.set_pieces(sp, &piece, 1, 0)) {
            stack.set(static_cast<uint16_t>(s0 - 8), y_);
            stack.set(static_cast<uint16_t>(s0 - 10), x);
            stack.far_return(sp, caller_cs_, ret_off_);
        }
        stack.done();
    }
    r->SP = sp;
    const uint16_t cs = r->CS;
    r->CS = seg_rel(m_->seg);

    // The routine: its frame, ES := the page, DS:SI := the glyph, the clip,
    // then the walk with its polls.
    BlitCall c = framed ? BlitCall(r, m_->seg, BlitCall::Stored{}) : BlitCall(r, m_->seg);
    r->ES = static_cast<uint16_t>(page_ >> 4);
    r->DS = glyph.seg;
    r->SI = glyph.off;
    if (start(x, true)) {
        r->SI = add_w(r->SI, mul_lo(wide_ ? 2 : 1, cut_top_));
        // The rows before the one the poll falls in natively (what fits()
        // and begin() looked at holds until the poll), the rest walked.
        const uint32_t fit = poll_edges_free() / kRowEdges;
        const auto ahead = static_cast<uint16_t>(fit < rows_ ? fit : rows_);
        if (ahead) {
            first_rows(r->SS, x, glyph, ahead, true);
            r->SI = add_w(r->SI, mul_lo(wide_ ? 2 : 1, ahead));
        }
        if (ahead < rows_) walk(c, static_cast<uint16_t>(rows_ - ahead), call_rows(*m_, wide_, colour_));
    }
    c.leave();
    r->CS = cs;
    drop_args(r, 10);
}
