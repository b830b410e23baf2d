// Device selection, the music timer, song start, stop and shutdown.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_control/music_control.h"

namespace {

// CALL FAR to a routine of another module (the table decides what runs).
void call_to(CpuRegs* r, FarAddr to, uint16_t my_seg, uint16_t ret_off) {
    call_far(r, nullptr, to.seg, to.off, my_seg, ret_off);
}
// PUSH word / CALL FAR / ADD SP,2.
void call_with_word(CpuRegs* r, FarAddr to, uint16_t word, uint16_t my_seg, uint16_t ret_off) {
    push16(r, word);
    call_to(r, to, my_seg, ret_off);
    drop_args(r, 2);
}
// One MIDI byte through out_vector: AX := byte, PUSH AX, CALL FAR [vector],
// ADD SP,2. ES is loaded from `word` for the vector. Nothing is sent while
// no back-end is selected.
void send_out(CpuRegs* r, const MusControlCopy& k, DataGroup::u16 word, uint8_t byte, uint16_t ret_off) {
    const FarPtr v = music_ref(r, word).get(k.s->out_vector);
    if (music_vector_unset(v)) return;
    r->AX = byte;
    push16(r, r->AX);
    call_far_ptr(r, v.seg, v.off, k.seg, ret_off);
    drop_args(r, 2);
}
// A routine's real-mode address as the driver stores it in a far pointer.
FarPtr real_ptr(FarAddr a) { return FarPtr{a.off, seg_rel(a.seg)}; }

// The Roland exclusive message that the ending program sends once the timer
// is installed (checksum 80h - (40h + 1Eh + 15h + 02h) mod 80h = 0Bh).
constexpr uint8_t kStartupSysex[11] = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x40, 0x1E, 0x15, 0x02, 0x0B, 0xF7};

}  // namespace

void mus_select_device(CpuRegs* r, const MusControlCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.select;
    const uint16_t ret = k.select_device;  // no return offsets of its own

    // The output vectors, by the interface byte.
    const bool sb_midi = music_ref(r, w.midi_interface).get(s.midi_interface) == 1;
    music_ref(r, w.out_vector).set(s.out_vector, real_ptr(sb_midi ? k.sbd_send : k.mpu_write));
    if (k.sfx == SfxVectors::Both || (k.sfx == SfxVectors::MpuOnly && !sb_midi)) {
        music_ref(r, w.sfx_vector).set(s.sfx_vector, real_ptr(sb_midi ? k.sbd_send2 : k.mpu_write2));
    }

    // The handlers, by the device byte (compared with 2, then with 1).
    const uint8_t device = music_ref(r, w.device).get(s.device);
    if (device != 2 && device != 1) {
        music_ref(r, w.channel_handler).set(s.channel_handler, real_ptr(k.mid_channel));
        music_ref(r, w.meta_handler).set(s.meta_handler, real_ptr(k.mid_meta));
        music_ref(r, w.sysex_handler).set(s.sysex_handler, real_ptr(k.mid_sysex));
    } else {
        if (device == 2) {
            music_ref(r, w.channel_handler).set(s.channel_handler, real_ptr(k.afm_channel));
            call_with_word(r, k.adl_cold_init, 0x0388, k.seg, ret);
        } else {
            music_ref(r, w.channel_handler).set(s.channel_handler, real_ptr(k.mspk_channel));
        }
        music_ref(r, w.meta_handler).set(s.meta_handler, real_ptr(k.afm_meta));
        music_ref(r, w.sysex_handler).set(s.sysex_handler, real_ptr(k.skip_sysex));
    }
    call_far(r, nullptr, k.seg, k.ensure_timer, k.seg, ret);
    retf(r);
}

void mus_ensure_timer(CpuRegs* r, const MusControlCopy& k) {
    const DataRef ds(r->DS);
    if (!k.startup_sysex) {
        if (ds.get(k.s->timer_installed) == 0) {
            call_to(r, k.mtmr_install, k.seg, add_w(k.ensure_timer, k.ret_install));
            ds.set(k.s->timer_installed, 1);
        }
        retf(r);
        return;
    }

    // The ending program's revision: the message is built in the frame at
    // every call, and sent only right after the installation.
    CFrame f(r, 14);
    for (uint16_t i = 0; i < 11; ++i) {
        f.set_local8(static_cast<uint16_t>(0x0E - i), kStartupSysex[i]);
    }
    if (ds.get(k.s->timer_installed) == 0) {
        call_to(r, k.mtmr_install, k.seg, add_w(k.ensure_timer, k.ret_install));
        ds.set(k.s->timer_installed, 1);
        for (f.set_local(2, 0); sw(f.local(2)) < 11; f.set_local(2, add_w(f.local(2), 1))) {
            // The DOS code reads the byte through DS, which is its stack
            // segment; the frame is the stack.
            const uint8_t byte = f.local8(static_cast<uint16_t>(0x0E - f.local(2)));
            send_out(r, k, k.s->words.ensure_timer.out_vector, byte, add_w(k.ensure_timer, k.ret_sysex));
            loop_poll(r, code_addr(k.seg, k.ensure_timer));
        }
    }
    f.leave();
}

void mus_set_timer_rate(CpuRegs* r, const MusControlCopy& k) {
    r->AX = 0;
    call_with_word(r, k.mtmr_set_rate, r->AX, k.seg, add_w(k.set_timer_rate, k.ret_set_rate));
    retf(r);
}

void mus_start_song(CpuRegs* r, const MusControlCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.start_song;
    const uint16_t at = k.start_song;
    const DataRef ds(r->DS);
    if (ds.get(s.timer_installed) == 0) {
        r->AX = 0;
        retf(r);
        return;
    }
    // The ending program keeps its channel counter at BP-2, the others in SI.
    const bool counter_on_stack = k.startup_sysex;
    CFrame f(r, counter_on_stack ? 2 : 0, {Saved::SI});

    call_far(r, nullptr, k.seg, k.stop, k.seg, add_w(at, k.ret_song_stop));

    const auto set_loop_flag = [&] {
        const uint8_t song = music_ref(r, w.song_number).get(s.song_number);
        r->BX = song;
        music_ref(r, w.loop_flag).set(s.loop_flag, ds.get(s.song_loop_table[song]));
    };
    const auto parse = [&](FarPtr image) {
        push16(r, image.seg);
        push16(r, image.off);
        call_to(r, k.parse_header, k.seg, add_w(at, k.ret_parse));
        drop_args(r, 4);
    };
    const auto reset_controllers = [&] {
        for (uint16_t ch = 0; ch < 16; ++ch) {
            if (counter_on_stack) f.set_local(2, ch);
            send_out(r, k, w.out_vector, static_cast<uint8_t>(0xB0 + ch), add_w(at, k.ret_ch[0]));
            send_out(r, k, w.out_vector, 0x79, add_w(at, k.ret_ch[1]));
            send_out(r, k, w.out_vector, 0x00, add_w(at, k.ret_ch[2]));
            r->SI = static_cast<uint16_t>(ch + 1);
            loop_poll(r, code_addr(k.seg, at));
        }
    };

    if (k.layout == SongLayout::ParseLast) {
        set_loop_flag();
        reset_controllers();
        // Modulation wheel full on MIDI channel 15, the stage effects' channel.
        send_out(r, k, w.out_vector, 0xBE, add_w(at, k.ret_ch14[0]));
        send_out(r, k, w.out_vector, 0x01, add_w(at, k.ret_ch14[1]));
        send_out(r, k, w.out_vector, 0x7F, add_w(at, k.ret_ch14[2]));
        const uint8_t song = music_ref(r, w.song_number).get(s.song_number);
        r->BX = mul_lo(song, 4);
        parse(music_ref(r, w.song_table).get(s.song_table[song]));
    } else {
        parse(music_ref(r, w.song_buffer).get(s.song_buffer));
        set_loop_flag();
        reset_controllers();
    }
    call_to(r, k.start_playback, k.seg, add_w(at, k.ret_start));
    r->AX = 1;
    f.leave();
}

void mus_stop(CpuRegs* r, const MusControlCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.stop;
    const uint16_t at = k.stop;
    CFrame f(r, 2, {Saved::SI});

    music_ref(r, w.playing).set(s.playing, 0);
    if (k.stop_resets_directly) {
        call_with_word(r, k.mtmr_set_rate, 0, k.seg, add_w(at, k.ret_reset));
    } else {
        call_far(r, nullptr, k.seg, k.set_timer_rate, k.seg, add_w(at, k.ret_reset));
    }

    const uint8_t device = music_ref(r, w.device).get(s.device);
    if (device == 2) {
        for (uint16_t v = 0; v < 11; ++v) {
            music_ref(r, w.voice_volume).set(s.voice_volume[v], 0);
            push16(r, 0);
            push16(r, v);
            call_to(r, k.adl_set_voice_volume, k.seg, add_w(at, k.ret_volume));
            drop_args(r, 4);
            call_with_word(r, k.adl_note_off, v, k.seg, add_w(at, k.ret_note_off));
            loop_poll(r, code_addr(k.seg, at));
        }
    } else if (device == 1) {
        call_with_word(r, k.spk_tone, 0, k.seg, add_w(at, k.ret_tone));
    } else {
        for (uint16_t ch = 0; ch < 16; ++ch) {
            send_out(r, k, w.out_vector, static_cast<uint8_t>(0xB0 + ch), add_w(at, k.ret_notes_off[0]));
            send_out(r, k, w.out_vector, 0x7B, add_w(at, k.ret_notes_off[1]));
            send_out(r, k, w.out_vector, 0x00, add_w(at, k.ret_notes_off[2]));
            loop_poll(r, code_addr(k.seg, at));
        }
    }
    f.leave();
}

void mus_shutdown(CpuRegs* r, const MusControlCopy& k) {
    const DataRef ds(r->DS);
    const uint16_t at = k.shutdown;
    call_far(r, nullptr, k.seg, k.stop, k.seg, add_w(at, k.ret_shutdown_stop));
    if (ds.get(k.s->timer_installed) != 0) {
        call_to(r, k.mtmr_remove, k.seg, add_w(at, k.ret_remove));
    }
    ds.set(k.s->timer_installed, 0);
    if (k.shutdown_resets_mpu) call_to(r, k.mpu_init, k.seg, add_w(at, k.ret_mpu_init));
    retf(r);
}
