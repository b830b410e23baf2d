// MIDI through the Sound Blaster: the SB-MIDI module's start-up and byte
// senders, and its driver, which keeps its variables in its own code
// segment, initialises itself from the card variables on first use (DSP
// version query) and dispatches functions 0-4 through a table of near
// offsets.
#include "core/frame.h"
#include "game/sound_blaster/dsp_port.h"
#include "game/sound_blaster/sound_blaster.h"
#include "host/audio_port.h"
#include "host/ports.h"

namespace {

using D = SbMidiDriverVars;

RecordRef<D> drv(const SbdModule& m) { return RecordRef<D>(seg_rel(m.seg), m.vars); }
RecordRef<SbCardVars> card_vars(const SbdModule& m) { return RecordRef<SbCardVars>(seg_rel(m.dgroup), m.card_vars); }

void send(CpuRegs* r, const SbdModule& m, uint16_t ret_off) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    // The argument word is the one-byte buffer.
    call_far_args(r, FarAddr{m.card_seg, m.midi_write}, m.seg, ret_off, {f.arg_at(0), r->SS, 1});
    f.leave();
}

// ADD DL,n on the driver's ports: the high byte of the base stays.
void add_dl(CpuRegs* r, uint8_t n) { set_lo(r->DX, add8(flags_of(r), lo(r->DX), n)); }

}  // namespace

void sbd_midi_init(CpuRegs* r, const SbdModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    RecordRef<SbCardVars>(r->DS, m.card_vars).set(SbCardVars::base_port, 0x0220);
    call_far(r, nullptr, m.card_seg, m.probe_card, m.seg, 0x0014);
    call_far(r, nullptr, m.card_seg, m.detect_irq, m.seg, 0x0019);
    f.leave();
}

void sbd_midi_send_byte(CpuRegs* r, const SbdModule& m) { send(r, m, 0x0038); }
void sbd_midi_send_byte2(CpuRegs* r, const SbdModule& m) { send(r, m, 0x005A); }

void sbd_driver_entry(CpuRegs* r, const SbdModule& m) {
    push16(r, r->DS);
    push16(r, r->ES);
    push16(r, r->AX);
    r->AX = r->DS = r->ES = seg_rel(m.seg);
    r->AX = pop16(r);
    pushf(r);
    r->DF = 0;
    const RecordRef<D> v = drv(m);
    v.set(D::error_code, 0);
    bool ready = true;
    if (v.get(D::ready) == 0) {
        call_near(r, nullptr, m.seg, m.driver_init, m.ret_init);
        ready = v.get(D::error_code) == 0;
    }
    if (ready) {
        push16(r, r->BX);
        push16(r, r->CX);
        push16(r, r->DI);
        push16(r, r->SI);
        push16(r, r->BP);
        if (r->BX <= 4) {
            r->BX = static_cast<uint16_t>(r->BX * 2);
            // The table's offset labels the call; the system's own handler
            // serves it, since the image's function routines are not among
            // the translated routines.
            const uint16_t target = rd16(r->DS, static_cast<uint16_t>(v.at(D::handler_table[0]) + r->BX));
            call_near(r, sbd_midi_function, m.seg, target, m.ret_handler);
        }
        r->BP = pop16(r);
        r->SI = pop16(r);
        r->DI = pop16(r);
        r->CX = pop16(r);
        r->BX = pop16(r);
    }
    r->AX = v.get(D::error_code);
    r->DX = v.get(D::dx_result);
    popf(r);
    r->ES = pop16(r);
    r->DS = pop16(r);
    retf(r);
}

void sbd_midi_function(CpuRegs* r) {
    if (r->BX == 2 && g_audio_port.midi_write) {
        for (uint16_t i = 0; i < r->AX; ++i) {
            g_audio_port.midi_write(rd8(r->CX, static_cast<uint16_t>(r->SI + i)));
        }
    }
    ret_near(r);
}

void sbd_driver_init(CpuRegs* r, const SbdModule& m) {
    push16(r, r->AX);
    push16(r, r->CX);
    push16(r, r->DS);
    r->DS = seg_rel(m.dgroup);
    r->AX = card_vars(m).get(SbCardVars::base_port);
    r->CX = card_vars(m).get(SbCardVars::irq);
    r->DS = pop16(r);
    const RecordRef<D> v(r->DS, m.vars);
    v.set(D::drv_irq, r->CX);
    v.set(D::drv_base_port, r->AX);
    call_near(r, nullptr, m.seg, m.dsp_get_version, m.ret_version);
    sub16(flags_of(r), v.get(D::error_code), 0, 0);
    if (r->ZF) {
        v.set(D::dsp_version, r->AX);
        v.set(D::ready, 1);
    }
    r->CX = pop16(r);
    r->AX = pop16(r);
    ret_near(r);
}

void sbd_dsp_get_version(CpuRegs* r, const SbdModule& m) {
    push16(r, r->DX);
    set_lo(r->AX, 0xE1);
    r->DX = RecordRef<D>(r->DS, m.vars).get(D::drv_base_port);
    add_dl(r, 0x0C);
    call_near(r, nullptr, m.seg, m.dsp_write, m.ret_write);  // a time-out is not looked at
    call_near(r, nullptr, m.seg, m.dsp_read, m.ret_read1);
    set_hi(r->AX, lo(r->AX));
    call_near(r, nullptr, m.seg, m.dsp_read, m.ret_read2);
    r->DX = pop16(r);
    ret_near(r);
}

void sbd_dsp_write(CpuRegs* r, const SbdModule& m) {
    push16(r, r->CX);
    push16(r, r->AX);
    set_hi(r->AX, lo(r->AX));
    r->CX = 0x0FFF;
    // The error code is in the driver's segment, whatever DS holds.
    dsp_write_ah(r, m.loop_write, [&] { drv(m).set(D::error_code, 1); });
    r->AX = pop16(r);
    r->CX = pop16(r);
    ret_near(r);
}

void sbd_dsp_read(CpuRegs* r, const SbdModule& m) {
    push16(r, r->DX);
    r->DX = RecordRef<D>(r->DS, m.vars).get(D::drv_base_port);
    add_dl(r, 0x0E);
    for (;;) {
        set_lo(r->AX, port_in8(r->DX));
        set_logic8(flags_of(r), lo(r->AX) & 0x80);
        if (!r->ZF) break;
        loop_poll(r, m.loop_read);
    }
    set_lo(r->DX, sub8(flags_of(r), lo(r->DX), 4));
    set_lo(r->AX, port_in8(r->DX));
    r->DX = pop16(r);
    ret_near(r);
}
