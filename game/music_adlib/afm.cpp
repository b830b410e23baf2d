// The AdLib back-end of the music driver: a song's channel and meta events
// turned into calls of the AdLib driver.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_adlib/music_adlib.h"
#include "game/music_midi/track_cursor.h"

namespace {

// Entry `voice` of `afm_voice_volume` as the DOS code addresses it: BX :=
// voice * 2, ES := the routine's segment word; the word at ES:BX+table.
MusicData::u16 voice_volume_entry(CpuRegs* r, const MusicVar<MusicData::array<uint16_t>>& v, uint16_t voice) {
    r->BX = shl_w(voice, 1);
    r->ES = DataRef(r->DS).get(v.word);
    return MusicData::u16{add_w(v.field.off, r->BX)};
}

}  // namespace

// --- afm_note ----------------------------------------------------------------

void afm_note(CpuRegs* r, const AfmCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const auto& table = k.note_voice_volume;
    const FarAddr off = k.adl_note_off, vol = k.adl_set_voice_volume, on = k.adl_note_on;
    if (!k.separate_build) {
        r->SI = f.arg(0);
        r->DI = f.arg(2);
        if (r->DI == 0) {
            call_far_args(r, FarAddr{off.seg, off.off}, k.seg, k.ret_note_off, {r->SI});
            const auto e = voice_volume_entry(r, table, r->SI);
            MusicRef(r->ES).set(e, r->DI);
        } else {
            const auto e = voice_volume_entry(r, table, r->SI);
            if (MusicRef(r->ES).get(e) != r->DI) {
                call_far_args(r, FarAddr{vol.seg, vol.off}, k.seg, k.ret_note_volume, {r->SI, r->DI});
                const auto e2 = voice_volume_entry(r, table, r->SI);
                MusicRef(r->ES).set(e2, r->DI);
            }
            call_far_args(r, FarAddr{on.seg, on.off}, k.seg, k.ret_note_on, {r->SI, f.arg(1)});
        }
        // The register copies go back into the argument words.
        f.set_arg(0, r->SI);
        f.set_arg(2, r->DI);
    } else {
        // The ending program's build reads every argument from its word and
        // writes nothing back.
        if (f.arg(2) == 0) {
            call_far_args(r, FarAddr{off.seg, off.off}, k.seg, k.ret_note_off, {f.arg(0)});
            const auto e = voice_volume_entry(r, table, f.arg(0));
            r->AX = f.arg(2);
            MusicRef(r->ES).set(e, r->AX);
        } else {
            auto e = voice_volume_entry(r, table, f.arg(0));
            r->AX = f.arg(2);
            if (MusicRef(r->ES).get(e) != r->AX) {
                call_far_args(r, FarAddr{vol.seg, vol.off}, k.seg, k.ret_note_volume, {f.arg(0), f.arg(2)});
                e = voice_volume_entry(r, table, f.arg(0));
                r->AX = f.arg(2);
                MusicRef(r->ES).set(e, r->AX);
            }
            call_far_args(r, FarAddr{on.seg, on.off}, k.seg, k.ret_note_on, {f.arg(0), f.arg(1)});
        }
    }
    f.leave();
}

// --- afm_channel_event -----------------------------------------------------------

namespace {

enum : uint16_t { kKindLocal = 2, kChannelLocal = 4, kBendLocal = 6 };
constexpr uint16_t kLastFmVoice = 10;

}  // namespace

void afm_channel_event(CpuRegs* r, const AfmCopy& k) {
    CFrame f(r, 6, {Saved::SI, Saved::DI});
    const auto& cursor = k.channel_track_cursor;
    const auto& table = k.channel_voice_volume;
    const bool epilog = k.separate_build;

    const uint16_t kind = shr_w(f.arg(0), 4) & 7;
    f.set_local(kKindLocal, kind);
    const uint16_t channel = f.arg(0) & 0x000F;
    r->AX = channel;
    if (epilog) {
        f.set_local(kChannelLocal, channel);
    } else {
        r->SI = channel;
    }
    // The channel as each build holds it (SI, or the frame word).
    auto ch = [&] { return epilog ? f.local(kChannelLocal) : r->SI; };

    // Pressure as the voice's volume: recorded always, sent only when it
    // differs and the switch is set. A key pressure rewrites an equal value,
    // a channel pressure leaves it.
    auto pressure = [&](uint16_t byte, bool rewrite_equal, uint16_t ret) {
        r->AX = event_byte(r, cursor, byte);
        const auto e = voice_volume_entry(r, table, ch());
        const bool differs = MusicRef(r->ES).get(e) != r->AX;
        if (!differs && !rewrite_equal) return;
        if (differs && DataRef(r->DS).get(k.afm_pressure_enable) != 0) {
            r->AX = event_byte(r, cursor, byte);
            call_far_args(r, FarAddr{k.adl_set_voice_volume.seg, k.adl_set_voice_volume.off}, k.seg, ret,
                          {ch(), r->AX});
        }
        r->AX = event_byte(r, cursor, byte);
        const auto e2 = voice_volume_entry(r, table, ch());
        MusicRef(r->ES).set(e2, r->AX);
    };

    if (ch() <= kLastFmVoice) {
        switch (kind) {
            case 0:  // note off: the voice keyed off whatever it plays
                loop_poll(r, k.poll_dispatch[0]);
                call_far_args(r, FarAddr{k.adl_note_off.seg, k.adl_note_off.off}, k.seg, k.ret_ch_note_off, {ch()});
                break;
            case 1:  // note on
                loop_poll(r, k.poll_dispatch[1]);
                r->AX = event_byte(r, cursor, 1);
                push16(r, r->AX);
                r->AX = event_byte(r, cursor, 0);
                push16(r, r->AX);
                push16(r, ch());
                call_far(r, nullptr, k.seg, k.note, k.seg, k.ret_ch_note);
                drop_args(r, 6);
                break;
            case 2:  // key pressure: the key number is ignored
                loop_poll(r, k.poll_dispatch[2]);
                pressure(1, true, k.ret_ch_key_pressure);
                break;
            case 5:  // channel pressure
                loop_poll(r, k.poll_dispatch[3]);
                pressure(0, false, k.ret_ch_channel_pressure);
                break;
            case 6: {  // pitch bend: second byte x 128 OR first byte, unmasked
                loop_poll(r, k.poll_dispatch[4]);
                if (!epilog) {
                    r->AX = event_byte(r, cursor, 1);
                    r->CX = 7;
                    r->AX = shl16(flags_of(r), r->AX, r->CX);
                    set_lo(r->CX, event_byte(r, cursor, 0));
                    f.set_local(kBendLocal, r->AX);
                    r->AX = lo(r->CX);
                    r->CX = f.local(kBendLocal) | r->AX;
                    set_logic16(flags_of(r), r->CX);
                    push16(r, r->CX);
                } else {
                    r->AX = event_byte(r, cursor, 0);
                    f.set_local(kBendLocal, r->AX);
                    set_lo(r->CX, event_byte(r, cursor, 1));
                    r->AX = lo(r->CX);
                    r->CX = 7;
                    r->AX = shl16(flags_of(r), r->AX, r->CX);
                    r->CX = f.local(kBendLocal);
                    r->AX = r->AX | r->CX;
                    set_logic16(flags_of(r), r->AX);
                    push16(r, r->AX);
                }
                push16(r, ch());
                call_far(r, nullptr, k.adl_set_voice_pitch.seg, k.adl_set_voice_pitch.off, k.seg, k.ret_ch_pitch);
                drop_args(r, 4);
                break;
            }
            default:  // control and program changes, kind 7: nothing
                break;
        }
    }

    // Past the event's data bytes, whatever the event and channel.
    r->AX = DataRef(r->DS).get(k.fm_event_lengths[f.local(kKindLocal)]);
    advance_position(r, cursor, r->AX);
    f.leave();
}

// --- afm_set_timbre ----------------------------------------------------------------

namespace {

constexpr uint16_t kTimbreLocal = 0x3A;  // the 28-word array at BP-3Ah
constexpr uint16_t kCounterLocal = 2;    // the ending program's loop counter

}  // namespace

void afm_set_timbre(CpuRegs* r, const AfmCopy& k) {
    CFrame f(r, kTimbreLocal, {Saved::SI, Saved::DI});
    // D: the payload from its argument byte; D[i] wraps in its segment.
    auto d = [&](uint16_t i) -> uint8_t { return rd8(f.arg(2), add_w(f.arg(1), i)); };
    auto copy_pass = [&](uint16_t i) {
        r->AX = add_w(i, 1);
        r->BX = add_w(f.arg(1), r->AX);
        r->CX = f.arg(2);
        r->ES = r->CX;
        r->AX = rd8(r->ES, r->BX);
        r->DX = shl_w(i, 1);
        r->BX = add_w(f.local_at(kTimbreLocal), r->DX);
        // Through DS: the data group and the stack are one segment.
        wr16(r->DS, r->BX, r->AX);
    };

    const uint16_t sub_type = f.arg(0);
    if (sub_type == kAdlibEventTimbre) {
        // Word i of the array := D[i + 1], 28 passes.
        if (!k.separate_build) {
            r->SI = 0;
            while (sw(r->SI) < AdlibTimbre::kValues) {
                loop_poll(r, k.poll_timbre_copy);
                copy_pass(r->SI);
                r->SI = add_w(r->SI, 1);
            }
        } else {
            f.set_local(kCounterLocal, 0);
            while (sw(f.local(kCounterLocal)) < AdlibTimbre::kValues) {
                loop_poll(r, k.poll_timbre_copy);
                copy_pass(f.local(kCounterLocal));
                f.set_local(kCounterLocal, add_w(f.local(kCounterLocal), 1));
            }
        }
        r->AX = f.local_at(kTimbreLocal);
        r->DX = r->SS;
        push16(r, r->DX);
        push16(r, r->AX);
        r->BX = f.arg(1);
        r->ES = f.arg(2);
        r->AX = d(0);
        push16(r, r->AX);
        call_far(r, nullptr, k.adl_set_voice_timbre.seg, k.adl_set_voice_timbre.off, k.seg, k.ret_timbre);
        drop_args(r, 6);
    } else if (sub_type == kAdlibEventMode || sub_type == kAdlibEventPitchRange) {
        const bool mode = sub_type == kAdlibEventMode;
        const FarAddr to = mode ? k.adl_set_mode : k.adl_set_pitch_range;
        r->BX = f.arg(1);
        r->ES = f.arg(2);
        r->AX = d(0);
        call_far_args(r, FarAddr{to.seg, to.off}, k.seg, mode ? k.ret_mode : k.ret_range, {r->AX});
    }
    f.leave();
}

// --- afm_meta_event -----------------------------------------------------------------

namespace {

enum : uint8_t { kMetaSequencer = 0x7F };
// Local C at BP-10.
enum : uint16_t { kCLocal = 10 };

}  // namespace

void afm_meta_event(CpuRegs* r, const AfmCopy& k) {
    CFrame f(r, 10, {Saved::SI, Saved::DI});
    const auto& cursor = k.meta.track_cursor;
    // A: the tempo being built, or the payload's address; B: the next tempo
    // byte, or the event's length.
    const FrameLong a{f, 4, 2}, b{f, 8, 6};

    if (meta_end_or_tempo(r, k, a, b, TempoSum::FromFrame)) {
        f.leave();
        return;
    }
    r->AX = event_byte(r, cursor, 0);
    if (r->AX == kMetaSequencer) {
        advance_position(r, cursor, 1);
        call_far(r, nullptr, k.seg, k.smf_read_varlen, k.seg, k.ret_varlen_7f);
        b.set(uint32_t{r->DX} << 16 | r->AX);
        const FarPtr p = read_position(r, cursor);
        a.set(uint32_t{p.seg} << 16 | p.off);
        // The declared length is compared with nothing: the identification
        // and sub-type bytes are read wherever they lie.
        auto pb = [&](uint16_t i) { return rd8(p.seg, add_w(p.off, i)); };
        if (pb(0) == kAdlibEventId[0] && pb(1) == kAdlibEventId[1] && pb(2) == kAdlibEventId[2]) {
            push16(r, p.seg);
            push16(r, add_w(p.off, kAdlibEventArg));
            uint16_t sub_type;
            if (!k.separate_build) {
                f.set_local(kCLocal, static_cast<uint16_t>(pb(3) << 8));
                sub_type = f.local(kCLocal) | pb(4);
            } else {
                f.set_local(kCLocal, pb(4));
                sub_type = static_cast<uint16_t>(pb(3) << 8) | f.local(kCLocal);
            }
            r->AX = sub_type;
            push16(r, sub_type);
            call_far(r, nullptr, k.seg, k.set_timbre, k.seg, k.ret_set_timbre);
            drop_args(r, 6);
        }
        b.load(r);
    } else {
        advance_position(r, cursor, 1);
        call_far(r, nullptr, k.seg, k.smf_read_varlen, k.seg, k.ret_varlen_other);
    }
    // Past the event by the low word of its length.
    advance_position(r, cursor, r->AX);
    f.leave();
}
