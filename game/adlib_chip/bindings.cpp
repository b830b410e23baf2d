// Each program's copies of the AdLib driver's chip layer: each copy's row
// binds its family to the program's layout.
#include "game/adlib_chip/adlib_chip.h"

// The bindings of the rows whose component is adlib_chip.
#define QX_COPIES_adlib_chip QX_COPIES_HERE
#include "core/programs/copies.h"
