// The intro's and the ending's copies of the story routines: each copy's row
// binds its family to its record; the two main routines and the entries
// that nothing calls are bound here.
#include "game/story/instances.h"

using namespace story;

QX_ROUTINE(prolog, 0000, 0000) { story_main(r, kMainProlog); }

// Entries inside the intro's story script that nothing calls.
QX_ROUTINE(prolog, 0001, 0F3B) { dead_entry(r, 0x0001, 0x0F3B, "f_prolog_0001_0F3B"); }
QX_ROUTINE(prolog, 00FF, 005C) { dead_entry(r, 0x00FF, 0x005C, "f_prolog_00FF_005C"); }

QX_ROUTINE(epilog, 0000, 0000) { story_main(r, kMainEpilog); }

// The bindings of the rows whose component is story.
#define QX_COPIES_story QX_COPIES_HERE
#include "core/programs/copies.h"
