// Each program's copies of the AdLib driver's voice layer: each copy's row
// binds its family to the program's layout.
#include "game/adlib_voice/adlib_voice.h"

// The bindings of the rows whose component is adlib_voice.
#define QX_COPIES_adlib_voice QX_COPIES_HERE
#include "core/programs/copies.h"
