// The Sound Blaster card module (DSP access, vectors, PIT, the card and IRQ
// probes, the FM delay calibration, the far wrappers of the voice driver and
// of the SB-MIDI driver) and the SB-MIDI module (its start-up, the two byte
// senders and the small driver behind them).
//
// The card module is one assembler module that every program links: the
// copies differ in their code segment, the data group, the place of
// SbCardVars and one shift of every offset inside the module against the
// stage programs' layout. Two builds exist: the memory-driver build (sel and
// the stages) and the disk-driver build (menu, intro, ending), which order
// their wrappers differently.
//
//   QX_ROUTINE(stg1, 13E7, 0372) { sbc_reset_dsp(r, kSbcStg1); }
//   QX_ROUTINE(stg1, 0D73, 2424) { sbd_driver_entry(r, kSbdStg1); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/routine.h"

// The card module's twelve bytes in the data group. Only the low byte of the
// first word is ever written; the byte after it is untouched.
struct SbCardVars : Fields<SbCardVars> {
    static constexpr uint16_t kSize = 12;
    static constexpr u8 saved_pic_mask{0x00};   // port 21h as it was before the IRQ probe
    static constexpr u16 voice_status{0x02};    // the voice driver's: FFFFh while a clip plays
    static constexpr u16 base_port{0x04};       // 0220h, stored by the callers before a probe
    static constexpr u16 irq{0x06};             // 2, 3, 5 or 7 once found, 0 while probing
    static constexpr u16 fm_delay_short{0x08};  // spins after an FM index write (the mask while calibrating)
    static constexpr u16 fm_delay_long{0x0A};   // spins after an FM data write, 7 x short
};

// The SB-MIDI driver's variables in its own code segment, from `handler_table`.
struct SbMidiDriverVars : Fields<SbMidiDriverVars> {
    static constexpr array<uint16_t> handler_table{0x00, 5};  // near offsets of functions 0-4
    static constexpr u8 ready{0x10};                          // 1 once the DSP answered the version query
    static constexpr u16 drv_base_port{0x11};                 // copied from SbCardVars
    static constexpr u16 drv_irq{0x13};
    static constexpr u16 dsp_version{0x15};
    static constexpr u16 error_code{0x17};  // cleared at every call, returned in AX
    static constexpr u16 dx_result{0x19};   // returned in DX
};

enum class SbDriverForm : uint8_t { Memory, Disk };

// Offsets in the stage programs' build of the card module (stg1, stg3, stg4);
// every other copy has each one `shift` bytes lower.
namespace sbc_off {
inline constexpr uint16_t dsp_read = 0x000C, dsp_write = 0x0033, dsp_write_wait = 0x0079, set_vector = 0x0098,
                          get_vector = 0x00AD, detect_irq = 0x00EE, irq3_isr = 0x01B5, irq2_isr = 0x01D3,
                          irq5_isr = 0x01E0, irq7_isr = 0x01ED, probe_card = 0x01FA, fm_status_check = 0x0294,
                          calibrate_delay = 0x02B5, fm_write = 0x0332, set_pit_divisor = 0x035B, tick_isr = 0x0368,
                          reset_dsp = 0x0372;
// The memory-driver build's wrappers.
inline constexpr uint16_t mem_midi_call_fn0 = 0x03A2, mem_midi_write = 0x03B8, mem_ctv_init = 0x03F9,
                          mem_ctv_speaker = 0x0433, mem_ctv_set_status_addr = 0x0443, mem_ctv_stop = 0x0457,
                          mem_ctv_terminate = 0x0460, mem_ctv_call_fn7 = 0x0469, mem_ctv_play = 0x0486,
                          mem_ctv_break_loop = 0x04AC;
// The disk-driver build's wrappers (no copy of it has a shift of 0).
inline constexpr uint16_t dsk_ctv_init = 0x03A2, dsk_ctv_terminate = 0x03DE, dsk_ctv_play = 0x03FB,
                          dsk_ctv_stop = 0x041D, dsk_ctv_break_loop = 0x0426, dsk_ctv_speaker = 0x0436,
                          dsk_ctv_call_fn7 = 0x0446, dsk_ctv_set_disk_buffer = 0x0459, dsk_midi_call_fn0 = 0x0470,
                          dsk_midi_write = 0x0486;
}  // namespace sbc_off

// One program's card module. Return offsets and loop addresses follow from
// the entries: the code between them is the same in every copy.
struct SbcModule {
    uint16_t seg;     // load-relative paragraph of the module's code
    uint16_t dgroup;  // load-relative data group
    uint16_t vars;    // data-group offset of SbCardVars
    uint16_t shift;   // against the stage programs' offsets
    SbDriverForm form;
    uint16_t driver_seg;  // the voice driver image: seg + 4Ch, entry at offset 0
    uint16_t sbd_seg;     // the SB-MIDI module
    uint16_t sbd_entry;   // sbd_driver_entry's offset there

    uint16_t dsp_read, dsp_write, dsp_write_wait, set_vector, get_vector, detect_irq, irq3_isr, irq2_isr, irq5_isr,
        irq7_isr, probe_card, fm_status_check, calibrate_delay, fm_write, set_pit_divisor, tick_isr, reset_dsp;
    // Wrappers; 0 where the program has none.
    uint16_t midi_call_fn0, midi_write, ctv_init, ctv_speaker, ctv_set_status_addr, ctv_stop, ctv_terminate,
        ctv_call_fn7, ctv_play, ctv_break_loop, ctv_set_disk_buffer;

    // Poll sites (image-relative linear addresses of the backward branches).
    uint32_t loop_dsp_read, loop_dsp_write, loop_dsp_write_wait, loop_reset_delay, loop_reset_tries, loop_calibrate[3],
        loop_fm_index, loop_fm_data, loop_fm_status, loop_detect_irq, loop_irq2_jump, loop_irq5_jump, loop_irq7_jump;
};

struct SbcModuleAt {
    uint16_t seg;
    uint16_t dgroup;
    uint16_t vars;
    uint16_t shift;
    SbDriverForm form;
    uint16_t sbd_seg;
    uint16_t sbd_entry;
    bool has_ctv_stop = true;
};
constexpr SbcModule sbc_module(const SbcModuleAt& a) {
    namespace o = sbc_off;
    const auto at = [&a](uint16_t off) { return static_cast<uint16_t>(off - a.shift); };
    const auto loop = [&a, at](uint16_t entry, uint16_t d) {
        return code_addr(a.seg, static_cast<uint16_t>(at(entry) + d));
    };
    const bool mem = a.form == SbDriverForm::Memory;
    return SbcModule{
        .seg = a.seg,
        .dgroup = a.dgroup,
        .vars = a.vars,
        .shift = a.shift,
        .form = a.form,
        .driver_seg = static_cast<uint16_t>(a.seg + 0x4C),
        .sbd_seg = a.sbd_seg,
        .sbd_entry = a.sbd_entry,
        .dsp_read = at(o::dsp_read),
        .dsp_write = at(o::dsp_write),
        .dsp_write_wait = at(o::dsp_write_wait),
        .set_vector = at(o::set_vector),
        .get_vector = at(o::get_vector),
        .detect_irq = at(o::detect_irq),
        .irq3_isr = at(o::irq3_isr),
        .irq2_isr = at(o::irq2_isr),
        .irq5_isr = at(o::irq5_isr),
        .irq7_isr = at(o::irq7_isr),
        .probe_card = at(o::probe_card),
        .fm_status_check = at(o::fm_status_check),
        .calibrate_delay = at(o::calibrate_delay),
        .fm_write = at(o::fm_write),
        .set_pit_divisor = at(o::set_pit_divisor),
        .tick_isr = at(o::tick_isr),
        .reset_dsp = at(o::reset_dsp),
        .midi_call_fn0 = at(mem ? o::mem_midi_call_fn0 : o::dsk_midi_call_fn0),
        .midi_write = at(mem ? o::mem_midi_write : o::dsk_midi_write),
        .ctv_init = at(mem ? o::mem_ctv_init : o::dsk_ctv_init),
        .ctv_speaker = at(mem ? o::mem_ctv_speaker : o::dsk_ctv_speaker),
        .ctv_set_status_addr = mem ? at(o::mem_ctv_set_status_addr) : uint16_t{0},
        .ctv_stop = a.has_ctv_stop ? at(mem ? o::mem_ctv_stop : o::dsk_ctv_stop) : uint16_t{0},
        .ctv_terminate = at(mem ? o::mem_ctv_terminate : o::dsk_ctv_terminate),
        .ctv_call_fn7 = at(mem ? o::mem_ctv_call_fn7 : o::dsk_ctv_call_fn7),
        .ctv_play = at(mem ? o::mem_ctv_play : o::dsk_ctv_play),
        .ctv_break_loop = at(mem ? o::mem_ctv_break_loop : o::dsk_ctv_break_loop),
        .ctv_set_disk_buffer = mem ? uint16_t{0} : at(o::dsk_ctv_set_disk_buffer),
        .loop_dsp_read = loop(o::dsp_read, 0x19),
        .loop_dsp_write = loop(o::dsp_write, 0x1B),
        .loop_dsp_write_wait = loop(o::dsp_write_wait, 0x17),
        .loop_reset_delay = loop(o::reset_dsp, 0x14),
        .loop_reset_tries = loop(o::reset_dsp, 0x27),
        .loop_calibrate = {loop(o::calibrate_delay, 0x34), loop(o::calibrate_delay, 0x38),
                           loop(o::calibrate_delay, 0x3E)},
        .loop_fm_index = loop(o::fm_write, 0x15),
        .loop_fm_data = loop(o::fm_write, 0x23),
        .loop_fm_status = loop(o::fm_status_check, 0x18),
        .loop_detect_irq = loop(o::detect_irq, 0x87),
        .loop_irq2_jump = loop(o::irq2_isr, 0x0B),
        .loop_irq5_jump = loop(o::irq5_isr, 0x0B),
        .loop_irq7_jump = loop(o::irq7_isr, 0x0B),
    };
}

// One program's SB-MIDI module: its three C routines at the start of the
// segment and the driver behind them, which the select program has 20h
// lower. The driver's return offsets and loop heads move with it.
struct SbdModule {
    uint16_t seg;        // load-relative paragraph of the module
    uint16_t dgroup;     // load-relative data group
    uint16_t card_vars;  // data-group offset of SbCardVars
    uint16_t drv_shift;  // 0, or 20h in the select program
    bool has_send_byte2;
    uint16_t card_seg, probe_card, detect_irq, midi_write;  // the card module's entries it calls

    uint16_t midi_init, send_byte, send_byte2;
    uint16_t driver_init, dsp_get_version, dsp_write, dsp_read, driver_entry;
    uint16_t vars;  // SbMidiDriverVars
    uint16_t ret_init, ret_handler, ret_version, ret_write, ret_read1, ret_read2;
    uint32_t loop_write, loop_read;
};

struct SbdModuleAt {
    uint16_t seg;
    SbcModule card;
    uint16_t drv_shift;
    bool has_send_byte2;
};
constexpr SbdModule sbd_module(const SbdModuleAt& a) {
    const auto at = [&a](uint16_t off) { return static_cast<uint16_t>(off - a.drv_shift); };
    return SbdModule{
        .seg = a.seg,
        .dgroup = a.card.dgroup,
        .card_vars = a.card.vars,
        .drv_shift = a.drv_shift,
        .has_send_byte2 = a.has_send_byte2,
        .card_seg = a.card.seg,
        .probe_card = a.card.probe_card,
        .detect_irq = a.card.detect_irq,
        .midi_write = a.card.midi_write,
        .midi_init = 0x0000,
        .send_byte = 0x001F,
        .send_byte2 = a.has_send_byte2 ? uint16_t{0x0041} : uint16_t{0},
        .driver_init = at(0x216E),
        .dsp_get_version = at(0x21AE),
        .dsp_write = at(0x21C5),
        .dsp_read = at(0x21E7),
        .driver_entry = at(0x2424),
        .vars = at(0x0078),
        .ret_init = at(0x2441),
        .ret_handler = at(0x2458),
        .ret_version = at(0x2188),
        .ret_write = at(0x21BB),
        .ret_read1 = at(0x21BE),
        .ret_read2 = at(0x21C3),
        .loop_write = code_addr(a.seg, at(0x21D4)),
        .loop_read = code_addr(a.seg, at(0x21F4)),
    };
}

// --- DSP, vectors, PIT (near unless said otherwise) --------------------------
void sbc_dsp_read(CpuRegs* r, const SbcModule& m);
void sbc_dsp_write(CpuRegs* r, const SbcModule& m);
void sbc_dsp_write_wait(CpuRegs* r, const SbcModule& m);
void sbc_set_vector(CpuRegs* r, const SbcModule& m);
void sbc_get_vector(CpuRegs* r, const SbcModule& m);
void sbc_reset_dsp(CpuRegs* r, const SbcModule& m);  // far
void sbc_set_pit_divisor(CpuRegs* r, const SbcModule& m);

// --- card probe and delay calibration -----------------------------------------
void sbc_probe_card(CpuRegs* r, const SbcModule& m);  // far
void sbc_calibrate_delay(CpuRegs* r, const SbcModule& m);
void sbc_tick_isr(CpuRegs* r, const SbcModule& m);
void sbc_fm_write(CpuRegs* r, const SbcModule& m);
void sbc_fm_status_check(CpuRegs* r, const SbcModule& m);

// --- IRQ probe -----------------------------------------------------------------
void sbc_detect_irq(CpuRegs* r, const SbcModule& m);  // far
void sbc_irq2_isr(CpuRegs* r, const SbcModule& m);
void sbc_irq3_isr(CpuRegs* r, const SbcModule& m);
void sbc_irq5_isr(CpuRegs* r, const SbcModule& m);
void sbc_irq7_isr(CpuRegs* r, const SbcModule& m);

// --- far wrappers of the voice driver and the SB-MIDI driver ------------------
void ctv_init(CpuRegs* r, const SbcModule& m);
void ctv_speaker(CpuRegs* r, const SbcModule& m);
void ctv_set_status_addr(CpuRegs* r, const SbcModule& m);
void ctv_play(CpuRegs* r, const SbcModule& m);
void ctv_call_fn7(CpuRegs* r, const SbcModule& m);
void ctv_stop(CpuRegs* r, const SbcModule& m);
void ctv_terminate(CpuRegs* r, const SbcModule& m);
void ctv_break_loop(CpuRegs* r, const SbcModule& m);
void ctv_set_disk_buffer(CpuRegs* r, const SbcModule& m);
void sbc_midi_write(CpuRegs* r, const SbcModule& m);
void sbc_midi_call_fn0(CpuRegs* r, const SbcModule& m);

// --- SB-MIDI module ------------------------------------------------------------
void sbd_midi_init(CpuRegs* r, const SbdModule& m);
void sbd_midi_send_byte(CpuRegs* r, const SbdModule& m);
void sbd_midi_send_byte2(CpuRegs* r, const SbdModule& m);
void sbd_driver_entry(CpuRegs* r, const SbdModule& m);
void sbd_driver_init(CpuRegs* r, const SbdModule& m);
void sbd_dsp_get_version(CpuRegs* r, const SbdModule& m);
void sbd_dsp_write(CpuRegs* r, const SbdModule& m);
void sbd_dsp_read(CpuRegs* r, const SbdModule& m);

// The driver's function routines, as this system serves them: a near routine
// entered by the driver entry's dispatch (BX = twice the function number).
// Function 1 hands AX bytes from CX:SI to the MIDI synthesizer; functions
// 0, 2, 3 and 4 do nothing. Neither touches the error code, which the entry
// cleared.
void sbd_midi_function(CpuRegs* r);

extern const SbcModule kSbcMenu, kSbcProlog, kSbcSel, kSbcStg1, kSbcStg2, kSbcStg3, kSbcStg4, kSbcStg5, kSbcEpilog;
extern const SbdModule kSbdMenu, kSbdProlog, kSbdSel, kSbdStg1, kSbdStg2, kSbdStg3, kSbdStg4, kSbdStg5, kSbdEpilog;
