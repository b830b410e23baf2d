// Each program's copies of the palette fades: one binding of a family to the
// copy's instance record per copy.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/palette_fade/palette_fade.h"

namespace {

using W = Field<DataGroup, uint16_t>;
constexpr FarVar kNone{.seg_word = W{0}, .off = 0};
constexpr FarAddr kNoWait{.seg = 0, .off = 0};

// --- pal_fade_blocking -----------------------------------------------------------------
// Stage builds: {routine, 0, pal_buffer, fade_red, fade_green, fade_blue, red
// rule for green and blue, _fmemset, _fmemmove, DAC load, -, returns fade in
// (fill, load), returns fade out (copy, load)}.

constexpr PalFadeBlockingCopy kBlockingStg1{.seg = addr::stg1::pal_fade_blocking.seg,
                                            .off = addr::stg1::pal_fade_blocking.off,
                                            .step = 0,
                                            .pal_buffer = {W{0x0D30}, 0x2404},
                                            .fade_red = {W{0x0D32}, 0x3C4C},
                                            .fade_green = {W{0x0D34}, 0x28A1},
                                            .fade_blue = {W{0x0D36}, 0x289A},
                                            .green_blue_red_rule = true,
                                            .fmemset = addr::stg1::crt::fmemset2,
                                            .fmemmove = addr::stg1::crt::fmemmove,
                                            .load = addr::stg1::pal_load_dac_range,
                                            .wait_vretrace = kNoWait,
                                            .ret_in = {0x06DF, 0x0866, 0},
                                            .ret_out = {0x0490, 0x06B9, 0},
                                            .velocity_mode = VelocityCut::Untouched,
                                            .velocity_cut = kNone};
constexpr PalFadeBlockingCopy kBlockingStg2{.seg = addr::stg2::pal_fade_blocking.seg,
                                            .off = addr::stg2::pal_fade_blocking.off,
                                            .step = 0,
                                            .pal_buffer = {W{0x0D8A}, 0x243C},
                                            .fade_red = {W{0x0D8C}, 0x3CE8},
                                            .fade_green = {W{0x0D8E}, 0x293D},
                                            .fade_blue = {W{0x0D90}, 0x2936},
                                            .green_blue_red_rule = false,
                                            .fmemset = addr::stg2::crt::fmemset2,
                                            .fmemmove = addr::stg2::crt::fmemmove,
                                            .load = addr::stg2::pal_load_dac_range,
                                            .wait_vretrace = kNoWait,
                                            .ret_in = {0x0774, 0x08FB, 0},
                                            .ret_out = {0x04FF, 0x074E, 0},
                                            .velocity_mode = VelocityCut::Untouched,
                                            .velocity_cut = kNone};
constexpr PalFadeBlockingCopy kBlockingStg3{.seg = addr::stg3::pal_fade_blocking.seg,
                                            .off = addr::stg3::pal_fade_blocking.off,
                                            .step = 0,
                                            .pal_buffer = {W{0x0D74}, 0x243C},
                                            .fade_red = {W{0x0D76}, 0x3C7A},
                                            .fade_green = {W{0x0D78}, 0x28CF},
                                            .fade_blue = {W{0x0D7A}, 0x28C8},
                                            .green_blue_red_rule = false,
                                            .fmemset = addr::stg3::crt::fmemset2,
                                            .fmemmove = addr::stg3::crt::fmemmove,
                                            .load = addr::stg3::pal_load_dac_range,
                                            .wait_vretrace = kNoWait,
                                            .ret_in = {0x07A4, 0x092B, 0},
                                            .ret_out = {0x052F, 0x077E, 0},
                                            .velocity_mode = VelocityCut::Untouched,
                                            .velocity_cut = kNone};
constexpr PalFadeBlockingCopy kBlockingStg4{.seg = addr::stg4::pal_fade_blocking.seg,
                                            .off = addr::stg4::pal_fade_blocking.off,
                                            .step = 0,
                                            .pal_buffer = {W{0x0DFE}, 0x243C},
                                            .fade_red = {W{0x0E00}, 0x3BF6},
                                            .fade_green = {W{0x0E02}, 0x284B},
                                            .fade_blue = {W{0x0E04}, 0x2844},
                                            .green_blue_red_rule = false,
                                            .fmemset = addr::stg4::crt::fmemset2,
                                            .fmemmove = addr::stg4::crt::fmemmove,
                                            .load = addr::stg4::pal_load_dac_range,
                                            .wait_vretrace = kNoWait,
                                            .ret_in = {0x0927, 0x0AAE, 0},
                                            .ret_out = {0x06B2, 0x0901, 0},
                                            .velocity_mode = VelocityCut::Untouched,
                                            .velocity_cut = kNone};
constexpr PalFadeBlockingCopy kBlockingStg5{.seg = addr::stg5::pal_fade_blocking.seg,
                                            .off = addr::stg5::pal_fade_blocking.off,
                                            .step = 0,
                                            .pal_buffer = {W{0x0C38}, 0x1414},
                                            .fade_red = {W{0x0C3A}, 0x2BA0},
                                            .fade_green = {W{0x0C3C}, 0x17F4},
                                            .fade_blue = {W{0x0C3E}, 0x17EE},
                                            .green_blue_red_rule = false,
                                            .fmemset = addr::stg5::crt::fmemset2,
                                            .fmemmove = addr::stg5::crt::fmemmove,
                                            .load = addr::stg5::pal_load_dac_range,
                                            .wait_vretrace = kNoWait,
                                            .ret_in = {0x0788, 0x090F, 0},
                                            .ret_out = {0x0513, 0x0762, 0},
                                            .velocity_mode = VelocityCut::Untouched,
                                            .velocity_cut = kNone};

// Paced builds: {routine, level step, pal_buffer, -, -, -, -, _fmemset,
// _fmemmove, DAC load, gfx_wait_vretrace, returns fade in (fill, load,
// wait), returns fade out (copy, load, wait), velocity cut}.
constexpr PalFadeBlockingCopy kBlockingMenu{.seg = addr::menu::pal_fade_blocking.seg,
                                            .off = addr::menu::pal_fade_blocking.off,
                                            .step = 2,
                                            .pal_buffer = {W{0x0C4A}, 0x0F80},
                                            .fade_red = kNone,
                                            .fade_green = kNone,
                                            .fade_blue = kNone,
                                            .green_blue_red_rule = false,
                                            .fmemset = addr::menu::crt::fmemset2,
                                            .fmemmove = addr::menu::crt::fmemmove,
                                            .load = addr::menu::pal_load_dac_range,
                                            .wait_vretrace = addr::menu::gfx_wait_vretrace,
                                            .ret_in = {0x02DC, 0x0478, 0x0480},
                                            .ret_out = {0x00E5, 0x02B1, 0x02B9},
                                            .velocity_mode = VelocityCut::Zero,
                                            .velocity_cut = {W{0x0C4C}, 0x2444}};
constexpr PalFadeBlockingCopy kBlockingProlog{.seg = addr::prolog::pal_fade_blocking.seg,
                                              .off = addr::prolog::pal_fade_blocking.off,
                                              .step = 4,
                                              .pal_buffer = {W{0x13CC}, 0x0FC0},
                                              .fade_red = kNone,
                                              .fade_green = kNone,
                                              .fade_blue = kNone,
                                              .green_blue_red_rule = false,
                                              .fmemset = addr::prolog::crt::fmemset2,
                                              .fmemmove = addr::prolog::crt::fmemmove,
                                              .load = addr::prolog::pal_load_dac_range,
                                              .wait_vretrace = addr::prolog::gfx_wait_vretrace,
                                              .ret_in = {0x02EE, 0x048A, 0x0492},
                                              .ret_out = {0x00ED, 0x02C3, 0x02CB},
                                              .velocity_mode = VelocityCut::ZeroThenRaise,
                                              .velocity_cut = {W{0x13CE}, 0x2744}};
constexpr PalFadeBlockingCopy kBlockingSel{.seg = addr::sel::pal_fade_blocking.seg,
                                           .off = addr::sel::pal_fade_blocking.off,
                                           .step = 4,
                                           .pal_buffer = {W{0x0A00}, 0x0FCA},
                                           .fade_red = kNone,
                                           .fade_green = kNone,
                                           .fade_blue = kNone,
                                           .green_blue_red_rule = false,
                                           .fmemset = addr::sel::crt::fmemset2,
                                           .fmemmove = addr::sel::crt::fmemmove,
                                           .load = addr::sel::pal_load_dac_range,
                                           .wait_vretrace = addr::sel::gfx_wait_vretrace,
                                           .ret_in = {0x0536, 0x06C8, 0x06D0},
                                           .ret_out = {0x0349, 0x050B, 0x0513},
                                           .velocity_mode = VelocityCut::Untouched,
                                           .velocity_cut = kNone};
constexpr PalFadeBlockingCopy kBlockingEpilog{.seg = addr::epilog::pal_fade_blocking.seg,
                                              .off = addr::epilog::pal_fade_blocking.off,
                                              .step = 2,
                                              .pal_buffer = {W{0x186E}, 0x0F8A},
                                              .fade_red = kNone,
                                              .fade_green = kNone,
                                              .fade_blue = kNone,
                                              .green_blue_red_rule = false,
                                              .fmemset = addr::epilog::crt::fmemset2,
                                              .fmemmove = addr::epilog::crt::fmemmove,
                                              .load = addr::epilog::pal_load_dac_range,
                                              .wait_vretrace = addr::epilog::gfx_wait_vretrace,
                                              .ret_in = {0x0304, 0x04BB, 0x04C3},
                                              .ret_out = {0x00F0, 0x02D7, 0x02DF},
                                              .velocity_mode = VelocityCut::Zero,
                                              .velocity_cut = {W{0x1870}, 0x24BE}};

// --- pal_fade_step ------------------------------------------------------------------------
// {routine, channel bytes, w1..w9, far offsets fade_step, pal_buffer,
//  fade_red, fade_green, fade_blue, _fmemmove, _fmemset, DAC load, returns}

constexpr PalFadeStepCopy kStepStg1{.seg = addr::stg1::pal_fade_step.seg,
                                    .off = addr::stg1::pal_fade_step.off,
                                    .flags = true,
                                    .w1 = W{0x0D48},
                                    .w2 = W{0x0D4A},
                                    .w3 = W{0x0D4C},
                                    .w4 = W{0x0D4E},
                                    .w5 = W{0x0D50},
                                    .w6 = W{0x0D52},
                                    .w7 = W{0x0D54},
                                    .w8 = W{0x0D56},
                                    .w9 = W{0x0D58},
                                    .fade_step = 0x289C,
                                    .pal_buffer = 0x2404,
                                    .fade_red = 0x3C4C,
                                    .fade_green = 0x28A1,
                                    .fade_blue = 0x289A,
                                    .fmemmove = addr::stg1::crt::fmemmove,
                                    .fmemset = addr::stg1::crt::fmemset2,
                                    .load = addr::stg1::pal_load_dac_range,
                                    .ret = {0x0B65, 0x0D73, 0x0D8E, 0x0F69}};
constexpr PalFadeStepCopy kStepStg2{.seg = addr::stg2::pal_fade_step.seg,
                                    .off = addr::stg2::pal_fade_step.off,
                                    .flags = true,
                                    .w1 = W{0x0DA2},
                                    .w2 = W{0x0DA4},
                                    .w3 = W{0x0DA6},
                                    .w4 = W{0x0DA8},
                                    .w5 = W{0x0DAA},
                                    .w6 = W{0x0DAC},
                                    .w7 = W{0x0DAE},
                                    .w8 = W{0x0DB0},
                                    .w9 = W{0x0DB2},
                                    .fade_step = 0x2938,
                                    .pal_buffer = 0x243C,
                                    .fade_red = 0x3CE8,
                                    .fade_green = 0x293D,
                                    .fade_blue = 0x2936,
                                    .fmemmove = addr::stg2::crt::fmemmove,
                                    .fmemset = addr::stg2::crt::fmemset2,
                                    .load = addr::stg2::pal_load_dac_range,
                                    .ret = {0x0BFA, 0x0E08, 0x0E23, 0x0FFE}};
constexpr PalFadeStepCopy kStepStg3{.seg = addr::stg3::pal_fade_step.seg,
                                    .off = addr::stg3::pal_fade_step.off,
                                    .flags = true,
                                    .w1 = W{0x0D8C},
                                    .w2 = W{0x0D8E},
                                    .w3 = W{0x0D90},
                                    .w4 = W{0x0D92},
                                    .w5 = W{0x0D94},
                                    .w6 = W{0x0D96},
                                    .w7 = W{0x0D98},
                                    .w8 = W{0x0D9A},
                                    .w9 = W{0x0D9C},
                                    .fade_step = 0x28CA,
                                    .pal_buffer = 0x243C,
                                    .fade_red = 0x3C7A,
                                    .fade_green = 0x28CF,
                                    .fade_blue = 0x28C8,
                                    .fmemmove = addr::stg3::crt::fmemmove,
                                    .fmemset = addr::stg3::crt::fmemset2,
                                    .load = addr::stg3::pal_load_dac_range,
                                    .ret = {0x0D27, 0x0F35, 0x0F50, 0x112B}};
constexpr PalFadeStepCopy kStepStg4{.seg = addr::stg4::pal_fade_step.seg,
                                    .off = addr::stg4::pal_fade_step.off,
                                    .flags = true,
                                    .w1 = W{0x0E16},
                                    .w2 = W{0x0E18},
                                    .w3 = W{0x0E1A},
                                    .w4 = W{0x0E1C},
                                    .w5 = W{0x0E1E},
                                    .w6 = W{0x0E20},
                                    .w7 = W{0x0E22},
                                    .w8 = W{0x0E24},
                                    .w9 = W{0x0E26},
                                    .fade_step = 0x2846,
                                    .pal_buffer = 0x243C,
                                    .fade_red = 0x3BF6,
                                    .fade_green = 0x284B,
                                    .fade_blue = 0x2844,
                                    .fmemmove = addr::stg4::crt::fmemmove,
                                    .fmemset = addr::stg4::crt::fmemset2,
                                    .load = addr::stg4::pal_load_dac_range,
                                    .ret = {0x0E7C, 0x108A, 0x10A5, 0x1280}};
constexpr PalFadeStepCopy kStepStg5{.seg = addr::stg5::pal_fade_step.seg,
                                    .off = addr::stg5::pal_fade_step.off,
                                    .flags = true,
                                    .w1 = W{0x0C50},
                                    .w2 = W{0x0C52},
                                    .w3 = W{0x0C54},
                                    .w4 = W{0x0C56},
                                    .w5 = W{0x0C58},
                                    .w6 = W{0x0C5A},
                                    .w7 = W{0x0C5C},
                                    .w8 = W{0x0C5E},
                                    .w9 = W{0x0C60},
                                    .fade_step = 0x17F0,
                                    .pal_buffer = 0x1414,
                                    .fade_red = 0x2BA0,
                                    .fade_green = 0x17F4,
                                    .fade_blue = 0x17EE,
                                    .fmemmove = addr::stg5::crt::fmemmove,
                                    .fmemset = addr::stg5::crt::fmemset2,
                                    .load = addr::stg5::pal_load_dac_range,
                                    .ret = {0x0C7B, 0x0E89, 0x0EA4, 0x107F}};
constexpr PalFadeStepCopy kStepSel{.seg = addr::sel::pal_fade_step.seg,
                                   .off = addr::sel::pal_fade_step.off,
                                   .flags = true,
                                   .w1 = W{0x0A6E},
                                   .w2 = W{0x0A00},
                                   .w3 = W{0x0A70},
                                   .w4 = W{0x0A72},
                                   .w5 = W{0x0A74},
                                   .w6 = W{0x0A76},
                                   .w7 = W{0x0A00},
                                   .w8 = W{0x0A78},
                                   .w9 = W{0x0A00},
                                   .fade_step = 0x10CC,
                                   .pal_buffer = 0x0FCA,
                                   .fade_red = 0x0155,
                                   .fade_green = 0x0156,
                                   .fade_blue = 0x0157,
                                   .fmemmove = addr::sel::crt::fmemmove,
                                   .fmemset = addr::sel::crt::fmemset2,
                                   .load = addr::sel::pal_load_dac_range,
                                   .ret = {0x0977, 0x0B85, 0x0BA0, 0x0D7B}};
// No channel bytes: w3 to w6 and w8 are never used.
constexpr PalFadeStepCopy kStepProlog{.seg = addr::prolog::pal_fade_step.seg,
                                      .off = addr::prolog::pal_fade_step.off,
                                      .flags = false,
                                      .w1 = W{0x13E4},
                                      .w2 = W{0x13CC},
                                      .w3 = W{0},
                                      .w4 = W{0},
                                      .w5 = W{0},
                                      .w6 = W{0},
                                      .w7 = W{0x13CC},
                                      .w8 = W{0},
                                      .w9 = W{0x13CC},
                                      .fade_step = 0x1352,
                                      .pal_buffer = 0x0FC0,
                                      .fade_red = 0,
                                      .fade_green = 0,
                                      .fade_blue = 0,
                                      .fmemmove = addr::prolog::crt::fmemmove,
                                      .fmemset = addr::prolog::crt::fmemset2,
                                      .load = addr::prolog::pal_load_dac_range,
                                      .ret = {0x0A2D, 0x0C02, 0x0C1D, 0x0DBF}};

// --- pal_flash_step -----------------------------------------------------------------------

constexpr PalFlashCopy kFlashStg5{.seg = addr::stg5::pal_flash_step.seg,
                                  .off = addr::stg5::pal_flash_step.off,
                                  .fade_step = {W{0x0C50}, 0x17F0},
                                  .pal_buffer = {W{0x0C60}, 0x1414},
                                  .fmemset = addr::stg5::crt::fmemset,
                                  .load = addr::stg5::pal_load_dac_range,
                                  .ret = {0x10D8, 0x10FC}};

}  // namespace

QX_ROUTINE(menu, 028B, 00B4) { pal_fade_blocking(r, kBlockingMenu); }

QX_ROUTINE(prolog, 045E, 00BC) { pal_fade_blocking(r, kBlockingProlog); }
QX_ROUTINE(prolog, 045E, 09DD) { pal_fade_step(r, kStepProlog); }

QX_ROUTINE(sel, 0000, 0318) { pal_fade_blocking(r, kBlockingSel); }
QX_ROUTINE(sel, 0000, 0927) { pal_fade_step(r, kStepSel); }

QX_ROUTINE(stg1, 0383, 045F) { pal_fade_blocking(r, kBlockingStg1); }
QX_ROUTINE(stg1, 0383, 0B15) { pal_fade_step(r, kStepStg1); }

QX_ROUTINE(stg2, 03BF, 04CE) { pal_fade_blocking(r, kBlockingStg2); }
QX_ROUTINE(stg2, 03BF, 0BAA) { pal_fade_step(r, kStepStg2); }

QX_ROUTINE(stg3, 03AC, 04FE) { pal_fade_blocking(r, kBlockingStg3); }
QX_ROUTINE(stg3, 03AC, 0CD7) { pal_fade_step(r, kStepStg3); }

QX_ROUTINE(stg4, 037D, 0681) { pal_fade_blocking(r, kBlockingStg4); }
QX_ROUTINE(stg4, 037D, 0E2C) { pal_fade_step(r, kStepStg4); }

QX_ROUTINE(stg5, 0360, 04E2) { pal_fade_blocking(r, kBlockingStg5); }
QX_ROUTINE(stg5, 0360, 0C2B) { pal_fade_step(r, kStepStg5); }
QX_ROUTINE(stg5, 0360, 108B) { pal_flash_step(r, kFlashStg5); }

QX_ROUTINE(epilog, 0359, 00BF) { pal_fade_blocking(r, kBlockingEpilog); }
