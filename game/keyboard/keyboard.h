// The game's keyboard module: the INT 09h handler that turns the scan codes
// of port 60h into the InputWord `kbd_input` and the byte `kbd_last_scan`,
// quits on Left Shift + F10, and in the stages is the hot-key handler with
// its key-sequence recogniser; its install and restore; and the select
// screen's text entry.
//
// Every program links the module at a paragraph of its own; each entry is a
// family function over the register record and the program's module record:
//
//   QX_ROUTINE(stg1, 0988, 013D) { kbd_isr(r, kKbdStg1); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/keyboard/input.h"

// What the stage build of the handler adds: its data places and callees.
struct KbdStage {
    uint16_t world;                       // load-relative world segment (owned flags)
    FarVarOf<uint8_t> shield_max;         // StateRecord +0Ah
    FarVarOf<uint16_t> player;            // PlayerBlock +00h
    FarVarOf<uint8_t> phase;              // StagePhase
    FarVarOf<uint8_t> weapon_steps;       // kbd_weapon_steps
    FarVarOf<uint8_t> pad_flag;           // StateRecord +04h
    FarVarOf<uint16_t> stage_word;        // DGROUP 0042h, through its own word
    Field<DataGroup, uint8_t> seq_table;  // three rows of seven scan codes
    Field<DataGroup, uint8_t> seq_state;  // 0..2 matching that row, 3 or more idle
    Field<DataGroup, uint8_t> seq_pos;    // next index in the row
    FarAddr vfx_play, chain_next;
};

// The select program's text entry.
struct KbdText {
    Field<DataGroup, uint8_t> rows[4];    // row tables: 10h-19h, 1Eh-26h, 2Ch-34h, 02h-0Dh
    Field<DataGroup, uint8_t> cursor;     // one-character string at the input position
    Field<DataGroup, uint8_t> erase;      // one-character string that blanks the cursor
    uint16_t to_char_off, read_line_off;  // the two entries
    FarAddr draw_string;                  // txt_draw_string
    uint32_t key_wait, line_loop;         // poll sites: the key wait and the line loop
};

// One program's keyboard module. Return offsets of the module's calls are
// not known; every call pushes the calling entry's own offset instead.
struct KbdModule {
    uint16_t seg;     // load-relative paragraph of the module's code
    uint16_t dgroup;  // load-relative data group
    uint16_t install_off, restore_off, isr_off;
    FarVarOf<uint16_t> input;     // kbd_input, through kbd_input_seg
    FarVarOf<FarPtr> old_vector;  // kbd_old_vector
    FarVarOf<uint8_t> last_scan;  // kbd_last_scan, through kbd_scan_seg
    const CrtEntries& crt;
    FarAddr quit;           // prg_quit_to_dos
    const KbdStage* stage;  // the stage build, else null
    const KbdText* text;    // the select program's text entry, else null
};

// kbd_install(): clears the direction and button bits 0001h-0020h of
// kbd_input one by one, saves vector 09h in kbd_old_vector and points it at
// the module's kbd_isr.
void kbd_install(CpuRegs* r, const KbdModule& m);
// kbd_restore(): vector 09h := kbd_old_vector (a null pointer is ignored by
// the vector service).
void kbd_restore(CpuRegs* r, const KbdModule& m);
// kbd_isr: the INT 09h handler; all registers and flags come back by IRET.
void kbd_isr(CpuRegs* r, const KbdModule& m);
// kbd_scancode_to_char(scan): the character of a letter, digit or Space
// key, minus 20h while a Shift is held; 0 for any other code.
void kbd_scancode_to_char(CpuRegs* r, const KbdModule& m);
// kbd_read_line(x, y, buffer, limit): reads a line of at most `limit`
// characters into the far buffer, echoed at (x, y); 1 for Enter, 0 for Esc.
void kbd_read_line(CpuRegs* r, const KbdModule& m);

// The nine programs' module records.
extern const KbdModule kKbdMenu, kKbdProlog, kKbdSel, kKbdStg1, kKbdStg2, kKbdStg3, kKbdStg4, kKbdStg5, kKbdEpilog;
