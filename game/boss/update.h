// What the stage bosses' phase starts and updates share: far calls with
// their arguments, the 8086's signed division, the contact with the ship,
// the frame and the first and last writes of every phase start, and all of
// every update but the stage's own modes: the opening (the pose's half
// extents, the two early ends), the step and the tick, and the close (the
// contact with the ship, the frame's end).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/boss/stage_boss.h"
#include "game/boss/vars.h"
#include "game/player_ship/player_block.h"

namespace boss {

inline constexpr int16_t kAlive = 1200;

// Far calls of the boss module, arguments pushed last first and removed
// after the call.
class Caller {
public:
    Caller(CpuRegs* regs, uint16_t seg) : r(regs), seg_(seg) {}
    uint16_t call(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, seg_, ret, args);
        return r->AX;
    }

private:
    CpuRegs* r;
    uint16_t seg_;
};

// A signed 16-bit division as the 8086 makes it: a zero divisor or a
// quotient that does not fit ends in the core's fault report.
inline int16_t idiv(CpuRegs* r, int32_t a, int16_t b, uint32_t at) {
    if (b == 0 || (a == -32768 && b == -1)) rt_fault(r, FAULT_DIVIDE, at, "divide");
    return static_cast<int16_t>(a / b);
}
inline int16_t imod(CpuRegs* r, uint16_t a, int16_t b, uint32_t at) {
    if (b == 0) rt_fault(r, FAULT_DIVIDE, at, "divide");
    return static_cast<int16_t>(static_cast<int32_t>(sw(a)) % b);
}

// The boss against the ship: the barrier's rectangle while it has hits
// left, else the ship itself; no pixel test.
inline void contact(const Vars& v, const Caller& c, const BossCallees& calls, const ContactCopy& k, uint16_t world,
                    const BossPlace& b, DataGroup::u16 block, uint16_t boss_frames) {
    const RecordRef<PlayerBlock> ship(v.seg(k.ship_word), k.ship);
    const int16_t shield = ship.get(PlayerBlock::shield);
    if (shield <= 0 || shield >= kAlive || sw(v.get16(block, b.hp)) >= kAlive) return;
    const uint8_t barrier = ship.get(PlayerBlock::barrier);
    const bool guarded = (barrier & kBarrierCharges) != 0;
    const uint16_t frame = guarded ? kBarrierFrame : ship.get(PlayerBlock::ship_frame);
    const uint16_t hit =
        c.call(calls.collide, k.ret_collide,
               {frame, v.get8(block, b.pose), uw(ship.get(PlayerBlock::ship_x)), uw(ship.get(PlayerBlock::ship_y)),
                v.get16(block, b.x), v.get16(block, b.y), k.ship_frames, world, boss_frames, world, k.pixel_test});
    if (hit == 0) return;
    if (guarded) {
        c.call(calls.take_hit, k.ret_guarded);
        const RecordRef<PlayerBlock> s(v.seg(k.ship_word), k.ship);
        s.set(PlayerBlock::barrier, static_cast<uint8_t>((s.get(PlayerBlock::barrier) - 1) | kBarrierTouched));
    } else {
        c.call(calls.ply_hit, k.ret_hit);
        c.call(calls.take_hit, k.ret_unguarded);
    }
}

inline uint16_t frame_rec(uint16_t table, uint8_t pose) { return add_w(table, mul_lo(pose, 11)); }

// The first writes of every boss's phase start, in this order: the hit
// points, the pose, the form's phase byte, the mode, the form's entry flag
// (stages 4 and 5: its vulnerable flag) and x. A form's values; the two
// bytes are the form's own far variables.
struct FightStart {
    uint16_t hp;
    uint8_t pose;
    uint8_t phase;
    uint8_t mode;
    uint8_t entry;
    uint16_t x;
};
inline void start_fight(const Vars& v, DataGroup::u16 hp_word, DataGroup::u16 block, const BossPlace& b,
                        const FightStart& s, const FarVar& phase_byte, const FarVar& entry_byte) {
    v.set16(hp_word, b.hp, s.hp);
    v.set8(block, b.pose, s.pose);
    v.set8(phase_byte, s.phase);
    v.set8(block, b.mode, s.mode);
    v.set8(entry_byte, s.entry);
    v.set16(block, b.x, s.x);
}
// The mid-stage bosses of stages 2 and 3 start with their centre half the
// pose's height below the clip row `clip` and rise at 10 rows a frame.
inline void start_rising(const Vars& v, DataGroup::u16 block, const BossPlace& b, uint16_t world, uint16_t frames,
                         uint8_t pose, uint16_t clip) {
    const uint16_t h = rd16(seg_rel(world), add_w(frame_rec(frames, pose), 2));
    v.set16(block, b.y, add_w(clip, static_cast<uint16_t>(h >> 1)));
    v.set16(block, b.vx, 0);
    v.set16(block, b.vy, uw(-10));
}
// The last writes of every phase start: flash and tick 0, and the stage's
// timeline word one step on.
inline void end_start(const Vars& v, DataGroup::u16 block, const BossPlace& b, const FarVar& timeline) {
    v.set8(block, b.flash, 0);
    v.set8(block, b.tick, 0);
    v.set16(timeline, add_w(v.get16(timeline), 1));
}

// What the phase start and the update of a stage's boss work with: the
// routine's frame (SI and DI saved), the far variables and calls, and the
// boss's places.
template <class Copy>
struct BossFrame {
    BossFrame(CpuRegs* regs, const Copy& copy, uint16_t locals)
        : r(regs), k(copy), f(regs, locals, {Saved::SI, Saved::DI}), v(regs), c(regs, copy.seg), b(copy.boss) {}
    BossFrame(const BossFrame&) = delete;
    BossFrame& operator=(const BossFrame&) = delete;

    CpuRegs* const r;
    const Copy& k;
    CFrame f;
    const Vars v;
    const Caller c;
    const BossPlace& b;
};

// The phase start of a stage's boss: a frame without locals. run() is the
// stage's own part, written in that stage's file; it ends with end().
template <class Copy>
class Begin : public BossFrame<Copy> {
public:
    Begin(CpuRegs* regs, const Copy& copy) : BossFrame<Copy>(regs, copy, 0) {}

    void run();
    // The last writes, then the frame left.
    void end(const FarVar& timeline) {
        end_start(this->v, this->k.block, this->b, timeline);
        this->f.leave();
    }
};

// What differs in the openings of the updates: the frame table of the pose,
// the word that reaches the hit points, the return offset of the destroy
// call, and whether a boss with no hit points left rests (stages 1 to 4).
struct OpeningCopy {
    uint16_t frames;
    DataGroup::u16 hp_word;
    uint16_t ret_destroy;
    bool rests_at_zero;
};
// The words and bytes of the boss's block, through the data-group word that
// reaches it.
class BlockRef {
public:
    BlockRef(const Vars& v, DataGroup::u16 word) : v_(v), word_(word) {}
    uint16_t get(uint16_t off) const { return v_.get16(word_, off); }
    void set(uint16_t off, int x) const { v_.set16(word_, off, uw(x)); }
    uint8_t byte(uint16_t off) const { return v_.get8(word_, off); }
    void set_byte(uint16_t off, int x) const { v_.set8(word_, off, static_cast<uint8_t>(x)); }

private:
    const Vars& v_;
    DataGroup::u16 word_;
};

// The update of a stage's boss. The constructor is the opening every update
// shares: the frame, the pose's frame record and half extents and the two
// early ends (a boss past kAlive hit points is destroyed, one with none left
// rests). run_update() runs the rest: step(), the stage's own modes(),
// written in that stage's file, the contact with the ship and the frame's
// end.
template <class Copy>
class Update : public BossFrame<Copy> {
public:
    using BossFrame<Copy>::k;
    using BossFrame<Copy>::f;
    using BossFrame<Copy>::v;
    using BossFrame<Copy>::c;
    using BossFrame<Copy>::b;

    Update(CpuRegs* regs, const Copy& copy, uint16_t locals, const OpeningCopy& o)
        : BossFrame<Copy>(regs, copy, locals),
          blk(v, copy.block),
          world(seg_rel(copy.world)),
          at(code_addr(copy.seg, copy.update)) {
        const uint16_t rec = frame_rec(o.frames, v.get8(k.block, b.pose));
        half_w = static_cast<uint16_t>(v.get16(k.widths, rec) >> 1);
        half_h = static_cast<uint16_t>(rd16(world, add_w(rec, 2)) >> 1);
        left_x = sub_w(v.get16(k.block, b.x), half_w);
        const int16_t hp = sw(v.get16(o.hp_word, b.hp));
        if (hp > kAlive) {
            c.call(k.calls.destroy, o.ret_destroy);
            f.leave();
            ended = true;
        } else if (hp == 0 && o.rests_at_zero) {
            f.leave();
            ended = true;
        }
    }
    // The step every update takes first: the position moved by the velocity,
    // one tick counted.
    void step() const {
        blk.set(b.x, add_w(blk.get(b.x), blk.get(b.vx)));
        blk.set(b.y, add_w(blk.get(b.y), blk.get(b.vy)));
        blk.set_byte(b.tick, blk.byte(b.tick) + 1);
    }
    // A draw of the C runtime's rand reduced by a signed divide by n.
    int16_t rand_mod(int16_t n) const { return imod(this->r, c.call(k.calls.rand, k.ret), n, at); }
    // The stage's own part of the update, after the step.
    void modes();
    // The contact with the ship, after the modes: the one of stages 1 to 4;
    // stage 5 has its own.
    void contact_with_ship() { contact(v, c, k.calls, k.contact, world, b, k.block, k.frames); }

    // The boss turns back at the top and the bottom of the field, where its
    // half height reaches past the edge (stages 1 and 5).
    void bounce() const {
        const int16_t vy = sw(blk.get(b.vy)), y = sw(blk.get(b.y));
        if ((vy < 0 && y < sw(half_h)) || (vy > 0 && y > 200 - sw(half_h))) blk.set(b.vy, -vy);
    }

    // What modes() works with, beside the frame's.
    bool ended = false;  // the update ended in the opening, its frame left
    const BlockRef blk;
    const uint16_t world;  // the world paragraph
    const uint32_t at;     // the routine's address, for fault reports
    uint16_t half_w = 0, half_h = 0;
    uint16_t left_x = 0;  // the frame's left edge
};

// An update: the opening; unless it ended there, the step, the stage's own
// modes, the contact with the ship and the frame left.
template <class Copy>
void run_update(CpuRegs* r, const Copy& k, uint16_t locals, const OpeningCopy& o) {
    Update<Copy> u(r, k, locals, o);
    if (u.ended) return;
    u.step();
    u.modes();
    u.contact_with_ship();
    u.f.leave();
}

// The updates of stages 1 to 4: the pose's frames in the one frame table,
// the hit points in the block, and a boss with none left rests.
template <class Copy>
void run_stage_update(CpuRegs* r, const Copy& k, uint16_t locals, uint16_t ret_destroy) {
    run_update(r, k, locals,
               {.frames = k.frames, .hp_word = k.block, .ret_destroy = ret_destroy, .rests_at_zero = true});
}

}  // namespace boss
