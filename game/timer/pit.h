// Channel 0 of the interval timer loaded as the game's routines load it.
#pragma once

#include "core/cpu.h"
#include "core/memory.h"
#include "core/pc_ports.h"
#include "host/ports.h"

// The divisor in AX (0 counts as 65536): the control byte (channel 0, low
// byte then high byte, mode 3) goes out through AL, AX kept on the stack
// around it, then the divisor's low and high bytes. AX comes back as it was;
// the flags are not touched.
inline void pit_load_ch0(CpuRegs* r) {
    push16(r, r->AX);
    set_lo(r->AX, kPitCh0Square);
    port_out8(kPortPitControl, lo(r->AX));
    r->AX = pop16(r);
    port_out8(kPortPitCh0, lo(r->AX));
    port_out8(kPortPitCh0, hi(r->AX));
}
