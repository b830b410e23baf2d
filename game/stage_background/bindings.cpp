// Each program's backgrounds and copies of the sine, with their records.
#include "game/stage_background/stage_background.h"

#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/bind.h"
#include "core/programs/runtime.h"

// The scroll and wave variables lie in the data group itself, reached
// through data-group words that hold its own paragraph; stage 3's shake and
// stage 4's frame counter lie in the world segment.
const BgStage1 kBgStage1{
    .screen = {.seg = addr::stg1::bg_draw_stage1.seg,
               .entry = addr::stg1::bg_draw_stage1.off,
               .map_mask = 0x0986,
               .write_mode = 0x0969,
               .copy_rect = 0x09C3},
    .scroll_pos = {{0x0D00}, 0x0044},
};

const BgStage2 kBgStage2{
    .screen = {.seg = addr::stg2::bg_draw_stage2.seg,
               .entry = addr::stg2::bg_draw_stage2.off,
               .map_mask = 0x0A1B,
               .write_mode = 0x09FE,
               .copy_rect = 0x0A58},
    .scroll_pos = {{0x0D46}, 0x0044},
};

const BgStage3 kBgStage3{
    .screen = {.seg = addr::stg3::bg_draw_stage3.seg,
               .entry = addr::stg3::bg_draw_stage3.off,
               .map_mask = 0x0B1A,
               .write_mode = 0x0AFD,
               .copy_rect = 0x0B57},
    .scroll_pos = {{0x0D44}, 0x0044},
    .shake_rows = {{0x0D42}, 0x268E},
};

const BgStage4 kBgStage4{
    .screen = {.seg = addr::stg4::bg_draw_stage4.seg,
               .entry = addr::stg4::bg_draw_stage4.off,
               .map_mask = 0x0C9D,
               .write_mode = 0x0C80,
               .copy_rect = 0x0CDA},
    .scroll_pos = {{0x0DCA}, 0x0044},
    .spawn_column = {{0x0DCE}, 0x0042},
    .frame_counter = {{0x0DCC}, 0x2809},
    .fmemset = addr::stg4::crt::fmemset2,
    .dir_to_velocity = addr::stg4::dir_to_velocity,
};

const BgStage5 kBgStage5{
    .screen = {.seg = addr::stg5::bg_draw_stage5.seg,
               .entry = addr::stg5::bg_draw_stage5.off,
               .map_mask = 0,
               .write_mode = 0,
               .copy_rect = 0x0AAB},
    .wave_phase = {{0x0C06}, 0x0054},
    .scroll_pos = {{0x0C08}, 0x0055},
    .sin_scaled = addr::stg5::bg_sin_scaled,
};

const BgEnding kBgEnding{
    .screen = {.seg = addr::epilog::bg_draw_ending.seg,
               .entry = addr::epilog::bg_draw_ending.off,
               .map_mask = 0,
               .write_mode = 0,
               .copy_rect = 0x0717},
    .fill_page = 0x0525,
    .wave_phase = {{0x1884}, 0x0044},
    .sin_scaled = addr::epilog::bg_sin_scaled,
};

const SinCopy kSinStg4{.table = 0x01BC, .folds_in_place = false};
const SinCopy kSinStg5{.table = 0x0190, .folds_in_place = false};
const SinCopy kSinEpilog{.table = 0x0DBE, .folds_in_place = true};

// The bindings of the rows whose component is stage_background.
#define QX_COPIES_stage_background QX_COPIES_HERE
#include "core/programs/copies.h"

const SinCopy* bg_sin_copy(FarAddr at) {
#define QX_TABLE_bg_sin_scaled QX_TABLE_HERE
    static constexpr RoutineRecord<SinCopy> kCopies[] = {
#include "core/programs/copy_table.h"
    };
#undef QX_TABLE_bg_sin_scaled
    return record_of(far_lookup(seg_rel(at.seg), at.off), kCopies);
}
