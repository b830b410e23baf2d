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
#include "core/programs/addresses.h"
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

// One program's card module. Return offsets and loop addresses follow from
// the entries: the code between them is the same in every copy.
struct SbcModule {
    uint16_t seg;     // load-relative paragraph of the module's code
    uint16_t dgroup;  // load-relative data group
    uint16_t vars;    // data-group offset of SbCardVars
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

namespace sb_detail {
// The poll site `distance` bytes past a routine's entry.
constexpr uint32_t loop_at(FarAddr entry, uint16_t distance) {
    return code_addr(entry.seg, addr::past(entry.off, distance));
}
}  // namespace sb_detail

// What one program's card module has of its own beyond its routines' names.
struct SbcPlaces {
    uint16_t vars;  // SbCardVars in the data group
    SbDriverForm form;
};
// The card module of program P, from P's names. The wrappers one build lacks
// (the status address in the disk build, the disk buffer in the memory build,
// the stop wrapper in the menu's) are 0.
template <class P>
constexpr SbcModule sbc_module(const SbcPlaces& p) {
    using sb_detail::loop_at;
    uint16_t set_status_addr = 0, stop = 0, set_disk_buffer = 0;
    if constexpr (requires { P::ctv_set_status_addr; }) set_status_addr = P::ctv_set_status_addr.off;
    if constexpr (requires { P::ctv_stop; }) stop = P::ctv_stop.off;
    if constexpr (requires { P::ctv_set_disk_buffer; }) set_disk_buffer = P::ctv_set_disk_buffer.off;
    return SbcModule{
        .seg = P::sbc_dsp_read.seg,
        .dgroup = P::dgroup,
        .vars = p.vars,
        .form = p.form,
        .driver_seg = static_cast<uint16_t>(P::sbc_dsp_read.seg + 0x4C),
        .sbd_seg = P::sbd_driver_entry.seg,
        .sbd_entry = P::sbd_driver_entry.off,
        .dsp_read = P::sbc_dsp_read.off,
        .dsp_write = P::sbc_dsp_write.off,
        .dsp_write_wait = P::sbc_dsp_write_wait.off,
        .set_vector = P::sbc_set_vector.off,
        .get_vector = P::sbc_get_vector.off,
        .detect_irq = P::sbc_detect_irq.off,
        .irq3_isr = P::sbc_irq3_isr.off,
        .irq2_isr = P::sbc_irq2_isr.off,
        .irq5_isr = P::sbc_irq5_isr.off,
        .irq7_isr = P::sbc_irq7_isr.off,
        .probe_card = P::sbc_probe_card.off,
        .fm_status_check = P::sbc_fm_status_check.off,
        .calibrate_delay = P::sbc_calibrate_delay.off,
        .fm_write = P::sbc_fm_write.off,
        .set_pit_divisor = P::sbc_set_pit_divisor.off,
        .tick_isr = P::sbc_tick_isr.off,
        .reset_dsp = P::sbc_reset_dsp.off,
        .midi_call_fn0 = P::sbc_midi_call_fn0.off,
        .midi_write = P::sbc_midi_write.off,
        .ctv_init = P::ctv_init.off,
        .ctv_speaker = P::ctv_speaker.off,
        .ctv_set_status_addr = set_status_addr,
        .ctv_stop = stop,
        .ctv_terminate = P::ctv_terminate.off,
        .ctv_call_fn7 = P::ctv_call_fn7.off,
        .ctv_play = P::ctv_play.off,
        .ctv_break_loop = P::ctv_break_loop.off,
        .ctv_set_disk_buffer = set_disk_buffer,
        .loop_dsp_read = loop_at(P::sbc_dsp_read, 0x19),
        .loop_dsp_write = loop_at(P::sbc_dsp_write, 0x1B),
        .loop_dsp_write_wait = loop_at(P::sbc_dsp_write_wait, 0x17),
        .loop_reset_delay = loop_at(P::sbc_reset_dsp, 0x14),
        .loop_reset_tries = loop_at(P::sbc_reset_dsp, 0x27),
        .loop_calibrate = {loop_at(P::sbc_calibrate_delay, 0x34), loop_at(P::sbc_calibrate_delay, 0x38),
                           loop_at(P::sbc_calibrate_delay, 0x3E)},
        .loop_fm_index = loop_at(P::sbc_fm_write, 0x15),
        .loop_fm_data = loop_at(P::sbc_fm_write, 0x23),
        .loop_fm_status = loop_at(P::sbc_fm_status_check, 0x18),
        .loop_detect_irq = loop_at(P::sbc_detect_irq, 0x87),
        .loop_irq2_jump = loop_at(P::sbc_irq2_isr, 0x0B),
        .loop_irq5_jump = loop_at(P::sbc_irq5_isr, 0x0B),
        .loop_irq7_jump = loop_at(P::sbc_irq7_isr, 0x0B),
    };
}

// One program's SB-MIDI module: its three C routines at the start of the
// segment and the driver behind them, which the select program has 20h
// lower. The driver's return offsets and loop heads move with it.
struct SbdModule {
    uint16_t seg;        // load-relative paragraph of the module
    uint16_t dgroup;     // load-relative data group
    uint16_t card_vars;  // data-group offset of SbCardVars
    bool has_send_byte2;
    uint16_t card_seg, probe_card, detect_irq, midi_write;  // the card module's entries it calls

    uint16_t midi_init, send_byte, send_byte2;
    uint16_t driver_init, dsp_get_version, dsp_write, dsp_read, driver_entry;
    uint16_t vars;  // SbMidiDriverVars
    uint16_t ret_init, ret_handler, ret_version, ret_write, ret_read1, ret_read2;
    uint32_t loop_write, loop_read;
};

// The SB-MIDI module of program P, from P's names and its card module.
template <class P>
constexpr SbdModule sbd_module(const SbcModule& card) {
    constexpr uint16_t entry = P::sbd_driver_entry.off, version = P::sbd_dsp_get_version.off;
    constexpr bool has_send_byte2 = requires { P::sbd_midi_send_byte2; };
    uint16_t send_byte2 = 0;
    if constexpr (has_send_byte2) send_byte2 = P::sbd_midi_send_byte2.off;
    return SbdModule{
        .seg = P::sbd_midi_init.seg,
        .dgroup = card.dgroup,
        .card_vars = card.vars,
        .has_send_byte2 = has_send_byte2,
        .card_seg = card.seg,
        .probe_card = card.probe_card,
        .detect_irq = card.detect_irq,
        .midi_write = card.midi_write,
        .midi_init = P::sbd_midi_init.off,
        .send_byte = P::sbd_midi_send_byte.off,
        .send_byte2 = send_byte2,
        .driver_init = P::sbd_driver_init.off,
        .dsp_get_version = version,
        .dsp_write = P::sbd_dsp_write.off,
        .dsp_read = P::sbd_dsp_read.off,
        .driver_entry = entry,
        .vars = static_cast<uint16_t>(entry - 0x23AC),  // the variables lie 23ACh below the entry
        .ret_init = addr::past(entry, 0x1D),
        .ret_handler = addr::past(entry, 0x34),
        .ret_version = addr::past(P::sbd_driver_init.off, 0x1A),
        .ret_write = addr::past(version, 0x0D),
        .ret_read1 = addr::past(version, 0x10),
        .ret_read2 = addr::past(version, 0x15),
        .loop_write = sb_detail::loop_at(P::sbd_dsp_write, 0x0F),
        .loop_read = sb_detail::loop_at(P::sbd_dsp_read, 0x0D),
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
