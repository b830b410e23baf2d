// Must not compile: no program has a registration row at menu 0FFF:FFF0.
#include "core/routine.h"

QX_ROUTINE(menu, 0FFF, FFF0) { retf(r); }
