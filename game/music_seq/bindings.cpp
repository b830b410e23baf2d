// Each program's copies: each copy's row binds its family to the program's
// instance record.
#include "game/music_seq/music_seq.h"

// The bindings of the rows whose component is music_seq.
#define QX_COPIES_music_seq QX_COPIES_HERE
#include "core/programs/copies.h"
