// The shot record: one record type for a stage's three shot tables (32
// enemy shots, 8 special shots, 23 player shots), in two layouts. Stages 1
// and 5 use 19-byte records, stages 2 to 4 20-byte records; the two differ
// in `aux`, a byte after `kind` in the short layout and a word before
// `frame` in the long one, and every field behind it moves accordingly.
//
// A record is free exactly when `state` is 0.
#pragma once

#include <cstdint>

#include "core/field.h"

struct ShotSlot : Fields<ShotSlot> {
    static constexpr s16 state{0x00};   // 0 free; 1..1199 live; 1200 and above: impact
    static constexpr s16 target{0x02};  // special shots: per-kind parameter; enemy shots: 0

    // The fields whose place depends on the record size.
    struct Layout {
        uint16_t size;
        bool aux_is_word;
        u8 aux8;    // the short layout's aux (unused in the long one)
        s16 aux16;  // the long layout's aux (unused in the short one)
        u8 frame;
        u8 kind;
        s16 x, y;        // centre, pixels
        s16 vx, vy;      // per frame: pixels (player shots), hundredths (enemy and special shots)
        s16 x100, y100;  // position in hundredths of a pixel
    };
    static constexpr Layout kShort{.size = 19,
                                   .aux_is_word = false,
                                   .aux8 = u8{0x06},
                                   .aux16 = s16{0},
                                   .frame = u8{0x04},
                                   .kind = u8{0x05},
                                   .x = s16{0x07},
                                   .y = s16{0x09},
                                   .vx = s16{0x0B},
                                   .vy = s16{0x0D},
                                   .x100 = s16{0x0F},
                                   .y100 = s16{0x11}};
    static constexpr Layout kLong{.size = 20,
                                  .aux_is_word = true,
                                  .aux8 = u8{0},
                                  .aux16 = s16{0x04},
                                  .frame = u8{0x06},
                                  .kind = u8{0x07},
                                  .x = s16{0x08},
                                  .y = s16{0x0A},
                                  .vx = s16{0x0C},
                                  .vy = s16{0x0E},
                                  .x100 = s16{0x10},
                                  .y100 = s16{0x12}};
};

// NO_SLOT: every free-slot search's answer when nothing is free.
inline constexpr uint16_t kNoSlot = 200;

// Record i of a table of records of `layout` from seg:start.
inline RecordRef<ShotSlot> shot_at(uint16_t seg, uint16_t start, const ShotSlot::Layout& layout, uint16_t i) {
    return RecordRef<ShotSlot>(seg, static_cast<uint16_t>(start + i * layout.size));
}
