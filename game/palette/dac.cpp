// DAC loads: a range of entries from a palette anywhere in memory, and one
// entry from three bytes. Every byte goes to the DAC through its own outp
// call: the index port once, then red, green, blue per entry.
#include <initializer_list>

#include "core/frame.h"
#include "game/palette/palette.h"

namespace {

void outp(CpuRegs* r, const PalDacCopy& k, uint16_t port, uint16_t value, uint16_t ret_off) {
    call_far_args(r, k.outp, k.seg, ret_off, {port, value});
}

}  // namespace

void pal_load_dac_range(CpuRegs* r, const PalDacCopy& k) {
    // The counter: SI, or in the epilog's build a stack word tested at the top.
    const bool in_frame = k.counter_in_frame;
    CFrame f(r, in_frame ? 2 : 0, in_frame ? std::initializer_list<Saved>{} : std::initializer_list<Saved>{Saved::SI});
    const FarPtr pal = f.arg_far(0);
    const uint16_t first = f.arg(2);
    const uint16_t last = f.arg(3);
    const uint32_t id = loop_id(k.seg, k.entry, 1);

    outp(r, k, kDacIndexPort, first, k.ret[0]);
    uint16_t i = first;
    if (in_frame) {
        f.set_local(2, i);
    } else {
        r->SI = i;
    }
    while (sw(i) <= sw(last)) {
        const uint16_t at = add_w(pal.off, entry_at(i));
        for (uint16_t c = 0; c < 3; ++c) {
            outp(r, k, kDacDataPort, rd8(pal.seg, add_w(at, c)), k.ret[1 + c]);
        }
        i = add_w(i, 1);
        if (in_frame) {
            f.set_local(2, i);
        } else {
            r->SI = i;
        }
        loop_poll(r, id);
        if (in_frame) i = f.local(2);
    }
    f.leave();
}

void pal_set_dac_color(CpuRegs* r, const PalDacCopy& k) {
    CFrame f(r);
    const FarPtr color = f.arg_far(0);
    outp(r, k, kDacIndexPort, f.arg(2), k.ret[0]);
    for (uint16_t c = 0; c < 3; ++c) {
        outp(r, k, kDacDataPort, rd8(color.seg, add_w(color.off, c)), k.ret[1 + c]);
    }
    f.leave();
}
