// Must compile: the select program's two screen rows bound to records at
// their own addresses. Only the rows of the component named here expand:
// the records that other components' rows name are not defined.
#include <cstdint>

#include "core/routine.h"

struct Screen {
    uint16_t seg, entry;
};
void sel_select_loop(CpuRegs*, const Screen&);
void sel_info_screen(CpuRegs*, const Screen&);

constexpr Screen kOptionsSel{.seg = 0x06C5, .entry = 0x012B};
constexpr Screen kInfoSel{.seg = 0x06C5, .entry = 0x0C3C};

#define QX_COPIES_select_screens QX_COPIES_HERE
#include "core/programs/copies.h"
