// Each program's copies: each copy's row binds its family to the program's
// instance record.
#include "game/music_control/music_control.h"

// The bindings of the rows whose component is music_control.
#define QX_COPIES_music_control QX_COPIES_HERE
#include "core/programs/copies.h"
