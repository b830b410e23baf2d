// The latched strip forms and the backgrounds' far calls.
#include "game/stage_background/strips.h"

#include "core/arith.h"
#include "core/memory.h"
#include "core/routine.h"
#include "game/blit/blit_call.h"
#include "game/gfx/gfx.h"
#include "game/gfx/screen_call.h"

namespace bgstrip {

namespace {
constexpr uint16_t kRowBytes = 80;
constexpr uint16_t kHalfBytes = 40;
}  // namespace

Calls::Calls(CpuRegs* regs, const BgScreen& s)
    : r(regs), s_(s), copy_screen_(gfx_copy_rect_screen(far_lookup(seg_rel(s.seg), s.copy_rect))) {}

void Calls::far(FarAddr to, std::initializer_list<uint16_t> args) const {
    call_far_args(r, to, s_.seg, s_.entry, args);
}

void Calls::copy(uint16_t src_seg, uint16_t src_x, uint16_t src_y, uint16_t dst_x, uint16_t dst_y, uint16_t width,
                 uint16_t height) const {
    const uint16_t args[] = {src_seg, src_x, src_y, dst_x, dst_y, width, height};
    if (copy_screen_ && unwatched() && gfx_copy_rect_call(r, *copy_screen_, seg_rel(s_.seg), s_.entry, args)) {
        return;
    }
    near_seg(s_.copy_rect, {src_seg, src_x, src_y, dst_x, dst_y, width, height});
}

void Calls::copies(const uint16_t (*rects)[7], size_t n) const {
    size_t done = 0;
    if (copy_screen_ && unwatched()) done = gfx_copy_rects_call(r, *copy_screen_, seg_rel(s_.seg), s_.entry, rects, n);
    for (; done < n; ++done) {
        const uint16_t(&a)[7] = rects[done];
        copy(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
}

// The mask's argument word is overwritten with the mode's and removed
// after both calls.
void Calls::latches_on() const {
    push16(r, 0x0F);
    call_far(r, nullptr, s_.seg, s_.map_mask, s_.seg, s_.entry);
    wr16(r->SS, r->SP, 1);
    call_far(r, nullptr, s_.seg, s_.write_mode, s_.seg, s_.entry);
    drop_args(r, 2);
}

void Calls::latches_off() const { near_seg(s_.write_mode, {0}); }

void Calls::latches_on_inline() const {
    r->DX = kSeqIndex;
    r->AX = 0x0F00 | kSeqMapMask;
    port_out16(r->DX, r->AX);
    screen_write_mode(r, 1);
}

void Calls::latches_off_inline() const { screen_write_mode(r, 0); }

void Calls::poll() const { loop_poll(r, code_addr(s_.seg, s_.entry)); }

void seam_pair(const Calls& c, uint16_t pic, uint16_t o, uint16_t src_y, uint16_t dst_y, uint16_t h) {
    c.copy(pic, o, src_y, 0, dst_y, sub_w(kRowBytes, o), h);
    c.copy(pic, 0, src_y, sub_w(kRowBytes, o), dst_y, o, h);
}

void panorama(const Calls& c, uint16_t p, uint16_t y, uint16_t h) {
    if (sw(p) <= 79) {
        c.copy(kBgPicture0, p, y, 0, y, sub_w(kRowBytes, p), h);
        c.copy(kBgPicture1, 0, y, sub_w(kRowBytes, p), y, p, h);
    } else {
        c.copy(kBgPicture1, sub_w(p, kRowBytes), y, 0, y, sub_w(2 * kRowBytes, p), h);
        c.copy(kBgPicture0, 0, y, sub_w(2 * kRowBytes, p), y, sub_w(p, kRowBytes), h);
    }
}

void half_strip(const Calls& c, uint16_t b, uint16_t h, uint16_t y, uint16_t n) {
    c.copy(kBgPicture0, add_w(b, h), y, 0, y, sub_w(kHalfBytes, b), n);
    c.copy(kBgPicture0, h, y, sub_w(kHalfBytes, b), y, b, n);
    c.copy(kBgPicture0, add_w(b, h), y, kHalfBytes, y, sub_w(kHalfBytes, b), n);
    c.copy(kBgPicture0, h, y, sub_w(kRowBytes, b), y, b, n);
}

Phase phase_of(uint16_t x) {
    return Phase{
        .seg = (x & 2) != 0 ? kBgPicture1 : kBgPicture0,
        .off = static_cast<uint16_t>((x & 1) != 0 ? kHalfBytes : 0),
        .o = sar_w(x, 2),
    };
}

void phase_strip(const Calls& c, const Phase& ph, uint16_t y, uint16_t h) {
    const uint16_t rects[3][7] = {
        {ph.seg, add_w(ph.off, ph.o), y, 0, y, sub_w(kHalfBytes, ph.o), h},
        {ph.seg, ph.off, y, sub_w(kHalfBytes, ph.o), y, kHalfBytes, h},
        {ph.seg, ph.off, y, sub_w(kRowBytes, ph.o), y, ph.o, h},
    };
    c.copies(rects, ph.o != 0 ? 3 : 2);
}

}  // namespace bgstrip
