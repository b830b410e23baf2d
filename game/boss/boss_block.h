// The boss record of a stage, in the stage's world segment.
//
// Stages 1 to 4 share the record's first fields and its shape: hit points,
// a frame counter, a mode, the sprite pose, the hit flash, the form and the
// centre and velocity words; stage 1 packs them tighter than stages 2 to 4,
// and each stage keeps a few bytes of its own between them. Stage 5's final
// boss has a record of its own (Stage5BossBlock).
//
// `hp`: 0 no boss; 1..1200 alive; above 1200 the destruction is running
// (1210 when it starts, 0 when it ends).
#pragma once

#include <cstdint>

#include "core/field.h"
#include "core/programs/addresses.h"
#include "game/stage_loop/stage_world.h"

struct BossBlock : Fields<BossBlock> {
    static constexpr s16 hp{0x00};
    static constexpr u8 timer{0x02};  // frames of the current mode, wrapping at 256

    // The one mode that other components test: the stage 1 boss's entry, in
    // which its hits are ignored and the render draws its silhouette.
    static constexpr uint8_t kModeEntry = 5;

    // The fields whose place differs between stage 1 and stages 2 to 4.
    struct Layout {
        u8 mode;   // mode within the form
        u8 pose;   // the boss's SpriteFrame record in its frame table
        u8 flash;  // silhouette colour for the next drawing, then cleared
        u8 form;   // 0 mid-stage boss, non-zero the stage boss (stage 4 has one form)
        s16 x, y;  // centre, pixels
        s16 vx, vy;
    };
    static constexpr Layout kStage1{.mode = u8{0x04},
                                    .pose = u8{0x05},
                                    .flash = u8{0x06},
                                    .form = u8{0x07},
                                    .x = s16{0x0B},
                                    .y = s16{0x0D},
                                    .vx = s16{0x0F},
                                    .vy = s16{0x11}};
    static constexpr Layout kStage2to4{.mode = u8{0x05},
                                       .pose = u8{0x06},
                                       .flash = u8{0x07},
                                       .form = u8{0x08},
                                       .x = s16{0x0C},
                                       .y = s16{0x0E},
                                       .vx = s16{0x10},
                                       .vy = s16{0x12}};

    // Stage 2.
    static constexpr u8 sweep{0x03};          // form 0: inset of the circling rectangle; form 1: sweep sense
    static constexpr u8 rested{0x04};         // form 1: a rest has begun since the last left turn
    static constexpr u8 speed_step{0x09};     // form 1: index into the sweep speeds
    static constexpr s16 mode2_frames{0x0A};  // form 1: frames in mode 2, counted to 5
    // Stage 3.
    static constexpr u8 heading{0x03};    // form 0: direction of the turning flight
    static constexpr u8 speed{0x04};      // form 0: speed level 1..3
    static constexpr s16 bg_shake{0x0A};  // background jolt for one frame
    // Stage 4.
    static constexpr u16 aim_dir{0x0A};  // direction towards the ship
};

// Stage 5's final boss.
struct Stage5BossBlock : Fields<Stage5BossBlock> {
    static constexpr u8 boss_tick{0x00};
    static constexpr u8 boss_base_y{0x01};
    static constexpr u8 boss_sub{0x02};
    static constexpr u8 boss_pose{0x03};
    static constexpr u8 boss_dir{0x04};
    static constexpr u8 boss_flash{0x05};
    static constexpr u8 boss_form{0x06};
    static constexpr s16 boss_x{0x0A};
    static constexpr s16 boss_y{0x0C};
    static constexpr s16 boss_vx{0x0E};
    static constexpr s16 boss_vy{0x10};
    static constexpr s16 boss_hp{0x12};
};
// Where stage 5's boss block lies in the stage's world.
inline constexpr uint16_t kStage5BossBlockAt = StageWorld<addr::Stg5>::boss;
