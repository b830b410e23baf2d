// The frame-driven fade step and the grey flash: one step per call, counted
// in the program's fade_step word, which stops both at 63.
#include "core/frame.h"
#include "game/palette_fade/palette_fade.h"

namespace {

constexpr uint16_t kWork = 772;  // the work palette at BP-772
constexpr uint16_t kTemp = 774;  // the word at BP-774
constexpr int16_t kLastStep = 63;

FarVar at_far(Field<DataGroup, uint16_t> word, uint16_t off) { return FarVar{word, off}; }

}  // namespace

void pal_fade_step(CpuRegs* r, const PalFadeStepCopy& k) {
    CFrame f(r, kTemp, {Saved::SI, Saved::DI});
    const FarVar step = at_far(k.w1, k.fade_step);
    if (sw(far_word_at(r, step)) >= kLastStep) {
        f.leave();
        return;
    }
    set_far_word(r, step, add_w(far_word_at(r, step), 1));

    const bool out = f.arg(0) != 0;
    // A range is cut to the palette's 256 entries: anything past them lies
    // beyond the work palette and the palette buffer.
    const uint16_t first = dac_index_cut(f.arg(1));
    const uint16_t last = dac_index_cut(f.arg(2));
    r->SI = last;
    const FarPtr work{f.local_at(kWork), r->SS};
    if (out) {
        crt_fmemmove(r, k.fmemmove, k.seg, k.ret[0], work, far_ptr_at(r, at_far(k.w2, k.pal_buffer)), kPaletteBytes);
    } else {
        crt_fmemset(r, k.fmemset, k.seg, k.ret[2], work, 0, kPaletteBytes);
    }

    // The words of each component's accesses: the first and second palette
    // reads and the channel byte.
    struct Access {
        Field<DataGroup, uint16_t> first_read, second_read, flag_word;
        uint16_t flag_off;
    };
    const Access in_access[3] = {
        {k.w2, k.w7, k.w6, k.fade_red}, {k.w7, k.w9, k.w8, k.fade_green}, {k.w9, k.w9, k.w5, k.fade_blue}};
    const Access out_access[3] = {
        {k.w2, k.w2, k.w3, k.fade_red}, {k.w2, k.w2, k.w4, k.fade_green}, {k.w2, k.w2, k.w5, k.fade_blue}};
    const Access* access = out ? out_access : in_access;
    const uint32_t id = loop_id(k.seg, k.off, 1);

    for (r->DI = first; sw(r->DI) <= sw(r->SI); r->DI = add_w(r->DI, 1)) {
        for (uint16_t c = 0; c < 3; ++c) {
            const Access& a = access[c];
            uint16_t limit = far_word_at(r, step);
            if (out) {
                limit = sub_w(63, limit);
                f.set_local(kTemp, limit);
            }
            const uint16_t at = entry_at(r->DI, c);
            const uint16_t p = pal_byte(r, at_far(a.first_read, k.pal_buffer), at);
            uint16_t value;
            if (sw(limit) <= sw(p) && (!k.flags || far_byte_at(r, at_far(a.flag_word, a.flag_off)) != 0)) {
                const uint16_t now = far_word_at(r, step);
                value = out ? sub_w(63, now) : now;
            } else {
                value = pal_byte(r, at_far(a.second_read, k.pal_buffer), at);
            }
            f.set_local(kTemp, value);
            wr8(r->DS, add_w(work.off, at), lo(value));
        }
        loop_poll(r, id);
    }
    call_load_dac_range(r, k.load, k.seg, out ? k.ret[1] : k.ret[3], work, first, r->SI);
    f.set_arg(2, f.arg(2));  // the game's code stores last back into its argument word
    f.leave();
}

void pal_flash_step(CpuRegs* r, const PalFlashCopy& k) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    if (sw(far_word_at(r, k.fade_step)) >= kLastStep) {
        f.leave();
        return;
    }
    // A range is cut to the palette's 256 entries (the fill writes into the
    // palette buffer itself).
    const uint16_t first = dac_index_cut(f.arg(0));
    r->DI = dac_index_cut(f.arg(1));
    const uint32_t id = loop_id(k.seg, k.off, 1);
    for (r->SI = first; sw(r->SI) <= sw(r->DI); r->SI = add_w(r->SI, 1)) {
        FarPtr entry = far_ptr_at(r, k.pal_buffer);
        const uint16_t level = far_word_at(r, k.fade_step);
        entry.off = add_w(entry.off, entry_at(r->SI));
        crt_fmemset(r, k.fmemset, k.seg, k.ret[0], entry, level, 3);
        loop_poll(r, id);
    }
    call_load_dac_range(r, k.load, k.seg, k.ret[1], far_ptr_at(r, k.pal_buffer), first, r->DI);
    set_far_word(r, k.fade_step, add_w(far_word_at(r, k.fade_step), 1));
    f.set_arg(1, f.arg(1));
    f.leave();
}
