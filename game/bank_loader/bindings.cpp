// Each program's copy of bank_load_graphics: its row binds the family to the
// program's instance record.
#include "game/bank_loader/bank_loader.h"
#include "game/bank_loader/instances.h"

// The bindings of the rows whose component is bank_loader.
#define QX_COPIES_bank_loader QX_COPIES_HERE
#include "core/programs/copies.h"
