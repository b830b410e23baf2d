// Playback start and the tempo that sets the music timer's rate.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "core/switches.h"
#include "game/music_parse/music_parse.h"

void smf_start_playback(CpuRegs* r, const SmfCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.start_playback;

    music_ref(r, w.track_cursor).set(s.track_cursor, music_element_ptr(s, s.track_position, 0));
    music_ref(r, w.status_cursor).set(s.status_cursor, music_element_ptr(s, s.track_status, 0));
    const MusicRef ended = music_ref(r, w.song_ended);
    ended.set(s.song_ended, 0);

    // The default tempo with the song's own division, until a tempo event.
    call_far_args(
        r, FarAddr{k.seg, k.apply_tempo}, k.seg, k.ret_start_tempo,
        {ended.get(s.division), static_cast<uint16_t>(kDefaultTempo), static_cast<uint16_t>(kDefaultTempo >> 16)});

    call_far(r, nullptr, k.seg, k.process_events, k.seg, k.ret_start_events);
    call_far_args(r, FarAddr{k.timer_seg, k.mtmr_set_callback}, k.seg, k.ret_start_callback, {r->AX});

    // A song that ended among its first events stays stopped: the next tick
    // would otherwise play on from a track that has already ended.
    if (music_ref(r, w.song_ended).get(s.song_ended) == 0) {
        music_ref(r, w.playing).set(s.playing, 1);
    }
    retf(r);
}

void smf_apply_tempo(CpuRegs* r, const SmfCopy& k) {
    CFrame f(r, 4, {Saved::SI});
    const uint16_t division = f.arg(0);
    r->SI = division;
    uint32_t count = 0;
    if (division != 0) {
        // ms = tempo / 1000, kept in the tempo's own argument slot.
        push16(r, 0);
        push16(r, 1000);
        push16(r, f.arg(2));
        push16(r, f.arg(1));
        call_far(r, nullptr, k.crt.seg, k.crt.ldiv, k.seg, k.ret_tempo_div_ms);
        f.set_arg(1, r->AX);
        f.set_arg(2, r->DX);
        // (ms * 1194) / division; the divisor is pushed first and stays on
        // the stack while the product is formed.
        push16(r, 0);
        push16(r, division);
        push16(r, 0);
        push16(r, kPitClocksPerMs);
        push16(r, f.arg(2));
        push16(r, f.arg(1));
        call_far(r, nullptr, k.crt.seg, k.crt.lmul, k.seg, k.ret_tempo_mul);
        push16(r, r->DX);
        push16(r, r->AX);
        call_far(r, nullptr, k.crt.seg, k.crt.ldiv, k.seg, k.ret_tempo_div_division);
        count = uint32_t{r->DX} << 16 | r->AX;
    }
    // The timer takes the low word. A real song asks for at most about ten
    // thousand song ticks a second (960 a beat at 600 beats a minute is
    // 9,600); a damaged tempo or division can give a count of a few clocks,
    // hundreds of thousands of ticks a second.
    if (static_cast<uint16_t>(count) != 0 && static_cast<uint16_t>(count) < kFastestSongTickCount &&
        switch_on(Switch::song_tick_floor)) {
        count = kFastestSongTickCount;
    }
    f.set_local(4, static_cast<uint16_t>(count));
    f.set_local(2, static_cast<uint16_t>(count >> 16));
    call_far_args(r, FarAddr{k.timer_seg, k.mtmr_set_rate}, k.seg, k.ret_tempo_set_rate,
                  {static_cast<uint16_t>(count)});
    f.leave();
}
