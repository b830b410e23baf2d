// Each stage program's copy of the bonus module: its data places, its
// data-group words and its callees, in the record to which every routine's
// row binds it.
//
// The loops of the five routines have no poll sites of their own on
// record; they poll with their routine's entry address. bonus_read_input
// and bonus_select_item push their entry offset as the return offset of
// every far call they make.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/bonus/bonus.h"
#include "game/stage_loop/stage_world.h"

using bonus::BonusCopy;

namespace {

template <class P>
constexpr BonusCopy bonus_copy(const char* program, const bonus::BonusAt& a) {
    using W = StageWorld<P>;
    const auto word = [&a](uint16_t distance) { return static_cast<uint16_t>(a.run_words + distance); };
    return {a,
            {.program = program,
             .seg = P::bonus_run.seg,
             .run_off = P::bonus_run.off,
             .select_off = P::bonus_select_item.off,
             .read_off = P::bonus_read_input.off,
             .message_off = P::bonus_message_loop.off,
             .roll_off = P::bonus_chance_roll.off,
             .world = P::world,
             .blit = P::blit_flip_page.seg,
             .player_hand = static_cast<uint16_t>(a.opponent_hand + 1),
             .prize_left = static_cast<uint16_t>(a.opponent_hand + 2),
             .prize_code = static_cast<uint16_t>(a.opponent_hand + 0x0C),
             .win_odds = 0x0042,
             .frames = W::frame_table_b,
             .block = W::player,
             .phase = W::phase,
             .song = W::song,
             .record = W::state_record,
             .input = W::input,
             .last_scan = W::last_scan,
             .rd_passes = word(0x16),
             .rd_border = word(0x24),
             .rd_record = word(0x26),
             .rd_dirs = word(0x28),
             .rd_buttons = word(0x2A),
             .rd_input = word(0x2C),
             .rd_scan = word(0x2E),
             .sel_input = word(0x1A),
             .sel_pacing = word(0x1C),
             .sel_scan = word(0x1E),
             .sel_owned = word(0x22),
             .sel_page = word(0x00),
             .sel_tint = word(0x20),
             .msg_input = word(0x2C),
             .msg_pacing = word(0x30),
             .roll_odds = word(0x32),
             .crt = P::crt_entries,
             .pal_fade = P::pal_fade_blocking,
             .gfx_fill = P::gfx_fill_page,
             .gfx_vretrace = P::gfx_wait_vretrace,
             .pal_read = P::pal_read_record,
             .chain_next = P::prg_chain_next,
             .mus_start = P::mus_start_song,
             .tmr_wait = P::tmr_wait_ticks,
             .sfx_note = P::seq_sfx_note}};
}

}  // namespace

const BonusCopy kBonusStg1 = bonus_copy<addr::Stg1>("stg1", {.opponent_hand = 0x019E,
                                                             .owned = 0x3C90,
                                                             .border_anim = 0x240C,
                                                             .pad_dirs = 0x28A0,
                                                             .pad_buttons = 0x3C4D,
                                                             .playing = 0x0E58,
                                                             .run_words = 0x0ED4});
const BonusCopy kBonusStg2 = bonus_copy<addr::Stg2>("stg2", {.opponent_hand = 0x01B0,
                                                             .owned = 0x3D2C,
                                                             .border_anim = 0x2444,
                                                             .pad_dirs = 0x293C,
                                                             .pad_buttons = 0x3CE9,
                                                             .playing = 0x0E90,
                                                             .run_words = 0x0F2A});
const BonusCopy kBonusStg3 = bonus_copy<addr::Stg3>("stg3", {.opponent_hand = 0x01B0,
                                                             .owned = 0x3CBE,
                                                             .border_anim = 0x2444,
                                                             .pad_dirs = 0x28CE,
                                                             .pad_buttons = 0x3C7B,
                                                             .playing = 0x0E90,
                                                             .run_words = 0x0F12});
const BonusCopy kBonusStg4 = bonus_copy<addr::Stg4>("stg4", {.opponent_hand = 0x019E,
                                                             .owned = 0x3C3A,
                                                             .border_anim = 0x2444,
                                                             .pad_dirs = 0x284A,
                                                             .pad_buttons = 0x3BF7,
                                                             .playing = 0x0E90,
                                                             .run_words = 0x0F96});

// The bindings of the rows whose component is bonus.
#define QX_COPIES_bonus QX_COPIES_HERE
#include "core/programs/copies.h"
