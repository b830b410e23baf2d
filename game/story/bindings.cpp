// The intro's and the ending's copies of the story routines.
#include "game/story/instances.h"

using namespace story;

QX_ROUTINE(prolog, 0000, 0000) { story_main(r, kMainProlog); }
QX_ROUTINE(prolog, 0000, 0140) { story_intro_script(r, kStepsScript); }
QX_ROUTINE(prolog, 0000, 19BA) { story_intro_opening(r, kStepsOpening); }
QX_ROUTINE(prolog, 0000, 1C23) { story_title_animation(r, kStepsTitle); }
// Entries inside the intro's story script that nothing calls.
QX_ROUTINE(prolog, 0001, 0F3B) { dead_entry(r, 0x0001, 0x0F3B, "f_prolog_0001_0F3B"); }
QX_ROUTINE(prolog, 00FF, 005C) { dead_entry(r, 0x00FF, 0x005C, "f_prolog_00FF_005C"); }

QX_ROUTINE(epilog, 0000, 0000) { story_main(r, kMainEpilog); }
QX_ROUTINE(epilog, 0000, 00D5) { story_ending_script(r, kStepsEpilog); }
QX_ROUTINE(epilog, 0000, 1834) { story_credits_helper(r, kDissolveEpilog); }
