// The overlay that every frame of the bonus screen draws over the stored
// background: the two hands, the pass icons and the animated border; and,
// with the pad switched on in the state record, the pad's lines as
// InputWord bits and a last scan code.
//
// The routine's far calls push its entry offset as their return offset.
#include "core/frame.h"
#include "core/pc_ports.h"
#include "game/bonus/calls.h"
#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "game/timer/pad_map.h"

namespace bonus {
namespace {

uint8_t read_row(const Caller& c, uint16_t row) {
    c.crt(c.k.crt.outp, 0, {kPortLptData, row});
    c.crt(c.k.crt.inp, 0, {kPortLptStatus});
    return static_cast<uint8_t>(c.r->AX ^ kPadActive);
}

}  // namespace

void bonus_read_input(CpuRegs* r, const BonusCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Caller c{r, k, k.read_off};
    c.draw(BLIT_SPRITE, 160, 40, static_cast<uint16_t>(4 + c.dg8(k.opponent_hand)), 0);
    c.draw(BLIT_SPRITE, 160, 160, static_cast<uint16_t>(1 + c.dg8(k.player_hand)), 0);

    const auto passes = var<uint8_t>(k.rd_passes, static_cast<uint16_t>(k.block + PlayerBlock::bonus_draws.off));
    for (r->SI = 0; static_cast<int16_t>(r->SI) < far_get(r, passes); r->SI = static_cast<uint16_t>(r->SI + 1)) {
        c.draw(BLIT_SPRITE, static_cast<uint16_t>(310 - 10 * r->SI), 188, 0, 0);
        loop_poll(r, c.loop_id());
    }

    for (r->SI = 0; r->SI < 10; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        const auto cell = var<uint8_t>(k.rd_border, static_cast<uint16_t>(k.border_anim + r->SI));
        const auto x = static_cast<uint16_t>(16 + 32 * r->SI);
        c.draw(BLIT_SPRITE, x, 6, far_get(r, cell), 0);
        c.draw(BLIT_SPRITE, x, 194, far_get(r, cell), 0);
        const uint8_t now = far_get(r, cell);
        far_set<uint8_t>(r, cell, now == 18 ? 16 : static_cast<uint8_t>(now + 1));
        loop_poll(r, c.loop_id());
    }

    const auto pad_on = var<uint8_t>(k.rd_record, static_cast<uint16_t>(k.record + StateRecord::pad_on.off));
    if (far_get(r, pad_on) != 0) {
        const auto dirs = var<uint8_t>(k.rd_dirs, k.pad_dirs);
        const auto buttons = var<uint8_t>(k.rd_buttons, k.pad_buttons);
        const auto input = var<uint16_t>(k.rd_input, k.input);
        const auto scan = var<uint8_t>(k.rd_scan, k.last_scan);
        far_set<uint8_t>(r, dirs, read_row(c, kPadRowA));
        far_set<uint8_t>(r, buttons, read_row(c, kPadRowB));
        if ((far_get(r, dirs) & 0xF0) != 0 || (far_get(r, buttons) & 0xF0) != 0) {
            const uint16_t w = far_get(r, input);
            if (((w >> 12) & 1) == 0) far_set<uint16_t>(r, input, static_cast<uint16_t>(w + INPUT_KEY_DOWN));
        } else {
            input_clear(r, input, INPUT_KEY_DOWN);
            far_set<uint8_t>(r, scan, 0);
        }
        for (const PadLine& line : kPadMap) {
            const bool active = (far_get(r, line.row_b ? buttons : dirs) & line.mask) != 0;
            const uint16_t w = far_get(r, input);
            far_set<uint16_t>(r, input, static_cast<uint16_t>(active ? w | line.bit : w & ~line.bit));
            if (active && line.scan != 0) far_set<uint8_t>(r, scan, line.scan);
        }
    }
    f.leave();
}

}  // namespace bonus
