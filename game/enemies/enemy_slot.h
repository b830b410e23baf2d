// The enemy record and the enemy type row.
//
// Each stage keeps 16 enemy records in its world segment, right after the
// 32 enemy-shot records. Stage 1's records are 19 bytes long; stages 2 to 5
// use 20 bytes. Stage 2 to 4 records have one byte more before `type` (stage
// 2 counts frames in it, stages 3 and 4 leave it alone), which moves every
// later field by one; stage 5 keeps `type` and `frame` where stage 1 has them
// and puts the byte of the last boss fire signal acted on in their wake.
//
// A record is free while `hp` is 0 or negative, a falling wreck at exactly
// 1200, alive at any other positive value. Only the spawn writes the other
// fields: a new occupant finds the old values in every field its spawn
// leaves alone.
#pragma once

#include <cstdint>

#include "core/field.h"

struct EnemySlot : Fields<EnemySlot> {
    static constexpr s16 hp{0x00};
    static constexpr u8 state{0x02};  // per-pattern state: a direction 0..15, a phase, a timer or an index
    static constexpr u8 aux{0x03};    // second per-pattern byte: a sense flag, a direction, a line

    static constexpr int16_t kWreck = 1200;

    // The fields whose place depends on the stage. A field a layout lacks is
    // marked by its `has_` flag.
    struct Layout {
        uint16_t size;
        bool has_tick;
        u8 tick;   // stage 2: counted by the per-frame routine
        u8 type;   // the spawn's type argument, all 8 bits
        u8 frame;  // sprite frame number
        bool has_seen_signal;
        u8 seen_signal;  // stage 5: the last boss fire signal acted on
        u8 hit_flash;    // silhouette colour for the next drawing, then cleared
        bool has_shot_kind;
        u8 shot_kind;  // kind of shot the enemy fires, from its type row
        u8 age;        // frames since the spawn, wrapping at 256
        u16 pattern;   // behaviour: low 5 bits the pattern; stages 3 and 4 keep the item in bits 5 up
        s16 x, y;      // centre, pixels
        s16 vx, vy;    // per frame, pixels
    };
    static constexpr Layout kStage1{.size = 19,
                                    .has_tick = false,
                                    .tick = u8{0},
                                    .type = u8{0x04},
                                    .frame = u8{0x05},
                                    .has_seen_signal = false,
                                    .seen_signal = u8{0},
                                    .hit_flash = u8{0x06},
                                    .has_shot_kind = true,
                                    .shot_kind = u8{0x07},
                                    .age = u8{0x08},
                                    .pattern = u16{0x09},
                                    .x = s16{0x0B},
                                    .y = s16{0x0D},
                                    .vx = s16{0x0F},
                                    .vy = s16{0x11}};
    static constexpr Layout kStage2to4{.size = 20,
                                       .has_tick = true,
                                       .tick = u8{0x04},
                                       .type = u8{0x05},
                                       .frame = u8{0x06},
                                       .has_seen_signal = false,
                                       .seen_signal = u8{0},
                                       .hit_flash = u8{0x07},
                                       .has_shot_kind = true,
                                       .shot_kind = u8{0x08},
                                       .age = u8{0x09},
                                       .pattern = u16{0x0A},
                                       .x = s16{0x0C},
                                       .y = s16{0x0E},
                                       .vx = s16{0x10},
                                       .vy = s16{0x12}};
    static constexpr Layout kStage5{.size = 20,
                                    .has_tick = false,
                                    .tick = u8{0},
                                    .type = u8{0x04},
                                    .frame = u8{0x05},
                                    .has_seen_signal = true,
                                    .seen_signal = u8{0x06},
                                    .hit_flash = u8{0x07},
                                    .has_shot_kind = false,
                                    .shot_kind = u8{0},
                                    .age = u8{0x09},
                                    .pattern = u16{0x0A},
                                    .x = s16{0x0C},
                                    .y = s16{0x0E},
                                    .vx = s16{0x10},
                                    .vy = s16{0x12}};
};

// One row of a stage's enemy type table in the data group, indexed by type.
struct EnemyTypeRow : Fields<EnemyTypeRow> {
    static constexpr uint16_t kSize = 6;
    static constexpr u16 first_frame{0x00};  // first frame of the animation; its low byte is the spawn frame
    static constexpr s16 hit_points{0x02};   // `hp` at the spawn
    static constexpr u8 shot_kind{0x04};
    static constexpr u8 frame_count{0x05};  // first_frame + frame_count is the wreck frame
};

// Record i of a stage's enemy table at seg:start.
inline RecordRef<EnemySlot> enemy_at(uint16_t seg, uint16_t start, const EnemySlot::Layout& layout, uint16_t i) {
    return RecordRef<EnemySlot>(seg, static_cast<uint16_t>(start + i * layout.size));
}
