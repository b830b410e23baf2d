// The music driver's timer module: PIT channel 0 at the song's rate, the
// sequencer tick on its own countdown and private stack, and the previous
// INT 08h handler reached d times in every 65536 interrupts at divisor d.
#include "core/pc_ports.h"
#include "dos/dos_services.h"
#include "game/timer/pit.h"
#include "game/timer/timer.h"
#include "host/ports.h"

namespace {

using V = MusicTimerVars;

constexpr uint16_t kGetVector08 = 0x3508, kSetVector08 = 0x2508;

// The variables live in the module's own code segment, which CS names.
RecordRef<V> vars(const CpuRegs* r, const MtmrModule& m) { return RecordRef<V>(r->CS, m.vars); }

void program_pit(CpuRegs* r, const MtmrModule& m, uint16_t ret_off) {
    call_far(r, nullptr, m.seg, m.program_pit, m.seg, ret_off);
}

}  // namespace

void mtmr_program_pit(CpuRegs* r, const MtmrModule&) {
    pit_load_ch0(r);
    retf(r);
}

void mtmr_restore_flags(CpuRegs* r, const MtmrModule&) {
    push16(r, r->BP);
    r->BP = r->SP;
    const uint16_t flag = rd16(r->SS, static_cast<uint16_t>(r->BP + 6));
    sub16(flags_of(r), flag, 0, 0);
    r->IF = flag != 0;
    r->BP = pop16(r);
    retf(r);
}

void mtmr_set_rate(CpuRegs* r, const MtmrModule& m) {
    push16(r, r->BP);
    r->BP = r->SP;
    r->AX = rd16(r->SS, static_cast<uint16_t>(r->BP + 6));
    pushf(r);
    r->IF = 0;
    const RecordRef<V> v = vars(r, m);
    v.set(V::divisor, r->AX);
    v.set(V::step_high, 0);
    v.set(V::step_high, static_cast<uint16_t>(v.get(V::step_high) + (r->AX < 1 ? 1 : 0)));
    program_pit(r, m, m.ret_set_rate_pit);
    popf(r);
    r->BP = pop16(r);
    retf(r);
}

void mtmr_install(CpuRegs* r, const MtmrModule& m) {
    push16(r, r->AX);
    push16(r, r->DX);
    r->AX = 0;
    program_pit(r, m, m.ret_install_pit);
    const RecordRef<V> v = vars(r, m);
    v.set(V::step_high, 1);
    v.set(V::divisor, 0);
    v.set(V::phase, 0);
    v.set(V::busy, 0);
    v.set(V::data_seg, r->DS);
    push16(r, r->ES);
    r->AX = kGetVector08;
    rt_interrupt(r, 0x21);
    v.set(V::old_vector, FarPtr{r->BX, r->ES});
    r->ES = pop16(r);
    push16(r, r->DS);
    r->AX = kSetVector08;
    r->DX = m.isr;
    r->BX = seg_rel(m.seg);
    r->DS = r->BX;
    rt_interrupt(r, 0x21);
    r->DS = pop16(r);
    r->DX = pop16(r);
    r->AX = pop16(r);
    retf(r);
}

void mtmr_remove(CpuRegs* r, const MtmrModule& m) {
    r->AX = 0;
    program_pit(r, m, m.ret_remove_pit);
    push16(r, r->DS);
    r->AX = kSetVector08;
    const FarPtr old = vars(r, m).get(V::old_vector);
    r->DX = old.off;
    r->DS = old.seg;
    rt_interrupt(r, 0x21);
    r->DS = pop16(r);
    retf(r);
}

void mtmr_set_callback(CpuRegs* r, const MtmrModule& m) {
    push16(r, r->BP);
    r->BP = r->SP;
    pushf(r);
    r->IF = 0;
    r->AX = rd16(r->SS, static_cast<uint16_t>(r->BP + 6));
    vars(r, m).set(V::countdown, r->AX);
    popf(r);
    r->BP = pop16(r);
    retf(r);
}

// Entered by IRQ0 with IF clear. The common path touches AX and the
// module's variables only.
void mtmr_isr(CpuRegs* r, const MtmrModule& m) {
    const RecordRef<V> v = vars(r, m);
    push16(r, r->AX);
    r->AX = v.get(V::divisor);
    const uint32_t sum = uint32_t{v.get(V::phase)} + r->AX;
    v.set(V::phase, static_cast<uint16_t>(sum));
    r->AX = static_cast<uint16_t>(v.get(V::step_high) + (sum >> 16));
    if (r->AX != 0) {
        // As an interrupt would call it: the FLAGS image (IF clear), then the
        // far call; its IRET removes all three words.
        pushf(r);
        const FarPtr old = v.get(V::old_vector);
        call_far_ptr(r, old.seg, old.off, m.seg, m.ret_chain);
    } else {
        port_out8(kPortPic, kEndOfInterrupt);
    }
    if (v.add(V::countdown, static_cast<uint16_t>(0xFFFF)) != 0 || v.get(V::busy) != 0) {
        r->AX = pop16(r);
        iret(r);
        return;
    }

    push16(r, r->BX);
    push16(r, r->CX);
    push16(r, r->DX);
    push16(r, r->DS);
    push16(r, r->ES);
    push16(r, r->SI);
    push16(r, r->DI);
    push16(r, r->BP);
    v.set(V::saved_ss, r->SS);
    v.set(V::saved_sp, r->SP);
    r->AX = v.get(V::data_seg);
    r->ES = r->DS = r->SS = r->AX;
    r->SP = m.stack_top;
    for (;;) {
        v.set(V::busy, static_cast<uint8_t>(v.get(V::busy) + 1));
        r->IF = 1;
        call_far(r, nullptr, m.seq_tick.seg, m.seq_tick.off, m.seg, m.ret_tick);
        r->IF = 0;
        v.set(V::busy, static_cast<uint8_t>(v.get(V::busy) - 1));
        // The interrupts that came while the tick ran drove the countdown
        // below zero; what is late beyond the tick's result is dropped.
        r->BX = static_cast<uint16_t>(0u - v.get(V::countdown));
        if (r->AX > r->BX) break;
        v.set(V::countdown, 0);
        loop_poll(r, m.tick_loop);
    }
    v.set(V::countdown, static_cast<uint16_t>(v.get(V::countdown) + r->AX));
    r->SS = r->BX = v.get(V::saved_ss);
    r->SP = v.get(V::saved_sp);
    r->IF = 1;
    r->BP = pop16(r);
    r->DI = pop16(r);
    r->SI = pop16(r);
    r->ES = pop16(r);
    r->DS = pop16(r);
    r->DX = pop16(r);
    r->CX = pop16(r);
    r->BX = pop16(r);
    r->AX = pop16(r);
    iret(r);
}
