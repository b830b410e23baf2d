// The copies of one family as a table of {binding, record}, made from the
// registration rows, for a family whose copies are also reached through a
// routine pointer (core/programs/bind.h: record_of). The including file
// names the family, then includes this header inside the table's braces:
//
//   #define QX_TABLE_gfx_copy_rect QX_TABLE_HERE
//   static constexpr RoutineRecord<GfxScreen> kCopies[] = {
//   #include "core/programs/copy_table.h"
//   };
//   #undef QX_TABLE_gfx_copy_rect
//
// which makes, for every row whose routine is gfx_copy_rect and which names
// a component and a record, the entry
//
//   {&QX_ROUTINE_NAME(stg1, 0383, 09C3), &gfx_screens::kStg1},
//
// so that no copy's address or record is written again. No include guard:
// each table includes it anew.
#include "core/routine.h"

// QX_TABLE_<family> is QX_TABLE_HERE for the family named only: QX_TABLE_PICK
// then takes the entry, and for every other family the empty QX_TABLE_SKIP.
#ifndef QX_TABLE_HERE
#define QX_TABLE_HERE ~, QX_TABLE_ENTRY
#define QX_TABLE_PICK(...) QX_TABLE_SECOND(__VA_ARGS__, QX_TABLE_SKIP, )
#define QX_TABLE_SECOND(a, b, ...) b
#define QX_TABLE_SKIP(prog, SEG, OFF, component, record)
#define QX_TABLE_ENTRY(prog, SEG, OFF, component, record) {&QX_ROUTINE_NAME(prog, SEG, OFF), &record},
#endif

#define QX_ROW(prog, SEG, OFF, name, flags, ...) __VA_OPT__(QX_TABLE_PICK(QX_TABLE_##name)(prog, SEG, OFF, __VA_ARGS__))
#include "core/programs/menu.def"
#include "core/programs/prolog.def"
#include "core/programs/sel.def"
#include "core/programs/stg1.def"
#include "core/programs/stg2.def"
#include "core/programs/stg3.def"
#include "core/programs/stg4.def"
#include "core/programs/stg5.def"
#include "core/programs/epilog.def"
#undef QX_ROW
