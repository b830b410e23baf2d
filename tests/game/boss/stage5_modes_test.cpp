// The stage 5 boss update, sub-state by sub-state: form 0's passes, form
// 1's swoops, form 2's attack gate, attacks and shape chain with the words
// they go through, and the contact matrix with the boss's vulnerability.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/boss/boss_fixture.h"

namespace stagetest {
namespace {

using namespace boss;
using Shot = std::array<int, 7>;  // direction, two words, sprite frame, x, y, speed

constexpr int16_t kDirs[16][2] = {{0, 300},     {-115, 277},  {-212, 212}, {-277, 115}, {-300, 0},   {-277, -115},
                                  {-212, -212}, {-115, -277}, {0, -300},   {115, -277}, {212, -212}, {277, -115},
                                  {300, 0},     {277, 115},   {212, 212},  {115, 277}};

class Stage5Modes : public StageModuleTest {
protected:
    const Stage5BossCopy& k = kStage5Boss;
    const BossPlace& b = kStage5Boss.boss;
    ContactRecorder contact;
    RandFrom gen;
    uint16_t free_slots = 0x1F1F, aim = 0xFF0C;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg5");
        for (uint16_t w : {k.hp_word.off, k.block.off, k.widths.off, k.ship_y.seg_word.off,
                           k.vulnerable_form0.seg_word.off, k.ship_aim.seg_word.off, k.vulnerable_form2.seg_word.off,
                           k.shape_block.seg_word.off, k.ship_word.off, k.vulnerable.seg_word.off, k.plain_block.off}) {
            point(w, world);
        }
        point(k.clip_right.seg_word.off, kClipSeg);
        point(k.clip_left.seg_word.off, kClipSeg);
        point(k.sfx5.seg_word.off, dgroup);
        poke16(kClipSeg, 0x14, 0);
        poke16(kClipSeg, 0x16, 320);
        for (uint16_t n : {8, 11, 14, 15, 16, 18, 21}) {
            const auto at = static_cast<uint16_t>(k.frames1 + 11 * n);
            poke16(world, at, 60);  // half sizes 30, 20
            poke16(world, static_cast<uint16_t>(at + 2), 40);
        }
        spies.at(k.calls.dir_to_velocity.seg, k.calls.dir_to_velocity.off, [](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            const uint16_t d = arg(0);
            wr16(arg(2), arg(1), uw(d < 16 ? kDirs[d][0] : 0));
            wr16(arg(4), arg(3), uw(d < 16 ? kDirs[d][1] : 0));
        });
        spies.at(k.calls.dir_from_vector.seg, k.calls.dir_from_vector.off, [this](CpuRegs* c) { c->AX = aim; });
        spies.at(k.eshot_find_free.seg, k.eshot_find_free.off, [this](CpuRegs* c) { c->AX = free_slots; });
        contact.ship_seg = world;
        contact.ship_off = k.ship;
        contact.install(spies, k.calls.collide, k.calls.take_hit);
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.destroy, k.enm_clear_all, k.enm_spawn}) {
            spies.at(a.seg, a.off);
        }
        ship().set(PlayerBlock::shield, 0);
        ship().set(PlayerBlock::ship_x, 60);
        ship().set(PlayerBlock::ship_y, 100);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.ship); }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void place(uint8_t form, uint8_t sub, uint8_t tick, int16_t hp, int16_t x, int16_t y, int16_t vx, int16_t vy,
               uint8_t pose) {
        set16(b.hp, hp);
        set8(b.form, form);
        set8(b.mode, sub);
        set8(b.tick, tick);
        set8(b.pose, pose);
        set16(b.x, x);
        set16(b.y, y);
        set16(b.vx, vx);
        set16(b.vy, vy);
        set8(b.base_y, 100);
    }
    // The three words of the boss's vulnerability: only the one the path
    // names leads to the world segment.
    void use_vulnerable_word(const FarVar& v) {
        for (const FarVar* w : {&k.vulnerable_form0, &k.vulnerable_form2, &k.vulnerable}) {
            point(w->seg_word.off, w == &v ? world : kPoison);
        }
    }
    void update() {
        spies.calls.clear();
        contact.clear();
        run(k.seg, k.update);
    }
    std::vector<Shot> shots() const {
        std::vector<Shot> out;
        for (const auto& c : calls_to(k.calls.eshot_fire)) {
            out.push_back({sw(c.args[0]), c.args[1], c.args[2], c.args[3], sw(c.args[4]), sw(c.args[5]), c.args[6]});
        }
        return out;
    }
};

// The move and the bounce run in every form, also at 0 hit points; a wreck
// only hands over to the destruction.
TEST_F(Stage5Modes, MoveBounceAndWreck) {
    const struct {
        const char* what;
        int16_t hp, y, vy;
        int16_t y_, vy_;
        bool destroys;
    } cases[] = {
        {"up to 19: turns", 300, 21, -2, 19, 2, false},      {"up to 20", 300, 22, -2, 20, -2, false},
        {"down to 181: turns", 300, 178, 3, 181, -3, false}, {"down to 180", 300, 177, 3, 180, 3, false},
        {"0 hit points: moves", 0, 100, 1, 101, 1, false},   {"1201: the wreck", 1201, 100, 1, 100, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(7, 0, 9, c.hp, 100, c.y, 2, c.vy, 14);
        update();
        EXPECT_EQ(get16(b.y), c.y_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(get16(b.x), c.destroys ? 100 : 102);
        EXPECT_EQ(get8(b.tick), c.destroys ? 9 : 10);
        std::vector<std::string> want;
        if (c.destroys) want.push_back(call_at(k.calls.destroy, k.ret));
        EXPECT_EQ(trail_of(spies.calls), want);
    }
}

// Form 0 at pose 18 (half sizes 30, 20), clip 0..320, ship y 100, vy 0.
struct PassCase {
    const char* what;
    uint8_t sub, tick;
    int16_t x, y, vx;
    uint16_t draw;
    uint8_t sub_, tick_, pose_, vulnerable_;
    int16_t x_, y_, vx_, vy_;
    int draws;
    std::vector<Shot> shots;
};

TEST_F(Stage5Modes, FormZeroPasses) {
    const PassCase cases[] = {
        {"s5 left 149: vulnerable", 5, 9, 182, 100, -3, 0, 0, 10, 18, 1, 179, 100, 5, -1, 0, {}},
        {"s5 left 150", 5, 9, 183, 100, -3, 0, 5, 10, 18, 0, 180, 100, -3, 0, 0, {}},
        {"s0 right 323, d 50: slow", 0, 9, 288, 100, 5, 49, 1, 10, 18, 0, 293, 100, -5, 0, 1, {}},
        {"s0 right 323, d 51: fast", 0, 9, 288, 100, 5, 50, 4, 10, 18, 0, 293, 100, -16, 0, 1, {}},
        {"s0 right 320", 0, 9, 285, 100, 5, 0, 0, 10, 18, 0, 290, 100, 5, 0, 0, {}},
        {"s1 tick 7: three",
         1,
         6,
         200,
         100,
         -5,
         0,
         1,
         7,
         18,
         0,
         195,
         100,
         -5,
         0,
         0,
         {{3, 1, 1, 3, 180, 95, 4}, {4, 1, 1, 3, 180, 95, 4}, {5, 1, 1, 3, 180, 95, 4}}},
        {"s1 left 69: back", 1, 7, 104, 100, -5, 0, 2, 8, 18, 0, 100, 100, 5, 0, 0, {}},
        {"s1 left 70", 1, 7, 105, 100, -5, 0, 1, 8, 18, 0, 100, 100, -5, 0, 0, {}},
        {"s2 right 353: stop, tick 0, shot",
         2,
         9,
         318,
         100,
         5,
         0,
         0,
         0,
         21,
         0,
         319,
         100,
         0,
         0,
         0,
         {{4, 1, 1, 4, 318, 118, 5}}},
        {"s2 right 350, tick 4", 2, 3, 315, 100, 5, 0, 2, 4, 18, 0, 320, 100, 5, 0, 0, {}},
        {"s2 tick 5: shot", 2, 4, 200, 100, 5, 0, 2, 5, 21, 0, 205, 100, 5, 0, 0, {{4, 1, 1, 4, 200, 118, 5}}},
        {"s2 tick 6: shot", 2, 5, 200, 100, 5, 0, 2, 6, 21, 0, 205, 100, 5, 0, 0, {{4, 1, 1, 4, 200, 118, 5}}},
        {"s4 d 41 at the ship's height: down", 4, 9, 200, 100, -16, 40, 4, 10, 18, 0, 184, 102, -16, 0, 1, {}},
        {"s4 d 40", 4, 9, 200, 100, -16, 39, 4, 10, 18, 0, 184, 100, -16, 0, 1, {}},
        {"s4 d 41 below the ship: up", 4, 9, 200, 120, -16, 40, 4, 10, 18, 0, 184, 118, -16, 0, 1, {}},
        {"s4 past the left clip", 4, 9, 10, 100, -16, 0, 2, 0, 18, 0, 30, 100, 10, 0, 1, {}},
        {"s4 centre on the left clip", 4, 9, 16, 100, -16, 0, 4, 10, 18, 0, 0, 100, -16, 0, 1, {}},
        {"s3 nothing", 3, 9, 200, 100, -16, 0, 3, 10, 18, 0, 184, 100, -16, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(0, c.sub, c.tick, 500, c.x, c.y, c.vx, 0, 18);
        set8(0x17FA, 0);
        use_vulnerable_word(k.vulnerable_form0);
        gen.next_is(c.draw);
        update();
        EXPECT_EQ(get8(b.mode), c.sub_);
        EXPECT_EQ(get8(b.tick), c.tick_);
        EXPECT_EQ(get8(b.pose), c.pose_);
        EXPECT_EQ(get8(0x17FA), c.vulnerable_);
        EXPECT_EQ(get16(b.x), c.x_);
        EXPECT_EQ(get16(b.y), c.y_);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(gen.draws(), c.draws);
        EXPECT_EQ(shots(), c.shots);
    }
}

// Form 1 leaves the field at the top, the left or the bottom and re-enters
// from the right aimed at the ship: three draws; not at the right.
TEST_F(Stage5Modes, FormOneReentry) {
    const struct {
        const char* what;
        int16_t x, y, vx, vy;
        bool reenters;
    } cases[] = {
        {"left", -25, 100, -10, 0, true},  {"left edge at 0", -20, 100, -10, 0, false},
        {"top", 100, -15, 0, -10, true},   {"top edge at 0", 100, -10, 0, -10, false},
        {"bottom", 100, 211, 0, 10, true}, {"bottom edge at 200", 100, 210, 0, 10, false},
        {"right", 400, 100, 10, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(1, 0, 0, 500, c.x, c.y, c.vx, c.vy, 14);
        gen.next_is(5000);
        update();
        const auto aims = calls_to(k.calls.dir_from_vector);
        if (!c.reenters) {
            EXPECT_EQ(gen.draws(), 0);
            EXPECT_TRUE(aims.empty());
            EXPECT_EQ(get16(b.x), c.x + c.vx);
            EXPECT_EQ(get8(b.mode), 0);
            continue;
        }
        const auto v = gen.series(3);
        EXPECT_EQ(gen.draws(), 3);
        const int x = v[0] % 81 + 30 + 320, y = v[1] % 241 - 20;
        EXPECT_EQ(get16(b.x), x);
        EXPECT_EQ(get16(b.y), y);
        ASSERT_EQ(aims.size(), 1u);
        EXPECT_EQ(sw(aims[0].args[0]), 60 - x);
        EXPECT_EQ(sw(aims[0].args[1]), 100 - y);
        EXPECT_EQ(get8(k.dir), 12);
        EXPECT_EQ(get16(b.vx), 20);
        EXPECT_EQ(get16(b.vy), 0);
        EXPECT_EQ(get8(b.mode), v[2] % 100 + 1 > 70 ? 1 : 0);
    }
}

TEST_F(Stage5Modes, FormOneApproachAndCharge) {
    // Sub 1: left of 240 it stops, aims and restarts the tick.
    place(1, 1, 50, 500, 245, 100, -10, 3, 14);
    update();
    EXPECT_EQ(get8(b.mode), 2);
    EXPECT_EQ(get8(b.tick), 0);
    EXPECT_EQ(get16(b.vx), 0);
    EXPECT_EQ(get16(b.vy), 0);
    EXPECT_EQ(get8(k.dir), 12);
    ASSERT_EQ(calls_to(k.calls.dir_from_vector).size(), 1u);
    EXPECT_EQ(sw(calls_to(k.calls.dir_from_vector)[0].args[0]), 60 - 235);
    place(1, 1, 50, 500, 250, 100, -10, 0, 14);
    update();
    EXPECT_EQ(get8(b.mode), 1);
    EXPECT_TRUE(calls_to(k.calls.dir_from_vector).empty());
    // Sub 2: the three at tick 90, the charge at 91 without shots.
    set8(k.dir, 2);
    place(1, 2, 89, 500, 200, 100, 0, 0, 14);
    update();
    const std::vector<Shot> three = {{5, 1, 1, 2, 185, 95, 2}, {4, 1, 1, 2, 185, 95, 2}, {3, 1, 1, 2, 185, 95, 2}};
    EXPECT_EQ(shots(), three);
    EXPECT_EQ(get8(b.mode), 2);
    update();
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(get8(b.mode), 0);
    EXPECT_EQ(get16(b.vx), -212 / 15);
    EXPECT_EQ(get16(b.vy), 212 / 15);
    EXPECT_EQ(rand_draws(), 0);
}

// The attack runs only when the shot table reports 32 free slots in AH.
TEST_F(Stage5Modes, AttackGate) {
    const struct {
        uint16_t ax;
        bool attacks;
    } cases[] = {{0x2000, true}, {0x201F, true}, {0x1F1F, false}, {0x00C8, false}, {0x2100, false}, {0x0020, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ax);
        place(2, 3, 0, 50, 200, 100, 0, 0, 15);
        poke8(dgroup, k.pose_offset, 1);
        free_slots = c.ax;
        gen.next_is(0);  // d 1, then the second roll
        update();
        EXPECT_EQ(gen.draws() > 0, c.attacks);
        EXPECT_EQ(peek8(dgroup, k.pose_offset) != 1, c.attacks);
        if (!c.attacks) {
            EXPECT_EQ(get8(b.pose), 15);
        }
    }
}

// The triple shot on d > 60; no attack when both rolls are 60 or less, the
// pose offset taken off all the same.
TEST_F(Stage5Modes, Attacks) {
    free_slots = 0x2000;
    place(2, 3, 0, 50, 200, 100, 0, 0, 16);
    poke8(dgroup, k.pose_offset, 2);
    gen.next_is(60);  // d 61
    update();
    const auto v = gen.series(4);
    EXPECT_EQ(gen.draws(), 4);
    const int y = get16(b.y);
    const std::vector<Shot> triple = {{4, 5, 1, 6, 185, y - 20, v[1] % 5 + 6},
                                      {4, 5, 1, 6, 185, y - 10, v[2] % 5 + 6},
                                      {4, 5, 1, 6, 185, y, v[3] % 5 + 6}};
    EXPECT_EQ(shots(), triple);
    EXPECT_EQ(get8(b.pose), 16 - 2 + 1);
    EXPECT_EQ(peek8(dgroup, k.pose_offset), 1);
    // No attack: both rolls at most 60.
    uint16_t first = 0;
    for (uint16_t t = 0; t < 60; ++t) {
        gen.next_is(t);
        const auto w = gen.series(2);
        if (w[1] % 100 + 1 <= 60) {
            first = t;
            break;
        }
    }
    place(2, 3, 0, 50, 200, 100, 0, 0, 16);
    poke8(dgroup, k.pose_offset, 2);
    gen.next_is(first);
    update();
    EXPECT_EQ(gen.draws(), 2);
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(get8(b.pose), 14);
    EXPECT_EQ(peek8(dgroup, k.pose_offset), 0);
    // The volley: the first roll at most 60, the second above; eight shots
    // from the centre, the directions from the table.
    for (uint16_t i = 0; i < 8; ++i)
        poke8(dgroup, static_cast<uint16_t>(k.volley_dirs + i), static_cast<uint8_t>(15 - i));
    uint16_t volley = 0;
    for (uint16_t t = 0; t < 60; ++t) {
        gen.next_is(t);
        if (gen.series(2)[1] % 100 + 1 > 60) {
            volley = t;
            break;
        }
    }
    place(2, 3, 0, 50, 200, 100, 0, 0, 16);
    poke8(dgroup, k.pose_offset, 1);
    gen.next_is(volley);
    update();
    const auto w = gen.series(10);
    EXPECT_EQ(gen.draws(), 10);
    const int vy = get16(b.y);
    std::vector<Shot> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back({15 - i, 2, 1, 7, 200, vy + (i - 3) * 10, w[static_cast<size_t>(i) + 2] % 5 + 2});
    EXPECT_EQ(shots(), eight);
    EXPECT_EQ(get8(b.pose), 16 - 1 + 2);
    EXPECT_EQ(peek8(dgroup, k.pose_offset), 2);
}

// Sub 0 stops left of 220 while it moves, once; it stays put at 220.
TEST_F(Stage5Modes, FormTwoStops) {
    const struct {
        int16_t x, vx;
        bool stops;
    } cases[] = {{259, -10, true}, {260, -10, false}, {240, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        place(2, 0, 0, 50, c.x, 100, c.vx, 0, 14);
        update();
        EXPECT_EQ(get16(b.vx), c.stops ? 0 : c.vx);
        const auto spawns = calls_to(k.enm_spawn);
        ASSERT_EQ(spawns.size(), c.stops ? 8u : 0u);
        for (uint16_t i = 0; i < spawns.size(); ++i) {
            EXPECT_EQ(spawns[i].args[0], 0);
            EXPECT_EQ(spawns[i].args[1], i);
            EXPECT_EQ(spawns[i].args[2], 0);
        }
        EXPECT_EQ(get8(b.mode), 0);
    }
}

// The shape changes write the pose, the hover line and the sub-state through
// their own word, the hit points through theirs; the sub 0 change goes
// through the block's word.
TEST_F(Stage5Modes, ShapeChainWords) {
    const uint16_t shape = kPixels;
    point(k.shape_block.seg_word.off, shape);
    for (uint16_t off = 0x15C0; off < 0x15D4; ++off) poke8(shape, off, 0xA5);
    const struct {
        uint8_t sub;
        uint8_t sub_, pose_, base_;
        int16_t hp_;
        std::vector<std::array<uint16_t, 3>> summons;
        size_t clears;
    } cases[] = {
        {0, 1, 0xA5, 0xA5, 400, {}, 1},
        {1, 2, 8, 45, 500, {{1, 2, 1}}, 0},
        {2, 3, 11, 75, 700, {{2, 0, 1}, {2, 2, 1}, {2, 3, 1}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.sub});
        place(2, c.sub, 0, 0, 200, 100, 0, 0, 14);
        poke8(shape, b.mode, c.sub);
        poke8(dgroup, k.pose_offset, 1);
        poke8(dgroup, 0x0053, 0xFF);
        set8(0x17FA, 0);
        use_vulnerable_word(k.vulnerable_form2);
        update();
        if (c.sub == 0) {
            EXPECT_EQ(get8(b.mode), 1);
            EXPECT_EQ(get8(0x17FA), 1);
            EXPECT_EQ(peek8(dgroup, 0x0053), 0xFF);
        } else {
            EXPECT_EQ(peek8(shape, b.mode), c.sub_);
            EXPECT_EQ(peek8(shape, b.pose), c.pose_);
            EXPECT_EQ(peek8(shape, b.base_y), c.base_);
            EXPECT_EQ(get8(b.pose), 14);
            EXPECT_EQ(get8(b.mode), c.sub);
            EXPECT_EQ(peek8(dgroup, k.pose_offset), 0);
            EXPECT_EQ(peek8(dgroup, 0x0053), 0);
        }
        EXPECT_EQ(get16(b.hp), c.hp_);
        std::vector<std::array<uint16_t, 3>> summons;
        for (const auto& s : calls_to(k.enm_spawn)) summons.push_back({s.args[0], s.args[1], s.args[2]});
        EXPECT_EQ(summons, c.summons);
        EXPECT_EQ(calls_to(k.enm_clear_all).size(), c.clears);
    }
}

// The contact tests the pose and place this frame's step has left: pose 21
// of the downward shot, the boss put back at the right edge.
TEST_F(Stage5Modes, ContactAfterTheStep) {
    place(0, 2, 9, 500, 318, 100, 5, 0, 18);
    ship().set(PlayerBlock::shield, 5);
    ship().set(PlayerBlock::barrier, 0);
    update();
    ASSERT_EQ(contact.tests.size(), 1u);
    EXPECT_EQ(contact.tests[0][1], 21);
    EXPECT_EQ(contact.tests[0][4], 319);
}

// The contact: barrier x overlap x shield x hit points x vulnerability. A
// live barrier loses its charge before the boss's hit and never calls
// ply_hit; the boss's hit comes only while it can be hurt. The barrier's
// test reads the boss through the shape word, the plain one through its
// own: the other word points at the poison paragraph.
TEST_F(Stage5Modes, ContactMatrix) {
    for (const auto& c : contact_rows()) {
        for (const uint8_t vulnerable : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(describe(c) + " vulnerable " + std::to_string(vulnerable));
            const bool guarded = (c.barrier & 0x7F) != 0;
            point(k.shape_block.seg_word.off, guarded ? world : kPoison);
            point(k.plain_block.off, guarded ? kPoison : world);
            place(7, 0, 0, c.hp, 100, 100, 3, -2, 14);
            set8(0x17FA, vulnerable);
            use_vulnerable_word(k.vulnerable);
            ship().set(PlayerBlock::shield, c.shield);
            ship().set(PlayerBlock::barrier, c.barrier);
            ship().set(PlayerBlock::ship_frame, 40);
            ship().set(PlayerBlock::ship_y, 90);
            contact.overlap = c.overlap;
            update();
            const bool runs = c.shield > 0 && c.shield < 1200 && c.hp < 1200;
            std::vector<std::string> want;
            if (runs) {
                want.push_back(call_at(k.calls.collide, k.ret));
                if (c.overlap && !guarded) want.push_back(call_at(k.calls.ply_hit, k.ret));
                if (c.overlap && vulnerable) want.push_back(call_at(k.calls.take_hit, k.ret));
            }
            EXPECT_EQ(trail_of(spies.calls), want);
            if (runs) {
                ASSERT_EQ(contact.tests.size(), 1u);
                const std::array<uint16_t, 11> words = {
                    guarded ? uint16_t{63} : uint16_t{40}, 14, 60, 90, 103, 98, 0x2BE3, world, 0x141B, world, 1};
                EXPECT_EQ(contact.tests[0], words);
            }
            const bool struck = runs && c.overlap && guarded;
            const uint8_t after = struck ? static_cast<uint8_t>((c.barrier - 1) | 0x80) : c.barrier;
            EXPECT_EQ(ship().get(PlayerBlock::barrier), after);
            if (runs && c.overlap && vulnerable) {
                EXPECT_EQ(contact.barrier_at_hit, std::vector<uint8_t>{after});
            }
            EXPECT_EQ(get16(b.hp), c.hp);
        }
    }
}

}  // namespace
}  // namespace stagetest
