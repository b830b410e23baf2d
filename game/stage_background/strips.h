// The strip forms the backgrounds share, and their far calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/cpu.h"
#include "core/dispatch.h"
#include "game/stage_background/stage_background.h"

struct GfxScreen;

namespace bgstrip {

// The far calls of one background: from its code segment, each returning to
// its entry offset (the trace label that stands for the real ones).
class Calls {
public:
    Calls(CpuRegs* regs, const BgScreen& s);

    // gfx_copy_rect(src_seg, src_x, src_y, dst_x, dst_y, width, height):
    // seven words pushed last first, 14 bytes removed after the call. While
    // the routine at the copy's address is the screen module's own copy and
    // no tool watches far calls (hook, log, counter), a copy whose rows all
    // come before the next poll runs in one step (gfx_copy_rect_call).
    void copy(uint16_t src_seg, uint16_t src_x, uint16_t src_y, uint16_t dst_x, uint16_t dst_y, uint16_t width,
              uint16_t height) const;
    // copy() of each rectangle (argument words in copy()'s order) in turn,
    // those that gfx_copy_rects_call takes together in one step.
    void copies(const uint16_t (*rects)[7], size_t n) const;
    // gfx_set_map_mask(0Fh), then gfx_set_write_mode(1) with the same
    // argument word overwritten; one word removed after both.
    void latches_on() const;
    // gfx_set_write_mode(0).
    void latches_off() const;
    // The same two steps as inline port accesses: one word OUT of 0F02h to
    // 3C4h and the mode register read back with its write mode changed.
    void latches_on_inline() const;
    void latches_off_inline() const;
    // A far call of a routine elsewhere with its argument words (first
    // argument first), removed after it.
    void far(FarAddr to, std::initializer_list<uint16_t> args) const;
    // A far call of a routine in the background's own segment.
    void near_seg(uint16_t off, std::initializer_list<uint16_t> args) const { far(FarAddr{s_.seg, off}, args); }
    // The back edge of one of the routine's loops.
    void poll() const;
    // No tool watches far calls (hook, log, counter): a call the background
    // makes may run in one step.
    static bool unwatched() { return !rt_call_hook && !rt_call_log && !rt_call_count; }
    // The background's code segment (load-relative) and entry offset.
    uint16_t seg() const { return s_.seg; }
    uint16_t entry() const { return s_.entry; }

    CpuRegs* const r;

private:
    const BgScreen& s_;
    const GfxScreen* copy_screen_;  // the screen module of the routine at the copy's address, if it is one
};

// A strip of picture `pic`, rows src_y.. (h rows) landing on rows dst_y..,
// wrapped at byte column o (0..79): columns o..79 to 0..79-o, then 0..o-1
// to the rest.
void seam_pair(const Calls& c, uint16_t pic, uint16_t o, uint16_t src_y, uint16_t dst_y, uint16_t h);
// A strip of the 160-byte panorama (A800h then AC00h) at position p
// (0..159), rows y.. (h rows).
void panorama(const Calls& c, uint16_t p, uint16_t y, uint16_t h);
// The picture of a parity strip at position p: odd positions AC00h, even
// ones A800h; it is drawn as a seam pair at byte offset p / 2.
inline uint16_t parity_picture(uint16_t p) { return (p % 2) != 0 ? kBgPicture1 : kBgPicture0; }
// A 160-pixel strip of A800h shown twice across the row: half h (0 or 40)
// from byte b, rows y.. (n rows).
void half_strip(const Calls& c, uint16_t b, uint16_t h, uint16_t y, uint16_t n);

// The phase picture: position x (0..159 pixels) lies in picture `seg` at
// column offset `off` (0 or 40) from byte o.
struct Phase {
    uint16_t seg, off, o;
};
Phase phase_of(uint16_t x);
// A strip of the phase picture at x, rows y.. (h rows): the 160 pixels
// twice across the row.
void phase_strip(const Calls& c, const Phase& ph, uint16_t y, uint16_t h);

}  // namespace bgstrip
