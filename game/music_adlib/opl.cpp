// The two chip routines beneath the AdLib driver: one register write through
// the OPL ports, and a voice's frequency from its note and pitch bend.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_adlib/music_adlib.h"
#include "host/ports.h"

void opl_write_reg(CpuRegs* r, const OplCopy& k) {
    CFrame f(r);
    r->DX = DataRef(r->DS).get(k.driver->adl_port);
    // The index, then the chip's settling time as status reads, the value,
    // and the longer settling time after a data write. No poll can fall
    // between the two writes: the routine has no loop.
    r->AX = f.arg(0);
    port_out8(r->DX, lo(r->AX));
    for (int i = 0; i < kOplStatusReadsAfterIndex; ++i) set_lo(r->AX, port_in8(r->DX));
    r->DX = inc16(flags_of(r), r->DX);
    r->AX = f.arg(1);
    port_out8(r->DX, lo(r->AX));
    r->DX = dec16(flags_of(r), r->DX);
    for (int i = 0; i < kOplStatusReadsAfterData; ++i) set_lo(r->AX, port_in8(r->DX));
    f.leave();
}

void opl_set_frequency(CpuRegs* r, const OplCopy& k) {
    CFrame f(r);
    const DataRef ds(r->DS);
    const uint16_t voice = f.arg(0);
    const uint8_t note = lo(f.arg(1));
    const uint16_t bend = f.arg(2);
    const uint8_t key_on = lo(f.arg(3));

    // The bend offset in 1/256 semitone: the bend scaled to -256..+255 times
    // the range. The range is 1..12 once the driver has set it; before that
    // (0, on a device whose driver never started) the same product applies,
    // so a range of 0 bends nothing.
    uint16_t ax = sub_w(bend, kBendCentre);
    if (ax != 0) {
        r->CX = sar_w(ax, 5);
        ax = mul_lo(r->CX, ds.get(k.driver->adl_pitch_range));
    }
    set_hi(ax, static_cast<uint8_t>(hi(ax) + note));
    // Sixteenths of a semitone, halves rounded up, within the tables.
    ax = sar_w(add_w(ax, 8), 4);
    if (sw(ax) < 0) {
        ax = 0;
    } else if (ax >= kOplPitchMax) {
        ax = kOplPitchMax;
    }
    const uint16_t semitone = static_cast<uint16_t>(ax >> 4);
    r->DX = r->DI = semitone;
    r->BX = ds.get(k.note_semitone[semitone]);
    ax = ds.get(k.fnum_table[add_w(shl_w(r->BX, 4), ax & 15)]);
    // An entry without bit 15 plays one block lower; below block 0 it plays
    // in block 0 at half the F-number.
    uint8_t block = ds.get(k.note_block[semitone]);
    if (!(ax & 0x8000)) --block;
    if (static_cast<int8_t>(block) < 0) {
        ++block;
        ax = sar_w(ax, 1);
    }
    set_lo(r->BX, block);

    push16(r, r->BX);
    push16(r, ax);
    call_far_args(r, FarAddr{k.write_reg.seg, k.write_reg.off}, k.set_freq.seg, k.ret_a0,
                  {static_cast<uint8_t>(0xA0 + lo(voice)), static_cast<uint16_t>(ax & 0x00FF)});
    ax = pop16(r);
    r->BX = pop16(r);

    set_lo(r->BX, static_cast<uint8_t>(lo(r->BX) << 2));
    const uint8_t b0 = static_cast<uint8_t>(static_cast<uint8_t>(lo(r->BX) | (hi(ax) & 3)) + key_on);
    r->AX = b0;
    push16(r, r->AX);
    push16(r, r->AX);
    push16(r, add_w(0x00B0, voice));
    call_far(r, nullptr, k.write_reg.seg, k.write_reg.off, k.set_freq.seg, k.ret_b0);
    r->SP = add16(flags_of(r), r->SP, 4, 0);
    r->AX = pop16(r);
    f.leave();
}
