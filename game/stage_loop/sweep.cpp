// The screen sweep: a column of ten sprites crossing the screen, destroying
// every enemy it reaches.
#include "core/arith.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/stage_loop/stage_loop.h"

namespace stg {

void stg_sweep_step(CpuRegs* r, const SweepCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    const uint16_t world = seg_rel(k.world);
    const uint16_t entry_x = rd16(k.sweep_x.segment(r), k.sweep_x.off);
    const auto column = [&] { return k.rereads_x ? rd16(k.sweep_x.segment(r), k.sweep_x.off) : entry_x; };

    for (uint16_t i = 0; i < 10; ++i) {
        c.call(k.blit_sprite, k.ret_blit, {column(), static_cast<uint16_t>(20 * i + 10), k.sprite, world});
        if (i < 9) loop_poll(r, k.draw_loop_id);
    }
    for (uint16_t s = 0; s < 16; ++s) {
        const uint16_t x = rd16(world, static_cast<uint16_t>(k.enemies + k.enemy_size * s + k.enemy_x));
        if (sw(x) <= sw(column())) {
            c.call(k.enm_destroyed, k.ret_destroyed, {s});
        }
        if (s < 15) loop_poll(r, k.strike_loop_id);
    }
    const uint16_t moved = add_w(column(), rd16(k.width.segment(r), k.width.off));
    wr16(k.sweep_x.segment(r), k.sweep_x.off, moved);
    if (sw(moved) > 320) wr16(r->DS, k.sweep_active, 0);
    f.leave();
}

}  // namespace stg
