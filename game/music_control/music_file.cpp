#include "game/music_control/music_file.h"

#include <cstdio>

#include "core/memory.h"
#include "core/routine.h"
#include "dos/program_files.h"

const char* music_file_name(uint8_t device) {
    return device >= 1 && device <= 4 ? kMusicFileNames[device - 1] : nullptr;
}

uint8_t music_slot_key(uint16_t seg, uint16_t off, uint16_t n, const char* file, int slot) {
    if (n == 0) return 0;
    const uint8_t key = static_cast<uint8_t>(rd8(seg, off) ^ 'M');
    static constexpr char kRest[] = "Thd";
    bool song = true;
    for (uint16_t i = 1; i < 4; ++i) {
        const uint8_t c = i < n ? static_cast<uint8_t>(rd8(seg, static_cast<uint16_t>(off + i)) ^ key) : 0;
        if (c != static_cast<uint8_t>(kRest[i - 1])) song = false;
    }
    if (!song) {
        std::fprintf(stderr, "qx: %s: song slot %d does not start as a song file; it is not played\n", file, slot);
    }
    return key;
}

bool music_is_song(FarPtr image) {
    static constexpr char kHead[] = "MThd";
    for (uint16_t i = 0; i < 4; ++i) {
        if (rd8(image.seg, static_cast<uint16_t>(image.off + i)) != static_cast<uint8_t>(kHead[i])) return false;
    }
    return true;
}

uint8_t music_unscramble(uint16_t seg, uint16_t off, uint16_t n, const char* file, int slot, CpuRegs* r,
                         uint32_t loop_id) {
    const uint8_t key = music_slot_key(seg, off, n, file, slot);
    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t at = static_cast<uint16_t>(off + i);
        wr8(seg, at, static_cast<uint8_t>(rd8(seg, at) ^ key));
        if (r) loop_poll(r, loop_id);
    }
    music_blank_unless_song(seg, off, n);
    return key;
}

void music_blank_unless_song(uint16_t seg, uint16_t off, uint16_t n) {
    if (n >= 4 && music_is_song(FarPtr{off, seg})) return;
    for (uint16_t i = 0; i < n; ++i) wr8(seg, static_cast<uint16_t>(off + i), 0);
}
