// The menu's sound glue.
#include "game/music_control/menu_sound.h"

#include "core/frame.h"
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"

namespace {

// mspk_note(channel 1, the chosen note, velocity) when the speaker plays.
// The call carries the routine's entry offset as its return offset.
void speaker_note(CpuRegs* r, const MenuSoundCopy& k, uint8_t velocity, uint16_t entry) {
    const Segment state(seg_rel(k.state_para));
    if (state.rd8(k.device) != 1 || state.rd8(k.midi_interface) == 1) return;
    const DataRef ds(r->DS);
    const uint8_t note = ds.get(k.notes[ds.get(k.note_index)]);
    call_far_args(r, FarAddr{k.mspk_note.seg, k.mspk_note.off}, k.seg, entry, {kMenuSoundChannel, note, velocity});
}

}  // namespace

void mus_menu_sound_on(CpuRegs* r, const MenuSoundCopy& k) {
    CFrame f(r);
    const DataRef ds(r->DS);
    ds.set(k.countdown, ds.get(k.lengths[ds.get(k.length_index)]));
    speaker_note(r, k, kMenuSoundVelocity, k.on);
    f.leave();
}

void mus_menu_sound_off(CpuRegs* r, const MenuSoundCopy& k) {
    CFrame f(r);
    speaker_note(r, k, 0, k.off);
    f.leave();
}

// The menu's copy. Its calls are labelled with the routine's entry offset.
const MenuSoundCopy kMenuSound = {
    .seg = addr::menu::mus_menu_sound_on.seg,
    .on = addr::menu::mus_menu_sound_on.off,
    .off = addr::menu::mus_menu_sound_off.off,
    .state_para = addr::menu::far_data,
    .device = 0x101E,
    .midi_interface = 0x101F,
    .countdown = {0x005E},
    .lengths = {0x0042, 256},
    .length_index = {0x005C},
    .notes = {0x0048, 256},
    .note_index = {0x005B},
    .mspk_note = addr::menu::mspk_note,
};

QX_ROUTINE(menu, 0000, 0A4B) { mus_menu_sound_on(r, kMenuSound); }
QX_ROUTINE(menu, 0000, 0B15) { mus_menu_sound_off(r, kMenuSound); }
