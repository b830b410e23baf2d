// Each stage program's copies of the item-module routines: one binding of a
// family to the program's instance record per copy.
#include "core/dispatch.h"
#include "core/routine.h"
#include "game/items/instances.h"

using namespace items;

QX_ROUTINE(stg1, 0000, 0000) { frm_setup_links(r, kLinksStg1); }
QX_ROUTINE(stg1, 0000, 0166) { frm_link_static(r, kLinksStg1); }
QX_ROUTINE(stg1, 0000, 01A6) { frm_link_cycle(r, kLinksStg1); }
QX_ROUTINE(stg1, 0000, 1927) { col_rects_overlap(r, kCollideStg1); }
QX_ROUTINE(stg1, 0A29, 0006) { item_clear_all(r, kItemsStg1); }
QX_ROUTINE(stg1, 0A29, 0037) { item_drop(r, kItemsStg1); }
QX_ROUTINE(stg1, 0A29, 01DB) { item_find_free(r, kItemsStg1); }
QX_ROUTINE(stg1, 0A29, 0221) { item_update(r, kItemsStg1); }

QX_ROUTINE(stg2, 0000, 0000) { frm_setup_links(r, kLinksStg2); }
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
QX_ROUTINE(stg2, 0000, 013A) { frm_link_static(r, kLinksStg2); }
QX_ROUTINE(stg2, 0000, 017A) { frm_link_cycle(r, kLinksStg2); }
QX_ROUTINE(stg2, 0000, 1997) { col_rects_overlap(r, kCollideStg2); }
QX_ROUTINE(stg2, 0B1E, 0004) { item_clear_all(r, kItemsStg2); }
QX_ROUTINE(stg2, 0B1E, 0035) { item_drop(r, kItemsStg2); }
QX_ROUTINE(stg2, 0B1E, 01D9) { item_find_free(r, kItemsStg2); }
QX_ROUTINE(stg2, 0B1E, 021F) { item_update(r, kItemsStg2); }

QX_ROUTINE(stg3, 0000, 0000) { frm_setup_links(r, kLinksStg3); }
QX_ROUTINE(stg3, 0000, 0122) { frm_link_static(r, kLinksStg3); }
QX_ROUTINE(stg3, 0000, 0162) { frm_link_cycle(r, kLinksStg3); }
QX_ROUTINE(stg3, 0000, 17C6) { col_rects_overlap(r, kCollideStg3); }
QX_ROUTINE(stg3, 0A60, 0000) { item_clear_all(r, kItemsStg3); }
QX_ROUTINE(stg3, 0A60, 0031) { item_drop(r, kItemsStg3); }
QX_ROUTINE(stg3, 0A60, 01D5) { item_find_free(r, kItemsStg3); }
QX_ROUTINE(stg3, 0A60, 021B) { item_update(r, kItemsStg3); }

QX_ROUTINE(stg4, 0000, 0000) { frm_setup_links(r, kLinksStg4); }
QX_ROUTINE(stg4, 0000, 0122) { frm_link_static(r, kLinksStg4); }
QX_ROUTINE(stg4, 0000, 0162) { frm_link_cycle(r, kLinksStg4); }
QX_ROUTINE(stg4, 0000, 156C) { col_rects_overlap(r, kCollideStg4); }
QX_ROUTINE(stg4, 0000, 1D8E) { frm_empty_stub(r); }
QX_ROUTINE(stg4, 0A27, 000A) { item_clear_all(r, kItemsStg4); }
QX_ROUTINE(stg4, 0A27, 003B) { item_drop(r, kItemsStg4); }
QX_ROUTINE(stg4, 0A27, 01DF) { item_find_free(r, kItemsStg4); }
QX_ROUTINE(stg4, 0A27, 0225) { item_update(r, kItemsStg4); }

QX_ROUTINE(stg5, 0000, 0000) { frm_setup_links(r, kLinksStg5); }
QX_ROUTINE(stg5, 0000, 0144) { frm_link_static(r, kLinksStg5); }
QX_ROUTINE(stg5, 0000, 0184) { frm_link_cycle(r, kLinksStg5); }
QX_ROUTINE(stg5, 0000, 1438) { col_rects_overlap(r, kCollideStg5); }
QX_ROUTINE(stg5, 0000, 1BBD) { frm_empty_stub(r); }
QX_ROUTINE(stg5, 0B80, 0008) { item_clear_all(r, kItemsStg5); }
QX_ROUTINE(stg5, 0B80, 0039) { item_drop(r, kItemsStg5); }
QX_ROUTINE(stg5, 0B80, 01DD) { item_find_free(r, kItemsStg5); }
QX_ROUTINE(stg5, 0B80, 0223) { item_update(r, kItemsStg5); }
