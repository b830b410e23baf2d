// The per-slot register setters, the whole-slot write and the
// single-parameter update.
#include "core/arith.h"
#include "core/frame.h"
#include "game/adlib_chip/adl_call.h"
#include "game/adlib_chip/adlib_chip.h"

using namespace adl_detail;

namespace {

constexpr uint16_t kRegMultFlags = 0x20, kRegLevel = 0x40, kRegAttackDecay = 0x60, kRegSustainRelease = 0x80,
                   kRegFeedback = 0xC0, kRegWaveBase = 0xE0;
constexpr uint16_t kMaxAttenuation = 63, kHalfUnity = 64;
constexpr uint16_t kLastParam = 17;

// A slot setter's frame: one local word it never uses, SI and DI saved, the
// slot in SI. The slot goes back into its argument word before the return.
class SlotFrame : public CFrame {
public:
    SlotFrame(CpuRegs* regs, uint16_t locals) : CFrame(regs, locals, {Saved::SI, Saved::DI}) { r->SI = arg(0); }
    void done() {
        set_arg(0, r->SI);
        leave();
    }
};

uint8_t param(const DataRef& d, const AdlibLayout& l, uint16_t slot, uint16_t p) {
    return d.get(adl_slot_param(l, slot, p));
}

// (first << 4) | (second & 0Fh) into register base + the slot's offset.
void nibble_pair(CpuRegs* r, const AdlibLayout& l, uint16_t hi_param, uint16_t lo_param, uint16_t base, uint16_t ret) {
    SlotFrame f(r, 2);
    const DataRef d(r->DS);
    uint16_t v = shl_w(param(d, l, r->SI, hi_param), 4);
    v |= param(d, l, r->SI, lo_param) & 0x0F;
    r->DI = v;
    opl(r, l, slot_reg(d, l.adl_slot_reg_offset, r->SI, base), r->DI, ret);
    f.done();
}

}  // namespace

void adl_slot_set_level(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 6);
    const DataRef d(r->DS);
    const uint16_t slot = r->SI;
    const bool perc = d.get(l.adl_perc_mode) != 0;
    const uint16_t voice = d.get(perc ? l.adl_slot_voice_perc[slot] : l.adl_slot_voice_mel[slot]);
    f.set_local(4, voice);
    const uint16_t tl = param(d, l, slot, ADL_P_TL) & 0x3F;
    const uint16_t amplitude = sub_w(kMaxAttenuation, tl);
    const uint16_t single = d.get(l.adl_perc_mode) != 0 && voice > 6 ? 1 : 0;
    f.set_local(6, single);
    uint16_t out;
    if (d.get(l.adl_slot_is_carrier[slot]) != 0 || param(d, l, slot, ADL_P_CON) == 0 || single) {
        const uint16_t volume = d.get(l.adl_voice_volume[voice]);
        out = sub_w(kMaxAttenuation, shr_w(add_w(mul_lo(volume, amplitude), kHalfUnity), 7));
    } else {
        out = sub_w(kMaxAttenuation, amplitude);
    }
    r->DI = out | shl_w(param(d, l, slot, ADL_P_KSL), 6);
    opl(r, l, slot_reg(d, l.adl_slot_reg_offset, slot, kRegLevel), r->DI, 0x0929);
    f.done();
}

void adl_slot_set_feedback(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 2);
    const DataRef d(r->DS);
    const uint8_t carrier = d.get(l.adl_slot_is_carrier[r->SI]);
    if (carrier != 0) {
        r->AX = carrier;
    } else {
        uint16_t v = shl_w(param(d, l, r->SI, ADL_P_FB), 1);
        if (param(d, l, r->SI, ADL_P_CON) == 0) v |= 1;
        r->DI = v;
        opl(r, l, slot_reg(d, l.adl_slot_voice_mel, r->SI, kRegFeedback), r->DI, 0x09CE);
    }
    f.done();
}

void adl_slot_set_attack_decay(CpuRegs* r, const AdlibLayout& l) {
    nibble_pair(r, l, ADL_P_AR, ADL_P_DR, kRegAttackDecay, 0x0A26);
}

void adl_slot_set_sustain_release(CpuRegs* r, const AdlibLayout& l) {
    nibble_pair(r, l, ADL_P_SL, ADL_P_RR, kRegSustainRelease, 0x0A7E);
}

void adl_slot_set_mult_flags(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 2);
    const DataRef d(r->DS);
    uint16_t v = param(d, l, r->SI, ADL_P_AM) != 0 ? 0x80 : 0x00;
    if (param(d, l, r->SI, ADL_P_VIB) != 0) v += 0x40;
    if (param(d, l, r->SI, ADL_P_EG) != 0) v += 0x20;
    if (param(d, l, r->SI, ADL_P_KSR) != 0) v += 0x10;
    v += param(d, l, r->SI, ADL_P_MULT) & 0x0F;
    r->DI = v;
    opl(r, l, slot_reg(d, l.adl_slot_reg_offset, r->SI, kRegMultFlags), r->DI, 0x0B48);
    f.done();
}

void adl_slot_set_waveform(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 2);
    const DataRef d(r->DS);
    if (d.get(l.adl_wave_select) == 0) {
        r->DI = 0;
    } else {
        r->BX = adl_slot_param(l, r->SI, 0).off;
        r->DI = param(d, l, r->SI, ADL_P_WAVE) & 0x03;
    }
    opl(r, l, slot_reg(d, l.adl_slot_reg_offset, r->SI, kRegWaveBase), r->DI, 0x0C05);
    f.done();
}

void adl_slot_write_all(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 0);
    call_own(r, l, ADL_SET_RHYTHM_REG, 0x0804);
    call_own(r, l, ADL_SET_NOTE_SELECT, 0x0809);
    call_own(r, l, ADL_SLOT_SET_LEVEL, 0x080F, {r->SI});
    call_own(r, l, ADL_SLOT_SET_FEEDBACK, 0x0818, {r->SI});
    call_own(r, l, ADL_SLOT_SET_ATTACK_DECAY, 0x0821, {r->SI});
    call_own(r, l, ADL_SLOT_SET_SUSTAIN_RELEASE, 0x082A, {r->SI});
    call_own(r, l, ADL_SLOT_SET_MULT_FLAGS, 0x0833, {r->SI});
    call_own(r, l, ADL_SLOT_SET_WAVEFORM, 0x083C, {r->SI});
    f.done();
}

void adl_slot_write_param(CpuRegs* r, const AdlibLayout& l) {
    // Each parameter's setter and the return offset of its call; the
    // global-register writers take no argument.
    struct Case {
        uint16_t entry, ret;
        bool slot_arg;
    };
    static constexpr Case kLevel{.entry = ADL_SLOT_SET_LEVEL, .ret = 0x0770, .slot_arg = true},
        kMult{.entry = ADL_SLOT_SET_MULT_FLAGS, .ret = 0x07A0, .slot_arg = true},
        kFeedback{.entry = ADL_SLOT_SET_FEEDBACK, .ret = 0x077C, .slot_arg = true},
        kAttack{.entry = ADL_SLOT_SET_ATTACK_DECAY, .ret = 0x0788, .slot_arg = true},
        kSustain{.entry = ADL_SLOT_SET_SUSTAIN_RELEASE, .ret = 0x0794, .slot_arg = true},
        kWave{.entry = ADL_SLOT_SET_WAVEFORM, .ret = 0x07AC, .slot_arg = true},
        kRhythm{.entry = ADL_SET_RHYTHM_REG, .ret = 0x075F, .slot_arg = false},
        kNoteSel{.entry = ADL_SET_NOTE_SELECT, .ret = 0x0767, .slot_arg = false};
    static constexpr Case kCases[kLastParam + 1] = {kLevel,    kMult,    kFeedback, kAttack, kSustain, kMult,
                                                    kAttack,   kSustain, kLevel,    kMult,   kMult,    kMult,
                                                    kFeedback, kWave,    kRhythm,   kRhythm, kNoteSel, kRhythm};

    SlotFrame f(r, 0);
    r->AX = f.arg(1);
    if (r->AX <= kLastParam) {
        loop_poll(r, l.site(0x07C1));
        const Case& c = kCases[r->AX];
        if (c.slot_arg) {
            call_own(r, l, c.entry, c.ret, {r->SI});
        } else {
            call_own(r, l, c.entry, c.ret);
        }
    }
    f.done();
}

void adl_slot_refresh(CpuRegs* r, const AdlibLayout& l) {
    SlotFrame f(r, 2);
    r->DI = f.arg(1);
    const uint16_t value = f.arg(2);
    f.set_local(2, value);
    DataRef(r->DS).set(adl_slot_param(l, r->SI, r->DI), lo(value));
    call_own(r, l, ADL_SLOT_WRITE_PARAM, 0x067D, {r->SI, r->DI});
    f.set_arg(1, r->DI);
    f.done();
}
