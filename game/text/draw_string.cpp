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

// Johab fill codes.
constexpr uint16_t kNoInitial = 1, kNoMedial = 2, kNoFinal = 1;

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
    return rt_fast_paths && far_lookup(seg_rel(k.calls.crt_seg), off) == shim ? shim : nullptr;
}

// The program's own blitter entry at the copy's glyph blit `entry`, when
// calls to it may be made in one step; null when not.
const GlyphModule* direct_glyph(const StringCopy& k, uint16_t entry) {
    if (!rt_fast_paths) return nullptr;
    return gfx_glyph_module(far_lookup(seg_rel(k.calls.gfx_seg), entry), entry);
}

class Walk {
public:
    Walk(CpuRegs* r, const StringCopy& k)
        : f(r, 10, {Saved::SI, Saved::DI}),
          k(k),
          dg(r->DS),
          far_data(seg_rel(k.far_data)),
          at(code_addr(k.seg, k.entry)),
          fstrlen_direct(rt_fast_paths && far_lookup(seg_rel(k.calls.crt_seg), k.calls.fstrlen) == &s_fstrlen),
          glyph16(direct_glyph(k, GFX_PUT_GLYPH16)),
          glyph8x16(direct_glyph(k, GFX_PUT_GLYPH8X16)),
          fmemset(direct_crt(k, k.calls.fmemset, &s_fmemset)),
          fmemmove(direct_crt(k, k.calls.fmemmove, &s_fmemmove)) {}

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
    void call_crt(uint16_t off, uint16_t ret) const { call(k.calls.crt_seg, off, ret); }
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
    // shim's AX in one step.
    uint16_t length(uint16_t ret) const {
        const FarPtr s = arg_far(kArgString);
        const uint16_t sp = f.r->SP;
        const uint32_t l8 = lin(f.r->SS, static_cast<uint16_t>(sp - 8));
        if (fstrlen_direct && sp >= 8 && l8 + 8 <= kVgaWindow && calls_unwatched()) {
            store_call_words(l8, s, ret);
            f.r->AX = crt_fstrlen(s.seg, s.off);
            return f.r->AX;
        }
        push(s.seg);
        push(s.off);
        const uint32_t l = far_return_at(f.r);
        if (fstrlen_direct && calls_unwatched() && far_return_in_ram(f.r, l)) {
            store_far_return(l, seg_rel(k.seg), ret);
            f.r->AX = crt_fstrlen(s.seg, s.off);
        } else {
            call_crt(k.calls.fstrlen, ret);
        }
        drop(4);
        return f.r->AX;
    }
    // The eight stack bytes at l (ordinary memory, the offset not wrapping)
    // that the two pushes of s and the CALL FAR to ret store, at once: the
    // same values, writes and changes (each byte of the pushed words, one
    // for the return address) as the stores one by one.
    void store_call_words(uint32_t l, FarPtr s, uint16_t ret) const {
        const uint64_t v =
            uint64_t{ret} | uint64_t{seg_rel(k.seg)} << 16 | uint64_t{s.off} << 32 | uint64_t{s.seg} << 48;
        uint64_t was;
        std::memcpy(&was, &ram[l], 8);
        const uint64_t diff = was ^ v;
        g_mem_writes += 8;
        if (diff != 0) {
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
        call(k.calls.gfx_seg, entry, ret);
        drop(10);
    }

    // The far pointer in a far variable (ES:BX as the code loads it).
    FarPtr far_var(const FarVar& v) const {
        const uint16_t seg = dg.get(v.seg_word);
        const FarPtr p = load_as<FarPtr>(Segment(seg), v.off);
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

    void write_set(const SetByte& b, uint8_t v) const { wr8(dg.get(b.write_word), b.off, v); }
    uint8_t read_set(const SetByte& b) const { return rd8(dg.get(b.read_word), b.off); }

    void store_code_byte(uint16_t block_off, uint8_t v) const {
        const FarPtr p = far_var(k.code_byte);
        wr8(p.seg, add_w(p.off, block_off), v);
    }

    void compose() const;
    void choose_sets() const;
    void merge(const JamoClass& c, uint16_t code, uint32_t poll) const;
    bool merge_fast(const JamoClass& c) const;
    void draw_cell() const;
    void draw_byte(uint8_t c) const;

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
        f.r->SI = i;
        f.set_local(kIndex, i);
        const uint16_t len = length(k.ret.fstrlen);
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
            set_arg(kArgX, add_w(arg(kArgX), 16));
        } else {
            draw_byte(c);
            set_arg(kArgX, add_w(arg(kArgX), 8));
        }
        ++i;
        f.r->SI = i;
        loop_poll(f.r, at + TXT_POLL_STRING);
    }
    f.leave();
}

// The set bytes from the medial code and the presence of a final consonant.
void Walk::choose_sets() const {
    write_set(k.medial.set, final_code() == kNoFinal ? 0 : 1);

    const uint16_t m = medial_code();
    if (sub_w(m, 2) <= 27) {
        loop_poll(f.r, at + TXT_POLL_MEDIAL_DISPATCH);
        const bool open = final_code() == kNoFinal;
        int set = -1;
        switch (m) {
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
            case 10:
            case 11:
            case 12:
            case 29:
                set = open ? 0 : 5;  // fill, a ae ya yae eo e yeo ye i
                break;
            case 13:
            case 19:
            case 27:
                set = open ? 1 : 6;
                break;  // o yo eu
            case 20:
            case 26:
                set = open ? 2 : 6;
                break;  // u yu
            case 14:
            case 15:
            case 18:
            case 28:
                set = open ? 3 : 7;
                break;  // wa wae oe ui
            case 21:
            case 22:
            case 23:
                set = open ? 4 : 7;
                break;  // wo we wi
            default:
                break;  // codes without a vowel: the set byte stays
        }
        if (set >= 0) write_set(k.initial.set, static_cast<uint8_t>(set));
    }

    if (final_code() != kNoFinal) {
        uint8_t set = 1;
        switch (medial_code()) {
            case 3:
            case 5:
            case 14:
                set = 0;
                break;  // a ya wa
            case 13:
            case 19:
            case 20:
            case 26:
            case 27:
                set = 2;
                break;  // o yo u yu eu
            default:
                break;
        }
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
        call_crt(fmemset, k.calls.fmemset, k.ret.fmemset);
        drop(8);
    } else {
        const uint16_t base = add_w(k.initial.array, mul_lo(read_set(k.initial.set), k.initial.set_size));
        f.set_local(kSourceOff, base);
        f.set_local(kIndex, far_data);
        const uint16_t glyph = dg.get(k.initial.codes[initial_code()]);
        const uint16_t src = add_w(f.local(kSourceOff), shl_w(glyph, 5));
        push(f.local(kIndex));
        push(src);
        push(far_data);
        push(k.cell);
        call_crt(fmemmove, k.calls.fmemmove, k.ret.fmemmove);
        drop(10);
    }

    const uint16_t m = medial_code();
    if (m != kNoMedial) merge(k.medial, m, at + TXT_POLL_MEDIAL_MERGE);
    const uint16_t fc = final_code();
    if (fc != kNoFinal) merge(k.final, fc, at + TXT_POLL_FINAL_MERGE);
}

// The glyph of `code` in the class's current set ORed into the cell, byte by
// byte; the set byte is read again for every byte.
void Walk::merge(const JamoClass& c, uint16_t code, uint32_t poll) const {
    CpuRegs* const r = f.r;
    r->DI = shl_w(dg.get(c.codes[code]), 5);
    f.set_local(kSavedSi, r->SI);
    const Segment glyphs(far_data);
    if (merge_fast(c)) {
        f.set_local(kMergeEnd, kGlyphBytes);
        r->SI = f.local(kSavedSi);
        return;
    }
    for (uint16_t n = 0;;) {
        r->SI = n;
        const uint8_t set = Segment(dg.get(c.set.read_word)).rd8(c.set.off);
        const uint16_t src = add_w(add_w(add_w(c.array, mul_lo(set, c.set_size)), r->DI), n);
        const Segment cell(dg.get(k.merge_cell.seg_word));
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

// The 32 bytes of a merge in one native pass, where nothing comes between
// them: no poll falls due at the loop's back edges, and every segment it
// reaches lies below the VGA window, where reads have no side effect. The
// set byte and the two DGROUP words that the step-by-step loop reads again
// for every byte are read once, which holds while no byte of the cell is one
// of them; the cell and the glyph are read and written byte by byte in the
// loop's order. False (nothing done) where this does not apply.
bool Walk::merge_fast(const JamoClass& c) const {
    constexpr uint32_t kEdges = kGlyphBytes - 1;
    if (!rt_fast_paths || poll_edges_free() < kEdges) return false;
    const uint16_t set_seg = dg.get(c.set.read_word);
    const uint16_t cell_seg = dg.get(k.merge_cell.seg_word);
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
    if (apart && src <= 0x10000 - kGlyphBytes &&
        (glyphs + src + kGlyphBytes <= cell || cell + kGlyphBytes <= glyphs + src)) {
        changes = or_apart(cell, glyphs + src);
    } else {
        for (uint16_t n = 0; n < kGlyphBytes; ++n) {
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
    writes_count(kGlyphBytes, changes);
    r->SI = kGlyphBytes - 1;
    r->ES = cell_seg;
    poll_edges_take(kEdges);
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

// A single byte from the 8x16 font: (c - 20h) * 16 added to the font
// pointer's offset, whatever c is.
void Walk::draw_byte(uint8_t c) const {
    const bool line = k.page_flag && lo(arg(kArgPage)) == 0;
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
