// The stage 3, 4 and 5 bosses: their phase starts, and the stage 3 and 4
// per-frame updates: moves, modes, shots, the generator's draws and the
// contact with the ship.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/stage_boss.h"
#include "game/player_ship/player_block.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

// The length-300 vectors of the sixteen directions.
constexpr int16_t kDirs[16][2] = {{0, 300},     {-115, 277},  {-212, 212}, {-277, 115}, {-300, 0},   {-277, -115},
                                  {-212, -212}, {-115, -277}, {0, -300},   {115, -277}, {212, -212}, {277, -115},
                                  {300, 0},     {277, 115},   {212, 212},  {115, 277}};

class BossTest : public StageModuleTest {
protected:
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void set_frame(uint16_t table, uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(table + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
    }
    // dir_to_velocity: the direction's vector through the two far pointers.
    void spy_velocity(FarAddr a) {
        spies.at(a.seg, a.off, [](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            const uint16_t d = arg(0);
            const int16_t vx = d < 16 ? kDirs[d][0] : 0, vy = d < 16 ? kDirs[d][1] : 0;
            wr16(arg(2), arg(1), uw(vx));
            wr16(arg(4), arg(3), uw(vy));
        });
    }
    std::vector<std::string> trail() const {
        std::vector<std::string> out;
        char t[32];
        for (const auto& c : spies.calls) {
            std::snprintf(t, sizeof t, "%04X:%04X@%04X", c.seg, c.off, c.ret_off);
            out.push_back(t);
        }
        return out;
    }
    static std::string at(FarAddr a, uint16_t ret) {
        char t[32];
        std::snprintf(t, sizeof t, "%04X:%04X@%04X", a.seg, a.off, ret);
        return t;
    }
};

// --- stage 4 ---------------------------------------------------------------------

class Stage4Boss : public BossTest {
protected:
    const Stage4BossCopy& k = kStage4Boss;
    const BossPlace& b = kStage4Boss.boss;
    uint16_t overlap = 0;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg4");
        for (uint16_t w :
             {k.block.off, k.phase.seg_word.off, k.vulnerable.seg_word.off, k.widths.off, k.contact.ship_word.off}) {
            point(w, world);
        }
        point(k.clip.seg_word.off, kClipSeg);
        point(k.progress.seg_word.off, dgroup);
        poke16(kClipSeg, 0x1A, 180);
        set_frame(k.frames, 6, 80, 60);  // half sizes 40, 30
        spy_velocity(k.calls.dir_to_velocity);
        spies.at(k.calls.dir_from_vector.seg, k.calls.dir_from_vector.off, [](CpuRegs* c) { c->AX = 4; });
        spies.at(k.calls.collide.seg, k.calls.collide.off, [this](CpuRegs* c) { c->AX = overlap; });
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.take_hit, k.calls.destroy})
            spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 5);
        ship().set(PlayerBlock::ship_frame, 40);
        ship().set(PlayerBlock::ship_x, 60);
        ship().set(PlayerBlock::ship_y, 100);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.contact.ship); }
    void begin(uint16_t a) { run(k.seg, k.begin, {a}); }
    void update() {
        spies.calls.clear();
        run(k.seg, k.update);
    }
    void place(int16_t x, int16_t y, int16_t vx, int16_t vy, uint8_t mode, uint8_t tick) {
        set16(b.hp, 500);
        set8(b.pose, 6);
        set16(b.x, x);
        set16(b.y, y);
        set16(b.vx, vx);
        set16(b.vy, vy);
        set8(b.mode, mode);
        set8(b.tick, tick);
    }
};

TEST_F(Stage4Boss, BeginPhase) {
    for (uint16_t a : {uint16_t{0}, uint16_t{1}}) {
        for (uint16_t off = 0x2600; off < 0x2614; ++off) set8(off, 0xA5);
        poke16(dgroup, 0x0042, 0xFFFF);
        begin(a);
        EXPECT_EQ(get16(b.hp), 600);
        EXPECT_EQ(get8(b.pose), 6);
        EXPECT_EQ(get8(0x3BB3), 10);
        EXPECT_EQ(get8(b.mode), 0);
        EXPECT_EQ(get8(0x2850), 1);
        EXPECT_EQ(get16(b.x), 320);
        EXPECT_EQ(get16(b.y), 180);
        EXPECT_EQ(get16(b.vx), -10);
        EXPECT_EQ(get16(b.vy), -6);
        EXPECT_EQ(get8(b.flash), 0);
        EXPECT_EQ(get8(b.tick), 0);
        EXPECT_EQ(get8(0x2604), 0);
        EXPECT_EQ(peek16(dgroup, 0x0042), 0);
        for (uint16_t off : {0x2603, 0x2608, 0x2609, 0x260A, 0x260B}) EXPECT_EQ(get8(off), 0xA5) << off;
    }
}

TEST_F(Stage4Boss, IdleAndDying) {
    place(100, 100, 1, 1, 0, 7);
    set16(b.hp, 0);
    update();
    EXPECT_EQ(get16(b.x), 100);
    EXPECT_EQ(get8(b.tick), 7);
    EXPECT_TRUE(spies.calls.empty());
    set16(b.hp, 1201);
    update();
    EXPECT_EQ(trail(), std::vector<std::string>{at(k.calls.destroy, 0x0114)});
    EXPECT_EQ(get16(b.x), 100);
    set16(b.hp, 1200);
    overlap = 1;
    update();
    EXPECT_EQ(get16(b.x), 101);
    EXPECT_TRUE(spies.calls.empty());  // alive at 1200 but never touched
}

// Mode 0 re-enters past the right edge after leaving the field: three draws,
// aimed at the ship at a fifteenth of the vector.
TEST_F(Stage4Boss, RoamReentersAimed) {
    place(-35, 100, -10, 0, 0, 0);  // x + 40 after the move: -5
    crt_rand_reset();
    update();
    const auto v = rand_series(3);
    EXPECT_EQ(get16(b.x), v[0] % 81 + 40 + 320);
    EXPECT_EQ(get16(b.y), v[1] % (2 * 30 + 201) - 30);
    EXPECT_EQ(get16(b.vx), -300 / 15);
    EXPECT_EQ(get16(b.vy), 0);
    EXPECT_EQ(peek16(world, k.aim_dir), 4);
    EXPECT_EQ(get8(b.mode), v[2] % 100 + 1 > 70 ? 1 : 0);
    EXPECT_EQ(rand_draws(), 3);
    place(400, 100, 10, 0, 0, 0);  // beyond the right edge: no re-entry
    crt_rand_reset();
    update();
    EXPECT_EQ(get16(b.x), 410);
    EXPECT_EQ(rand_draws(), 0);
}

TEST_F(Stage4Boss, ApproachStopsAndAims) {
    place(245, 100, -20, 0, 1, 50);
    update();
    EXPECT_EQ(get16(b.x), 225);
    EXPECT_EQ(get16(b.vx), 0);
    EXPECT_EQ(get16(b.vy), 0);
    EXPECT_EQ(get8(b.tick), 0);
    EXPECT_EQ(get8(b.mode), 2);
    const auto aims = StageModuleTest::calls_to(k.calls.dir_from_vector);
    ASSERT_EQ(aims.size(), 1u);
    EXPECT_EQ(sw(aims[0].args[0]), 60 - 225);
    EXPECT_EQ(sw(aims[0].args[1]), 0);
}

// The barrage: a fan of three at every third tick, the dash after tick 90.
TEST_F(Stage4Boss, BarrageAndDash) {
    place(200, 100, 0, 0, 2, 89);
    set16(k.aim_dir, 12);
    update();  // tick 90: a fan, no dash
    const auto fan = StageModuleTest::calls_to(k.calls.eshot_fire);
    ASSERT_EQ(fan.size(), 3u);
    const uint16_t want[3][2] = {{5, 3}, {4, 4}, {3, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fan[static_cast<size_t>(i)].args[0], want[i][0]);
        EXPECT_EQ(fan[static_cast<size_t>(i)].args[3], want[i][1]);
        EXPECT_EQ(fan[static_cast<size_t>(i)].args[4], 200 - 40 + 15);
        EXPECT_EQ(fan[static_cast<size_t>(i)].args[5], 95);
        EXPECT_EQ(fan[static_cast<size_t>(i)].args[6], 2);
    }
    EXPECT_EQ(get8(b.mode), 2);
    update();  // tick 91: the dash, no fan
    EXPECT_TRUE(StageModuleTest::calls_to(k.calls.eshot_fire).empty());
    EXPECT_EQ(get16(b.vx), 20);
    EXPECT_EQ(get8(b.mode), 0);
}

// The contact matrix: barrier byte, overlap, shield and hit points.
TEST_F(Stage4Boss, Contact) {
    const FarAddr col = k.calls.collide;
    for (const uint8_t barrier : {uint8_t{0x00}, uint8_t{0x80}, uint8_t{0x01}, uint8_t{0x8A}}) {
        for (const uint16_t hit : {uint16_t{0}, uint16_t{1}}) {
            for (const int16_t shield : {int16_t{0}, int16_t{5}, int16_t{1200}}) {
                SCOPED_TRACE(std::to_string(barrier) + " " + std::to_string(hit) + " " + std::to_string(shield));
                place(100, 100, 0, 0, 5, 0);
                ship().set(PlayerBlock::barrier, barrier);
                ship().set(PlayerBlock::shield, shield);
                overlap = hit;
                update();
                std::vector<std::string> want;
                const bool guarded = (barrier & 0x7F) != 0;
                if (shield == 5) {
                    want.push_back(at(col, k.contact.ret_collide));
                    if (hit && guarded) want.push_back(at(k.calls.take_hit, 0x04CA));
                    if (hit && !guarded) {
                        want.push_back(at(k.calls.ply_hit, k.contact.ret_hit));
                        want.push_back(at(k.calls.take_hit, 0x054B));
                    }
                }
                EXPECT_EQ(trail(), want);
                if (shield == 5) {
                    const auto c = StageModuleTest::calls_to(col);
                    EXPECT_EQ(c[0].args[0], guarded ? 63 : 40);
                    EXPECT_EQ(c[0].args[1], 6);
                    EXPECT_EQ(c[0].args[2], 60);
                    EXPECT_EQ(c[0].args[3], 100);
                    EXPECT_EQ(c[0].args[6], k.contact.ship_frames);
                }
                const uint8_t after =
                    hit && guarded && shield == 5 ? static_cast<uint8_t>((barrier - 1) | 0x80) : barrier;
                EXPECT_EQ(ship().get(PlayerBlock::barrier), after);
            }
        }
    }
}

// --- stage 5 ---------------------------------------------------------------------

class Stage5Begin : public BossTest {
protected:
    const Stage5BeginCopy& k = kStage5Begin;
    const BossPlace& b = kStage5Begin.boss;
    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg5");
        for (uint16_t w : {k.hp_word.off, k.block.off, k.width18.seg_word.off}) point(w, world);
        for (int i = 0; i < 3; ++i) {
            point(k.phase[i].seg_word.off, world);
            point(k.vulnerable[i].seg_word.off, world);
        }
        point(k.progress.seg_word.off, dgroup);
        poke16(world, 0x14E1, 50);
    }
};

TEST_F(Stage5Begin, Forms) {
    const struct {
        uint16_t form;
        int16_t hp;
        uint8_t pose, phase, sub, vulnerable;
        int16_t x, vx, vy;
        uint8_t base_y, dir;  // 0xA5: unchanged
    } cases[] = {
        {0, 500, 18, 2, 5, 0, 25 + 310, -3, 0, 0xA5, 0xA5},
        {1, 800, 23, 2, 0, 1, 320, -10, -6, 0xA5, 0},
        {2, 300, 14, 10, 0, 0, 320, -10, 0, 100, 0xA5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        for (uint16_t off = 0x15C0; off < 0x15D4; ++off) set8(off, 0xA5);
        poke16(dgroup, 0x0042, 7);
        run(k.seg, k.begin, {c.form});
        EXPECT_EQ(get16(b.hp), c.hp);
        EXPECT_EQ(get8(b.pose), c.pose);
        EXPECT_EQ(get8(0x2B5D), c.phase);
        EXPECT_EQ(get8(b.mode), c.sub);
        EXPECT_EQ(get8(0x17FA), c.vulnerable);
        EXPECT_EQ(get16(b.x), c.x);
        EXPECT_EQ(get16(b.y), 100);
        EXPECT_EQ(get16(b.vx), c.vx);
        EXPECT_EQ(get16(b.vy), c.vy);
        EXPECT_EQ(get8(b.base_y), c.base_y);
        EXPECT_EQ(get8(k.dir), c.dir);
        EXPECT_EQ(get8(b.form), c.form);
        EXPECT_EQ(get8(b.flash), 0);
        EXPECT_EQ(get8(b.tick), 0);
        EXPECT_EQ(peek16(dgroup, 0x0042), 8);
    }
    for (uint16_t off = 0x15C0; off < 0x15D4; ++off) set8(off, 0xA5);
    run(k.seg, k.begin, {3});
    EXPECT_EQ(get8(b.form), 3);
    EXPECT_EQ(get16(b.hp), sw(0xA5A5));
    EXPECT_EQ(get8(b.pose), 0xA5);
}

// --- stage 3 ---------------------------------------------------------------------

class Stage3Boss : public BossTest {
protected:
    const Stage3BossCopy& k = kStage3Boss;
    const BossPlace& b = kStage3Boss.boss;
    uint16_t overlap = 0;
    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg3");
        for (uint16_t w :
             {k.block.off, k.phase_mid.seg_word.off, k.phase_stage.seg_word.off, k.entry_done_mid.seg_word.off,
              k.entry_done_stage.seg_word.off, k.widths.off, k.contact.ship_word.off, k.palette.seg_word.off}) {
            point(w, world);
        }
        point(k.clip.seg_word.off, kClipSeg);
        point(k.wave_column.seg_word.off, dgroup);
        poke16(kClipSeg, 0x1A, 180);
        set_frame(k.frames, 21, 80, 50);
        set_frame(k.frames, 16, 60, 40);
        spy_velocity(k.calls.dir_to_velocity);
        spies.at(k.calls.collide.seg, k.calls.collide.off, [this](CpuRegs* c) { c->AX = overlap; });
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.take_hit, k.calls.destroy, k.calls.pal_set}) {
            spies.at(a.seg, a.off);
        }
        RecordRef<PlayerBlock>(world, k.contact.ship).set(PlayerBlock::shield, 0);  // no contact unless asked
    }
    void update() {
        spies.calls.clear();
        run(k.seg, k.update);
    }
};

TEST_F(Stage3Boss, BeginPhase) {
    poke16(dgroup, 0x0042, 128);
    run(k.seg, k.begin, {0});
    EXPECT_EQ(get16(b.hp), 900);
    EXPECT_EQ(get8(b.pose), 21);
    EXPECT_EQ(get8(0x3C37), 2);
    EXPECT_EQ(get8(0x28D4), 1);
    EXPECT_EQ(get16(b.x), 260);
    EXPECT_EQ(get16(b.y), 180 + 25);
    EXPECT_EQ(get16(b.vy), -10);
    EXPECT_EQ(rand_draws(), 0);
    EXPECT_EQ(peek16(dgroup, 0x0042), 129);
    set16(k.bg_shake, 5);
    run(k.seg, k.begin, {1});
    EXPECT_EQ(get16(b.hp), 1000);
    EXPECT_EQ(get8(b.pose), 16);
    EXPECT_EQ(get8(0x3C37), 10);
    EXPECT_EQ(get16(b.x), 320);
    EXPECT_EQ(get16(b.y), 110 + rand_series(1)[0] % 31);
    EXPECT_EQ(get16(b.vx), -10);
    EXPECT_EQ(get16(b.vy), -6);
    EXPECT_EQ(get8(b.form), 1);
    EXPECT_EQ(get16(k.bg_shake), 0);
    EXPECT_EQ(rand_draws(), 1);
    EXPECT_EQ(peek16(dgroup, 0x0042), 130);
}

TEST_F(Stage3Boss, IdleDoesNothing) {
    set16(b.hp, 0);
    set16(b.x, 50);
    update();
    EXPECT_EQ(get16(b.x), 50);
    EXPECT_EQ(rand_draws(), 0);
    EXPECT_TRUE(spies.calls.empty());
}

// Form 0 at speed 1 and heading 4 flies left at 10; at speed 3, at 30.
TEST_F(Stage3Boss, FormZeroSpeeds) {
    for (const uint8_t speed : {uint8_t{1}, uint8_t{3}}) {
        set16(b.hp, 500);
        set8(b.form, 0);
        set8(b.pose, 21);
        set8(b.mode, 1);
        set8(k.heading, 5);  // turns to 4 this frame
        set8(k.speed, speed);
        set16(b.x, 160);
        set16(b.y, 100);
        set16(b.vx, 0);
        set16(b.vy, 0);
        update();
        EXPECT_EQ(get8(k.heading), 4);
        EXPECT_EQ(get16(b.vx), speed == 1 ? -10 : -30);
        EXPECT_EQ(get16(b.vy), 0);
    }
}

// Leaving the left edge with a half width of 40 wraps to 280.
TEST_F(Stage3Boss, FormZeroWraps) {
    set16(b.hp, 500);
    set8(b.form, 0);
    set8(b.pose, 21);
    set8(b.mode, 0);
    set16(b.x, -35);
    set16(b.y, 150);
    set16(b.vx, -10);
    set16(b.vy, 0);
    update();
    EXPECT_EQ(get16(b.x), 280);
    set16(b.x, 355);
    set16(b.vx, 10);
    update();
    EXPECT_EQ(get16(b.x), -40);
}

// Form 1 turning from mode 2 to 3: vx 10, two draws; fires every third frame.
TEST_F(Stage3Boss, FormOneTurnsAndFires) {
    set16(b.hp, 500);
    set8(b.form, 1);
    set8(b.pose, 16);
    set8(b.mode, 2);
    set8(b.tick, 2);
    set16(b.x, 300);
    set16(b.y, 100);
    set16(b.vx, 10);
    set16(b.vy, 4);
    update();  // right edge 340
    EXPECT_EQ(get8(b.mode), 3);
    EXPECT_EQ(get16(k.bg_shake), 12);
    EXPECT_EQ(get16(b.vx), 10);
    EXPECT_EQ(get16(b.vy), rand_series(2)[1] % 3 - 6);
    EXPECT_EQ(rand_draws(), 2);
    const auto shots = StageModuleTest::calls_to(k.calls.eshot_fire);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].args[0], 3);
    EXPECT_EQ(shots[0].args[5], 104 + 20);
}

// A guarded contact: 81h becomes 80h, the hit scores without ply_hit.
TEST_F(Stage3Boss, GuardedContact) {
    const RecordRef<PlayerBlock> ship(world, k.contact.ship);
    ship.set(PlayerBlock::shield, 5);
    ship.set(PlayerBlock::barrier, 0x81);
    set16(b.hp, 500);
    set8(b.form, 7);
    overlap = 1;
    update();
    EXPECT_EQ(ship.get(PlayerBlock::barrier), 0x80);
    EXPECT_EQ(StageModuleTest::calls_to(k.calls.take_hit).size(), 1u);
    EXPECT_TRUE(StageModuleTest::calls_to(k.calls.ply_hit).empty());
}

}  // namespace
}  // namespace stagetest
