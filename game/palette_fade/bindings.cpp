// Each program's copies of the palette fades: each copy's row binds its
// family to the copy's instance record.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/palette_fade/palette_fade.h"

namespace {

using W = Field<DataGroup, uint16_t>;
constexpr FarVar kNone{.seg_word = W{0}, .off = 0};
constexpr FarAddr kNoWait{.seg = 0, .off = 0};

using addr::past;

// The distances of a fade's calls' returns from its entry: fade in (fill,
// DAC load, retrace wait), fade out (copy, DAC load, retrace wait); 0 for a
// call the copy does not make.
struct BlockingLayout {
    uint16_t ret_in[3], ret_out[3];
};
template <class P>
constexpr uint16_t ret_past(uint16_t distance) {
    return distance == 0 ? 0 : past(P::pal_fade_blocking.off, distance);
}

// --- pal_fade_blocking ------------------------------------------------------------------

// A stage's fade places: its palette buffer, the three channel tables the
// fades work in and the fade step, and the first of the nine data-group
// words (one after another) through which pal_fade_step reaches them.
struct StageFade {
    FarVar pal_buffer, fade_red, fade_green, fade_blue;
    uint16_t words;
    uint16_t fade_step;
};
constexpr StageFade kFadeStg1{.pal_buffer = {W{0x0D30}, 0x2404},
                              .fade_red = {W{0x0D32}, 0x3C4C},
                              .fade_green = {W{0x0D34}, 0x28A1},
                              .fade_blue = {W{0x0D36}, 0x289A},
                              .words = 0x0D48,
                              .fade_step = 0x289C};
constexpr StageFade kFadeStg2{.pal_buffer = {W{0x0D8A}, 0x243C},
                              .fade_red = {W{0x0D8C}, 0x3CE8},
                              .fade_green = {W{0x0D8E}, 0x293D},
                              .fade_blue = {W{0x0D90}, 0x2936},
                              .words = 0x0DA2,
                              .fade_step = 0x2938};
constexpr StageFade kFadeStg3{.pal_buffer = {W{0x0D74}, 0x243C},
                              .fade_red = {W{0x0D76}, 0x3C7A},
                              .fade_green = {W{0x0D78}, 0x28CF},
                              .fade_blue = {W{0x0D7A}, 0x28C8},
                              .words = 0x0D8C,
                              .fade_step = 0x28CA};
constexpr StageFade kFadeStg4{.pal_buffer = {W{0x0DFE}, 0x243C},
                              .fade_red = {W{0x0E00}, 0x3BF6},
                              .fade_green = {W{0x0E02}, 0x284B},
                              .fade_blue = {W{0x0E04}, 0x2844},
                              .words = 0x0E16,
                              .fade_step = 0x2846};
constexpr StageFade kFadeStg5{.pal_buffer = {W{0x0C38}, 0x1414},
                              .fade_red = {W{0x0C3A}, 0x2BA0},
                              .fade_green = {W{0x0C3C}, 0x17F4},
                              .fade_blue = {W{0x0C3E}, 0x17EE},
                              .words = 0x0C50,
                              .fade_step = 0x17F0};

// What a copy of pal_fade_blocking holds apart from its program's names.
// The stages' build: no level step, no retrace wait, no velocity cut, its
// own channel tables. The paced build of the menu, intro, select program and
// ending: a level step and a retrace wait; what becomes of the velocity is
// the copy's own. Where the calls lie is the copy's own in both.
struct BlockingAt {
    uint8_t step = 0;  // 0: the stages' build
    FarVar pal_buffer;
    FarVar fade_red = kNone, fade_green = kNone, fade_blue = kNone;
    bool green_blue_red_rule = false;
    BlockingLayout at;
    VelocityCut velocity_mode = VelocityCut::Untouched;
    FarVar velocity_cut = kNone;
};
template <class P>
constexpr PalFadeBlockingCopy blocking_copy(const BlockingAt& b) {
    return PalFadeBlockingCopy{
        .seg = P::pal_fade_blocking.seg,
        .off = P::pal_fade_blocking.off,
        .step = b.step,
        .pal_buffer = b.pal_buffer,
        .fade_red = b.fade_red,
        .fade_green = b.fade_green,
        .fade_blue = b.fade_blue,
        .green_blue_red_rule = b.green_blue_red_rule,
        .fmemset = P::crt::fmemset2,
        .fmemmove = P::crt::fmemmove,
        .load = P::pal_load_dac_range,
        .wait_vretrace = b.step != 0 ? P::gfx_wait_vretrace : kNoWait,
        .ret_in = {ret_past<P>(b.at.ret_in[0]), ret_past<P>(b.at.ret_in[1]), ret_past<P>(b.at.ret_in[2])},
        .ret_out = {ret_past<P>(b.at.ret_out[0]), ret_past<P>(b.at.ret_out[1]), ret_past<P>(b.at.ret_out[2])},
        .velocity_mode = b.velocity_mode,
        .velocity_cut = b.velocity_cut};
}

// The stages' copies. Stage 1's takes green and blue by the red rule, which
// moves its calls.
constexpr BlockingLayout kBlockingStage{.ret_in = {0x02A6, 0x042D, 0}, .ret_out = {0x0031, 0x0280, 0}};
constexpr BlockingLayout kBlockingRedRule{.ret_in = {0x0280, 0x0407, 0}, .ret_out = {0x0031, 0x025A, 0}};
template <class P>
constexpr PalFadeBlockingCopy stage_blocking(const StageFade& f, bool green_blue_red_rule) {
    return blocking_copy<P>({.pal_buffer = f.pal_buffer,
                             .fade_red = f.fade_red,
                             .fade_green = f.fade_green,
                             .fade_blue = f.fade_blue,
                             .green_blue_red_rule = green_blue_red_rule,
                             .at = green_blue_red_rule ? kBlockingRedRule : kBlockingStage});
}

constexpr PalFadeBlockingCopy kBlockingStg1 = stage_blocking<addr::Stg1>(kFadeStg1, true);
constexpr PalFadeBlockingCopy kBlockingStg2 = stage_blocking<addr::Stg2>(kFadeStg2, false);
constexpr PalFadeBlockingCopy kBlockingStg3 = stage_blocking<addr::Stg3>(kFadeStg3, false);
constexpr PalFadeBlockingCopy kBlockingStg4 = stage_blocking<addr::Stg4>(kFadeStg4, false);
constexpr PalFadeBlockingCopy kBlockingStg5 = stage_blocking<addr::Stg5>(kFadeStg5, false);

constexpr PalFadeBlockingCopy kBlockingMenu =
    blocking_copy<addr::Menu>({.step = 2,
                               .pal_buffer = {W{0x0C4A}, 0x0F80},
                               .at = {.ret_in = {0x228, 0x3C4, 0x3CC}, .ret_out = {0x31, 0x1FD, 0x205}},
                               .velocity_mode = VelocityCut::Zero,
                               .velocity_cut = {W{0x0C4C}, 0x2444}});
constexpr PalFadeBlockingCopy kBlockingProlog =
    blocking_copy<addr::Prolog>({.step = 4,
                                 .pal_buffer = {W{0x13CC}, 0x0FC0},
                                 .at = {.ret_in = {0x232, 0x3CE, 0x3D6}, .ret_out = {0x31, 0x207, 0x20F}},
                                 .velocity_mode = VelocityCut::ZeroThenRaise,
                                 .velocity_cut = {W{0x13CE}, 0x2744}});
constexpr PalFadeBlockingCopy kBlockingSel =
    blocking_copy<addr::Sel>({.step = 4,
                              .pal_buffer = {W{0x0A00}, 0x0FCA},
                              .at = {.ret_in = {0x21E, 0x3B0, 0x3B8}, .ret_out = {0x31, 0x1F3, 0x1FB}},
                              .velocity_mode = VelocityCut::Untouched,
                              .velocity_cut = kNone});
constexpr PalFadeBlockingCopy kBlockingEpilog =
    blocking_copy<addr::Epilog>({.step = 2,
                                 .pal_buffer = {W{0x186E}, 0x0F8A},
                                 .at = {.ret_in = {0x245, 0x3FC, 0x404}, .ret_out = {0x31, 0x218, 0x220}},
                                 .velocity_mode = VelocityCut::Zero,
                                 .velocity_cut = {W{0x1870}, 0x24BE}});

// --- pal_fade_step ----------------------------------------------------------------------

// The stages' copies: channel bytes, the stage layout of the calls.
template <class P>
constexpr PalFadeStepCopy stage_step(const StageFade& f) {
    const uint16_t e = P::pal_fade_step.off;
    const auto word = [&f](int i) { return W{static_cast<uint16_t>(f.words + 2 * i)}; };
    return PalFadeStepCopy{.seg = P::pal_fade_step.seg,
                           .off = e,
                           .flags = true,
                           .w1 = word(0),
                           .w2 = word(1),
                           .w3 = word(2),
                           .w4 = word(3),
                           .w5 = word(4),
                           .w6 = word(5),
                           .w7 = word(6),
                           .w8 = word(7),
                           .w9 = word(8),
                           .fade_step = f.fade_step,
                           .pal_buffer = f.pal_buffer.off,
                           .fade_red = f.fade_red.off,
                           .fade_green = f.fade_green.off,
                           .fade_blue = f.fade_blue.off,
                           .fmemmove = P::crt::fmemmove,
                           .fmemset = P::crt::fmemset2,
                           .load = P::pal_load_dac_range,
                           .ret = {past(e, 0x50), past(e, 0x25E), past(e, 0x279), past(e, 0x454)}};
}

constexpr PalFadeStepCopy kStepStg1 = stage_step<addr::Stg1>(kFadeStg1);
constexpr PalFadeStepCopy kStepStg2 = stage_step<addr::Stg2>(kFadeStg2);
constexpr PalFadeStepCopy kStepStg3 = stage_step<addr::Stg3>(kFadeStg3);
constexpr PalFadeStepCopy kStepStg4 = stage_step<addr::Stg4>(kFadeStg4);
constexpr PalFadeStepCopy kStepStg5 = stage_step<addr::Stg5>(kFadeStg5);

// The select program's copy: channel bytes in its data group, some
// of the words one and the same.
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
// The intro's copy: no channel bytes; w3 to w6 and w8 are never used.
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

// The bindings of the rows whose component is palette_fade.
#define QX_COPIES_palette_fade QX_COPIES_HERE
#include "core/programs/copies.h"
