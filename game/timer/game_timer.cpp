// The game timer module: install and restore of the INT 08h handler, the
// handlers (tick counter, frame pacing, menu sound countdown, game pad), the
// tick wait and the PC speaker.
#include "core/frame.h"
#include "core/pc_ports.h"
#include "game/timer/pad_map.h"
#include "game/timer/timer.h"
#include "game/stage_loop/stage_phase.h"

namespace {

constexpr uint8_t kVectorTimer = 0x08;
constexpr uint16_t kMsPerTick = 58;
constexpr uint16_t kSoundTimed = 20;  // countdowns 1..19 run down
constexpr uint16_t kPadLines = 0xF0;

// Speaker constants: the timer clock as the routines count it, the channel-2
// control word and the two gate patterns.
constexpr uint32_t kSpkClock = 1193180;
constexpr uint8_t kCh2Square = 0xB6;
constexpr uint8_t kSpeakerOn = 0x4F, kSpeakerOff = 0x4C;

void add_tick(CpuRegs* r, const TmrModule& m) { DataRef(r->DS).add(m.ticks, 1u); }

void chain(CpuRegs* r, const TmrModule& m) {
    const FarPtr old = far_get(r, m.old_vector);
    crt_chain_intr(r, m.crt, old, m.seg, m.ret_chain);
    // Only outside any handler does _chain_intr come back.
    int_leave(r);
}

bool paused(uint8_t phase) {
    return phase == PHASE_PAUSED_SCHEDULE || phase == PHASE_PAUSED_MIDBOSS || phase == PHASE_PAUSED_BOSS;
}

// Two longs for _aFldiv / _aFlrem: the divisor first (high word, then low),
// then the dividend; the callee removes them.
void push_long_pair(CpuRegs* r, uint32_t dividend, uint32_t divisor) {
    push_args(r, {static_cast<uint16_t>(dividend), static_cast<uint16_t>(dividend >> 16),
                  static_cast<uint16_t>(divisor), static_cast<uint16_t>(divisor >> 16)});
}

}  // namespace

void tmr_install(CpuRegs* r, const TmrModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    far_set(r, m.old_vector, crt_getvect(r, m.crt, kVectorTimer, m.seg, m.ret_getvect));
    r->AX = m.isr_off;
    r->DX = seg_rel(m.seg);
    crt_setvect(r, m.crt, kVectorTimer, FarPtr{r->AX, r->DX}, m.seg, m.ret_setvect);
    f.leave();
}

void tmr_restore(CpuRegs* r, const TmrModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    crt_setvect(r, m.crt, kVectorTimer, far_get(r, m.old_vector), m.seg, m.ret_restore_setvect);
    call_far(r, nullptr, m.seg, m.spk_off_off, m.seg, m.ret_spk_off);
    f.leave();
}

void tmr_isr(CpuRegs* r, const TmrModule& m) {
    const TmrHandlerData& d = m.data;
    int_enter(r, m.dgroup);
    add_tick(r, m);
    switch (m.handler) {
        case TmrHandler::Menu:
            far_set<uint8_t>(r, d.frame_flag, 0);
            if (far_get(r, d.sound_countdown) != 0 && far_get(r, d.sound_countdown) < kSoundTimed) {
                far_set<uint8_t>(r, d.sound_countdown, static_cast<uint8_t>(far_get(r, d.sound_countdown) - 1));
            }
            break;
        case TmrHandler::Stage:
            // The phase byte is read anew for each of the three comparisons.
            r->AX = far_get(r, d.phase);
            if (!paused(static_cast<uint8_t>(r->AX))) far_set<uint8_t>(r, d.frame_flag, 0);
            break;
        default:
            far_set<uint8_t>(r, d.frame_flag, 0);
            break;
    }
    chain(r, m);
}

void tmr_isr_pad_poll(CpuRegs* r, const TmrModule& m) {
    const TmrHandlerData& d = m.data;
    int_enter(r, m.dgroup);
    add_tick(r, m);
    far_set<uint8_t>(r, d.frame_flag, 0);
    if (far_get(r, d.pad_flag) != 0) {
        crt_outp(r, m.crt, kPortLptData, kPadRowA, m.seg, d.ret_pad[0]);
        crt_inp(r, m.crt, kPortLptStatus, m.seg, d.ret_pad[1]);
        far_set<uint16_t>(r, d.pad_a, static_cast<uint16_t>(r->AX ^ kPadActive));
        crt_outp(r, m.crt, kPortLptData, kPadRowB, m.seg, d.ret_pad[2]);
        crt_inp(r, m.crt, kPortLptStatus, m.seg, d.ret_pad[3]);
        far_set<uint16_t>(r, d.pad_b, static_cast<uint16_t>(r->AX ^ kPadActive));

        if ((far_get(r, d.pad_a) & kPadLines) == 0 && (far_get(r, d.pad_b) & kPadLines) == 0) {
            input_clear(r, d.input, INPUT_KEY_DOWN);
            far_set<uint8_t>(r, d.last_scan, 0);
        } else if (!input_has(r, d.input, INPUT_KEY_DOWN)) {
            input_set(r, d.input, INPUT_KEY_DOWN);
        }
        for (const PadLine& line : kPadMap) {
            const bool active = (far_get(r, line.row_b ? d.pad_b : d.pad_a) & line.mask) != 0;
            if (active) {
                input_set(r, d.input, line.bit);
                if (line.scan) far_set<uint8_t>(r, d.last_scan, line.scan);
            } else {
                input_clear(r, d.input, line.bit);
            }
        }
    }
    chain(r, m);
}

void tmr_wait_ticks(CpuRegs* r, const TmrModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const DataRef dg(r->DS);
    r->SI = f.arg(0);
    if (static_cast<int16_t>(r->SI) < static_cast<int16_t>(kMsPerTick)) {
        r->AX = 0;
        f.leave();
        return;
    }
    if (m.wait_clears_key) {
        r->AX = static_cast<uint16_t>(far_get(r, m.wait_input) & ~INPUT_KEY_DOWN);
        far_set(r, m.wait_input, r->AX);
    }
    dg.set(m.ticks, 0u);
    r->CX = kMsPerTick;
    r->AX = r->SI;
    r->DX = (r->SI & 0x8000) ? 0xFFFF : 0;
    idiv16(r, r->CX, code_addr(m.seg, m.wait_off));
    r->SI = r->AX;
    // Nothing is written while the wait spins.
    for (;;) {
        r->AX = r->SI;
        r->DX = (r->SI & 0x8000) ? 0xFFFF : 0;
        const uint32_t ticks = dg.get(m.ticks);
        const auto high = static_cast<uint16_t>(ticks >> 16), low = static_cast<uint16_t>(ticks);
        if (high > r->DX || (high == r->DX && low >= r->AX)) {
            r->AX = 0;
            break;
        }
        // Only a poll changes what the loop reads: the passes before the
        // next one run as one step when no key is down, leaving CX as they do.
        if (rt_fast_paths && poll_edges_free() > 0 && !((far_get(r, m.wait_input) >> 12) & 1)) {
            poll_edges_take(poll_edges_free());
            r->CX = 12;
        }
        loop_poll(r, high != r->DX ? m.wait_high : m.wait_low);
        r->CX = 12;
        r->AX = static_cast<uint16_t>((far_get(r, m.wait_input) >> 12) & 1);
        if (r->AX == 1) break;
    }
    f.leave();
}

void spk_tone(CpuRegs* r, const TmrModule& m) {
    const SpkData& s = m.spk;
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    const uint16_t freq = f.arg(0);
    if (s.stores_freq && far_get(r, s.freq_lock) != 1) DataRef(r->DS).set(s.last_freq, freq);
    if (freq == 0) {
        call_far(r, nullptr, m.seg, m.spk_off_off, m.seg, s.ret_tone[0]);
        f.leave();
        return;
    }
    const auto divisor = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(freq)));
    push_long_pair(r, kSpkClock, divisor);
    crt_call(r, m.crt, m.crt.ldiv, m.seg, s.ret_tone[1]);
    f.set_local(4, r->AX);
    f.set_local(2, r->DX);
    const uint32_t q = f.local(4) | uint32_t{f.local(2)} << 16;
    push_long_pair(r, q, 256);
    crt_call(r, m.crt, m.crt.lrem, m.seg, s.ret_tone[2]);
    r->DI = r->AX;
    push_long_pair(r, q, 256);
    crt_call(r, m.crt, m.crt.ldiv, m.seg, s.ret_tone[3]);
    f.set_local(6, r->AX);
    crt_outp(r, m.crt, kPortPitControl, kCh2Square, m.seg, s.ret_tone[4]);
    crt_outp(r, m.crt, kPortPitCh2, r->DI, m.seg, s.ret_tone[5]);
    crt_outp(r, m.crt, kPortPitCh2, f.local(6), m.seg, s.ret_tone[6]);
    crt_outp(r, m.crt, kPortSpeaker, kSpeakerOn, m.seg, s.ret_tone[7]);
    f.leave();
}

void spk_off(CpuRegs* r, const TmrModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    crt_outp(r, m.crt, kPortSpeaker, kSpeakerOff, m.seg, m.spk.ret_off);
    f.leave();
}
