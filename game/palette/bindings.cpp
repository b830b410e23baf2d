// Each program's copies of the palette module's routines: one binding of a
// family to the copy's instance record per copy. Every program registers
// the copies it links, also those that none of its routines calls.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/palette/palette.h"

namespace {

using W = Field<DataGroup, uint16_t>;

// --- pal_load_dac_range, pal_set_dac_color --------------------------------------

constexpr PalDacCopy kLoadMenu{.seg = addr::menu::pal_load_dac_range.seg,
                               .off = addr::menu::pal_load_dac_range.off,
                               .outp = addr::menu::crt::outp,
                               .ret = {0x001C, 0x0044, 0x0067, 0x008A},
                               .counter_in_frame = false};
constexpr PalDacCopy kLoadProlog{.seg = addr::prolog::pal_load_dac_range.seg,
                                 .off = addr::prolog::pal_load_dac_range.off,
                                 .outp = addr::prolog::crt::outp,
                                 .ret = {0x0024, 0x004C, 0x006F, 0x0092},
                                 .counter_in_frame = false};
constexpr PalDacCopy kLoadSel{.seg = addr::sel::pal_load_dac_range.seg,
                              .off = addr::sel::pal_load_dac_range.off,
                              .outp = addr::sel::crt::outp,
                              .ret = {0x006A, 0x0092, 0x00B5, 0x00D8},
                              .counter_in_frame = false};
constexpr PalDacCopy kLoadEpilog{.seg = addr::epilog::pal_load_dac_range.seg,
                                 .off = addr::epilog::pal_load_dac_range.off,
                                 .outp = addr::epilog::crt::outp,
                                 .ret = {0x001F, 0x004B, 0x006F, 0x0093},
                                 .counter_in_frame = true};
constexpr PalDacCopy kLoadStg1{.seg = addr::stg1::pal_load_dac_range.seg,
                               .off = addr::stg1::pal_load_dac_range.off,
                               .outp = addr::stg1::crt::outp,
                               .ret = {0x02A5, 0x02CD, 0x02F0, 0x0313},
                               .counter_in_frame = false};
constexpr PalDacCopy kLoadStg2{.seg = addr::stg2::pal_load_dac_range.seg,
                               .off = addr::stg2::pal_load_dac_range.off,
                               .outp = addr::stg2::crt::outp,
                               .ret = {0x0304, 0x032C, 0x034F, 0x0372},
                               .counter_in_frame = false};
constexpr PalDacCopy kLoadStg3{.seg = addr::stg3::pal_load_dac_range.seg,
                               .off = addr::stg3::pal_load_dac_range.off,
                               .outp = addr::stg3::crt::outp,
                               .ret = {0x02DE, 0x0306, 0x0329, 0x034C},
                               .counter_in_frame = false};
constexpr PalDacCopy kLoadStg4{.seg = addr::stg4::pal_load_dac_range.seg,
                               .off = addr::stg4::pal_load_dac_range.off,
                               .outp = addr::stg4::crt::outp,
                               .ret = {0x04C7, 0x04EF, 0x0512, 0x0535},
                               .counter_in_frame = false};
constexpr PalDacCopy kLoadStg5{.seg = addr::stg5::pal_load_dac_range.seg,
                               .off = addr::stg5::pal_load_dac_range.off,
                               .outp = addr::stg5::crt::outp,
                               .ret = {0x032F, 0x0357, 0x037A, 0x039D},
                               .counter_in_frame = false};
constexpr PalDacCopy kSetColorStg3{.seg = addr::stg3::pal_set_dac_color.seg,
                                   .off = addr::stg3::pal_set_dac_color.off,
                                   .outp = addr::stg3::crt::outp,
                                   .ret = {0x0378, 0x038E, 0x03A5, 0x03BC},
                                   .counter_in_frame = false};

// --- pal_read_record ----------------------------------------------------------------
// {routine, data group, mode, name, bank_file, pal_buffer, fopen, _aFlmul,
//  fseek, fread, fclose, call-site returns}

constexpr PalReadCopy kReadEpilog{.seg = addr::epilog::pal_read_record.seg,
                                  .off = addr::epilog::pal_read_record.off,
                                  .dgroup = addr::epilog::dgroup,
                                  .mode = 0x1874,
                                  .name = 0x1877,
                                  .bank_file = {W{0x1880}, 0x0004},
                                  .pal_buffer = {W{0x186E}, 0x0F8A},
                                  .fopen = addr::epilog::crt::fopen,
                                  .lmul = addr::epilog::crt::lmul,
                                  .fseek = addr::epilog::crt::fseek,
                                  .fread = addr::epilog::crt::fread,
                                  .fclose = addr::epilog::crt::fclose,
                                  .ret = {0x068B, 0x06B7, 0x06CC, 0x06F8, 0x070E}};
constexpr PalReadCopy kReadMenu{.seg = addr::menu::pal_read_record.seg,
                                .off = addr::menu::pal_read_record.off,
                                .dgroup = addr::menu::dgroup,
                                .mode = 0x0C50,
                                .name = 0x0C53,
                                .bank_file = {W{0x0C5C}, 0x0004},
                                .pal_buffer = {W{0x0C4A}, 0x0F80},
                                .fopen = addr::menu::crt::fopen,
                                .lmul = addr::menu::crt::lmul,
                                .fseek = addr::menu::crt::fseek,
                                .fread = addr::menu::crt::fread,
                                .fclose = addr::menu::crt::fclose,
                                .ret = {0x0523, 0x054F, 0x0564, 0x0590, 0x05A6}};
constexpr PalReadCopy kReadProlog{.seg = addr::prolog::pal_read_record.seg,
                                  .off = addr::prolog::pal_read_record.off,
                                  .dgroup = addr::prolog::dgroup,
                                  .mode = 0x13D2,
                                  .name = 0x13D5,
                                  .bank_file = {W{0x13DE}, 0x0004},
                                  .pal_buffer = {W{0x13CC}, 0x0FC0},
                                  .fopen = addr::prolog::crt::fopen,
                                  .lmul = addr::prolog::crt::lmul,
                                  .fseek = addr::prolog::crt::fseek,
                                  .fread = addr::prolog::crt::fread,
                                  .fclose = addr::prolog::crt::fclose,
                                  .ret = {0x071E, 0x074A, 0x075F, 0x078B, 0x07A1}};
constexpr PalReadCopy kReadSel{.seg = addr::sel::pal_read_record.seg,
                               .off = addr::sel::pal_read_record.off,
                               .dgroup = addr::sel::dgroup,
                               .mode = 0x0A63,
                               .name = 0x0A66,
                               .bank_file = {W{0x0A10}, 0x0006},
                               .pal_buffer = {W{0x0A00}, 0x0FCA},
                               .fopen = addr::sel::crt::fopen,
                               .lmul = addr::sel::crt::lmul,
                               .fseek = addr::sel::crt::fseek,
                               .fread = addr::sel::crt::fread,
                               .fclose = addr::sel::crt::fclose,
                               .ret = {0x089B, 0x08C7, 0x08DC, 0x0908, 0x091E}};
constexpr PalReadCopy kReadStg1{.seg = addr::stg1::pal_read_record.seg,
                                .off = addr::stg1::pal_read_record.off,
                                .dgroup = addr::stg1::dgroup,
                                .mode = 0x0D38,
                                .name = 0x0D3B,
                                .bank_file = {W{0x0D44}, 0x042E},
                                .pal_buffer = {W{0x0D46}, 0x2404},
                                .fopen = addr::stg1::crt::fopen,
                                .lmul = addr::stg1::crt::lmul,
                                .fseek = addr::stg1::crt::fseek,
                                .fread = addr::stg1::crt::fread,
                                .fclose = addr::stg1::crt::fclose,
                                .ret = {0x0A89, 0x0AB5, 0x0ACA, 0x0AF6, 0x0B0C}};
constexpr PalReadCopy kReadStg2{.seg = addr::stg2::pal_read_record.seg,
                                .off = addr::stg2::pal_read_record.off,
                                .dgroup = addr::stg2::dgroup,
                                .mode = 0x0D92,
                                .name = 0x0D95,
                                .bank_file = {W{0x0D9E}, 0x0466},
                                .pal_buffer = {W{0x0DA0}, 0x243C},
                                .fopen = addr::stg2::crt::fopen,
                                .lmul = addr::stg2::crt::lmul,
                                .fseek = addr::stg2::crt::fseek,
                                .fread = addr::stg2::crt::fread,
                                .fclose = addr::stg2::crt::fclose,
                                .ret = {0x0B1E, 0x0B4A, 0x0B5F, 0x0B8B, 0x0BA1}};
constexpr PalReadCopy kReadStg3{.seg = addr::stg3::pal_read_record.seg,
                                .off = addr::stg3::pal_read_record.off,
                                .dgroup = addr::stg3::dgroup,
                                .mode = 0x0D7C,
                                .name = 0x0D7F,
                                .bank_file = {W{0x0D88}, 0x0466},
                                .pal_buffer = {W{0x0D8A}, 0x243C},
                                .fopen = addr::stg3::crt::fopen,
                                .lmul = addr::stg3::crt::lmul,
                                .fseek = addr::stg3::crt::fseek,
                                .fread = addr::stg3::crt::fread,
                                .fclose = addr::stg3::crt::fclose,
                                .ret = {0x0C4B, 0x0C77, 0x0C8C, 0x0CB8, 0x0CCE}};
constexpr PalReadCopy kReadStg4{.seg = addr::stg4::pal_read_record.seg,
                                .off = addr::stg4::pal_read_record.off,
                                .dgroup = addr::stg4::dgroup,
                                .mode = 0x0E06,
                                .name = 0x0E09,
                                .bank_file = {W{0x0E12}, 0x0466},
                                .pal_buffer = {W{0x0E14}, 0x243C},
                                .fopen = addr::stg4::crt::fopen,
                                .lmul = addr::stg4::crt::lmul,
                                .fseek = addr::stg4::crt::fseek,
                                .fread = addr::stg4::crt::fread,
                                .fclose = addr::stg4::crt::fclose,
                                .ret = {0x0DA0, 0x0DCC, 0x0DE1, 0x0E0D, 0x0E23}};
constexpr PalReadCopy kReadStg5{.seg = addr::stg5::pal_read_record.seg,
                                .off = addr::stg5::pal_read_record.off,
                                .dgroup = addr::stg5::dgroup,
                                .mode = 0x0C40,
                                .name = 0x0C43,
                                .bank_file = {W{0x0C4C}, 0x043E},
                                .pal_buffer = {W{0x0C4E}, 0x1414},
                                .fopen = addr::stg5::crt::fopen,
                                .lmul = addr::stg5::crt::lmul,
                                .fseek = addr::stg5::crt::fseek,
                                .fread = addr::stg5::crt::fread,
                                .fclose = addr::stg5::crt::fclose,
                                .ret = {0x0B9F, 0x0BCB, 0x0BE0, 0x0C0C, 0x0C22}};

// --- pal_rotate_range, pal_rotate_range_reverse --------------------------------------

constexpr PalRotateCopy kRotateStg3{.seg = addr::stg3::pal_rotate_range.seg,
                                    .off = addr::stg3::pal_rotate_range.off,
                                    .rotation = Rotation::Up,
                                    .pal_buffer = {W{0x0D74}, 0x243C},
                                    .fmemmove = addr::stg3::crt::fmemmove,
                                    .load = addr::stg3::pal_load_dac_range,
                                    .ret = {0x0A1A, 0x0A60, 0x0A8B, 0x0AA3}};
constexpr PalRotateCopy kRotateStg4{.seg = addr::stg4::pal_rotate_range.seg,
                                    .off = addr::stg4::pal_rotate_range.off,
                                    .rotation = Rotation::Up,
                                    .pal_buffer = {W{0x0DFE}, 0x243C},
                                    .fmemmove = addr::stg4::crt::fmemmove,
                                    .load = addr::stg4::pal_load_dac_range,
                                    .ret = {0x0B9D, 0x0BE3, 0x0C0E, 0x0C26}};
constexpr PalRotateCopy kRotateProlog{.seg = addr::prolog::pal_rotate_range.seg,
                                      .off = addr::prolog::pal_rotate_range.off,
                                      .rotation = Rotation::Down,
                                      .pal_buffer = {W{0x13CC}, 0x0FC0},
                                      .fmemmove = addr::prolog::crt::fmemmove,
                                      .load = addr::prolog::pal_load_dac_range,
                                      .ret = {0x057D, 0x05C0, 0x05EA, 0x0602}};
constexpr PalRotateCopy kRotateEpilog{.seg = addr::epilog::pal_rotate_range.seg,
                                      .off = addr::epilog::pal_rotate_range.off,
                                      .rotation = Rotation::DownTwo,
                                      .pal_buffer = {W{0x186E}, 0x0F8A},
                                      .fmemmove = addr::epilog::crt::fmemmove,
                                      .load = addr::epilog::pal_load_dac_range,
                                      .ret = {0x05A6, 0x05F2, 0x0623, 0x063F}};
constexpr PalRotateCopy kRotateReverseProlog{.seg = addr::prolog::pal_rotate_range_reverse.seg,
                                             .off = addr::prolog::pal_rotate_range_reverse.off,
                                             .rotation = Rotation::Up,
                                             .pal_buffer = {W{0x13CC}, 0x0FC0},
                                             .fmemmove = addr::prolog::crt::fmemmove,
                                             .load = addr::prolog::pal_load_dac_range,
                                             .ret = {0x0647, 0x068A, 0x06B4, 0x06CC}};

// --- pal_blackout, pal_whiteout ------------------------------------------------------

constexpr PalFillCopy kBlackoutStg1{.seg = addr::stg1::pal_blackout.seg,
                                    .off = addr::stg1::pal_blackout.off,
                                    .value = 0,
                                    .whole = false,
                                    .fmemset = addr::stg1::crt::fmemset2,
                                    .load = addr::stg1::pal_load_dac_range,
                                    .ret = {0x0F99, 0x0FAB}};
constexpr PalFillCopy kBlackoutStg2{.seg = addr::stg2::pal_blackout.seg,
                                    .off = addr::stg2::pal_blackout.off,
                                    .value = 0,
                                    .whole = false,
                                    .fmemset = addr::stg2::crt::fmemset2,
                                    .load = addr::stg2::pal_load_dac_range,
                                    .ret = {0x102E, 0x1040}};
constexpr PalFillCopy kBlackoutStg3{.seg = addr::stg3::pal_blackout.seg,
                                    .off = addr::stg3::pal_blackout.off,
                                    .value = 0,
                                    .whole = false,
                                    .fmemset = addr::stg3::crt::fmemset2,
                                    .load = addr::stg3::pal_load_dac_range,
                                    .ret = {0x115B, 0x116D}};
constexpr PalFillCopy kBlackoutStg4{.seg = addr::stg4::pal_blackout.seg,
                                    .off = addr::stg4::pal_blackout.off,
                                    .value = 0,
                                    .whole = false,
                                    .fmemset = addr::stg4::crt::fmemset2,
                                    .load = addr::stg4::pal_load_dac_range,
                                    .ret = {0x12B0, 0x12C2}};
constexpr PalFillCopy kWhiteoutStg5{.seg = addr::stg5::pal_whiteout.seg,
                                    .off = addr::stg5::pal_whiteout.off,
                                    .value = 63,
                                    .whole = true,
                                    .fmemset = addr::stg5::crt::fmemset,
                                    .load = addr::stg5::pal_load_dac_range,
                                    .ret = {0x0941, 0x0959}};

}  // namespace

QX_ROUTINE(menu, 028B, 0004) { pal_load_dac_range(r, kLoadMenu); }
QX_ROUTINE(menu, 028B, 0505) { pal_read_record(r, kReadMenu); }

QX_ROUTINE(prolog, 045E, 000C) { pal_load_dac_range(r, kLoadProlog); }
QX_ROUTINE(prolog, 045E, 0547) { pal_rotate_range(r, kRotateProlog); }
QX_ROUTINE(prolog, 045E, 0611) { pal_rotate_range(r, kRotateReverseProlog); }
QX_ROUTINE(prolog, 045E, 0700) { pal_read_record(r, kReadProlog); }

QX_ROUTINE(sel, 0000, 0052) { pal_load_dac_range(r, kLoadSel); }
QX_ROUTINE(sel, 0000, 087D) { pal_read_record(r, kReadSel); }

QX_ROUTINE(stg1, 0383, 028D) { pal_load_dac_range(r, kLoadStg1); }
QX_ROUTINE(stg1, 0383, 0A6B) { pal_read_record(r, kReadStg1); }
QX_ROUTINE(stg1, 0383, 0F75) { pal_fill_dac(r, kBlackoutStg1); }

QX_ROUTINE(stg2, 03BF, 02EC) { pal_load_dac_range(r, kLoadStg2); }
QX_ROUTINE(stg2, 03BF, 0B00) { pal_read_record(r, kReadStg2); }
QX_ROUTINE(stg2, 03BF, 100A) { pal_fill_dac(r, kBlackoutStg2); }

QX_ROUTINE(stg3, 03AC, 02C6) { pal_load_dac_range(r, kLoadStg3); }
QX_ROUTINE(stg3, 03AC, 0362) { pal_set_dac_color(r, kSetColorStg3); }
QX_ROUTINE(stg3, 03AC, 09E3) { pal_rotate_range(r, kRotateStg3); }
QX_ROUTINE(stg3, 03AC, 0C2D) { pal_read_record(r, kReadStg3); }
QX_ROUTINE(stg3, 03AC, 1137) { pal_fill_dac(r, kBlackoutStg3); }

QX_ROUTINE(stg4, 037D, 04AF) { pal_load_dac_range(r, kLoadStg4); }
QX_ROUTINE(stg4, 037D, 0B66) { pal_rotate_range(r, kRotateStg4); }
QX_ROUTINE(stg4, 037D, 0D82) { pal_read_record(r, kReadStg4); }
QX_ROUTINE(stg4, 037D, 128C) { pal_fill_dac(r, kBlackoutStg4); }

QX_ROUTINE(stg5, 0360, 0317) { pal_load_dac_range(r, kLoadStg5); }
QX_ROUTINE(stg5, 0360, 0923) { pal_fill_dac(r, kWhiteoutStg5); }
QX_ROUTINE(stg5, 0360, 0B81) { pal_read_record(r, kReadStg5); }

QX_ROUTINE(epilog, 0359, 000A) { pal_load_dac_range(r, kLoadEpilog); }
QX_ROUTINE(epilog, 0359, 0574) { pal_rotate_range(r, kRotateEpilog); }
QX_ROUTINE(epilog, 0359, 066D) { pal_read_record(r, kReadEpilog); }
