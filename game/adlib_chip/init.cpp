// The board test, the cold and warm start, waveform selection, the pitch-bend
// range and the two global registers BDh and 08h.
#include "core/arith.h"
#include "core/frame.h"
#include "game/adlib_chip/adl_call.h"
#include "game/adlib_chip/adlib_chip.h"

using namespace adl_detail;

namespace {

constexpr uint16_t kRegWaveEnable = 0x01, kRegTimer1 = 0x02, kRegTimerCtl = 0x04, kRegNoteSel = 0x08, kRegRhythm = 0xBD,
                   kRegWaveBase = 0xE0;
constexpr uint16_t kTimersMasked = 0x60, kFlagsReset = 0x80, kTimer1Start = 0x21;
constexpr uint16_t kStatusMask = 0x00E0, kStatusTimer1 = 0x00C0;
constexpr uint16_t kDelayReads = 200;
constexpr uint16_t kLastClearedReg = 0xF5;
constexpr uint16_t kNoBend = 0x2000;
constexpr uint8_t kFullVolume = 0x7F;
constexpr uint16_t kSlots = 18, kChannels = 9, kVoices = 11;

}  // namespace

void adl_cold_init(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    r->DI = f.arg(0);
    DataRef(r->DS).set(l.adl_port, r->DI);
    call_own(r, l, ADL_DETECT, 0x0019);
    r->SI = r->AX;
    call_own(r, l, ADL_WARM_INIT, 0x0020);
    r->AX = r->SI;
    f.leave();
}

void adl_detect(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    opl(r, l, kRegTimerCtl, kTimersMasked, 0x0C66);
    opl(r, l, kRegTimerCtl, kFlagsReset, 0x0C76);
    inp_port(r, l, 0x0C82);
    f.set_local(2, r->AX);
    opl(r, l, kRegTimer1, 0xFF, 0x0C95);
    opl(r, l, kRegTimerCtl, kTimer1Start, 0x0CA5);
    for (r->SI = 0; r->SI < kDelayReads; ++r->SI) {
        loop_poll(r, l.site(0x0CC3));
        inp_port(r, l, 0x0CB7);
    }
    inp_port(r, l, 0x0CCF);
    f.set_local(4, r->AX);
    opl(r, l, kRegTimerCtl, kTimersMasked, 0x0CE2);
    opl(r, l, kRegTimerCtl, kFlagsReset, 0x0CF2);
    if ((f.local(2) & kStatusMask) != 0) {
        r->AX = 0;
    } else {
        r->AX = (f.local(4) & kStatusMask) == kStatusTimer1 ? 1 : 0;
    }
    f.leave();
}

void adl_warm_init(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    for (r->DI = 1; r->DI <= kLastClearedReg; ++r->DI) {
        loop_poll(r, l.site(0x0053));
        opl(r, l, r->DI, 0, 0x0047);
    }
    opl(r, l, kRegTimerCtl, 0x06, 0x0063);
    for (r->DI = 0; r->DI < kChannels; ++r->DI) {
        loop_poll(r, l.site(0x008D));
        r->ES = d.get(l.adl_far_seg);
        store_as<uint16_t>(Segment(r->ES), add_w(l.adl_voice_bend, shl_w(r->DI, 1)), kNoBend);
        d.set(l.adl_voice_keyon[r->DI], 0);
        d.set(l.adl_voice_note[r->DI], 0);
    }
    for (r->DI = 0; r->DI < kVoices; ++r->DI) {
        loop_poll(r, l.site(0x00A3));
        d.set(l.adl_voice_volume[r->DI], kFullVolume);
    }
    // One argument word serves the mode, range and wave-select calls; it is
    // stored again before each, since a callee may change it.
    push_args(r, {0});
    const uint16_t slot = r->SP;
    call_own(r, l, ADL_SET_MODE, 0x00AF);
    f.stack.wr16(slot, 0);
    call_own(r, l, ADL_SET_GLOBAL_PARAMS, 0x00C3, {0, 0});
    f.stack.wr16(slot, 1);
    call_own(r, l, ADL_SET_PITCH_RANGE, 0x00CF);
    f.stack.wr16(slot, 1);
    call_own(r, l, ADL_SET_WAVE_SELECT, 0x00DB);
    drop_args(r, 2);
    f.leave();
}

void adl_set_wave_select(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    d.set(l.adl_wave_select, f.arg(0) != 0 ? 0x20 : 0x00);
    for (r->SI = 0; r->SI < kSlots; ++r->SI) {
        loop_poll(r, l.site(0x01A4));
        opl(r, l, slot_reg(d, l.adl_slot_reg_offset, r->SI, kRegWaveBase), 0, 0x0199);
    }
    opl(r, l, kRegWaveEnable, d.get(l.adl_wave_select), 0x01B4);
    f.leave();
}

void adl_set_pitch_range(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t range = f.arg(0);
    uint16_t v = range < 12 ? range : 12;
    if (range == 0) v = 1;
    r->SI = r->AX = v;
    DataRef(r->DS).set(l.adl_pitch_range, v);
    f.set_arg(0, r->SI);
    f.leave();
}

void adl_set_global_params(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    r->DI = f.arg(2);
    d.set(l.adl_am_depth, lo(r->SI));
    d.set(l.adl_vib_depth, lo(f.arg(1)));
    d.set(l.adl_note_sel, lo(r->DI));
    call_own(r, l, ADL_SET_RHYTHM_REG, 0x0211);
    call_own(r, l, ADL_SET_NOTE_SELECT, 0x0216);
    f.set_arg(0, r->SI);
    f.set_arg(2, r->DI);
    f.leave();
}

void adl_set_rhythm_reg(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    uint16_t v = d.get(l.adl_am_depth) != 0 ? 0x80 : 0x00;
    if (d.get(l.adl_vib_depth) != 0) v |= 0x40;
    if (d.get(l.adl_perc_mode) != 0) v |= 0x20;
    v |= d.get(l.adl_perc_bits);
    r->SI = v;
    opl(r, l, kRegRhythm, r->SI, 0x0BBA);
    f.leave();
}

void adl_set_note_select(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const uint16_t v = DataRef(r->DS).get(l.adl_note_sel) != 0 ? 0x40 : 0x00;
    opl(r, l, kRegNoteSel, v, 0x095F);
    f.leave();
}
