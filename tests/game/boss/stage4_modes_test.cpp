// The stage 4 boss update: the exits that trigger a re-entry, the re-entry's
// mode roll at its edge, the approach and barrage edges, and the contact
// matrix over hit points and the shield's edges, with the test's words.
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

constexpr int16_t kDirs[16][2] = {{0, 300},     {-115, 277},  {-212, 212}, {-277, 115}, {-300, 0},   {-277, -115},
                                  {-212, -212}, {-115, -277}, {0, -300},   {115, -277}, {212, -212}, {277, -115},
                                  {300, 0},     {277, 115},   {212, 212},  {115, 277}};

class Stage4Modes : public StageModuleTest {
protected:
    const Stage4BossCopy& k = kStage4Boss;
    const BossPlace& b = kStage4Boss.boss;
    ContactRecorder contact;
    RandFrom gen;

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg4");
        for (uint16_t w : {k.block.off, k.widths.off, k.contact.ship_word.off}) point(w, world);
        const auto at = static_cast<uint16_t>(k.frames + 11 * 6);
        poke16(world, at, 80);  // half sizes 40, 30
        poke16(world, static_cast<uint16_t>(at + 2), 60);
        spies.at(k.calls.dir_to_velocity.seg, k.calls.dir_to_velocity.off, [](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            const uint16_t d = arg(0);
            wr16(arg(2), arg(1), uw(d < 16 ? kDirs[d][0] : 0));
            wr16(arg(4), arg(3), uw(d < 16 ? kDirs[d][1] : 0));
        });
        spies.at(k.calls.dir_from_vector.seg, k.calls.dir_from_vector.off, [](CpuRegs* c) { c->AX = 4; });
        contact.ship_seg = world;
        contact.ship_off = k.contact.ship;
        contact.install(spies, k.calls.collide, k.calls.take_hit);
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.destroy}) spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 0);
        ship().set(PlayerBlock::ship_x, 60);
        ship().set(PlayerBlock::ship_y, 100);
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.contact.ship); }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void place(int16_t hp, uint8_t mode, uint8_t tick, int16_t x, int16_t y, int16_t vx, int16_t vy) {
        set16(b.hp, hp);
        set8(b.pose, 6);
        set8(b.mode, mode);
        set8(b.tick, tick);
        set16(b.x, x);
        set16(b.y, y);
        set16(b.vx, vx);
        set16(b.vy, vy);
    }
    void update() {
        spies.calls.clear();
        contact.clear();
        run(k.seg, k.update);
    }
};

// Mode 0 re-enters once the boss has left at the top, the left or the
// bottom; an edge exactly on the border, or the right side, keeps it.
TEST_F(Stage4Modes, RoamExits) {
    const struct {
        const char* what;
        int16_t x, y, vx, vy;
        bool reenters;
    } cases[] = {
        {"top", 100, -21, 0, -10, true},   {"top edge at 0", 100, -20, 0, -10, false},
        {"left", -31, 100, -10, 0, true},  {"left edge at 0", -30, 100, -10, 0, false},
        {"bottom", 100, 221, 0, 10, true}, {"bottom edge at 200", 100, 220, 0, 10, false},
        {"right", 500, 100, 10, 0, false}, {"hp 1200 left", -31, 100, -10, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(std::string(c.what).rfind("hp", 0) == 0 ? 1200 : 500, 0, 0, c.x, c.y, c.vx, c.vy);
        gen.next_is(777);
        update();
        EXPECT_EQ(gen.draws(), c.reenters ? 3 : 0);
        EXPECT_EQ(calls_to(k.calls.dir_from_vector).size(), c.reenters ? 1u : 0u);
        if (!c.reenters) {
            EXPECT_EQ(get16(b.x), c.x + c.vx);
            EXPECT_EQ(get16(b.y), c.y + c.vy);
        }
    }
}

// The re-entry's third draw: d 70 keeps mode 0, d 71 gives mode 1.
TEST_F(Stage4Modes, RoamModeRoll) {
    for (const int d : {70, 71}) {
        SCOPED_TRACE(d);
        uint16_t first = 0;
        for (uint32_t v = 0; v < 0x8000; ++v) {
            gen.next_is(static_cast<uint16_t>(v));
            if (gen.series(3)[2] % 100 + 1 == d) {
                first = static_cast<uint16_t>(v);
                break;
            }
        }
        place(500, 0, 0, -31, 100, -10, 0);
        gen.next_is(first);
        update();
        EXPECT_EQ(gen.draws(), 3);
        EXPECT_EQ(get8(b.mode), d > 70 ? 1 : 0);
    }
}

TEST_F(Stage4Modes, ApproachAndBarrageEdges) {
    const struct {
        const char* what;
        uint8_t mode, tick;
        int16_t x, y, vx, vy;
        uint8_t mode_, tick_;
        int16_t vx_, vy_;
        size_t shots, aims;
    } cases[] = {
        {"m1 x 239: stop", 1, 40, 249, 100, -10, 2, 2, 0, 0, 0, 0, 1},
        {"m1 x 240", 1, 40, 250, 100, -10, 2, 1, 41, -10, 2, 0, 0},
        {"m1 straight down never stops", 1, 40, 300, 100, 0, 14, 1, 41, 0, 14, 0, 0},
        {"m2 tick 3: fan", 2, 2, 200, 100, 0, 0, 2, 3, 0, 0, 3, 0},
        {"m2 tick 4", 2, 3, 200, 100, 0, 0, 2, 4, 0, 0, 0, 0},
        {"m3: move only", 3, 2, 200, 100, 5, 5, 3, 3, 5, 5, 0, 0},
        {"hp 1200, m2 tick 90: fan", 2, 89, 200, 100, 0, 0, 2, 90, 0, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.what[0] == 'h' ? 1200 : 500, c.mode, c.tick, c.x, c.y, c.vx, c.vy);
        crt_rand_reset();
        update();
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get8(b.tick), c.tick_);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(get16(b.x), c.x + c.vx);
        EXPECT_EQ(calls_to(k.calls.eshot_fire).size(), c.shots);
        EXPECT_EQ(calls_to(k.calls.dir_from_vector).size(), c.aims);
        EXPECT_EQ(rand_draws(), 0);
    }
}

TEST_F(Stage4Modes, ContactMatrix) {
    for (const auto& c : contact_rows()) {
        SCOPED_TRACE(describe(c));
        place(c.hp, 5, 0, 100, 100, 3, -2);
        ship().set(PlayerBlock::shield, c.shield);
        ship().set(PlayerBlock::barrier, c.barrier);
        ship().set(PlayerBlock::ship_frame, 40);
        ship().set(PlayerBlock::ship_y, 90);
        contact.overlap = c.overlap;
        update();
        const auto want = contact_trail(c, k.calls, k.contact);
        EXPECT_EQ(trail_of(spies.calls), want);
        const bool guarded = (c.barrier & 0x7F) != 0;
        if (!want.empty()) {
            ASSERT_EQ(contact.tests.size(), 1u);
            const std::array<uint16_t, 11> words = {
                guarded ? uint16_t{63} : uint16_t{40}, 6, 60, 90, 103, 98, 0x3C44, world, 0x244E, world, 0};
            EXPECT_EQ(contact.tests[0], words);
        }
        const bool struck = !want.empty() && c.overlap && guarded;
        EXPECT_EQ(ship().get(PlayerBlock::barrier), struck ? ((c.barrier - 1) | 0x80) : c.barrier);
        if (struck) {
            EXPECT_EQ(contact.barrier_at_hit, std::vector<uint8_t>{c.barrier});
        }
        EXPECT_EQ(get16(b.hp), c.hp);
    }
}

}  // namespace
}  // namespace stagetest
