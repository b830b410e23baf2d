// Where each program keeps the AdLib driver: one layout per program, built
// from the table of data-group places (game/adlib_chip/places.h) and the
// program's code places.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/adlib_chip/adlib_chip.h"
#include "game/adlib_chip/places.h"

namespace {

using namespace adlib_places;

// A program's layout: its column of the table, its copy of the driver (the
// segment of its adl_set_mode and the entry's distance past the stage-one
// copy's) and the routines it calls.
template <class P>
constexpr AdlibLayout layout(Column c, const char* program) {
    using Bytes = AdlibLayout::Bytes;
    const auto at = [c](Row row) { return place(row, c); };
    const auto bytes = [&at](Row row, uint16_t n) { return Bytes{at(row), n}; };
    return AdlibLayout{
        .program = program,
        .seg = P::adl_set_mode.seg,
        .delta = static_cast<uint16_t>(P::adl_set_mode.off - ADL_SET_MODE),
        .dgroup = P::dgroup,
        .adl_perc_key_mask = bytes(PERC_KEY_MASK, 5),
        .adl_default_slot_params = bytes(DEFAULT_SLOT_PARAMS, 8 * ADL_SLOT_RECORD),
        .adl_voice_slots_mel = bytes(VOICE_SLOTS_MEL, 18),
        .adl_voice_slots_perc = bytes(VOICE_SLOTS_PERC, 22),
        .adl_slot_reg_offset = bytes(SLOT_REG_OFFSET, 18),
        .adl_slot_is_carrier = bytes(SLOT_IS_CARRIER, 18),
        .adl_slot_voice_mel = bytes(SLOT_VOICE_MEL, 18),
        .adl_slot_voice_perc = bytes(SLOT_VOICE_PERC, 18),
        .adl_far_seg = {at(FAR_SEG)},
        .adl_port = {at(PORT)},
        .adl_slot_params = bytes(SLOT_PARAMS, 18 * ADL_SLOT_RECORD),
        .adl_voice_note = bytes(VOICE_NOTE, 9),
        .adl_vib_depth = {at(VIB_DEPTH)},
        .adl_pitch_range = {at(PITCH_RANGE)},
        .adl_voice_b0 = bytes(VOICE_B0, 9),
        .adl_voice_keyon = bytes(VOICE_KEYON, 9),
        .adl_perc_mode = {at(PERC_MODE)},
        .adl_voice_count = {at(VOICE_COUNT)},
        .adl_note_sel = {at(NOTE_SEL)},
        .adl_am_depth = {at(AM_DEPTH)},
        .adl_wave_select = {at(WAVE_SELECT)},
        .adl_voice_volume = bytes(VOICE_VOLUME, 11),
        .adl_perc_bits = {at(PERC_BITS)},
        .adl_voice_bend = at(VOICE_BEND),
        .opl_write_reg = P::opl_write_reg,
        .opl_set_frequency = P::opl_set_frequency,
        .inp = P::crt::inp,
    };
}

}  // namespace

constinit const AdlibLayout kAdlibEpilog = layout<addr::Epilog>(EPILOG, "epilog");
constinit const AdlibLayout kAdlibMenu = layout<addr::Menu>(MENU, "menu");
constinit const AdlibLayout kAdlibProlog = layout<addr::Prolog>(PROLOG, "prolog");
constinit const AdlibLayout kAdlibSel = layout<addr::Sel>(SEL, "sel");
constinit const AdlibLayout kAdlibStg1 = layout<addr::Stg1>(STG1, "stg1");
constinit const AdlibLayout kAdlibStg2 = layout<addr::Stg2>(STG2, "stg2");
constinit const AdlibLayout kAdlibStg3 = layout<addr::Stg3>(STG3, "stg3");
constinit const AdlibLayout kAdlibStg4 = layout<addr::Stg4>(STG4, "stg4");
constinit const AdlibLayout kAdlibStg5 = layout<addr::Stg5>(STG5, "stg5");
