// What the meta handlers of both back-ends of the music driver reach alike:
// the current track's position field and status byte and the song's
// division, each through the handler's own word, and the offsets that the
// far calls of their set-tempo step push, the same distances past either
// handler's entry.
#pragma once

#include <cstdint>

#include "game/music_control/music_state.h"

struct MetaCommon {
    MusicVar<MusicData::far_ptr> track_cursor, status_cursor;
    MusicVar<MusicData::u16> division;
    uint16_t ret_lshl_1, ret_lshl_2, ret_tempo;  // the two long shifts, smf_apply_tempo
};

// A program's, from its driver record: `w` the handler's words there,
// `entry` the handler's entry offset.
template <class Words>
constexpr MetaCommon meta_common(const MusicDriverState& s, const Words& w, uint16_t entry) {
    return {
        .track_cursor = {.word = w.track_cursor, .field = s.track_cursor},
        .status_cursor = {.word = w.status_cursor, .field = s.status_cursor},
        .division = {.word = w.division, .field = s.division},
        .ret_lshl_1 = static_cast<uint16_t>(entry + 0xAC),
        .ret_lshl_2 = static_cast<uint16_t>(entry + 0xE6),
        .ret_tempo = static_cast<uint16_t>(entry + 0x117),
    };
}
