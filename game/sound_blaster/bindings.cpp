// Each program's copies of the Sound Blaster card module and of the SB-MIDI
// module: the instance records and one binding of a family to its
// program's record per copy.
#include "game/sound_blaster/sound_blaster.h"

// Card module: SbCardVars in the data group and the driver build; the
// SB-MIDI module from the names and the card module.
constexpr SbcModule kSbcMenu = sbc_module<addr::Menu>({.vars = 0x064C, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdMenu = sbd_module<addr::Menu>(kSbcMenu);
constexpr SbcModule kSbcProlog = sbc_module<addr::Prolog>({.vars = 0x0E8E, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdProlog = sbd_module<addr::Prolog>(kSbcProlog);
constexpr SbcModule kSbcSel = sbc_module<addr::Sel>({.vars = 0x0680, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdSel = sbd_module<addr::Sel>(kSbcSel);
constexpr SbcModule kSbcStg1 = sbc_module<addr::Stg1>({.vars = 0x06E4, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg1 = sbd_module<addr::Stg1>(kSbcStg1);
constexpr SbcModule kSbcStg2 = sbc_module<addr::Stg2>({.vars = 0x06F6, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg2 = sbd_module<addr::Stg2>(kSbcStg2);
constexpr SbcModule kSbcStg3 = sbc_module<addr::Stg3>({.vars = 0x06F6, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg3 = sbd_module<addr::Stg3>(kSbcStg3);
constexpr SbcModule kSbcStg4 = sbc_module<addr::Stg4>({.vars = 0x079A, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg4 = sbd_module<addr::Stg4>(kSbcStg4);
constexpr SbcModule kSbcStg5 = sbc_module<addr::Stg5>({.vars = 0x076E, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg5 = sbd_module<addr::Stg5>(kSbcStg5);
constexpr SbcModule kSbcEpilog = sbc_module<addr::Epilog>({.vars = 0x139C, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdEpilog = sbd_module<addr::Epilog>(kSbcEpilog);

QX_ROUTINE(menu, 034D, 0000) { sbd_midi_init(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 001F) { sbd_midi_send_byte(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 0041) { sbd_midi_send_byte2(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 216E) { sbd_driver_init(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 21AE) { sbd_dsp_get_version(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 21C5) { sbd_dsp_write(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 21E7) { sbd_dsp_read(r, kSbdMenu); }
QX_ROUTINE(menu, 034D, 2424) { sbd_driver_entry(r, kSbdMenu); }
QX_ROUTINE(menu, 0A6C, 0008) { sbc_dsp_read(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 002F) { sbc_dsp_write(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0075) { sbc_dsp_write_wait(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0094) { sbc_set_vector(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 00A9) { sbc_get_vector(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 00EA) { sbc_detect_irq(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 01B1) { sbc_irq3_isr(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 01CF) { sbc_irq2_isr(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 01DC) { sbc_irq5_isr(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 01E9) { sbc_irq7_isr(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 01F6) { sbc_probe_card(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0290) { sbc_fm_status_check(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 02B1) { sbc_calibrate_delay(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 032E) { sbc_fm_write(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0357) { sbc_set_pit_divisor(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0364) { sbc_tick_isr(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 036E) { sbc_reset_dsp(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 039E) { ctv_init(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 03DA) { ctv_terminate(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 03F7) { ctv_play(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0422) { ctv_break_loop(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0432) { ctv_speaker(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0442) { ctv_call_fn7(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0455) { ctv_set_disk_buffer(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 046C) { sbc_midi_call_fn0(r, kSbcMenu); }
QX_ROUTINE(menu, 0A6C, 0482) { sbc_midi_write(r, kSbcMenu); }

QX_ROUTINE(prolog, 0672, 0000) { sbd_midi_init(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 001F) { sbd_midi_send_byte(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 0041) { sbd_midi_send_byte2(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 216E) { sbd_driver_init(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 21AE) { sbd_dsp_get_version(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 21C5) { sbd_dsp_write(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 21E7) { sbd_dsp_read(r, kSbdProlog); }
QX_ROUTINE(prolog, 0672, 2424) { sbd_driver_entry(r, kSbdProlog); }
QX_ROUTINE(prolog, 0C96, 0002) { sbc_dsp_read(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0029) { sbc_dsp_write(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 006F) { sbc_dsp_write_wait(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 008E) { sbc_set_vector(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 00A3) { sbc_get_vector(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 00E4) { sbc_detect_irq(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 01AB) { sbc_irq3_isr(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 01C9) { sbc_irq2_isr(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 01D6) { sbc_irq5_isr(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 01E3) { sbc_irq7_isr(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 01F0) { sbc_probe_card(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 028A) { sbc_fm_status_check(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 02AB) { sbc_calibrate_delay(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0328) { sbc_fm_write(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0351) { sbc_set_pit_divisor(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 035E) { sbc_tick_isr(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0368) { sbc_reset_dsp(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0398) { ctv_init(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 03D4) { ctv_terminate(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 03F1) { ctv_play(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0413) { ctv_stop(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 041C) { ctv_break_loop(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 042C) { ctv_speaker(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 043C) { ctv_call_fn7(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 044F) { ctv_set_disk_buffer(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 0466) { sbc_midi_call_fn0(r, kSbcProlog); }
QX_ROUTINE(prolog, 0C96, 047C) { sbc_midi_write(r, kSbcProlog); }

QX_ROUTINE(sel, 0481, 0000) { sbd_midi_init(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 001F) { sbd_midi_send_byte(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 214E) { sbd_driver_init(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 218E) { sbd_dsp_get_version(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 21A5) { sbd_dsp_write(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 21C7) { sbd_dsp_read(r, kSbdSel); }
QX_ROUTINE(sel, 0481, 2404) { sbd_driver_entry(r, kSbdSel); }
QX_ROUTINE(sel, 0C20, 0006) { sbc_dsp_read(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 002D) { sbc_dsp_write(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0073) { sbc_dsp_write_wait(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0092) { sbc_set_vector(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 00A7) { sbc_get_vector(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 00E8) { sbc_detect_irq(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 01AF) { sbc_irq3_isr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 01CD) { sbc_irq2_isr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 01DA) { sbc_irq5_isr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 01E7) { sbc_irq7_isr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 01F4) { sbc_probe_card(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 028E) { sbc_fm_status_check(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 02AF) { sbc_calibrate_delay(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 032C) { sbc_fm_write(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0355) { sbc_set_pit_divisor(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0362) { sbc_tick_isr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 036C) { sbc_reset_dsp(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 039C) { sbc_midi_call_fn0(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 03B2) { sbc_midi_write(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 03F3) { ctv_init(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 042D) { ctv_speaker(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 043D) { ctv_set_status_addr(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0451) { ctv_stop(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 045A) { ctv_terminate(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0463) { ctv_call_fn7(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 0480) { ctv_play(r, kSbcSel); }
QX_ROUTINE(sel, 0C20, 04A6) { ctv_break_loop(r, kSbcSel); }

QX_ROUTINE(stg1, 0D73, 0000) { sbd_midi_init(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 001F) { sbd_midi_send_byte(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 0041) { sbd_midi_send_byte2(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 216E) { sbd_driver_init(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 21AE) { sbd_dsp_get_version(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 21C5) { sbd_dsp_write(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 21E7) { sbd_dsp_read(r, kSbdStg1); }
QX_ROUTINE(stg1, 0D73, 2424) { sbd_driver_entry(r, kSbdStg1); }
QX_ROUTINE(stg1, 13E7, 000C) { sbc_dsp_read(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0033) { sbc_dsp_write(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0079) { sbc_dsp_write_wait(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0098) { sbc_set_vector(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 00AD) { sbc_get_vector(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 00EE) { sbc_detect_irq(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 01B5) { sbc_irq3_isr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 01D3) { sbc_irq2_isr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 01E0) { sbc_irq5_isr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 01ED) { sbc_irq7_isr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 01FA) { sbc_probe_card(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0294) { sbc_fm_status_check(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 02B5) { sbc_calibrate_delay(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0332) { sbc_fm_write(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 035B) { sbc_set_pit_divisor(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0368) { sbc_tick_isr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0372) { sbc_reset_dsp(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 03A2) { sbc_midi_call_fn0(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 03B8) { sbc_midi_write(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 03F9) { ctv_init(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0433) { ctv_speaker(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0443) { ctv_set_status_addr(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0457) { ctv_stop(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0460) { ctv_terminate(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0469) { ctv_call_fn7(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 0486) { ctv_play(r, kSbcStg1); }
QX_ROUTINE(stg1, 13E7, 04AC) { ctv_break_loop(r, kSbcStg1); }

QX_ROUTINE(stg2, 0E6C, 0000) { sbd_midi_init(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 001F) { sbd_midi_send_byte(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 0041) { sbd_midi_send_byte2(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 216E) { sbd_driver_init(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 21AE) { sbd_dsp_get_version(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 21C5) { sbd_dsp_write(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 21E7) { sbd_dsp_read(r, kSbdStg2); }
QX_ROUTINE(stg2, 0E6C, 2424) { sbd_driver_entry(r, kSbdStg2); }
QX_ROUTINE(stg2, 14F1, 000A) { sbc_dsp_read(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0031) { sbc_dsp_write(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0077) { sbc_dsp_write_wait(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0096) { sbc_set_vector(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 00AB) { sbc_get_vector(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 00EC) { sbc_detect_irq(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 01B3) { sbc_irq3_isr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 01D1) { sbc_irq2_isr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 01DE) { sbc_irq5_isr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 01EB) { sbc_irq7_isr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 01F8) { sbc_probe_card(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0292) { sbc_fm_status_check(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 02B3) { sbc_calibrate_delay(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0330) { sbc_fm_write(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0359) { sbc_set_pit_divisor(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0366) { sbc_tick_isr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0370) { sbc_reset_dsp(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 03A0) { sbc_midi_call_fn0(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 03B6) { sbc_midi_write(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 03F7) { ctv_init(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0431) { ctv_speaker(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0441) { ctv_set_status_addr(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0455) { ctv_stop(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 045E) { ctv_terminate(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0467) { ctv_call_fn7(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 0484) { ctv_play(r, kSbcStg2); }
QX_ROUTINE(stg2, 14F1, 04AA) { ctv_break_loop(r, kSbcStg2); }

QX_ROUTINE(stg3, 0DAE, 0000) { sbd_midi_init(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 001F) { sbd_midi_send_byte(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 0041) { sbd_midi_send_byte2(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 216E) { sbd_driver_init(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 21AE) { sbd_dsp_get_version(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 21C5) { sbd_dsp_write(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 21E7) { sbd_dsp_read(r, kSbdStg3); }
QX_ROUTINE(stg3, 0DAE, 2424) { sbd_driver_entry(r, kSbdStg3); }
QX_ROUTINE(stg3, 1422, 000C) { sbc_dsp_read(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0033) { sbc_dsp_write(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0079) { sbc_dsp_write_wait(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0098) { sbc_set_vector(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 00AD) { sbc_get_vector(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 00EE) { sbc_detect_irq(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 01B5) { sbc_irq3_isr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 01D3) { sbc_irq2_isr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 01E0) { sbc_irq5_isr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 01ED) { sbc_irq7_isr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 01FA) { sbc_probe_card(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0294) { sbc_fm_status_check(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 02B5) { sbc_calibrate_delay(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0332) { sbc_fm_write(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 035B) { sbc_set_pit_divisor(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0368) { sbc_tick_isr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0372) { sbc_reset_dsp(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 03A2) { sbc_midi_call_fn0(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 03B8) { sbc_midi_write(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 03F9) { ctv_init(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0433) { ctv_speaker(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0443) { ctv_set_status_addr(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0457) { ctv_stop(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0460) { ctv_terminate(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0469) { ctv_call_fn7(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 0486) { ctv_play(r, kSbcStg3); }
QX_ROUTINE(stg3, 1422, 04AC) { ctv_break_loop(r, kSbcStg3); }

QX_ROUTINE(stg4, 0D7A, 0000) { sbd_midi_init(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 001F) { sbd_midi_send_byte(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 0041) { sbd_midi_send_byte2(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 216E) { sbd_driver_init(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 21AE) { sbd_dsp_get_version(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 21C5) { sbd_dsp_write(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 21E7) { sbd_dsp_read(r, kSbdStg4); }
QX_ROUTINE(stg4, 0D7A, 2424) { sbd_driver_entry(r, kSbdStg4); }
QX_ROUTINE(stg4, 13EE, 000C) { sbc_dsp_read(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0033) { sbc_dsp_write(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0079) { sbc_dsp_write_wait(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0098) { sbc_set_vector(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 00AD) { sbc_get_vector(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 00EE) { sbc_detect_irq(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 01B5) { sbc_irq3_isr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 01D3) { sbc_irq2_isr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 01E0) { sbc_irq5_isr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 01ED) { sbc_irq7_isr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 01FA) { sbc_probe_card(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0294) { sbc_fm_status_check(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 02B5) { sbc_calibrate_delay(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0332) { sbc_fm_write(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 035B) { sbc_set_pit_divisor(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0368) { sbc_tick_isr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0372) { sbc_reset_dsp(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 03A2) { sbc_midi_call_fn0(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 03B8) { sbc_midi_write(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 03F9) { ctv_init(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0433) { ctv_speaker(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0443) { ctv_set_status_addr(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0457) { ctv_stop(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0460) { ctv_terminate(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0469) { ctv_call_fn7(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 0486) { ctv_play(r, kSbcStg4); }
QX_ROUTINE(stg4, 13EE, 04AC) { ctv_break_loop(r, kSbcStg4); }

QX_ROUTINE(stg5, 0BE6, 0000) { sbd_midi_init(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 001F) { sbd_midi_send_byte(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 0041) { sbd_midi_send_byte2(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 216E) { sbd_driver_init(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 21AE) { sbd_dsp_get_version(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 21C5) { sbd_dsp_write(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 21E7) { sbd_dsp_read(r, kSbdStg5); }
QX_ROUTINE(stg5, 0BE6, 2424) { sbd_driver_entry(r, kSbdStg5); }
QX_ROUTINE(stg5, 1221, 0002) { sbc_dsp_read(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0029) { sbc_dsp_write(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 006F) { sbc_dsp_write_wait(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 008E) { sbc_set_vector(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 00A3) { sbc_get_vector(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 00E4) { sbc_detect_irq(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 01AB) { sbc_irq3_isr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 01C9) { sbc_irq2_isr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 01D6) { sbc_irq5_isr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 01E3) { sbc_irq7_isr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 01F0) { sbc_probe_card(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 028A) { sbc_fm_status_check(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 02AB) { sbc_calibrate_delay(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0328) { sbc_fm_write(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0351) { sbc_set_pit_divisor(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 035E) { sbc_tick_isr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0368) { sbc_reset_dsp(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0398) { sbc_midi_call_fn0(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 03AE) { sbc_midi_write(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 03EF) { ctv_init(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0429) { ctv_speaker(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0439) { ctv_set_status_addr(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 044D) { ctv_stop(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 0456) { ctv_terminate(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 045F) { ctv_call_fn7(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 047C) { ctv_play(r, kSbcStg5); }
QX_ROUTINE(stg5, 1221, 04A2) { ctv_break_loop(r, kSbcStg5); }

QX_ROUTINE(epilog, 0462, 0000) { sbd_midi_init(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 001F) { sbd_midi_send_byte(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 0041) { sbd_midi_send_byte2(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 216E) { sbd_driver_init(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 21AE) { sbd_dsp_get_version(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 21C5) { sbd_dsp_write(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 21E7) { sbd_dsp_read(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0462, 2424) { sbd_driver_entry(r, kSbdEpilog); }
QX_ROUTINE(epilog, 0B4C, 0006) { sbc_dsp_read(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 002D) { sbc_dsp_write(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0073) { sbc_dsp_write_wait(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0092) { sbc_set_vector(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 00A7) { sbc_get_vector(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 00E8) { sbc_detect_irq(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 01AF) { sbc_irq3_isr(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 01CD) { sbc_irq2_isr(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 01DA) { sbc_irq5_isr(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 01E7) { sbc_irq7_isr(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 01F4) { sbc_probe_card(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 028E) { sbc_fm_status_check(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 02AF) { sbc_calibrate_delay(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 032C) { sbc_fm_write(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0355) { sbc_set_pit_divisor(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0362) { sbc_tick_isr(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 036C) { sbc_reset_dsp(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 039C) { ctv_init(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 03D8) { ctv_terminate(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 03F5) { ctv_play(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0417) { ctv_stop(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0420) { ctv_break_loop(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0430) { ctv_speaker(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0440) { ctv_call_fn7(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0453) { ctv_set_disk_buffer(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 046A) { sbc_midi_call_fn0(r, kSbcEpilog); }
QX_ROUTINE(epilog, 0B4C, 0480) { sbc_midi_write(r, kSbcEpilog); }
