// The stage 3 boss update, mode by mode: form 0's turning flight with its
// speeds, wraps and draws, form 1's bounces with their draws and jolts, the
// colour blink, and the contact matrix.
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

// The length-300 vectors of the sixteen directions.
constexpr int16_t kDirs[16][2] = {{0, 300},     {-115, 277},  {-212, 212}, {-277, 115}, {-300, 0},   {-277, -115},
                                  {-212, -212}, {-115, -277}, {0, -300},   {115, -277}, {212, -212}, {277, -115},
                                  {300, 0},     {277, 115},   {212, 212},  {115, 277}};

class Stage3Modes : public StageModuleTest {
protected:
    const Stage3BossCopy& k = kStage3Boss;
    const BossPlace& b = kStage3Boss.boss;
    ContactRecorder contact;
    RandFrom gen;
    std::vector<std::array<uint8_t, 3>> colours;  // what each pal_set call points at

    void SetUp() override {
        StageModuleTest::SetUp();
        load_program("stg3");
        for (uint16_t w : {k.block.off, k.widths.off, k.contact.ship_word.off, k.palette.seg_word.off}) point(w, world);
        for (uint16_t n : {16, 21}) {
            const auto at = static_cast<uint16_t>(k.frames + 11 * n);
            poke16(world, at, n == 21 ? 80 : 60);  // half sizes 40, 25 (21) and 30, 20 (16)
            poke16(world, static_cast<uint16_t>(at + 2), n == 21 ? 50 : 40);
        }
        spies.at(k.calls.dir_to_velocity.seg, k.calls.dir_to_velocity.off, [](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            const uint16_t d = arg(0);
            wr16(arg(2), arg(1), uw(d < 16 ? kDirs[d][0] : 0));
            wr16(arg(4), arg(3), uw(d < 16 ? kDirs[d][1] : 0));
        });
        spies.at(k.calls.pal_set.seg, k.calls.pal_set.off, [this](CpuRegs* c) {
            const auto arg = [&](int i) { return rd16(c->SS, static_cast<uint16_t>(c->SP + 4 + 2 * i)); };
            colours.push_back({rd8(arg(1), arg(0)), rd8(arg(1), static_cast<uint16_t>(arg(0) + 1)),
                               rd8(arg(1), static_cast<uint16_t>(arg(0) + 2))});
        });
        contact.ship_seg = world;
        contact.ship_off = k.contact.ship;
        contact.install(spies, k.calls.collide, k.calls.take_hit);
        for (FarAddr a : {k.calls.eshot_fire, k.calls.ply_hit, k.calls.destroy}) spies.at(a.seg, a.off);
        ship().set(PlayerBlock::shield, 0);
        ship().set(PlayerBlock::frame_counter, 1);  // no blink unless asked
    }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world, k.contact.ship); }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    void update() {
        spies.calls.clear();
        contact.clear();
        colours.clear();
        run(k.seg, k.update);
    }
    std::vector<std::array<int, 7>> shots() const {
        std::vector<std::array<int, 7>> out;
        for (const auto& c : calls_to(k.calls.eshot_fire)) {
            out.push_back({sw(c.args[0]), c.args[1], c.args[2], c.args[3], sw(c.args[4]), sw(c.args[5]), c.args[6]});
        }
        return out;
    }
};

// Form 0 at pose 21 (half sizes 40, 25). A frame whose mode ends non-zero
// takes the heading's velocity over 30 / speed and 40 / speed, then draws
// d, and on d > 75 a second draw gives the shot's frame.
struct FlightCase {
    const char* what;
    uint8_t mode, tick, heading, speed;
    int16_t x, y, vx, vy;
    uint16_t draw;
    uint8_t mode_, heading_, speed_;
    int16_t x_, y_, vx_, vy_;
    int draws;
    bool fires;
};

TEST_F(Stage3Modes, FormZeroFlight) {
    const FlightCase cases[] = {
        {"m0 y 99: turning starts", 0, 0, 9, 3, 160, 109, 0, -10, 0, 1, 0, 1, 160, 99, 0, 7, 1, false},
        {"m0 y 99, d 76: a shot", 0, 4, 9, 3, 160, 109, 0, -10, 75, 1, 0, 1, 160, 99, 0, 7, 2, true},
        {"m0 y 99, d 75: none", 0, 4, 9, 3, 160, 109, 0, -10, 74, 1, 0, 1, 160, 99, 0, 7, 1, false},
        {"m0 y 100: rises on", 0, 0, 9, 3, 160, 110, 0, -10, 0, 0, 9, 3, 160, 100, 0, -10, 0, false},
        {"m1 heading 5 to 4, speed 2", 1, 0, 5, 2, 160, 100, 0, 0, 0, 1, 4, 2, 160, 100, -20, 0, 1, false},
        {"m1 heading 0 wraps to 15, speed 3", 1, 0, 0, 3, 160, 100, 0, 0, 0, 1, 15, 3, 160, 100, 11, 21, 1, false},
        {"m1 heading 1 to 0: mode 2", 1, 0, 1, 1, 160, 100, 0, 0, 0, 2, 0, 1, 160, 100, 0, 7, 1, false},
        {"m2 heading 3 to 4, speed 1", 2, 0, 3, 1, 160, 100, 0, 0, 0, 2, 4, 1, 160, 100, -10, 0, 1, false},
        {"m2 heading 15 to 0: mode 1, speed 3", 2, 0, 15, 2, 160, 100, 0, 0, 5, 1, 0, 3, 160, 100, 0, 23, 2, false},
        {"m3 not listed: flies on", 3, 0, 4, 1, 160, 100, 5, 5, 0, 3, 4, 1, 165, 105, -10, 0, 1, false},
        {"wrap left", 0, 0, 0, 1, -35, 150, -10, 0, 0, 0, 0, 1, 280, 150, -10, 0, 0, false},
        {"left edge at 0", 0, 0, 0, 1, -30, 150, -10, 0, 0, 0, 0, 1, -40, 150, -10, 0, 0, false},
        {"wrap right", 0, 0, 0, 1, 355, 150, 10, 0, 0, 0, 0, 1, -40, 150, 10, 0, 0, false},
        {"right edge at 320", 0, 0, 0, 1, 350, 150, 10, 0, 0, 0, 0, 1, 360, 150, 10, 0, 0, false},
        {"wrap bottom", 0, 0, 0, 1, 160, 220, 0, 10, 0, 0, 0, 1, 160, -25, 0, 10, 0, false},
        {"bottom edge at 200", 0, 0, 0, 1, 160, 215, 0, 10, 0, 0, 0, 1, 160, 225, 0, 10, 0, false},
        {"wrap top", 3, 0, 4, 1, 160, -20, 0, -10, 0, 3, 4, 1, 160, 225, -10, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set16(b.hp, 500);
        set8(b.form, 0);
        set8(b.pose, 21);
        set8(b.mode, c.mode);
        set8(b.tick, c.tick);
        set8(k.heading, c.heading);
        set8(k.speed, c.speed);
        set16(b.x, c.x);
        set16(b.y, c.y);
        set16(b.vx, c.vx);
        set16(b.vy, c.vy);
        gen.next_is(c.draw);
        update();
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get8(k.heading), c.heading_);
        EXPECT_EQ(get8(k.speed), c.speed_);
        EXPECT_EQ(get16(b.x), c.x_);
        EXPECT_EQ(get16(b.y), c.y_);
        EXPECT_EQ(get16(b.vx), c.vx_);
        EXPECT_EQ(get16(b.vy), c.vy_);
        EXPECT_EQ(gen.draws(), c.draws);
        std::vector<std::array<int, 7>> want;
        if (c.fires) {
            const int frame = gen.series(c.draws).back() % 4 + 17;
            want.push_back({(c.tick + 1) % 16, 2, 1, frame, c.x_, c.y_, 1});
        }
        EXPECT_EQ(shots(), want);
        EXPECT_EQ(get16(k.bg_shake), 0);
    }
}

// Form 1 at pose 16 (half sizes 30, 20): each turn with its draws in the
// order of the table; v[i] is the frame's i-th draw.
struct BounceCase {
    const char* what;
    uint8_t mode;
    int16_t x, y, vx, vy;
    uint8_t mode_;
    int16_t shake;
    int draws;
    int vx_mod, vx_add, vx_draw;  // vx_draw -1: vx_add itself
    int vy_mod, vy_add, vy_draw;
};

TEST_F(Stage3Modes, FormOneBounces) {
    const BounceCase cases[] = {
        {"m0 top -1", 0, 200, 25, -5, -6, 1, -12, 2, 5, -12, 0, 3, 4, 1},
        {"m0 left -1", 0, 39, 100, -10, 0, 1, -12, 2, 5, -12, 0, 3, 4, 1},
        {"m0 top and left at 0", 0, 40, 26, -10, -6, 0, 0, 0, 0, -10, -1, 0, -6, -1},
        {"m1 left -1", 1, 39, 100, -10, 5, 2, 0, 2, 6, 8, 0, 3, 4, 1},
        {"m1 bottom 201", 1, 100, 176, -10, 5, 2, 0, 2, 6, 8, 0, 3, 4, 1},
        {"m1 bottom 200", 1, 100, 175, -10, 5, 1, 0, 0, 0, -10, -1, 0, 5, -1},
        {"m2 bottom 201", 2, 100, 176, 10, 5, 3, 12, 2, 0, 10, -1, 3, -6, 1},
        {"m2 right 321", 2, 281, 100, 10, 5, 3, 12, 2, 0, 10, -1, 3, -6, 1},
        {"m2 right 320", 2, 280, 100, 10, 5, 2, 0, 0, 0, 10, -1, 0, 5, -1},
        {"m3 right 321", 3, 281, 100, 10, -5, 0, 0, 2, 5, -12, 0, 3, -6, 1},
        {"m3 top -1", 3, 100, 24, 10, -5, 0, 0, 2, 5, -12, 0, 3, -6, 1},
        {"m3 right 320, top 0", 3, 280, 25, 10, -5, 3, 0, 0, 0, 10, -1, 0, -5, -1},
        {"m4 not listed", 4, -100, -100, 10, 5, 4, 0, 0, 0, 10, -1, 0, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set16(b.hp, 500);
        set8(b.form, 1);
        set8(b.pose, 16);
        set8(b.mode, c.mode);
        set8(b.tick, 0);
        set16(k.bg_shake, 0);
        set16(b.x, c.x);
        set16(b.y, c.y);
        set16(b.vx, c.vx);
        set16(b.vy, c.vy);
        gen.next_is(1111);
        update();
        const auto v = gen.series(3);
        EXPECT_EQ(get8(b.mode), c.mode_);
        EXPECT_EQ(get16(k.bg_shake), c.shake);
        EXPECT_EQ(gen.draws(), c.draws);
        EXPECT_EQ(get16(b.x), c.x + c.vx);
        EXPECT_EQ(get16(b.y), c.y + c.vy);
        EXPECT_EQ(get16(b.vx), c.vx_draw < 0 ? c.vx_add : v[static_cast<size_t>(c.vx_draw)] % c.vx_mod + c.vx_add);
        EXPECT_EQ(get16(b.vy), c.vy_draw < 0 ? c.vy_add : v[static_cast<size_t>(c.vy_draw)] % c.vy_mod + c.vy_add);
        EXPECT_TRUE(shots().empty());
    }
}

// Form 1 fires at the multiples of 3 from its lower edge, never in mode 0.
TEST_F(Stage3Modes, FormOneFires) {
    const struct {
        uint8_t mode, tick;
        bool fires;
    } cases[] = {{1, 2, true}, {2, 14, true}, {3, 47, true}, {1, 3, false}, {0, 2, false}, {4, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.tick));
        set16(b.hp, 500);
        set8(b.form, 1);
        set8(b.pose, 16);
        set8(b.mode, c.mode);
        set8(b.tick, c.tick);
        set16(b.x, 160);
        set16(b.y, 100);
        set16(b.vx, 0);
        set16(b.vy, 0);
        update();
        std::vector<std::array<int, 7>> want;
        if (c.fires) want.push_back({(c.tick + 1) & 15, 2, 2, 17, 160, 120, 1});
        EXPECT_EQ(shots(), want);
    }
}

// Colour 1 blinks by the ship's frame counter: the flash triple at 0, the
// palette's colour 1 at 2, nothing at 1 and 3.
TEST_F(Stage3Modes, Blink) {
    poke16(world, 0x243C, 0x0100);
    poke16(world, 0x243E, world);
    for (uint16_t i = 0; i < 6; ++i) poke8(world, static_cast<uint16_t>(0x0100 + i), static_cast<uint8_t>(0x30 + i));
    for (uint8_t f = 0; f < 8; ++f) {
        SCOPED_TRACE(int{f});
        set16(b.hp, 500);
        set8(b.form, 1);
        set8(b.pose, 16);
        set8(b.mode, 0);
        set16(b.x, 160);
        set16(b.y, 100);
        ship().set(PlayerBlock::frame_counter, f);
        update();
        std::vector<std::array<uint8_t, 3>> want;
        if ((f & 3) == 0) want.push_back({0x1C, 0x3F, 0x08});
        if ((f & 3) == 2) want.push_back({0x33, 0x34, 0x35});
        EXPECT_EQ(colours, want);
        for (const auto& c : calls_to(k.calls.pal_set)) {
            EXPECT_EQ(c.args[2], 1);
            EXPECT_EQ(c.ret_off, k.ret);
        }
    }
}

// No boss: nothing written, nothing drawn; a wreck: only the destruction;
// 1200: alive, it moves.
TEST_F(Stage3Modes, IdleDyingAlive) {
    for (const int16_t hp : {int16_t{0}, int16_t{1201}, int16_t{1200}}) {
        SCOPED_TRACE(hp);
        set16(b.hp, hp);
        set8(b.form, 7);
        set8(b.mode, 0);
        set8(b.tick, 9);
        set8(b.pose, 21);
        set16(b.x, 100);
        set16(b.y, 100);
        set16(b.vx, 3);
        set16(b.vy, 0);
        crt_rand_reset();
        update();
        std::vector<std::string> want;
        if (hp == 1201) want.push_back(call_at(k.calls.destroy, k.ret));
        EXPECT_EQ(trail_of(spies.calls), want);
        EXPECT_EQ(get16(b.x), hp == 1200 ? 103 : 100);
        EXPECT_EQ(get8(b.tick), hp == 1200 ? 10 : 9);
        EXPECT_EQ(rand_draws(), 0);
    }
}

TEST_F(Stage3Modes, ContactMatrix) {
    for (const auto& c : contact_rows()) {
        SCOPED_TRACE(describe(c));
        set16(b.hp, c.hp);
        set8(b.form, 7);
        set8(b.mode, 0);
        set8(b.pose, 21);
        set16(b.x, 100);
        set16(b.y, 100);
        set16(b.vx, 3);
        set16(b.vy, -2);
        ship().set(PlayerBlock::shield, c.shield);
        ship().set(PlayerBlock::barrier, c.barrier);
        ship().set(PlayerBlock::ship_frame, 40);
        ship().set(PlayerBlock::ship_x, 60);
        ship().set(PlayerBlock::ship_y, 90);
        contact.overlap = c.overlap;
        update();
        const auto want = contact_trail(c, k.calls, k.contact);
        EXPECT_EQ(trail_of(spies.calls), want);
        const bool guarded = (c.barrier & 0x7F) != 0;
        if (!want.empty()) {
            ASSERT_EQ(contact.tests.size(), 1u);
            const std::array<uint16_t, 11> words = {
                guarded ? uint16_t{63} : uint16_t{40}, 21, 60, 90, 103, 98, 0x3CC8, world, 0x244E, world, 0};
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
