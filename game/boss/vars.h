// Far variables of the boss module, reached through their data-group words.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/cpu.h"
#include "core/field.h"
#include "core/memory.h"

namespace boss {

class Vars {
public:
    explicit Vars(CpuRegs* regs) : r(regs) {}
    uint16_t seg(DataGroup::u16 w) const { return DataRef(r->DS).get(w); }
    uint8_t get8(const FarVar& v) const { return rd8(v.segment(r->DS), v.off); }
    void set8(const FarVar& v, uint8_t x) const { wr8(v.segment(r->DS), v.off, x); }
    uint16_t get16(const FarVar& v) const { return rd16(v.segment(r->DS), v.off); }
    void set16(const FarVar& v, uint16_t x) const { wr16(v.segment(r->DS), v.off, x); }
    uint8_t get8(DataGroup::u16 w, uint16_t off) const { return rd8(seg(w), off); }
    void set8(DataGroup::u16 w, uint16_t off, uint8_t x) const { wr8(seg(w), off, x); }
    uint16_t get16(DataGroup::u16 w, uint16_t off) const { return rd16(seg(w), off); }
    void set16(DataGroup::u16 w, uint16_t off, uint16_t x) const { wr16(seg(w), off, x); }
    void add_score(const FarVar& v, uint16_t points) const {
        const uint16_t s = v.segment(r->DS);
        const uint16_t low = rd16(s, v.off);
        const uint16_t sum = add_w(low, points);
        wr16(s, v.off, sum);
        const auto high_at = static_cast<uint16_t>(v.off + 2);
        wr16(s, high_at, add_w(rd16(s, high_at), sum < low ? 1 : 0));
    }

private:
    CpuRegs* r;
};

}  // namespace boss
