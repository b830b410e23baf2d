// A syllable's composition in one native step: the set choices, and the
// stores of the composing code made at once.
#include "game/text/compose.h"

#include <cstring>

#include "core/arith.h"
#include "core/memory.h"
#include "core/routine.h"
#include "core/segment.h"
#include "game/gfx/stack_words.h"  // StackWords, byte_flags, flags_count

int initial_set(uint16_t m, bool open) {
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
            return open ? 0 : 5;  // fill, a ae ya yae eo e yeo ye i
        case 13:
        case 19:
        case 27:
            return open ? 1 : 6;  // o yo eu
        case 20:
        case 26:
            return open ? 2 : 6;  // u yu
        case 14:
        case 15:
        case 18:
        case 28:
            return open ? 3 : 7;  // wa wae oe ui
        case 21:
        case 22:
        case 23:
            return open ? 4 : 7;  // wo we wi
        default:
            return -1;  // codes without a vowel
    }
}

uint8_t final_set(uint16_t m) {
    switch (m) {
        case 3:
        case 5:
        case 14:
            return 0;  // a ya wa
        case 13:
        case 19:
        case 20:
        case 26:
        case 27:
            return 2;  // o yo u yu eu
        default:
            return 1;
    }
}

namespace {
constexpr uint32_t kGlyphBytes = 32;
}  // namespace

uint32_t compose_edges(uint16_t code) {
    const uint16_t m = (code >> 5) & 0x1Fu, fc = code & 0x1Fu;
    const uint32_t merge = kGlyphBytes - 1;
    return (sub_w(m, 2) <= 27 ? 1u : 0u) + (fc != kNoFinal ? 1u + merge : 0u) + (m != kNoMedial ? merge : 0u);
}

namespace {

bool below_window(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// Stack offsets of the composition's words, from the loop's SP and BP.
constexpr uint16_t kPushedBytes = 14;  // the _fmemmove call's five words and return address
constexpr uint16_t kSavedSi = 2, kMergeEnd = 4, kIndex = 8, kSourceOff = 10;  // locals below BP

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
        k.merge_cell.off > 0x10000 - kGlyphBytes || w.code_byte.off == 0xFFFF || w.sp < 26 || w.bp < w.sp ||
        w.bp > 0xFFF0) {
        return p;
    }
    const JamoClass* const classes[3] = {&k.initial, &k.medial, &k.final};

    // The stores, each apart from the others.
    const uint32_t ss = lin(w.ss, 0);
    Span stores[6] = {{ss + w.sp - kPushedBytes, ss + w.bp}, {cell, cell + kGlyphBytes}};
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

bool compose_syllable(CpuRegs* r, const StringCopy& k, const SyllablePlaces& p, uint16_t code) {
    const uint16_t ic = (code >> 10) & 0x1Fu, m = (code >> 5) & 0x1Fu, fc = code & 0x1Fu;
    const bool open = fc == kNoFinal;
    const bool vowel = sub_w(m, 2) <= 27;

    // The set bytes the choice writes (medial, initial, final), -1: none.
    const int initial = vowel ? initial_set(m, open) : -1;
    const int wrote[3] = {initial, open ? 0 : 1, open ? -1 : final_set(m)};
    const auto set_of = [&](int c) {
        const int j = p.set_alias[c];
        return static_cast<uint8_t>(j >= 0 && wrote[j] >= 0 ? wrote[j] : ram[p.set_read[c]]);
    };
    const JamoClass* const classes[3] = {&k.initial, &k.medial, &k.final};
    const uint8_t* const fd = &ram[lin(p.far_data, 0)];
    const Span cell{p.cell, p.cell + kGlyphBytes};
    // The glyph of class c, each one a run apart from the cell.
    const uint8_t* glyph[3] = {};
    uint16_t base = 0, glyph_off[3] = {};
    const uint16_t codes[3] = {ic, m, fc};
    const bool used[3] = {ic != kNoInitial, m != kNoMedial, !open};
    for (int c = 0; c < 3; ++c) {
        if (!used[c]) continue;
        const JamoClass& cls = *classes[c];
        const uint16_t set_base = add_w(cls.array, mul_lo(set_of(c), cls.set_size));
        glyph_off[c] = shl_w(ram[p.tables[c] + codes[c]], 5);
        const uint16_t src = add_w(set_base, glyph_off[c]);
        const uint32_t l = lin(p.far_data, src);
        if (src > 0x10000 - kGlyphBytes || !cell.apart(Span{l, l + kGlyphBytes})) return false;
        glyph[c] = fd + src;
        if (c == 0) base = set_base;
    }
    bool outside = false;
    if (!scratch_side(p.cell, kGlyphBytes, &outside)) return false;

    // The code block, high byte first; the set bytes.
    store8(p.code_block + 1, static_cast<uint8_t>(code >> 8));
    store8(p.code_block, static_cast<uint8_t>(code));
    store8(p.set_write[1], static_cast<uint8_t>(wrote[1]));
    if (initial >= 0) store8(p.set_write[0], static_cast<uint8_t>(initial));
    if (!open) store8(p.set_write[2], static_cast<uint8_t>(wrote[2]));

    // The _fmemset or _fmemmove call's words, the cell's first value.
    const uint16_t sp = p.sp, bp = p.bp, cs = seg_rel(k.seg);
    StackWords stack(p.ss, static_cast<uint16_t>(sp - kPushedBytes), bp);
    stack.set(static_cast<uint16_t>(sp - 2), kGlyphBytes);
    uint64_t was[4], now[4] = {};
    uint8_t* const to = &ram[p.cell];
    std::memcpy(was, to, sizeof was);
    if (!used[0]) {
        stack.set(static_cast<uint16_t>(sp - 4), 0);
        stack.set(static_cast<uint16_t>(sp - 6), p.far_data);
        stack.set(static_cast<uint16_t>(sp - 8), k.cell);
        stack.far_return(static_cast<uint16_t>(sp - 12), cs, k.ret.fmemset);
    } else {
        stack.set(static_cast<uint16_t>(bp - kSourceOff), base);
        stack.set(static_cast<uint16_t>(bp - kIndex), p.far_data);
        stack.set(static_cast<uint16_t>(sp - 4), p.far_data);
        stack.set(static_cast<uint16_t>(sp - 6), add_w(base, glyph_off[0]));
        stack.set(static_cast<uint16_t>(sp - 8), p.far_data);
        stack.set(static_cast<uint16_t>(sp - 10), k.cell);
        stack.far_return(static_cast<uint16_t>(sp - 14), cs, k.ret.fmemmove);
        std::memcpy(now, glyph[0], sizeof now);
    }
    uint64_t changed = 0;  // byte flags
    for (int n = 0; n < 4; ++n) changed += byte_flags(was[n] ^ now[n]);
    uint32_t writes = kGlyphBytes;

    // The merges: each glyph ORed in.
    for (int c = 1; c < 3; ++c) {
        if (!used[c]) continue;
        stack.set(static_cast<uint16_t>(bp - kSavedSi), r->SI);
        for (int n = 0; n < 4; ++n) {
            uint64_t more;
            std::memcpy(&more, glyph[c] + 8 * n, 8);
            changed += byte_flags(more & ~now[n]);
            now[n] |= more;
        }
        stack.set(static_cast<uint16_t>(bp - kMergeEnd), kGlyphBytes);
        writes += kGlyphBytes;
        r->DI = glyph_off[c];
    }
    std::memcpy(to, now, sizeof now);
    stack.done();
    g_mem_writes += writes;
    (outside ? g_mem_changes : g_scratch_changes) += flags_count(changed);

    r->AX = k.cell;
    r->DX = p.far_data;
    r->BX = p.code_word.off;
    r->ES = open ? p.code_word.seg : p.merge_seg;
    poll_edges_take(compose_edges(code));
    return true;
}
