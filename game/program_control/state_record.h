// The two records that outlive a DOS program of the game: the 24-byte state
// record, which is the whole content of the state file "qvx.ref" and carries
// the sound set-up, the stage and the player from program to program, and
// the entries of the select program's table of the five best scores, which
// is the whole content of its table file (5 entries, 85 bytes).
//
// Every program keeps one copy of the state record in its far data (its
// record buffer); the select program keeps the table there too. Both are
// read and written through emulated memory with the typed fields below.
#pragma once

#include <cstdint>

#include "core/field.h"

// The music device byte of the state record.
enum MusicDevice : uint8_t {
    kDeviceSpeaker = 1,
    kDeviceAdlib = 2,
    kDeviceMt32 = 3,
    kDeviceSc55 = 4,  // the Sound Canvas
};
// The interface byte of the state record: where MIDI goes, and the voices.
enum SoundInterface : uint8_t {
    kInterfaceMpu = 0,     // MIDI through the MPU-401
    kInterfaceSbMidi = 1,  // MIDI through the Sound Blaster's MIDI port
    kInterfaceVoice = 2,   // digitized voices on
};

struct StateRecord : Fields<StateRecord> {
    static constexpr uint16_t kSize = 24;
    static constexpr u8 device{0x00};        // MusicDevice
    static constexpr u8 interface { 0x01 };  // SoundInterface
    static constexpr u8 continues{0x02};     // continues left
    static constexpr u8 stage{0x03};         // stage number; 0 while a new game is being announced
    static constexpr u8 pad_on{0x04};        // parallel-port game pad in use
    static constexpr u32 score{0x05};
    static constexpr u8 start_lives{0x09};  // lives of a new ship
    static constexpr u8 full_shield{0x0A};  // shield of a new or respawned ship
    // The player's state, carried from one stage program to the next.
    static constexpr u16 shield{0x0B};
    static constexpr u8 lives{0x0D};
    static constexpr u8 weapon_level{0x0E};
    static constexpr u8 main_weapon{0x0F};
    static constexpr u8 special_weapon{0x10};
    static constexpr u8 item_flag{0x11};
    static constexpr u8 item_counter{0x12};
    static constexpr array<uint8_t> owned_specials{0x13, 5};  // special weapons 25 to 29
};

// One entry of the select program's table of best scores. Entries are kept
// in descending order of score, the newer above the older among equals.
struct SelBestEntry : Fields<SelBestEntry> {
    static constexpr uint16_t kSize = 17;
    static constexpr u32 score{0x00};
    static constexpr array<uint8_t> name{0x04, 12};  // text up to the first NUL
    static constexpr u8 lives_setting{0x10};         // StateRecord::start_lives when it was made
};
inline constexpr uint16_t kSelBestEntries = 5;
inline constexpr uint16_t kSelBestTableBytes = kSelBestEntries * SelBestEntry::kSize;  // 85
