// The IRQ probe: four probe handlers on the vectors of IRQ 2, 3, 5 and 7,
// those lines opened at the interrupt controller, one interrupt asked of the
// DSP, and a bounded wait for a handler to name its line.
#include "game/sound_blaster/sb_call.h"
#include "host/ports.h"

using namespace sbc_detail;

namespace {

struct ProbeLine {
    uint8_t vector;
    uint16_t SbcModule::*handler;
    uint16_t frame;             // offset word of the saved vector, from BP
    uint16_t ret_get, ret_set;  // distances of the install's return offsets
    uint16_t ret_restore;
};

constexpr ProbeLine kLines[] = {
    {.vector = 0x0A,
     .handler = &SbcModule::irq2_isr,
     .frame = 2,
     .ret_get = 0x14,
     .ret_set = 0x25,
     .ret_restore = 0xBE},
    {.vector = 0x0B,
     .handler = &SbcModule::irq3_isr,
     .frame = 6,
     .ret_get = 0x2B,
     .ret_set = 0x3C,
     .ret_restore = 0xB2},
    {.vector = 0x0D,
     .handler = &SbcModule::irq5_isr,
     .frame = 10,
     .ret_get = 0x42,
     .ret_set = 0x53,
     .ret_restore = 0xA6},
    {.vector = 0x0F,
     .handler = &SbcModule::irq7_isr,
     .frame = 14,
     .ret_get = 0x59,
     .ret_set = 0x6A,
     .ret_restore = 0x9A},
};

// PUSH DS / PUSH AX / PUSH DX / MOV AX,DGROUP / MOV DS,AX / MOV AX,line
void handler_head(CpuRegs* r, const SbcModule& m, uint16_t line) {
    push16(r, r->DS);
    push16(r, r->AX);
    push16(r, r->DX);
    r->AX = r->DS = dgroup_of(m);
    r->AX = line;
}

// The part that lives in the IRQ 3 handler only; the others jump to it.
void handler_tail(CpuRegs* r, const SbcModule& m) {
    card(r, m).set(V::irq, r->AX);
    r->DX = add16(flags_of(r), card(r, m).get(V::base_port), 0x0E, 0);
    set_lo(r->AX, port_in8(r->DX));  // acknowledges the DSP on a real card
    set_lo(r->AX, kEndOfInterrupt);
    port_out8(kPortPic, lo(r->AX));
    r->DX = pop16(r);
    r->AX = pop16(r);
    r->DS = pop16(r);
    iret(r);
}

// The IRQ 2, 5 and 7 handlers: the head with their line, then the jump (a
// poll site) into the IRQ 3 handler's tail.
void jump_to_tail(CpuRegs* r, const SbcModule& m, uint16_t line, uint32_t jump) {
    handler_head(r, m, line);
    loop_poll(r, jump);
    handler_tail(r, m);
}

}  // namespace

void sbc_detect_irq(CpuRegs* r, const SbcModule& m) {
    const uint16_t at = m.detect_irq;
    enter_dgroup(r, m);
    push16(r, r->BP);
    r->SP = static_cast<uint16_t>(r->SP - 0x12);
    r->BP = r->SP;

    for (const ProbeLine& l : kLines) {
        r->BX = l.vector;
        call_near(r, nullptr, m.seg, m.get_vector, static_cast<uint16_t>(at + l.ret_get));
        wr16(r->SS, static_cast<uint16_t>(r->BP + l.frame), r->AX);
        wr16(r->SS, static_cast<uint16_t>(r->BP + l.frame + 2), r->DX);
        r->AX = m.*l.handler;
        r->BX = l.vector;
        r->DX = seg_rel(m.seg);
        call_near(r, nullptr, m.seg, m.set_vector, static_cast<uint16_t>(at + l.ret_set));
    }

    set_lo(r->AX, port_in8(kPortPicMask));
    card(r, m).set(V::saved_pic_mask, lo(r->AX));
    set_lo(r->AX, lo(r->AX) & 0x53);  // IRQ 2, 3, 5 and 7 open
    port_out8(kPortPicMask, lo(r->AX));
    r->AX = 0;
    card(r, m).set(V::irq, r->AX);
    set_lo(r->AX, 0xF2);  // the DSP raises its interrupt once
    call_near(r, nullptr, m.seg, m.dsp_write_wait, static_cast<uint16_t>(at + 0x7D));

    // At most 65536 passes; a handler runs only inside the poll.
    r->AX = 0;
    r->CX = 0;
    for (;;) {
        sub16(flags_of(r), card(r, m).get(V::irq), r->AX, 0);
        if (!r->ZF) break;
        if (--r->CX == 0) break;
        loop_poll_counted(r, m.loop_detect_irq);
    }

    set_lo(r->AX, card(r, m).get(V::saved_pic_mask));
    port_out8(kPortPicMask, lo(r->AX));
    for (int i = 3; i >= 0; --i) {
        const ProbeLine& l = kLines[i];
        r->BX = l.vector;
        r->AX = rd16(r->SS, static_cast<uint16_t>(r->BP + l.frame));
        r->DX = rd16(r->SS, static_cast<uint16_t>(r->BP + l.frame + 2));
        call_near(r, nullptr, m.seg, m.set_vector, static_cast<uint16_t>(at + l.ret_restore));
    }
    r->AX = card(r, m).get(V::irq);
    r->SP = add16(flags_of(r), r->SP, 0x12, 0);
    r->BP = pop16(r);
    r->DS = pop16(r);
    retf(r);
}

void sbc_irq3_isr(CpuRegs* r, const SbcModule& m) {
    handler_head(r, m, 3);
    handler_tail(r, m);
}

void sbc_irq2_isr(CpuRegs* r, const SbcModule& m) { jump_to_tail(r, m, 2, m.loop_irq2_jump); }

void sbc_irq5_isr(CpuRegs* r, const SbcModule& m) { jump_to_tail(r, m, 5, m.loop_irq5_jump); }

void sbc_irq7_isr(CpuRegs* r, const SbcModule& m) { jump_to_tail(r, m, 7, m.loop_irq7_jump); }
