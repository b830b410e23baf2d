// The sequencer: the music timer's tick, the event dispatch and the step from
// one song event to the next, with the song's end and loop.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_control/direct_call.h"
#include "game/music_parse/music_parse.h"
#include "game/music_seq/music_seq.h"

namespace {

// Restarts of a looping song currently under way. A song that ends again
// inside the pass of its own restart stops instead of nesting further.
int g_restart_depth = 0;

// The far pointer that a cursor (a far pointer to a track table element) names.
FarPtr follow(FarPtr at) { return music_rd_far(at.seg, at.off); }

// The stage programs' effect step over the six effect slots when no slot
// starts or ends a note and no poll falls due on the way: the six passes'
// back edges taken at once, nothing else changes. False (nothing done)
// otherwise.
bool sfx_slots_idle(CpuRegs* r, const SeqCopy& k) {
    if (!rt_fast_paths || poll_edges_free() < 6) return false;
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    const DataRef ds(r->DS);
    const DataRef steps(ds.get(w.sfx_step)), lengths(ds.get(w.sfx_length));
    for (uint16_t i = 0; i < 6; ++i) {
        const uint8_t c = steps.get(s.sfx_step[i]);
        if (c == 0 || c == lengths.get(s.sfx_length[i])) return false;
    }
    poll_edges_take(6);
    return true;
}

// The track scan of seq_track_end in one step where no poll falls due on
// the way: the earliest live track (of equal times the lowest, track 0 the
// first candidate whatever its state), ES left on the track count's
// segment as the loop's last test leaves it. False, with only ES set as
// that test sets it, where a poll would fall due.
bool scan_tracks(CpuRegs* r, const SeqCopy& k, uint16_t* next_out) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.track_end;
    const int16_t count = sw(music_get(r, w.track_count, s.track_count));
    const uint32_t passes = count > 1 ? static_cast<uint32_t>(count - 1) : 0;
    if (!rt_fast_paths || poll_edges_free() < passes) return false;
    const DataRef ds(r->DS);
    const MusicRef times(ds.get(w.next_time)), status(ds.get(w.status));
    uint16_t next = 0;
    int32_t earliest = times.get(s.track_next_time[0]);
    for (uint16_t i = 1; sw(i) < count; ++i) {
        const int32_t t = times.get(s.track_next_time[i]);
        if (t < earliest && status.get(s.track_status[i]) != kEndOfTrack) {
            next = i;
            earliest = t;
        }
    }
    poll_edges_take(passes);
    *next_out = next;
    return true;
}

}  // namespace

void seq_reset() { g_restart_depth = 0; }
int seq_restart_depth() { return g_restart_depth; }

void seq_tick(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    MusicFrame f(r, 0);
    if (music_get(r, s.words.tick.playing, s.playing) != 0) {
        static const FarEntry* entry = nullptr;
        music_call_far_at(r, entry, seg_rel(k.seg), k.process_events, k.seg, k.ret_tick_events);
    } else {
        r->AX = 1;
    }
    f.leave();
}

void seq_process_events(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    // The stage programs keep the step's result in a frame word, the others
    // in SI.
    MusicFrame f(r, k.effect_step ? 2 : 0);
    uint16_t wait = 0;
    for (;;) {
        // The event's first byte: a status byte, or data under running status.
        const FarPtr slot = music_get(r, w.track_cursor, s.track_cursor);
        const FarPtr pos = follow(slot);
        const uint8_t first = rd8(pos.seg, pos.off);
        if (first & 0x80) {
            const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
            wr8(st.seg, st.off, first);
            wr16(slot.seg, slot.off, add_w(pos.off, 1));
        }
        const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
        const uint8_t status = rd8(st.seg, st.off);

        FarPtr handler;
        uint16_t ret;
        if (status == 0xF0 || status == 0xF7) {
            handler = music_get(r, w.sysex_handler, s.sysex_handler);
            ret = k.ret_sysex;
        } else if (status == 0xFF) {
            handler = music_get(r, w.meta_handler, s.meta_handler);
            ret = k.ret_meta;
        } else {
            handler = music_get(r, w.channel_handler, s.channel_handler);
            ret = k.ret_channel;
        }
        push16(r, status);
        static const FarEntry* handler_entry = nullptr;
        music_call_far_at(r, handler_entry, handler.seg, handler.off, k.seg, ret);
        drop_args(r, 2);

        if (k.effect_step && !sfx_slots_idle(r, k)) {
            for (uint16_t i = 0; i < 6; ++i) {
                loop_poll(r, k.poll_sfx_slot);
                const DataRef counters(DataRef(r->DS).get(w.sfx_step));
                const uint8_t c = counters.get(s.sfx_step[i]);
                uint16_t velocity;
                uint16_t ret_sfx;
                if (c == 0) {
                    velocity = DataRef(DataRef(r->DS).get(w.sfx_start_arg)).get(s.sfx_start_arg[i]);
                    ret_sfx = k.ret_sfx_start;
                } else if (c == DataRef(DataRef(r->DS).get(w.sfx_length)).get(s.sfx_length[i])) {
                    velocity = 0;
                    ret_sfx = k.ret_sfx_end;
                } else {
                    continue;
                }
                push16(r, velocity);
                push16(r, i);
                music_call_far(r, k.seg, k.sfx_note, k.seg, ret_sfx);
                drop_args(r, 4);
                const DataRef again(DataRef(r->DS).get(w.sfx_step));
                again.add(s.sfx_step[i], 1);
            }
        }

        static const FarEntry* track_end_entry = nullptr;
        music_call_far_at(r, track_end_entry, seg_rel(k.seg), k.track_end, k.seg, k.ret_track_end);
        wait = r->AX;
        if (k.effect_step) {
            f.set_local(2, wait);
        } else {
            r->SI = wait;
        }
        if (wait != 0) break;
        if (music_get(r, w.song_ended, s.song_ended) != 0) break;
        loop_poll(r, k.poll_events);
    }
    r->AX = wait != 0 ? wait : 1;
    f.leave();
}

void seq_track_end(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.track_end;
    MusicFrame f(r, 8);
    const DataRef ds(r->DS);

    // The current track past its event: ended, or on to its next delta time.
    const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
    const uint16_t current = ds.get(s.current_track);
    if (rd8(st.seg, st.off) == kEndOfTrack) {
        music_ref(r, w.next_time).set(s.track_next_time[current], kTrackEnded);
    } else {
        static const FarEntry* entry = nullptr;
        music_call_far_at(r, entry, seg_rel(k.read_varlen.seg), k.read_varlen.off, k.seg, k.ret_varlen);
        const uint32_t delta = uint32_t{r->DX} << 16 | r->AX;
        r->ES = rd16(r->DS, w.next_time.off);
        const uint16_t at = DataRef(r->DS).get(s.current_track);
        const FarPtr was = music_rd_far(r->ES, s.track_next_time[at].off);
        music_wr32(r->ES, s.track_next_time[at].off, (uint32_t{was.seg} << 16 | was.off) + delta);
    }

    // The earliest live track; of equal times the lowest. Track 0 is the
    // first candidate whatever its state.
    uint16_t next = 0;
    if (!scan_tracks(r, k, &next)) {
        for (uint16_t i = 1; sw(i) < sw(music_get(r, w.track_count, s.track_count)); ++i) {
            loop_poll(r, k.poll_scan);
            const MusicRef t = music_ref(r, w.next_time);
            if (t.get(s.track_next_time[i]) < t.get(s.track_next_time[next]) &&
                music_get(r, w.status, s.track_status[i]) != kEndOfTrack) {
                next = i;
            }
        }
    }

    if (music_get(r, w.status, s.track_status[next]) == kEndOfTrack) {
        // Every track has ended. A song that ends again inside the pass of
        // its own restart (nothing but end-of-track events, or all its
        // events on one tick) stops as if it did not loop.
        if (music_get(r, w.loop_flag, s.loop_flag) == 0 || g_restart_depth > 0) {
            music_ref(r, w.song_ended).set(s.song_ended, 1);
            call_far(r, nullptr, k.mus_stop.seg, k.mus_stop.off, k.seg, k.ret_stop);
            r->AX = 0;
            f.leave();
            return;
        }
        FarPtr song;
        if (k.song_source == SeqSongSource::Table) {
            const uint8_t n = music_get(r, w.song_number, s.song_number);
            song = music_get(r, w.song_table, s.song_table[n]);
        } else {
            song = music_get(r, w.song_buffer, s.song_buffer);
        }
        call_far_args(r, FarAddr{k.parse_header.seg, k.parse_header.off}, k.seg, k.ret_parse, {song.off, song.seg});
        music_ref(r, w.track_cursor).set(s.track_cursor, music_element_ptr(s, s.track_position, 0));
        music_ref(r, w.status_cursor).set(s.status_cursor, music_element_ptr(s, s.track_status, 0));
        if (k.restart_sets_tempo) {
            call_far_args(r, FarAddr{k.apply_tempo.seg, k.apply_tempo.off}, k.seg, k.ret_tempo,
                          {music_get(r, w.song_buffer, s.division), static_cast<uint16_t>(kDefaultTempo),
                           static_cast<uint16_t>(kDefaultTempo >> 16)});
        }
        // The song's first events. Their pass leaves the track whose event
        // comes next current, the clock at that event's time, and the wait
        // until it in AX; whoever ran the outer pass arms the timer with it.
        ++g_restart_depth;
        call_far(r, nullptr, k.seg, k.process_events, k.seg, k.ret_restart_events);
        --g_restart_depth;
        r->DX = 0;
        f.leave();
        return;
    }

    // Track `next` current: the clock moves on to its event.
    const MusicRef t = music_ref(r, w.next_time_chosen);
    const uint32_t time = static_cast<uint32_t>(t.get(s.track_next_time[next]));
    const uint32_t wait = time - DataRef(r->DS).get(s.song_clock);
    music_wr32(r->DS, s.song_clock.off, time);
    music_set(r, w.track_cursor, s.track_cursor, music_element_ptr(s, s.track_position, next));
    music_set(r, w.status_cursor, s.status_cursor, music_element_ptr(s, s.track_status, next));
    ds.set(s.current_track, next);
    r->AX = static_cast<uint16_t>(wait);
    r->DX = static_cast<uint16_t>(wait >> 16);
    f.leave();
}
