// The waves of stage 5 and of the ending's scene, from a 160-pixel picture
// kept at four pixel phases, and the sine by degrees they take.
#include <cstring>

#include "core/arith.h"
#include "core/frame.h"
#include "game/gfx/stack_words.h"
#include "game/stage_background/stage_background.h"
#include "game/stage_background/strips.h"

using bgstrip::Calls;

namespace {

uint16_t smod(uint16_t v, int16_t d) { return uw(sw(v) % d); }
uint16_t sdiv(uint16_t v, int16_t d) { return uw(sw(v) / d); }

constexpr int16_t kWaveWidth = 160;

// A wave position below 0 comes only from a sine entry far outside the
// table's range; it is brought back into the picture rather than letting
// the copies' widths turn negative.
uint16_t wave_position(uint16_t x) { return sw(x) < 0 ? add_w(x, kWaveWidth) : x; }

// bg_sin_scaled(angle), its result in AX: in one step where `copy` is the
// routine at `to` and nothing watches the call.
uint16_t sine(const Calls& c, FarAddr to, const SinCopy* copy, uint16_t angle) {
    if (!copy || !c.unwatched() || !bg_sin_scaled_call(c.r, *copy, seg_rel(c.seg()), c.entry(), angle)) {
        c.far(to, {angle});
    }
    return c.r->AX;
}

}  // namespace

// The upper 130 rows a wave (each row at a sine of its row and the phase,
// plus a drift of 4 pixels a phase step), the lower 70 four bands at 2, 4, 6
// and 8 pixels a step of the scroll position.
void bg_draw_stage5(CpuRegs* r, const BgStage5& k) {
    static constexpr uint16_t kRows[] = {130, 143, 160, 178, 200};
    constexpr uint16_t kCount = 2, kX = 4, kSine = 6, kRowsAt = 16, kPicAt = 18, kWave = 20;
    CFrame f(r, 20, {Saved::SI, Saved::DI});
    for (uint16_t i = 0; i < 5; ++i) f.set_local(static_cast<uint16_t>(kRowsAt - 2 * i), kRows[i]);
    const Calls c(r, k.screen);
    const SinCopy* const sin = bg_sin_copy(k.sin_scaled);
    c.latches_on_inline();

    for (f.set_local(kCount, 0); sw(f.local(kCount)) < sw(f.local(kRowsAt));
         f.set_local(kCount, add_w(f.local(kCount), 1))) {
        const uint16_t i = f.local(kCount);
        uint16_t p = far_get(r, k.wave_phase);
        const uint16_t angle = smod(add_w(mul_lo(36, p), mul_lo(2, i)), 360);
        f.set_local(kSine, sine(c, k.sin_scaled, sin, angle));
        f.set_local(kWave, add_w(sdiv(f.local(kSine), 100), 100));
        p = far_get(r, k.wave_phase);
        f.set_local(kX, wave_position(smod(add_w(mul_lo(4, p), f.local(kWave)), kWaveWidth)));
        const bgstrip::Phase ph = bgstrip::phase_of(f.local(kX));
        f.set_local(kPicAt, ph.seg);
        f.set_local(kSine, ph.off);
        f.set_local(kX, ph.o);
        bgstrip::phase_strip(c, ph, i, 1);
        c.poll();
    }
    for (f.set_local(kCount, 0); sw(f.local(kCount)) < 4; f.set_local(kCount, add_w(f.local(kCount), 1))) {
        const uint16_t j = f.local(kCount);
        const uint16_t q = far_get(r, k.scroll_pos);
        const uint16_t x = smod(mul_lo(add_w(mul_lo(2, j), 2), q), kWaveWidth);
        const bgstrip::Phase ph = bgstrip::phase_of(x);
        f.set_local(kPicAt, ph.seg);
        f.set_local(kSine, ph.off);
        f.set_local(kX, ph.o);
        const uint16_t y = f.local(static_cast<uint16_t>(kRowsAt - 2 * j));
        const uint16_t h = sub_w(f.local(static_cast<uint16_t>(kRowsAt - 2 * (j + 1))), y);
        bgstrip::phase_strip(c, ph, y, h);
        c.poll();
    }
    c.latches_off_inline();
    f.leave();
}

// The ending's scene: the page cleared, an 80-row wave in the middle 160
// pixels, and under it a 29-row block whose source rows bob with a sine.
void bg_draw_ending(CpuRegs* r, const BgEnding& k) {
    constexpr uint16_t kCount = 2, kX = 4, kSine = 6, kRowsAt = 12, kPicAt = 14, kWork = 16;
    constexpr uint16_t kWaveRows = 80, kLeft = 20, kBlockTop = 80;
    CFrame f(r, 16, {Saved::SI, Saved::DI});
    const Calls c(r, k.screen);
    const SinCopy* const sin = bg_sin_copy(k.sin_scaled);
    c.near_seg(k.fill_page, {0});
    c.latches_on_inline();

    for (f.set_local(kCount, 0); sw(f.local(kCount)) < sw(kWaveRows); f.set_local(kCount, add_w(f.local(kCount), 1))) {
        const uint16_t i = f.local(kCount);
        uint16_t p = far_get(r, k.wave_phase);
        f.set_local(kWork, mul_lo(3, i));
        const uint16_t angle = smod(add_w(mul_lo(36, p), f.local(kWork)), 360);
        f.set_local(kSine, sine(c, k.sin_scaled, sin, angle));
        p = far_get(r, k.wave_phase);
        f.set_local(kWork, mul_lo(4, p));
        const uint16_t x = add_w(add_w(sdiv(f.local(kSine), 200), 50), f.local(kWork));
        f.set_local(kX, wave_position(smod(x, kWaveWidth)));
        const bgstrip::Phase ph = bgstrip::phase_of(f.local(kX));
        f.set_local(kPicAt, ph.seg);
        f.set_local(kSine, ph.off);
        f.set_local(kX, ph.o);
        c.copy(ph.seg, add_w(ph.off, ph.o), i, kLeft, i, sub_w(40, ph.o), 1);
        if (ph.o != 0) c.copy(ph.seg, ph.off, i, sub_w(60, ph.o), i, ph.o, 1);
        c.poll();
    }

    const uint16_t p = far_get(r, k.wave_phase);
    f.set_local(kCount, sine(c, k.sin_scaled, sin, smod(mul_lo(16, p), 360)));
    const uint16_t t = sdiv(f.local(kCount), 2000);
    f.set_local(kCount, t);
    f.set_local(kRowsAt, add_w(99, t));
    f.set_local(kRowsAt - 2, 117);
    f.set_local(kRowsAt - 4, add_w(128, t));
    // The block comes from the picture of the last wave row, without its
    // column offset, and is never moved sideways.
    const uint16_t seg = f.local(kPicAt);
    for (f.set_local(kCount, 0); sw(f.local(kCount)) < 2; f.set_local(kCount, add_w(f.local(kCount), 1))) {
        const uint16_t j = f.local(kCount);
        const uint16_t y = f.local(static_cast<uint16_t>(kRowsAt - 2 * j));
        const uint16_t next = f.local(static_cast<uint16_t>(kRowsAt - 2 * (j + 1)));
        c.copy(seg, 0, y, kLeft, add_w(kBlockTop, sub_w(y, f.local(kRowsAt))), 40, sub_w(next, y));
        c.poll();
    }
    c.latches_off_inline();
    f.leave();
}

namespace {

// The angle folded into the first quadrant, the table entry looked up and
// the sign applied by a signed multiply; set_arg(v) stores a folded angle
// into the argument word and set_sign(v) the sign into the local word, for
// the copy that keeps them there.
template <class SetArg, class SetSign>
void sine_of(CpuRegs* r, const SinCopy& k, int16_t a, SetArg set_arg, SetSign set_sign) {
    // The table covers 0..360 by folding; any other angle is taken modulo
    // 360 first, so the look-up never leaves the table.
    if (a < 0 || a > 360) {
        a = static_cast<int16_t>((a % 360 + 360) % 360);
        if (k.folds_in_place) set_arg(uw(a));
    }
    int16_t sign = 1;
    if (k.folds_in_place) set_sign(1);
    if (a > 180) {
        a = static_cast<int16_t>(a - 180);
        sign = -1;
        if (k.folds_in_place) {
            set_arg(uw(a));
            set_sign(uw(sign));
        }
    }
    if (a > 90) {
        a = static_cast<int16_t>(180 - a);
        if (k.folds_in_place) set_arg(uw(a));
    }
    r->BX = shl_w(uw(a), 1);
    const uint16_t entry = rd16(r->DS, add_w(k.table, r->BX));
    r->AX = entry;
    imul_ax(r, uw(sign));
}

}  // namespace

void bg_sin_scaled(CpuRegs* r, const SinCopy& k) {
    constexpr uint16_t kSign = 2;
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    sine_of(
        r, k, f.arg_s(0), [&f](uint16_t v) { f.set_arg(0, v); }, [&f](uint16_t v) { f.set_local(kSign, v); });
    f.leave();
}

namespace {

// The call of a copy that keeps nothing in its frame, where the stack the
// last poll saw holds all of its stores or none: the 14 bytes from the
// pushed DI to the pushed angle composed and stored in one piece, the
// changes counted as the stores one after the other count them (the angle
// and the return address once each when they change, the frame's words per
// changed byte). Gives false, having done nothing, where it does not apply.
bool sine_at_once(CpuRegs* r, const SinCopy& k, uint16_t caller_cs, uint16_t ret_off, uint16_t angle) {
    constexpr uint32_t kBytes = 14;
    const uint32_t first = lin(r->SS, static_cast<uint16_t>(r->SP - kBytes));
    bool outside;
    if (k.folds_in_place || !scratch_side(first, kBytes, &outside)) return false;
    uint8_t* const at = &ram[first];
    uint64_t was[2] = {};
    std::memcpy(was, at, kBytes);
    // DI, SI, the sign word (not stored), BP; the return address and the
    // angle.
    const uint64_t now[2] = {
        word_piece(r->DI, r->SI, static_cast<uint16_t>(was[0] >> 32), r->BP),
        word_piece(ret_off, caller_cs, angle, 0),
    };
    const uint64_t d1 = was[1] ^ now[1];
    const uint32_t changes = flags_count(byte_flags(was[0] ^ now[0]) + word_flags(d1 & uint64_t{0xFFFF} << 32)) +
                             (static_cast<uint32_t>(d1) != 0);
    std::memcpy(at, now, kBytes);
    g_mem_writes += 12;
    (outside ? g_mem_changes : g_scratch_changes) += changes;
    sine_of(
        r, k, sw(angle), [](uint16_t) {}, [](uint16_t) {});
    return true;
}

}  // namespace

bool bg_sin_scaled_call(CpuRegs* r, const SinCopy& k, uint16_t caller_cs, uint16_t ret_off, uint16_t angle) {
    // The caller's SP: room below it for the pushed angle, the return
    // address and the frame (BP, the sign word, SI, DI) without wrapping.
    const uint16_t sp = r->SP;
    if (!rt_fast_paths || sp < 0x10 || !StackWords::applies(r->SS)) return false;
    if (sine_at_once(r, k, caller_cs, ret_off, angle)) return true;
    const auto at = [sp](uint16_t d) { return static_cast<uint16_t>(sp - d); };
    StackWords stack(r->SS, at(14), sp);
    // PUSH the angle, CALL FAR, PUSH BP / MOV BP,SP / SUB SP,2 / PUSH SI /
    // PUSH DI.
    stack.push(at(2), angle);
    stack.far_return(at(6), caller_cs, ret_off);
    stack.set(at(8), r->BP);
    stack.set(at(12), r->SI);
    stack.set(at(14), r->DI);
    sine_of(
        r, k, sw(angle), [&stack, &at](uint16_t v) { stack.set(at(2), v); },
        [&stack, &at](uint16_t v) { stack.set(at(10), v); });
    stack.done();
    // POP DI / POP SI / MOV SP,BP / POP BP / RETF, then the angle removed:
    // the registers and SP as they were.
    return true;
}
