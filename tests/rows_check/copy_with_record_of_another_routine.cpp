// Must not compile: the select program's two screen rows bound to records
// that carry each other's addresses.
#include <cstdint>

#include "core/routine.h"

struct Screen {
    uint16_t seg, entry;
};
void sel_select_loop(CpuRegs*, const Screen&);
void sel_info_screen(CpuRegs*, const Screen&);

constexpr Screen kOptionsSel{.seg = 0x06C5, .entry = 0x0C3C};
constexpr Screen kInfoSel{.seg = 0x06C5, .entry = 0x012B};

#define QX_COPIES_select_screens QX_COPIES_HERE
#include "core/programs/copies.h"
