// The MPU-401 module: reset and UART mode, commands, data bytes.
#include <cstring>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/music_control/direct_call.h"
#include "game/music_midi/music_midi.h"
#include "dos/crt_shims.h"
#include "host/ports.h"

namespace {

// inp(port) through the C runtime; AX = the byte read.
uint16_t crt_inp(CpuRegs* r, const MpuCopy& k, uint16_t port, uint16_t ret) {
    push16(r, port);
    music_call_far(r, k.crt.seg, k.crt.inp, k.seg, ret);
    drop_args(r, 2);
    return r->AX;
}

// outp(port, value) through the C runtime; AX = the value.
void crt_outp(CpuRegs* r, const MpuCopy& k, uint16_t port, uint16_t value, uint16_t ret) {
    push16(r, value);
    push16(r, port);
    music_call_far(r, k.crt.seg, k.crt.outp, k.seg, ret);
    drop_args(r, 4);
}

// AX := AX AND mask, as the DOS code tests it.
bool and_ax(CpuRegs* r, uint16_t mask) {
    r->AX = r->AX & mask;
    set_logic16(flags_of(r), r->AX);
    return r->AX != 0;
}

// A wait counter: SI, or in the ending program's build a frame word.
class Counter {
public:
    Counter(CFrame& f, bool in_frame, uint16_t local) : f_(f), in_frame_(in_frame), local_(local) {}
    void clear() {
        if (in_frame_) {
            f_.set_local(local_, 0);
        } else {
            f_.r->SI = 0;
        }
    }
    uint16_t get() const { return in_frame_ ? f_.local(local_) : f_.r->SI; }
    bool ran_out() const { return sw(get()) >= kMpuWaitBound; }
    void step() {
        const uint16_t v = inc16(flags_of(f_.r), get());
        if (in_frame_) {
            f_.set_local(local_, v);
        } else {
            f_.r->SI = v;
        }
    }

private:
    CFrame& f_;
    bool in_frame_;
    uint16_t local_;
};

// What a command and a data byte share: a wait until the interface can take
// a byte, 256 status reads at most (the reads return to `ret_inp`, the wait's
// backward jump polls at `poll`), then the routine's argument word written
// to `port` either way (returning to `ret_outp`).
void wait_then_write(CpuRegs* r, const MpuCopy& k, const CFrame& f, Counter& n, uint16_t port, uint16_t ret_inp,
                     uint16_t ret_outp, uint32_t poll) {
    n.clear();
    for (;;) {
        crt_inp(r, k, kMpuStatus, ret_inp);
        if (!and_ax(r, kMpuBusy) || n.ran_out()) break;
        n.step();
        loop_poll_counted(r, poll);
    }
    crt_outp(r, k, port, f.arg(0), ret_outp);
}

}  // namespace

// --- mpu_init --------------------------------------------------------------------

void mpu_init(CpuRegs* r, const MpuCopy& k) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    f.set_local(6, 0);
    if (k.separate_build) {
        f.set_local(8, 0);
    } else {
        r->DI = 0;
    }
    // The interface may hold a byte from before: read and dropped.
    crt_inp(r, k, kMpuData, k.ret_init_inp);
    if (k.separate_build) {
        f.set_local(4, r->AX);
    } else {
        r->SI = r->AX;
    }
    // Neither answer is looked at: the UART mode follows the reset in any case.
    call_far_args(r, FarAddr{k.seg, k.command}, k.seg, k.ret_init_reset, {kMpuReset});
    call_far_args(r, FarAddr{k.seg, k.command}, k.seg, k.ret_init_uart, {kMpuUartMode});
    if (!k.separate_build) r->AX = 1;  // the other build returns the second answer
    f.leave();
}

// --- mpu_command -----------------------------------------------------------------

void mpu_command(CpuRegs* r, const MpuCopy& k) {
    enum : uint16_t { kDataLocal = 2, kCounterLocal = 4 };
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    Counter n(f, k.separate_build, kCounterLocal);

    // The command to the command port, after the wait for the interface.
    wait_then_write(r, k, f, n, kMpuStatus, k.ret_cmd_wait, k.ret_cmd_outp, k.poll_cmd_wait);

    // Wait for the acknowledge. The counter rises only while no byte is
    // waiting; a byte that is not the acknowledge sends the loop round again.
    // A status that keeps showing a byte which never is the acknowledge
    // would hold the loop for ever: it gives up after kMpuAckReadsBound such
    // bytes.
    n.clear();
    uint16_t wrong_bytes = 0;
    while (!n.ran_out()) {
        loop_poll_counted(r, k.poll_cmd_ack);
        for (;;) {
            crt_inp(r, k, kMpuStatus, k.ret_cmd_byte);
            if (!and_ax(r, kMpuEmpty) || n.ran_out()) break;
            n.step();
            loop_poll_counted(r, k.poll_cmd_byte);
        }
        crt_inp(r, k, kMpuData, k.ret_cmd_data);
        f.set_local(kDataLocal, r->AX);
        if (r->AX == kMpuAck) break;
        if (++wrong_bytes == kMpuAckReadsBound) break;
    }
    f.leave();
}

// --- mpu_write_data, mpu_write_data2 ---------------------------------------------------

bool mpu_write_data_direct(const MpuCopy& k, MpuRuntimeEntries& seen) {
    return rt_fast_paths && !g_io.trace && music_direct_routine_at(seen.inp, seg_rel(k.crt.seg), k.crt.inp) == s_inp &&
           music_direct_routine_at(seen.outp, seg_rel(k.crt.seg), k.crt.outp) == s_outp;
}

namespace {

// mpu_write_data's frame and calls from its entry at SS:sp (the return
// address at sp, the byte's word at sp+4), the status read having said ready.
template <uint16_t N>
[[gnu::always_inline]] inline uint8_t mpu_write_frame(StackStretch<N>& st, CpuRegs* r, const MpuCopy& k,
                                                      const MpuWrite& w, uint16_t sp, uint8_t status) {
    const uint16_t cs = seg_rel(k.seg);
    const uint16_t value = st.rd16(static_cast<uint16_t>(sp + 4));
    // PUSH BP, the counter's word, PUSH SI, PUSH DI.
    st.bytes(static_cast<uint16_t>(sp - 2), r->BP);
    st.bytes(static_cast<uint16_t>(sp - 6), r->SI);
    st.bytes(static_cast<uint16_t>(sp - 8), r->DI);
    if (k.separate_build) st.bytes(static_cast<uint16_t>(sp - 4), 0);
    // inp(331h).
    st.word(static_cast<uint16_t>(sp - 10), kMpuStatus);
    st.far_return(static_cast<uint16_t>(sp - 14), cs, w.ret_inp);
    r->AX = status & kMpuBusy;
    set_logic16(flags_of(r), r->AX);
    // outp(330h, byte).
    st.word(static_cast<uint16_t>(sp - 10), value);
    st.word(static_cast<uint16_t>(sp - 12), kMpuData);
    st.far_return(static_cast<uint16_t>(sp - 16), cs, w.ret_outp);
    st.commit();
    port_out8(kMpuData, lo(value));
    r->AX = lo(value);
    return lo(value);
}

}  // namespace

bool mpu_write_data_step(CpuRegs* r, const MpuCopy& k, const MpuWrite& w) {
    const uint16_t sp = r->SP;
    if (!StackStretch<22>::fits(r->SS, int32_t{sp} - 16)) return false;
    const uint8_t status = port_in8(kMpuStatus);
    if (status & kMpuBusy) return false;
    StackStretch<22> st(r->SS, static_cast<uint16_t>(sp - 16));
    mpu_write_frame(st, r, k, w, sp, status);
    // The frame closed (SI, DI and BP as they were) and RETF.
    r->SP = static_cast<uint16_t>(sp + 4);
    return true;
}

namespace {

// The stores of mpu_send_step where its 22 bytes below the caller's SP lie
// clear of the poll's scratch area: the bytes the stores leave, written at
// once, and each store's change counted against what was there before it.
// p is the stretch's first byte, 22 bytes below the caller's SP.
void send_stores_clear(uint8_t* p, const CpuRegs* r, const MpuCopy& k, const MpuWrite& w, uint16_t word,
                       uint16_t caller_cs, uint16_t ret_off) {
    const auto ld16 = [p](int i) {
        uint16_t v;
        std::memcpy(&v, p + i, sizeof v);
        return v;
    };
    const auto ld32 = [p](int i) {
        uint32_t v;
        std::memcpy(&v, p + i, sizeof v);
        return v;
    };
    const auto st16 = [p](int i, uint16_t v) { std::memcpy(p + i, &v, sizeof v); };
    const auto byte_changes = [](uint16_t was, uint16_t v) {
        const auto d = static_cast<uint16_t>(was ^ v);
        return static_cast<uint32_t>((d & 0xFF) != 0) + ((d >> 8) != 0);
    };
    const uint16_t cs = seg_rel(k.seg);
    const uint32_t far_ret = ret_off | uint32_t{caller_cs} << 16;
    const uint32_t inp_ret = w.ret_inp | uint32_t{cs} << 16;
    // PUSH word, CALL FAR (20, 16); PUSH BP, the counter, SI, DI (14, 12,
    // 10, 8); inp's argument and return (6, 2); outp's two arguments, over
    // the first and over inp's return CS (6, 4), and its return (0).
    uint32_t changes = (ld16(20) != word) + (ld32(16) != far_ret) + byte_changes(ld16(14), r->BP) +
                       byte_changes(ld16(10), r->SI) + byte_changes(ld16(8), r->DI) + (ld16(6) != kMpuStatus) +
                       (ld32(2) != inp_ret) + (word != kMpuStatus) + (cs != kMpuData) +
                       (ld16(0) != w.ret_outp || w.ret_inp != cs);
    uint32_t writes = 26;
    if (k.separate_build) {
        changes += byte_changes(ld16(12), 0);
        writes += 2;
        st16(12, 0);
    }
    st16(20, word);
    std::memcpy(p + 16, &far_ret, sizeof far_ret);
    st16(14, r->BP);
    st16(10, r->SI);
    st16(8, r->DI);
    st16(6, word);
    st16(4, kMpuData);
    st16(2, cs);
    st16(0, w.ret_outp);
    g_mem_writes += writes;
    g_mem_changes += changes;
}

}  // namespace

bool mpu_send_step(CpuRegs* r, const MpuCopy& k, const MpuWrite& w, uint16_t word, uint16_t caller_cs,
                   uint16_t ret_off) {
    const uint16_t sp0 = r->SP;
    if (!StackStretch<22>::fits(r->SS, int32_t{sp0} - 22)) return false;
    const uint8_t status = port_in8(kMpuStatus);
    if (status & kMpuBusy) return false;
    const uint32_t l = lin(r->SS, static_cast<uint16_t>(sp0 - 22));
    if (l + 22 <= g_scratch_lo || l >= g_scratch_lo + g_scratch_len) {
        send_stores_clear(&ram[l], r, k, w, word, caller_cs, ret_off);
        r->AX = status & kMpuBusy;
        set_logic16(flags_of(r), r->AX);
        port_out8(kMpuData, lo(word));
        r->AX = lo(word);
        return true;
    }
    StackStretch<22> st(r->SS, static_cast<uint16_t>(sp0 - 22));
    // PUSH word, CALL FAR.
    st.word(static_cast<uint16_t>(sp0 - 2), word);
    st.far_return(static_cast<uint16_t>(sp0 - 6), caller_cs, ret_off);
    mpu_write_frame(st, r, k, w, static_cast<uint16_t>(sp0 - 6), status);
    // RETF and the word removed: SP as it was.
    return true;
}

void mpu_write_data(CpuRegs* r, const MpuCopy& k, const MpuWrite& w) {
    enum : uint16_t { kCounterLocal = 2 };
    MpuRuntimeEntries seen;
    if (mpu_write_data_direct(k, seen) && mpu_write_data_step(r, k, w)) return;
    CFrame f(r, 2, {Saved::SI, Saved::DI});
    Counter n(f, k.separate_build, kCounterLocal);
    wait_then_write(r, k, f, n, kMpuData, w.ret_inp, w.ret_outp, w.poll_wait);
    f.leave();
}
