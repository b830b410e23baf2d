// A Johab syllable's glyph cell composed in one native step inside a line's
// pass of txt_draw_string: the code block, the set bytes, the stack words of
// the _fmemset or _fmemmove call and of the two merges, the cell, the
// registers and the poll countdown left as the composing code leaves them
// step by step, where nothing can come between those stores.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/text/text.h"

// Linear addresses lo..hi-1.
struct Span {
    uint32_t lo, hi;
    bool apart(Span b) const { return hi <= b.lo || b.hi <= lo; }
};

// A few spans.
class Spans {
public:
    void add(uint32_t lo, uint32_t n) {
        if (n_ < kMax) span_[n_++] = Span{lo, lo + n};
    }
    bool apart_from(Span b) const {
        for (uint32_t j = 0; j < n_; ++j) {
            if (!span_[j].apart(b)) return false;
        }
        return n_ < kMax;
    }
    bool apart_from(const Spans& o) const {
        for (uint32_t j = 0; j < o.n_; ++j) {
            if (!apart_from(o.span_[j])) return false;
        }
        return o.n_ < kMax;
    }

private:
    static constexpr uint32_t kMax = 16;
    Span span_[kMax];
    uint32_t n_ = 0;
};

// Johab fill codes.
inline constexpr uint16_t kNoInitial = 1, kNoMedial = 2, kNoFinal = 1;

// The initial set for the medial code m (2..29), open without a final
// consonant; -1 for the codes without a vowel, which leave the set byte.
constexpr int initial_set(uint16_t m, bool open) {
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
// The final set for the medial code m.
constexpr uint8_t final_set(uint16_t m) {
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

// The back edges of the composition of `code` that take no poll: the
// medial-code dispatch, the final-set branch, the two merges.
constexpr uint32_t compose_edges(uint16_t code) {
    const uint16_t m = (code >> 5) & 0x1Fu, fc = code & 0x1Fu;
    constexpr uint32_t kMerge = 31;  // a merge's back edges: one between each two of its 32 bytes
    return (m - 2u <= 27u ? 1u : 0u) + (fc != kNoFinal ? 1u + kMerge : 0u) + (m != kNoMedial ? kMerge : 0u);
}

// The stack bytes a composition stores: the piece below the loop's SP that
// holds the _fmemmove or _fmemset call's words, and the locals below BP.
inline constexpr uint16_t kCallPiece = 16, kLocalBytes = 10;

// The words that place a line's compositions (absolute segments, as read
// from DGROUP and the far variables when the pass began).
struct SyllableWords {
    uint16_t ds, ss, sp, bp;  // SP and BP in the string loop
    uint16_t set_write[3];    // the set bytes' segments as the code writes them: initial, medial, final
    uint16_t set_read[3];     // and as it reads them
    uint16_t merge_seg;       // the cell's segment as the merge loops address it
    FarPtr code_byte;         // the code block as the string loop writes it
    FarPtr code_word;         // and as the composition reads it
};

// Where one step composes a syllable, worked out once for those words; ok
// is false where the compositions run step by step there.
struct SyllablePlaces {
    bool ok = false;
    uint16_t far_data = 0;  // absolute
    uint16_t ss = 0, sp = 0, bp = 0;
    uint16_t merge_seg = 0;
    FarPtr code_word;
    uint32_t cell = 0;        // linear: the cell, as the copies and the merges address it
    uint32_t code_block = 0;  // linear: the code block's low byte
    uint32_t tables[3] = {};  // linear: the DGROUP code tables
    uint32_t set_write[3] = {}, set_read[3] = {};
    int8_t set_alias[3] = {-1, -1, -1};  // the class whose set byte a class's read reaches, -1: none
    Span far_stores[6] = {};             // the stores that reach into the far data segment
    uint32_t far_store_count = 0;
};

// The places of the compositions for the words `w`: every store of a
// composition (stack words, cell, set bytes, code block) lies apart from the
// others and from what it reads (code tables, the set bytes' read words, a
// set byte read that is not one written), the call's words apart from the
// locals, and all of it below the VGA window.
SyllablePlaces syllable_places(const StringCopy& k, const SyllableWords& w);

// How far compose_syllable went.
struct Composed {
    enum Kind : uint32_t {
        kNothing,      // nothing done: the composition is the step-by-step one's
        kAll,          // the whole composition
        kMedialMerge,  // up to the medial merge's back edge after byte `last`, whose poll falls due
        kFinalMerge,   // the same in the final merge
    } kind = kNothing;
    uint32_t last = 0;
};

// The syllable `code` (first byte high) stored into the code block and
// composed, as the loop's pass does it step by step with SI at the code's
// second byte: all of it where no poll falls due in it, else up to the
// merge back edge whose poll falls due (not taken). Nothing is done where a
// glyph reaches into the cell, wraps in the far data segment or into a
// store, where the cell or the stack words lie partly in the stack the last
// poll saw, or where the poll falls due before the merges.
Composed compose_syllable(CpuRegs* r, const StringCopy& k, const SyllablePlaces& p, uint16_t code);
