// Each program's copies: each copy's row binds its family to the program's
// instance record.
#include "game/music_parse/music_parse.h"

// The bindings of the rows whose component is music_parse.
#define QX_COPIES_music_parse QX_COPIES_HERE
#include "core/programs/copies.h"
