// Far calls on the music driver's hot paths: the sequencer's steps from
// event to event and the bytes that go out to a MIDI device.
//
// While the fast paths are on and no tool watches the calls (no call hook,
// call log or call counter), such a call enters the routine that the
// far-call table has at the address itself: the return address is pushed
// as the dispatcher pushes it (four byte writes, one change when any of
// them changes what was there) and CS holds the callee's segment meanwhile,
// so memory, the write and change counts and the registers come out as
// through the dispatcher. The dispatcher's diagnostics alone (its ring of
// recent calls and the far-call stack of a fault report) do not list these
// calls. An address without a routine, an interrupt handler and every call
// while a tool watches go through the dispatcher.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/dispatch.h"
#include "core/far_table.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/routine.h"

// Whether the music driver's calls may go straight to their routines.
inline bool music_direct_calls() { return rt_fast_paths && !rt_call_hook && !rt_call_log && !rt_call_count; }

// The routine at abs_seg:off when a call may enter it directly, else null.
inline Routine music_direct_routine(uint16_t abs_seg, uint16_t off) {
    if (!music_direct_calls()) return nullptr;
    uint32_t flags = 0;
    const Routine fn = far_lookup_ex(abs_seg, off, &flags, nullptr);
    return (flags & FAR_ISR) ? nullptr : fn;
}

// music_direct_routine through a remembered table entry, which is looked up
// again only when it no longer holds the address (after the table was reset).
inline Routine music_direct_routine_at(const FarEntry*& entry, uint16_t abs_seg, uint16_t off) {
    if (!music_direct_calls() || g_far_init != 1) return nullptr;
    const auto key = static_cast<int32_t>(lin(static_cast<uint16_t>(abs_seg - g_load_seg), off));
    if (!entry || entry->key != key) entry = far_find(abs_seg, off);
    if (!entry) return nullptr;
    return (entry->flags & FAR_ISR) ? nullptr : entry->routine;
}

// A stretch of the stack, N bytes from SS:lo, for fast paths that store a
// routine's frames themselves: each store counts its writes and changes as
// the store it stands for does, in the stretch's own counters, which
// commit() adds to the machine's. Only for a stretch that fits(): in
// ordinary memory with no offset wrapping. A change counts where
// mem_note_change counts it (in the poll's scratch area or not). Keep it a
// local of one function: its counters then stay in registers.
template <uint16_t N>
class StackStretch {
public:
    static bool fits(uint16_t ss, int32_t lo) {
        if (lo < 0 || lo + N > 0x10000) return false;
        return lin(ss, static_cast<uint16_t>(lo)) + N <= kVgaWindow;
    }
    StackStretch(uint16_t ss, uint16_t lo)
        : p_(&ram[lin(ss, lo)]), lo_(lo), scratch_at_(g_scratch_lo - lin(ss, lo)), scratch_len_(g_scratch_len) {}
    StackStretch(const StackStretch&) = delete;
    StackStretch& operator=(const StackStretch&) = delete;

    uint16_t rd16(uint16_t off) const {
        uint16_t v;
        std::memcpy(&v, at(off), sizeof v);
        return v;
    }
    // A PUSH (one change for the word).
    void word(uint16_t off, uint16_t v) {
        writes_ += 2;
        if (rd16(off) != v) note(index(off));
        std::memcpy(at(off), &v, sizeof v);
    }
    // A frame's word: two byte stores, a change each.
    void bytes(uint16_t off, uint16_t v) {
        writes_ += 2;
        const auto diff = static_cast<uint16_t>(rd16(off) ^ v);
        if (diff & 0xFF) note(index(off));
        if (diff >> 8) note(index(off) + 1);
        std::memcpy(at(off), &v, sizeof v);
    }
    // A far call's return address, CS above IP (one change for the four bytes).
    void far_return(uint16_t off, uint16_t cs, uint16_t ip) {
        const uint32_t v = ip | uint32_t{cs} << 16;
        uint32_t was;
        std::memcpy(&was, at(off), sizeof was);
        writes_ += 4;
        if (was != v) note(index(off));
        std::memcpy(at(off), &v, sizeof v);
    }
    void commit() const {
        g_mem_writes += writes_;
        g_mem_changes += changes_;
        g_scratch_changes += scratch_changes_;
    }

private:
    uint32_t index(uint16_t off) const { return static_cast<uint16_t>(off - lo_); }
    uint8_t* at(uint16_t off) const { return p_ + index(off); }
    // A change of byte i of the stretch.
    void note(uint32_t i) {
        if (i - scratch_at_ < scratch_len_) {
            ++scratch_changes_;
        } else {
            ++changes_;
        }
    }
    uint8_t* p_;
    uint16_t lo_;
    uint32_t scratch_at_, scratch_len_;
    uint32_t writes_ = 0, changes_ = 0, scratch_changes_ = 0;
};

// Enters fn as CALL FAR from caller_cs (absolute) with return offset ret_off
// would, fn being the routine at abs_seg:off.
inline void music_enter(CpuRegs* r, Routine fn, uint16_t abs_seg, uint16_t caller_cs, uint16_t ret_off) {
    push_far_return(r, caller_cs, ret_off);
    far_enter_pushed(r, fn, abs_seg);
}

// CALL FAR to abs_seg:off from a routine in code segment my_seg
// (load-relative), directly where it may be, else through the dispatcher.
inline void music_call_far_abs(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t my_seg, uint16_t ret_off) {
    if (const Routine fn = music_direct_routine(abs_seg, off)) {
        music_enter(r, fn, abs_seg, seg_rel(my_seg), ret_off);
    } else {
        rt_call_far_ptr(r, abs_seg, off, seg_rel(my_seg), ret_off);
    }
}
// music_call_far_abs through a remembered table entry (a call site's own),
// looked up again only when it no longer holds the address.
inline void music_call_far_at(CpuRegs* r, const FarEntry*& entry, uint16_t abs_seg, uint16_t off, uint16_t my_seg,
                              uint16_t ret_off) {
    if (const Routine fn = music_direct_routine_at(entry, abs_seg, off)) {
        music_enter(r, fn, abs_seg, seg_rel(my_seg), ret_off);
    } else {
        rt_call_far_ptr(r, abs_seg, off, seg_rel(my_seg), ret_off);
    }
}
// The same with a load-relative target segment (call_far's arguments).
inline void music_call_far(CpuRegs* r, uint16_t seg, uint16_t off, uint16_t my_seg, uint16_t ret_off) {
    music_call_far_abs(r, seg_rel(seg), off, my_seg, ret_off);
}

// The C frame of the driver's hot routines, which save SI and DI: CFrame's
// stores, reads and closing (the same bytes, counts and registers), without
// its general list of saved registers.
class MusicFrame {
public:
    [[gnu::always_inline]] MusicFrame(CpuRegs* regs, uint16_t locals) : r(regs), stack(regs->SS) {
        const uint16_t bp = r->BP, si = r->SI, di = r->DI;
        const auto sp = static_cast<uint16_t>(r->SP - 2);
        const auto at = static_cast<uint16_t>(sp - locals);
        const auto si_at = static_cast<uint16_t>(at - 2), di_at = static_cast<uint16_t>(at - 4);
        // A frame opened where the last one like it was finds its three
        // words in place: six writes and no change.
        if (rt_fast_paths && holds(sp, bp) && holds(si_at, si) && holds(di_at, di)) {
            g_mem_writes += 6;
        } else {
            store(sp, bp, si_at, si, di_at, di);
        }
        r->BP = sp;
        r->SP = di_at;
    }
    MusicFrame(const MusicFrame&) = delete;
    MusicFrame& operator=(const MusicFrame&) = delete;

    uint16_t arg(int i) const { return stack.rd16(static_cast<uint16_t>(r->BP + 6 + 2 * i)); }
    uint16_t local(uint16_t d) const { return stack.rd16(static_cast<uint16_t>(r->BP - d)); }
    void set_local(uint16_t d, uint16_t v) const { stack.wr16(static_cast<uint16_t>(r->BP - d), v); }
    uint8_t local8(uint16_t d) const { return stack.rd8(static_cast<uint16_t>(r->BP - d)); }
    void set_local8(uint16_t d, uint8_t v) const { stack.wr8(static_cast<uint16_t>(r->BP - d), v); }

    // POP DI, POP SI, MOV SP,BP, POP BP, RETF.
    [[gnu::always_inline]] void leave() const {
        const uint16_t sp = r->SP, bp = r->BP;
        const uint32_t di_si = lin(stack.seg(), sp), saved_bp = lin(stack.seg(), bp);
        if (rt_fast_paths && sp <= 0xFFFC && di_si + 3 < kVgaWindow && bp != 0xFFFF && saved_bp + 1 < kVgaWindow) {
            // The saved words read at once where they lie in ordinary memory.
            uint32_t v;
            std::memcpy(&v, &ram[di_si], sizeof v);
            r->DI = static_cast<uint16_t>(v);
            r->SI = static_cast<uint16_t>(v >> 16);
            uint16_t was;
            std::memcpy(&was, &ram[saved_bp], sizeof was);
            r->BP = was;
        } else {
            r->DI = stack.rd16(sp);
            r->SI = stack.rd16(static_cast<uint16_t>(sp + 2));
            r->BP = stack.rd16(bp);
        }
        r->SP = static_cast<uint16_t>(bp + 2);
        retf(r);
    }

    CpuRegs* const r;
    const Segment stack;

private:
    // The frame's three words stored one after the other.
    [[gnu::noinline]] void store(uint16_t bp_at, uint16_t bp, uint16_t si_at, uint16_t si, uint16_t di_at,
                                 uint16_t di) const {
        stack.wr16(bp_at, bp);
        stack.wr16(si_at, si);
        stack.wr16(di_at, di);
    }
    // Whether the stack word at off lies in ordinary memory and holds v.
    bool holds(uint16_t off, uint16_t v) const {
        const uint32_t l = lin(stack.seg(), off);
        if (off == 0xFFFF || l + 1 >= kVgaWindow) return false;
        uint16_t was;
        std::memcpy(&was, &ram[l], sizeof was);
        return was == v;
    }
};
