// Where each program keeps the AdLib driver: one layout per program, built
// from the table of data-group places below (one column per program, as the
// programs were linked) and the program's code places.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/adlib_chip/adlib_chip.h"

namespace {

enum Column { EPILOG, MENU, PROLOG, SEL, STG1, STG2, STG3, STG4, STG5 };

// Rows: the data-group offset of each table and variable (entry 0); the last
// row is the offset of adl_voice_bend in the far block.
enum Row {
    PERC_KEY_MASK,
    DEFAULT_SLOT_PARAMS,
    VOICE_SLOTS_MEL,
    VOICE_SLOTS_PERC,
    SLOT_REG_OFFSET,
    SLOT_IS_CARRIER,
    SLOT_VOICE_MEL,
    SLOT_VOICE_PERC,
    FAR_SEG,
    PORT,
    SLOT_PARAMS,
    VOICE_NOTE,
    VIB_DEPTH,
    PITCH_RANGE,
    VOICE_B0,
    VOICE_KEYON,
    PERC_MODE,
    VOICE_COUNT,
    NOTE_SEL,
    AM_DEPTH,
    WAVE_SELECT,
    VOICE_VOLUME,
    PERC_BITS,
    VOICE_BEND,
    kRows
};

constexpr uint16_t kPlaces[kRows][9] = {
    //         epilog  menu    prolog  sel     stg1    stg2    stg3    stg4    stg5
    /* perc_key_mask */ {0x10B4, 0x0364, 0x0BA6, 0x059A, 0x03FC, 0x0610, 0x0610, 0x06B4, 0x0688},
    /* default_slot  */ {0x10BA, 0x036A, 0x0BAC, 0x05A0, 0x0402, 0x0616, 0x0616, 0x06BA, 0x068E},
    /* slots_mel     */ {0x112A, 0x03DA, 0x0C1C, 0x0610, 0x0472, 0x0686, 0x0686, 0x072A, 0x06FE},
    /* slots_perc    */ {0x113C, 0x03EC, 0x0C2E, 0x0622, 0x0484, 0x0698, 0x0698, 0x073C, 0x0710},
    /* reg_offset    */ {0x1152, 0x0402, 0x0C44, 0x0638, 0x049A, 0x06AE, 0x06AE, 0x0752, 0x0726},
    /* is_carrier    */ {0x1164, 0x0414, 0x0C56, 0x064A, 0x04AC, 0x06C0, 0x06C0, 0x0764, 0x0738},
    /* voice_mel     */ {0x1176, 0x0426, 0x0C68, 0x065C, 0x04BE, 0x06D2, 0x06D2, 0x0776, 0x074A},
    /* voice_perc    */ {0x1188, 0x0438, 0x0C7A, 0x066E, 0x04D0, 0x06E4, 0x06E4, 0x0788, 0x075C},
    /* far_seg       */ {0x18F4, 0x0CC4, 0x144A, 0x0D42, 0x0F08, 0x0F5E, 0x0F46, 0x0FCA, 0x0DE6},
    /* port          */ {0x1A90, 0x0E60, 0x15F0, 0x0EE0, 0x10B0, 0x1102, 0x10F2, 0x117C, 0x0F82},
    /* slot_params   */ {0x1A94, 0x0E64, 0x15F4, 0x0EE4, 0x10B2, 0x1104, 0x10F4, 0x117E, 0x0F84},
    /* voice_note    */ {0x1B90, 0x0F60, 0x16F0, 0x0FE0, 0x11AE, 0x1200, 0x11F0, 0x127A, 0x1080},
    /* vib_depth     */ {0x1A92, 0x0E62, 0x15F2, 0x0EE2, 0x11B7, 0x1209, 0x11F9, 0x1484, 0x1089},
    /* pitch_range   */ {0x1D9A, 0x1174, 0x1904, 0x11EA, 0x13B8, 0x140A, 0x13FA, 0x1486, 0x128A},
    /* voice_b0      */ {0x1D9C, 0x116A, 0x18FA, 0x11EC, 0x13BA, 0x140C, 0x13FC, 0x1488, 0x128C},
    /* voice_keyon   */ {0x1DA5, 0x1176, 0x1906, 0x11F5, 0x13C3, 0x1415, 0x1405, 0x1491, 0x1295},
    /* perc_mode     */ {0x1DAE, 0x117F, 0x190F, 0x11FE, 0x13CC, 0x141E, 0x140E, 0x149A, 0x129E},
    /* voice_count   */ {0x1DB0, 0x1180, 0x1910, 0x1200, 0x13CE, 0x1420, 0x1410, 0x149C, 0x12A0},
    /* note_sel      */ {0x1DB2, 0x1182, 0x1912, 0x1202, 0x13D0, 0x1422, 0x1412, 0x149E, 0x12A2},
    /* am_depth      */ {0x1DB3, 0x1183, 0x1913, 0x1203, 0x13D1, 0x1423, 0x1413, 0x149F, 0x12A3},
    /* wave_select   */ {0x1DB4, 0x1184, 0x1914, 0x1204, 0x13D2, 0x1424, 0x1414, 0x14A0, 0x12A4},
    /* voice_volume  */ {0x1DB6, 0x1186, 0x1916, 0x1206, 0x13D4, 0x1426, 0x1416, 0x1170, 0x12A6},
    /* perc_bits     */ {0x1DC1, 0x1191, 0x1921, 0x1211, 0x13DF, 0x1100, 0x10F0, 0x117B, 0x0F80},
    /* voice_bend    */ {0x10B6, 0x104A, 0x1340, 0x10B8, 0x286A, 0x2906, 0x2898, 0x2814, 0x17BE},
};

// A program's layout: its column of the table, its copy of the driver (the
// segment of its adl_set_mode and the entry's distance past the stage-one
// copy's) and the routines it calls.
template <class P>
constexpr AdlibLayout layout(Column c, const char* program) {
    using Bytes = AdlibLayout::Bytes;
    const auto at = [c](Row row) { return kPlaces[row][c]; };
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
