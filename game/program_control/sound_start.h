// The start of the sound drivers that the state record names, as the stage
// and story programs' main routines make it after loading the record.
#pragma once

#include <cstdint>

#include "core/field.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/state_record.h"

namespace pc {

// A Sound Canvas or MT-32 gets the SB-MIDI driver on the SB-MIDI interface,
// else the MPU driver; the voice interface gets the voice driver. The record
// is reached anew for every read. `Copy` names the record (`record`), the
// three callees and their return offsets (`rets`).
template <class Copy>
void start_sound_drivers(CpuRegs* r, const Calls& c, const Copy& k) {
    const auto record = [&] { return RecordRef<StateRecord>(k.record.segment(r), k.record.off); };
    const uint8_t device = record().get(StateRecord::device);
    if (device == kDeviceSc55 || device == kDeviceMt32) {
        if (record().get(StateRecord::interface) == kInterfaceSbMidi) {
            c.call(k.sbd_midi_init, k.rets.sbd_midi_init);
        } else {
            c.call(k.mpu_init, k.rets.mpu_init);
        }
    }
    if (record().get(StateRecord::interface) == kInterfaceVoice) c.call(k.vfx_init, k.rets.vfx_init);
}

}  // namespace pc
