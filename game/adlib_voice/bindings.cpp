// Each program's copies of the AdLib driver's voice layer: one binding of a
// family to the program's layout per copy.
#include "game/adlib_voice/adlib_voice.h"

QX_ROUTINE(menu, 0658, 00E6) { adl_set_mode(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 0224) { adl_set_voice_timbre(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 02F7) { adl_set_voice_volume(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 039B) { adl_set_voice_pitch(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 03F8) { adl_note_on(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 04D7) { adl_note_off(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 0560) { adl_init_slot_params(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 068E) { adl_slot_set_params(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 06FA) { adl_slot_set_params_far(r, kAdlibMenu); }
QX_ROUTINE(menu, 0658, 0C13) { adl_set_voice_freq(r, kAdlibMenu); }

QX_ROUTINE(prolog, 08C9, 00E4) { adl_set_mode(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 0222) { adl_set_voice_timbre(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 02F5) { adl_set_voice_volume(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 0399) { adl_set_voice_pitch(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 03F6) { adl_note_on(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 04D5) { adl_note_off(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 055E) { adl_init_slot_params(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 068C) { adl_slot_set_params(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 06F8) { adl_slot_set_params_far(r, kAdlibProlog); }
QX_ROUTINE(prolog, 08C9, 0C11) { adl_set_voice_freq(r, kAdlibProlog); }

QX_ROUTINE(sel, 0847, 00EA) { adl_set_mode(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 0228) { adl_set_voice_timbre(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 02FB) { adl_set_voice_volume(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 039F) { adl_set_voice_pitch(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 03FC) { adl_note_on(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 04DB) { adl_note_off(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 0564) { adl_init_slot_params(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 0692) { adl_slot_set_params(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 06FE) { adl_slot_set_params_far(r, kAdlibSel); }
QX_ROUTINE(sel, 0847, 0C17) { adl_set_voice_freq(r, kAdlibSel); }

QX_ROUTINE(stg1, 0FCA, 00E4) { adl_set_mode(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 0222) { adl_set_voice_timbre(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 02F5) { adl_set_voice_volume(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 0399) { adl_set_voice_pitch(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 03F6) { adl_note_on(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 04D5) { adl_note_off(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 055E) { adl_init_slot_params(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 068C) { adl_slot_set_params(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 06F8) { adl_slot_set_params_far(r, kAdlibStg1); }
QX_ROUTINE(stg1, 0FCA, 0C11) { adl_set_voice_freq(r, kAdlibStg1); }

QX_ROUTINE(stg2, 10D8, 00E6) { adl_set_mode(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 0224) { adl_set_voice_timbre(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 02F7) { adl_set_voice_volume(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 039B) { adl_set_voice_pitch(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 03F8) { adl_note_on(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 04D7) { adl_note_off(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 0560) { adl_init_slot_params(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 068E) { adl_slot_set_params(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 06FA) { adl_slot_set_params_far(r, kAdlibStg2); }
QX_ROUTINE(stg2, 10D8, 0C13) { adl_set_voice_freq(r, kAdlibStg2); }

QX_ROUTINE(stg3, 101A, 00E6) { adl_set_mode(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 0224) { adl_set_voice_timbre(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 02F7) { adl_set_voice_volume(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 039B) { adl_set_voice_pitch(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 03F8) { adl_note_on(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 04D7) { adl_note_off(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 0560) { adl_init_slot_params(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 068E) { adl_slot_set_params(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 06FA) { adl_slot_set_params_far(r, kAdlibStg3); }
QX_ROUTINE(stg3, 101A, 0C13) { adl_set_voice_freq(r, kAdlibStg3); }

QX_ROUTINE(stg4, 0FE6, 00E6) { adl_set_mode(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 0224) { adl_set_voice_timbre(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 02F7) { adl_set_voice_volume(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 039B) { adl_set_voice_pitch(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 03F8) { adl_note_on(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 04D7) { adl_note_off(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 0560) { adl_init_slot_params(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 068E) { adl_slot_set_params(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 06FA) { adl_slot_set_params_far(r, kAdlibStg4); }
QX_ROUTINE(stg4, 0FE6, 0C13) { adl_set_voice_freq(r, kAdlibStg4); }

QX_ROUTINE(stg5, 0E52, 00E6) { adl_set_mode(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 0224) { adl_set_voice_timbre(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 02F7) { adl_set_voice_volume(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 039B) { adl_set_voice_pitch(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 03F8) { adl_note_on(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 04D7) { adl_note_off(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 0560) { adl_init_slot_params(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 068E) { adl_slot_set_params(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 06FA) { adl_slot_set_params_far(r, kAdlibStg5); }
QX_ROUTINE(stg5, 0E52, 0C13) { adl_set_voice_freq(r, kAdlibStg5); }

QX_ROUTINE(epilog, 0774, 00EA) { adl_set_mode(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 0228) { adl_set_voice_timbre(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 02FB) { adl_set_voice_volume(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 039F) { adl_set_voice_pitch(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 03FC) { adl_note_on(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 04DB) { adl_note_off(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 0564) { adl_init_slot_params(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 0692) { adl_slot_set_params(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 06FE) { adl_slot_set_params_far(r, kAdlibEpilog); }
QX_ROUTINE(epilog, 0774, 0C17) { adl_set_voice_freq(r, kAdlibEpilog); }
