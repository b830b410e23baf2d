// The scramble key of the music data files (INTERNAL.DAT, ADLIB.DAT,
// MT32.DAT, SC55.DAT). Every song record is stored with each byte XORed with
// one key byte. No file of ours holds the key: every record descrambles to a
// Standard MIDI File, which begins "MThd", so a record's key is its first
// stored byte XOR 'M'.
//
// The music driver's loader of the intro and ending (mus_load_music_file)
// reads the same files and needs the same function; its component keeps a
// copy of this while the two are built apart, and one of the two is to go.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/memory.h"

inline constexpr uint8_t kSmfMagic[4] = {'M', 'T', 'h', 'd'};

// The key of the stored record of `size` bytes at seg:off (emulated memory,
// read only). A record that does not then begin "MThd" is reported on stderr
// (`program` and `song` name it) and keeps the key of its first byte. A
// record of 0 bytes has nothing to descramble: key 0, no report.
inline uint8_t music_record_key(uint16_t seg, uint16_t off, uint16_t size, const char* program,
                                unsigned song) {
    if (size == 0) return 0;
    const uint8_t key = static_cast<uint8_t>(rd8(seg, off) ^ kSmfMagic[0]);
    bool smf = size >= 4;
    for (uint16_t i = 1; smf && i < 4; ++i) {
        smf = static_cast<uint8_t>(rd8(seg, static_cast<uint16_t>(off + i)) ^ key) == kSmfMagic[i];
    }
    if (!smf) {
        std::fprintf(stderr, "qx: %s: song %u of the music file is not a MIDI file (no \"MThd\")\n", program,
                     song);
    }
    return key;
}
