// The voice layer: modes, timbres, volume, pitch and notes.
#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "core/segment.h"
#include "game/adlib_chip/adl_call.h"
#include "game/adlib_voice/adlib_voice.h"

using namespace adl_detail;

namespace {

constexpr uint16_t kMelodicVoices = 9, kPercussiveVoices = 11;
constexpr uint16_t kBassDrum = 6, kTomTom = 8, kSnareHihat = 7;
constexpr uint16_t kFirstDrum = 6, kLastVoice = 10;
constexpr uint8_t kTomNote = 24, kSnareNote = 31, kFifth = 7;
constexpr uint16_t kNoBend = 0x2000, kMaxBend = 0x3FFF;
constexpr uint16_t kMaxVolume = 0x7F;
constexpr uint8_t kKeyOn = 0x20;
constexpr uint16_t kNoteOffset = 12;
constexpr uint16_t kRegFreqHigh = 0xB0;
constexpr uint8_t kSingleSlot = 0xFF;
constexpr uint16_t kOperatorValues = 13, kSlots = 18;
constexpr uint16_t kTimbreCarrier = 0x1A, kTimbreWaves = 0x34;  // byte offsets in the 28 words

// The far block's word of a channel's pitch bend, with ES loaded as the
// driver does before each access.
uint16_t bend_off(const AdlibLayout& l, uint16_t voice) { return add_w(l.adl_voice_bend, shl_w(voice, 1)); }
Segment far_block(CpuRegs* r, const DataRef& d, const AdlibLayout& l) {
    r->ES = d.get(l.adl_far_seg);
    return Segment(r->ES);
}

// The voice-to-slot pair of the mode in force: its data-group offset.
uint16_t slot_pair(const DataRef& d, const AdlibLayout& l, uint16_t voice) {
    const auto table = d.get(l.adl_perc_mode) != 0 ? l.adl_voice_slots_perc : l.adl_voice_slots_mel;
    return add_w(table.off, shl_w(voice, 1));
}

// A percussion voice's key bit: the mask table addressed from six bytes
// below it.
uint8_t perc_key(const DataRef& d, const AdlibLayout& l, uint16_t voice) {
    return d.get(AdlibLayout::U8{add_w(sub_w(l.adl_perc_key_mask.off, kFirstDrum), voice)});
}

// What a voice is in the mode in force: melodic (below 9 in melodic mode,
// below 6 in percussive mode), a percussion voice (6 to 10 in percussive
// mode), or neither.
enum class VoiceRole : uint8_t { Melodic, Percussion, None };
VoiceRole voice_role(const DataRef& d, const AdlibLayout& l, uint16_t voice) {
    const bool perc = d.get(l.adl_perc_mode) != 0;
    if ((!perc && voice < kMelodicVoices) || voice < kFirstDrum) return VoiceRole::Melodic;
    return perc && voice <= kLastVoice ? VoiceRole::Percussion : VoiceRole::None;
}

// adl_slot_set_params(slot, params, wave) / the far form: the four words
// pushed last to first, removed after the return.
void call_set_params(CpuRegs* r, const AdlibLayout& l, uint16_t entry, uint16_t slot, uint16_t off, uint16_t seg,
                     uint16_t wave, uint16_t ret) {
    call_own(r, l, entry, ret, {slot, off, seg, wave});
}

}  // namespace

void adl_set_mode(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    if (f.arg(0) != 0) {
        d.set(l.adl_voice_note[kTomTom], kTomNote);
        store_as<uint16_t>(far_block(r, d, l), bend_off(l, kTomTom), kNoBend);
        call_own(r, l, ADL_SET_VOICE_FREQ, 0x0111, {kTomTom});
        d.set(l.adl_voice_note[kSnareHihat], kSnareNote);
        store_as<uint16_t>(far_block(r, d, l), bend_off(l, kSnareHihat), kNoBend);
        call_own(r, l, ADL_SET_VOICE_FREQ, 0x012D, {kSnareHihat});
    }
    const uint16_t mode = f.arg(0);
    d.set(l.adl_perc_mode, lo(mode));
    d.set(l.adl_voice_count, mode != 0 ? kPercussiveVoices : kMelodicVoices);
    d.set(l.adl_perc_bits, 0);
    call_own(r, l, ADL_INIT_SLOT_PARAMS, 0x0153);
    call_own(r, l, ADL_SET_RHYTHM_REG, 0x0158);
    f.leave();
}

void adl_set_voice_timbre(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 16, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    if (r->SI < d.get(l.adl_voice_count)) {
        const uint16_t off = f.arg(1), seg = f.arg(2);
        const Segment timbre(seg);
        // The two waveform words behind the operator halves.
        uint16_t p = add_w(off, kTimbreWaves);
        f.set_local(2, timbre.rd16(p));
        p = add_w(p, 2);
        f.set_local(12, p);
        f.set_local(10, seg);
        r->DI = timbre.rd16(p);
        f.set_local(8, add_w(off, kTimbreCarrier));
        f.set_local(6, seg);
        const uint16_t pair = slot_pair(d, l, r->SI);
        f.set_local(16, pair);
        f.set_local(14, r->DS);

        call_set_params(r, l, ADL_SLOT_SET_PARAMS, d.get(AdlibLayout::U8{pair}), off, seg, f.local(2), 0x02BD);
        r->AX = d.get(AdlibLayout::U8{add_w(pair, 1)});
        if (r->AX != kSingleSlot) {
            call_set_params(r, l, ADL_SLOT_SET_PARAMS, d.get(AdlibLayout::U8{add_w(pair, 1)}), f.local(8), f.local(6),
                            r->DI, 0x02E9);
        }
    }
    f.leave();
}

void adl_set_voice_volume(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    r->DI = f.arg(1);
    if (r->SI < d.get(l.adl_voice_count)) {
        if (r->DI > kMaxVolume) r->DI = kMaxVolume;
        d.set(l.adl_voice_volume[r->SI], lo(r->DI));
        const uint16_t pair = slot_pair(d, l, r->SI);
        f.set_local(4, pair);
        f.set_local(2, r->DS);
        call_own(r, l, ADL_SLOT_SET_LEVEL, 0x0365, {d.get(AdlibLayout::U8{pair})});
        const uint8_t second = d.get(AdlibLayout::U8{add_w(pair, 1)});
        if (second != kSingleSlot) call_own(r, l, ADL_SLOT_SET_LEVEL, 0x038A, {second});
    }
    f.leave();
}

void adl_set_voice_pitch(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    r->DI = f.arg(1);
    r->AX = d.get(l.adl_perc_mode);
    if ((r->AX != 0 || r->SI >= kMelodicVoices) && r->SI > kBassDrum) {
        f.leave();
        return;
    }
    if (r->DI > kMaxBend) r->DI = kMaxBend;
    store_as<uint16_t>(far_block(r, d, l), bend_off(l, r->SI), r->DI);
    call_own(r, l, ADL_SET_VOICE_FREQ, 0x03E7, {r->SI});
    f.leave();
}

void adl_note_on(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    r->DI = sub_w(f.arg(1), kNoteOffset);
    if (sw(r->DI) <= 0) r->DI = 0;
    const VoiceRole role = voice_role(d, l, r->SI);
    if (role == VoiceRole::Melodic) {
        d.set(l.adl_voice_note[r->SI], lo(r->DI));
        d.set(l.adl_voice_keyon[r->SI], kKeyOn);
        call_own(r, l, ADL_SET_VOICE_FREQ, 0x0448, {r->SI});
    } else if (role == VoiceRole::Percussion) {
        if (r->SI == kBassDrum) {
            d.set(l.adl_voice_note[kBassDrum], lo(r->DI));
            call_own(r, l, ADL_SET_VOICE_FREQ, 0x0479, {kBassDrum});
        } else if (r->SI == kTomTom && d.get(l.adl_voice_note[kTomTom]) != r->DI) {
            d.set(l.adl_voice_note[kTomTom], lo(r->DI));
            d.set(l.adl_voice_note[kSnareHihat], static_cast<uint8_t>(lo(r->DI) + kFifth));
            call_own(r, l, ADL_SET_VOICE_FREQ, 0x04A8, {kTomTom});
            call_own(r, l, ADL_SET_VOICE_FREQ, 0x04B4, {kSnareHihat});
        }
        d.set(l.adl_perc_bits, static_cast<uint8_t>(d.get(l.adl_perc_bits) | perc_key(d, l, r->SI)));
        call_own(r, l, ADL_SET_RHYTHM_REG, 0x04C9);
    }
    f.leave();
}

void adl_note_off(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    const VoiceRole role = voice_role(d, l, r->SI);
    if (role == VoiceRole::Melodic) {
        d.set(l.adl_voice_keyon[r->SI], 0);
        const uint8_t b0 = static_cast<uint8_t>(d.get(l.adl_voice_b0[r->SI]) & ~kKeyOn);
        d.set(l.adl_voice_b0[r->SI], b0);
        opl(r, l, add_w(kRegFreqHigh, r->SI), b0, 0x0522);
    } else if (role == VoiceRole::Percussion) {
        d.set(l.adl_perc_bits, static_cast<uint8_t>(d.get(l.adl_perc_bits) & ~perc_key(d, l, r->SI)));
        call_own(r, l, ADL_SET_RHYTHM_REG, 0x0555);
    }
    f.leave();
}

void adl_init_slot_params(CpuRegs* r, const AdlibLayout& l) {
    // The drum slots and their records, in the order they are loaded.
    struct DrumLoad {
        uint16_t slot, record, ret;
    };
    static constexpr DrumLoad kDrums[] = {
        {.slot = 12, .record = 2, .ret = 0x05D4}, {.slot = 15, .record = 3, .ret = 0x05EB},
        {.slot = 16, .record = 4, .ret = 0x0602}, {.slot = 14, .record = 5, .ret = 0x0619},
        {.slot = 17, .record = 6, .ret = 0x0630}, {.slot = 13, .record = 7, .ret = 0x0647},
    };
    const auto record = [&l](uint16_t n) { return add_w(l.adl_default_slot_params.off, mul_lo(n, ADL_SLOT_RECORD)); };
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    for (r->SI = 0; r->SI < kSlots; ++r->SI) {
        loop_poll(r, l.site(ADL_LOOP_INIT_SLOT_PARAMS));
        if (d.get(l.adl_slot_is_carrier[r->SI]) != 0) {
            call_set_params(r, l, ADL_SLOT_SET_PARAMS_FAR, r->SI, record(1), r->DS, 0, 0x058D);
        } else {
            call_set_params(r, l, ADL_SLOT_SET_PARAMS_FAR, r->SI, record(0), r->DS, 0, 0x05A4);
        }
    }
    r->AX = d.get(l.adl_perc_mode);
    if (r->AX != 0) {
        for (const DrumLoad& k : kDrums) {
            call_set_params(r, l, ADL_SLOT_SET_PARAMS_FAR, k.slot, record(k.record), r->DS, 0, k.ret);
        }
    }
    f.leave();
}

void adl_slot_set_params(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    r->SI = f.arg(0);
    f.set_local(8, add_w(mul_lo(r->SI, ADL_SLOT_RECORD), l.adl_slot_params.off));
    f.set_local(6, r->DS);
    const Segment src(f.arg(2));
    const Segment dst(f.local(6));
    for (r->DI = 0; r->DI < kOperatorValues; ++r->DI) {
        loop_poll(r, l.site(ADL_LOOP_SLOT_SET_PARAMS));
        const uint16_t p = f.arg(1);
        const uint16_t word = src.rd16(p);
        f.set_arg(1, add_w(p, 2));
        const uint16_t q = f.local(8);
        dst.wr8(q, lo(word));
        f.set_local(8, add_w(q, 1));
    }
    f.set_arg(3, f.arg(3) & 3);
    dst.wr8(f.local(8), lo(f.arg(3)));
    call_own(r, l, ADL_SLOT_WRITE_ALL, 0x06EC, {r->SI});
    f.leave();
}

void adl_slot_set_params_far(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 30, {Saved::SI, Saved::DI});
    const Segment src(f.arg(2));
    const Segment widened(r->DS);
    const uint16_t copy = sub_w(r->BP, 28);
    r->DI = 0;
    for (;;) {
        const uint16_t p = f.arg(1);
        const uint8_t byte = src.rd8(p);
        f.set_arg(1, add_w(p, 1));
        widened.wr16(add_w(copy, shl_w(r->DI, 1)), byte);
        ++r->DI;
        if (r->DI >= kOperatorValues) break;
        loop_poll(r, l.site(ADL_LOOP_SLOT_SET_PARAMS_FAR));
    }
    call_set_params(r, l, ADL_SLOT_SET_PARAMS, f.arg(0), copy, r->SS, f.arg(3), 0x073F);
    f.leave();
}

void adl_set_voice_freq(CpuRegs* r, const AdlibLayout& l) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef d(r->DS);
    r->SI = f.arg(0);
    call_far_args(r, FarAddr{l.opl_set_frequency.seg, l.opl_set_frequency.off}, l.seg, l.at(0x0C40),
                  {r->SI, d.get(l.adl_voice_note[r->SI]), load_as<uint16_t>(far_block(r, d, l), bend_off(l, r->SI)),
                   d.get(l.adl_voice_keyon[r->SI])});
    d.set(l.adl_voice_b0[r->SI], lo(r->AX));
    f.leave();
}
