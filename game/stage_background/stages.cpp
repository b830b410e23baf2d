// The backgrounds of stages 1 to 4: bands of whole rows at their own
// multiples of the scroll position.
#include "core/arith.h"
#include "core/frame.h"
#include "game/stage_background/stage_background.h"
#include "game/stage_background/strips.h"

using bgstrip::Calls;

namespace {

// The signed remainder of a word taken as signed (IDIV after CWD).
uint16_t smod(uint16_t v, int16_t d) { return uw(sw(v) % d); }
// The signed quotient, truncated toward zero.
uint16_t sdiv(uint16_t v, int16_t d) { return uw(sw(v) / d); }

// A word table stored into the frame from BP-`first` upward.
template <size_t N>
void store_table(const CFrame& f, uint16_t first, const uint16_t (&t)[N]) {
    for (size_t i = 0; i < N; ++i) f.set_local(static_cast<uint16_t>(first - 2 * i), t[i]);
}
uint16_t table_at(const CFrame& f, uint16_t first, uint16_t i) { return f.local(static_cast<uint16_t>(first - 2 * i)); }

}  // namespace

// Five bands of A800h (top and bottom at 5 bytes a step, two thin ones at
// 2) around a 129-row panorama at 1.
void bg_draw_stage1(CpuRegs* r, const BgStage1& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const Calls c(r, k.screen);
    c.latches_on();
    uint16_t p = uw(far_get(r, k.scroll_pos));
    r->SI = smod(mul_lo(5, p), 80);
    r->DI = smod(mul_lo(2, p), 80);
    bgstrip::seam_pair(c, kBgPicture0, r->SI, 0, 0, 24);
    bgstrip::seam_pair(c, kBgPicture0, r->SI, 177, 177, 23);
    bgstrip::seam_pair(c, kBgPicture0, r->DI, 24, 24, 12);
    bgstrip::seam_pair(c, kBgPicture0, r->DI, 165, 165, 12);
    p = uw(far_get(r, k.scroll_pos));
    bgstrip::panorama(c, p, 36, 129);
    c.latches_off();
    f.leave();
}

// Four panorama strips over the upper half (4 down to 1), nine parity
// strips under it (1 up to 9).
void bg_draw_stage2(CpuRegs* r, const BgStage2& k) {
    static constexpr uint16_t kUpper[] = {0, 24, 40, 53, 100};
    static constexpr uint16_t kLower[] = {100, 104, 110, 117, 126, 137, 149, 164, 181, 200};
    constexpr uint16_t kUpperAt = 34, kLowerAt = 24, kPicAt = 36;
    CFrame f(r, 36, {Saved::SI, Saved::DI});
    store_table(f, kLowerAt, kLower);
    store_table(f, kUpperAt, kUpper);
    const Calls c(r, k.screen);
    c.latches_on();
    for (r->SI = 0; sw(r->SI) < 4; r->SI = add_w(r->SI, 1)) {
        r->DI = smod(mul_lo(sub_w(4, r->SI), uw(far_get(r, k.scroll_pos))), 160);
        const uint16_t y = table_at(f, kUpperAt, r->SI);
        const uint16_t h = sub_w(table_at(f, kUpperAt, add_w(r->SI, 1)), y);
        bgstrip::panorama(c, r->DI, y, h);
        c.poll();
    }
    for (r->SI = 0; sw(r->SI) < 9; r->SI = add_w(r->SI, 1)) {
        const uint16_t p = smod(mul_lo(add_w(r->SI, 1), uw(far_get(r, k.scroll_pos))), 160);
        f.set_local(kPicAt, bgstrip::parity_picture(p));
        r->DI = sar_w(p, 1);
        const uint16_t y = table_at(f, kLowerAt, r->SI);
        const uint16_t h = sub_w(table_at(f, kLowerAt, add_w(r->SI, 1)), y);
        bgstrip::seam_pair(c, f.local(kPicAt), r->DI, y, y, h);
        c.poll();
    }
    c.latches_off();
    f.leave();
}

// Seventeen parity strips, 9 at the edges down to 1 below the middle, the
// whole moved by the boss's shake for one frame with the rows that leave
// one edge drawn again at the other.
void bg_draw_stage3(CpuRegs* r, const BgStage3& k) {
    static constexpr uint16_t kBounds[] = {0,   21,  39,  55,  68,  79,  87,  93,  97,
                                           103, 107, 113, 121, 132, 145, 161, 180, 200};
    constexpr uint16_t kBoundsAt = 42, kShiftAt = 6, kPicAt = 44;
    CFrame f(r, 44, {Saved::SI, Saved::DI});
    store_table(f, kBoundsAt, kBounds);
    const Calls c(r, k.screen);
    c.latches_on();
    f.set_local(kShiftAt, uw(far_get(r, k.shake_rows)));
    for (r->DI = 0; sw(r->DI) < 17; r->DI = add_w(r->DI, 1)) {
        const uint16_t factor = sw(r->DI) < 9 ? sub_w(9, r->DI) : sub_w(r->DI, 7);
        const uint16_t p = smod(mul_lo(factor, uw(far_get(r, k.scroll_pos))), 160);
        f.set_local(kPicAt, bgstrip::parity_picture(p));
        r->SI = sar_w(p, 1);
        const uint16_t y = table_at(f, kBoundsAt, r->DI);
        const uint16_t h = sub_w(table_at(f, kBoundsAt, add_w(r->DI, 1)), y);
        bgstrip::seam_pair(c, f.local(kPicAt), r->SI, y, add_w(y, f.local(kShiftAt)), h);
        c.poll();
    }
    const int16_t shake = far_get(r, k.shake_rows);
    if (shake < 0) {
        r->DI = 0;
        f.set_local(kShiftAt, add_w(uw(shake), 200));
        far_set<int16_t>(r, k.shake_rows, sw(mul_lo(uw(shake), 0xFFFF)));
    } else if (shake > 0) {
        r->DI = sub_w(200, uw(shake));
        f.set_local(kShiftAt, 0);
    }
    const int16_t rows = far_get(r, k.shake_rows);
    if (rows != 0) {
        const uint16_t p = smod(mul_lo(9, uw(far_get(r, k.scroll_pos))), 160);
        f.set_local(kPicAt, bgstrip::parity_picture(p));
        r->SI = sar_w(p, 1);
        bgstrip::seam_pair(c, f.local(kPicAt), r->SI, r->DI, f.local(kShiftAt), uw(rows));
        far_set<int16_t>(r, k.shake_rows, 0);
    }
    c.latches_off();
    f.leave();
}

// A 62-row middle band of AC00h at the base rate that bobs with the frame
// counter and shows its second scene during two stretches of the spawn
// timeline, between four repeated half strips of A800h above and four
// below.
void bg_draw_stage4(CpuRegs* r, const BgStage4& k) {
    static constexpr uint16_t kUpper[] = {0, 21, 39, 55, 68};
    static constexpr uint16_t kLower[] = {130, 143, 160, 178, 200};
    constexpr uint16_t kLowerAt = 32, kUpperAt = 22, kWorkA = 6, kWorkB = 2;
    CFrame f(r, 32, {Saved::SI, Saved::DI});
    const Calls c(r, k.screen);
    store_table(f, kUpperAt, kUpper);
    // _fmemset(SS:BP-12, 0, 6): the table's last three words.
    c.far(k.fmemset, {f.local_at(kUpperAt - 10), r->SS, 0, 6});
    store_table(f, kLowerAt, kLower);
    c.latches_on();

    const uint16_t o = smod(uw(far_get(r, k.scroll_pos)), 80);
    const uint16_t d = far_get(r, k.frame_counter) % 16u;
    c.far(k.dir_to_velocity, {d, f.local_at(kWorkB), r->SS, f.local_at(kWorkA), r->SS});
    f.set_local(kWorkA, sub_w(5, sdiv(f.local(kWorkA), 60)));
    const int16_t col = far_get(r, k.spawn_column);
    const bool second = (col > 50 && col < 100) || (col > 180 && col < 230);
    f.set_local(kWorkB, second ? 100 : 0);

    const uint16_t src_y = add_w(f.local(kWorkB), f.local(kWorkA));
    bgstrip::seam_pair(c, kBgPicture1, o, src_y, 68, 62);

    for (int half = 0; half < 2; ++half) {
        const uint16_t at = half == 0 ? kUpperAt : kLowerAt;
        for (f.set_local(kWorkB, 0); sw(f.local(kWorkB)) < 4; f.set_local(kWorkB, add_w(f.local(kWorkB), 1))) {
            const uint16_t i = f.local(kWorkB);
            const uint16_t factor = half == 0 ? sub_w(6, i) : add_w(i, 3);
            const uint16_t p = smod(mul_lo(factor, uw(far_get(r, k.scroll_pos))), 80);
            f.set_local(kWorkA, (p % 2) != 0 ? 40 : 0);
            r->SI = sar_w(p, 1);
            const uint16_t y = table_at(f, at, i);
            r->DI = sub_w(table_at(f, at, add_w(i, 1)), y);
            bgstrip::half_strip(c, r->SI, f.local(kWorkA), y, r->DI);
            c.poll();
        }
    }
    c.latches_off();
    f.leave();
}
