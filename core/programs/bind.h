// A binding whose instance record the compiler sees as a constant, with the
// record's own code segment and entry (`seg`, `entry`) checked against the
// binding's address: QX_BIND(stg1, 0000, 0203, prg_main, kMainStg1) is
// QX_ROUTINE(stg1, 0000, 0203) { prg_main(r, kMainStg1); }, and does not
// compile with the record of another routine.
#pragma once

#include "core/routine.h"

#define QX_BIND(prog, SEG, OFF, family, record)                                                           \
    static_assert((record).seg == 0x##SEG && (record).entry == 0x##OFF, "the record of another routine"); \
    QX_ROUTINE(prog, SEG, OFF) { family(r, record); }
