// Each program's copy of bank_load_graphics: the family bound to the
// program's instance record.
#include "game/bank_loader/bank_loader.h"
#include "game/bank_loader/instances.h"

QX_ROUTINE(sel, 0382, 0463) { bank_load_graphics(r, bank::kSel); }
QX_ROUTINE(stg1, 0B78, 02D7) { bank_load_graphics(r, bank::kStg1); }
QX_ROUTINE(stg2, 0C5B, 02D3) { bank_load_graphics(r, bank::kStg2); }
QX_ROUTINE(stg3, 0BB3, 02D9) { bank_load_graphics(r, bank::kStg3); }
QX_ROUTINE(stg4, 0B7B, 02D3) { bank_load_graphics(r, bank::kStg4); }
QX_ROUTINE(stg5, 0A7D, 02CF) { bank_load_graphics(r, bank::kStg5); }
