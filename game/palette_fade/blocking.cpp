// The blocking fade: every level computed from the current palette into a
// work palette on the stack and loaded into all 256 DAC entries.
#include "core/frame.h"
#include "game/palette_fade/palette_fade.h"

namespace {

constexpr uint16_t kWork = 772;  // the work palette at BP-772
constexpr uint16_t kTemp = 774;  // the word at BP-774: the value on its way into the work palette
constexpr uint16_t kLastLevel = 63;

struct Fade {
    CpuRegs* r;
    const PalFadeBlockingCopy& k;
    CFrame& f;
    bool out;
    FarPtr work() const { return FarPtr{f.local_at(kWork), r->SS}; }

    void store(uint16_t at, uint16_t value) const {
        f.set_local(kTemp, value);
        wr8(r->DS, add_w(f.local_at(kWork), at), lo(value));
    }
    void store_zero(uint16_t at) const { wr8(r->DS, add_w(f.local_at(kWork), at), 0); }

    // The stage build's component rule at level `level` for byte `at`.
    void stage_component(uint16_t level, uint16_t at, uint16_t c) const {
        const uint16_t p = pal_byte(r, k.pal_buffer, at);
        if (!out) {
            store(at, sw(level) <= sw(p) ? level : p);
            return;
        }
        const uint16_t v = sub_w(kLastLevel, level);
        f.set_local(kTemp, v);
        const FarVar flag = c == 0 ? k.fade_red : c == 1 ? k.fade_green : k.fade_blue;
        if (c == 0 || k.green_blue_red_rule) {
            // v where the palette reaches it; below it the palette, or 0
            // when the channel's byte is clear.
            if (sw(v) <= sw(p)) {
                store(at, v);
            } else if (far_byte_at(r, flag) != 0) {
                store(at, pal_byte(r, k.pal_buffer, at));
            } else {
                store_zero(at);
            }
            return;
        }
        // Green and blue: the smaller of v and the palette, or 0 throughout
        // when the channel's byte is clear.
        if (sw(v) <= sw(p) && far_byte_at(r, flag) != 0) {
            store(at, v);
        } else if (far_byte_at(r, flag) != 0) {
            store(at, pal_byte(r, k.pal_buffer, at));
        } else {
            store_zero(at);
        }
    }

    // The paced build: the smaller of the limit and the palette in both
    // directions.
    void paced_component(uint16_t level, uint16_t at) const {
        const uint16_t limit = out ? sub_w(kLastLevel, level) : level;
        const uint16_t p = pal_byte(r, k.pal_buffer, at);
        store(at, sw(limit) <= sw(p) ? limit : p);
    }
};

}  // namespace

void pal_fade_blocking(CpuRegs* r, const PalFadeBlockingCopy& k) {
    CFrame f(r, kTemp, {Saved::SI, Saved::DI});
    const Fade fade{r, k, f, f.arg(0) != 0};
    const uint32_t level_loop = loop_id(k.seg, k.off, 1);
    const uint32_t entry_loop = loop_id(k.seg, k.off, 2);

    if (fade.out) {
        crt_fmemmove(r, k.fmemmove, k.seg, k.ret_out[0], fade.work(), far_ptr_at(r, k.pal_buffer), kPaletteBytes);
    } else {
        crt_fmemset(r, k.fmemset, k.seg, k.ret_in[0], fade.work(), 0, kPaletteBytes);
    }
    const uint16_t* ret = fade.out ? k.ret_out : k.ret_in;

    if (k.step == 0) {
        // Stage build: levels 0..63, each loop taking its poll at the top.
        for (r->SI = 0; sw(r->SI) <= sw(kLastLevel); r->SI = add_w(r->SI, 1)) {
            loop_poll(r, level_loop);
            for (r->DI = 0; sw(r->DI) <= 255; r->DI = add_w(r->DI, 1)) {
                loop_poll(r, entry_loop);
                for (uint16_t c = 0; c < 3; ++c) fade.stage_component(r->SI, entry_at(r->DI, c), c);
            }
            call_load_dac_range(r, k.load, k.seg, ret[1], fade.work(), 0, 255);
        }
        f.leave();
        return;
    }

    if (k.velocity_mode != VelocityCut::Untouched) set_far_byte(r, k.velocity_cut, 0);
    r->SI = 0;
    do {
        if (k.velocity_mode == VelocityCut::ZeroThenRaise && fade.out) {
            set_far_byte(r, k.velocity_cut, static_cast<uint8_t>(far_byte_at(r, k.velocity_cut) + 3));
        }
        if (sw(r->SI) > sw(kLastLevel)) r->SI = kLastLevel;
        for (r->DI = 0; sw(r->DI) <= 255; r->DI = add_w(r->DI, 1)) {
            for (uint16_t c = 0; c < 3; ++c) fade.paced_component(r->SI, entry_at(r->DI, c));
            loop_poll(r, entry_loop);
        }
        call_load_dac_range(r, k.load, k.seg, ret[1], fade.work(), 0, 255);
        call_to(r, k.wait_vretrace, k.seg, ret[2]);
        r->SI = add_w(r->SI, k.step);
        loop_poll(r, level_loop);
    } while (sw(r->SI) <= 64);
    f.leave();
}
