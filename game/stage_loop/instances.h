// The instance records of every stage program's copies of the stage routines:
// the addresses of their variables, segment words and callees, and the return
// offsets of their calls, as each program was built.
//
// Return offsets only label the calls in traces. Where a copy has none on
// record (main of stages 1 to 4, the sweep of stages 1 to 3), its calls are
// labelled with the routine's own entry offset; the poll identifiers of the
// sweep's two loops are the routine's entry address.
#pragma once

#include <array>
#include <bit>
#include <type_traits>

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/blit/draw_page.h"
#include "game/bonus/bonus.h"
#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_loop.h"
#include "game/stage_loop/stage_world.h"

namespace stg {

// A record of return offsets, each given as a distance past `entry`, with
// every one taken past it (a distance of 0 gives the entry itself). The
// record holds nothing but its 16-bit returns.
template <class Returns>
constexpr Returns past_each(uint16_t entry, const Returns& distances) {
    static_assert(std::has_unique_object_representations_v<Returns> && sizeof(Returns) % sizeof(uint16_t) == 0);
    auto words = std::bit_cast<std::array<uint16_t, sizeof(Returns) / sizeof(uint16_t)>>(distances);
    for (uint16_t& w : words) w = addr::past(entry, w);
    return std::bit_cast<Returns>(words);
}

// --- main -----------------------------------------------------------------------

// What differs between the mains but for their addresses: the record's
// segment word, the flags, the frame, the flag stores and the returns, which
// only stage 5 has on record (distances past the entry; the other copies'
// calls are labelled with the entry).
struct StageMain {
    uint16_t record_word;
    FarPlace flags;
    uint16_t locals;
    Few<FlagFill, 3> fills;  // in call order; the first clears the whole array
    Few<uint8_t, 4> stores;  // flag indices then set to 1 one by one, in this order
    bool sets_continues;
    MainCopy::Returns rets;
};
template <class P>
constexpr MainCopy stage_main(const StageMain& s) {
    constexpr uint16_t e = P::prg_main.off;
    return MainCopy{.seg = P::prg_main.seg,
                    .entry = e,
                    .locals = s.locals,
                    .exit = P::crt::exit,
                    .fmemset = P::crt::fmemset,
                    .load_state = P::prg_load_state,
                    .mpu_init = P::mpu_init,
                    .sbd_midi_init = P::sbd_midi_init,
                    .vfx_init = P::vfx_init,
                    .init = P::prg_init,
                    .setup = P::stg_setup,
                    .frame_loop = P::stg_frame_loop,
                    .rets = past_each(e, s.rets),
                    .record = far_via(s.record_word, StageWorld<P>::state_record),
                    .flags_para = P::world,
                    .flags = s.flags,
                    .fills = s.fills,
                    .stores = s.stores,
                    .sets_continues = s.sets_continues};
}

// Stages 1 to 4: the 22 song flags cleared, songs 0-3 and 11-14 set by two
// fills, then song 21 and the stage's own song 4 + n one by one.
constexpr Few<FlagFill, 3> kSongFills{
    {.at = 0x00, .value = 0, .count = 22}, {.at = 0x00, .value = 1, .count = 4}, {.at = 0x0B, .value = 1, .count = 4}};

inline constexpr MainCopy kMainStg1 = stage_main<addr::Stg1>({.record_word = 0x0BEE,
                                                              .flags = far_via(0x0BF0, 0x28EC),
                                                              .locals = 0,
                                                              .fills = kSongFills,
                                                              .stores = {21, 5},
                                                              .sets_continues = true,
                                                              .rets = {}});
inline constexpr MainCopy kMainStg2 = stage_main<addr::Stg2>({.record_word = 0x0C0A,
                                                              .flags = far_via(0x0C0C, 0x2988),
                                                              .locals = 0,
                                                              .fills = kSongFills,
                                                              .stores = {21, 6},
                                                              .sets_continues = false,
                                                              .rets = {}});
inline constexpr MainCopy kMainStg3 = stage_main<addr::Stg3>({.record_word = 0x0BFE,
                                                              .flags = far_via(0x0C00, 0x291A),
                                                              .locals = 0,
                                                              .fills = kSongFills,
                                                              .stores = {21, 7},
                                                              .sets_continues = false,
                                                              .rets = {}});
inline constexpr MainCopy kMainStg4 = stage_main<addr::Stg4>({.record_word = 0x0CA2,
                                                              .flags = far_via(0x0CA4, 0x2896),
                                                              .locals = 0,
                                                              .fills = kSongFills,
                                                              .stores = {21, 8},
                                                              .sets_continues = false,
                                                              .rets = {}});
// Stage 5: the 27 pattern flags cleared, then patterns 9, 3, 2 and 0 set.
inline constexpr MainCopy kMainStg5 = stage_main<addr::Stg5>({.record_word = 0x0AEC,
                                                              .flags = far_via(0x0AEE, 0x1840),
                                                              .locals = 32,
                                                              .fills = {{.at = 0x00, .value = 0, .count = 27}},
                                                              .stores = {9, 3, 2, 0},
                                                              .sets_continues = false,
                                                              .rets = {.exit = 0x27,
                                                                       .load_state = 0x2F,
                                                                       .sbd_midi_init = 0x6D,
                                                                       .mpu_init = 0x75,
                                                                       .vfx_init = 0x8D,
                                                                       .fmemset = 0xA2,
                                                                       .init = 0xCE,
                                                                       .setup = 0xD3,
                                                                       .frame_loop = 0xD8}});

// --- stage setup ---------------------------------------------------------------------

template <class P>
constexpr SetupCopy stage_setup(const SetupAt& a) {
    constexpr uint16_t e = P::stg_setup.off;
    const auto at = [](uint16_t distance) { return distance ? addr::past(e, distance) : uint16_t{0}; };
    const auto clear = [&a](uint16_t k) { return addr::past(e, a.rets.clears + 5 * k); };
    const auto schedule = [&a](uint16_t distance) {
        return a.reads_schedule ? addr::past(e, a.rets.fopen + distance) : uint16_t{0};
    };
    const auto runtime = [&a](FarAddr entry) { return a.reads_schedule ? entry : FarAddr{}; };
    return SetupCopy{
        a,
        {.seg = P::stg_setup.seg,
         .entry = e,
         .dgroup = P::dgroup,
         .load_state = a.reloads_state ? P::prg_load_state : FarAddr{},
         .ret_load_state = a.reloads_state ? at(0x0E) : uint16_t{0},
         .clears = {P::enm_clear_all, P::eshot_clear_tables, P::item_clear_all, P::boss_blast_clear_all, a.ship_clear},
         .ret_clears = {clear(0), clear(1), clear(2), clear(3), clear(4)},
         .phase = far_via(a.phase_word, StageWorld<P>::phase),
         .rnd_draw = P::rnd_draw_frame,
         .ret_bg_draw = at(a.rets.bg_draw),
         .ret_rnd_draw = addr::past(e, a.rets.bg_draw + 5),
         .fopen = runtime(P::crt::fopen),
         .fread = runtime(P::crt::fread),
         .fclose = runtime(P::crt::fclose),
         .ret_fopen = schedule(0),
         .ret_fread = schedule(0x33),
         .ret_fclose = schedule(0x49),
         .block_para = a.reads_schedule ? P::world : uint16_t{0},
         .song = far_via(a.song_word, StageWorld<P>::song),
         .mus_start_song = P::mus_start_song,
         .ret_mus_start_song = at(a.rets.mus_start_song),
         .pal_read = P::pal_read_record,
         .pal_load = P::pal_load_dac_range,
         .ret_pal_read = at(a.rets.pal_read),
         .ret_pal_load = addr::past(e, a.rets.pal_read + 0x1E),
         .ret_randomize = at(a.rets.randomize),
         .vfx_load_bank = P::vfx_load_bank,
         .ret_vfx_load_bank = at(a.rets.vfx_load_bank)}};
}

inline constexpr SetupCopy kSetupStg1 =
    stage_setup<addr::Stg1>({.program = "stg1",
                             .reloads_state = false,
                             .starts = {far_dword(far_via(0x0C60, 0x2659), 0),   // score
                                        far_word(far_via(0x0C66, 0x2902), 400),  // approach_x
                                        ds_word(0x0046, 10),                     // scroll_speed
                                        ds_word(0x0042, 0),                      // timeline_step
                                        ds_word(0x0044, 0),                      // scroll_pos
                                        far_byte(far_via(0x0C68, 0x289A), 1),    // fade_blue
                                        far_byte(far_via(0x0C6A, 0x28A1), 1),    // fade_green
                                        far_byte(far_via(0x0C6C, 0x3C4C), 1),    // fade_red
                                        far_byte(far_via(0x0C6E, 0x0001), 1)},   // ship_entry_flag,
                             .ship_clear = addr::stg1::ply_init,
                             .phase_word = 0x0C70,
                             .bg_draw = addr::stg1::bg_draw_stage1,
                             .reads_schedule = true,
                             .name = 0x0C75,
                             .mode = 0x0C72,
                             .stream = far_via(0x0C80, 0x042E),
                             .block_off = 0x13F2,
                             .song_word = 0x0C82,
                             .song_value = 5,
                             .counters = 0x0050,
                             .counters_early = true,
                             .palette_record = 10,
                             .palette = far_via(0x0C84, 0x2404),
                             .fade_step = far_via(0x0C86, 0x289C),
                             .randomizes = false,
                             .randomize = {},
                             .rets = {.clears = 0x61,
                                      .bg_draw = 0x84,
                                      .fopen = 0x9E,
                                      .mus_start_song = 0xF9,
                                      .pal_read = 0x118,
                                      .randomize = 0,
                                      .vfx_load_bank = 0x149}});

inline constexpr SetupCopy kSetupStg2 =
    stage_setup<addr::Stg2>({.program = "stg2",
                             .reloads_state = true,
                             .starts = {ds_word(0x0046, 4),                                         // scroll_speed
                                        far_word(far_via(0x0C6E, DrawPage::clip_bottom.off), 180),  // cross_line_y
                                        far_word(far_via(0x0C86, 0x299E), 400),                     // approach_x
                                        ds_word(0x0042, 0), ds_word(0x0044, 0), far_byte(far_via(0x0C88, 0x2936), 1),
                                        far_byte(far_via(0x0C8A, 0x293D), 1), far_byte(far_via(0x0C8C, 0x3CE8), 1),
                                        far_byte(far_via(0x0C8E, 0x0001), 1)},
                             .ship_clear = addr::stg2::ply_reset,
                             .phase_word = 0x0C90,
                             .bg_draw = addr::stg2::bg_draw_stage2,
                             .reads_schedule = true,
                             .name = 0x0C95,
                             .mode = 0x0C92,
                             .stream = far_via(0x0CA0, 0x0466),
                             .block_off = 0x142A,
                             .song_word = 0x0CA2,
                             .song_value = 6,
                             .counters = 0x0050,
                             .counters_early = false,
                             .palette_record = 11,
                             .palette = far_via(0x0CA4, 0x243C),
                             .fade_step = far_via(0x0CA6, 0x2938),
                             .randomizes = false,
                             .randomize = {},
                             .rets = {.clears = 0x5F,
                                      .bg_draw = 0x82,
                                      .fopen = 0x9C,
                                      .mus_start_song = 0xF7,
                                      .pal_read = 0x100,
                                      .randomize = 0,
                                      .vfx_load_bank = 0x147}});

inline constexpr SetupCopy kSetupStg3 = stage_setup<addr::Stg3>(
    {.program = "stg3",
     .reloads_state = true,
     .starts = {ds_word(0x0046, 10), far_word(far_via(0x0C80, 0x2930), 400), ds_word(0x0042, 0), ds_word(0x0044, 0),
                far_byte(far_via(0x0C82, 0x28C8), 1), far_byte(far_via(0x0C84, 0x28CF), 1),
                far_byte(far_via(0x0C86, 0x3C7A), 1), far_byte(far_via(0x0C88, 0x0001), 1)},
     .ship_clear = addr::stg3::ply_reset,
     .phase_word = 0x0C8A,
     .bg_draw = addr::stg3::bg_draw_stage3,
     .reads_schedule = true,
     .name = 0x0C8F,
     .mode = 0x0C8C,
     .stream = far_via(0x0C9A, 0x0466),
     .block_off = 0x142A,
     .song_word = 0x0C9C,
     .song_value = 7,
     .counters = 0x0050,
     .counters_early = false,
     .palette_record = 12,
     .palette = far_via(0x0C9E, 0x243C),
     .fade_step = far_via(0x0CA0, 0x28CA),
     .randomizes = true,
     .randomize = addr::stg3::stg_randomize_positions,
     .rets = {.clears = 0x54,
              .bg_draw = 0x77,
              .fopen = 0x91,
              .mus_start_song = 0xEC,
              .pal_read = 0xF5,
              .randomize = 0x13C,
              .vfx_load_bank = 0x141}});

inline constexpr SetupCopy kSetupStg4 =
    stage_setup<addr::Stg4>({.program = "stg4",
                             .reloads_state = true,
                             .starts = {ds_word(0x0046, 10), far_word(far_via(0x0D0A, 0x28AC), 400),  // the banner's x
                                        ds_word(0x0042, 0), ds_word(0x0044, 0), far_byte(far_via(0x0D0C, 0x2844), 1),
                                        far_byte(far_via(0x0D0E, 0x284B), 1), far_byte(far_via(0x0D10, 0x3BF6), 1),
                                        far_byte(far_via(0x0D12, 0x0001), 1)},
                             .ship_clear = addr::stg4::ply_reset,
                             .phase_word = 0x0D14,
                             .bg_draw = addr::stg4::bg_draw_stage4,
                             .reads_schedule = true,
                             .name = 0x0D19,
                             .mode = 0x0D16,
                             .stream = far_via(0x0D24, 0x0466),
                             .block_off = 0x142A,
                             .song_word = 0x0D26,
                             .song_value = 8,
                             .counters = 0x0050,
                             .counters_early = false,
                             .palette_record = 13,
                             .palette = far_via(0x0D28, 0x243C),
                             .fade_step = far_via(0x0D2A, 0x2846),
                             .randomizes = false,
                             .randomize = {},
                             .rets = {.clears = 0x54,
                                      .bg_draw = 0x77,
                                      .fopen = 0x91,
                                      .mus_start_song = 0xEC,
                                      .pal_read = 0xF5,
                                      .randomize = 0,
                                      .vfx_load_bank = 0x13C}});

inline constexpr SetupCopy kSetupStg5 =
    stage_setup<addr::Stg5>({.program = "stg5",
                             .reloads_state = true,
                             .starts = {ds_word(0x0044, 4),  // scroll speed
                                        ds_word(0x0042, 0),  // phase-1 count
                                        ds_byte(0x0054, 0),  // wave phase (the scroll position stays)
                                        far_byte(far_via(0x0B5A, 0x17EE), 1), far_byte(far_via(0x0B5C, 0x17F4), 1),
                                        far_byte(far_via(0x0B5E, 0x2BA0), 1), far_byte(far_via(0x0B60, 0x0001), 1)},
                             .ship_clear = addr::stg5::ply_reset,
                             .phase_word = 0x0B62,
                             .bg_draw = addr::stg5::bg_draw_stage5,
                             .reads_schedule = false,
                             .name = 0,
                             .mode = 0,
                             .stream = {},
                             .block_off = 0,
                             .song_word = 0x0B64,
                             .song_value = 9,
                             .counters = 0x004E,
                             .counters_early = true,
                             .palette_record = 14,
                             .palette = far_via(0x0B66, 0x1414),
                             .fade_step = far_via(0x0B68, 0x17F0),
                             .randomizes = false,
                             .randomize = {},
                             .rets = {.clears = 0x54,
                                      .bg_draw = 0x77,
                                      .fopen = 0,
                                      .mus_start_song = 0x8B,
                                      .pal_read = 0xAA,
                                      .randomize = 0,
                                      .vfx_load_bank = 0xDB}});

inline constexpr RandomizeCopy kRandomizeStg3{.seg = addr::stg3::stg_randomize_positions.seg,
                                              .entry = addr::stg3::stg_randomize_positions.off,
                                              .rand = addr::stg3::crt::rand,
                                              .rets = {0x1FF6, 0x200E, 0x2025, 0x203D, 0x2054, 0x206C},
                                              .scenery = far_via(0x0CC2, 0x4006)};

// --- the screen sweep ------------------------------------------------------------------

// What differs between the copies of the sweep but for their program's
// names; the sprite's width word follows its frame, and both loops poll with
// the routine's entry address. Calls without a return offset on record are
// labelled with the entry (distance 0).
struct Sweep {
    FarPlace sweep_x, width;
    uint16_t enemies, enemy_size, enemy_x;
    bool rereads_x;
    uint16_t ret_blit, ret_destroyed;  // distances from the entry
};
template <class P>
constexpr SweepCopy sweep(const Sweep& s) {
    const uint16_t e = P::stg_sweep_step.off;
    return SweepCopy{.seg = P::stg_sweep_step.seg,
                     .entry = e,
                     .world = P::world,
                     .sweep_x = s.sweep_x,
                     .width = s.width,
                     .sprite = s.width.off,
                     .enemies = s.enemies,
                     .enemy_size = s.enemy_size,
                     .enemy_x = s.enemy_x,
                     .sweep_active = 0x004A,
                     .rereads_x = s.rereads_x,
                     .blit_sprite = P::blit_sprite,
                     .enm_destroyed = P::enm_destroyed,
                     .ret_blit = addr::past(e, s.ret_blit),
                     .ret_destroyed = addr::past(e, s.ret_destroyed),
                     .draw_loop_id = code_addr(P::stg_sweep_step.seg, e),
                     .strike_loop_id = code_addr(P::stg_sweep_step.seg, e)};
}

inline constexpr SweepCopy kSweepStg1 = sweep<addr::Stg1>({.sweep_x = far_via(0x0C88, 0x0432),
                                                           .width = far_via(0x0C8A, 0x3FA7),
                                                           .enemies = 0x0260,
                                                           .enemy_size = 19,
                                                           .enemy_x = 0x0D,
                                                           .rereads_x = false,
                                                           .ret_blit = 0,
                                                           .ret_destroyed = 0});
inline constexpr SweepCopy kSweepStg2 = sweep<addr::Stg2>({.sweep_x = far_via(0x0CA8, 0x046A),
                                                           .width = far_via(0x0CAA, 0x4043),
                                                           .enemies = 0x0280,
                                                           .enemy_size = 20,
                                                           .enemy_x = 0x0E,
                                                           .rereads_x = false,
                                                           .ret_blit = 0,
                                                           .ret_destroyed = 0});
inline constexpr SweepCopy kSweepStg3 = sweep<addr::Stg3>({.sweep_x = far_via(0x0CA2, 0x046A),
                                                           .width = far_via(0x0CA4, 0x3FD5),
                                                           .enemies = 0x0280,
                                                           .enemy_size = 20,
                                                           .enemy_x = 0x0E,
                                                           .rereads_x = false,
                                                           .ret_blit = 0,
                                                           .ret_destroyed = 0});
inline constexpr SweepCopy kSweepStg4 = sweep<addr::Stg4>({.sweep_x = far_via(0x0D2C, 0x046A),
                                                           .width = far_via(0x0D2E, 0x3F51),
                                                           .enemies = 0x0280,
                                                           .enemy_size = 20,
                                                           .enemy_x = 0x0E,
                                                           .rereads_x = true,
                                                           .ret_blit = 0x2E,
                                                           .ret_destroyed = 0x68});

// --- the frame loop ---------------------------------------------------------------------

// Every call labelled with the routine's own entry offset: the copies of
// stages 1 to 3 have return offsets on record only for the stage clear, the
// continue prompt and the pad; every back edge of every copy polls with the
// routine's entry address as its identifier.
constexpr LoopReturns entry_returns(uint16_t e) { return past_each(e, LoopReturns{}); }

// Stages 1 to 3: the stage clear, the continue prompt and the pad, on record
// (a call without a return offset on record: 0, labelled with the entry).
struct EndReturns {
    uint16_t clear_blit, clear_song, clear_bonus, clear_chain;
    uint16_t prompt_blit, prompt_text, y_stop, y_fade, y_fill, y_flip, y_setup, y_ply_init, n_chain, timeout_chain;
    uint16_t pad;
};
constexpr LoopReturns stage_returns(uint16_t e, const EndReturns& end) {
    LoopReturns x = entry_returns(e);
    x.clear_blit = end.clear_blit;
    x.clear_song = end.clear_song;
    x.clear_bonus = end.clear_bonus;
    x.clear_chain = end.clear_chain;
    x.prompt_blit = end.prompt_blit;
    x.prompt_text = end.prompt_text;
    x.y_stop = end.y_stop;
    x.y_fade = end.y_fade;
    x.y_fill = end.y_fill;
    x.y_flip = end.y_flip;
    x.y_setup = end.y_setup;
    x.y_ply_init = end.y_ply_init ? end.y_ply_init : e;
    x.n_chain = end.n_chain;
    x.timeout_chain = end.timeout_chain;
    x.pad = end.pad;
    return x;
}

constexpr EndReturns kEndRetsStg1{.clear_blit = 0x08FB,
                                  .clear_song = 0x094E,
                                  .clear_bonus = 0x09DF,
                                  .clear_chain = 0x09EB,
                                  .prompt_blit = 0x0A06,
                                  .prompt_text = 0x0A35,
                                  .y_stop = 0x0A50,
                                  .y_fade = 0x0A59,
                                  .y_fill = 0x0A65,
                                  .y_flip = 0x0A6D,
                                  .y_setup = 0x0A72,
                                  .y_ply_init = 0,
                                  .n_chain = 0x0AA8,
                                  .timeout_chain = 0x0AE2,
                                  .pad = 0x0C55};
constexpr EndReturns kEndRetsStg2{.clear_blit = 0x08ED,
                                  .clear_song = 0x0940,
                                  .clear_bonus = 0x09D1,
                                  .clear_chain = 0x09DD,
                                  .prompt_blit = 0x09F8,
                                  .prompt_text = 0x0A27,
                                  .y_stop = 0x0A42,
                                  .y_fade = 0x0A4B,
                                  .y_fill = 0x0A57,
                                  .y_flip = 0x0A5F,
                                  .y_setup = 0x0A64,
                                  .y_ply_init = 0x0A77,
                                  .n_chain = 0x0A99,
                                  .timeout_chain = 0x0AD3,
                                  .pad = 0x0C2B};
constexpr EndReturns kEndRetsStg3{.clear_blit = 0x07FB,
                                  .clear_song = 0x083E,
                                  .clear_bonus = 0x08DF,
                                  .clear_chain = 0x08EB,
                                  .prompt_blit = 0x0906,
                                  .prompt_text = 0x0935,
                                  .y_stop = 0x0950,
                                  .y_fade = 0x0959,
                                  .y_fill = 0x0965,
                                  .y_flip = 0x096D,
                                  .y_setup = 0x0972,
                                  .y_ply_init = 0x098E,
                                  .n_chain = 0x09AD,
                                  .timeout_chain = 0x09E7,
                                  .pad = 0x0B71};

constexpr LoopReturns kLoopRetsStg4 = [] {
    LoopReturns x = entry_returns(addr::stg4::stg_frame_loop.off);
    x.fade_in = 0x0325;
    x.item = 0x0332;
    x.boss = 0x0370;
    x.enm = 0x0375;
    x.ply = 0x03A0;
    x.pshot = 0x03A5;
    x.eshot = 0x03AA;
    x.blast = 0x03AF;
    x.cue_stop = 0x0431;
    x.cue_approach_song = 0x044B;
    x.spawn = 0x050E;
    x.wait = 0x0567;
    x.bg = 0x056C;
    x.rnd = 0x0571;
    x.down_text = 0x059E;
    x.clear_blit = 0x0662;
    x.clear_song = 0x06B5;
    x.clear_bonus = 0x0746;
    x.clear_chain = 0x0752;
    x.prompt_blit = 0x076D;
    x.prompt_text = 0x079C;
    x.y_stop = 0x07B7;
    x.y_fade = 0x07C0;
    x.y_fill = 0x07CC;
    x.y_flip = 0x07D4;
    x.y_setup = 0x07D9;
    x.y_ply_init = 0x07F5;
    x.n_chain = 0x0814;
    x.timeout_chain = 0x084E;
    x.approach_blit = 0x087A;
    x.approach_song = 0x08B8;
    x.approach_boss = 0x08C1;
    x.sweep = 0x0902;
    x.pause_text = 0x0941;
    x.flip = 0x0949;
    x.pad = 0x0992;
    x.esc_chain = 0x09CB;
    return x;
}();

template <class P>
constexpr LoopCopy stage_loop(const LoopAt& a) {
    using W = StageWorld<P>;
    const auto world = [](uint16_t word, uint16_t off) { return word ? far_via(word, off) : far_at(P::world, off); };
    return LoopCopy{a,
                    {.seg = P::stg_frame_loop.seg,
                     .entry = P::stg_frame_loop.off,
                     .world = P::world,
                     .fade_step = P::pal_fade_step,
                     .item_update = P::item_update,
                     .enm_update_all = P::enm_update_all,
                     .ply_update = P::ply_update,
                     .pshot_update = P::pshot_update,
                     .eshot_update = P::eshot_update,
                     .blast_update = P::boss_blast_update,
                     .boss_update = P::boss_update,
                     .enm_spawn = P::enm_spawn,
                     .wait_vretrace = P::gfx_wait_vretrace,
                     .rnd_draw = P::rnd_draw_frame,
                     .sweep_step = P::stg_sweep_step,
                     .blit_sprite = P::blit_sprite,
                     .flip_page = P::blit_flip_page,
                     .pad = P::ply_read_lpt_pad,
                     .chain_next = P::prg_chain_next,
                     .mus_stop = P::mus_stop,
                     .mus_start_song = P::mus_start_song,
                     .boss_begin_phase = P::boss_begin_phase,
                     .txt_draw_string = P::txt_draw_string,
                     .fade_blocking = P::pal_fade_blocking,
                     .fill_page = P::gfx_fill_page,
                     .setup = P::stg_setup,
                     .ply_init = P::ply_init,
                     .bonus_run = P::bonus_run,
                     .phase_ply = world(a.words.phase_ply, W::phase),
                     .phase_boss = world(a.words.phase_boss, W::phase),
                     .phase_timeline = world(a.words.phase_timeline, W::phase),
                     .phase = world(a.words.phase, W::phase),
                     .phase_pause = world(a.words.phase_pause, W::phase),
                     .frame_count = world(a.words.frame_count, W::player + PlayerBlock::frame_counter.off),
                     .pad_on = world(a.words.pad_on, W::state_record + StateRecord::pad_on.off),
                     .pacing = world(a.words.pacing, W::pacing),
                     .last_scan = world(a.words.last_scan, W::last_scan),
                     .prompt_scan = world(a.words.prompt_scan, W::last_scan),
                     .song = world(a.words.song, W::song),
                     .lives = world(a.words.lives, W::player + PlayerBlock::lives.off),
                     .ship_frame = world(a.words.ship_frame, W::player + PlayerBlock::ship_frame.off),
                     .bonus_pass = world(a.words.bonus_pass, W::player + PlayerBlock::bonus_draws.off),
                     .ship_x = world(a.words.ship_x, W::player + PlayerBlock::ship_x.off),
                     .ship_y = world(a.words.ship_y, W::player + PlayerBlock::ship_y.off),
                     .continues = world(a.words.continues, W::state_record + StateRecord::continues.off),
                     .start_lives = world(a.words.start_lives, W::state_record + StateRecord::start_lives.off),
                     .loop_id = code_addr(P::stg_frame_loop.seg, P::stg_frame_loop.off)}};
}

// Where the copies of stages 1 to 3 have no segment word on record for an
// access (the phase cases, the cue, the stage-clear and prompt variables),
// they reach the world through its paragraph.
inline constexpr LoopCopy kLoopStg1 =
    stage_loop<addr::Stg1>({.locals = 4,
                            .load_dac = addr::stg1::pal_load_dac_range,
                            .blackout = {},
                            .set_dac_color = {},
                            .bg_draw = addr::stg1::bg_draw_stage1,
                            .randomize = {},
                            .rand = {},
                            .enm_find_free = addr::stg1::enm_find_free,
                            .words = {.phase_ply = 0x0BF4,
                                      .phase_boss = 0x0BFC,
                                      .phase_timeline = 0x0BFC,
                                      .phase = 0,
                                      .phase_pause = 0,
                                      .frame_count = 0x0BF2,
                                      .pad_on = 0x0C1C,
                                      .pacing = 0x0C3E,
                                      .last_scan = 0x0C40,
                                      .prompt_scan = 0,
                                      .song = 0,
                                      .lives = 0,
                                      .ship_frame = 0,
                                      .bonus_pass = 0,
                                      .ship_x = 0,
                                      .ship_y = 0,
                                      .continues = 0,
                                      .start_lives = 0},
                            .rets = stage_returns(addr::stg1::stg_frame_loop.off, kEndRetsStg1),
                            .palette = far_via(0x0BFA, 0x2404),
                            .fade_step_reset = far_via(0x0C02, 0x289C),
                            .fade_step_test = far_via(0x0C02, 0x289C),
                            .fade_word = far_at(addr::stg1::world, 0x289C),
                            .scenery = {},
                            .cue_flag = far_via(0x0BF8, 0x0000),
                            .cue_flag_start = far_via(0x0BF8, 0x0000),
                            .cue_timer = far_at(addr::stg1::world, 0x3FD3),
                            .fade_red = far_at(addr::stg1::world, 0x3C4C),
                            .flyoff = far_at(addr::stg1::world, 0x25F3),
                            .sweep_x = far_at(addr::stg1::world, 0x0432),
                            .approach_x = far_at(addr::stg1::world, 0x2902),
                            .playing = far_at(addr::stg1::world, 0x0E58),
                            .playing_prompt = far_at(addr::stg1::world, 0x0E58),
                            .approach_height = far_at(addr::stg1::world, 0x3D6D),
                            .stage_block = 0x13F2,
                            .clear_sprite = 0x3FC8,
                            .continue_sprite = 0x3D8C,
                            .approach_sprite = 0x3D6B,
                            .bolt_frames = 0,
                            .prompt_text = 0x0C1E,
                            .down_text = 0x0C08,
                            .pause_text = 0x0C38,
                            .limits = 0x0058,
                            .cue_state = 0x0056,
                            .fade_first = 128,
                            .spawn_after = 6,
                            .cue_step = 4,
                            .theme = 5,
                            .approach_fade_level = 35,
                            .fade_resets = {190, 220},
                            .palette_kind = LoopPalette::kTimeline,
                            .entry_speed = true,
                            .entry_marker = false,
                            .boss_early = false,
                            .approach_speed_up = true,
                            .midboss = true,
                            .approach_fades = true,
                            .screen_clear_wait = true,
                            .down_fades = true,
                            .continue_speed = true,
                            .continue_ply_init = false,
                            .pause_in_11 = true});

inline constexpr LoopCopy kLoopStg2 =
    stage_loop<addr::Stg2>({.locals = 4,
                            .load_dac = addr::stg2::pal_load_dac_range,
                            .blackout = addr::stg2::pal_blackout,
                            .set_dac_color = {},
                            .bg_draw = addr::stg2::bg_draw_stage2,
                            .randomize = {},
                            .rand = addr::stg2::crt::rand,
                            .enm_find_free = {},
                            .words = {.phase_ply = 0x0C10,
                                      .phase_boss = 0x0C10,
                                      .phase_timeline = 0x0C10,
                                      .phase = 0,
                                      .phase_pause = 0,
                                      .frame_count = 0x0C0E,
                                      .pad_on = 0x0C0A,
                                      .pacing = 0x0C58,
                                      .last_scan = 0x0C5A,
                                      .prompt_scan = 0,
                                      .song = 0,
                                      .lives = 0,
                                      .ship_frame = 0,
                                      .bonus_pass = 0,
                                      .ship_x = 0,
                                      .ship_y = 0,
                                      .continues = 0,
                                      .start_lives = 0},
                            .rets = stage_returns(addr::stg2::stg_frame_loop.off, kEndRetsStg2),
                            .palette = far_via(0x0C20, 0x243C),
                            .fade_step_reset = far_via(0x0C1A, 0x2938),
                            .fade_step_test = far_via(0x0C1A, 0x2938),
                            .fade_word = far_at(addr::stg2::world, 0x2938),
                            .scenery = {},
                            .cue_flag = far_via(0x0C14, 0x0000),
                            .cue_flag_start = far_via(0x0C1C, 0x0000),
                            .cue_timer = far_at(addr::stg2::world, 0x406F),
                            .fade_red = far_at(addr::stg2::world, 0x3CE8),
                            .flyoff = far_at(addr::stg2::world, 0x2675),
                            .sweep_x = far_at(addr::stg2::world, 0x046A),
                            .approach_x = far_at(addr::stg2::world, 0x299E),
                            .playing = far_at(addr::stg2::world, 0x0E90),
                            .playing_prompt = far_at(addr::stg2::world, 0x0E90),
                            .approach_height = far_at(addr::stg2::world, 0x3E09),
                            .stage_block = 0x142A,
                            .clear_sprite = 0x4064,
                            .continue_sprite = 0x3E28,
                            .approach_sprite = 0x3E07,
                            .bolt_frames = 0x244E,
                            .prompt_text = 0x0C3A,
                            .down_text = 0x0C24,
                            .pause_text = 0x0C52,
                            .limits = 0x0056,
                            .cue_state = 0x0062,
                            .fade_first = 64,
                            .spawn_after = 8,
                            .cue_step = 6,
                            .theme = 6,
                            .approach_fade_level = 25,
                            .fade_resets = {190, 0},
                            .palette_kind = LoopPalette::kStorm,
                            .entry_speed = false,
                            .entry_marker = true,
                            .boss_early = true,
                            .approach_speed_up = false,
                            .midboss = true,
                            .approach_fades = true,
                            .screen_clear_wait = false,
                            .down_fades = false,
                            .continue_speed = false,
                            .continue_ply_init = true,
                            .pause_in_11 = false});

inline constexpr LoopCopy kLoopStg3 =
    stage_loop<addr::Stg3>({.locals = 14,
                            .load_dac = {},
                            .blackout = {},
                            .set_dac_color = addr::stg3::pal_set_dac_color,
                            .bg_draw = addr::stg3::bg_draw_stage3,
                            .randomize = addr::stg3::stg_randomize_positions,
                            .rand = {},
                            .enm_find_free = {},
                            .words = {.phase_ply = 0x0C04,
                                      .phase_boss = 0x0C04,
                                      .phase_timeline = 0x0C0E,
                                      .phase = 0,
                                      .phase_pause = 0,
                                      .frame_count = 0x0C02,
                                      .pad_on = 0x0C2C,
                                      .pacing = 0x0C56,
                                      .last_scan = 0x0C58,
                                      .prompt_scan = 0,
                                      .song = 0,
                                      .lives = 0,
                                      .ship_frame = 0,
                                      .bonus_pass = 0,
                                      .ship_x = 0,
                                      .ship_y = 0,
                                      .continues = 0,
                                      .start_lives = 0},
                            .rets = stage_returns(addr::stg3::stg_frame_loop.off, kEndRetsStg3),
                            .palette = far_via(0x0C0C, 0x243C),
                            .fade_step_reset = far_via(0x0C14, 0x28CA),
                            .fade_step_test = far_via(0x0C0A, 0x28CA),
                            .fade_word = far_at(addr::stg3::world, 0x28CA),
                            .scenery = far_via(0x0C54, 0x4006),
                            .cue_flag = far_via(0x0C08, 0x0000),
                            .cue_flag_start = far_via(0x0C08, 0x0000),
                            .cue_timer = far_at(addr::stg3::world, 0x4001),
                            .fade_red = far_at(addr::stg3::world, 0x3C7A),
                            .flyoff = far_at(addr::stg3::world, 0x2607),
                            .sweep_x = far_at(addr::stg3::world, 0x046A),
                            .approach_x = far_at(addr::stg3::world, 0x2930),
                            .playing = far_at(addr::stg3::world, 0x0E90),
                            .playing_prompt = far_at(addr::stg3::world, 0x0E90),
                            .approach_height = far_at(addr::stg3::world, 0x3D9B),
                            .stage_block = 0x142A,
                            .clear_sprite = 0x3FF6,
                            .continue_sprite = 0x3DBA,
                            .approach_sprite = 0x3D99,
                            .bolt_frames = 0,
                            .prompt_text = 0x0C2E,
                            .down_text = 0x0C16,
                            .pause_text = 0x0C4E,
                            .limits = 0x0056,
                            .cue_state = 0x0062,
                            .fade_first = 64,
                            .spawn_after = 8,
                            .cue_step = 6,
                            .theme = 7,
                            .approach_fade_level = 25,
                            .fade_resets = {190, 0},
                            .palette_kind = LoopPalette::kBlink,
                            .entry_speed = false,
                            .entry_marker = true,
                            .boss_early = true,
                            .approach_speed_up = false,
                            .midboss = true,
                            .approach_fades = true,
                            .screen_clear_wait = false,
                            .down_fades = false,
                            .continue_speed = true,
                            .continue_ply_init = true,
                            .pause_in_11 = false});

// Stage 4: no mid-stage boss, no palette timeline; where a variable has two
// segment words on record, the phase cases use the first of them.
inline constexpr LoopCopy kLoopStg4 = stage_loop<addr::Stg4>({.locals = 4,
                                                              .load_dac = {},
                                                              .blackout = {},
                                                              .set_dac_color = {},
                                                              .bg_draw = addr::stg4::bg_draw_stage4,
                                                              .randomize = {},
                                                              .rand = {},
                                                              .enm_find_free = {},
                                                              .words = {.phase_ply = 0x0CA8,
                                                                        .phase_boss = 0x0CA8,
                                                                        .phase_timeline = 0x0CA8,
                                                                        .phase = 0x0CA8,
                                                                        .phase_pause = 0x0CDA,
                                                                        .frame_count = 0x0CA6,
                                                                        .pad_on = 0x0CA2,
                                                                        .pacing = 0x0CE2,
                                                                        .last_scan = 0x0CE4,
                                                                        .prompt_scan = 0x0CD4,
                                                                        .song = 0x0CAE,
                                                                        .lives = 0x0CA6,
                                                                        .ship_frame = 0x0CA6,
                                                                        .bonus_pass = 0x0CA6,
                                                                        .ship_x = 0x0CA6,
                                                                        .ship_y = 0x0CA6,
                                                                        .continues = 0x0CA2,
                                                                        .start_lives = 0x0CA2},
                                                              .rets = kLoopRetsStg4,
                                                              .palette = {},
                                                              .fade_step_reset = {},
                                                              .fade_step_test = {},
                                                              .fade_word = {},
                                                              .scenery = {},
                                                              .cue_flag = far_via(0x0CAC, 0x0000),
                                                              .cue_flag_start = far_via(0x0CAC, 0x0000),
                                                              .cue_timer = far_via(0x0CAA, 0x3F7D),
                                                              .fade_red = {},
                                                              .flyoff = far_via(0x0CC0, 0x2583),
                                                              .sweep_x = far_via(0x0CBE, 0x046A),
                                                              .approach_x = far_via(0x0CD6, 0x28AC),
                                                              .playing = far_via(0x0CBC, 0x0E90),
                                                              .playing_prompt = far_via(0x0CC2, 0x0E90),
                                                              .approach_height = far_via(0x0CD8, 0x3D17),
                                                              .stage_block = 0x142A,
                                                              .clear_sprite = 0x3F72,
                                                              .continue_sprite = 0x3D36,
                                                              .approach_sprite = 0x3D15,
                                                              .bolt_frames = 0,
                                                              .prompt_text = 0x0CC4,
                                                              .down_text = 0x0CB0,
                                                              .pause_text = 0x0CDC,
                                                              .limits = 0x0056,
                                                              .cue_state = 0x0062,
                                                              .fade_first = 64,
                                                              .spawn_after = 8,
                                                              .cue_step = 6,
                                                              .theme = 8,
                                                              .approach_fade_level = 0,
                                                              .fade_resets = {0, 0},
                                                              .palette_kind = LoopPalette::kNone,
                                                              .entry_speed = false,
                                                              .entry_marker = true,
                                                              .boss_early = true,
                                                              .approach_speed_up = false,
                                                              .midboss = false,
                                                              .approach_fades = false,
                                                              .screen_clear_wait = false,
                                                              .down_fades = false,
                                                              .continue_speed = true,
                                                              .continue_ply_init = true,
                                                              .pause_in_11 = false});

// Stage 5: where a variable has two segment words on record, the prompt
// reads the first, the Esc test the second.
inline constexpr Stage5LoopCopy kLoopStg5{.seg = addr::stg5::stg_frame_loop.seg,
                                          .entry = addr::stg5::stg_frame_loop.off,
                                          .locals = 8,
                                          .world = addr::stg5::world,
                                          .fade_step = addr::stg5::pal_fade_step,
                                          .item_update = addr::stg5::item_update,
                                          .boss_update = addr::stg5::boss_update,
                                          .enm_update_all = addr::stg5::enm_update_all,
                                          .ply_update = addr::stg5::ply_update,
                                          .pshot_update = addr::stg5::pshot_update,
                                          .eshot_update = addr::stg5::eshot_update,
                                          .blast_update = addr::stg5::boss_blast_update,
                                          .mus_stop = addr::stg5::mus_stop,
                                          .mus_start_song = addr::stg5::mus_start_song,
                                          .boss_begin_phase = addr::stg5::boss_begin_phase,
                                          .bg_draw = addr::stg5::bg_draw_stage5,
                                          .rnd_draw = addr::stg5::rnd_draw_frame,
                                          .blit_sprite = addr::stg5::blit_sprite,
                                          .txt_draw_string = addr::stg5::txt_draw_string,
                                          .flash_step = addr::stg5::pal_flash_step,
                                          .chain_next = addr::stg5::prg_chain_next,
                                          .fade_blocking = addr::stg5::pal_fade_blocking,
                                          .fill_page = addr::stg5::gfx_fill_page,
                                          .flip_page = addr::stg5::blit_flip_page,
                                          .setup = addr::stg5::stg_setup,
                                          .ply_init = addr::stg5::ply_init,
                                          .pad = addr::stg5::ply_read_lpt_pad,
                                          .rets = {.fade_in = 0x0328,
                                                   .item = 0x0335,
                                                   .boss = 0x0373,
                                                   .enm = 0x0378,
                                                   .ply = 0x03A3,
                                                   .pshot = 0x03A8,
                                                   .eshot = 0x03AD,
                                                   .blast = 0x03B2,
                                                   .fade_stop = 0x044A,
                                                   .final_song = 0x045C,
                                                   .final_boss = 0x0465,
                                                   .form0 = 0x04B3,
                                                   .form1 = 0x04CC,
                                                   .bg = 0x053B,
                                                   .rnd = 0x0540,
                                                   .down_text = 0x0567,
                                                   .flash_low = 0x0625,
                                                   .flash_high = 0x0635,
                                                   .end_chain = 0x0651,
                                                   .prompt_blit = 0x066C,
                                                   .prompt_text = 0x069B,
                                                   .song_end_chain = 0x06BA,
                                                   .y_stop = 0x06D5,
                                                   .y_fade = 0x06DE,
                                                   .y_fill = 0x06EA,
                                                   .y_flip = 0x06F2,
                                                   .y_setup = 0x06F7,
                                                   .y_ply_init = 0x070A,
                                                   .n_chain = 0x0729,
                                                   .no_continue_chain = 0x074B,
                                                   .pause_text = 0x07C1,
                                                   .flip = 0x07C9,
                                                   .pad = 0x081E,
                                                   .esc_chain = 0x0857},
                                          .fade_flag = far_via(0x0AF6, 0x0000),
                                          .fade_level = far_via(0x0AF4, 0x2F1C),
                                          .song = far_via(0x0AF8, 0x2B5C),
                                          .playing_down = far_via(0x0B0A, 0x0E68),
                                          .playing_prompt = far_via(0x0B20, 0x0E68),
                                          .phase = far_via(0x0AF2, StageWorld<addr::Stg5>::phase),
                                          .frame_count = far_via(0x0AF0, 0x17B3),
                                          .ship_x = far_via(0x0AF0, 0x17B6),
                                          .fade_word = far_via(0x0B0C, 0x17F0),
                                          .pacing = far_via(0x0B2E, 0x17EF),
                                          .flyoff = far_via(0x0B0E, 0x1545),
                                          .boss_form = far_via(0x0AFA, 0x15C6),
                                          .boss_hp = far_via(0x0AFC, 0x15D2),
                                          .boss_flash = far_via(0x0AFA, 0x15C5),
                                          .continues = far_via(0x0AEC, 0x15A8),
                                          .pad_on = far_via(0x0AEC, 0x15AA),
                                          .prompt_scan = far_via(0x0B22, 0x1544),
                                          .last_scan = far_via(0x0B30, 0x1544),
                                          .continue_sprite = 0x2CD5,
                                          .prompt_text = 0x0B10,
                                          .down_text = 0x0AFE,
                                          .pause_text = 0x0B28,
                                          .loop_id = code_addr(addr::stg5::stg_frame_loop)};

}  // namespace stg
