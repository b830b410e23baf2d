// Each program's game timer and music timer modules: their places, callees
// and return offsets, in the record to which each copy's row binds its
// family.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/stage_loop/stage_world.h"
#include "game/timer/timer.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using D = Field<DataGroup, uint32_t>;

template <class T>
constexpr FarVarOf<T> far(uint16_t word, uint16_t off) {
    return FarVarOf<T>{W{word}, off};
}

// The stage programs' module: the routines at fixed distances from
// tmr_install, the speaker's return offsets `delta` above the select
// program's; the far variables reached through data-group words one after
// the other from `words` (the old vector's, the speaker lock's, the phase's,
// the pacing flag's and the input's), and the last frequency after the tick
// count.
struct StagePlaces {
    uint16_t ticks;
    uint16_t words;
    uint16_t old_vector;
};

template <class P>
constexpr TmrModule stage_module(const StagePlaces& p) {
    using V = StageWorld<P>;
    constexpr uint16_t seg = P::tmr_install.seg, install = P::tmr_install.off;
    const auto at = [](uint16_t d) { return static_cast<uint16_t>(install + d); };
    const auto word = [&p](uint16_t d) { return static_cast<uint16_t>(p.words + d); };
    const uint16_t restore = at(0x3C), isr = at(0x144), wait = at(0x1CA);
    constexpr uint16_t delta = install;
    const auto spk = [](uint16_t sel_ret) { return static_cast<uint16_t>(sel_ret + delta); };
    return TmrModule{
        .seg = seg,
        .dgroup = P::dgroup,
        .install_off = install,
        .restore_off = restore,
        .isr_off = isr,
        .wait_off = wait,
        .spk_tone_off = at(0x6A),
        .spk_off_off = at(0x125),
        .crt = P::crt_entries,
        .ticks = D{p.ticks},
        .old_vector = far<FarPtr>(word(0), p.old_vector),
        .handler = TmrHandler::Stage,
        .data = {.frame_flag = far<uint8_t>(word(6), V::pacing),
                 .sound_countdown = {},
                 .phase = far<uint8_t>(word(4), V::phase),
                 .pad_flag = {},
                 .pad_a = {},
                 .pad_b = {},
                 .input = {},
                 .last_scan = {},
                 .ret_pad = {}},
        .ret_getvect = at(0x12),
        .ret_setvect = at(0x33),
        .ret_restore_setvect = static_cast<uint16_t>(restore + 0x20),
        .ret_spk_off = static_cast<uint16_t>(restore + 0x28),
        .ret_chain = static_cast<uint16_t>(isr + 0x76),
        .wait_input = far<uint16_t>(word(8), V::input),
        .wait_clears_key = true,
        .wait_high = code_addr(seg, static_cast<uint16_t>(wait + 0x70)),
        .wait_low = code_addr(seg, static_cast<uint16_t>(wait + 0x7E)),
        .spk = {.stores_freq = true,
                .freq_lock = far<uint8_t>(word(2), 0x0070),
                .last_freq = W{static_cast<uint16_t>(p.ticks + 4)},
                .ret_tone = {spk(0x009A), spk(0x00AF), spk(0x00C8), spk(0x00DD), spk(0x00ED), spk(0x00FA), spk(0x0109),
                             spk(0x0119)},
                .ret_off = spk(0x013B)},
    };
}

// The menu, intro and ending copies: no return offset or loop address is
// known, so each call and loop goes under its entry's own offset, and their
// speaker keeps no last frequency.
// The menu's and the ending's handler data: the frame flag (and the menu's
// sound countdown).
constexpr TmrHandlerData frame_flag_only(FarVarOf<uint8_t> frame_flag, FarVarOf<uint8_t> sound_countdown) {
    return {.frame_flag = frame_flag,
            .sound_countdown = sound_countdown,
            .phase = {},
            .pad_flag = {},
            .pad_a = {},
            .pad_b = {},
            .input = {},
            .last_scan = {},
            .ret_pad = {}};
}
struct PlainPlaces {
    FarAddr isr;
    uint16_t ticks;
    FarVarOf<FarPtr> old_vector;
    TmrHandler handler;
    TmrHandlerData data;
    FarVarOf<uint16_t> wait_input;
    bool wait_clears_key;
};
template <class P>
constexpr TmrModule plain_module(const PlainPlaces& p) {
    constexpr uint16_t install = P::tmr_install.off, restore = P::tmr_restore.off, tone = P::spk_tone.off;
    constexpr uint32_t wait = code_addr(P::tmr_wait_ticks.seg, P::tmr_wait_ticks.off);
    return TmrModule{
        .seg = P::tmr_install.seg,
        .dgroup = P::dgroup,
        .install_off = install,
        .restore_off = restore,
        .isr_off = p.isr.off,
        .wait_off = P::tmr_wait_ticks.off,
        .spk_tone_off = tone,
        .spk_off_off = P::spk_off.off,
        .crt = P::crt_entries,
        .ticks = D{p.ticks},
        .old_vector = p.old_vector,
        .handler = p.handler,
        .data = p.data,
        .ret_getvect = install,
        .ret_setvect = install,
        .ret_restore_setvect = restore,
        .ret_spk_off = restore,
        .ret_chain = p.isr.off,
        .wait_input = p.wait_input,
        .wait_clears_key = p.wait_clears_key,
        .wait_high = wait,
        .wait_low = wait,
        .spk = {.stores_freq = false,
                .freq_lock = {},
                .last_freq = {},
                .ret_tone = {tone, tone, tone, tone, tone, tone, tone, tone},
                .ret_off = P::spk_off.off},
    };
}

}  // namespace

const TmrModule kTmrMenu = plain_module<addr::Menu>({
    .isr = addr::menu::tmr_isr,
    .ticks = 0x00BA,
    .old_vector = far<FarPtr>(0x0C42, 0x23E6),
    .handler = TmrHandler::Menu,
    .data = frame_flag_only(far<uint8_t>(0x0C44, 0x0059), far<uint8_t>(0x0C46, 0x005E)),
    .wait_input = far<uint16_t>(0x0C48, 0x1040),
    .wait_clears_key = false,
});

constexpr uint16_t kPrologPoll = addr::prolog::tmr_isr_pad_poll.off;
const TmrModule kTmrProlog = plain_module<addr::Prolog>({
    .isr = addr::prolog::tmr_isr_pad_poll,
    .ticks = 0x08FC,
    .old_vector = far<FarPtr>(0x13BC, 0x26E2),
    .handler = TmrHandler::PadPoll,
    .data = {.frame_flag = far<uint8_t>(0x13C0, 0x0042),
             .sound_countdown = {},
             .phase = {},
             .pad_flag = far<uint8_t>(0x13C2, 0x1316),
             .pad_a = far<uint16_t>(0x13C4, 0x1354),
             .pad_b = far<uint16_t>(0x13C6, 0x26FC),
             .input = far<uint16_t>(0x13C8, 0x1336),
             .last_scan = far<uint8_t>(0x13CA, 0x1311),
             .ret_pad = {kPrologPoll, kPrologPoll, kPrologPoll, kPrologPoll}},
    .wait_input = far<uint16_t>(0x13C8, 0x1336),
    .wait_clears_key = true,
});

const TmrModule kTmrEpilog = plain_module<addr::Epilog>({
    .isr = addr::epilog::tmr_isr,
    .ticks = 0x0D2C,
    .old_vector = far<FarPtr>(0x1866, 0x2460),
    .handler = TmrHandler::Ending,
    .data = frame_flag_only(far<uint8_t>(0x186A, 0x0042), {}),
    .wait_input = far<uint16_t>(0x186C, 0x10AC),
    .wait_clears_key = true,
});

const TmrModule kTmrSel{
    .seg = addr::sel::tmr_install.seg,
    .dgroup = addr::sel::dgroup,
    .install_off = addr::sel::tmr_install.off,
    .restore_off = addr::sel::tmr_restore.off,
    .isr_off = addr::sel::tmr_isr_pad_poll.off,
    .wait_off = addr::sel::tmr_wait_ticks.off,
    .spk_tone_off = addr::sel::spk_tone.off,
    .spk_off_off = addr::sel::spk_off.off,
    .crt = addr::Sel::crt_entries,
    .ticks = D{0x006E},
    .old_vector = far<FarPtr>(0x0A86, 0x245A),
    .handler = TmrHandler::PadPoll,
    .data = {.frame_flag = far<uint8_t>(0x0A8A, 0x10CA),
             .sound_countdown = {},
             .phase = {},
             .pad_flag = far<uint8_t>(0x0A8C, 0x108C),
             .pad_a = far<uint16_t>(0x0A8E, 0x10CE),
             .pad_b = far<uint16_t>(0x0A90, 0x2474),
             .input = far<uint16_t>(0x0A92, 0x10AE),
             .last_scan = far<uint8_t>(0x0A94, 0x1087),
             .ret_pad = {0x018E, 0x019A, 0x01B5, 0x01C1}},
    .ret_getvect = 0x0012,
    .ret_setvect = 0x0033,
    .ret_restore_setvect = 0x005C,
    .ret_spk_off = 0x0064,
    .ret_chain = 0x04A5,
    .wait_input = far<uint16_t>(0x0A92, 0x10AE),
    .wait_clears_key = true,
    .wait_high = code_addr(addr::sel::tmr_wait_ticks.seg, addr::past(addr::sel::tmr_wait_ticks.off, 0x70)),
    .wait_low = code_addr(addr::sel::tmr_wait_ticks.seg, addr::past(addr::sel::tmr_wait_ticks.off, 0x7E)),
    .spk = {.stores_freq = true,
            .freq_lock = far<uint8_t>(0x0A88, 0x0082),
            .last_freq = W{0x0072},
            .ret_tone = {0x009A, 0x00AF, 0x00C8, 0x00DD, 0x00ED, 0x00FA, 0x0109, 0x0119},
            .ret_off = 0x013B},
};

const TmrModule kTmrStg1 = stage_module<addr::Stg1>({.ticks = 0x0118, .words = 0x0E28, .old_vector = 0x3C2E});
const TmrModule kTmrStg2 = stage_module<addr::Stg2>({.ticks = 0x012A, .words = 0x0E7E, .old_vector = 0x3CCA});
const TmrModule kTmrStg3 = stage_module<addr::Stg3>({.ticks = 0x012A, .words = 0x0E66, .old_vector = 0x3C5C});
const TmrModule kTmrStg4 = stage_module<addr::Stg4>({.ticks = 0x0118, .words = 0x0EEA, .old_vector = 0x3BD8});
const TmrModule kTmrStg5 = stage_module<addr::Stg5>({.ticks = 0x010A, .words = 0x0D20, .old_vector = 0x2B82});

const MtmrModule kMtmrMenu = mtmr_module(
    {.seg = addr::menu::mtmr_install.seg, .shift = 2, .stack_top = 0x064A, .seq_tick = addr::menu::seq_tick});
const MtmrModule kMtmrProlog = mtmr_module(
    {.seg = addr::prolog::mtmr_install.seg, .shift = 0, .stack_top = 0x0E8C, .seq_tick = addr::prolog::seq_tick});
const MtmrModule kMtmrSel =
    mtmr_module({.seg = addr::sel::mtmr_install.seg, .shift = 4, .stack_top = 0x0598, .seq_tick = addr::sel::seq_tick});
const MtmrModule kMtmrStg1 = mtmr_module(
    {.seg = addr::stg1::mtmr_install.seg, .shift = 0, .stack_top = 0x06E2, .seq_tick = addr::stg1::seq_tick});
const MtmrModule kMtmrStg2 = mtmr_module(
    {.seg = addr::stg2::mtmr_install.seg, .shift = 0, .stack_top = 0x060E, .seq_tick = addr::stg2::seq_tick});
const MtmrModule kMtmrStg3 = mtmr_module(
    {.seg = addr::stg3::mtmr_install.seg, .shift = 0, .stack_top = 0x060E, .seq_tick = addr::stg3::seq_tick});
const MtmrModule kMtmrStg4 = mtmr_module(
    {.seg = addr::stg4::mtmr_install.seg, .shift = 0, .stack_top = 0x06B2, .seq_tick = addr::stg4::seq_tick});
const MtmrModule kMtmrStg5 = mtmr_module(
    {.seg = addr::stg5::mtmr_install.seg, .shift = 0, .stack_top = 0x0686, .seq_tick = addr::stg5::seq_tick});
const MtmrModule kMtmrEpilog = mtmr_module(
    {.seg = addr::epilog::mtmr_install.seg, .shift = 6, .stack_top = 0x139A, .seq_tick = addr::epilog::seq_tick});

// The bindings of the rows whose component is timer.
#define QX_COPIES_timer QX_COPIES_HERE
#include "core/programs/copies.h"
