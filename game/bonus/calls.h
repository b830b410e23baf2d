// The module's own helpers: far calls with their arguments, the sprite
// frame pointers, the data-group words and the pacing wait.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/arith.h"
#include "core/routine.h"
#include "game/bonus/bonus.h"

namespace bonus {

template <class T>
constexpr FarVarOf<T> var(uint16_t word, uint16_t off) {
    return FarVarOf<T>{Field<DataGroup, uint16_t>{word}, off};
}

// One routine of the module as it calls others: its entry, from which the
// return offsets count, and the place its loops poll at.
struct Caller {
    CpuRegs* r;
    const BonusCopy& k;
    uint16_t entry;

    uint16_t ret(uint16_t d) const { return static_cast<uint16_t>(entry + d); }
    uint32_t loop_id() const { return code_addr(k.seg, entry); }

    // CALL FAR to `to` with the argument words (first argument first), then
    // the caller's removal of them.
    void far(FarAddr to, uint16_t d, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, k.seg, ret(d), args);
    }
    void crt(uint16_t fn, uint16_t d, std::initializer_list<uint16_t> args = {}) const {
        far(FarAddr{k.crt.seg, fn}, d, args);
    }
    void blit(uint16_t fn, uint16_t d) const { far(FarAddr{k.blit, fn}, d); }
    // blit_sprite, blit_sprite_silhouette or blit_image with entry n of the
    // second frame table (16-bit signed multiply, as the code forms it).
    void draw(uint16_t fn, uint16_t x, uint16_t y, uint16_t n, uint16_t d) const {
        const auto off = static_cast<uint16_t>(k.frames + static_cast<uint16_t>(imul_s16(n, 11)));
        far(FarAddr{k.blit, fn}, d, {x, y, off, seg_rel(k.world)});
    }
    void own(uint16_t off, uint16_t d, std::initializer_list<uint16_t> args = {}) const {
        far(FarAddr{k.seg, off}, d, args);
    }
    void sfx(uint16_t d) const { far(k.sfx_note, d, {2, 127}); }

    // Waits while the pacing flag is non-zero, then sets it to 1.
    void pace(FarVarOf<uint8_t> flag) const {
        while (far_get(r, flag) != 0) loop_poll(r, loop_id());
        far_set<uint8_t>(r, flag, 1);
    }
    // Waits, drawing nothing, until the byte is 0.
    void wait_zero(FarVarOf<uint8_t> flag) const {
        while (far_get(r, flag) != 0) loop_poll(r, loop_id());
    }

    uint8_t dg8(uint16_t off) const { return rd8(r->DS, off); }
    void set_dg8(uint16_t off, uint8_t v) const { wr8(r->DS, off, v); }
    uint16_t dg16(uint16_t off) const { return rd16(r->DS, off); }
};

}  // namespace bonus
