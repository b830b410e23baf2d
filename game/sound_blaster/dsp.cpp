// The card module's lowest routines: one byte from or to the DSP, the DSP
// reset handshake, one interrupt vector read or written in the table, and
// PIT channel 0's divisor.
#include "game/sound_blaster/dsp_port.h"
#include "game/sound_blaster/sb_call.h"
#include "game/timer/pit.h"
#include "host/ports.h"

using namespace sbc_detail;

namespace {

// What the byte read and the byte write share: DS the data group with CX
// and DX saved, DX the card's port base + `port`, CX the 512 tries; and at
// the end DX, CX and DS restored and a near return.
void open_dsp_port(CpuRegs* r, const SbcModule& m, uint8_t port) {
    enter_dgroup(r, m);
    push16(r, r->CX);
    push16(r, r->DX);
    r->DX = card(r, m).get(V::base_port);
    add_dl(r, port);
    r->CX = 512;
}
void close_dsp_port(CpuRegs* r) {
    r->DX = pop16(r);
    r->CX = pop16(r);
    r->DS = pop16(r);
    ret_near(r);
}

// What the vector read and the vector write share: the flags and DS saved,
// BX from the vector number to its entry's offset in the table, interrupts
// off; and at the end DS and the flags restored and a near return.
void open_vector(CpuRegs* r) {
    pushf(r);
    push16(r, r->DS);
    r->BX = shl16(flags_of(r), r->BX, 2);
    r->IF = 0;
}
void close_vector(CpuRegs* r) {
    r->DS = pop16(r);
    popf(r);
    ret_near(r);
}

}  // namespace

void sbc_dsp_read(CpuRegs* r, const SbcModule& m) {
    open_dsp_port(r, m, 0x0E);
    for (;;) {
        set_lo(r->AX, port_in8(r->DX));
        set_logic8(flags_of(r), lo(r->AX) & 0x80);
        if (!r->ZF) {
            set_lo(r->DX, sub8(flags_of(r), lo(r->DX), 4));
            set_lo(r->AX, port_in8(r->DX));
            r->CF = 0;
            break;
        }
        if (--r->CX == 0) {
            r->CF = 1;
            break;
        }
        loop_poll_counted(r, m.loop_dsp_read);
    }
    close_dsp_port(r);
}

void sbc_dsp_write(CpuRegs* r, const SbcModule& m) {
    open_dsp_port(r, m, 0x0C);
    set_hi(r->AX, lo(r->AX));
    dsp_write_ah(r, m.loop_dsp_write, [] {});
    close_dsp_port(r);
}

void sbc_dsp_write_wait(CpuRegs* r, const SbcModule& m) {
    enter_dgroup(r, m);
    push16(r, r->DX);
    r->DX = add16(flags_of(r), card(r, m).get(V::base_port), 0x0C, 0);
    set_hi(r->AX, lo(r->AX));
    for (;;) {
        set_lo(r->AX, port_in8(r->DX));
        set_logic8(flags_of(r), lo(r->AX) & 0x80);
        if (r->ZF) break;
        loop_poll(r, m.loop_dsp_write_wait);
    }
    set_lo(r->AX, hi(r->AX));
    port_out8(r->DX, lo(r->AX));
    r->DX = pop16(r);
    r->DS = pop16(r);
    ret_near(r);
}

void sbc_set_vector(CpuRegs* r, const SbcModule&) {
    open_vector(r);
    push16(r, r->AX);
    r->AX = 0;
    r->DS = r->AX;
    r->AX = pop16(r);
    wr16(r->DS, r->BX, r->AX);
    wr16(r->DS, static_cast<uint16_t>(r->BX + 2), r->DX);
    close_vector(r);
}

void sbc_get_vector(CpuRegs* r, const SbcModule&) {
    open_vector(r);
    r->AX = 0;
    r->DS = r->AX;
    r->AX = rd16(r->DS, r->BX);
    r->DX = rd16(r->DS, static_cast<uint16_t>(r->BX + 2));
    close_vector(r);
}

void sbc_reset_dsp(CpuRegs* r, const SbcModule& m) {
    push16(r, r->DS);
    r->AX = r->DS = dgroup_of(m);
    r->DX = card(r, m).get(V::base_port);
    add_dl(r, 0x06);
    port_out8(r->DX, 0x01);
    // The reset pulse: a fixed count, no timer.
    set_lo(r->AX, 0xFF);
    for (;;) {
        set_lo(r->AX, dec8(flags_of(r), lo(r->AX)));
        if (lo(r->AX) == 0) break;
        loop_poll_counted(r, m.loop_reset_delay);
    }
    port_out8(r->DX, lo(r->AX));
    r->CX = 32;
    for (;;) {
        call_near(r, nullptr, m.seg, m.dsp_read, static_cast<uint16_t>(m.reset_dsp + 0x1D));
        if (!r->CF) {
            sub8(flags_of(r), lo(r->AX), 0xAA);
            if (r->ZF) {
                r->AX = 0;
                set_logic16(flags_of(r), r->AX);
                r->DS = pop16(r);
                retf(r);
                return;
            }
        }
        if (--r->CX == 0) break;
        loop_poll_counted(r, m.loop_reset_tries);
    }
    r->AX = 1;
    r->CF = 1;
    r->DS = pop16(r);
    retf(r);
}

// The high byte goes out through AL, which keeps it.
void sbc_set_pit_divisor(CpuRegs* r, const SbcModule&) {
    pit_load_ch0(r);
    set_lo(r->AX, hi(r->AX));
    ret_near(r);
}
