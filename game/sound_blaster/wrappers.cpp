// The far wrappers through which the game calls the voice driver (the
// function number in BX, a far call to offset 0 of the driver image, which
// the runner answers with its native driver) and the SB-MIDI driver.
#include "game/sound_blaster/sb_call.h"

using namespace sbc_detail;

namespace {

// PUSH BP / MOV BP,SP and the matching POP BP.
void open_frame(CpuRegs* r) {
    push16(r, r->BP);
    r->BP = r->SP;
}
void close_frame(CpuRegs* r) { r->BP = pop16(r); }
uint16_t arg(const CpuRegs* r, uint16_t bp_off) { return rd16(r->SS, static_cast<uint16_t>(r->BP + bp_off)); }
void save_es_di(CpuRegs* r) {
    push16(r, r->ES);
    push16(r, r->DI);
}
void restore_es_di(CpuRegs* r) {
    r->DI = pop16(r);
    r->ES = pop16(r);
}

// The shape of the wrappers that make one call of the driver: the BP frame,
// ES and DI saved where the call takes ES:DI, the wrapper's own register
// loads, the far call (returning to `start` + `ret`), the pops in reverse
// order and the far return.
enum class Saves : bool { None, EsDi };
template <class Loads>
void framed_call(CpuRegs* r, const SbcModule& m, uint16_t start, uint16_t ret, Saves saves, Loads loads) {
    open_frame(r);
    if (saves == Saves::EsDi) save_es_di(r);
    loads();
    call_driver(r, m, start, ret);
    if (saves == Saves::EsDi) restore_es_di(r);
    close_frame(r);
    retf(r);
}

// The wrappers without a frame or arguments: BX := the function, the far call
// right after it, the far return.
void bare_call(CpuRegs* r, const SbcModule& m, uint16_t start, uint16_t function) {
    r->BX = function;
    call_driver(r, m, start, 0x08);
    retf(r);
}

}  // namespace

void ctv_init(CpuRegs* r, const SbcModule& m) {
    const uint16_t at = m.ctv_init;
    if (m.form == SbDriverForm::Memory) {
        push16(r, r->DS);
        r->AX = r->DS = dgroup_of(m);
        r->BX = 1;
        r->AX = card(r, m).get(V::base_port);
        call_driver(r, m, at, 0x11);
        r->BX = 2;
        r->AX = card(r, m).get(V::irq);
        call_driver(r, m, at, 0x1C);
        r->BX = 3;  // AX as function 2 left it
        call_driver(r, m, at, 0x24);
        save_es_di(r);
        r->AX = r->ES = dgroup_of(m);
        r->DI = static_cast<uint16_t>(m.vars + V::voice_status.off);
        r->BX = 5;
        call_driver(r, m, at, 0x36);
        restore_es_di(r);
        r->DS = pop16(r);
        retf(r);
        return;
    }
    open_frame(r);
    push16(r, r->DS);
    r->AX = r->DS = dgroup_of(m);
    r->AX = card(r, m).get(V::base_port);
    r->BX = 1;
    call_driver(r, m, at, 0x14);
    r->AX = card(r, m).get(V::irq);
    r->BX = 2;
    call_driver(r, m, at, 0x1F);
    r->AX = arg(r, 6);
    r->BX = 3;
    call_driver(r, m, at, 0x2A);
    push16(r, r->AX);  // the answer to function 3 is the result
    r->DX = r->DS;
    r->AX = static_cast<uint16_t>(m.vars + V::voice_status.off);
    r->BX = 5;
    call_driver(r, m, at, 0x38);
    r->AX = pop16(r);
    r->DS = pop16(r);
    close_frame(r);
    retf(r);
}

void ctv_speaker(CpuRegs* r, const SbcModule& m) {
    framed_call(r, m, m.ctv_speaker, 0x0E, Saves::None, [r] {
        r->BX = 4;
        r->AX = arg(r, 6);
    });
}

void ctv_set_status_addr(CpuRegs* r, const SbcModule& m) {
    framed_call(r, m, m.ctv_set_status_addr, 0x10, Saves::EsDi, [r] {
        r->DI = arg(r, 6);
        r->ES = arg(r, 8);
        r->BX = 5;
    });
}

void ctv_play(CpuRegs* r, const SbcModule& m) {
    if (m.form == SbDriverForm::Memory) {
        framed_call(r, m, m.ctv_play, 0x10, Saves::EsDi, [r] {
            r->BX = 6;
            r->DI = arg(r, 6);
            r->ES = arg(r, 8);
        });
    } else {
        framed_call(r, m, m.ctv_play, 0x0E, Saves::None, [r] {
            r->BX = 6;
            r->AX = arg(r, 6);  // an open DOS file handle
        });
    }
}

void ctv_call_fn7(CpuRegs* r, const SbcModule& m) {
    if (m.form == SbDriverForm::Memory) {
        framed_call(r, m, m.ctv_call_fn7, 0x19, Saves::EsDi, [r] {
            r->BX = 7;
            r->AX = arg(r, 0x0E);
            r->DX = arg(r, 0x0C);
            r->CX = arg(r, 0x0A);
            r->DI = arg(r, 6);
            r->ES = arg(r, 8);
        });
    } else {
        framed_call(r, m, m.ctv_call_fn7, 0x11, Saves::None, [r] {
            r->AX = arg(r, 6);
            r->DX = arg(r, 8);
            r->BX = 7;
        });
    }
}

void ctv_stop(CpuRegs* r, const SbcModule& m) { bare_call(r, m, m.ctv_stop, 8); }

void ctv_terminate(CpuRegs* r, const SbcModule& m) { bare_call(r, m, m.ctv_terminate, 9); }

void ctv_break_loop(CpuRegs* r, const SbcModule& m) {
    framed_call(r, m, m.ctv_break_loop, 0x0E, Saves::None, [r] {
        r->AX = arg(r, 6);
        r->BX = 12;
    });
}

void ctv_set_disk_buffer(CpuRegs* r, const SbcModule& m) {
    framed_call(r, m, m.ctv_set_disk_buffer, 0x14, Saves::None, [r] {
        r->AX = arg(r, 6);
        r->DX = arg(r, 8);
        r->CX = arg(r, 0x0A);
        r->BX = 15;
    });
}

void sbc_midi_write(CpuRegs* r, const SbcModule& m) {
    open_frame(r);
    push16(r, r->DS);
    push16(r, r->SI);
    push16(r, r->CX);
    r->SI = arg(r, 6);
    r->DS = r->CX = arg(r, 8);
    r->AX = arg(r, 0x0A);
    r->BX = 1;
    call_far(r, nullptr, m.sbd_seg, m.sbd_entry, m.seg, static_cast<uint16_t>(m.midi_write + 0x18));
    r->CX = pop16(r);
    r->SI = pop16(r);
    r->DS = pop16(r);
    close_frame(r);
    retf(r);
}

void sbc_midi_call_fn0(CpuRegs* r, const SbcModule& m) {
    open_frame(r);
    r->BX = 0;
    set_lo(r->AX, lo(arg(r, 6)));
    set_lo(r->DX, lo(arg(r, 8)));
    set_hi(r->DX, lo(arg(r, 0x0A)));
    call_far(r, nullptr, m.sbd_seg, m.sbd_entry, m.seg, static_cast<uint16_t>(m.midi_call_fn0 + 0x14));
    close_frame(r);
    retf(r);
}
