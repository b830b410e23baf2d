// Must compile: menu 0C26:003B has its registration row (the blitter's
// sprite entry), so its routine is declared.
#include "core/routine.h"

QX_ROUTINE(menu, 0C26, 003B) { retf(r); }
