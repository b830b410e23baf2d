// Each program's backgrounds and copies of the sine, with their records.
#include "game/stage_background/stage_background.h"

#include "core/routine.h"

// The scroll and wave variables lie in the data group itself, reached
// through data-group words that hold its own paragraph; stage 3's shake and
// stage 4's frame counter lie in the world segment.
const BgStage1 kBgStage1{
    .screen = {.seg = 0x0383, .entry = 0x003C, .map_mask = 0x0986, .write_mode = 0x0969, .copy_rect = 0x09C3},
    .scroll_pos = {{0x0D00}, 0x0044},
};

const BgStage2 kBgStage2{
    .screen = {.seg = 0x03BF, .entry = 0x0047, .map_mask = 0x0A1B, .write_mode = 0x09FE, .copy_rect = 0x0A58},
    .scroll_pos = {{0x0D46}, 0x0044},
};

const BgStage3 kBgStage3{
    .screen = {.seg = 0x03AC, .entry = 0x0043, .map_mask = 0x0B1A, .write_mode = 0x0AFD, .copy_rect = 0x0B57},
    .scroll_pos = {{0x0D44}, 0x0044},
    .shake_rows = {{0x0D42}, 0x268E},
};

const BgStage4 kBgStage4{
    .screen = {.seg = 0x037D, .entry = 0x003F, .map_mask = 0x0C9D, .write_mode = 0x0C80, .copy_rect = 0x0CDA},
    .scroll_pos = {{0x0DCA}, 0x0044},
    .spawn_column = {{0x0DCE}, 0x0042},
    .frame_counter = {{0x0DCC}, 0x2809},
    .fmemset = {0x10B8, 0x3324},
    .dir_to_velocity = {0x0560, 0x26B3},
};

const BgStage5 kBgStage5{
    .screen = {.seg = 0x0360, .entry = 0x003F, .map_mask = 0, .write_mode = 0, .copy_rect = 0x0AAB},
    .wave_phase = {{0x0C06}, 0x0054},
    .scroll_pos = {{0x0C08}, 0x0055},
    .sin_scaled = {0x0BE1, 0x000A},
};

const BgEnding kBgEnding{
    .screen = {.seg = 0x0359, .entry = 0x080A, .map_mask = 0, .write_mode = 0, .copy_rect = 0x0717},
    .fill_page = 0x0525,
    .wave_phase = {{0x1884}, 0x0044},
    .sin_scaled = {0x075F, 0x0004},
};

const SinCopy kSinStg4{.table = 0x01BC, .folds_in_place = false};
const SinCopy kSinStg5{.table = 0x0190, .folds_in_place = false};
const SinCopy kSinEpilog{.table = 0x0DBE, .folds_in_place = true};

QX_ROUTINE(stg1, 0383, 003C) { bg_draw_stage1(r, kBgStage1); }
QX_ROUTINE(stg2, 03BF, 0047) { bg_draw_stage2(r, kBgStage2); }
QX_ROUTINE(stg3, 03AC, 0043) { bg_draw_stage3(r, kBgStage3); }
QX_ROUTINE(stg4, 037D, 003F) { bg_draw_stage4(r, kBgStage4); }
QX_ROUTINE(stg4, 0C7E, 0F74) { bg_sin_scaled(r, kSinStg4); }
QX_ROUTINE(stg5, 0360, 003F) { bg_draw_stage5(r, kBgStage5); }
QX_ROUTINE(stg5, 0BE1, 000A) { bg_sin_scaled(r, kSinStg5); }
QX_ROUTINE(epilog, 0359, 080A) { bg_draw_ending(r, kBgEnding); }
QX_ROUTINE(epilog, 075F, 0004) { bg_sin_scaled(r, kSinEpilog); }
