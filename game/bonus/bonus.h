// The between-stage bonus screen of stage programs 1 to 4: a three-hand
// game against the computer whose won turns each let the player pick one of
// nine prizes, and whose lost turns each cost one bonus pass.
//
// Five routines, each one family over the register record and the
// program's copy record:
//
//   bonus_run            the screen: set-up, intro, turns, prizes, exit
//   bonus_read_input     the per-frame overlay and the parallel-port pad
//   bonus_select_item    the prize pick after a won turn
//   bonus_message_loop   the countdown and the player's hand
//   bonus_chance_roll    the roll and the spin of the opponent's hand
//
//   QX_ROUTINE(stg2, 0D5E, 000C) { bonus_run(r, kBonusStg2); }
//
// Every far variable is reached through a data-group word of its own that
// holds its segment, read afresh at each access; far pointers to sprite
// frames carry the world paragraph as a constant.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/blit/blit.h"
#include "game/keyboard/input.h"
#include "game/stage_loop/stage_world.h"

namespace bonus {

// The data-group words of bonus_run, word k at run_words + 2k: the page
// paragraph, the phase byte, the clip top, the clip bottom, the ship block
// (holdings read at entry), the held marks, frame 7's size, the border
// frames, the song number, the pacing flag, the playing flag, the ship
// block (turn loop), the state record, the InputWord.
enum RunWord : uint16_t {
    kWPage,
    kWPhase,
    kWClipTop,
    kWClipBottom,
    kWBlockEntry,
    kWOwned,
    kWBigFrame,
    kWBorder,
    kWSong,
    kWPacing,
    kWPlaying,
    kWBlock,
    kWRecord,
    kWInput,
    kRunWords
};

// What a copy holds of its own: the first of the hand and prize bytes in the
// data group (the opponent's hand, the player's, the nine prizes left, the
// prize codes), the world offsets of the bonus screen's own variables and the
// first of bonus_run's data-group words, which the other routines' words
// follow.
struct BonusAt {
    uint16_t opponent_hand;
    // Offsets in the world segment.
    uint16_t owned, border_anim, pad_dirs, pad_buttons;
    uint16_t playing;    // the music driver's playing flag, in the segment of word kWPlaying
    uint16_t run_words;  // first of bonus_run's fourteen words
};

// What a copy takes from its program's names and the stage's world
// variables, and what follows from its own values.
struct BonusDerived {
    const char* program;
    uint16_t seg;  // load-relative code segment of the module
    uint16_t run_off, select_off, read_off, message_off, roll_off;
    uint16_t world;  // load-relative paragraph of the stage's far data
    uint16_t blit;   // load-relative paragraph of the blitter module

    // Data-group bytes and words.
    uint16_t player_hand, prize_left, prize_code, win_odds;

    // Offsets in the world segment.
    uint16_t frames, block, phase, song, record, input, last_scan;

    // bonus_read_input's words.
    uint16_t rd_passes, rd_border, rd_record, rd_dirs, rd_buttons, rd_input, rd_scan;
    // bonus_select_item's words.
    uint16_t sel_input, sel_pacing, sel_scan, sel_owned, sel_page, sel_tint;
    // bonus_message_loop's words.
    uint16_t msg_input, msg_pacing;
    // bonus_chance_roll's word for the odds.
    uint16_t roll_odds;

    const CrtEntries& crt;  // the program's C runtime
    FarAddr pal_fade, gfx_fill, gfx_vretrace, pal_read, chain_next, mus_start, tmr_wait, sfx_note;
};

struct BonusCopy : BonusAt, BonusDerived {};

// What bonus_select_item returns when no slot is open: nothing was drawn
// or changed, and no prize is applied.
inline constexpr uint16_t kNoSlot = 200;

inline constexpr int kSlots = 9;

void bonus_run(CpuRegs* r, const BonusCopy& k);
void bonus_read_input(CpuRegs* r, const BonusCopy& k);
void bonus_select_item(CpuRegs* r, const BonusCopy& k);
void bonus_message_loop(CpuRegs* r, const BonusCopy& k);
void bonus_chance_roll(CpuRegs* r, const BonusCopy& k);

}  // namespace bonus

extern const bonus::BonusCopy kBonusStg1, kBonusStg2, kBonusStg3, kBonusStg4;
