// The PC-speaker back-end: a song's channel events as one speaker tone at a
// time, with the channel's pitch bend from the AdLib voice layer's words.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_seq/music_seq.h"

namespace {

// The voice layer keeps bend words for voices 0 to 8 only.
constexpr uint16_t kBendVoices = 9;

// The current track's position entry, reached afresh.
FarPtr track_slot(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    return music_ref(r, s.words.mspk_channel.track_cursor).get(s.track_cursor);
}
uint8_t data_byte(CpuRegs* r, const SeqCopy& k, uint16_t i) {
    const FarPtr slot = track_slot(r, k);
    const FarPtr pos = load_as<FarPtr>(Segment(slot.seg), slot.off);
    return rd8(pos.seg, add_w(pos.off, i));
}

uint16_t semitone(CpuRegs* r, const MusicDriverState& s, int16_t note) {
    return DataRef(r->DS).get(s.speaker_note_table[static_cast<uint16_t>(note % 12)]);
}

// The C runtime's long functions, as the 16-bit code calls them.
uint32_t crt_shift(CpuRegs* r, const SeqCopy& k, uint16_t fn, uint32_t v, uint8_t count, uint16_t ret) {
    r->AX = static_cast<uint16_t>(v);
    r->DX = static_cast<uint16_t>(v >> 16);
    set_lo(r->CX, count);
    call_far(r, nullptr, k.crt.seg, fn, k.seg, ret);
    return uint32_t{r->DX} << 16 | r->AX;
}
uint32_t crt_mul(CpuRegs* r, const SeqCopy& k, uint32_t a, uint32_t b, uint16_t ret) {
    push16(r, static_cast<uint16_t>(a >> 16));
    push16(r, static_cast<uint16_t>(a));
    push16(r, static_cast<uint16_t>(b >> 16));
    push16(r, static_cast<uint16_t>(b));
    call_far(r, nullptr, k.crt.seg, k.crt.lmul, k.seg, ret);  // removes its operands
    return uint32_t{r->DX} << 16 | r->AX;
}

}  // namespace

void mspk_note(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    CFrame f(r, 14, {Saved::SI, Saved::DI});
    const uint16_t channel = f.arg(0);
    const int16_t note = f.arg_s(1);
    const uint16_t velocity = f.arg(2);

    // Channels without a bend word of their own (9 and 10) play unbent.
    uint16_t bend = kBendCentre;
    if (channel < kBendVoices) {
        const uint16_t seg = DataRef(r->DS).get(s.voice_bend.seg_word);
        bend = rd16(seg, add_w(s.voice_bend.off, shl_w(channel, 1)));
    }
    const uint16_t octave = sub_w(uw(note / 12), 1);
    uint16_t freq = semitone(r, s, note);

    // Below note 12 the octave shift leaves nothing of any bend.
    if (bend != kBendCentre && octave != 0xFFFF) {
        const uint16_t range = rd16(DataRef(r->DS).get(s.bend_range.seg_word), s.bend_range.off);
        if (sw(bend) < sw(kBendCentre)) {
            const uint16_t amount = sub_w(kBendCentre, bend);
            uint32_t target = semitone(r, s, sw(sub_w(uw(note), range)));
            if (target > freq) {
                target = crt_shift(r, k, k.crt.lshr, target, 1, k.ret_note_down_halve);
            }
            const uint32_t p =
                crt_mul(r, k, static_cast<uint32_t>(int32_t{sw(amount)}), uint32_t{freq} - target, k.ret_note_down_mul);
            const uint32_t d = crt_shift(r, k, k.crt.lshr, p, 13, k.ret_note_down_shr);
            freq = static_cast<uint16_t>(uint32_t{freq} - d);
        } else {
            const uint16_t amount = sub_w(bend, kBendCentre);
            uint32_t target = semitone(r, s, sw(add_w(uw(note), range)));
            if (target < freq) {
                target = crt_shift(r, k, k.crt.lshl, target, 1, k.ret_note_lshl);
            }
            const uint32_t p =
                crt_mul(r, k, static_cast<uint32_t>(int32_t{sw(amount)}), target - freq, k.ret_note_up_mul);
            const uint32_t d = crt_shift(r, k, k.crt.lshr, p, 13, k.ret_note_up_shr);
            freq = static_cast<uint16_t>(uint32_t{freq} + d);
        }
    }

    freq = octave < 4 ? shr_w(freq, 4u - octave) : shl_w(freq, (octave - 4u) & 31u);

    if (velocity != 0) {
        call_far_args(r, FarAddr{k.spk_tone.seg, k.spk_tone.off}, k.seg, k.ret_note_tone, {freq});
    } else {
        call_far(r, nullptr, k.spk_off.seg, k.spk_off.off, k.seg, k.ret_note_off);
    }
    f.leave();
}

void mspk_channel_event(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const uint16_t status = f.arg(0);
    const uint16_t kind = shr_w(status, 4) & 7;
    f.set_local(2, kind);
    r->SI = status & 0x0F;
    const uint16_t channel = r->SI;

    if (channel <= 10) {
        switch (kind) {
            case 0:  // note-off: whatever note sounds stops
                loop_poll(r, k.poll_ch_case);
                call_far(r, nullptr, k.spk_off.seg, k.spk_off.off, k.seg, k.ret_ch_off);
                break;
            case 1: {  // note-on
                loop_poll(r, k.poll_ch_case);
                call_far_args(r, FarAddr{k.seg, k.note}, k.seg, k.ret_ch_note,
                              {channel, data_byte(r, k, 0), data_byte(r, k, 1)});
                break;
            }
            case 6: {  // pitch bend, for the channel's next note
                loop_poll(r, k.poll_ch_case);
                const uint16_t high = shl_w(data_byte(r, k, 1), 7);
                f.set_local(6, high);
                r->CX = high | data_byte(r, k, 0);
                call_far_args(r, FarAddr{k.adl_set_voice_pitch.seg, k.adl_set_voice_pitch.off}, k.seg, k.ret_ch_pitch,
                              {channel, r->CX});
                break;
            }
            default:
                break;
        }
    }

    // Every event moves past its data bytes; the statuses F1h to FEh (kind
    // 7) take the word that follows the table's seven.
    r->AX = DataRef(r->DS).get(s.speaker_event_lengths[kind]);
    const FarPtr slot = track_slot(r, k);
    const Segment entry(slot.seg);
    entry.wr16(slot.off, add_w(entry.rd16(slot.off), r->AX));
    f.leave();
}

void seq_sfx_note(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.sfx_note;
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    r->SI = f.arg(0);
    r->DI = f.arg(1);
    const uint16_t effect = r->SI;
    const uint16_t velocity = r->DI;

    const auto send = [&](uint16_t byte, uint16_t ret) {
        push16(r, byte);
        const FarPtr v = music_ref(r, w.sfx_vector).get(s.sfx_vector);
        call_far_ptr(r, v.seg, v.off, k.seg, ret);
        drop_args(r, 2);
    };
    const auto midi = [&](uint8_t status, DataGroup::array<uint8_t> notes, const uint16_t* rets) {
        loop_poll(r, k.poll_sfx_case);
        send(status, rets[0]);
        send(DataRef(r->DS).get(notes[effect]), rets[1]);
        send(velocity, rets[2]);
    };

    if (music_ref(r, w.midi_interface).get(s.midi_interface) != 1) {
        switch (music_ref(r, w.device).get(s.device)) {
            case 2:  // AdLib: effect 1 on its rhythm voice 9
                loop_poll(r, k.poll_sfx_case);
                if (effect == 1) {
                    if (velocity != 0) {
                        call_far_args(r, FarAddr{k.adl_note_on.seg, k.adl_note_on.off}, k.seg, k.ret_sfx_adl_on,
                                      {9, 60});
                    } else {
                        call_far_args(r, FarAddr{k.adl_note_off.seg, k.adl_note_off.off}, k.seg, k.ret_sfx_adl_off,
                                      {9});
                    }
                }
                break;
            case 3:  // MT-32: channel 10
                midi(0x99, s.sfx_notes_ch10, k.ret_sfx_mt32);
                break;
            case 4:  // SC-55: channel 15
                midi(0x9E, s.sfx_notes_ch15, k.ret_sfx_sc55);
                break;
            default:
                break;
        }
    }
    f.leave();
}
