// Each program's copies: each copy's row binds its family to the program's
// instance record.
#include "game/music_adlib/music_adlib.h"

// The bindings of the rows whose component is music_adlib.
#define QX_COPIES_music_adlib QX_COPIES_HERE
#include "core/programs/copies.h"
