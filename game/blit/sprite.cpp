// The two centred sprite blits: blit_sprite (plane passes, colour effect) and
// blit_sprite_silhouette (row by row, one colour). Both place the frame by
// its centre and cut it to the clip window the same way.
#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/arith.h"
#include "game/blit/blit.h"
#include "game/blit/blit_call.h"

namespace {

using F = DrawPage;

// One axis of the placement: the frame's near edge and what the clip window
// cuts off before it and after it (16-bit values, held in full words; a cut
// that is not 0 is one the window makes).
struct Cut {
    uint32_t edge, before, after;
};

Cut cut_of(uint16_t centre, uint16_t size, int16_t lo, int16_t hi) {
    Cut c{sub_w(centre, size >> 1), 0, 0};
    const auto edge = static_cast<uint16_t>(c.edge);
    if (sw(edge) < lo) c.before = sub_w(uw(lo), edge);
    const uint16_t end = add_w(edge, size);
    if (sw(end) > hi) c.after = sub_w(end, uw(hi));
    return c;
}

// The frame centred on (x, y) against the clip window (signed comparisons).
struct Placement {
    Cut x, y;
    uint16_t c0() const { return static_cast<uint16_t>(x.edge + x.before); }  // first drawn column
    uint16_t r0() const { return static_cast<uint16_t>(y.edge + y.before); }  // first drawn row
    uint16_t dst() const { return add_w(mul_lo(r0(), 80), c0() >> 2); }
    // Offset of the first drawn source pixel.
    uint16_t src(const FrameInfo& f) const { return static_cast<uint16_t>(f.pix_off + y.before * f.w + x.before); }
    // The visible width and height: 0 or negative (bit 15) when nothing shows.
    uint16_t cols(const FrameInfo& f) const { return static_cast<uint16_t>(f.w - x.before - x.after); }
    uint16_t rows(const FrameInfo& f) const { return static_cast<uint16_t>(f.h - y.before - y.after); }
};

// The placement without storing anything.
template <class Rec>
Placement placement(const Rec& rec, uint16_t x, uint16_t y, const FrameInfo& f) {
    return Placement{cut_of(x, f.w, rec.get(F::clip_left), rec.get(F::clip_right)),
                     cut_of(y, f.h, rec.get(F::clip_top), rec.get(F::clip_bottom))};
}

// One axis of the placement into the record: its near edge, then the cuts
// the window makes.
template <class Rec>
void store_cut(Rec& rec, const Cut& c, F::s16 edge_f, F::u16 before_f, F::u16 after_f) {
    rec.set(edge_f, sw(static_cast<uint16_t>(c.edge)));
    if (c.before) rec.set(before_f, static_cast<uint16_t>(c.before));
    if (c.after) rec.set(after_f, static_cast<uint16_t>(c.after));
}

// The placement into the record: the four cuts cleared, then the two axes.
template <class Rec>
void store_placement(Rec& rec, const Placement& p) {
    rec.set(F::cut_left, 0);
    rec.set(F::cut_right, 0);
    rec.set(F::cut_top, 0);
    rec.set(F::cut_bottom, 0);
    store_cut(rec, p.x, F::left_x, F::cut_left, F::cut_right);
    store_cut(rec, p.y, F::top_y, F::cut_top, F::cut_bottom);
}

template <class Rec>
Placement place(Rec& rec, uint16_t x, uint16_t y, const FrameInfo& f) {
    const Placement p = placement(rec, x, y, f);
    store_placement(rec, p);
    return p;
}

bool shows(uint16_t n) { return n != 0 && !(n & 0x8000u); }

// The visible width, then the visible height, into vis_cols and vis_rows;
// false (and nothing more stored) at the first that is 0 or negative.
template <class Rec>
bool visible(Rec& rec, const FrameInfo& f, const Placement& p) {
    if (!shows(p.cols(f))) return false;
    rec.set(F::vis_cols, p.cols(f));
    if (!shows(p.rows(f))) return false;
    rec.set(F::vis_rows, p.rows(f));
    return true;
}

// The colour effect of blit_sprite on a non-zero pixel.
inline uint8_t tinted(uint8_t pixel, uint8_t tint) {
    if (tint == 0) return pixel;
    return tint == 100 ? 0xFF : static_cast<uint8_t>(pixel & 0x44);
}

// One row of a plane pass, pixel by pixel: plane_cols columns from src_row
// and dst_row on, four source pixels apart and one target byte apart; then
// src_row and dst_row move on to the next row.
template <class Call>
void sprite_row_walk(Call& c, uint16_t src_seg, const BlitLoops& loops) {
    auto& rec = c.rec;
    uint16_t si = rec.get(F::src_row);
    uint16_t di = rec.get(F::dst_row);
    for (uint16_t col = rec.get(F::plane_cols);;) {
        const uint8_t p = rd8(src_seg, si);
        if (p) c.page.write(di, tinted(p, rec.get(F::tint)));
        si = static_cast<uint16_t>(si + 4);
        ++di;
        --col;
        c.poll(loops.cols);
        if (col == 0) break;
    }
    rec.add(F::src_row, rec.get(F::src_stride));
    rec.add(F::dst_row, 80);
}

// Rows of kCols pixels (a narrow pass, the most common: sprites up to 16
// wide) with the columns of a row written out: put(pixel, target byte) for
// source bytes four apart, rows `stride` apart in the source and 80 apart
// in the target.
template <uint32_t kCols, class Put>
void put_rows(const uint8_t* s, uint16_t stride, uint8_t* d, uint32_t rows, Put put) {
    const auto row = [&]<std::size_t... c>(std::index_sequence<c...>) { (put(s[4 * c], d[c]), ...); };
    for (; rows--; s += stride, d += 80) row(std::make_index_sequence<kCols>{});
}

// put_rows<cols> where cols is kCols .. 4; false (nothing done) for a wider
// pass.
template <uint32_t kCols = 1, class Put>
bool put_narrow(uint32_t cols, const uint8_t* s, uint16_t stride, uint8_t* d, uint32_t rows, Put put) {
    if (cols == kCols) {
        put_rows<kCols>(s, stride, d, rows, put);
        return true;
    }
    if constexpr (kCols < 4) {
        return put_narrow<kCols + 1>(cols, s, stride, d, rows, put);
    } else {
        return false;
    }
}

#if defined(__SSE2__)
// Sixteen pixels at once where the host has the vectors for it.
class PutSixteen {
public:
    explicit PutSixteen(uint8_t tint) : tint_(tint) {}

    static __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i load4(const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    static void store4(uint8_t* p, __m128i v) {
        const int32_t w = _mm_cvtsi128_si32(v);
        std::memcpy(p, &w, 4);
    }
    // Bytes 0, 4, 8 and 12 of a, then of b, c and e.
    static __m128i every_fourth(__m128i a, __m128i b, __m128i c, __m128i e) {
        const __m128i low = _mm_set1_epi32(0xFF);
        return _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)),
                                _mm_packs_epi32(_mm_and_si128(c, low), _mm_and_si128(e, low)));
    }
    // The target bytes `old` with the non-zero pixels of px put in (with
    // the colour effect), those counted.
    __m128i operator()(__m128i px, __m128i old) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i clear = _mm_cmpeq_epi8(px, zero);
        __m128i c = px;
        if (tint_ != 0) c = tint_ == 100 ? _mm_set1_epi8(-1) : _mm_and_si128(px, _mm_set1_epi8(0x44));
        count_ = _mm_add_epi64(count_, _mm_sad_epu8(_mm_andnot_si128(clear, _mm_set1_epi8(1)), zero));
        return _mm_or_si128(_mm_and_si128(clear, old), _mm_andnot_si128(clear, c));
    }
    uint32_t count() const {
        return static_cast<uint32_t>(_mm_cvtsi128_si32(count_) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(count_, count_)));
    }

private:
    uint8_t tint_;
    __m128i count_ = _mm_setzero_si128();
};
#endif

// The stores of a stretch of rows: `cols` source bytes four apart per row,
// rows `stride` apart from offset si of the source segment, into consecutive
// bytes of one plane, rows 80 apart. Gives the number of bytes stored.
template <class Colour>
uint32_t draw_rows(const uint8_t* src, uint16_t si, uint16_t stride, uint8_t* dst, uint32_t rows, uint32_t cols,
                   uint8_t tint, Colour colour) {
    uint32_t writes = 0;
    const auto put = [&](uint8_t pixel, uint8_t& b) {
        if (pixel) {
            b = colour(pixel);
            ++writes;
        }
    };
    const uint32_t last = si + uint32_t{stride} * (rows - 1) + 4 * (cols - 1);
    if (last <= 0xFFFF) {
        const uint8_t* s = src + si;
#if defined(__SSE2__)
        // Sixteen source bytes read for every four pixels: the last three
        // lie past the last pixel, still in ram.
        PutSixteen put16(tint);
        if (static_cast<uint32_t>(src - ram) + last + 3 < kRamSize) {
            if (cols == 4) {  // four rows at once
                for (; rows >= 4; rows -= 4, s += 4 * stride, dst += 4 * 80) {
                    const __m128i px =
                        PutSixteen::every_fourth(PutSixteen::load(s), PutSixteen::load(s + stride),
                                                 PutSixteen::load(s + 2 * stride), PutSixteen::load(s + 3 * stride));
                    const __m128i old = _mm_unpacklo_epi64(
                        _mm_unpacklo_epi32(PutSixteen::load4(dst), PutSixteen::load4(dst + 80)),
                        _mm_unpacklo_epi32(PutSixteen::load4(dst + 160), PutSixteen::load4(dst + 240)));
                    const __m128i out = put16(px, old);
                    PutSixteen::store4(dst, out);
                    PutSixteen::store4(dst + 80, _mm_srli_si128(out, 4));
                    PutSixteen::store4(dst + 160, _mm_srli_si128(out, 8));
                    PutSixteen::store4(dst + 240, _mm_srli_si128(out, 12));
                }
            } else if (cols >= 16) {  // sixteen columns of a row at once
                for (uint32_t row = 0; row < rows; ++row, s += stride, dst += 80) {
                    const uint8_t* p = s;
                    uint8_t* d = dst;
                    uint32_t n = cols;
                    for (; n >= 16; n -= 16, p += 64, d += 16) {
                        const __m128i px = PutSixteen::every_fourth(PutSixteen::load(p), PutSixteen::load(p + 16),
                                                                    PutSixteen::load(p + 32), PutSixteen::load(p + 48));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), put16(px, PutSixteen::load(d)));
                    }
                    for (; n != 0; --n, p += 4, ++d) put(*p, *d);
                }
                rows = 0;
            }
        }
        writes += put16.count();
#else
        static_cast<void>(tint);
#endif
        if (rows != 0 && !put_narrow(cols, s, stride, dst, rows, put)) {
            for (const uint8_t* row = s; rows--; row += stride, dst += 80) {
                const uint8_t* p = row;
                uint8_t* d = dst;
                uint32_t n = cols;
                for (; n >= 4; n -= 4, p += 16, d += 4) {
                    put(p[0], d[0]);
                    put(p[4], d[1]);
                    put(p[8], d[2]);
                    put(p[12], d[3]);
                }
                for (; n != 0; --n, p += 4, ++d) put(*p, *d);
            }
        }
        return writes;
    }
    // The offsets run past the end of the segment and on at its start.
    for (; rows--; si = static_cast<uint16_t>(si + stride), dst += 80) {
        uint16_t s = si;
        for (uint32_t col = 0; col < cols; ++col, s = static_cast<uint16_t>(s + 4)) put(src[s], dst[col]);
    }
    return writes;
}

// Up to `rows` rows of a plane pass in one stretch, as many as nothing can
// come between: no poll falls due at their back edges, the source segment
// lies in ordinary memory, and every target byte lies in the VGA window
// under the plain write state, so that each write is a store into one
// plane. They leave the planes, the record, the write count and the poll
// countdown as the row walk leaves them. Gives the number of rows drawn,
// 0 when the stretch does not apply.
template <class Call>
uint16_t sprite_rows_direct(Call& c, uint16_t src_seg, uint16_t rows) {
    auto& rec = c.rec;
    if (!rt_fast_paths) return 0;
    const uint32_t cols = rec.get(F::plane_cols);
    // Each row takes cols + 1 back edges: its columns and its own.
    const uint32_t n = std::min<uint32_t>(rows, poll_edges_free() / (cols + 1));
    uint8_t* const plane = n ? c.page.direct_plane() : nullptr;
    if (!plane) return 0;

    const uint32_t src_base = lin(src_seg, 0);
    if (src_base < kVgaWindow + 0x10000 && src_base + 0x10000 > kVgaWindow) return 0;
    const uint16_t stride = rec.get(F::src_stride);
    uint16_t si = rec.get(F::src_row);
    uint16_t di = rec.get(F::dst_row);
    const uint32_t first = c.page.base() + di;
    const uint32_t span = 80 * (n - 1) + cols - 1;  // offsets must not wrap on the way
    if ((first & 0x1F0000u) != kVgaWindow || first + span > kVgaWindow + 0xFFFF || di + span > 0xFFFF) {
        return 0;
    }

    const uint8_t* const src = &ram[src_base];
    uint8_t* const dst = plane + (first - kVgaWindow);
    const uint8_t tint = rec.get(F::tint);
    const auto tint_of = [tint](uint8_t p) { return tinted(p, tint); };
    const uint32_t writes = tint == 0 ? draw_rows(src, si, stride, dst, n, cols, tint, [](uint8_t p) { return p; })
                                      : draw_rows(src, si, stride, dst, n, cols, tint, tint_of);
    vga_note_span(&g_vga, first - kVgaWindow, span + 1);
    si = static_cast<uint16_t>(si + n * stride);
    di = static_cast<uint16_t>(di + n * 80);
    // Every row ends by storing src_row and dst_row, two words.
    writes_count(writes + 4 * (n - 1));
    rec.set(F::src_row, si);
    rec.set(F::dst_row, di);
    poll_edges_take(n * (cols + 1));
    return static_cast<uint16_t>(n);
}

// One plane pass: vis_rows rows, in stretches where nothing can come between
// the pixels, row by row around the polls.
// (Call: a BlitCall, or anything with its rec, page and poll.)
template <class Call>
void sprite_pass(Call& c, uint16_t src_seg, const BlitLoops& loops) {
    for (uint16_t row = c.rec.get(F::vis_rows);;) {
        row = static_cast<uint16_t>(row - sprite_rows_direct(c, src_seg, row));
        if (row == 0) break;
        sprite_row_walk(c, src_seg, loops);
        --row;
        c.poll(loops.rows);
        if (row == 0) break;
    }
}

// The bytes of ordinary memory at l .. l + len - 1 against the stack window
// of the last poll: wholly in it, wholly out of it, or across its edge.
enum class Window { In, Out, Across };
Window window_of(uint32_t l, uint32_t len) {
    const uint64_t lo = g_scratch_lo, hi = lo + g_scratch_len;
    if (l >= lo && l + len <= hi) return Window::In;
    if (l + len <= lo || l >= hi) return Window::Out;
    return Window::Across;
}

// kWords words of ordinary memory from l on, held here from one poll to the
// next and stored at once before it (store), their writes and the bytes
// they change counted as the word stores they stand for count them, one
// after the other.
template <uint32_t kWords>
class HeldWords {
public:
    explicit HeldWords(uint32_t l) : l_(l) { load(); }

    uint16_t get(uint32_t i) const { return w_[i]; }
    [[gnu::always_inline]] void set(uint32_t i, uint16_t v) {
        const auto diff = static_cast<uint16_t>(w_[i] ^ v);
        writes_ += 2;
        if (window_ == Window::Across) [[unlikely]] {
            if (static_cast<uint8_t>(diff)) mem_note_change(l_ + 2 * i);
            if (diff > 0xFF) mem_note_change(l_ + 2 * i + 1);
        } else {
            changes_ += (static_cast<uint8_t>(diff) != 0) + (diff > 0xFF);
        }
        w_[i] = v;
    }

    // Into memory, with the counts.
    void store() {
        std::memcpy(&ram[l_], w_, sizeof w_);
        g_mem_writes += writes_;
        (window_ == Window::In ? g_scratch_changes : g_mem_changes) += changes_;
        writes_ = changes_ = 0;
    }
    // From memory, as a poll left it; true where that differs from what was
    // held.
    bool load() {
        const bool changed = std::memcmp(w_, &ram[l_], sizeof w_) != 0;
        std::memcpy(w_, &ram[l_], sizeof w_);
        window_ = window_of(l_, sizeof w_);
        return changed;
    }

private:
    uint32_t l_;
    uint16_t w_[kWords];
    Window window_;
    uint32_t writes_ = 0, changes_ = 0;
};

// The draw page record as the native step of blit_sprite uses it: the
// scratch words (1Eh-39h) held, the other fields read from memory as they
// are.
class HeldPage {
public:
    explicit HeldPage(uint32_t l) : l_(l), w_(l + kFirst) {}

    template <class T>
    T get(Field<DrawPage, T> f) const {
        if (f.off >= kFirst) return static_cast<T>(w_.get(slot(f.off)));
        if constexpr (sizeof(T) == 1) {
            return static_cast<T>(ram[l_ + f.off]);
        } else {
            return static_cast<T>(ram[l_ + f.off] | ram[l_ + f.off + 1] << 8);
        }
    }
    template <class T>
    [[gnu::always_inline]] void set(Field<DrawPage, T> f, std::type_identity_t<T> v) {
        static_assert(sizeof(T) == 2);
        w_.set(slot(f.off), static_cast<uint16_t>(v));
    }
    void add(F::u16 f, uint16_t d) { set(f, static_cast<uint16_t>(get(f) + d)); }
    void store() { w_.store(); }
    bool load() { return w_.load(); }

private:
    static constexpr uint16_t kFirst = 0x1E;
    static uint32_t slot(uint16_t off) { return (off - kFirst) / 2u; }

    uint32_t l_;
    HeldWords<(0x3A - kFirst) / 2> w_;
};

// Plane offsets written straight, noted to the adapter at once: one span
// from the lowest to the highest (a block noted that was not written is
// only looked at again by the presenter).
class NotedSpan {
public:
    void add(uint32_t lo, uint32_t len) {
        lo_ = std::min(lo_, lo);
        hi_ = std::max(hi_, lo + len);
    }
    void note() {
        if (lo_ < hi_) vga_note_span(&g_vga, lo_, hi_ - lo_);
        lo_ = UINT32_MAX;
        hi_ = 0;
    }

private:
    uint32_t lo_ = UINT32_MAX, hi_ = 0;
};

// What a plane pass that runs row by row needs of the call: the registers,
// the record, the drawing page (as read when the call began) and the poll.
struct PassCall {
    CpuRegs* r;
    DrawPageRef rec;
    PageWriter page;
    void poll(uint32_t site) { loop_poll(r, site); }
};

// The draw page record as a plane pass that a poll falls in uses it: the
// held words, or the record in memory from the first poll whose handler
// changed any of the held words (the frame's as well) on.
struct PassRecord {
    HeldPage& held;
    DrawPageRef mem;
    bool live = false;  // in memory

    template <class T>
    T get(Field<DrawPage, T> f) const {
        return live ? mem.get(f) : held.get(f);
    }
    void set(F::u16 f, uint16_t v) {
        if (live) {
            mem.set(f, v);
        } else {
            held.set(f, v);
        }
    }
    void add(F::u16 f, uint16_t d) { set(f, static_cast<uint16_t>(get(f) + d)); }
};

// What a plane pass that a poll falls in needs of the native step: the
// record as above, the drawing page, and the poll, which finds the held
// words stored, the planes noted and the pass count pushed (SP two bytes
// lower), as the entry's own pass leaves them. A handler that changes none
// of the held words (nor the source offsets, so that the pixels read stay
// apart from them) leaves them held.
template <class Out, class In>
struct HeldPassCall {
    CpuRegs* r;
    PassRecord rec;
    PageWriter& page;
    Out& bring_out;
    In& bring_in;

    void poll(uint32_t site) {
        if (rt_poll_countdown-- > 1) return;
        if (!rec.live) bring_out();
        r->SP = static_cast<uint16_t>(r->SP - 2);
        rt_poll_slow(r, site);
        r->SP = static_cast<uint16_t>(r->SP + 2);
        if (!rec.live && bring_in()) rec.live = true;
    }
};

// blit_sprite with its opening, the stores of the record and the stack,
// the map mask writes and every plane pass that nothing can come between
// (no poll falls due before its last row ends, no port trace watches, the
// sequencer index on the map mask and the plain write state for its plane)
// made straight; the record's scratch words are held and stored, with the
// counts of the writes, before anything else can look at them: a plane
// poll that falls due, a pass that a poll falls in (it runs row by row as
// the entry's own) and the return. It applies where the stack, the draw
// page record and the pixels lie in ordinary memory apart from each other,
// the frame shows, and its whole rectangle lies in the VGA window without
// an offset wrapping; false (nothing done) when it does not. It leaves the
// machine as the entry leaves it.
bool sprite_in_one_step(CpuRegs* r, const BlitModule& m) {
    if (!rt_fast_paths || g_io.trace) return false;
    const uint16_t sp = r->SP;
    const uint32_t stack = lin(r->SS, 0);
    const uint32_t rec_lin = lin(seg_rel(m.seg), 0);
    if (stack + 0x10000 > kVgaWindow || rec_lin + 0x10000 > kVgaWindow || sp < 12 || sp > 0xFFF4) return false;
    // The frame opening and the pass count: the 12 bytes below SP.
    const uint32_t frame_lo = stack + sp - 12;
    const auto apart = [](uint32_t a, uint32_t a_len, uint32_t b, uint32_t b_len) {
        return a + a_len <= b || b + b_len <= a;
    };
    if (!apart(frame_lo, 12, rec_lin, 0x3B)) return false;
    uint16_t args[4];
    std::memcpy(args, &ram[stack + sp + 4], sizeof args);
    const uint16_t x = args[0], y = args[1], foff = args[2], fseg = args[3];
    const uint32_t frame_lin = lin(fseg, foff);
    if (foff > 0xFFF5 || frame_lin + 11 > kVgaWindow || !apart(frame_lin, 11, frame_lo, 12)) return false;
    const auto word_at = [](uint32_t l) { return static_cast<uint16_t>(ram[l] | ram[l + 1] << 8); };
    const FrameInfo f{.w = word_at(frame_lin),
                      .h = word_at(frame_lin + 2),
                      .pix_off = word_at(frame_lin + 7),
                      .pix_seg = word_at(frame_lin + 9)};
    // The pixels are read while the record's words and the frame opening
    // are held: they must lie apart from them.
    const uint32_t src_base = lin(f.pix_seg, 0);
    const uint32_t area = uint32_t{f.w} * f.h;
    const bool src_wraps = f.pix_off + area > 0x10000;
    const uint32_t src_lo = src_wraps ? src_base : src_base + f.pix_off;
    const uint32_t src_len = src_wraps ? 0x10000 : area;
    if (!apart(src_lo, src_len, rec_lin, 0x3B) || !apart(src_lo, src_len, frame_lo, 12)) return false;
    HeldPage rec(rec_lin);
    const Placement p = placement(rec, x, y, f);
    const uint16_t vis_cols = p.cols(f), vis_rows = p.rows(f);
    if (!shows(vis_cols) || !shows(vis_rows)) return false;

    const uint16_t c0 = p.c0();
    const uint16_t page_seg = rec.get(F::page_seg);
    const uint32_t page_base = lin(page_seg, 0);
    const bool src_plain = src_base + 0x10000 <= kVgaWindow || src_base >= kVgaWindow + 0x10000;

    // The opening: BP, ES, DS, SI, DI pushed. The frame's words from the
    // bottom: the pass count, DI, SI, DS, ES, BP.
    HeldWords<6> frame(frame_lo);
    frame.set(5, r->BP);
    frame.set(4, r->ES);
    frame.set(3, r->DS);
    frame.set(2, r->SI);
    frame.set(1, r->DI);
    r->BP = static_cast<uint16_t>(sp - 2);
    r->SP = static_cast<uint16_t>(sp - 10);
    store_placement(rec, p);
    rec.set(F::src_stride, f.w);
    visible(rec, f, p);
    rec.set(F::dst_row, p.dst());
    rec.set(F::src_row, p.src(f));
    rec.set(F::rem_cols, rec.get(F::vis_cols) & 3u);
    g_vga.seq_index = SEQ_MAP_MASK;  // OUT 3C4h, 02h
    ++g_vga.write_gen;
    rec.set(F::src_plane, p.src(f));
    rec.set(F::dst_plane, p.dst());

    std::optional<PassCall> by_rows;  // made for the first pass that runs row by row
    std::optional<PageWriter> page;   // made for the first pass that a poll falls in
    NotedSpan noted;
    // Before anything else can look at memory, the planes or the counts.
    const auto bring_out = [&] {
        rec.store();
        frame.store();
        noted.note();
    };
    // After it: true where it changed any of the held words.
    const auto bring_in = [&] {
        const bool changed = rec.load();
        return frame.load() || changed;
    };
    // Whether writes store their bytes unchanged into every plane, as of
    // the adapter's write generation plain_gen (a map mask write leaves it).
    uint32_t plain_gen = g_vga.write_gen;
    bool plain_all = vga_writes_plain(&g_vga, 0x0F);
    uint8_t mask = first_mask(c0);
    for (uint16_t pass = 4;;) {
        const auto cols =
            static_cast<uint16_t>((rec.get(F::vis_cols) >> 2) + (pass + rec.get(F::rem_cols) > 4 ? 1 : 0));
        rec.set(F::plane_cols, cols);
        if (cols == 0) break;
        rec.add(F::src_plane, 1);
        // The pass in one stretch where sprite_rows_direct would draw it so.
        const uint16_t rows = rec.get(F::vis_rows);
        const uint32_t edges = uint32_t{rows} * (cols + 1u);
        const int plane = __builtin_ctz(mask & 0x0Fu);
        const uint16_t di = rec.get(F::dst_row);
        const uint32_t first = page_base + di;
        const uint32_t span = 80u * (rows - 1u) + cols - 1u;
        if (plain_gen != g_vga.write_gen) {
            plain_gen = g_vga.write_gen;
            plain_all = vga_writes_plain(&g_vga, 0x0F);
        }
        const bool native = !g_io.trace && g_vga.seq_index == SEQ_MAP_MASK && rows != 0 && src_plain &&
                            (first & 0x1F0000u) == kVgaWindow && first + span <= kVgaWindow + 0xFFFF &&
                            di + span <= 0xFFFF && (plain_all || vga_writes_plain(&g_vga, 1u << plane));
        if (native) {
            g_vga.seq[SEQ_MAP_MASK] = mask;  // OUT 3C5h, mask
            plain_gen = ++g_vga.write_gen;
            frame.set(0, pass);  // PUSH CX
        }
        if (native && edges <= poll_edges_free()) {
            const uint16_t stride = rec.get(F::src_stride);
            const uint16_t si = rec.get(F::src_row);
            const uint8_t tint = rec.get(F::tint);
            uint8_t* const out = g_vga.planes[plane] + (first - kVgaWindow);
            const uint8_t* const pixels = &ram[src_base];
            const uint32_t drawn =
                tint == 0 ? draw_rows(pixels, si, stride, out, rows, cols, tint, [](uint8_t v) { return v; })
                          : draw_rows(pixels, si, stride, out, rows, cols, tint,
                                      [tint](uint8_t v) { return tinted(v, tint); });
            noted.add(first - kVgaWindow, span + 1);
            // Every row but the last stores src_row and dst_row, two words.
            writes_count(drawn + 4 * (rows - 1u));
            rec.set(F::src_row, static_cast<uint16_t>(si + uint32_t{rows} * stride));
            rec.set(F::dst_row, static_cast<uint16_t>(di + rows * 80u));
            poll_edges_take(edges);
        } else if (native) {
            // A poll falls due in the pass.
            if (!page) page.emplace(page_seg);
            HeldPassCall<decltype(bring_out), decltype(bring_in)> pc{r, PassRecord{rec, DrawPageRef(m.seg)}, *page,
                                                                     bring_out, bring_in};
            sprite_pass(pc, f.pix_seg, m.sprite);
            if (pc.rec.live) bring_in();
            pass = frame.get(0);  // POP CX
        } else {
            bring_out();
            if (!by_rows) by_rows.emplace(PassCall{r, DrawPageRef(m.seg), PageWriter(page_seg)});
            port_out8(kSeqData, mask);
            const Segment ss(r->SS);
            ss.push(r, pass);
            sprite_pass(*by_rows, f.pix_seg, m.sprite);
            pass = ss.pop(r);
            bring_in();
        }
        if (step_mask(mask)) rec.add(F::dst_plane, 1);
        rec.set(F::src_row, rec.get(F::src_plane));
        rec.set(F::dst_row, rec.get(F::dst_plane));
        --pass;
        if (rt_poll_countdown-- <= 1) {  // the plane loop's poll, when it falls due
            bring_out();
            rt_poll_slow(r, m.sprite_planes);
            bring_in();
        }
        if (pass == 0) break;
    }
    bring_out();
    // The closing: DI, SI, DS and ES popped, SP from BP, BP popped, RETF.
    uint16_t saved[5];
    std::memcpy(saved, &ram[stack + r->SP], sizeof saved);
    r->DI = saved[0];
    r->SI = saved[1];
    r->DS = saved[2];
    r->ES = saved[3];
    const uint16_t bp = r->BP;
    r->BP = word_at(stack + bp);
    r->SP = static_cast<uint16_t>(bp + 2 + 4);
    return true;
}

}  // namespace

void blit_sprite(CpuRegs* r, const BlitModule& m) {
    if (sprite_in_one_step(r, m)) return;
    BlitCall c(r, m);
    const DrawPageRef& rec = c.rec;
    const FrameInfo f = c.frame_arg(2);
    const Placement p = place(rec, c.arg(0), c.arg(1), f);
    rec.set(F::src_stride, f.w);
    if (!visible(rec, f, p)) return c.leave();

    rec.set(F::dst_row, p.dst());
    rec.set(F::src_row, p.src(f));
    rec.set(F::rem_cols, rec.get(F::vis_cols) & 3u);
    c.select_map_mask();
    uint8_t mask = first_mask(p.c0());
    rec.set(F::src_plane, p.src(f));
    rec.set(F::dst_plane, p.dst());

    // Pass k draws the visible columns k, k + 4, k + 8...: the first
    // rem_cols passes one column more than the others.
    for (uint16_t pass = 4;;) {
        const uint16_t cols =
            static_cast<uint16_t>((rec.get(F::vis_cols) >> 2) + (pass + rec.get(F::rem_cols) > 4 ? 1 : 0));
        rec.set(F::plane_cols, cols);
        if (cols == 0) break;  // no later pass has a column either
        rec.add(F::src_plane, 1);
        c.set_mask(mask);
        c.stack.push(r, pass);  // the pass count waits on the stack while CX counts
        sprite_pass(c, f.pix_seg, m.sprite);
        pass = c.stack.pop(r);
        if (step_mask(mask)) rec.add(F::dst_plane, 1);
        rec.set(F::src_row, rec.get(F::src_plane));
        rec.set(F::dst_row, rec.get(F::dst_plane));
        --pass;
        c.poll(m.sprite_planes);
        if (pass == 0) break;
    }
    c.leave();
}

void blit_sprite_silhouette(CpuRegs* r, const BlitModule& m) {
    BlitCall c(r, m);
    const DrawPageRef& rec = c.rec;
    const FrameInfo f = c.frame_arg(2);
    const Placement p = place(rec, c.arg(0), c.arg(1), f);
    rec.set(F::dst_row, p.dst());
    if (!visible(rec, f, p)) return c.leave();

    rec.add(F::cut_right, rec.get(F::cut_left));  // the source skip after each row
    c.select_map_mask();
    rec.set(F::row_plane_mask, first_mask(p.c0()));
    RunSource src(rec, f.pix_seg, p.src(f), true);
    walk_rows(
        c, rec.get(F::vis_rows), src,
        [](Painter& p, uint8_t pixel, uint16_t off, uint8_t mask) {
            if (pixel) p.put(off, mask, p.call().rec.get(F::tint));
        },
        m.silhouette);
    c.leave();
}
