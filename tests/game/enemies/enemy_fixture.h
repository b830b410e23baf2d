// A stage program on the emulated machine for the enemy module: its
// registration table and C runtime (the real rand, seeded to 1), the enemy
// table at the stage's place, a synthetic enemy type table, the ship, the
// boss position and the clip window. Every data-group word that the module
// reads holds its segment; the rest of the data group is poisoned.
//
// The routines of other modules are spies at their addresses: item_drop,
// and the two direction routines, which answer as the real ones do for the
// cases the tests use (with real_directions set, the program's own
// direction routines run instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "game/enemies/enemies.h"
#include "tests/game/timer/program_fixture.h"

namespace enmtest {

struct StageCopy {
    const char* program;
    const enm::EnmCopy* k;
};
inline const StageCopy kStages[] = {
    {"stg1", &kEnmStg1}, {"stg2", &kEnmStg2}, {"stg3", &kEnmStg3}, {"stg4", &kEnmStg4}, {"stg5", &kEnmStg5},
};
inline const enm::EnmCopy& copy_of(const std::string& program) {
    for (const StageCopy& c : kStages) {
        if (program == c.program) return *c.k;
    }
    ADD_FAILURE() << "no stage " << program;
    return kEnmStg1;
}

inline constexpr uint16_t kClipSeg = 0x7000;  // the blitter's variables
inline constexpr uint8_t kPoison = 0xCC;

// The vectors of length 300 of the 16 directions (0 down, clockwise on the
// screen).
inline constexpr int16_t kDirVector[16][2] = {
    {0, 300},  {-115, 277}, {-212, 212}, {-277, 115}, {-300, 0}, {-277, -115}, {-212, -212}, {-115, -277},
    {0, -300}, {115, -277}, {212, -212}, {277, -115}, {300, 0},  {277, 115},   {212, 212},   {115, 277},
};

// n steps of the C runtime's generator from `state`.
inline uint32_t lcg_after(uint32_t state, int n) {
    for (int i = 0; i < n; ++i) state = state * 214013u + 2531011u;
    return state;
}

class EnemyTest : public qxtest::ProgramTest {
protected:
    const enm::EnmCopy* k = nullptr;
    qxtest::Spies spies;
    int drop_spy = -1, from_spy = -1, to_spy = -1;
    int spy_count = 0;
    bool real_directions = false;  // set before start()

    // What item_drop saw: DI and the record's hp and y.
    struct Drop {
        uint16_t slot, di;
        int16_t hp, y;
    };
    std::vector<Drop> drops;
    // The answer of dir_from_vector (as the real routine gives for the
    // vectors used); every call's (dx, dy) is kept.
    uint16_t direction_answer = 0;
    std::vector<std::pair<int16_t, int16_t>> vectors_asked;

    void start(const std::string& name) {
        load(name.c_str());
        k = &copy_of(name);
        crt_rand_reset();
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), kPoison);
        const uint16_t wld = world();
        wr16(dgroup, k->table_word.off, wld);
        for (auto v :
             {k->score.seg_word, k->ship_x.seg_word, k->ship_y.seg_word, k->boss_x.seg_word, k->boss_y.seg_word}) {
            if (v.off != 0) wr16(dgroup, v.off, wld);
        }
        if (k->sfx.seg_word.off != 0) wr16(dgroup, k->sfx.seg_word.off, dgroup);
        if (k->has_clip_bottom) wr16(dgroup, k->clip_bottom.seg_word.off, kClipSeg);
        if (k == &kEnmStg5) {
            wr16(dgroup, kEnmSpawnStg5.boss_x.seg_word.off, wld);
            wr16(dgroup, kEnmSpawnStg5.boss_y.seg_word.off, wld);
        }
        set_clip_bottom(200);
        for (uint16_t i = 0; i < 16; ++i) slot(i).set(EnemySlot::hp, 0);
        if (k->sfx.seg_word.off != 0) wr8(dgroup, k->sfx.off, 0xFF);

        if (k->item_drop.seg != 0 || k->item_drop.off != 0) {
            drop_spy = add_spy(k->item_drop, [this](CpuRegs* regs) {
                const uint16_t s = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
                drops.push_back({s, regs->DI, slot(s).get(EnemySlot::hp), slot(s).get(L().y)});
            });
        }
        if (real_directions) return;
        if (k->dir_from_vector.seg != 0) {
            from_spy = add_spy(k->dir_from_vector, [this](CpuRegs* regs) {
                const auto dx = static_cast<int16_t>(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4)));
                const auto dy = static_cast<int16_t>(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6)));
                vectors_asked.emplace_back(dx, dy);
                regs->AX = direction_answer;
            });
        }
        to_spy = add_spy(k->dir_to_velocity, [](CpuRegs* regs) {
            const uint16_t d = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
            const FarPtr p{rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6)),
                           rd16(regs->SS, static_cast<uint16_t>(regs->SP + 8))};
            const FarPtr q{rd16(regs->SS, static_cast<uint16_t>(regs->SP + 10)),
                           rd16(regs->SS, static_cast<uint16_t>(regs->SP + 12))};
            const int dir = d == 0xFFFF ? 15 : d == 16 ? 0 : d;
            if (dir < 0 || dir > 15) return;
            wr16(p.seg, p.off, static_cast<uint16_t>(kDirVector[dir][0]));
            wr16(q.seg, q.off, static_cast<uint16_t>(kDirVector[dir][1]));
        });
    }

    int add_spy(FarAddr a, std::function<void(CpuRegs*)> act = {}) {
        const Routine fn = spies.routine(a.seg, a.off, std::move(act));
        if (far_lookup(abs_seg(a.seg), a.off)) {
            replace_entry(a.seg, a.off, fn);
        } else {
            far_register(a.seg, a.off, fn, "spy");
        }
        return spy_count++;
    }
    std::vector<qxtest::SpyCall> calls_of(int spy) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c);
        }
        return out;
    }

    uint16_t world() const { return abs_seg(k->world); }
    const EnemySlot::Layout& L() const { return *k->layout; }
    RecordRef<EnemySlot> slot(uint16_t i) const { return enemy_at(world(), k->table, L(), i); }
    void fill_slots(int16_t hp) {
        for (uint16_t i = 0; i < 16; ++i) slot(i).set(EnemySlot::hp, hp);
    }
    // Type row t of the stage's table.
    void set_type(uint8_t t, uint16_t first_frame, int16_t hp, uint8_t shot_kind, uint8_t frame_count) {
        const RecordRef<EnemyTypeRow> row(dgroup, static_cast<uint16_t>(k->types + 6 * t));
        row.set(EnemyTypeRow::first_frame, first_frame);
        row.set(EnemyTypeRow::hit_points, hp);
        row.set(EnemyTypeRow::shot_kind, shot_kind);
        row.set(EnemyTypeRow::frame_count, frame_count);
    }
    void set_clip_bottom(int16_t b) { wr16(kClipSeg, 0x1A, static_cast<uint16_t>(b)); }
    void set_ship(int16_t x, int16_t y) {
        wr16(world(), k->ship_x.off, static_cast<uint16_t>(x));
        wr16(world(), k->ship_y.off, static_cast<uint16_t>(y));
    }
    void set_frame_height(uint8_t frame, uint16_t h) {
        wr16(world(), static_cast<uint16_t>(k->frames + 11 * frame + 2), h);
    }
    uint32_t score() const {
        return uint32_t{rd16(world(), k->score.off)} | uint32_t{rd16(world(), static_cast<uint16_t>(k->score.off + 2))}
                                                           << 16;
    }
    void set_score(uint32_t v) {
        wr16(world(), k->score.off, static_cast<uint16_t>(v));
        wr16(world(), static_cast<uint16_t>(k->score.off + 2), static_cast<uint16_t>(v >> 16));
    }
    uint8_t sfx() const { return rd8(dgroup, k->sfx.off); }

    void call_off(uint16_t off) { call(k->seg, off); }
    void spawn(uint16_t type, uint16_t row, uint16_t pattern) {
        push_args({type, row, pattern});
        call_off(k->spawn_off);
    }
};

}  // namespace enmtest
