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
