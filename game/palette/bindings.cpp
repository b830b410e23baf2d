// Each program's copies of the palette module's routines: each copy's row
// binds its family to the copy's instance record, and the copies that run
// another family are bound here. Every program registers the copies it
// links, also those that none of its routines calls.
#include <cstring>
#include <initializer_list>

#include "core/programs/addresses.h"
#include "core/programs/bind.h"
#include "core/programs/runtime.h"
#include "game/palette/palette.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using addr::past;

// --- pal_load_dac_range, pal_set_dac_color --------------------------------------

// The distances of a copy's four outp calls' returns from its entry, and
// where it keeps the entry counter.
struct DacLayout {
    uint16_t ret[4];
    bool counter_in_frame;
};
constexpr DacLayout kLoadLayout{.ret = {0x18, 0x40, 0x63, 0x86}, .counter_in_frame = false};
constexpr DacLayout kLoadLayoutEpilog{.ret = {0x15, 0x41, 0x65, 0x89}, .counter_in_frame = true};
constexpr DacLayout kSetColorLayout{.ret = {0x16, 0x2C, 0x43, 0x5A}, .counter_in_frame = false};

template <class P>
constexpr PalDacCopy dac_copy(FarAddr routine, const DacLayout& l) {
    const uint16_t e = routine.off;
    return PalDacCopy{.seg = routine.seg,
                      .entry = e,
                      .outp = P::crt::outp,
                      .ret = {past(e, l.ret[0]), past(e, l.ret[1]), past(e, l.ret[2]), past(e, l.ret[3])},
                      .counter_in_frame = l.counter_in_frame};
}
// Every program's copy of pal_load_dac_range from its names; the ending's
// has a layout of its own.
template <class P>
constexpr PalDacCopy kLoad = dac_copy<P>(P::pal_load_dac_range, kLoadLayout);
template <>
constexpr PalDacCopy kLoad<addr::Epilog> = dac_copy<addr::Epilog>(addr::Epilog::pal_load_dac_range, kLoadLayoutEpilog);
constexpr PalDacCopy kSetColorStg3 = dac_copy<addr::Stg3>(addr::Stg3::pal_set_dac_color, kSetColorLayout);

// --- pal_read_record ----------------------------------------------------------------

// What a program's copy holds apart from its names: its file's mode string
// (the name follows the three bytes of "rb"), the FILE pointer and the
// palette buffer. The calls' returns lie at the same distances in every copy.
struct ReadAt {
    const char* program;
    uint16_t mode;
    FarVar bank_file, pal_buffer;
};
template <class P>
constexpr PalReadCopy read_copy(const ReadAt& a) {
    const uint16_t e = P::pal_read_record.off;
    return PalReadCopy{.program = a.program,
                       .seg = P::pal_read_record.seg,
                       .entry = e,
                       .dgroup = P::dgroup,
                       .mode = a.mode,
                       .name = static_cast<uint16_t>(a.mode + 3),
                       .bank_file = a.bank_file,
                       .pal_buffer = a.pal_buffer,
                       .fopen = P::crt::fopen,
                       .lmul = P::crt::lmul,
                       .fseek = P::crt::fseek,
                       .fread = P::crt::fread,
                       .fclose = P::crt::fclose,
                       .ret = {past(e, 0x1E), past(e, 0x4A), past(e, 0x5F), past(e, 0x8B), past(e, 0xA1)}};
}

constexpr PalReadCopy kReadEpilog = read_copy<addr::Epilog>(
    {.program = "epilog", .mode = 0x1874, .bank_file = {W{0x1880}, 0x0004}, .pal_buffer = {W{0x186E}, 0x0F8A}});
constexpr PalReadCopy kReadMenu = read_copy<addr::Menu>(
    {.program = "menu", .mode = 0x0C50, .bank_file = {W{0x0C5C}, 0x0004}, .pal_buffer = {W{0x0C4A}, 0x0F80}});
constexpr PalReadCopy kReadProlog = read_copy<addr::Prolog>(
    {.program = "prolog", .mode = 0x13D2, .bank_file = {W{0x13DE}, 0x0004}, .pal_buffer = {W{0x13CC}, 0x0FC0}});
constexpr PalReadCopy kReadSel = read_copy<addr::Sel>(
    {.program = "sel", .mode = 0x0A63, .bank_file = {W{0x0A10}, 0x0006}, .pal_buffer = {W{0x0A00}, 0x0FCA}});
constexpr PalReadCopy kReadStg1 = read_copy<addr::Stg1>(
    {.program = "stg1", .mode = 0x0D38, .bank_file = {W{0x0D44}, 0x042E}, .pal_buffer = {W{0x0D46}, 0x2404}});
constexpr PalReadCopy kReadStg2 = read_copy<addr::Stg2>(
    {.program = "stg2", .mode = 0x0D92, .bank_file = {W{0x0D9E}, 0x0466}, .pal_buffer = {W{0x0DA0}, 0x243C}});
constexpr PalReadCopy kReadStg3 = read_copy<addr::Stg3>(
    {.program = "stg3", .mode = 0x0D7C, .bank_file = {W{0x0D88}, 0x0466}, .pal_buffer = {W{0x0D8A}, 0x243C}});
constexpr PalReadCopy kReadStg4 = read_copy<addr::Stg4>(
    {.program = "stg4", .mode = 0x0E06, .bank_file = {W{0x0E12}, 0x0466}, .pal_buffer = {W{0x0E14}, 0x243C}});
constexpr PalReadCopy kReadStg5 = read_copy<addr::Stg5>(
    {.program = "stg5", .mode = 0x0C40, .bank_file = {W{0x0C4C}, 0x043E}, .pal_buffer = {W{0x0C4E}, 0x1414}});

// --- pal_rotate_range, pal_rotate_range_reverse --------------------------------------

// A copy's way of rotating and the distances of its calls' returns (the
// three moves, then the DAC load) from its entry.
struct RotateLayout {
    Rotation rotation;
    uint16_t ret[4];
};
constexpr RotateLayout kRotateUp{.rotation = Rotation::Up, .ret = {0x37, 0x7D, 0xA8, 0xC0}};
constexpr RotateLayout kRotateUpProlog{.rotation = Rotation::Up, .ret = {0x36, 0x79, 0xA3, 0xBB}};
constexpr RotateLayout kRotateDownProlog{.rotation = Rotation::Down, .ret = {0x36, 0x79, 0xA3, 0xBB}};
constexpr RotateLayout kRotateDownTwo{.rotation = Rotation::DownTwo, .ret = {0x32, 0x7E, 0xAF, 0xCB}};

template <class P>
constexpr PalRotateCopy rotate_copy(FarAddr routine, FarVar pal_buffer, const RotateLayout& l) {
    const uint16_t e = routine.off;
    return PalRotateCopy{.seg = routine.seg,
                         .entry = e,
                         .rotation = l.rotation,
                         .pal_buffer = pal_buffer,
                         .fmemmove = P::crt::fmemmove,
                         .load = P::pal_load_dac_range,
                         .ret = {past(e, l.ret[0]), past(e, l.ret[1]), past(e, l.ret[2]), past(e, l.ret[3])}};
}

constexpr PalRotateCopy kRotateStg3 =
    rotate_copy<addr::Stg3>(addr::Stg3::pal_rotate_range, {W{0x0D74}, 0x243C}, kRotateUp);
constexpr PalRotateCopy kRotateStg4 =
    rotate_copy<addr::Stg4>(addr::Stg4::pal_rotate_range, {W{0x0DFE}, 0x243C}, kRotateUp);
constexpr PalRotateCopy kRotateProlog =
    rotate_copy<addr::Prolog>(addr::Prolog::pal_rotate_range, {W{0x13CC}, 0x0FC0}, kRotateDownProlog);
constexpr PalRotateCopy kRotateEpilog =
    rotate_copy<addr::Epilog>(addr::Epilog::pal_rotate_range, {W{0x186E}, 0x0F8A}, kRotateDownTwo);
constexpr PalRotateCopy kRotateReverseProlog =
    rotate_copy<addr::Prolog>(addr::Prolog::pal_rotate_range_reverse, {W{0x13CC}, 0x0FC0}, kRotateUpProlog);

// --- pal_blackout, pal_whiteout ------------------------------------------------------

// The stages' blackout: entries first..last from the second _fmemset.
template <class P>
constexpr PalFillCopy blackout_copy() {
    const uint16_t e = P::pal_blackout.off;
    return PalFillCopy{.seg = P::pal_blackout.seg,
                       .entry = e,
                       .value = 0,
                       .whole = false,
                       .fmemset = P::crt::fmemset2,
                       .load = P::pal_load_dac_range,
                       .ret = {past(e, 0x24), past(e, 0x36)}};
}
template <class P>
constexpr PalFillCopy kBlackout = blackout_copy<P>();

constexpr PalFillCopy kWhiteoutStg5{.seg = addr::stg5::pal_whiteout.seg,
                                    .entry = addr::stg5::pal_whiteout.off,
                                    .value = 63,
                                    .whole = true,
                                    .fmemset = addr::stg5::crt::fmemset,
                                    .load = addr::stg5::pal_load_dac_range,
                                    .ret = {0x0941, 0x0959}};

}  // namespace

uint32_t pal_reads_first(const char* program, uint16_t mode) {
    for (const PalReadCopy* k : {&kReadMenu, &kReadProlog, &kReadSel, &kReadEpilog, &kReadStg1, &kReadStg2, &kReadStg3,
                                 &kReadStg4, &kReadStg5}) {
        if (std::strcmp(k->program, program) == 0 && mode == k->mode) return kPaletteBytes;
    }
    return 0;
}

QX_BIND(prolog, 045E, 0611, pal_rotate_range, kRotateReverseProlog)

QX_BIND(stg1, 0383, 0F75, pal_fill_dac, kBlackout<addr::Stg1>)

QX_BIND(stg2, 03BF, 100A, pal_fill_dac, kBlackout<addr::Stg2>)

QX_BIND(stg3, 03AC, 1137, pal_fill_dac, kBlackout<addr::Stg3>)

QX_BIND(stg4, 037D, 128C, pal_fill_dac, kBlackout<addr::Stg4>)

QX_BIND(stg5, 0360, 0923, pal_fill_dac, kWhiteoutStg5)

// The bindings of the rows whose component is palette.
#define QX_COPIES_palette QX_COPIES_HERE
#include "core/programs/copies.h"
