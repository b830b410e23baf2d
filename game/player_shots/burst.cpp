// The kind-27 shell's burst: all eight special-shot records become
// fragments flying out from the shell's position in directions 0, 2, .., 14.
#include "core/arith.h"
#include "core/frame.h"
#include "game/player_shots/player_shots.h"

namespace {

using S = ShotSlot;

constexpr int16_t kFragmentState = 1000, kExploding = 1201;
constexpr uint16_t kFragments = 8;
constexpr uint8_t kFirstFragmentFrame = 45, kImpactFrame = 20;

RecordRef<S> special(const PshotCopy& k, uint16_t i) {
    return shot_at(seg_rel(k.world), k.special_start, *k.layout, i);
}
void set_state(CpuRegs* r, const PshotCopy& k, uint16_t i, int16_t v) {
    r->ES = DataRef(r->DS).get(k.special_word);
    shot_at(r->ES, k.special_start, *k.layout, i).set(S::state, v);
}

}  // namespace

void pshot_step_kind27(CpuRegs* r, const PshotCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const S::Layout& l = *k.layout;
    const uint16_t i = f.arg(0);
    const int16_t x = special(k, i).get(l.x), y = special(k, i).get(l.y);
    if (k.kind_first && special(k, i).get(l.kind) != kShellKind) {
        special(k, i).set(l.frame, kImpactFrame);
        set_state(r, k, i, kExploding);
        f.leave();
        return;
    }
    set_state(r, k, i, 0);
    if (special(k, i).get(l.kind) != kShellKind) {
        f.leave();
        return;
    }
    const uint32_t loop_id = code_addr(k.seg, k.kind27_off);
    for (uint16_t j = 0; j < kFragments; ++j) {
        if (j != 0) loop_poll(r, loop_id);
        const RecordRef<S> s = special(k, j);
        s.set(l.kind, kFragmentKind);
        set_state(r, k, j, kFragmentState);
        s.set(l.frame, static_cast<uint8_t>(kFirstFragmentFrame + j));
        s.set(l.x, x);
        s.set(l.y, y);
        s.set(l.x100, sw(mul_lo(uw(x), 100)));
        s.set(l.y100, sw(mul_lo(uw(y), 100)));
        const uint16_t world = seg_rel(k.world);
        call_far_args(r, FarAddr{k.seg, k.to_velocity_off}, k.seg, k.kind27_off,
                      {static_cast<uint16_t>(2 * j), s.at(l.vx), world, s.at(l.vy), world});
        s.set(S::target, static_cast<int16_t>(2 * j));
        if (l.aux_is_word) {
            s.set(l.aux16, 0);
        } else {
            s.set(l.aux8, 0);
        }
    }
    f.leave();
}
