// The stack frame of a Microsoft C routine.
//
// Opening:   PUSH BP / MOV BP,SP / SUB SP,locals / PUSH the saved registers
// Arguments: words at BP+6 upward for a far routine (BP+4 for a near one),
//            the first argument lowest; the caller removes them
// Locals:    below BP
// Closing:   POP the saved registers / MOV SP,BP / POP BP / RETF (or RET)
//
//   void sfx_play(CpuRegs* r, const SfxCopy& k) {
//       CFrame f(r, 2, {Saved::SI});        // one local word at BP-2
//       const uint16_t id = f.arg(0);
//       ...
//       f.leave();
//   }
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/cpu.h"
#include "core/field.h"
#include "core/routine.h"
#include "core/segment.h"

enum class Saved : uint8_t { SI, DI, DS, ES };

class CFrame {
public:
    enum Kind : uint8_t { Far, Near };

    // The opening. `locals` bytes are reserved below BP; `saved` are pushed
    // in the order given.
    CFrame(CpuRegs* regs, uint16_t locals = 0, std::initializer_list<Saved> saved = {}, Kind kind = Far)
        : r(regs), stack(regs->SS), kind_(kind) {
        // Everything is read from the record before the first store.
        uint16_t values[kMaxSaved]{};
        for (Saved s : saved) {
            if (n_ == kMaxSaved) break;  // the four segment and index registers at most
            saved_[n_] = s;
            values[n_++] = reg(s);
        }
        uint16_t sp = static_cast<uint16_t>(r->SP - 2);
        stack.wr16(sp, r->BP);
        r->BP = sp;
        sp = static_cast<uint16_t>(sp - locals);
        for (uint8_t i = 0; i < n_; ++i) {
            sp = static_cast<uint16_t>(sp - 2);
            stack.wr16(sp, values[i]);
        }
        r->SP = sp;
    }
    // The opening of a far routine with no locals whose words the caller
    // has stored already (BP, then `saved` in the order given, below SP):
    // BP and SP as the opening leaves them, nothing stored.
    struct Stored {};
    CFrame(CpuRegs* regs, Stored, std::initializer_list<Saved> saved) : r(regs), stack(regs->SS), kind_(Far) {
        for (Saved s : saved) {
            if (n_ == kMaxSaved) break;
            saved_[n_++] = s;
        }
        r->BP = static_cast<uint16_t>(r->SP - 2);
        r->SP = static_cast<uint16_t>(r->BP - 2 * n_);
    }
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // Argument word i (0 = the first) and its stack offset.
    [[gnu::always_inline]] uint16_t arg_at(int i) const {
        return static_cast<uint16_t>(r->BP + (kind_ == Far ? 6 : 4) + 2 * i);
    }
    [[gnu::always_inline]] uint16_t arg(int i) const { return stack.rd16(arg_at(i)); }
    [[gnu::always_inline]] int16_t arg_s(int i) const { return static_cast<int16_t>(arg(i)); }
    [[gnu::always_inline]] void set_arg(int i, uint16_t v) const { stack.wr16(arg_at(i), v); }
    // The far pointer in argument words i (offset) and i + 1 (segment).
    FarPtr arg_far(int i) const { return FarPtr{arg(i), arg(i + 1)}; }

    // The local word at BP-d and its stack offset.
    [[gnu::always_inline]] uint16_t local_at(uint16_t d) const { return static_cast<uint16_t>(r->BP - d); }
    [[gnu::always_inline]] uint16_t local(uint16_t d) const { return stack.rd16(local_at(d)); }
    [[gnu::always_inline]] void set_local(uint16_t d, uint16_t v) const { stack.wr16(local_at(d), v); }
    [[gnu::always_inline]] uint8_t local8(uint16_t d) const { return stack.rd8(local_at(d)); }
    [[gnu::always_inline]] void set_local8(uint16_t d, uint8_t v) const { stack.wr8(local_at(d), v); }

    // The closing: the saved registers popped from SP in reverse order, then
    // SP from BP, BP popped, and the return (the caller removes the arguments).
    void leave() {
        uint16_t sp = r->SP;
        for (int i = n_ - 1; i >= 0; --i) {
            set_reg(saved_[i], stack.rd16(sp));
            sp = static_cast<uint16_t>(sp + 2);
        }
        sp = r->BP;
        r->BP = stack.rd16(sp);
        r->SP = static_cast<uint16_t>(sp + 2);
        if (kind_ == Far) {
            retf(r);
        } else {
            ret_near(r);
        }
    }

    CpuRegs* const r;
    const Segment stack;

private:
    static constexpr int kMaxSaved = 4;

    uint16_t reg(Saved s) const {
        switch (s) {
            case Saved::SI:
                return r->SI;
            case Saved::DI:
                return r->DI;
            case Saved::DS:
                return r->DS;
            case Saved::ES:
                return r->ES;
        }
        return 0;
    }
    void set_reg(Saved s, uint16_t v) {
        switch (s) {
            case Saved::SI:
                r->SI = v;
                break;
            case Saved::DI:
                r->DI = v;
                break;
            case Saved::DS:
                r->DS = v;
                break;
            case Saved::ES:
                r->ES = v;
                break;
        }
    }
    Kind kind_;
    uint8_t n_ = 0;
    Saved saved_[kMaxSaved]{};
};
