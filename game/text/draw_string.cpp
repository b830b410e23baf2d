// txt_draw_string: the walk over the string and, inline in it, the
// composition of a Johab syllable from its jamo glyphs.
#include <cstring>

#include "core/arith.h"
#include "core/frame.h"
#include "core/dispatch.h"
#include "core/segment.h"
#include "dos/crt_shims.h"
#include "game/gfx/gfx.h"
#include "game/gfx/stack_words.h"  // byte_flags, flags_count
#include "game/text/compose.h"
#include "game/text/text.h"

namespace {

// Locals below BP.
constexpr uint16_t kSavedSi = 2;     // SI while a merge loop counts with it
constexpr uint16_t kMergeEnd = 4;    // the merge counter's end value
constexpr uint16_t kIndex = 8;       // the index before every length test; the source segment
constexpr uint16_t kSourceOff = 10;  // the initial glyph's source offset

constexpr uint16_t kGlyphBytes = 32;

// Argument words.
constexpr int kArgX = 0, kArgY = 1, kArgColour = 2, kArgString = 3, kArgPage = 5;

bool below_window(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// The glyph ORed into the cell where the two do not overlap; gives the bytes
// that changed.
uint32_t or_apart(uint8_t* __restrict cell, const uint8_t* __restrict glyph) {
    uint64_t changed = 0;  // byte flags
    for (uint16_t n = 0; n < kGlyphBytes; n += 8) {
        uint64_t was, more;
        std::memcpy(&was, cell + n, 8);
        std::memcpy(&more, glyph + n, 8);
        changed += byte_flags(more & ~was);
        was |= more;
        std::memcpy(cell + n, &was, 8);
    }
    return flags_count(changed);
}

// Whether a call may be made in one step: nothing watches the calls.
bool calls_unwatched() { return rt_fast_paths && !rt_call_hook && !rt_call_log && !rt_call_count; }

// The runtime's entry at off when it is `shim`, the native routine that
// does all the call does; null when not (or with the fast paths off).
Routine direct_crt(const StringCopy& k, uint16_t off, Routine shim) {
    return rt_fast_paths && far_lookup(seg_rel(k.calls.crt.seg), off) == shim ? shim : nullptr;
}

// The program's own blitter entry at the copy's glyph blit `entry`, when
// calls to it may be made in one step; null when not.
const GlyphModule* direct_glyph(const StringCopy& k, uint16_t entry) {
    if (!rt_fast_paths) return nullptr;
    return gfx_glyph_module(far_lookup(seg_rel(k.calls.gfx_seg), entry), entry);
}

// Where the loop's passes in one step find what they read once and what
// they store: the words that place it all (a word that cannot be read
// without a side effect stands as FFFFh, and the verdict for it is no).
// Passes of two calls with the same words read and store the same bytes.
struct PassPlaces {
    const StringCopy* copy = nullptr;
    const GlyphModule *bytes_blit, *cells_blit;  // the blits called in one step, null: none
    bool shims;                                  // _fmemset and _fmemmove are the shims
    uint16_t load_seg, ds, ss, sp, bp, string_off, string_seg, len;
    uint16_t font_word, code_word_seg, code_byte_seg, merge_seg, set_seg[3], set_read_seg[3];
    FarPtr code_word, code_byte;
    bool operator==(const PassPlaces&) const = default;
};
// The places last looked at, and whether single bytes and syllables may be
// drawn in one step there.
struct PassVerdict {
    PassPlaces at;
    bool bytes = false, cells = false;
    SyllablePlaces syllables;  // where syllables are composed in one step
};
PassVerdict g_passes;

// The word at seg:off where reading it has no side effect, else FFFFh.
uint16_t plain_word(uint16_t seg, uint16_t off) {
    if (!below_window(seg) || off == 0xFFFF) return 0xFFFF;
    const uint32_t l = lin(seg, off);
    return static_cast<uint16_t>(ram[l] | ram[l + 1] << 8);
}
[[gnu::always_inline]] inline FarPtr plain_far(uint16_t seg, uint16_t off) {
    return FarPtr{plain_word(seg, off),
                  off <= 0xFFFC ? plain_word(seg, static_cast<uint16_t>(off + 2)) : uint16_t{0xFFFF}};
}

// A stack word that the loop's passes store at every pass (the index
// local, the x argument), in ordinary memory at l: where both its bytes lie
// on one side of the stack the last poll saw (which passes in one step do
// not move), the count its changes go to; else null.
uint32_t* word_side(uint32_t l) {
    const uint32_t s = l - g_scratch_lo;
    const bool first = s < g_scratch_len, second = s + 1 < g_scratch_len;
    if (first != second) return nullptr;
    return first ? &g_scratch_changes : &g_mem_changes;
}
// v stored into such a word at p, as the access rule stores it: two writes,
// a change for each byte that changes.
[[gnu::always_inline]] inline void store_word(uint8_t* p, uint32_t* side, uint16_t v) {
    g_mem_writes += 2;
    const auto d = static_cast<uint16_t>((p[0] | p[1] << 8) ^ v);
    *side += (static_cast<uint8_t>(d) != 0) + (d > 0xFF);
    p[0] = lo(v);
    p[1] = hi(v);
}

class Walk {
public:
    Walk(CpuRegs* r, const StringCopy& k)
        : f(r, 10, {Saved::SI, Saved::DI}),
          k(k),
          dg(r->DS),
          far_data(seg_rel(k.far_data)),
          at(code_addr(k.seg, k.entry)),
          fstrlen_direct(rt_fast_paths && far_lookup(seg_rel(k.calls.crt.seg), k.calls.crt.fstrlen) == &s_fstrlen),
          glyph16(direct_glyph(k, GFX_PUT_GLYPH16)),
          glyph8x16(direct_glyph(k, GFX_PUT_GLYPH8X16)),
          fmemset(direct_crt(k, k.calls.crt.fmemset, &s_fmemset)),
          fmemmove(direct_crt(k, k.calls.crt.fmemmove, &s_fmemmove)) {}

    void run();

private:
    CpuRegs* r() const { return f.r; }
    // PUSH, and argument word i, as the frame's.
    [[gnu::always_inline]] void push(uint16_t v) const {
        f.r->SP = static_cast<uint16_t>(f.r->SP - 2);
        f.stack.wr16(f.r->SP, v);
    }
    [[gnu::always_inline]] uint16_t arg(int i) const { return f.stack.rd16(f.arg_at(i)); }
    [[gnu::always_inline]] FarPtr arg_far(int i) const { return FarPtr{arg(i), arg(i + 1)}; }
    [[gnu::always_inline]] void set_arg(int i, uint16_t v) const { f.stack.wr16(f.arg_at(i), v); }
    void drop(uint16_t bytes) const { drop_args(f.r, bytes); }
    void call(uint16_t seg, uint16_t off, uint16_t ret) const { call_far(f.r, nullptr, seg, off, k.seg, ret); }
    void call_crt(uint16_t off, uint16_t ret) const { call(k.calls.crt.seg, off, ret); }
    // CALL FAR to a runtime entry whose routine is `shim` (null: not known):
    // where nothing watches the calls, the return address stored and the
    // shim run without the dispatcher's look-up.
    void call_crt(Routine shim, uint16_t off, uint16_t ret) const {
        const uint32_t l = far_return_at(f.r);
        if (shim && calls_unwatched() && far_return_in_ram(f.r, l)) {
            f.r->SP = static_cast<uint16_t>(f.r->SP - 4);
            store_far_return(l, seg_rel(k.seg), ret);
            shim(f.r);
            return;
        }
        call_crt(off, ret);
    }

    // _fstrlen of the string argument: AX. Where the runtime's entry is the
    // shim and nothing watches the call, the call's stack effects and the
    // shim's AX in one step; `known` (when not -1) is the length the passes
    // in one step measured, nothing having stored into the string since.
    uint16_t length(uint16_t ret, int32_t known = -1) const {
        const FarPtr s = arg_far(kArgString);
        const uint16_t sp = f.r->SP;
        const uint32_t l8 = lin(f.r->SS, static_cast<uint16_t>(sp - 8));
        if (fstrlen_direct && sp >= 8 && l8 + 8 <= kVgaWindow && calls_unwatched()) {
            store_call_words(l8, s, ret);
            f.r->AX = known >= 0 ? static_cast<uint16_t>(known) : crt_fstrlen(s.seg, s.off);
            return f.r->AX;
        }
        push(s.seg);
        push(s.off);
        const uint32_t l = far_return_at(f.r);
        if (fstrlen_direct && calls_unwatched() && far_return_in_ram(f.r, l)) {
            store_far_return(l, seg_rel(k.seg), ret);
            f.r->AX = known >= 0 ? static_cast<uint16_t>(known) : crt_fstrlen(s.seg, s.off);
        } else {
            call_crt(k.calls.crt.fstrlen, ret);
        }
        drop(4);
        return f.r->AX;
    }
    // The eight stack bytes at l (ordinary memory, the offset not wrapping)
    // that the two pushes of s and the CALL FAR to ret store, at once: the
    // same values, writes and changes (each byte of the pushed words, one
    // for the return address) as the stores one by one.
    [[gnu::always_inline]] void store_call_words(uint32_t l, FarPtr s, uint16_t ret) const {
        const uint64_t v =
            uint64_t{ret} | uint64_t{seg_rel(k.seg)} << 16 | uint64_t{s.off} << 32 | uint64_t{s.seg} << 48;
        uint64_t was;
        std::memcpy(&was, &ram[l], 8);
        const uint64_t diff = was ^ v;
        g_mem_writes += 8;
        bool outside = false;
        if (diff != 0 && scratch_side(l, 8, &outside)) {
            (outside ? g_mem_changes : g_scratch_changes) +=
                (static_cast<uint32_t>(diff) != 0) + flags_count(byte_flags(diff >> 32));
        } else if (diff != 0) {
            if (static_cast<uint32_t>(diff) != 0) mem_note_change(l);
            for (uint32_t i = 4; i < 8; ++i) {
                if ((diff >> 8 * i & 0xFFu) != 0) mem_note_change(l + i);
            }
        }
        std::memcpy(&ram[l], &v, 8);
    }
    // A glyph blit of the page: CALL FAR with the five argument words,
    // in one step where it may be made so.
    void put_glyph(const GlyphModule* direct, uint16_t entry, uint16_t ret, const uint16_t (&args)[5]) const {
        if (direct && calls_unwatched() && gfx_put_glyph_call(f.r, *direct, entry, seg_rel(k.seg), ret, args)) return;
        for (int i = 4; i >= 0; --i) push(args[i]);
        if (!direct || !gfx_put_glyph_enter(f.r, *direct, entry, seg_rel(k.seg), ret))
            call(k.calls.gfx_seg, entry, ret);
        drop(10);
    }

    // The far pointer in a far variable (ES:BX as the code loads it).
    FarPtr far_var(const FarVar& v) const {
        const Segment vars(word(v.seg_word));
        const FarPtr p{vars.rd16(v.off), vars.rd16(add_w(v.off, 2))};
        f.r->ES = p.seg;
        f.r->BX = p.off;
        return p;
    }
    // The code word, read again through the code-word pointer at every use.
    uint16_t code() const {
        const FarPtr p = far_var(k.code_word);
        return rd16(p.seg, p.off);
    }
    uint16_t final_code() const {
        const FarPtr p = far_var(k.code_word);
        return rd8(p.seg, p.off) & 0x1Fu;
    }
    uint16_t medial_code() const { return (code() >> 5) & 0x1Fu; }
    uint16_t initial_code() const { return (code() >> 10) & 0x1Fu; }

    void write_set(const SetByte& b, uint8_t v) const { wr8(word(b.write_word), b.off, v); }
    uint8_t read_set(const SetByte& b) const { return rd8(word(b.read_word), b.off); }
    // A word and a byte of DGROUP, read as RecordRef reads them.
    [[gnu::always_inline]] uint16_t word(DataGroup::u16 w) const { return dg.memory().rd16(dg.at(w)); }
    [[gnu::always_inline]] uint8_t byte(DataGroup::u8 b) const { return dg.memory().rd8(dg.at(b)); }

    void store_code_byte(uint16_t block_off, uint8_t v) const {
        const FarPtr p = far_var(k.code_byte);
        wr8(p.seg, add_w(p.off, block_off), v);
    }

    bool line_mode() const { return k.page_flag && lo(arg(kArgPage)) == 0; }
    uint16_t native_passes(uint16_t i, int32_t* len) const;
    uint16_t passes_to_poll(uint16_t i, bool* again, int32_t* len) const;
    bool may_pass(const PassPlaces& at, bool cells) const;
    void compose() const;
    void choose_sets() const;
    void merge(const JamoClass& c, uint16_t code, uint32_t poll) const;
    void merge_from(const JamoClass& c, uint16_t from, uint32_t poll) const;
    bool merge_fast(const JamoClass& c, uint16_t from) const;
    void compose_rest(Composed done) const;
    [[gnu::noinline]] void compose_cell(uint16_t code, Composed done) const;
    [[gnu::noinline]] uint16_t cell_pass_end(uint16_t i) const;
    void draw_cell() const;
    void draw_byte(uint8_t c) const;
    uint16_t polled_call(const GlyphCalls& calls, uint16_t x, FarPtr glyph, uint16_t width, uint16_t i) const;
    uint16_t pass_end(uint16_t width, uint16_t i) const;

    CFrame f;
    const StringCopy& k;
    const DataRef dg;
    const uint16_t far_data;  // absolute
    const uint32_t at;        // the routine's address: poll ids are at + ordinal
    // The callees that may be called in one step (false or null: none).
    const bool fstrlen_direct;
    const GlyphModule* const glyph16;
    const GlyphModule* const glyph8x16;
    const Routine fmemset, fmemmove;
};

void Walk::run() {
    uint16_t i = 0;
    for (;;) {
        int32_t known = -1;
        i = native_passes(i, &known);
        f.r->SI = i;
        f.set_local(kIndex, i);
        const uint16_t len = length(k.ret.fstrlen, known);
        f.r->CX = f.local(kIndex);
        sub16(flags_of(f.r), f.r->CX, len, 0);
        if (f.r->CX >= len) break;

        const FarPtr s = arg_far(kArgString);
        const uint8_t c = rd8(s.seg, add_w(s.off, i));
        if (c >= 0x80) {
            store_code_byte(1, rd8(s.seg, add_w(s.off, i)));
            ++i;
            f.r->SI = i;
            store_code_byte(0, rd8(s.seg, add_w(s.off, i)));
            compose();
            draw_cell();
            i = pass_end(16, i);
        } else {
            draw_byte(c);
            i = pass_end(8, i);
        }
    }
    f.leave();
}

// The loop's passes from index i on, each in one step where nothing can
// come between its stores: nothing watches the calls, the runtime's entries
// are the shims and the blits the program's own, no poll falls due before
// the pass's back edge, and what the passes read once lies apart from every
// byte they store. Every pass stores what the routine-by-routine pass
// stores, in its order, and leaves the registers as it leaves them. Gives
// the index reached, and in *len the string's length where the last of
// them measured it (-1 where not).
uint16_t Walk::native_passes(uint16_t i, int32_t* len) const {
    bool again = true;
    while (again) i = passes_to_poll(i, &again, len);
    return i;
}

// The passes from index i on up to one that a poll falls in, which is made
// to its end and sets *again: after it nothing read once holds. A single
// byte's glyph call that the poll falls in is made as the routine makes it;
// so is a syllable's after its composition in one step where the poll falls
// in the call; where it falls in the composition, the syllable is composed
// in one step up to the poll where it may be, the poll and what follows step
// by step.
// *len: the string's length where it was measured (the passes store
// nothing into the string), else -1.
uint16_t Walk::passes_to_poll(uint16_t i, bool* again, int32_t* len_out) const {
    *again = false;
    *len_out = -1;
    CpuRegs* const r = f.r;
    if (!fstrlen_direct || !calls_unwatched() || line_mode() || !below_window(r->SS) || !below_window(dg.seg())) {
        return i;
    }
    const FarPtr s = arg_far(kArgString);
    if (!below_window(s.seg) || ram[lin(s.seg, add_w(s.off, i))] == 0) return i;
    const uint16_t sp = r->SP, bp = r->BP;
    const uint16_t args_end = k.page_flag ? 18 : 16;
    if (sp < 26 || bp < sp || bp > 0xFFFF - args_end) return i;
    const uint16_t len = crt_fstrlen(s.seg, s.off);
    *len_out = len;
    if (i >= len || uint32_t{s.off} + len >= 0x10000) return i;

    const auto plain = [this](DataGroup::u16 w) { return plain_word(dg.seg(), dg.at(w)); };
    const uint16_t code_word_seg = plain(k.code_word.seg_word), code_byte_seg = plain(k.code_byte.seg_word);
    const PassPlaces at{
        .copy = &k,
        .bytes_blit = glyph8x16,
        .cells_blit = glyph16,
        .shims = fmemset && fmemmove,
        .load_seg = g_load_seg,
        .ds = dg.seg(),
        .ss = r->SS,
        .sp = sp,
        .bp = bp,
        .string_off = s.off,
        .string_seg = s.seg,
        .len = len,
        .font_word = plain(k.font16.seg_word),
        .code_word_seg = code_word_seg,
        .code_byte_seg = code_byte_seg,
        .merge_seg = plain(k.merge_cell.seg_word),
        .set_seg = {plain(k.initial.set.write_word), plain(k.medial.set.write_word), plain(k.final.set.write_word)},
        .set_read_seg = {plain(k.initial.set.read_word), plain(k.medial.set.read_word), plain(k.final.set.read_word)},
        .code_word = plain_far(code_word_seg, k.code_word.off),
        .code_byte = plain_far(code_byte_seg, k.code_byte.off)};
    if (!(g_passes.at == at)) {
        g_passes = PassVerdict{at, may_pass(at, false), may_pass(at, true), SyllablePlaces{}};
        if (g_passes.cells) {
            g_passes.syllables = syllable_places(
                k, SyllableWords{.ds = at.ds,
                                 .ss = at.ss,
                                 .sp = sp,
                                 .bp = bp,
                                 .set_write = {at.set_seg[0], at.set_seg[1], at.set_seg[2]},
                                 .set_read = {at.set_read_seg[0], at.set_read_seg[1], at.set_read_seg[2]},
                                 .merge_seg = at.merge_seg,
                                 .code_byte = at.code_byte,
                                 .code_word = at.code_word});
        }
    }

    const uint16_t y = arg(kArgY), colour = arg(kArgColour), cs = seg_rel(k.seg);
    GlyphCalls bytes, cells;
    // The glyph calls of each kind begun at the first pass that makes one.
    int bytes_state = g_passes.bytes ? 0 : -1;  // 0: not begun yet, 1: may be drawn so
    int cells_state = g_passes.cells ? 0 : -1;
    if (bytes_state < 0 && cells_state < 0) return i;
    const FarPtr font = bytes_state == 0 ? plain_far(at.font_word, k.font16.off) : FarPtr{};

    const uint8_t* const str = &ram[lin(s.seg, s.off)];
    const uint32_t fstrlen_words = lin(r->SS, 0) + sp - 8u;
    const FarPtr cell{k.cell, far_data};
    uint16_t x = arg(kArgX);
    uint8_t* const index_word = &ram[lin(r->SS, f.local_at(kIndex))];
    uint8_t* const x_word = &ram[lin(r->SS, f.arg_at(kArgX))];
    uint32_t* const index_side = word_side(static_cast<uint32_t>(index_word - ram));
    uint32_t* const x_side = word_side(static_cast<uint32_t>(x_word - ram));
    // A pass's start: SI and the index local := the pass's index, and the
    // words of the loop test's _fstrlen call stored as the call stores them.
    const auto enter_pass = [&](uint16_t at) {
        r->SI = at;
        if (index_side) {
            store_word(index_word, index_side, at);
        } else {
            f.set_local(kIndex, at);
        }
        store_call_words(fstrlen_words, s, k.ret.fstrlen);
    };
    uint16_t tested = i;  // the index of a byte pass's loop test not made yet
    bool test_due = false;
    while (i < len) {
        const uint8_t c = str[i];
        if (c < 0x80) {
            const uint16_t d = shl_w(sub_w(c, 0x20), 4);
            const FarPtr glyph{add_w(font.off, d), font.seg};
            if (bytes_state == 0) {
                bytes_state = bytes.begin(r, *glyph8x16, GFX_PUT_GLYPH8X16, cs, k.ret.glyph8x16, y, colour) ? 1 : -1;
            }
            if (bytes_state < 0 || !bytes.fits(r, x, glyph)) break;
            const bool polled = poll_edges_free() < bytes.edges() + 1;
            enter_pass(i);
            if (polled) {
                r->CX = i;
                sub16(flags_of(r), r->CX, len, 0);
            }
            r->AX = d;
            r->ES = font.seg;
            r->BX = font.off;
            if (polled) {
                *again = true;
                return polled_call(bytes, x, glyph, 8, i);
            }
            bytes.make(r, x, glyph);
            x = add_w(x, 8);
            test_due = true;
            tested = i;
        } else {
            const auto code = static_cast<uint16_t>(c << 8 | str[i + 1]);
            if (cells_state == 0) {
                cells_state = cells.begin(r, *glyph16, GFX_PUT_GLYPH16, cs, k.ret.glyph16, y, colour) ? 1 : -1;
            }
            // The blit in one step where no poll falls due in the
            // composition (made as the routine makes it where one falls in
            // the blit); else the composition up to the poll where it may be.
            const uint32_t edges = compose_edges(code);
            const bool blit = cells_state > 0 && poll_edges_free() >= edges && cells.fits(r, x, cell);
            if (!blit && !g_passes.syllables.ok) break;
            const bool polled = blit && poll_edges_free() < edges + cells.edges() + 1;
            enter_pass(i);
            r->AX = len;
            const uint16_t first = i;
            ++i;
            r->SI = i;
            // The loop test, which neither a composition in one step nor the
            // blit reads or changes, made now only where the pass is not
            // made in one step to its end.
            const Composed done = g_passes.syllables.ok ? compose_syllable(r, k, g_passes.syllables, code) : Composed{};
            test_due = blit && !polled && done.kind == Composed::kAll;
            tested = first;
            if (!test_due) {
                r->CX = first;
                sub16(flags_of(r), r->CX, len, 0);
                if (done.kind != Composed::kAll) compose_cell(code, done);
            }
            if (!blit) {
                *again = true;
                return cell_pass_end(i);
            }
            if (polled) {
                *again = true;
                return polled_call(cells, x, cell, 16, i);
            }
            cells.make(r, x, cell);
            x = add_w(x, 16);
        }
        if (x_side) {
            store_word(x_word, x_side, x);
        } else {
            set_arg(kArgX, x);
        }
        ++i;
        r->SI = i;
        poll_edges_take(1);
    }
    if (test_due) {
        r->CX = tested;
        sub16(flags_of(r), r->CX, len, 0);
    }
    return i;
}

// Whether passes over single bytes (cells: syllables, and single bytes with
// them) may be made in one step at the places `at`: the stores of such
// passes lie apart from what they read once. A pass stores the stack from
// the calls' words up to BP, the x argument (which it keeps), the blitter's
// record (which the glyph calls alone store, apart from what they read in
// it); it reads once the other arguments, the string with its zero and the
// 8x16 font pointer. A syllable's pass also stores the code block (which it
// reads back), the set bytes and the cell as both compositions reach it,
// placed by words and pointers that it reads once.
bool Walk::may_pass(const PassPlaces& at, bool cells) const {
    if (!glyph8x16 && !cells) return false;
    const GlyphModule* const blits = cells ? glyph16 : glyph8x16;
    if (!blits || (cells && (!fmemset || !fmemmove || (glyph8x16 && glyph8x16->seg != blits->seg)))) return false;
    Spans stores, reads;
    const uint32_t ss = lin(at.ss, 0);
    stores.add(ss + at.sp - 26, uint32_t{at.bp} - at.sp + 26u);
    const Span x_slot{ss + at.bp + 6, ss + at.bp + 8};
    const uint32_t rec = GlyphCalls::record_lo(*blits);
    const Span record{rec, rec + GlyphCalls::kRecordBytes};
    reads.add(ss + at.bp + 8, (k.page_flag ? 18u : 16u) - 8u);
    reads.add(lin(at.string_seg, at.string_off), at.len + 1u);
    const bool font = glyph8x16 && below_window(at.font_word) && k.font16.off <= 0xFFFC;
    if (font) {
        reads.add(lin(at.ds, dg.at(k.font16.seg_word)), 2);
        reads.add(lin(at.font_word, k.font16.off), 4);
    } else if (!cells) {
        return false;
    }
    if (cells) {
        const uint32_t code_at = lin(at.code_byte.seg, at.code_byte.off);
        if (!below_window(at.code_word_seg) || !below_window(at.code_byte_seg) || !below_window(at.merge_seg) ||
            !below_window(far_data) || k.code_word.off > 0xFFFC || k.code_byte.off > 0xFFFC ||
            k.cell > 0x10000 - kGlyphBytes || k.merge_cell.off > 0x10000 - kGlyphBytes ||
            !below_window(at.code_byte.seg) || at.code_byte.off == 0xFFFF ||
            code_at != lin(at.code_word.seg, at.code_word.off)) {
            return false;
        }
        for (const DataGroup::u16 w : {k.code_word.seg_word, k.code_byte.seg_word, k.merge_cell.seg_word,
                                       k.initial.set.write_word, k.medial.set.write_word, k.final.set.write_word}) {
            reads.add(lin(at.ds, dg.at(w)), 2);
        }
        reads.add(lin(at.code_word_seg, k.code_word.off), 4);
        reads.add(lin(at.code_byte_seg, k.code_byte.off), 4);
        const JamoClass* const classes[3] = {&k.initial, &k.medial, &k.final};
        for (int c = 0; c < 3; ++c) {
            if (!below_window(at.set_seg[c])) return false;
            stores.add(lin(at.set_seg[c], classes[c]->set.off), 1);
        }
        stores.add(lin(far_data, k.cell), kGlyphBytes);
        stores.add(lin(at.merge_seg, k.merge_cell.off), kGlyphBytes);
        // The code block, stored by a pass before its composition reads
        // it, lies apart from every other store.
        if (!stores.apart_from(Span{code_at, code_at + 2})) return false;
        stores.add(code_at, 2);
    }
    return stores.apart_from(reads) && stores.apart_from(x_slot) && stores.apart_from(record) &&
           reads.apart_from(x_slot) && reads.apart_from(record) && x_slot.apart(record);
}

// The set bytes from the medial code and the presence of a final consonant.
void Walk::choose_sets() const {
    write_set(k.medial.set, final_code() == kNoFinal ? 0 : 1);

    const uint16_t m = medial_code();
    if (sub_w(m, 2) <= 27) {
        loop_poll(f.r, at + TXT_POLL_MEDIAL_DISPATCH);
        const int set = initial_set(m, final_code() == kNoFinal);
        if (set >= 0) write_set(k.initial.set, static_cast<uint8_t>(set));
    }

    if (final_code() != kNoFinal) {
        const uint8_t set = final_set(medial_code());
        loop_poll(f.r, at + TXT_POLL_FINAL_SET);
        write_set(k.final.set, set);
    }
}

// The glyph cell from the code word in the code block.
void Walk::compose() const {
    choose_sets();

    const uint16_t initial = initial_code();
    push(kGlyphBytes);
    if (initial == kNoInitial) {
        push(0);
        push(far_data);
        push(k.cell);
        call_crt(fmemset, k.calls.crt.fmemset, k.ret.fmemset);
        drop(8);
    } else {
        const uint16_t base = add_w(k.initial.array, mul_lo(read_set(k.initial.set), k.initial.set_size));
        f.set_local(kSourceOff, base);
        f.set_local(kIndex, far_data);
        const uint16_t glyph = byte(k.initial.codes[initial_code()]);
        const uint16_t src = add_w(f.local(kSourceOff), shl_w(glyph, 5));
        push(f.local(kIndex));
        push(src);
        push(far_data);
        push(k.cell);
        call_crt(fmemmove, k.calls.crt.fmemmove, k.ret.fmemmove);
        drop(10);
    }

    const uint16_t m = medial_code();
    if (m != kNoMedial) merge(k.medial, m, at + TXT_POLL_MEDIAL_MERGE);
    const uint16_t fc = final_code();
    if (fc != kNoFinal) merge(k.final, fc, at + TXT_POLL_FINAL_MERGE);
}

// The rest of a pass's composition of the syllable `code` after
// compose_syllable went as far as `done` (SI at the code's second byte).
void Walk::compose_cell(uint16_t code, Composed done) const {
    if (done.kind == Composed::kNothing) {
        store_code_byte(1, static_cast<uint8_t>(code >> 8));
        store_code_byte(0, static_cast<uint8_t>(code));
        compose();
    } else if (done.kind != Composed::kAll) {
        compose_rest(done);
    }
}

// The end of a syllable's pass step by step, from the cell's blit on (i at
// the code's second byte); gives the next index.
uint16_t Walk::cell_pass_end(uint16_t i) const {
    draw_cell();
    return pass_end(16, i);
}

// The rest of a composition that compose_syllable made up to a merge's back
// edge whose poll falls due: the poll, the merge's other bytes, the final
// merge after the medial one.
void Walk::compose_rest(Composed done) const {
    const bool medial = done.kind == Composed::kMedialMerge;
    const uint32_t poll = at + (medial ? TXT_POLL_MEDIAL_MERGE : TXT_POLL_FINAL_MERGE);
    loop_poll(f.r, poll);
    merge_from(medial ? k.medial : k.final, static_cast<uint16_t>(done.last + 1), poll);
    if (!medial) return;
    const uint16_t fc = final_code();
    if (fc != kNoFinal) merge(k.final, fc, at + TXT_POLL_FINAL_MERGE);
}

// The glyph of `code` in the class's current set ORed into the cell, byte by
// byte; the set byte is read again for every byte.
void Walk::merge(const JamoClass& c, uint16_t code, uint32_t poll) const {
    f.r->DI = shl_w(byte(c.codes[code]), 5);
    f.set_local(kSavedSi, f.r->SI);
    merge_from(c, 0, poll);
}

// A merge's bytes from `from` on (the back edge before it taken) and its end.
void Walk::merge_from(const JamoClass& c, uint16_t from, uint32_t poll) const {
    CpuRegs* const r = f.r;
    const Segment glyphs(far_data);
    if (merge_fast(c, from)) {
        f.set_local(kMergeEnd, kGlyphBytes);
        r->SI = f.local(kSavedSi);
        return;
    }
    for (uint16_t n = from;;) {
        r->SI = n;
        const uint8_t set = Segment(word(c.set.read_word)).rd8(c.set.off);
        const uint16_t src = add_w(add_w(add_w(c.array, mul_lo(set, c.set_size)), r->DI), n);
        const Segment cell(word(k.merge_cell.seg_word));
        const uint16_t dst = add_w(k.merge_cell.off, n);
        r->ES = cell.seg();
        cell.wr8(dst, static_cast<uint8_t>(cell.rd8(dst) | glyphs.rd8(src)));
        ++n;
        if (sw(n) >= sw(kGlyphBytes)) break;
        loop_poll(r, poll);
    }
    f.set_local(kMergeEnd, kGlyphBytes);
    r->SI = f.local(kSavedSi);
}

// A merge's bytes from `from` on in one native pass, where nothing comes between
// them: no poll falls due at the loop's back edges, and every segment it
// reaches lies below the VGA window, where reads have no side effect. The
// set byte and the two DGROUP words that the step-by-step loop reads again
// for every byte are read once, which holds while no byte of the cell is one
// of them; the cell and the glyph are read and written byte by byte in the
// loop's order. False (nothing done) where this does not apply.
bool Walk::merge_fast(const JamoClass& c, uint16_t from) const {
    const uint32_t edges = kGlyphBytes - 1 - from;
    if (!rt_fast_paths || poll_edges_free() < edges) return false;
    const uint16_t set_seg = word(c.set.read_word);
    const uint16_t cell_seg = word(k.merge_cell.seg_word);
    if (!below_window(dg.seg()) || !below_window(set_seg) || !below_window(cell_seg) || !below_window(far_data)) {
        return false;
    }
    // The cell, not wrapping in its segment, holds none of what is read once.
    if (k.merge_cell.off > 0x10000 - kGlyphBytes) return false;
    const uint32_t cell_at = lin(cell_seg, k.merge_cell.off);
    const auto in_cell = [cell_at](uint32_t l) { return l - cell_at < kGlyphBytes; };
    const auto word_in_cell = [&](DataGroup::u16 w) {
        return in_cell(lin(dg.seg(), dg.at(w))) || in_cell(lin(dg.seg(), add_w(dg.at(w), 1)));
    };
    if (in_cell(lin(set_seg, c.set.off)) || word_in_cell(c.set.read_word) || word_in_cell(k.merge_cell.seg_word)) {
        return false;
    }

    // Byte by byte in the loop's order, so that a glyph that overlaps the
    // cell reads what the loop has written. A change of a byte outside the
    // stack that the last poll saw counts in g_mem_changes; where the cell
    // reaches into that stack, each change is noted where it falls.
    CpuRegs* const r = f.r;
    const uint8_t* const glyphs = &ram[lin(far_data, 0)];
    uint8_t* const cell = &ram[cell_at];
    const bool apart = cell_at + kGlyphBytes <= g_scratch_lo || cell_at >= g_scratch_lo + g_scratch_len;
    const uint16_t src = add_w(add_w(c.array, mul_lo(ram[lin(set_seg, c.set.off)], c.set_size)), r->DI);
    uint32_t changes = 0;
    if (from == 0 && apart && src <= 0x10000 - kGlyphBytes &&
        (glyphs + src + kGlyphBytes <= cell || cell + kGlyphBytes <= glyphs + src)) {
        changes = or_apart(cell, glyphs + src);
    } else {
        for (uint16_t n = from; n < kGlyphBytes; ++n) {
            const auto v = static_cast<uint8_t>(cell[n] | glyphs[add_w(src, n)]);
            if (cell[n] != v) {
                if (apart) {
                    ++changes;
                } else {
                    mem_note_change(cell_at + n);
                }
            }
            cell[n] = v;
        }
    }
    writes_count(kGlyphBytes - from, changes);
    r->SI = kGlyphBytes - 1;
    r->ES = cell_seg;
    poll_edges_take(edges);
    return true;
}

// The composed cell on the page, or (the intro with page flag 0) into the
// line image, whose stride is 8 pixels per byte of the whole string.
void Walk::draw_cell() const {
    if (k.page_flag && lo(arg(kArgPage)) == 0) {
        push(shl_w(length(k.line_ret.stride16), 3));
        push(far_data);
        push(k.cell);
        push(arg(kArgColour));
        push(arg(kArgY));
        push(arg(kArgX));
        call(k.calls.gfx_seg, GFX_PUT_GLYPH16X16_LINEAR, k.line_ret.linear16);
        drop(12);
        return;
    }
    const uint16_t args[5] = {arg(kArgX), arg(kArgY), arg(kArgColour), k.cell, far_data};
    put_glyph(glyph16, GFX_PUT_GLYPH16, k.ret.glyph16, args);
}

// A pass's glyph call at x that a poll falls in, made as the routine makes
// it, then the rest of the pass at index i to its back edge; gives the index
// after the pass.
uint16_t Walk::polled_call(const GlyphCalls& calls, uint16_t x, FarPtr glyph, uint16_t width, uint16_t i) const {
    calls.make_polled(f.r, x, glyph);
    return pass_end(width, i);
}

// A pass's end after its glyph call (i at its last byte): the x argument
// read again (a poll may have changed it) and moved on by `width`, the index
// past the byte, the loop's poll. Gives the next index.
uint16_t Walk::pass_end(uint16_t width, uint16_t i) const {
    set_arg(kArgX, add_w(arg(kArgX), width));
    ++i;
    f.r->SI = i;
    loop_poll(f.r, at + TXT_POLL_STRING);
    return i;
}

// A single byte from the 8x16 font: (c - 20h) * 16 added to the font
// pointer's offset, whatever c is.
void Walk::draw_byte(uint8_t c) const {
    const bool line = line_mode();
    const uint16_t stride = line ? shl_w(length(k.line_ret.stride8), 3) : 0;
    f.r->AX = shl_w(sub_w(c, 0x20), 4);
    const FarPtr font = far_var(k.font16);
    const uint16_t glyph = add_w(font.off, f.r->AX);
    if (!line) {
        const uint16_t args[5] = {arg(kArgX), arg(kArgY), arg(kArgColour), glyph, font.seg};
        return put_glyph(glyph8x16, GFX_PUT_GLYPH8X16, k.ret.glyph8x16, args);
    }
    push(stride);
    push(font.seg);
    push(glyph);
    push(arg(kArgColour));
    push(arg(kArgY));
    push(arg(kArgX));
    call(k.calls.gfx_seg, GFX_PUT_GLYPH8X16_LINEAR, k.line_ret.linear8);
    drop(12);
}

}  // namespace

void txt_draw_string(CpuRegs* r, const StringCopy& k) { Walk(r, k).run(); }
