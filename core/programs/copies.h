// The bindings of one component's family copies, made from the registration
// rows. A row whose routine is a copy of a family names, after its flags, the
// component that holds the family and the copy's instance record:
//
//   QX_ROW(stg1, 0209, 11BA, mid_channel_event, 0, music_midi, kMidStg1)
//
// The component's bindings.cpp defines its records, then names itself and
// includes this header:
//
//   #define QX_COPIES_music_midi QX_COPIES_HERE
//   #include "core/programs/copies.h"
//
// which makes, for every row whose component is music_midi, the binding
//
//   QX_ROUTINE(stg1, 0209, 11BA) { mid_channel_event(r, kMidStg1); }
//
// The family is the row's name, called with the record, so the component's
// file sees the family by that name. Where the record is a constant with a
// code segment and an entry (`seg`, `entry`), the binding also checks at
// compile time that they are its own address. Rows of other components, and
// rows without a component, make nothing here.
#include <cstdint>
#include <type_traits>

#include "core/routine.h"

namespace qx_copies {
// Whether the record that a capture-less function returns is a constant with
// a code segment and an entry.
template <class Record>
concept placed_constant = requires {
    typename std::integral_constant<uint16_t, Record{}().seg>;
    typename std::integral_constant<uint16_t, Record{}().entry>;
};
// False only for a constant record placed at another address.
template <class Record>
constexpr bool at_own_address(Record record, uint16_t seg, uint16_t off) {
    if constexpr (placed_constant<Record>) {
        return record().seg == seg && record().entry == off;
    } else {
        return true;
    }
}
}  // namespace qx_copies

// QX_COPIES_<component> is QX_COPIES_HERE in the including file only:
// QX_COPY_PICK then takes the binding, and for every other component (an
// undefined name, one argument) the empty QX_COPY_SKIP.
#define QX_COPIES_HERE ~, QX_COPY_BIND
#define QX_COPY_PICK(...) QX_COPY_SECOND(__VA_ARGS__, QX_COPY_SKIP, )
#define QX_COPY_SECOND(a, b, ...) b
#define QX_COPY_SKIP(prog, SEG, OFF, name, record)
#define QX_COPY_BIND(prog, SEG, OFF, name, record)                               \
    static_assert(qx_copies::at_own_address(                                     \
                      []() -> const auto& { return record; }, 0x##SEG, 0x##OFF), \
                  "the record of another routine");                              \
    QX_ROUTINE(prog, SEG, OFF) { name(r, record); }
#define QX_COPY(prog, SEG, OFF, name, component, record) \
    QX_COPY_PICK(QX_COPIES_##component)(prog, SEG, OFF, name, record)

#define QX_ROW(prog, SEG, OFF, name, flags, ...) __VA_OPT__(QX_COPY(prog, SEG, OFF, name, __VA_ARGS__))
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
