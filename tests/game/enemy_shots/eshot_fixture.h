// A stage program on the emulated machine for the shot module: its
// registration table and C runtime, the ship block, the clip window and the
// shot and enemy tables at the stage's own places. Every data-group word
// the module reads holds its segment; the rest of the data group is
// poisoned. The collision test and the ship's hit routines are spies.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/enemy_shots/enemy_shots.h"
#include "game/player_ship/player_block.h"
#include "tests/game/timer/program_fixture.h"

namespace eshottest {

inline const EshotCopy* const kCopies[] = {&kEshotStg1, &kEshotStg2, &kEshotStg3, &kEshotStg4, &kEshotStg5};

inline constexpr uint16_t kClipSeg = 0x7000;     // the blitter's variables
inline constexpr uint16_t kScratchSeg = 0x7200;  // words the direction routine writes into
inline constexpr uint8_t kPoison = 0xCC;

// One call of the collision test: its eleven argument words.
struct Overlap {
    uint16_t frame_a, frame_b, xa, ya, xb, yb;
    FarPtr table_a, table_b;
    uint16_t precise;
};

class EshotTest : public qxtest::ProgramTest, public ::testing::WithParamInterface<const EshotCopy*> {
protected:
    const EshotCopy* k = nullptr;
    qxtest::Spies spies;
    std::vector<Overlap> overlaps;
    // Decides each collision call; none: no contact.
    std::function<bool(const Overlap&)> contact;
    int hits = 0, destroys = 0;
    std::function<void()> on_hit;    // runs inside the ply_hit spy
    std::vector<std::string> order;  // ply_hit / ply_destroy / overlap, in call order

    void SetUp() override {
        ProgramTest::SetUp();
        k = GetParam();
        load(k->program);
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), kPoison);
        for (auto w : {k->shots_word, k->main_word, k->special_word, k->ship.seg_word}) wr16(dgroup, w.off, world());
        for (auto v : {k->clip_right, k->clip_left, k->clip_bottom, k->clip_top})
            wr16(dgroup, v.seg_word.off, kClipSeg);
        set_clip(0, 319, 0, 199);
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(ShotSlot::state, 0);
        spies.at(k->overlap.seg, k->overlap.off, [this](CpuRegs* regs) {
            const auto w = [regs](int i) { return rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)); };
            const Overlap o{w(0), w(1), w(2), w(3), w(4), w(5), {w(6), w(7)}, {w(8), w(9)}, w(10)};
            overlaps.push_back(o);
            order.push_back("overlap");
            regs->AX = contact && contact(o) ? 1 : 0;
        });
        spies.at(k->ply_hit.seg, k->ply_hit.off, [this](CpuRegs*) {
            ++hits;
            order.push_back("ply_hit");
            if (on_hit) on_hit();
        });
        if (k->strength) {
            spies.at(k->ply_destroy.seg, k->ply_destroy.off, [this](CpuRegs*) {
                ++destroys;
                order.push_back("ply_destroy");
            });
        }
    }

    uint16_t world() const { return abs_seg(k->world); }
    const ShotSlot::Layout& l() const { return *k->layout; }
    RecordRef<ShotSlot> shot(uint16_t i) const { return shot_at(world(), kEnemyShotTable, l(), i); }
    RecordRef<ShotSlot> main_shot(uint16_t i) const { return shot_at(world(), k->main_start, l(), i); }
    RecordRef<ShotSlot> special_shot(uint16_t i) const { return shot_at(world(), k->special_start, l(), i); }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world(), k->ship.off); }
    RecordRef<EnemySlot> enemy(uint16_t i) const { return enemy_at(world(), k->enemies, *k->enemy_layout, i); }
    void set_clip(int16_t left, int16_t right, int16_t top, int16_t bottom) {
        wr16(kClipSeg, 0x14, static_cast<uint16_t>(left));
        wr16(kClipSeg, 0x16, static_cast<uint16_t>(right));
        wr16(kClipSeg, 0x18, static_cast<uint16_t>(top));
        wr16(kClipSeg, 0x1A, static_cast<uint16_t>(bottom));
    }
    void fill_table() {
        for (uint16_t i = 0; i < kEnemyShots; ++i) shot(i).set(ShotSlot::state, 1);
    }

    void call_at(uint16_t off) { call(k->seg, off); }
    void fire(int16_t dir, int16_t state, uint16_t kind, uint16_t frame, int16_t x, int16_t y, int16_t speed) {
        push_args({static_cast<uint16_t>(dir), static_cast<uint16_t>(state), kind, frame, static_cast<uint16_t>(x),
                   static_cast<uint16_t>(y), static_cast<uint16_t>(speed)});
        call_at(k->fire_off);
    }
    uint16_t find_free() {
        call_at(k->find_off);
        return r.AX;
    }
    uint16_t from_vector(int16_t dx, int16_t dy) {
        push_args({static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)});
        call_at(k->from_vector_off);
        return r.AX;
    }
};

inline std::string copy_name(const ::testing::TestParamInfo<const EshotCopy*>& info) { return info.param->program; }

}  // namespace eshottest
