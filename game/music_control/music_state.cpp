#include "game/music_control/music_state.h"

#include <cstring>

const MusicDriverState* music_state(const char* program) {
    static const MusicDriverState* const kAll[] = {&kMusicMenu, &kMusicProlog, &kMusicSel,  &kMusicStg1,  &kMusicStg2,
                                                   &kMusicStg3, &kMusicStg4,   &kMusicStg5, &kMusicEpilog};
    for (const MusicDriverState* s : kAll) {
        if (std::strcmp(s->program, program) == 0) return s;
    }
    return nullptr;
}

void music_note_changes(uint32_t l, uint32_t d) {
    for (uint32_t i = 0; i < 4; ++i) {
        if ((d >> (8 * i)) & 0xFF) mem_note_change(l + i);
    }
}

void music_wr32_words(uint16_t seg, uint16_t off, uint32_t v) {
    const Segment mem(seg);
    mem.wr16(off, static_cast<uint16_t>(v));
    mem.wr16(static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
}

FarPtr music_rd_far_words(uint16_t seg, uint16_t off) {
    return FarPtr{rd16(seg, off), rd16(seg, static_cast<uint16_t>(off + 2))};
}
