// Each stage program's copies of the item-module routines: each copy's row
// binds its family to the program's instance record; the entries that run no
// family are bound here.
#include "core/dispatch.h"
#include "core/routine.h"
#include "game/items/instances.h"

using namespace items;

// Two places inside the link setup that the registration lists; nothing
// calls them.
QX_ROUTINE(stg2, 0009, 0001) {
    rt_fault(r, FAULT_JUMP, code_addr(addr::stg2::frm_setup_links_inner1.seg, addr::stg2::frm_setup_links_inner1.off),
             "f_stg2_0009_0001");
}
QX_ROUTINE(stg2, 0009, 0003) {
    rt_fault(r, FAULT_JUMP, code_addr(addr::stg2::frm_setup_links_inner2.seg, addr::stg2::frm_setup_links_inner2.off),
             "f_stg2_0009_0003");
}

QX_ROUTINE(stg4, 0000, 1D8E) { frm_empty_stub(r); }

QX_ROUTINE(stg5, 0000, 1BBD) { frm_empty_stub(r); }

// The bindings of the rows whose component is items.
#define QX_COPIES_items QX_COPIES_HERE
#include "core/programs/copies.h"
