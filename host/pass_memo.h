// The memo of a drawing that a waiting loop makes again on every pass: a
// line whose cursor is drawn where it stands while a held key types
// nothing. Where the drawing would only store what it stored the last time,
// from the same registers and adapter state, into planes that still hold it,
// a run with the idle rule on leaves it out and sets the registers as it
// left them: what the run leaves stays the same; only the passes cost less.
// Windowed, such a pass then changes nothing, and the poll after it lets the
// window's pacing wait as it does with no key held.
//
// The memo sees the registers, the adapter and the planes, not the rest of
// memory. A drawing given to it must therefore meet this, which the memo
// does not check: it reads, besides the registers and the adapter, only
// data that nothing writes while its loop runs (the program's strings and
// tables, the font, the page and clip words of the blitter module), and it
// writes only the planes and the stack below the stack pointer it was called
// with (its own frames, which nothing reads once it has returned). Its one
// user, the text entry's cursor, meets it: txt_draw_string with the image's
// one-character cursor string.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "host/vga.h"

class PassMemo {
public:
    // Makes the drawing that the loop makes now (`key` tells apart what it
    // draws where, as the loop knows it), or sets the registers as the last
    // one left them where it may be left out.
    template <class Drawing>
    void draw(CpuRegs* r, uint32_t key, Drawing&& drawing) {
        if (may_leave_out(*r, key)) {
            *r = out_;
            return;
        }
        before(*r, key);
        drawing();
        after(*r);
    }

    // Whether the drawing from `r` and `key` may be left out: the idle rule
    // on and nothing watching (poll_repeats_skippable); the
    // last two drawings made from this very state, the registers and the
    // adapter's latches and registers, with no poll doing anything since the
    // first of them; the last one left the adapter as it found it, and no
    // write has gone into the planes where it drew since.
    bool may_leave_out(const CpuRegs& r, uint32_t key) const;
    void before(const CpuRegs& r, uint32_t key);
    void after(const CpuRegs& r);

private:
    // The adapter state that a drawing reads or leaves.
    struct Adapter {
        uint8_t latches[4];
        uint8_t seq_index, seq[kVgaSeqRegs];
        uint8_t gc_index, gc[kVgaGcRegs];
        static Adapter now();
        bool operator==(const Adapter& o) const;
    };

    bool known_ = false;  // a drawing was made
    uint32_t key_ = 0;
    uint32_t repeats_ = 0;  // drawings in a row from the same state, no poll work since the first
    uint32_t work_ = 0;     // the poll work count at the first of them
    CpuRegs in_{}, out_{};
    Adapter adapter_in_{}, adapter_out_{};
    // The plane blocks the last drawing wrote (bit b: block b), and the write
    // count each of them had when it ended.
    static_assert(kVgaBlocks <= 64);
    uint64_t blocks_ = 0;
    uint32_t gen_before_[kVgaBlocks]{};  // every block's count as the drawing started
    uint32_t gen_after_[kVgaBlocks]{};   // and as it ended
};
