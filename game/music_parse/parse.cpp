// Song header, track chunks, big-endian numbers and variable-length values.
#include <cstdio>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_control/direct_call.h"
#include "game/music_parse/music_parse.h"

namespace {

uint32_t dxax(const CpuRegs* r) { return uint32_t{r->DX} << 16 | r->AX; }
void set_dxax(CpuRegs* r, uint32_t v) {
    r->AX = static_cast<uint16_t>(v);
    r->DX = static_cast<uint16_t>(v >> 16);
}

// DX:AX shifted left by CL through the program's _aFlshl.
uint32_t long_shl(CpuRegs* r, const SmfCopy& k, uint32_t v, uint8_t n, uint16_t ret_off) {
    set_dxax(r, v);
    r->CX = static_cast<uint16_t>((r->CX & 0xFF00) | n);
    music_call_far(r, k.crt.seg, k.crt.lshl, k.seg, ret_off);
    return dxax(r);
}

// The byte at the far pointer's position, which then moves on by one.
uint8_t next_byte(FarPtr& p) {
    const uint8_t b = rd8(p.seg, p.off);
    p.off = add_w(p.off, 1);
    return b;
}

// The current track's position element, as the cursor names it.
FarPtr cursor_of(CpuRegs* r, const MusicDriverState& s, DataGroup::u16 word) {
    return music_get(r, word, s.track_cursor);
}

// The number of tracks that are set up for a header's count: counts of 17
// to 7FFFh are cut to the 16 tables' elements, reported once per run.
uint16_t usable_track_count(uint16_t count) {
    if (sw(count) <= static_cast<int16_t>(kSmfMaxTracks)) return count;
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "qx: a song names %u tracks; only its first %u are played\n", count, kSmfMaxTracks);
    }
    return kSmfMaxTracks;
}

}  // namespace

void smf_read_be16(CpuRegs* r, const SmfCopy&) {
    CFrame f(r);
    FarPtr p = f.arg_far(0);
    const uint8_t hi = next_byte(p);
    f.set_arg(0, p.off);
    const uint8_t lo = next_byte(p);
    f.set_arg(0, p.off);
    r->AX = static_cast<uint16_t>(hi << 8 | lo);
    f.leave();
}

void smf_read_be32(CpuRegs* r, const SmfCopy& k) {
    CFrame f(r, 4, {Saved::SI});
    uint32_t acc = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        r->SI = i;
        FarPtr p = f.arg_far(0);
        const uint8_t b = next_byte(p);
        f.set_arg(0, p.off);
        acc = long_shl(r, k, acc, 8, k.ret_be32_lshl) + b;
        loop_poll(r, code_addr(k.seg, k.read_be32));
    }
    set_dxax(r, acc);
    f.leave();
}

void smf_find_track_chunk(CpuRegs* r, const SmfCopy& k) {
    const MusicDriverState& s = *k.s;
    CFrame f(r, 0, {Saved::SI});
    const int16_t n = f.arg_s(0);
    const int16_t take = n > static_cast<int16_t>(kSmfMaxTracks) ? static_cast<int16_t>(kSmfMaxTracks) : n;
    // The table is addressed with the driver data segment as a constant.
    const MusicRef table(seg_rel(s.data_para));
    for (int16_t i = 0; i < take; ++i) {
        r->SI = static_cast<uint16_t>(i);
        const FarPtr chunk = f.arg_far(1);
        call_far_args(r, FarAddr{k.seg, k.read_be32}, k.seg, k.ret_find_be32, {add_w(chunk.off, 4), chunk.seg});
        const uint32_t len = dxax(r);
        table.set(s.track_position[static_cast<uint16_t>(i)], FarPtr{add_w(chunk.off, 8), chunk.seg});
        f.set_arg(1, add_w(chunk.off, static_cast<uint16_t>(len + 8)));
        loop_poll(r, code_addr(k.seg, k.find_track_chunk));
    }
    f.leave();
}

void smf_read_varlen(CpuRegs* r, const SmfCopy& k) {
    const MusicDriverState& s = *k.s;
    const DataGroup::u16 word = s.words.read_varlen.track_cursor;
    FarPtr pos;
    {
        const FarPtr cursor = cursor_of(r, s, word);
        pos = music_rd_far(cursor.seg, cursor.off);
    }
    uint8_t b = next_byte(pos);
    uint32_t value = b;
    if (b & 0x80) {
        value &= 0x7F;
        // A quantity ends at a byte with bit 7 clear, or after a full turn
        // of its segment with the value read so far.
        for (uint32_t read = 1; read < kVarlenMaxBytes;) {
            b = next_byte(pos);
            ++read;
            value = long_shl(r, k, value, 7, k.ret_varlen_lshl) + (b & 0x7Fu);
            if (!(b & 0x80)) break;
            loop_poll(r, code_addr(k.seg, k.read_varlen));
        }
    }
    const FarPtr cursor = cursor_of(r, s, word);
    music_wr_far(cursor.seg, cursor.off, pos);
    set_dxax(r, value);
    retf(r);
}

void smf_parse_header(CpuRegs* r, const SmfCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.parse_header;
    const DataRef ds(r->DS);
    CFrame f(r, 4, {Saved::SI});

    ds.set(s.song_clock, 0);
    ds.set(s.current_track, 0);

    const auto read_at = [&](uint16_t routine, uint16_t delta, uint16_t ret_off) {
        const FarPtr image = f.arg_far(0);
        call_far_args(r, FarAddr{k.seg, routine}, k.seg, ret_off, {add_w(image.off, delta), image.seg});
    };
    read_at(k.read_be32, 4, k.ret_parse_be32);
    const uint32_t header_len = dxax(r);
    f.set_local(4, r->AX);
    f.set_local(2, r->DX);
    read_at(k.read_be16, 10, k.ret_parse_be16_count);
    music_ref(r, w.track_count).set(s.track_count, usable_track_count(r->AX));
    read_at(k.read_be16, 12, k.ret_parse_be16_division);
    music_ref(r, w.division).set(s.division, r->AX);

    // Past the header chunk: only the low word of its length counts.
    f.set_arg(0, add_w(f.arg(0), static_cast<uint16_t>(header_len + 8)));
    const FarPtr tracks = f.arg_far(0);
    call_far_args(r, FarAddr{k.seg, k.find_track_chunk}, k.seg, k.ret_parse_find,
                  {music_get(r, w.track_count, s.track_count), tracks.off, tracks.seg});

    for (uint16_t i = 0; sw(i) < sw(music_get(r, w.track_count_loop, s.track_count)); ++i) {
        r->SI = i;
        music_ref(r, w.track_cursor).set(s.track_cursor, music_element_ptr(s, s.track_position, i));
        call_far(r, nullptr, k.seg, k.read_varlen, k.seg, k.ret_parse_varlen);
        music_ref(r, w.next_time).set(s.track_next_time[i], static_cast<int32_t>(dxax(r)));
        const FarPtr cursor = cursor_of(r, s, w.track_cursor);
        const FarPtr pos = load_as<FarPtr>(Segment(cursor.seg), cursor.off);
        music_ref(r, w.status).set(s.track_status[i], rd8(pos.seg, pos.off));
        loop_poll(r, code_addr(k.seg, k.parse_header));
    }
    f.leave();
}

void smf_skip_sysex(CpuRegs* r, const SmfCopy& k) {
    const MusicDriverState& s = *k.s;
    CFrame f(r, 4);
    call_far(r, nullptr, k.seg, k.read_varlen, k.seg, k.ret_skip_varlen);
    const uint32_t len = dxax(r);
    f.set_local(4, r->AX);
    f.set_local(2, r->DX);
    const FarPtr cursor = cursor_of(r, s, s.words.skip_sysex.track_cursor);
    const Segment at(cursor.seg);
    at.wr16(cursor.off, add_w(at.rd16(cursor.off), static_cast<uint16_t>(len)));
    set_dxax(r, len);
    f.leave();
}
