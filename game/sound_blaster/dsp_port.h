// The DSP's write wait, as the card module and the SB-MIDI driver both make
// it.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/routine.h"
#include "host/ports.h"

// At most CX passes read the DSP status at DX: with bit 7 clear, AH is
// written there (CF clear from the test); when CX runs out, `timed_out` runs
// and CF is set. Every other pass ends with a poll.
template <class TimedOut>
void dsp_write_ah(CpuRegs* r, uint32_t loop_id, TimedOut timed_out) {
    for (;;) {
        set_lo(r->AX, port_in8(r->DX));
        set_logic8(flags_of(r), lo(r->AX) & 0x80);
        if (r->ZF) {
            set_lo(r->AX, hi(r->AX));
            port_out8(r->DX, lo(r->AX));
            break;
        }
        if (--r->CX == 0) {
            timed_out();
            r->CF = 1;
            break;
        }
        loop_poll_counted(r, loop_id);
    }
}
