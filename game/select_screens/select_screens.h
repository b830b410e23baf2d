// The select program's high-score screen: it enters the score of the game
// just played into the table of the five best, shows the table with a
// song, takes the player's name for a new entry, and leaves for the next
// program when a key goes down or the song ends.
//
//   QX_ROUTINE(sel, 06C5, 0C3C) { sel_info_screen(r, kInfoSel); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"

namespace selscreens {

struct InfoCopy {
    uint16_t seg, entry;  // load-relative code segment and entry offset
    uint16_t far_data;    // load-relative paragraph of the program's far data

    // Data-group words holding the segments of: the table's scores, the
    // state record, the draw page's paragraph, clip top and clip end row,
    // the song number, the loop flag, the playing flag, the InputWord and
    // the pacing flag.
    uint16_t w_scores, w_record, w_page, w_clip_top, w_clip_bottom, w_song, w_loop, w_playing, w_input, w_pacing;
    // Offsets in the far data.
    uint16_t table, record, song, loop, playing, input, pacing;
    // Data-group strings: the row labels for 1, 3 and other lives, the
    // table's row format and the row format after the name entry.
    uint16_t label_one, label_three, label_other, row_format, name_format;

    uint16_t crt_seg, fmemmove, fstrcpy, lmul, sprintf;
    FarAddr draw_string, start_song, copy_page, flip, fade, toggle_page, read_line, chain_next;
};

void sel_info_screen(CpuRegs* r, const InfoCopy& k);

}  // namespace selscreens

extern const selscreens::InfoCopy kInfoSel;
