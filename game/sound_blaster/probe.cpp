// The card probe: a read-back test of two card ports, the DSP reset and
// identification, the busy-loop calibration against the timer that paces the
// card's FM port writes, and the FM timer test.
#include "game/sound_blaster/sb_call.h"
#include "host/ports.h"

using namespace sbc_detail;

namespace {

// LOOP on CX with nothing else in it: CX passes, 65536 when CX is 0.
void spin(CpuRegs* r, uint32_t loop_id) {
    while (--r->CX != 0) loop_poll_counted(r, loop_id);
}

// MOV AX,reg:value / CALL sbc_fm_write
void fm_write(CpuRegs* r, const SbcModule& m, uint16_t reg_value, uint16_t d) {
    r->AX = reg_value;
    call_near(r, nullptr, m.seg, m.fm_write, static_cast<uint16_t>(m.probe_card + d));
}

// MOV AL,expected / CALL sbc_fm_status_check; true when it matched.
bool fm_status_is(CpuRegs* r, const SbcModule& m, uint8_t expected, uint16_t d) {
    set_lo(r->AX, expected);
    call_near(r, nullptr, m.seg, m.fm_status_check, static_cast<uint16_t>(m.probe_card + d));
    return !r->CF;
}

// Read-back test: a byte written to base + 6 comes back at base + 0Ah.
bool echoes(CpuRegs* r, uint8_t pattern) {
    port_out8(r->DX, pattern);
    add_dl(r, 0x04);
    port_out8(r->DX, 0x00);
    set_lo(r->AX, port_in8(r->DX));
    set_lo(r->DX, sub8(flags_of(r), lo(r->DX), 4));
    return lo(r->AX) == pattern;
}

// The DSP resets and answers E0h / C6h with 39h.
bool dsp_identifies(CpuRegs* r, const SbcModule& m) {
    const uint16_t at = m.probe_card;
    call_far(r, nullptr, m.seg, m.reset_dsp, m.seg, static_cast<uint16_t>(at + 0x3A));
    if (r->CF) return false;
    set_lo(r->AX, 0xE0);
    call_near(r, nullptr, m.seg, m.dsp_write, static_cast<uint16_t>(at + 0x41));
    if (r->CF) return false;
    set_lo(r->AX, 0xC6);
    call_near(r, nullptr, m.seg, m.dsp_write, static_cast<uint16_t>(at + 0x48));
    if (r->CF) return false;
    call_near(r, nullptr, m.seg, m.dsp_read, static_cast<uint16_t>(at + 0x4D));
    if (r->CF) return false;
    sub8(flags_of(r), lo(r->AX), 0x39);
    return r->ZF;
}

}  // namespace

void sbc_probe_card(CpuRegs* r, const SbcModule& m) {
    enter_dgroup(r, m);
    r->BX = 0;
    r->DX = card(r, m).get(V::base_port);
    add_dl(r, 0x06);
    if (echoes(r, 0xC6) && echoes(r, 0x39)) {
        r->BX = 1;
    } else if (dsp_identifies(r, m)) {
        r->BX = 4;
        push16(r, r->BX);
        call_near(r, nullptr, m.seg, m.calibrate_delay, static_cast<uint16_t>(m.probe_card + 0x5A));
        r->BX = pop16(r);
    }

    // The FM timer test on the card's own FM ports.
    fm_write(r, m, 0x0100, 0x61);
    fm_write(r, m, 0x0460, 0x67);
    fm_write(r, m, 0x0480, 0x6D);
    if (fm_status_is(r, m, 0x00, 0x72)) {
        fm_write(r, m, 0x02FF, 0x7A);
        fm_write(r, m, 0x0421, 0x80);
        if (fm_status_is(r, m, 0xC0, 0x85)) {
            fm_write(r, m, 0x0460, 0x8D);
            fm_write(r, m, 0x0480, 0x93);
            r->BX = add16(flags_of(r), r->BX, 2, 0);
        }
    }
    r->AX = r->BX;
    r->DS = pop16(r);
    retf(r);
}

void sbc_calibrate_delay(CpuRegs* r, const SbcModule& m) {
    const uint16_t at = m.calibrate_delay;
    push16(r, r->BP);
    r->SP = static_cast<uint16_t>(r->SP - 4);
    r->BP = r->SP;
    r->BX = 8;
    call_near(r, nullptr, m.seg, m.get_vector, static_cast<uint16_t>(at + 0x0C));
    wr16(r->SS, r->BP, r->AX);
    wr16(r->SS, static_cast<uint16_t>(r->BP + 2), r->DX);

    // Only IRQ 0 open, the timer at divisor 7000, the counting handler on
    // INT 08h. The mask waits in the short delay word.
    r->IF = 0;
    set_lo(r->AX, port_in8(kPortPicMask));
    card(r, m).set(V::fm_delay_short, r->AX);
    set_lo(r->AX, 0xFE);
    port_out8(kPortPicMask, lo(r->AX));
    r->AX = 7000;
    call_near(r, nullptr, m.seg, m.set_pit_divisor, static_cast<uint16_t>(at + 0x22));
    r->BX = 8;
    r->DX = seg_rel(m.seg);
    r->AX = m.tick_isr;
    call_near(r, nullptr, m.seg, m.set_vector, static_cast<uint16_t>(at + 0x2D));
    r->AX = 0;
    r->CX = 0;
    r->IF = 1;

    // Each tick complements AX. The count covers one tick period from the
    // second tick, the pass that sees the third one included.
    for (;;) {
        set_logic16(flags_of(r), r->AX);
        if (!r->ZF) break;
        loop_poll(r, m.loop_calibrate[0]);
    }
    for (;;) {
        set_logic16(flags_of(r), r->AX);
        if (r->ZF) break;
        loop_poll(r, m.loop_calibrate[1]);
    }
    for (;;) {
        r->CX = inc16(flags_of(r), r->CX);
        set_logic16(flags_of(r), r->AX);
        if (!r->ZF) break;
        loop_poll(r, m.loop_calibrate[2]);
    }

    r->IF = 0;
    r->AX = card(r, m).get(V::fm_delay_short);
    port_out8(kPortPicMask, lo(r->AX));
    r->AX = 0xFFFF;
    call_near(r, nullptr, m.seg, m.set_pit_divisor, static_cast<uint16_t>(at + 0x4C));
    r->IF = 1;
    r->BX = 8;
    r->DX = rd16(r->SS, static_cast<uint16_t>(r->BP + 2));
    r->AX = rd16(r->SS, r->BP);
    call_near(r, nullptr, m.seg, m.set_vector, static_cast<uint16_t>(at + 0x59));

    // short = (9n mod 10000h) >> 10, long = 7 x short.
    r->AX = r->CX;
    r->AX = shl16(flags_of(r), r->AX, 3);
    r->AX = add16(flags_of(r), r->AX, r->CX, 0);
    r->AX = shr16(flags_of(r), r->AX, 10);
    card(r, m).set(V::fm_delay_short, r->AX);
    r->CX = r->AX;
    r->AX = shl16(flags_of(r), r->AX, 1);
    r->CX = add16(flags_of(r), r->CX, r->AX, 0);
    r->AX = shl16(flags_of(r), r->AX, 1);
    r->CX = add16(flags_of(r), r->CX, r->AX, 0);
    card(r, m).set(V::fm_delay_long, r->CX);
    r->SP = static_cast<uint16_t>(r->SP + 4);
    r->BP = pop16(r);
    ret_near(r);
}

void sbc_tick_isr(CpuRegs* r, const SbcModule&) {
    r->AX = static_cast<uint16_t>(~r->AX);
    push16(r, r->AX);
    set_lo(r->AX, kEndOfInterrupt);
    port_out8(kPortPic, lo(r->AX));
    r->AX = pop16(r);
    iret(r);
}

void sbc_fm_write(CpuRegs* r, const SbcModule& m) {
    push16(r, r->AX);
    push16(r, r->CX);
    push16(r, r->DX);
    r->DX = card(r, m).get(V::base_port);
    add_dl(r, 0x08);
    r->AX = static_cast<uint16_t>((r->AX << 8) | (r->AX >> 8));
    port_out8(r->DX, lo(r->AX));
    r->CX = card(r, m).get(V::fm_delay_short);
    spin(r, m.loop_fm_index);
    r->DX = inc16(flags_of(r), r->DX);
    set_lo(r->AX, hi(r->AX));
    port_out8(r->DX, lo(r->AX));
    r->CX = card(r, m).get(V::fm_delay_long);
    spin(r, m.loop_fm_data);
    r->DX = pop16(r);
    r->CX = pop16(r);
    r->AX = pop16(r);
    ret_near(r);
}

void sbc_fm_status_check(CpuRegs* r, const SbcModule& m) {
    push16(r, r->CX);
    push16(r, r->DX);
    r->CX = 64;
    set_hi(r->AX, lo(r->AX) & 0xE0);
    r->DX = card(r, m).get(V::base_port);
    add_dl(r, 0x08);
    for (;;) {
        set_lo(r->AX, port_in8(r->DX) & 0xE0);
        sub8(flags_of(r), hi(r->AX), lo(r->AX));
        if (r->ZF) break;  // CF clear from the compare
        if (--r->CX == 0) {
            r->CF = 1;
            break;
        }
        loop_poll_counted(r, m.loop_fm_status);
    }
    r->DX = pop16(r);
    r->CX = pop16(r);
    ret_near(r);
}
