// Digitized voice effects: the voice module every program links.
//
// Start-up and shutdown of the Sound Blaster voice driver (all nine
// programs), the stages' voice bank read whole into the load block at each
// stage set-up and played by effect number, the select program's part
// loader, and the disk programs' voice files played by name. Voice is on
// while the state record's interface byte is 2 (the select program keeps a
// voice-unavailable byte of its own instead).
//
// The copies differ in their data places, callees and in three forms of the
// module: the disk-driver build (menu, prolog, epilog), the memory-driver
// build of the stages and the select program's build.
//
//   QX_ROUTINE(stg1, 0B55, 0094) { vfx_play(r, vfx::kStg1); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "core/routine.h"
#include "game/sound_blaster/sound_blaster.h"

enum class VfxForm : uint8_t { Disk, Stage, Select };

// One program's voice module. The return offsets of its far calls and the
// sites of its two walk loops are not known: each takes the entry offset of
// the routine it belongs to.
struct VfxCopy {
    uint16_t seg;  // the module's code segment (load-relative)
    VfxForm form;
    const SbcModule* sb;  // the card module: probes, driver wrappers, SbCardVars

    FarVar voice_on;              // StateRecord +01h, the interface byte (not in sel)
    uint16_t voice_unavailable;   // sel: its own byte in DGROUP
    FarVar phase;                 // stages: StagePhase
    FarVar load_block;            // stages and sel: far pointer to the load block
    FarVar load_file;             // stages: FILE far pointer; sel: the part loader's
    FarVar play_ptr;              // stages and sel: vfx_play_ptr
    FarVar input_word;            // disk programs: kbd_input
    uint16_t lengths;             // vfx_lengths in DGROUP
    uint16_t mode_str, name_str;  // the bank's open mode and file name in DGROUP
    uint16_t walk_from;           // first element of the play walk: 0, sel 8
    const CrtEntries& crt;        // the program's C runtime

    // Entries (load-relative offsets in `seg`).
    uint16_t init, shutdown, play, play_start, load, play_file;
};

// Everything the bank mark remembers goes at each program start.
void vfx_reset();
// Whether the stage's bank is in the load block (a load found the file).
bool vfx_bank_present();

void vfx_init(CpuRegs* r, const VfxCopy& k);
void vfx_shutdown(CpuRegs* r, const VfxCopy& k);                  // sel, stages
void vfx_speaker_off_and_shutdown(CpuRegs* r, const VfxCopy& k);  // disk programs
void vfx_load_bank(CpuRegs* r, const VfxCopy& k);                 // stages
void vfx_play(CpuRegs* r, const VfxCopy& k);                      // stages, sel
void vfx_play_from_bank_start(CpuRegs* r, const VfxCopy& k);      // stages, sel
void vfx_load_part(CpuRegs* r, const VfxCopy& k);                 // sel
void vfx_play_file(CpuRegs* r, const VfxCopy& k);                 // disk programs

// The menu's two inner entries, which nothing calls: the epilogue of
// vfx_init (DI, SI, BP restored, far return, AL as it comes) and the body of
// the speaker-off routine without its prologue.
void vfx_init_tail(CpuRegs* r, const VfxCopy& k);
void vfx_speaker_off_body(CpuRegs* r, const VfxCopy& k);

namespace vfx {
extern const VfxCopy kMenu, kProlog, kEpilog, kSel, kStg1, kStg2, kStg3, kStg4, kStg5;
}
