// A hand-written binding whose instance record the compiler sees as a
// constant, with the record's own code segment and entry (`seg`, `entry`)
// checked against the binding's address as a row's binding checks them
// (core/programs/copies.h): QX_BIND(stg5, 0000, 02BF, stg5_frame_loop,
// kLoopStg5) is QX_ROUTINE(stg5, 0000, 02BF) { stg5_frame_loop(r, kLoopStg5); },
// and does not compile with the record of another routine.
#pragma once

#include <cstddef>

#include "core/routine.h"

#define QX_BIND(prog, SEG, OFF, family, record)                                                           \
    static_assert((record).seg == 0x##SEG && (record).entry == 0x##OFF, "the record of another routine"); \
    QX_ROUTINE(prog, SEG, OFF) { family(r, record); }

// A copy's record by the copy's routine, for a family whose copies are also
// reached through a routine pointer: each row of `copies` pairs a copy's
// routine with its record. Null for a routine that is not one of them.
template <class Record>
struct RoutineRecord {
    Routine fn;
    const Record* record;
};
template <class Record, std::size_t N>
const Record* record_of(Routine fn, const RoutineRecord<Record> (&copies)[N]) {
    for (const RoutineRecord<Record>& c : copies) {
        if (c.fn == fn) return c.record;
    }
    return nullptr;
}
