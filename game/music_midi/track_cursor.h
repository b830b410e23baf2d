// A song track's read position as both back-ends of the music driver reach
// it: through a routine's segment word and the far pointer field that holds
// the current track's position (`track_cursor`), read afresh at every use.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/segment.h"
#include "game/music_control/music_state.h"

using PtrVar = MusicVar<MusicData::far_ptr>;

enum : uint8_t { kMetaEndOfTrack = 0x2F, kMetaTempo = 0x51 };

// The position field: ES:BX on it.
inline void at_position_field(CpuRegs* r, const PtrVar& cursor) {
    const FarPtr p = music_get(r, cursor);
    r->BX = p.off;
    r->ES = p.seg;
}

// The position itself (the far pointer the field holds), ES:BX left on the
// field.
inline FarPtr read_position(CpuRegs* r, const PtrVar& cursor) {
    at_position_field(r, cursor);
    return music_rd_far(r->ES, r->BX);
}

// The position, ES:BX on the next unread byte of the track.
inline void at_position(CpuRegs* r, const PtrVar& cursor) {
    const FarPtr p = read_position(r, cursor);
    r->ES = p.seg;
    r->BX = p.off;
}

// Byte i after the position (offsets wrap in the position's segment).
inline uint8_t event_byte(CpuRegs* r, const PtrVar& cursor, uint16_t i) {
    at_position(r, cursor);
    return rd8(r->ES, add_w(r->BX, i));
}

// The position's offset word moved on by d (the segment word stays).
inline void advance_position(CpuRegs* r, const PtrVar& cursor, uint16_t d) {
    at_position_field(r, cursor);
    const Segment field(r->ES);
    field.wr16(r->BX, add16(flags_of(r), field.rd16(r->BX), d, 0));
}

// The first step of both back-ends' meta handlers: the meta type at the
// position (AX := it, zero-extended) tested for the end of track. At an end
// of track the track's running status (through `status_cursor`) marks its
// end, the position goes back onto the byte before the event's type, and the
// result is true. The length is not read.
inline bool meta_end_of_track(CpuRegs* r, const PtrVar& cursor, const PtrVar& status_cursor) {
    r->AX = event_byte(r, cursor, 0);
    if (r->AX != kMetaEndOfTrack) return false;
    const FarPtr st = music_ref(r, status_cursor.word).get(status_cursor.field);
    r->BX = st.off;
    r->ES = st.seg;
    wr8(r->ES, r->BX, kMetaEndOfTrack);
    advance_position(r, cursor, 0xFFFF);
    return true;
}
