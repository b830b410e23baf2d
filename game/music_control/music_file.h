// The music files: one per sound device, a table of 22 little-endian song
// sizes followed by the 22 song slots back to back, every stored byte
// XORed with one key byte.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"

inline constexpr int kMusicSlots = 22;
inline constexpr uint16_t kMusicSizeTable = 2 * kMusicSlots;  // bytes before slot 0

// The music file of a device byte (1 to 4), or null for any other value.
const char* music_file_name(uint8_t device);

// Every song image starts "MThd", so the key is the first stored byte XOR
// 'M'. The key of the n stored bytes at seg:off (0 for n = 0); a slot whose
// next three bytes then do not read "Thd" is reported on stderr, `file` and
// `slot` naming it, as one that is not played.
uint8_t music_slot_key(uint16_t seg, uint16_t off, uint16_t n, const char* file, int slot);

// Whether the unscrambled image starts "MThd".
bool music_is_song(FarPtr image);
// A slot that, unscrambled, is no song file is not played: its n bytes at
// seg:off become zero, which the driver takes as a song without tracks.
void music_blank_unless_song(uint16_t seg, uint16_t off, uint16_t n);

// Unscrambles the n stored bytes at seg:off in place (each offset
// wrapping in the segment, every byte written through the access rule) and
// reports on stderr a slot whose next three bytes then do not read "Thd";
// `file` and `slot` name it in the report, and such a slot is blanked
// (music_blank_unless_song). With a record, the loop passes
// the host poll once per byte, at loop_id. Gives the key (0 for n = 0).
uint8_t music_unscramble(uint16_t seg, uint16_t off, uint16_t n, const char* file, int slot, CpuRegs* r = nullptr,
                         uint32_t loop_id = 0);
