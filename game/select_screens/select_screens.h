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
#include "core/programs/runtime.h"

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

    const CrtEntries& crt;  // the program's C runtime: _fmemmove, _fstrcpy, _aFlmul, sprintf
    FarAddr draw_string, start_song, copy_page, flip, fade, toggle_page, read_line, chain_next;
};

void sel_info_screen(CpuRegs* r, const InfoCopy& k);

// The options screen: its places, callees and return offsets (in its code
// segment).
struct OptionsCopy {
    uint16_t seg, entry;
    uint16_t w_page;  // the blitter's record, for the draw page's paragraph
    uint16_t w_scan, w_record, w_pacing, w_song_start, w_loop_start, w_playing, w_song_row, w_loop_silent;
    uint16_t scan, record, pacing, song, loop, playing;  // offsets in the far data

    // The text tables' rows: string, its bytes with the zero, the frame
    // offset of the row (BP-d), the row's length, and the return offsets
    // of the copy and of the fill (0: none).
    struct TableRow {
        uint16_t string, bytes, bp_d, length, ret_copy, ret_fill;
    };
    TableRow rows[19];
    struct Label {
        uint16_t y, string, ret;
    };
    Label labels[4];

    const CrtEntries& crt;  // the program's C runtime: _fmemcpy, the second _fmemset
    FarAddr wait_retrace, copy_page, draw_string, flip, fade, start_song, stop;
    uint16_t ret_retrace_first, ret_retrace, ret_copy_page, ret_strings[7], ret_flip, ret_fade_in, ret_fade_out,
        ret_start_song, ret_stop_silent, ret_stop_end;
};

void sel_select_loop(CpuRegs* r, const OptionsCopy& k);

}  // namespace selscreens

extern const selscreens::InfoCopy kInfoSel;
extern const selscreens::OptionsCopy kOptionsSel;
