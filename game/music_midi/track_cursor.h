// A song track's read position as both back-ends of the music driver reach
// it: through a routine's segment word and the far pointer field that holds
// the current track's position (`track_cursor`), read afresh at every use;
// and the first steps that both back-ends' meta handlers share.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/routine.h"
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

// A 32-bit frame value, low word at BP-low and high word at BP-high.
struct FrameLong {
    const CFrame& f;
    uint16_t low, high;
    uint32_t get() const { return uint32_t{f.local(high)} << 16 | f.local(low); }
    void set(uint32_t v) const {
        f.set_local(low, static_cast<uint16_t>(v));
        f.set_local(high, static_cast<uint16_t>(v >> 16));
    }
    void load(CpuRegs* r) const {
        r->AX = f.local(low);
        r->DX = f.local(high);
    }
};

// The types that both back-ends' meta handlers act on alike, `k` being
// either back-end's record; true when the event has been dealt with. An end
// of track as meta_end_of_track leaves it. A set tempo: the type and the
// length byte passed (the length is not read: three tempo bytes are taken
// for granted); the tempo, most significant byte first, built in `tempo`,
// each next byte widened into `next` and added to the tempo shifted left by
// 8 through the C runtime (`sum` says where the addend is taken from); the
// position moved past the three bytes; the song's division and the tempo
// handed to `smf_apply_tempo`. Any other type: false, AX := the type, read
// afresh.
enum class TempoSum : uint8_t {
    FromFrame,    // CX keeps what the shift left
    ThroughCxBx,  // the next byte's long loaded into CX and BX, which keep it
};
template <class Copy>
bool meta_end_or_tempo(CpuRegs* r, const Copy& k, const FrameLong& tempo, const FrameLong& next, TempoSum sum) {
    const PtrVar& cursor = k.meta.track_cursor;
    if (meta_end_of_track(r, cursor, k.meta.status_cursor)) return true;
    r->AX = event_byte(r, cursor, 0);
    if (r->AX != kMetaTempo) return false;
    advance_position(r, cursor, 2);
    r->AX = event_byte(r, cursor, 0);
    r->DX = 0;
    tempo.set(r->AX);
    const uint16_t rets[] = {k.meta.ret_lshl_1, k.meta.ret_lshl_2};
    for (uint16_t i = 1; i <= 2; ++i) {
        r->AX = event_byte(r, cursor, i);
        r->CX = 8;
        r->DX = 0;
        next.set(r->AX);
        tempo.load(r);
        call_far(r, nullptr, k.crt.seg, k.crt.lshl, k.seg, rets[i - 1]);
        const uint32_t n = next.get();
        if (sum == TempoSum::ThroughCxBx) {
            r->CX = static_cast<uint16_t>(n);
            r->BX = static_cast<uint16_t>(n >> 16);
        }
        r->AX = add16(flags_of(r), r->AX, static_cast<uint16_t>(n), 0);
        r->DX = add16(flags_of(r), r->DX, static_cast<uint16_t>(n >> 16), r->CF);
        tempo.set(uint32_t{r->DX} << 16 | r->AX);
    }
    advance_position(r, cursor, 3);
    const uint32_t t = tempo.get();
    call_far_args(r, FarAddr{k.seg, k.smf_apply_tempo}, k.seg, k.meta.ret_tempo,
                  {music_ref(r, k.meta.division.word).get(k.meta.division.field), static_cast<uint16_t>(t),
                   static_cast<uint16_t>(t >> 16)});
    return true;
}
