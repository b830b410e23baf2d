// The select program's two screen rows bound to records at their own
// addresses: must compile. Only the rows of the component named here
// expand: the records that other components' rows name are not defined.
// With QX_SWAP_RECORDS each record carries the other's address, and the
// compiler must reject the bindings.
#include <cstdint>

#include "core/routine.h"

struct Screen {
    uint16_t seg, entry;
};
void sel_select_loop(CpuRegs*, const Screen&);
void sel_info_screen(CpuRegs*, const Screen&);

#ifndef QX_SWAP_RECORDS
constexpr Screen kOptionsSel{.seg = 0x06C5, .entry = 0x012B};
constexpr Screen kInfoSel{.seg = 0x06C5, .entry = 0x0C3C};
#else
constexpr Screen kOptionsSel{.seg = 0x06C5, .entry = 0x0C3C};
constexpr Screen kInfoSel{.seg = 0x06C5, .entry = 0x012B};
#endif

#define QX_COPIES_select_screens QX_COPIES_HERE
#include "core/programs/copies.h"
