// The intro's and the ending's copies of the story routines: what differs
// between them, as the two program images have it.
#pragma once

#include "game/story/steps.h"
#include "game/story/story.h"

namespace story {

inline constexpr MainCopy kMainProlog{
    .seg = 0x0000, .entry = 0x0000, .locals = 2,
    .exit = {0x09B0, 0x01DB}, .load_state = {0x0000, 0x2658}, .mpu_init = {0x027C, 0x000C},
    .sbd_midi_init = {0x0672, 0x0000}, .vfx_init = {0x026C, 0x0008}, .init = {0x0000, 0x197E},
    .ctv_stop = {0x0C96, 0x0413}, .dos_close = {0x09B0, 0x2BE4}, .chain_next = {0x0000, 0x18BB},
    .rets = {.exit = 0x0027, .load_state = 0x002F, .sbd_midi_init = 0x006D, .mpu_init = 0x0075,
             .vfx_init = 0x008D, .init = 0x0092, .ctv_stop = 0x011A, .dos_close = 0x0128,
             .chain_next = 0x013A},
    .record = far_via(0x1206, 0x1312), .handle = far_via(0x120A, 0x26BA), .voice_status = 0x0E90,
    .ending = false,
    .opening = {0x0000, 0x19BA}, .script = {0x0000, 0x0140}, .fade = {0x045E, 0x00BC},
    .fill = {0x045E, 0x04F8}, .mus_stop = {0x0293, 0x046F}, .title = {0x0000, 0x1C23},
    .intro = {.opening = 0x00AC, .script = 0x00B1, .fade = 0x00BA, .fill = 0x00C6, .mus_stop = 0x0102,
              .title = 0x0130, .title_mus_stop = 0x0135},
    .attenuation = far_via(0x1208, 0x2744), .fade_flag = 0x0043,
    .ending_script = {0, 0}, .ret_ending_script = 0,
};

inline constexpr MainCopy kMainEpilog{
    .seg = 0x0000, .entry = 0x0000, .locals = 0,
    .exit = {0x085B, 0x01E1}, .load_state = {0x0000, 0x17C4}, .mpu_init = {0x019F, 0x0004},
    .sbd_midi_init = {0x0462, 0x0000}, .vfx_init = {0x018F, 0x0000}, .init = {0x0000, 0x1788},
    .ctv_stop = {0x0B4C, 0x0417}, .dos_close = {0x085B, 0x2C98}, .chain_next = {0x0000, 0x16BD},
    .rets = {.exit = 0x0027, .load_state = 0x002F, .sbd_midi_init = 0x006D, .mpu_init = 0x0075,
             .vfx_init = 0x008D, .init = 0x0092, .ctv_stop = 0x00B9, .dos_close = 0x00C7,
             .chain_next = 0x00CF},
    .record = far_via(0x171C, 0x108A), .handle = far_via(0x171E, 0x2438), .voice_status = 0x139E,
    .ending = true,
    .opening = {0, 0}, .script = {0, 0}, .fade = {0, 0}, .fill = {0, 0}, .mus_stop = {0, 0},
    .title = {0, 0}, .intro = {.opening = 0, .script = 0, .fade = 0, .fill = 0, .mus_stop = 0, .title = 0, .title_mus_stop = 0},
    .attenuation = far_via(0, 0), .fade_flag = 0,
    .ending_script = {0x0000, 0x00D5}, .ret_ending_script = 0x0097,
};

// The ending's credits dissolve; its loop is traced by its entry offset.
inline constexpr DissolveCopy kDissolveEpilog{
    .seg = 0x0000, .entry = 0x1834, .phase = 0x0044,
    .picture = far_via(0x17DC, 0x0FCE), .canvas = far_via(0x17DE, 0x10CE),
};

// The intro's services and fixed variables for the story steps; its loops
// are traced by the entry offset of the routine they are in.
constexpr StepsCopy steps_prolog(uint16_t entry) {
    return StepsCopy{
        .seg = 0x0000, .far_para = 0x0F3B, .pictures = 0x0FD8, .pacing = 0x0042, .voice_status = 0x0E90,
        .text_mode = true, .loop_id = code_addr(0x0000, entry),
        .fade = {0x045E, 0x00BC}, .read_palette = {0x045E, 0x0700}, .fill = {0x045E, 0x04F8},
        .flip = {0x0E50, 0x0B92}, .wait_ticks = {0x040A, 0x04BB}, .wait_vretrace = {0x045E, 0x06DB},
        .copy_background = {0x0E50, 0x0BBE},
        .free_buffers = {0x0000, 0x184C}, .load_pictures = {0x05A3, 0x03EB}, .load_music = {0x0293, 0x158F},
        .start_song = {0x0293, 0x0030},
        .play_file = {0x026C, 0x00A3}, .ctv_stop = {0x0C96, 0x0413}, .dos_close = {0x09B0, 0x2BE4},
        .sprintf = {0x09B0, 0x1DD0}, .draw_string = {0x05A3, 0x06BC}, .load_dac_range = {0x045E, 0x000C},
        .sprite = {0x0E50, 0x003B}, .image = {0x0E50, 0x0385}, .image_transparent = {0x0E50, 0x0E0F},
    };
}
inline constexpr StepsCopy kStepsOpening = steps_prolog(0x19BA);
inline constexpr StepsCopy kStepsTitle = steps_prolog(0x1C23);
inline constexpr StepsCopy kStepsScript = steps_prolog(0x0140);

// The intro script's frame words of its narrated passages.
inline constexpr PassageLocals kIntroPassageAt{
    .saved_page = 2, .clip_no = 4, .clip_name = 18, .line_slot = 20, .idle = 24, .scroll_delay = 26,
    .scroll_y = 30, .visible = 34};

// The intro's first narrated passage: lines 0-7 under picture 39, or clips 1-3.
inline constexpr Passage kIntroPassage1{
    .first_clip = 0x1216, .format = 0x1224, .last = 3, .gap = 18,
    .lines = 0x0044, .first_line = 0, .line_count = 8, .advance_limit = 11,
    .x = 32, .base_y = 140, .spacing = 31, .colour = 1, .scroll_delay = 30, .top = 76, .bottom = 138,
    .voice = far_via(0x1206, 0x1313), .handle = far_via(0x120A, 0x26BA), .handle_end = far_via(0x1230, 0x26BA),
    .input_clear = far_via(0x121E, 0x1336), .input_test = far_via(0x121E, 0x1336),
    .scan = far_via(0x122E, 0x1311),
    .clip_top = far_via(0x1220, 0x0018), .clip_bottom = far_via(0x1222, 0x001A),
    .clip_top_end = far_via(0x1220, 0x0018), .clip_bottom_end = far_via(0x1222, 0x001A),
    .rets = {.start_clip = 0x0247, .close = 0x02B4, .sprintf = 0x02DC, .play = 0x02F3, .vretrace = 0x0355,
             .copy_background = 0x035A, .text = 0x03BC, .flip = 0x03D5, .ctv_stop = 0x050B,
             .close_end = 0x0519},
};

// The second: lines 8-16 under picture 40, or clips 4-6; the text moves from
// the first pass.
inline constexpr Passage kIntroPassage2{
    .first_clip = 0x1236, .format = 0x1242, .last = 6, .gap = 18,
    .lines = 0x0044, .first_line = 8, .line_count = 9, .advance_limit = 12,
    .x = 32, .base_y = 140, .spacing = 31, .colour = 255, .scroll_delay = 0, .top = 76, .bottom = 138,
    .voice = far_via(0x1206, 0x1313), .handle = far_via(0x1230, 0x26BA), .handle_end = far_via(0x1230, 0x26BA),
    .input_clear = far_via(0x123E, 0x1336), .input_test = far_via(0x123E, 0x1336),
    .scan = far_via(0x122E, 0x1311),
    .clip_top = far_via(0x1240, 0x0018), .clip_bottom = far_via(0x1222, 0x001A),
    .clip_top_end = far_via(0x1240, 0x0018), .clip_bottom_end = far_via(0x1222, 0x001A),
    .rets = {.start_clip = 0x05E0, .close = 0x0652, .sprintf = 0x067A, .play = 0x0691, .vretrace = 0x06E1,
             .copy_background = 0x06E6, .text = 0x079E, .flip = 0x07B7, .ctv_stop = 0x083F,
             .close_end = 0x084D},
};
// Its flicker of pictures 41 and 42 into the blink word.
inline constexpr Flicker kIntroFlicker{
    .rand = {0x09B0, 0x20EE}, .image = {0x0E50, 0x0D89}, .result_at = 22,
    .a = 41, .ax = 70, .ay = 15, .b = 42, .bx = 80, .by = 18,
    .ret_rand = 0x06EB, .ret_a = 0x0715, .ret_b = 0x0739,
};

// The third: lines 17-64 under picture 0, or clips 7-24. Its clip number
// stays in its frame word; SI is the first palette entry fading in, kept in
// its own word while SI walks the lines.
inline constexpr Passage kIntroPassage3{
    .first_clip = 0x1250, .format = 0x125E, .last = 24, .gap = 18,
    .lines = 0x0276, .first_line = 0, .line_count = 48, .advance_limit = 51,
    .x = 32, .base_y = 140, .spacing = 31, .colour = 255, .scroll_delay = 0, .top = 76, .bottom = 138,
    .voice = far_via(0x1206, 0x1313), .handle = far_via(0x1230, 0x26BA), .handle_end = far_via(0x126E, 0x26BA),
    .input_clear = far_via(0x1258, 0x1336), .input_test = far_via(0x126A, 0x1336),
    .scan = far_via(0x122E, 0x1311),
    .clip_top = far_via(0x125A, 0x0018), .clip_bottom = far_via(0x125C, 0x001A),
    .clip_top_end = far_via(0x126C, 0x0018), .clip_bottom_end = far_via(0x125C, 0x001A),
    .rets = {.start_clip = 0x090E, .close = 0x0980, .sprintf = 0x09AB, .play = 0x09C3, .vretrace = 0x0AD8,
             .copy_background = 0x0ADD, .text = 0x0B3F, .flip = 0x0B58, .ctv_stop = 0x0BE1,
             .close_end = 0x0BEF},
};
// Its frame words: what the passage steps park in the clip number's word is
// the palette range's first entry.
inline constexpr PassageLocals kIntroPassage3At{
    .saved_page = 2, .clip_no = 28, .clip_name = 18, .line_slot = 20, .idle = 24, .scroll_delay = 26,
    .scroll_y = 30, .visible = 34};

// The ending's services and fixed variables for the story steps; its loops
// are traced by the script's entry offset.
inline constexpr StepsCopy kStepsEpilog{
    .seg = 0x0000, .far_para = 0x0DF1, .pictures = 0x0FA2, .pacing = 0x0042, .voice_status = 0x139E,
    .text_mode = false, .loop_id = code_addr(0x0000, 0x00D5),
    .fade = {0x0359, 0x00BF}, .read_palette = {0x0359, 0x066D}, .fill = {0x0359, 0x0525},
    .flip = {0x0D06, 0x0B92}, .wait_ticks = {0x0337, 0x019C}, .wait_vretrace = {0x0359, 0x0648},
    .copy_background = {0x0D06, 0x0BBE},
    .free_buffers = {0x0000, 0x1621}, .load_pictures = {0x06A8, 0x02F4}, .load_music = {0x01B2, 0x1663},
    .start_song = {0x01B2, 0x0085},
    .play_file = {0x018F, 0x009B}, .ctv_stop = {0x0B4C, 0x0417}, .dos_close = {0x085B, 0x2C98},
    .sprintf = {0x085B, 0x1ECC}, .draw_string = {0x06A8, 0x05DB}, .load_dac_range = {0x0359, 0x000A},
    .sprite = {0x0D06, 0x003B}, .image = {0x0D06, 0x0385}, .image_transparent = {0x0D06, 0x0E0F},
};

}  // namespace story
