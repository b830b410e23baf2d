// The ship block: the player's ship in a stage program, 28 bytes in the
// stage's world segment with the same layout in all five stages. Every
// stage module that deals with the ship reads and writes it in place: the
// ship routines, the stage loop, the frame render, the weapons and shots,
// enemies, boss, items, the bonus screen, the keyboard handler, the state
// record's loader and saver, and the runtime's shield hooks.
#pragma once

#include <cstdint>

#include "core/field.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/stage_loop/stage_world.h"

struct PlayerBlock : Fields<PlayerBlock> {
    static constexpr uint16_t kSize = 0x1C;
    // 1..10 in play; 0 out of play (game over); 1200 and above: destroyed,
    // the wreck falling (the destruction stores 1206).
    static constexpr s16 shield{0x00};
    static constexpr u8 lives{0x02};
    static constexpr u8 ship_frame{0x03};      // frame in the stage's second sprite-frame table
    static constexpr u8 hit_flash{0x04};       // flash byte of the next drawing (100: colour 255)
    static constexpr u8 weapon_level{0x05};    // main weapon level 1..3
    static constexpr u8 main_weapon{0x06};     // 23 or 24
    static constexpr u8 bonus_draws{0x07};     // prize draws for the bonus screen
    static constexpr u8 special_weapon{0x08};  // selected special weapon 25..29
    // +09h: no routine reads or writes this byte.
    static constexpr u8 orbiter{0x0A};                       // the orbiting option is present
    static constexpr u8 barrier{0x0B};                       // bits 0-6 hits left, bit 7 struck this frame
    static constexpr array<uint8_t> owned_special{0x0C, 5};  // special weapons 25..29
    static constexpr u8 frame_counter{0x11};
    static constexpr u8 ship_state{0x12};     // below 30: entry or recovery count; 30 under control
    static constexpr u8 orbiter_angle{0x13};  // direction 0..15 of the option
    static constexpr s16 ship_x{0x14};        // centre, screen pixels
    static constexpr s16 ship_y{0x16};
    static constexpr s16 orbiter_dx{0x18};  // the option's offset from the ship centre
    static constexpr s16 orbiter_dy{0x1A};
};

inline constexpr uint8_t kFirstSpecialWeapon = 25, kLastSpecialWeapon = 29;
inline constexpr int16_t kShieldWreck = 1206;      // what the destruction stores
inline constexpr int16_t kShieldDestroyed = 1200;  // this and above: destroyed
inline constexpr uint8_t kShipUnderControl = 30;   // ship_state from which hits count
// The bits of `barrier`: the hits it has left, and the mark of a hit taken
// this frame.
inline constexpr uint8_t kBarrierCharges = 0x7F, kBarrierTouched = 0x80;
// Frames of the ship's table that the contact tests use: the barrier's
// shape in place of the ship's while it has hits left, and the option's.
inline constexpr uint8_t kBarrierFrame = 63, kPodFrame = 72;

// The byte of a special weapon's owned flag, counted from the shield word
// (kind k at shield - 0Dh + k).
constexpr Field<PlayerBlock, uint8_t> owned_flag_of(uint8_t kind) {
    return Field<PlayerBlock, uint8_t>{
        static_cast<uint16_t>(PlayerBlock::owned_special.off + kind - kFirstSpecialWeapon)};
}

// Where each stage program keeps the block: the world segment (load-relative
// paragraph), the offset of the shield word in it, and the data-group word
// through which the ship module reaches it.
struct PlayerBlockPlace {
    const char* program;
    uint16_t world;
    uint16_t shield_off;
    uint16_t ship_seg_word;
};
template <class P>
constexpr PlayerBlockPlace player_block_place(const char* program, uint16_t ship_seg_word) {
    return {.program = program, .world = P::world, .shield_off = StageWorld<P>::player, .ship_seg_word = ship_seg_word};
}
inline constexpr PlayerBlockPlace kPlayerBlockPlaces[5] = {
    player_block_place<addr::Stg1>("stg1", 0x0E08), player_block_place<addr::Stg2>("stg2", 0x0E60),
    player_block_place<addr::Stg3>("stg3", 0x0E48), player_block_place<addr::Stg4>("stg4", 0x0ECC),
    player_block_place<addr::Stg5>("stg5", 0x0D02),
};
