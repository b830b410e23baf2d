// The MIDI back-end of the music driver: a song's channel, meta and SysEx
// events passed on to the MIDI device as raw bytes.
#include <iterator>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_control/direct_call.h"
#include "game/music_midi/music_midi.h"
#include "game/music_midi/track_cursor.h"
#include "dos/crt_shims.h"
#include "host/ports.h"

namespace {

// The program's MPU-401 module when its data routines may be entered as one
// step each: the far-call table has them at their addresses, no tool watches
// the calls or the ports, and inp and outp are the runtime's own. Null
// otherwise. Looked at again after every poll that falls due.
const MpuCopy* mpu_direct(const MidCopy& k) {
    static constexpr struct {
        const MidCopy* mid;
        const MpuCopy* mpu;
    } kPairs[] = {{&kMidMenu, &kMpuMenu}, {&kMidProlog, &kMpuProlog}, {&kMidSel, &kMpuSel},
                  {&kMidStg1, &kMpuStg1}, {&kMidStg2, &kMpuStg2},     {&kMidStg3, &kMpuStg3},
                  {&kMidStg4, &kMpuStg4}, {&kMidStg5, &kMpuStg5},     {&kMidEpilog, &kMpuEpilog}};
    // Each program's table entries of its data routines and of inp and outp.
    static struct {
        const FarEntry *data, *data2;
        MpuRuntimeEntries runtime;
    } seen[std::size(kPairs)];
    if (!music_direct_calls()) return nullptr;
    // The program's pair: the one of the last call, as a rule.
    static size_t last = 0;
    for (size_t n = 0; n < std::size(kPairs); ++n) {
        const size_t i = (last + n) % std::size(kPairs);
        if (kPairs[i].mid != &k) continue;
        last = i;
        const MpuCopy& m = *kPairs[i].mpu;
        // The entries of the last look-up, while they still hold the
        // addresses and the routines.
        const auto holds = [](const FarEntry* e, uint16_t rel_seg, uint16_t off) {
            return e && e->key == static_cast<int32_t>(lin(rel_seg, off)) && e->routine && !(e->flags & FAR_ISR);
        };
        const auto& e = seen[i];
        if (g_far_init == 1 && !g_io.trace && holds(e.data, m.seg, m.write_data.entry) &&
            (m.write_data2.entry == kNoEntry || holds(e.data2, m.seg, m.write_data2.entry)) &&
            holds(e.runtime.inp, m.crt.seg, m.crt.inp) && e.runtime.inp->routine == s_inp &&
            holds(e.runtime.outp, m.crt.seg, m.crt.outp) && e.runtime.outp->routine == s_outp) {
            return &m;
        }
        const uint16_t seg = seg_rel(m.seg);
        if (!music_direct_routine_at(seen[i].data, seg, m.write_data.entry)) return nullptr;
        if (m.write_data2.entry != kNoEntry && !music_direct_routine_at(seen[i].data2, seg, m.write_data2.entry)) {
            return nullptr;
        }
        return mpu_write_data_direct(m, seen[i].runtime) ? &m : nullptr;
    }
    return nullptr;
}

// The data routine of the module at the vector's address, or null.
const MpuWrite* mpu_entry(const MpuCopy& m, FarPtr v) {
    if (v.seg != seg_rel(m.seg)) return nullptr;
    if (v.off == m.write_data.entry) return &m.write_data;
    if (v.off == m.write_data2.entry && v.off != kNoEntry) return &m.write_data2;
    return nullptr;
}

// One byte to the device: the word pushed, a far call through the output
// vector (read afresh), the word removed. Nothing while no back-end is
// selected. With `mpu` (from mpu_direct) a vector on one of its data
// routines enters it as one step.
void send_word(CpuRegs* r, const PtrVar& vector, uint16_t word, uint16_t my_seg, uint16_t ret,
               const MpuCopy* mpu = nullptr) {
    const FarPtr v = music_get(r, vector);
    if (music_vector_unset(v)) return;
    const MpuWrite* w = mpu ? mpu_entry(*mpu, v) : nullptr;
    if (w && mpu_send_step(r, *mpu, *w, word, seg_rel(my_seg), ret)) return;
    push16(r, word);
    if (w) {
        push_far_return(r, seg_rel(my_seg), ret);
        const uint16_t cs = r->CS;
        r->CS = v.seg;
        if (!mpu_write_data_step(r, *mpu, *w)) mpu_write_data(r, *mpu, *w);
        r->CS = cs;
    } else {
        music_call_far_abs(r, v.seg, v.off, my_seg, ret);
    }
    drop_args(r, 2);
}
void send_byte(CpuRegs* r, const PtrVar& vector, uint8_t byte, uint16_t my_seg, uint16_t ret,
               const MpuCopy* mpu = nullptr) {
    r->AX = byte;
    send_word(r, vector, r->AX, my_seg, ret, mpu);
}

// counter < size, both signed 32-bit, as the DOS loop test makes it: the
// high words first (signed), then the low words (unsigned). Each branch back
// into the loop body counts towards the host poll with its own site.
bool loop_test(CpuRegs* r, const FrameLong& counter, const FrameLong& size, const uint32_t polls[2]) {
    size.load(r);
    const uint16_t high = counter.f.local(counter.high);
    if (sw(high) < sw(r->DX)) {
        loop_poll(r, polls[0]);
        return true;
    }
    if (high != r->DX) return false;
    if (counter.f.local(counter.low) < r->AX) {
        loop_poll(r, polls[1]);
        return true;
    }
    return false;
}

// The counter's next value, the carry of its low word into its high word.
void count_up(CpuRegs* r, const FrameLong& counter) {
    const uint16_t low = add16(flags_of(r), counter.f.local(counter.low), 1, 0);
    counter.f.set_local(counter.low, low);
    counter.f.set_local(counter.high, add16(flags_of(r), counter.f.local(counter.high), 0, r->CF));
}

// Data byte i of a passed-on event: at the position plus the counter's low
// word, the position itself not moving.
uint8_t data_byte(CpuRegs* r, const PtrVar& cursor, const FrameLong& counter) {
    counter.load(r);
    at_position_field(r, cursor);
    const Segment field(r->ES);
    r->CX = field.rd16(add_w(r->BX, 2));
    r->BX = add_w(field.rd16(r->BX), r->AX);
    r->ES = r->CX;
    return rd8(r->ES, r->BX);
}

// The data of a passed-on meta or SysEx event: `size` bytes from the
// position, each sent with the return offset `ret` as `counter` runs from 0,
// then the position moved past them by the size's low word (DX:AX keep the
// size).
void send_data(CpuRegs* r, const PtrVar& vector, const PtrVar& cursor, const FrameLong& counter, const FrameLong& size,
               uint16_t seg, uint16_t ret, const uint32_t polls[2]) {
    counter.set(0);
    while (loop_test(r, counter, size, polls)) {
        send_byte(r, vector, data_byte(r, cursor, counter), seg, ret);
        count_up(r, counter);
    }
    size.load(r);
    advance_position(r, cursor, r->AX);
}

}  // namespace

// --- mid_channel_event ---------------------------------------------------------------

namespace {

enum : uint16_t { kKindLocal = 2, kVelocityByteLocal = 4, kSecondLocal = 6 };
enum : uint16_t { kNoteOn = 1, kProgramChange = 4, kChannelPressure = 5, kLastChannelKind = 6 };

}  // namespace

void mid_channel_event(CpuRegs* r, const MidCopy& k) {
    MusicFrame f(r, 6);
    const bool epilog = k.separate_build;
    const PtrVar& vector = k.ch_out_vector;
    const PtrVar& cursor = k.ch_track_cursor;
    const MpuCopy* mpu = mpu_direct(k);

    // The kind: bits 4 to 6 of the status.
    r->AX = lo(f.arg(0));
    r->CX = 4;
    r->AX = shr16(flags_of(r), r->AX, r->CX) & 7;
    set_logic16(flags_of(r), r->AX);
    if (epilog) {
        f.set_local(kKindLocal, r->AX);
    } else {
        r->SI = r->AX;
    }
    const uint16_t kind = epilog ? f.local(kKindLocal) : r->SI;

    // The status goes out as the word it came in, with every event.
    send_word(r, vector, f.arg(0), k.seg, k.ret_ch_status, mpu);
    // System messages have no data bytes here and the position stays.
    if (kind > kLastChannelKind) {
        f.leave();
        return;
    }
    const bool due = rt_poll_countdown <= 1;
    loop_poll(r, k.poll_ch_dispatch);
    if (due) mpu = mpu_direct(k);

    if (kind == kProgramChange || kind == kChannelPressure) {
        send_byte(r, vector, event_byte(r, cursor, 0), k.seg, k.ret_ch_one, mpu);
        advance_position(r, cursor, 1);
        f.leave();
        return;
    }

    send_byte(r, vector, event_byte(r, epilog ? k.ch_track_cursor_first : cursor, 0), k.seg, k.ret_ch_first, mpu);
    // The lowered velocity, worked out for every two-byte event: the second
    // byte less `velocity_cut`, not below 0.
    uint16_t second, cut;
    if (!epilog) {
        second = event_byte(r, cursor, 1);
        r->AX = second;
        f.set_local(kSecondLocal, r->AX);
        r->AX = music_get(r, k.ch_velocity_cut);
        cut = r->AX;
    } else {
        r->AX = music_get(r, k.ch_velocity_cut);
        cut = r->AX;
        f.set_local(kSecondLocal, r->AX);
        set_lo(r->CX, event_byte(r, cursor, 1));
        second = lo(r->CX);
    }
    const uint16_t diff = sub16(flags_of(r), second, cut, 0);
    r->AX = sw(diff) >= 0 ? diff : 0;
    f.set_local8(kVelocityByteLocal, lo(r->AX));

    r->AX = music_get(r, k.ch_velocity_cut_on);
    const uint16_t kind_now = epilog ? f.local(kKindLocal) : r->SI;
    if (r->AX != 0 && kind_now == kNoteOn) {
        send_byte(r, vector, f.local8(kVelocityByteLocal), k.seg, k.ret_ch_faded, mpu);
    } else {
        send_byte(r, vector, event_byte(r, cursor, 1), k.seg, k.ret_ch_second, mpu);
    }
    advance_position(r, cursor, 2);
    f.leave();
}

// --- mid_meta_event ---------------------------------------------------------------

void mid_meta_event(CpuRegs* r, const MidCopy& k) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    const PtrVar& cursor = k.meta.track_cursor;
    const PtrVar& vector = k.meta_out_vector;
    // The tempo being built, or the event's length; the next tempo byte, or
    // the count of data bytes sent.
    const FrameLong a{f, 4, 2}, b{f, 8, 6};

    if (meta_end_or_tempo(r, k, a, b, TempoSum::ThroughCxBx)) {
        f.leave();
        return;
    }

    // Any other type goes on to the device: the status from the argument,
    // the type, then the data; the length between them is not sent.
    send_byte(r, vector, lo(f.arg(0)), k.seg, k.ret_meta_status);
    send_byte(r, vector, event_byte(r, cursor, 0), k.seg, k.ret_meta_type);
    advance_position(r, cursor, 1);
    call_far(r, nullptr, k.seg, k.smf_read_varlen, k.seg, k.ret_meta_varlen);
    a.set(uint32_t{r->DX} << 16 | r->AX);
    send_data(r, vector, cursor, b, a, k.seg, k.ret_meta_data, k.poll_meta);
    f.leave();
}

// --- mid_sysex_event ---------------------------------------------------------------

void mid_sysex_event(CpuRegs* r, const MidCopy& k) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    const PtrVar& cursor = k.sx_track_cursor;
    const PtrVar& vector = k.sx_out_vector;
    const FrameLong count{f, 4, 2}, size{f, 8, 6};

    call_far(r, nullptr, k.seg, k.smf_read_varlen, k.seg, k.ret_sx_varlen);
    size.set(uint32_t{r->DX} << 16 | r->AX);
    // The status (F0h or F7h) first, then the data; the size is not sent.
    send_byte(r, vector, lo(f.arg(0)), k.seg, k.ret_sx_status);
    send_data(r, vector, cursor, count, size, k.seg, k.ret_sx_data, k.poll_sx);
    f.leave();
}
