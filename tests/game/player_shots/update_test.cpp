// The per-frame player-shot update of stages 1 and 4, through the
// dispatcher: lifecycle, hits on enemies, enemy shots and the boss, the
// clip window, homing, spin and fuse. The collision test, the enemy destroy
// routine and the boss hit are spies; the direction routines, the burst and
// the enemy-shot removal are the programs' own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/enemy_shots/enemy_shots.h"
#include "game/player_ship/player_block.h"
#include "game/player_shots/player_shots.h"
#include "tests/game/timer/program_fixture.h"

namespace pshottest {
namespace {

using S = ShotSlot;
using E = EnemySlot;

constexpr uint16_t kClipSeg = 0x7000;
const PshotCopy* const kBuilt[] = {&kPshotStg1, &kPshotStg2, &kPshotStg3, &kPshotStg4, &kPshotStg5};

struct Overlap {
    uint16_t frame_a, frame_b;
    int16_t xa, ya, xb, yb;
    uint16_t precise;
};
struct Destroy {
    uint16_t j, di;
    int16_t hp;  // the enemy's state word at the call
};

class Update : public qxtest::ProgramTest, public ::testing::WithParamInterface<const PshotCopy*> {
protected:
    const PshotCopy* k = nullptr;
    qxtest::Spies spies;
    std::vector<Overlap> overlaps;
    std::vector<Destroy> destroys;
    int boss_hits = 0;
    std::function<bool(const Overlap&)> contact;

    void SetUp() override {
        ProgramTest::SetUp();
        k = GetParam();
        load(k->program);
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), 0xCC);
        for (const PshotCopy::Pass* p : {&k->main_pass, &k->special_pass}) {
            for (auto w : {p->state_word, p->width_word, p->enemy_word, p->phase_word, p->boss_word, p->counter_word,
                           p->shots_word, p->enable_word, p->boss_hp_word}) {
                wr16(dgroup, w.off, world());
            }
            for (auto w : {p->clip_left, p->clip_right, p->clip_top, p->clip_bottom}) wr16(dgroup, w.off, kClipSeg);
            if (k->sound) wr16(dgroup, p->sfx_word.off, dgroup);
        }
        wr16(dgroup, k->special_word.off, world());  // the burst's own word
        wr16(dgroup, shots_word_of_table().off, world());
        set_clip(0, 320, 0, 200);
        for (uint16_t f = 0; f < 64; ++f) set_frame(static_cast<uint8_t>(f), 10, 6);
        for (uint16_t i = 0; i < 23; ++i) main(i).set(S::state, 0);
        for (uint16_t i = 0; i < 8; ++i) special(i).set(S::state, 0);
        for (uint16_t j = 0; j < 16; ++j) enemy(j).set(E::hp, 0);
        for (uint16_t i = 0; i < 32; ++i) eshot(i).set(S::state, 0);
        wr8(world(), k->phase, 0);
        wr16(world(), k->boss_hp, 0);
        if (k->boss_enable != 0) wr8(world(), k->boss_enable, 1);
        wr8(dgroup, k->sfx_slot1, 0xFF);
        wr8(world(), k->frame_counter, 0);
        spies.at(k->overlap.seg, k->overlap.off, [this](CpuRegs* regs) {
            const auto w = [regs](int i) { return rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4 + 2 * i)); };
            const Overlap o{w(0),
                            w(1),
                            static_cast<int16_t>(w(2)),
                            static_cast<int16_t>(w(3)),
                            static_cast<int16_t>(w(4)),
                            static_cast<int16_t>(w(5)),
                            w(10)};
            overlaps.push_back(o);
            regs->AX = contact && contact(o) ? 1 : 0;
        });
        spies.at(k->destroyed.seg, k->destroyed.off, [this](CpuRegs* regs) {
            const uint16_t j = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
            destroys.push_back({j, regs->DI, enemy(j).get(E::hp)});
            enemy(j).set(E::hp, 1200);
        });
        spies.at(k->boss_hit.seg, k->boss_hit.off, [this](CpuRegs*) { ++boss_hits; });
    }
    // The enemy-shot table's state word (the enemy-shot module's word).
    Field<DataGroup, uint16_t> shots_word_of_table() const { return k->special_pass.shots_word; }

    uint16_t world() const { return abs_seg(k->world); }
    const S::Layout& l() const { return *k->layout; }
    const E::Layout& el() const { return *k->enemy_layout; }
    RecordRef<S> main(uint16_t i) const { return shot_at(world(), k->main_start, l(), i); }
    RecordRef<S> special(uint16_t i) const { return shot_at(world(), k->special_start, l(), i); }
    RecordRef<S> eshot(uint16_t i) const { return shot_at(world(), kEnemyShotTable, l(), i); }
    RecordRef<E> enemy(uint16_t j) const { return enemy_at(world(), k->enemies, el(), j); }
    void set_clip(int16_t left, int16_t right, int16_t top, int16_t bottom) {
        wr16(kClipSeg, 0x14, static_cast<uint16_t>(left));
        wr16(kClipSeg, 0x16, static_cast<uint16_t>(right));
        wr16(kClipSeg, 0x18, static_cast<uint16_t>(top));
        wr16(kClipSeg, 0x1A, static_cast<uint16_t>(bottom));
    }
    void set_frame(uint8_t f, uint16_t w, uint16_t h) {
        wr16(world(), static_cast<uint16_t>(k->shot_frames + 11 * f), w);
        wr16(world(), static_cast<uint16_t>(k->shot_frames + 11 * f + 2), h);
    }
    void place_main(uint16_t i, int16_t power, int16_t x, int16_t y, int16_t vx = 0, int16_t vy = 0) {
        const RecordRef<S> s = main(i);
        s.set(S::state, power);
        s.set(l().frame, 42);
        s.set(l().x, x);
        s.set(l().y, y);
        s.set(l().vx, vx);
        s.set(l().vy, vy);
    }
    void place_special(uint16_t i, uint8_t kind, int16_t state, int16_t target, int16_t x, int16_t y, int16_t vx = 0,
                       int16_t vy = 0) {
        const RecordRef<S> s = special(i);
        s.set(S::state, state);
        s.set(S::target, target);
        s.set(l().kind, kind);
        s.set(l().frame, 58);
        s.set(l().x, x);
        s.set(l().y, y);
        s.set(l().x100, static_cast<int16_t>(x * 100));
        s.set(l().y100, static_cast<int16_t>(y * 100));
        s.set(l().vx, vx);
        s.set(l().vy, vy);
        if (l().aux_is_word) {
            s.set(l().aux16, 0);
        } else {
            s.set(l().aux8, 0);
        }
    }
    void place_enemy(uint16_t j, int16_t hp, int16_t x = 100, int16_t y = 50, uint8_t mark = 0) {
        enemy(j).set(E::hp, hp);
        enemy(j).set(E::aux, mark);
        enemy(j).set(el().x, x);
        enemy(j).set(el().y, y);
        enemy(j).set(el().frame, 7);
        enemy(j).set(el().hit_flash, 0);
    }
    void update() {
        overlaps.clear();
        destroys.clear();
        boss_hits = 0;
        call(k->seg, k->update_off);
    }
    uint8_t sfx1() const { return rd8(dgroup, k->sfx_slot1); }
};

TEST_P(Update, MainShotLifecycle) {
    place_main(0, 1201, 100, 100, 5, 0);
    place_main(1, 1200, 100, 100, 5, 0);
    place_main(2, 1300, 100, 100, 5, 0);
    place_main(3, -4, 100, 100, 5, -2);
    place_enemy(0, 10);
    contact = [](const Overlap&) { return true; };
    update();
    EXPECT_EQ(main(0).get(S::state), 1200);
    EXPECT_EQ(main(0).get(l().x), 100) << "a spent shot does not move";
    EXPECT_EQ(main(1).get(S::state), 0);
    EXPECT_EQ(main(1).get(l().x), 100);
    EXPECT_EQ(main(2).get(S::state), 1299);
    EXPECT_EQ(main(3).get(S::state), -4) << "moves, never hits";
    EXPECT_EQ(main(3).get(l().x), 105);
    EXPECT_EQ(main(3).get(l().y), 98);
    EXPECT_TRUE(overlaps.empty());
    update();
    EXPECT_EQ(main(0).get(S::state), 0);
}

TEST_P(Update, MainHitRules) {
    if (k->piercing || k->boss_takes_enemy_hits) GTEST_SKIP() << "other hit rules";
    struct Case {
        int16_t hp, power;
        uint8_t mark;
        int16_t hp_after;  // -2: destroyed (the spy stores 1200)
        int16_t hp_at_destroy;
        bool spent;
    };
    const bool immune = k->main_immune_mark;
    const Case cases[] = {
        {10, 3, 0, 7, 0, true},
        {3, 3, 0, -2, -1, true},  // exactly 0: handed over below 0
        {2, 3, 0, -2, -1, true},
        {1, 5, 0, -2, -4, true},
        {10, 3, 68, static_cast<int16_t>(immune ? 10 : 7), 0, !immune},
    };
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.hp << " power " << c.power << " mark " << int{c.mark});
        wr8(dgroup, k->sfx_slot1, 0xFF);
        place_enemy(4, c.hp, 100, 50, c.mark);
        place_main(5, c.power, 100, 50);
        update();
        if (c.hp_after == -2) {
            ASSERT_EQ(destroys.size(), 1u);
            EXPECT_EQ(destroys[0].j, 4);
            EXPECT_EQ(destroys[0].di, 4);
            EXPECT_EQ(destroys[0].hp, c.hp_at_destroy);
        } else {
            EXPECT_TRUE(destroys.empty());
            EXPECT_EQ(enemy(4).get(E::hp), c.hp_after);
        }
        EXPECT_EQ(main(5).get(S::state), c.spent ? 1201 : c.power);
        EXPECT_EQ(main(5).get(l().frame), c.spent ? 20 : 42);
        EXPECT_EQ(enemy(4).get(el().hit_flash), c.spent ? 1 : 0);
        EXPECT_EQ(sfx1(), c.spent ? 0 : 0xFF);
    }
}

TEST_P(Update, OnlyTheLowestOverlappingEnemyIsHit) {
    if (k->piercing || k->boss_takes_enemy_hits) GTEST_SKIP() << "other hit rules";
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    place_enemy(2, 20);
    place_enemy(9, 20);
    place_enemy(5, 1200);
    place_main(0, 3, 100, 50);
    update();
    EXPECT_EQ(enemy(2).get(E::hp), 17);
    EXPECT_EQ(enemy(9).get(E::hp), 20);
    EXPECT_EQ(overlaps.size(), 1u) << "a wreck is not tested, and a spent shot tests no more";
}

TEST_P(Update, BossHitsFromAboveOnly) {
    contact = [](const Overlap& o) { return o.frame_b == 9; };
    wr8(world(), k->boss_frame, 9);
    wr16(world(), k->boss_y, 80);
    struct Case {
        uint8_t phase;
        int16_t hp, shot_y;
        int16_t hp_after;
        int calls;
        bool spent;
    };
    // Power 7: half of it, or stage 3's fixed 2.
    const auto hurt = static_cast<int16_t>(100 - (k->boss_main_damage != 0 ? k->boss_main_damage : 3));
    const Case cases[] = {
        {2, 100, 79, hurt, 1, true},
        {10, 100, 79, hurt, 1, true},
        {2, 100, 80, static_cast<int16_t>(k->boss_from_above ? 100 : hurt), k->boss_from_above ? 0 : 1, true},
        {2, 1200, 50, 1200, 0, false},
        {5, 100, 50, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << int{c.phase} << " y " << c.shot_y);
        wr8(world(), k->phase, c.phase);
        wr16(world(), k->boss_hp, static_cast<uint16_t>(c.hp));
        place_main(0, 7, 100, c.shot_y);
        update();
        EXPECT_EQ(static_cast<int16_t>(rd16(world(), k->boss_hp)), c.hp_after);
        EXPECT_EQ(boss_hits, c.calls);
        EXPECT_EQ(main(0).get(S::state), c.spent ? 1201 : 7);
    }
    wr8(world(), k->phase, 2);
    wr16(world(), k->boss_hp, 100);
    place_main(0, 1, 100, 10);
    update();
    EXPECT_EQ(rd16(world(), k->boss_hp), k->boss_main_damage != 0 ? 98 : 100) << "power 1 does no damage by half";
    EXPECT_EQ(boss_hits, 1);
    wr16(world(), k->boss_hp, 98);
    if (k->boss_enable != 0) {
        wr8(world(), k->boss_enable, 0);
        place_main(0, 9, 100, 10);
        update();
        EXPECT_EQ(boss_hits, 0) << "hit-enable byte clear";
        EXPECT_EQ(rd16(world(), k->boss_hp), 98);
        EXPECT_EQ(main(0).get(S::state), k->boss_enable_spends ? 1201 : 9) << "spent, or passing through";
        place_special(0, 26, 5, 0, 100, 10);
        update();
        EXPECT_EQ(special(0).get(S::state), k->boss_enable_spends ? 1201 : 5);
        EXPECT_EQ(boss_hits, 0);
    }
}

TEST_P(Update, ClipEdgesAreInclusive) {
    set_clip(10, 300, 20, 180);
    struct Case {
        int16_t x, y;
        bool stays;
    };
    // Frame 42 is 10 x 6: half sizes 5 and 3.
    const Case cases[] = {
        {5, 100, true},  {4, 100, false},  {305, 100, true}, {306, 100, false},
        {100, 17, true}, {100, 16, false}, {100, 183, true}, {100, 184, false},
    };
    for (const Case& c : cases) {
        place_main(0, 3, c.x, c.y);
        update();
        EXPECT_EQ(main(0).get(S::state), c.stays ? 3 : 0) << c.x << "," << c.y;
    }
    // The half sizes are those before a hit changed the frame.
    set_frame(20, 200, 200);
    contact = [](const Overlap&) { return true; };
    place_enemy(0, 50);
    place_main(0, 3, 4, 100);
    update();
    EXPECT_EQ(main(0).get(S::state), 0);
}

TEST_P(Update, SpecialHitRules) {
    if (k->piercing || k->boss_takes_enemy_hits) GTEST_SKIP() << "other hit rules";
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    struct Case {
        uint8_t kind;
        int16_t hp;
        bool destroyed;
        int16_t hp_at_destroy;
        int16_t hp_after;
        bool spent;
    };
    const Case cases[] = {
        {26, 10, false, 0, 5, true},    {29, 5, true, -1, 0, true},     {25, 3, true, -2, 0, true},
        {27, 500, true, 500, 0, false}, {28, 500, true, 500, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " hp " << c.hp);
        wr8(dgroup, k->sfx_slot1, 0xFF);
        place_enemy(3, c.hp);
        place_enemy(6, c.hp);
        place_special(1, c.kind, 1, c.kind == 25 ? 100 : c.kind == 28 ? 17 : 0, 100, 50);
        update();
        if (c.destroyed) {
            ASSERT_GE(destroys.size(), 1u);
            EXPECT_EQ(destroys[0].j, 3);
            EXPECT_EQ(destroys[0].hp, c.hp_at_destroy);
        } else {
            EXPECT_EQ(enemy(3).get(E::hp), c.hp_after);
            EXPECT_EQ(sfx1(), 0);
        }
        EXPECT_EQ(destroys.size(), c.spent ? (c.destroyed ? 1u : 0u) : 2u) << "27 and 28 fly on";
        EXPECT_EQ(special(1).get(S::state) == 1201, c.spent);
    }
    place_enemy(3, 50, 100, 50, 68);
    place_enemy(6, 0);
    place_special(1, 26, 1, 0, 100, 50);
    update();
    EXPECT_EQ(enemy(3).get(E::hp), 50) << "marked 68: immune to special shots";
    EXPECT_EQ(special(1).get(S::state), 1);
}

TEST_P(Update, SpinShotsSweepEnemyShots) {
    contact = [](const Overlap& o) { return o.precise == 0 && o.frame_b == 33; };
    for (uint16_t j : {4, 20}) {
        eshot(j).set(S::state, 1);
        eshot(j).set(l().frame, 33);
        eshot(j).set(l().x, 100);
    }
    eshot(20).set(l().frame, 34);
    place_special(0, 28, 1000, 17, 100, 50);
    update();
    EXPECT_EQ(eshot(4).get(S::state), 0);
    EXPECT_EQ(eshot(4).get(l().x), k->remove_off != 0 ? kRemovedX : 100) << "stage 5 clears the state word only";
    EXPECT_EQ(eshot(20).get(S::state), 1);
    EXPECT_EQ(special(0).get(S::state), 1000);
    place_special(0, 26, 5, 0, 100, 50);
    eshot(4).set(S::state, 1);
    update();
    EXPECT_EQ(eshot(4).get(S::state), 1) << "only kind 28 sweeps";
}

TEST_P(Update, HomingTurnsFromAgeNineWithoutWrapping) {
    place_enemy(3, 50, 10, 100);  // to the left of the shot: direction 4
    place_special(0, 25, 1, 3, 200, 100, 0, 1200);
    wr16(world(), static_cast<uint16_t>(k->shot_frames), 10);
    for (int n = 1; n <= 7; ++n) {
        update();
        special(0).set(l().y100, 10000);
        EXPECT_EQ(special(0).get(l().vx), 0) << n;
    }
    update();
    EXPECT_EQ(special(0).get(S::state), 9);
    EXPECT_EQ(special(0).get(l().vx), -115 * 4);
    EXPECT_EQ(special(0).get(l().vy), 277 * 4);
    EXPECT_EQ(special(0).get(l().frame), 46);
    // Heading 15 toward direction 0 turns the long way, to 14.
    place_enemy(3, 50, 200, 190);
    place_special(0, 25, 20, 3, 200, 100, 115 * 4, 277 * 4);
    update();
    EXPECT_EQ(special(0).get(l().vx), 212 * 4);
    EXPECT_EQ(special(0).get(l().vy), 212 * 4);
    EXPECT_EQ(special(0).get(l().frame), 52);
    // No target: straight on.
    place_special(0, 25, 20, 100, 200, 100, 0, 1200);
    update();
    EXPECT_EQ(special(0).get(l().vy), 1200);
    EXPECT_EQ(special(0).get(S::state), 21);
}

TEST_P(Update, SpinTurnsSixTimesOnEvenFrames) {
    set_clip(-1000, 1000, -1000, 1000);
    place_special(0, 28, 1000, 2, 100, 100, -212, 212);
    std::vector<int16_t> targets;
    for (int f = 0; f < 16; ++f) {
        wr8(world(), k->frame_counter, static_cast<uint8_t>(f));
        special(0).set(l().x100, 10000);
        special(0).set(l().y100, 10000);
        update();
        targets.push_back(special(0).get(S::target));
    }
    EXPECT_EQ(targets, (std::vector<int16_t>{3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8, 8, 8, 8}));
    EXPECT_EQ(special(0).get(l().frame), 45 + 4);
    EXPECT_EQ(special(0).get(l().vx), 0);
    EXPECT_EQ(special(0).get(l().vy), -600);
    EXPECT_EQ(l().aux_is_word ? special(0).get(l().aux16) : special(0).get(l().aux8), 8);
    // 15 goes on to 0; target 17 never turns.
    place_special(1, 28, 1000, 15, 100, 100);
    place_special(2, 28, 1000, 17, 100, 100, 7, 9);
    wr8(world(), k->frame_counter, 0);
    update();
    EXPECT_EQ(special(1).get(S::target), 0);
    EXPECT_EQ(special(1).get(l().vy), 600);
    EXPECT_EQ(special(2).get(S::target), 17);
    EXPECT_EQ(special(2).get(l().vx), 7);
    if (!l().aux_is_word) {
        special(2).set(S::target, 3);
        special(2).set(l().aux8, 255);
        update();
        EXPECT_EQ(special(2).get(l().aux8), 0) << "the byte wraps";
        EXPECT_EQ(special(2).get(S::target), 3) << "no turn at 255";
        update();
        EXPECT_EQ(special(2).get(S::target), 4) << "and turns again after the wrap";
    }
}

TEST_P(Update, TheFuseBurstsOnTheTwelfthUpdate) {
    place_special(3, 27, 1, 1, 100, 100, 1000, 0);
    for (int n = 1; n <= 11; ++n) {
        update();
        EXPECT_EQ(special(3).get(l().kind), 27) << n;
    }
    update();
    for (uint16_t j = 0; j < 8; ++j) {
        EXPECT_EQ(special(j).get(l().kind), 28) << j;
        EXPECT_EQ(special(j).get(S::state), 1000) << j;
    }
}

TEST_P(Update, SpecialBossContactSpendsEveryKind) {
    contact = [](const Overlap& o) { return o.frame_b == 9; };
    wr8(world(), k->phase, 2);
    wr8(world(), k->boss_frame, 9);
    wr16(world(), k->boss_y, 80);
    wr16(world(), k->boss_hp, 50);
    place_special(0, 28, 1000, 17, 100, 60);
    place_special(1, 26, 1, 0, 100, 90);
    update();
    EXPECT_EQ(rd16(world(), k->boss_hp), k->boss_from_above ? 48 : 46) << "the second shot is below the centre";
    EXPECT_EQ(boss_hits, k->boss_from_above ? 1 : 2);
    EXPECT_EQ(special(0).get(S::state), 1201);
    EXPECT_EQ(special(1).get(S::state), 1201);
}

TEST_P(Update, PiercingMainShots) {
    if (!k->piercing) GTEST_SKIP() << "shots that stop at the first enemy";
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    struct Case {
        int16_t power, hp;
        uint8_t type, mark;
        int16_t state_after, hp_after;
        bool destroyed, flash;
    };
    const Case cases[] = {
        {3, 10, 0, 0, 1201, 7, false, true},    // weaker: damages, spent
        {3, 10, 9, 0, 1201, 10, false, false},  // the armoured kind takes nothing
        {10, 4, 0, 0, 6, 4, true, false},       // pays 4, flies on
        {4, 4, 0, 0, 1201, 4, true, false},     // pays all: spent
        {10, 4, 9, 0, 6, 4, true, false},       // the destroy routine decides for kind 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "power " << c.power << " hp " << c.hp << " type " << int{c.type});
        place_enemy(4, c.hp, 100, 50, c.mark);
        enemy(4).set(el().type, c.type);
        place_main(0, c.power, 100, 50);
        update();
        EXPECT_EQ(main(0).get(S::state), c.state_after);
        ASSERT_EQ(destroys.size(), c.destroyed ? 1u : 0u);
        if (c.destroyed) {
            EXPECT_EQ(destroys[0].hp, c.hp_after) << "the enemy is not changed before the call";
            EXPECT_EQ(destroys[0].di, 4);
        } else {
            EXPECT_EQ(enemy(4).get(E::hp), c.hp_after);
        }
        EXPECT_EQ(enemy(4).get(el().hit_flash), c.flash ? k->hit_flash : 0);
        EXPECT_EQ(sfx1(), 0xFF) << "no sound request of its own";
    }
    // The mark 68 spares an enemy only where the stage has it.
    place_enemy(4, 10, 100, 50, 68);
    enemy(4).set(el().type, 0);
    place_main(0, 3, 100, 50);
    update();
    EXPECT_EQ(enemy(4).get(E::hp), k->main_immune_mark ? 10 : 7);
    EXPECT_EQ(main(0).get(S::state), k->main_immune_mark ? 3 : 1201);
    // Power 12 through enemies of 4, 5 and 6: two destroyed, spent on the third.
    place_enemy(1, 4);
    place_enemy(2, 5);
    place_enemy(3, 6);
    place_enemy(4, 0);
    place_main(0, 12, 100, 50);
    update();
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[1].j, 2);
    EXPECT_EQ(main(0).get(S::state), 1201);
    EXPECT_EQ(enemy(3).get(E::hp), 3);
}

TEST_P(Update, PiercingSpecialShots) {
    if (!k->piercing) GTEST_SKIP() << "shots that stop at the first enemy";
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    // A kind-26 shot of 100 through three enemies of 5.
    for (uint16_t j : {1, 2, 3}) place_enemy(j, 5);
    place_special(0, 26, 100, 0, 100, 50);
    update();
    EXPECT_EQ(destroys.size(), 3u);
    EXPECT_EQ(special(0).get(S::state), 85);
    // Age 3 against 5: destroys and is spent; against 6: 5 damage, spent.
    for (uint16_t j = 0; j < 16; ++j) enemy(j).set(E::hp, 0);
    place_enemy(1, 5);
    place_special(0, 29, 3, 0, 100, 50);
    update();
    EXPECT_EQ(destroys.size(), 1u);
    EXPECT_EQ(special(0).get(S::state), 1201);
    place_enemy(1, 6);
    place_special(0, 29, 3, 0, 100, 50);
    update();
    EXPECT_EQ(enemy(1).get(E::hp), 1);
    EXPECT_EQ(special(0).get(S::state), 1201);
    place_enemy(1, 6);
    enemy(1).set(el().type, 9);
    place_special(0, 29, 3, 0, 100, 50);
    update();
    EXPECT_EQ(enemy(1).get(E::hp), 6) << "the armoured kind";
    EXPECT_EQ(special(0).get(S::state), 1201);
    // A kind-28 fragment destroys one enemy and explodes.
    place_enemy(1, 50);
    place_enemy(2, 50);
    enemy(1).set(el().type, 0);
    place_special(4, 28, 1000, 17, 100, 50);
    update();
    EXPECT_EQ(destroys.size(), 1u);
    EXPECT_EQ(special(4).get(S::state), 1201);
    EXPECT_EQ(special(4).get(l().frame), 20);
    // A shell bursts on the enemy it destroys.
    for (uint16_t j = 0; j < 16; ++j) enemy(j).set(E::hp, 0);
    place_enemy(1, 50);
    place_special(4, 27, 1, 2, 100, 50);
    update();
    EXPECT_GE(destroys.size(), 1u);
    EXPECT_EQ(special(0).get(l().kind), 28);
    EXPECT_EQ(special(0).get(S::target), 0);
    EXPECT_EQ(special(7).get(S::target), 15) << "the later slots fly (and turn) in the same frame";
}

TEST_P(Update, EnemyHitsFallOnTheBoss) {
    if (!k->boss_takes_enemy_hits) GTEST_SKIP() << "enemies take their own hits";
    contact = [](const Overlap& o) { return o.precise == 1 && o.frame_b == 7; };
    wr8(world(), k->boss_frame, 9);
    wr16(world(), k->boss_y, 80);
    // Boss hit points 0 or 1200 and above: no enemy record is hit.
    for (const int16_t hp : {0, 1200}) {
        wr16(world(), k->boss_hp, static_cast<uint16_t>(hp));
        place_enemy(2, 0);
        place_main(0, 3, 100, 50);
        update();
        EXPECT_EQ(main(0).get(S::state), 3) << hp;
        EXPECT_TRUE(overlaps.empty());
    }
    // A free record (state 0) marked 68 is hit by a main shot: the boss pays.
    wr16(world(), k->boss_hp, 50);
    place_enemy(2, 0, 100, 50, 68);
    place_main(0, 3, 100, 50);
    update();
    EXPECT_EQ(rd16(world(), k->boss_hp), 47);
    EXPECT_EQ(enemy(2).get(el().hit_flash), 1);
    EXPECT_EQ(enemy(2).get(E::hp), 0);
    EXPECT_EQ(main(0).get(S::state), 1201);
    EXPECT_EQ(sfx1(), 0);
    EXPECT_EQ(boss_hits, 0) << "never after a main shot's enemy hit";
    EXPECT_TRUE(destroys.empty());
    // A special shot passes the mark; without it every kind pays 2 and is spent.
    place_special(0, 26, 5, 0, 100, 50);
    update();
    EXPECT_EQ(special(0).get(S::state), 5);
    special(0).set(S::state, 0);
    struct Case {
        uint8_t kind;
        int16_t y;
        uint8_t enable;
        int calls;
    };
    for (const Case c : {Case{28, 50, 1, 1}, Case{27, 50, 1, 1}, Case{26, 90, 1, 0}, Case{29, 50, 0, 0}}) {
        SCOPED_TRACE(int{c.kind});
        wr16(world(), k->boss_hp, 50);
        wr8(world(), k->boss_enable, c.enable);
        place_enemy(2, 0, 100, c.y);
        place_enemy(3, 0, 100, c.y);
        place_special(1, c.kind, 1000, c.kind == 28 ? 17 : 0, 100, c.y);
        update();
        EXPECT_EQ(rd16(world(), k->boss_hp), 48) << "one enemy only";
        EXPECT_EQ(special(1).get(S::state), 1201);
        EXPECT_EQ(boss_hits, c.calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, Update, ::testing::ValuesIn(kBuilt),
                         [](const ::testing::TestParamInfo<const PshotCopy*>& info) { return info.param->program; });

}  // namespace
}  // namespace pshottest
