// A syllable's composition in one native step: the set choices, and the
// stores of the composing code made at once.
#include "game/text/compose.h"

#include <array>
#include <cstring>

#include "core/arith.h"
#include "core/memory.h"
#include "core/routine.h"
#include "core/segment.h"
#include "game/gfx/stack_words.h"  // StackWords, byte_flags, flags_count

namespace {
constexpr uint32_t kGlyphBytes = 32;
}  // namespace

namespace {

bool below_window(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// A byte stored as the access rule stores it in ordinary memory.
void store8(uint32_t l, uint8_t v) {
    ++g_mem_writes;
    if (ram[l] != v) {
        mem_note_change(l);
        ram[l] = v;
    }
}

}  // namespace

SyllablePlaces syllable_places(const StringCopy& k, const SyllableWords& w) {
    SyllablePlaces p;
    const uint16_t fd = seg_rel(k.far_data);
    for (const uint16_t seg : {w.ds, w.ss, fd, w.merge_seg, w.code_byte.seg, w.code_word.seg, w.set_write[0],
                               w.set_write[1], w.set_write[2], w.set_read[0], w.set_read[1], w.set_read[2]}) {
        if (!below_window(seg)) return p;
    }
    const uint32_t cell = lin(fd, k.cell);
    if (k.cell > 0x10000 - kGlyphBytes || lin(w.merge_seg, k.merge_cell.off) != cell ||
        k.merge_cell.off > 0x10000 - kGlyphBytes || w.code_byte.off == 0xFFFF || w.sp < kCallPiece ||
        w.bp < w.sp + kLocalBytes || w.bp > 0xFFF0) {
        return p;
    }
    const JamoClass* const classes[3] = {&k.initial, &k.medial, &k.final};

    // The stores, each apart from the others.
    const uint32_t ss = lin(w.ss, 0);
    Span stores[6] = {{ss + w.sp - kCallPiece, ss + w.bp}, {cell, cell + kGlyphBytes}};
    stores[2] = Span{lin(w.code_byte.seg, w.code_byte.off), lin(w.code_byte.seg, w.code_byte.off) + 2};
    for (int c = 0; c < 3; ++c) {
        const uint32_t l = lin(w.set_write[c], classes[c]->set.off);
        stores[3 + c] = Span{l, l + 1};
        p.set_write[c] = l;
    }
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            if (!stores[a].apart(stores[b])) return p;
        }
    }
    const auto apart_from_stores = [&stores](Span s) {
        for (const Span& t : stores) {
            if (!t.apart(s)) return false;
        }
        return true;
    };

    // What it reads, apart from them but for a set byte read where one is
    // written.
    const uint32_t ds = lin(w.ds, 0);
    for (int c = 0; c < 3; ++c) {
        const JamoClass& cls = *classes[c];
        if (cls.codes.off > 0x10000 - kGlyphBytes || cls.set.read_word.off == 0xFFFF) return p;
        p.tables[c] = ds + cls.codes.off;
        if (!apart_from_stores(Span{p.tables[c], p.tables[c] + kGlyphBytes}) ||
            !apart_from_stores(Span{ds + cls.set.read_word.off, ds + cls.set.read_word.off + 2u})) {
            return p;
        }
        p.set_read[c] = lin(w.set_read[c], cls.set.off);
        for (int j = 0; j < 3; ++j) {
            if (p.set_read[c] == p.set_write[j]) p.set_alias[c] = static_cast<int8_t>(j);
        }
        if (p.set_alias[c] < 0 && !apart_from_stores(Span{p.set_read[c], p.set_read[c] + 1})) return p;
    }
    // The glyphs lie in the far data segment: the stores there, which each
    // glyph must lie apart from.
    const Span far{lin(fd, 0), lin(fd, 0) + 0x10000};
    for (const Span& t : stores) {
        if (!t.apart(far)) p.far_stores[p.far_store_count++] = t;
    }

    p.far_data = fd;
    p.ss = w.ss;
    p.sp = w.sp;
    p.bp = w.bp;
    p.merge_seg = w.merge_seg;
    p.code_word = w.code_word;
    p.cell = cell;
    p.code_block = stores[2].lo;
    p.ok = true;
    return p;
}

namespace {

// Sixteen bytes of a cell or glyph as one value; comparing two gives -1 in
// each byte that differs.
using Bytes16 = int8_t __attribute__((vector_size(16)));

Bytes16 load16(const uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The set choices of each medial code (open without a final consonant,
// closed with one): the initial set (-1: left as it is) and the final set.
struct SetChoice {
    int8_t initial[2];  // open, closed
    uint8_t final;
};
constexpr auto kSetChoices = [] {
    std::array<SetChoice, 32> t{};
    for (uint16_t m = 0; m < 32; ++m) {
        t[m] = SetChoice{{static_cast<int8_t>(initial_set(m, true)), static_cast<int8_t>(initial_set(m, false))},
                         final_set(m)};
    }
    return t;
}();

}  // namespace

Composed compose_syllable(CpuRegs* r, const StringCopy& k, const SyllablePlaces& p, uint16_t code) {
    const uint16_t ic = (code >> 10) & 0x1Fu, m = (code >> 5) & 0x1Fu, fc = code & 0x1Fu;
    const bool open = fc == kNoFinal;
    const bool vowel = m - 2u <= 27u;
    const bool used[3] = {ic != kNoInitial, m != kNoMedial, !open};

    // The bytes each merge makes before the polling back edge, if one falls
    // due in the composition.
    constexpr uint32_t kMergeEdges = kGlyphBytes - 1;
    const uint32_t free = poll_edges_free();
    uint32_t merged[3] = {0, used[1] ? kGlyphBytes : 0, used[2] ? kGlyphBytes : 0};
    Composed done{Composed::kAll, 0};
    if (free < compose_edges(code)) {
        const uint32_t before = (vowel ? 1u : 0u) + (open ? 0u : 1u);  // the dispatch and final-set edges
        if (free < before) return Composed{};
        uint32_t e = free - before;  // merge edges taken without a poll
        if (used[1] && e < kMergeEdges) {
            done = Composed{Composed::kMedialMerge, e};
            merged[1] = e + 1;
            merged[2] = 0;
        } else {
            e -= used[1] ? kMergeEdges : 0;
            done = Composed{Composed::kFinalMerge, e};
            merged[2] = e + 1;
        }
    }

    // The set bytes the choice writes (initial, medial, final), -1: none.
    const int initial = kSetChoices[m].initial[open ? 0 : 1];
    const int wrote[3] = {initial, open ? 0 : 1, open ? -1 : kSetChoices[m].final};
    const auto set_of = [&](int c) {
        const int j = p.set_alias[c];
        return static_cast<uint8_t>(j >= 0 && wrote[j] >= 0 ? wrote[j] : ram[p.set_read[c]]);
    };
    // The glyph of each class, a run apart from every store.
    const JamoClass* const classes[3] = {&k.initial, &k.medial, &k.final};
    const uint16_t codes[3] = {ic, m, fc};
    const uint8_t* glyph[3] = {};
    uint16_t base = 0, glyph_off[3] = {};
    for (int c = 0; c < 3; ++c) {
        if (!used[c]) continue;
        const JamoClass& cls = *classes[c];
        const uint16_t set_base = add_w(cls.array, mul_lo(set_of(c), cls.set_size));
        glyph_off[c] = shl_w(ram[p.tables[c] + codes[c]], 5);
        const uint16_t src = add_w(set_base, glyph_off[c]);
        const Span run{lin(p.far_data, src), lin(p.far_data, src) + kGlyphBytes};
        if (src > 0x10000 - kGlyphBytes) return Composed{};
        for (uint32_t t = 0; t < p.far_store_count; ++t) {
            if (!p.far_stores[t].apart(run)) return Composed{};
        }
        glyph[c] = &ram[run.lo];
        if (c == 0) base = set_base;
    }
    const uint16_t sp = p.sp, bp = p.bp;
    bool cell_outside = false, stack_outside = false;
    if (!scratch_side(p.cell, kGlyphBytes, &cell_outside) ||
        !scratch_side(lin(p.ss, static_cast<uint16_t>(sp - kCallPiece)), uint32_t{bp} - sp + kCallPiece,
                      &stack_outside)) {
        return Composed{};
    }

    // The code block, high byte first; the set bytes.
    store8(p.code_block + 1, static_cast<uint8_t>(code >> 8));
    store8(p.code_block, static_cast<uint8_t>(code));
    store8(p.set_write[1], static_cast<uint8_t>(wrote[1]));
    if (initial >= 0) store8(p.set_write[0], static_cast<uint8_t>(initial));
    if (!open) store8(p.set_write[2], static_cast<uint8_t>(wrote[2]));

    // The _fmemset or _fmemmove call's words below SP, as two pieces of four
    // words: its arguments, its return address (one change however many of
    // its bytes change) and, below, words that stay.
    uint8_t* const stack = &ram[lin(p.ss, 0)];
    const uint16_t cs = seg_rel(k.seg);
    uint64_t call[2], was[2];
    std::memcpy(was, stack + sp - kCallPiece, sizeof was);
    uint64_t ret_mask;
    if (used[0]) {
        ret_mask = 0x0000FFFFFFFF0000u;
        call[0] = (was[0] & 0xFFFFu) | uint64_t{far_return_word(cs, k.ret.fmemmove)} << 16 | uint64_t{k.cell} << 48;
        call[1] = word_piece(p.far_data, add_w(base, glyph_off[0]), p.far_data, kGlyphBytes);
    } else {
        ret_mask = 0xFFFFFFFF00000000u;
        call[0] = (was[0] & 0xFFFFFFFFu) | uint64_t{far_return_word(cs, k.ret.fmemset)} << 32;
        call[1] = word_piece(k.cell, p.far_data, 0, kGlyphBytes);
    }
    std::memcpy(stack + sp - kCallPiece, call, sizeof call);
    const uint64_t d0 = was[0] ^ call[0];
    uint64_t stack_flags = byte_flags(d0 & ~ret_mask) + byte_flags(was[1] ^ call[1]);
    uint32_t stack_changes = (d0 & ret_mask) != 0;
    uint32_t stack_writes = used[0] ? 14 : 12;

    // The locals below BP: the source offset and segment of _fmemmove's
    // source, the merges' end (BP-4) and saved SI (BP-2), each merge storing
    // the same two again.
    const uint32_t begun = (merged[1] != 0) + (merged[2] != 0);
    const uint32_t ended = (merged[1] == kGlyphBytes) + (merged[2] == kGlyphBytes);
    uint8_t* const locals = stack + bp - kLocalBytes;
    uint64_t locals_was, locals_now;
    std::memcpy(&locals_was, locals, 8);
    locals_now = locals_was;
    if (used[0]) locals_now = (locals_now & ~uint64_t{0xFFFFFFFF}) | base | uint64_t{p.far_data} << 16;
    if (ended != 0) locals_now = (locals_now & 0x0000FFFFFFFFFFFFu) | uint64_t{kGlyphBytes} << 48;
    stack_flags += byte_flags(locals_was ^ locals_now);
    std::memcpy(locals, &locals_now, 8);
    if (begun != 0) {
        uint8_t* const saved = locals + 8;
        stack_flags += byte_flags(static_cast<uint64_t>((saved[0] | saved[1] << 8) ^ r->SI));
        saved[0] = lo(r->SI);
        saved[1] = hi(r->SI);
    }
    stack_writes += (used[0] ? 4 : 0) + 2 * begun + 2 * ended;
    stack_changes += flags_count(stack_flags);

    // The cell: the initial glyph (or zeros), the merges ORed in, each
    // byte that a step changes counted in its lane.
    uint8_t* const to = &ram[p.cell];
    const Bytes16 first[2] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                              {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}};
    Bytes16 cell[2] = {}, changed = {};
    for (int h = 0; h < 2; ++h) {
        if (used[0]) cell[h] = load16(glyph[0] + 16 * h);
        changed -= cell[h] != load16(to + 16 * h);
    }
    uint32_t writes = kGlyphBytes;
    for (int c = 1; c < 3; ++c) {
        if (merged[c] == 0) continue;
        const auto bytes = static_cast<int8_t>(merged[c]);
        for (int h = 0; h < 2; ++h) {
            const Bytes16 more = load16(glyph[c] + 16 * h) & (first[h] < bytes);
            changed -= (cell[h] | more) != cell[h];
            cell[h] |= more;
        }
        writes += merged[c];
        r->DI = glyph_off[c];
    }
    std::memcpy(to, cell, sizeof cell);
    uint64_t lanes[2];
    std::memcpy(lanes, &changed, sizeof lanes);

    g_mem_writes += writes + stack_writes;
    (cell_outside ? g_mem_changes : g_scratch_changes) += flags_count(lanes[0] + lanes[1]);
    (stack_outside ? g_mem_changes : g_scratch_changes) += stack_changes;

    r->AX = k.cell;
    r->DX = p.far_data;
    r->BX = p.code_word.off;
    if (done.kind == Composed::kAll) {
        r->ES = open ? p.code_word.seg : p.merge_seg;
        poll_edges_take(compose_edges(code));
    } else {
        r->ES = p.merge_seg;
        r->SI = static_cast<uint16_t>(done.last);
        poll_edges_take(free);
    }
    return done;
}
