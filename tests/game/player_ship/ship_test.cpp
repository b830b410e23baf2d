// The ship routines of the five stage programs on the emulated machine:
// set-up, reset, the update, hit and destruction (with and without the
// runtime's shield hooks in front of them) and life loss.
#include <gtest/gtest.h>

#include "run/cheat.h"
#include "run/game_hooks.h"
#include "run/runner.h"
#include "tests/game/player_ship/ship_fixture.h"

namespace shiptest {
namespace {

using P = PlayerBlock;

class Ship : public ShipWeaponTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ShipWeaponTest::SetUp();
        start(GetParam());
    }
    // Every byte of the block set to a pattern of its own.
    void pattern() {
        for (uint16_t i = 0; i < P::kSize; ++i)
            wr8(world(), static_cast<uint16_t>(k->block.off + i), static_cast<uint8_t>(0x81 + i));
    }
    uint8_t byte(uint16_t d) const { return rd8(world(), static_cast<uint16_t>(k->block.off + d)); }
    // A live ship under control at (100, 100) with frame 40.
    void live_ship() {
        ship().set(P::shield, 5);
        ship().set(P::lives, 3);
        ship().set(P::ship_frame, 40);
        ship().set(P::ship_state, 30);
        ship().set(P::barrier, 0);
        ship().set(P::orbiter, 0);
        ship().set(P::frame_counter, 0);
        ship().set(P::ship_x, 100);
        ship().set(P::ship_y, 100);
        ship().set(P::weapon_level, 1);
        ship().set(P::main_weapon, 24);
        ship().set(P::special_weapon, 26);
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 0);
        set_glide(0);
        set_input(0);
    }
    std::vector<uint16_t> voices() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_of(vfx_spy)) out.push_back(c.args[0]);
        return out;
    }
};

TEST_P(Ship, ResetPlacesTheShipAndKeepsWhatTheRecordGave) {
    if (k->reset_off == 0) GTEST_SKIP() << "stage 1 has no reset";
    pattern();
    call_ply(k->reset_off);
    EXPECT_EQ(ship().get(P::ship_x), 0);
    EXPECT_EQ(ship().get(P::ship_y), 100);
    EXPECT_EQ(ship().get(P::ship_frame), 40);
    EXPECT_EQ(ship().get(P::hit_flash), 0);
    EXPECT_EQ(ship().get(P::frame_counter), 0);
    EXPECT_EQ(ship().get(P::ship_state), 0);
    EXPECT_EQ(ship().get(P::orbiter_angle), 0);
    EXPECT_EQ(ship().get(P::bonus_draws), 0);
    for (uint16_t d : {0, 1, 2, 5, 6, 8, 9, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x18, 0x19, 0x1A, 0x1B}) {
        EXPECT_EQ(byte(d), 0x81 + d) << "byte +" << d;
    }
}

TEST_P(Ship, InitGivesAFreshShip) {
    pattern();
    ship().set(P::shield, 1206);  // a wreck's high byte goes
    set_record(0x09, 3);
    set_record(0x0A, 6);
    call_ply(k->init_off);
    EXPECT_EQ(ship().get(P::shield), 6);
    EXPECT_EQ(ship().get(P::lives), 3);
    EXPECT_EQ(ship().get(P::ship_frame), 40);
    EXPECT_EQ(ship().get(P::hit_flash), 0);
    EXPECT_EQ(ship().get(P::main_weapon), 23);
    EXPECT_EQ(ship().get(P::weapon_level), 1);
    EXPECT_EQ(ship().get(P::frame_counter), 0);
    EXPECT_EQ(ship().get(P::special_weapon), 25);
    for (uint8_t kind = 25; kind <= 29; ++kind) EXPECT_EQ(ship().get(owned_flag_of(kind)), 0);
    EXPECT_EQ(ship().get(P::barrier), 0);
    EXPECT_EQ(ship().get(P::orbiter), 0);
    EXPECT_EQ(ship().get(P::ship_state), 0);
    EXPECT_EQ(ship().get(P::orbiter_angle), 0);
    EXPECT_EQ(ship().get(P::bonus_draws), 0);
    EXPECT_EQ(byte(0x09), 0x81 + 0x09);
    for (uint16_t d = 0x18; d < 0x1C; ++d) EXPECT_EQ(byte(d), 0x81 + d);
    if (k->init_sets_position) {
        EXPECT_EQ(ship().get(P::ship_x), 0);
        EXPECT_EQ(ship().get(P::ship_y), 100);
    } else {
        EXPECT_EQ(byte(0x14), 0x81 + 0x14);
        EXPECT_EQ(byte(0x17), 0x81 + 0x17);
    }
}

struct UpdateCase {
    const char* what;
    int16_t shield;
    uint8_t state, glide, barrier, frame, counter;
    int16_t x, y;
    uint16_t input;
    int calls;
    int16_t want_x, want_y;
    uint8_t want_frame, want_state, want_glide;
    uint8_t want_lives;  // 3: no life lost
};

// Frame 40 is 30 x 20: limits x 15..305, y 10..190; the barrier's frame
// 63 is 41 x 33 (x 20.., y 16..184); the wreck's frame 68 is 31 x 23.
const UpdateCase kUpdates[] = {
    {"left beats right", 5, 30, 0, 0, 40, 0, 100, 100, INPUT_LEFT | INPUT_RIGHT, 1, 88, 100, 40, 30, 0, 3},
    {"up beats down", 5, 30, 0, 0, 40, 1, 100, 100, INPUT_UP | INPUT_DOWN, 1, 100, 91, 66, 30, 0, 3},
    {"up, even frame", 5, 30, 0, 0, 40, 0, 100, 100, INPUT_UP, 1, 100, 91, 65, 30, 0, 3},
    {"x -20 with left lands on the limit", 5, 30, 0, 0, 40, 0, -20, 100, INPUT_LEFT, 1, 15, 100, 40, 30, 0, 3},
    {"5 inside the left limit ends 7 past", 5, 30, 0, 0, 40, 0, 20, 100, INPUT_LEFT, 1, 8, 100, 40, 30, 0, 3},
    {"then on it", 5, 30, 0, 0, 40, 0, 20, 100, INPUT_LEFT, 2, 15, 100, 40, 30, 0, 3},
    {"right limit", 5, 30, 0, 0, 40, 0, 300, 100, INPUT_RIGHT, 2, 305, 100, 40, 30, 0, 3},
    {"on the bottom limit 200 - hh", 5, 30, 0, 0, 40, 0, 100, 190, INPUT_DOWN, 1, 100, 190, 61, 30, 0, 3},
    {"5 above the bottom limit", 5, 30, 0, 0, 40, 1, 100, 185, INPUT_DOWN, 1, 100, 194, 62, 30, 0, 3},
    {"top limit", 5, 30, 0, 0, 40, 0, 100, 12, INPUT_UP, 2, 100, 10, 65, 30, 0, 3},
    {"shield 1199 is live", 1199, 30, 0, 0, 40, 0, 100, 100, INPUT_LEFT, 1, 88, 100, 40, 30, 0, 3},
    {"shield 1200 is a wreck", 1200, 30, 0, 0, 68, 0, 100, 100, INPUT_LEFT | INPUT_FIRE, 1, 102, 108, 68, 30, 0, 3},
    {"wreck top on the clip bottom: no fall-out", 1206, 30, 0, 0, 68, 0, 100, 203, 0, 1, 102, 211, 68, 30, 0, 3},
    {"8 pixels later it falls out", 1206, 30, 0, 0, 68, 0, 100, 203, 0, 2, -20, 100, 40, 0, 1, 2},
    {"barrier 80h uses frame 63", 5, 30, 0, 0x80, 40, 0, -20, 100, INPUT_LEFT, 1, 20, 100, 40, 30, 0, 3},
    {"barrier bottom limit", 5, 30, 0, 0x80, 40, 0, 100, 184, INPUT_DOWN, 1, 100, 184, 61, 30, 0, 3},
    {"glide at state 29", 5, 29, 1, 0, 40, 0, 100, 100, 0, 1, 102, 100, 40, 30, 1, 3},
    {"none at 30", 5, 29, 1, 0, 40, 0, 100, 100, 0, 2, 102, 100, 40, 30, 0, 3},
    {"glide with right", 5, 0, 1, 0, 40, 0, -20, 100, INPUT_RIGHT, 1, -6, 100, 40, 1, 1, 3},
    {"no key, even", 5, 30, 0, 0, 62, 0, 100, 100, 0, 1, 100, 100, 40, 30, 0, 3},
    {"no key, odd", 5, 30, 0, 0, 62, 1, 100, 100, 0, 1, 100, 100, 41, 30, 0, 3},
};

TEST_P(Ship, UpdateSteersWithinTheLimits) {
    for (const UpdateCase& c : kUpdates) {
        SCOPED_TRACE(c.what);
        live_ship();
        set_clip(0, 320, 0, 200);
        ship().set(P::shield, c.shield);
        ship().set(P::ship_state, c.state);
        set_glide(c.glide);
        ship().set(P::barrier, c.barrier);
        ship().set(P::ship_frame, c.frame);
        ship().set(P::frame_counter, c.counter);
        ship().set(P::ship_x, c.x);
        ship().set(P::ship_y, c.y);
        set_record(0x0A, 6);
        set_record(0x09, 3);
        set_input(c.input);
        for (int i = 0; i < c.calls; ++i) {
            if (i) ship().set(P::ship_frame, c.frame);  // as the render leaves it
            call_ply(k->update_off);
        }
        EXPECT_EQ(ship().get(P::ship_x), c.want_x);
        EXPECT_EQ(ship().get(P::ship_y), c.want_y);
        EXPECT_EQ(ship().get(P::ship_frame), c.want_frame);
        EXPECT_EQ(ship().get(P::ship_state), c.want_state);
        EXPECT_EQ(glide(), c.want_glide);
        EXPECT_EQ(ship().get(P::lives), c.want_lives);
        EXPECT_EQ(main_shot(14).get(ShotSlot::state), 0) << "no shot";
    }
}

TEST_P(Ship, FireButtonsCallTheWeapons) {
    live_ship();
    ship().set(owned_flag_of(26), 1);
    set_input(INPUT_FIRE);
    call_ply(k->update_off);
    EXPECT_EQ(main_shot(14).get(ShotSlot::state), 3) << "a level 1 row shot";
    EXPECT_EQ(special_shot(7).get(ShotSlot::state), 0);

    clear_shots();
    set_input(INPUT_BUTTON2);
    call_ply(k->update_off);
    EXPECT_EQ(main_shot(14).get(ShotSlot::state), 0);
    EXPECT_EQ(special_shot(7).get(ShotSlot::state), 100);
}

TEST_P(Ship, TheSpecialButtonIsReadAgainAfterTheMainWeapon) {
    live_ship();
    ship().set(owned_flag_of(26), 1);
    set_input(INPUT_FIRE);
    qxtest::ScriptedPoll poll;
    poll.at(1, [this](CpuRegs*, uint32_t) { set_input(INPUT_FIRE | INPUT_BUTTON2); });
    rt_poll_countdown = 1;  // the first loop branch inside the main weapon polls
    call_ply(k->update_off);
    ASSERT_EQ(poll.count, 1u);
    EXPECT_EQ(poll.loop_ids[0], code_addr(w->seg, static_cast<uint16_t>(w->find_main_off + kSearchLoopAt)));
    EXPECT_EQ(main_shot(14).get(ShotSlot::state), 3);
    EXPECT_EQ(special_shot(7).get(ShotSlot::state), 100);
}

struct HitCase {
    int16_t shield;
    uint8_t state;
    int16_t want_shield;
    uint8_t want_flash, want_frame, want_state;
    bool destroyed;
};
const HitCase kHits[] = {
    {1, 30, 1206, 100, 68, 30, true},  {5, 30, 4, 100, 67, 21, false},      {11, 30, 10, 100, 67, 21, false},
    {12, 30, 1206, 100, 68, 30, true}, {1200, 30, 1206, 100, 68, 30, true}, {1201, 30, 1201, 0, 40, 30, false},
    {0, 30, 0, 0, 40, 30, false},      {-1, 30, -1, 0, 40, 30, false},      {5, 29, 5, 0, 40, 29, false},
    {5, 255, 4, 100, 67, 21, false},
};

TEST_P(Ship, HitLowersTheShieldOrDestroys) {
    for (const HitCase& c : kHits) {
        SCOPED_TRACE(testing::Message() << "shield " << c.shield << " state " << int{c.state});
        live_ship();
        spies.calls.clear();
        ship().set(P::shield, c.shield);
        ship().set(P::ship_state, c.state);
        ship().set(P::hit_flash, 0);
        ship().set(P::orbiter, 1);
        ship().set(P::barrier, 5);
        call_ply(k->hit_off);
        EXPECT_EQ(ship().get(P::shield), c.want_shield);
        EXPECT_EQ(ship().get(P::hit_flash), c.want_flash);
        EXPECT_EQ(ship().get(P::ship_frame), c.want_frame);
        EXPECT_EQ(ship().get(P::ship_state), c.want_state);
        EXPECT_EQ(ship().get(P::orbiter), c.destroyed ? 0 : 1);
        EXPECT_EQ(ship().get(P::barrier), c.destroyed ? 0 : 5);
        EXPECT_EQ(voices(), c.destroyed ? std::vector<uint16_t>{14} : std::vector<uint16_t>{});
        if (c.destroyed) {
            const auto v = calls_of(vfx_spy)[0];
            EXPECT_EQ(v.ret_off, k->vfx_from_destroy.ret);
        }
    }
}

TEST_P(Ship, DestroyActsOnTheStateAlone) {
    live_ship();
    ship().set(P::ship_state, 29);
    call_ply(k->destroy_off);
    EXPECT_EQ(ship().get(P::shield), 5);
    EXPECT_TRUE(voices().empty());

    ship().set(P::ship_state, 40);
    ship().set(P::hit_flash, 7);
    call_ply(k->destroy_off);
    EXPECT_EQ(ship().get(P::shield), 1206);
    EXPECT_EQ(ship().get(P::ship_frame), 68);
    EXPECT_EQ(ship().get(P::hit_flash), 7);
    EXPECT_EQ(ship().get(P::lives), 3);
    EXPECT_EQ(voices(), std::vector<uint16_t>{14});
}

// The runtime's shield hooks registered first at the two entries, as a
// stage start does; the game's routines run behind them.
class ShipHooks : public Ship {
protected:
    void SetUp() override {
        Ship::SetUp();
        far_reset();
        shield_hooks_register(GetParam(), static_cast<uint16_t>(dgroup - g_load_seg));
        program_rows(GetParam())->register_fn();
        qx_runner_set_rows(program_rows(GetParam()));
        vfx_spy = add_spy(k->vfx_from_destroy.to, "vfx_play");
    }
    void TearDown() override {
        qx_runner_set_rows(nullptr);
        shield_reset();
        cheat_set_infinite_shield(0);
        Ship::TearDown();
    }
};

TEST_P(ShipHooks, InfiniteShieldKeepsTheShieldAndSkipsTheKill) {
    EXPECT_EQ(far_lookup(abs_seg(k->seg), k->hit_off), &shield_hit);
    EXPECT_EQ(far_lookup(abs_seg(k->seg), k->destroy_off), &shield_kill);
    struct Case {
        int infinite;
        int16_t shield;
        int16_t want;
        uint8_t want_frame, want_state;
        bool voice;
    };
    const Case cases[] = {
        {1, 1, 1, 67, 21, false}, {1, 10, 10, 67, 21, false},
        {1, 5, 5, 67, 21, false}, {1, 12, 11, 67, 30, false},  // fatal: the kill is skipped
        {0, 5, 4, 67, 21, false}, {0, 1, 1206, 68, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "infinite " << c.infinite << " shield " << c.shield);
        cheat_set_infinite_shield(c.infinite);
        live_ship();
        spies.calls.clear();
        ship().set(P::shield, c.shield);
        call_ply(k->hit_off);
        EXPECT_EQ(ship().get(P::shield), c.want);
        EXPECT_EQ(ship().get(P::hit_flash), 100);
        EXPECT_EQ(ship().get(P::ship_frame), c.want_frame);
        EXPECT_EQ(ship().get(P::ship_state), c.want_state);
        EXPECT_EQ(voices().size(), c.voice ? 1u : 0u);
    }
}

struct LoseCase {
    const char* what;
    uint8_t lives, start_lives, level, special, continues;
    uint8_t want_lives, want_level;
    uint8_t want_owned[5];
    bool game_over;
    uint8_t want_continues;
};
const LoseCase kLosses[] = {
    {"lives 2 respawn", 2, 3, 3, 27, 5, 1, 2, {1, 1, 0, 1, 1}, false, 5},
    {"level 2", 3, 3, 2, 25, 5, 2, 1, {0, 1, 1, 1, 1}, false, 5},
    {"level 1 stays", 3, 3, 1, 29, 5, 2, 1, {1, 1, 1, 1, 0}, false, 5},
    {"record +09h 1 clears all", 3, 1, 3, 27, 5, 2, 2, {0, 0, 0, 0, 0}, false, 5},
    {"special outside 25..29 clears none", 3, 3, 3, 30, 5, 2, 2, {1, 1, 1, 1, 1}, false, 5},
    {"lives 1: game over", 1, 3, 3, 27, 2, 0, 3, {1, 1, 1, 1, 1}, true, 1},
    {"game over with no continue left", 1, 3, 3, 27, 0, 0, 3, {1, 1, 1, 1, 1}, true, 0},
    {"lives 0 on entry: game over", 0, 3, 3, 27, 2, 0, 3, {1, 1, 1, 1, 1}, true, 1},
};

TEST_P(Ship, LoseLifeRespawnsOrEndsTheGame) {
    for (const LoseCase& c : kLosses) {
        SCOPED_TRACE(c.what);
        live_ship();
        spies.calls.clear();
        record_at_save.clear();
        ship().set(P::shield, 1206);
        ship().set(P::ship_frame, 68);
        ship().set(P::hit_flash, 9);
        ship().set(P::ship_x, 200);
        ship().set(P::ship_y, 210);
        ship().set(P::lives, c.lives);
        ship().set(P::weapon_level, c.level);
        ship().set(P::special_weapon, c.special);
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 1);
        // The bytes around the flags must not change.
        wr8(world(), static_cast<uint16_t>(k->block.off + 0x0B), 0x5A);
        wr8(world(), static_cast<uint16_t>(k->block.off + 0x11), 0x5B);
        set_record(0x09, c.start_lives);
        set_record(0x0A, 6);
        set_record(0x02, c.continues);
        wr8(world(), k->phase.off, 2);
        wr8(world(), k->song.off, 8);
        set_glide(0);
        call_ply(k->lose_off);
        EXPECT_EQ(ship().get(P::lives), c.want_lives);
        EXPECT_EQ(ship().get(P::weapon_level), c.want_level);
        EXPECT_EQ(ship().get(P::special_weapon), c.special);
        for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(ship().get(P::owned_special[i]), c.want_owned[i]) << int{i};
        EXPECT_EQ(rd8(world(), static_cast<uint16_t>(k->block.off + 0x0B)), 0x5A);
        EXPECT_EQ(rd8(world(), static_cast<uint16_t>(k->block.off + 0x11)), 0x5B);
        if (c.game_over) {
            EXPECT_EQ(ship().get(P::shield), 0);
            EXPECT_EQ(phase(), 4);
            EXPECT_EQ(record(0x02), c.want_continues);
            EXPECT_EQ(song(), 3);
            // Order: the save (with phase 4 and the lowered count), then the song.
            ASSERT_EQ(spies.calls.size(), 2u);
            EXPECT_EQ(spies.calls[0].spy, save_spy);
            EXPECT_EQ(spies.calls[0].ret_off, k->save_state.ret);
            EXPECT_EQ(spies.calls[1].spy, song_spy);
            EXPECT_EQ(spies.calls[1].ret_off, k->start_song.ret);
            ASSERT_EQ(record_at_save.size(), 24u);
            EXPECT_EQ(record_at_save[2], c.want_continues);
            EXPECT_EQ(ship().get(P::ship_x), 200);
            EXPECT_EQ(ship().get(P::ship_frame), 68);
            EXPECT_EQ(glide(), 0);
        } else {
            EXPECT_EQ(ship().get(P::shield), 6);
            EXPECT_EQ(ship().get(P::ship_x), -20);
            EXPECT_EQ(ship().get(P::ship_y), 100);
            EXPECT_EQ(ship().get(P::ship_frame), 40);
            EXPECT_EQ(ship().get(P::hit_flash), 0);
            EXPECT_EQ(ship().get(P::ship_state), 0);
            EXPECT_EQ(glide(), 1);
            EXPECT_EQ(phase(), 2);
            EXPECT_TRUE(spies.calls.empty());
        }
    }
}

TEST_P(Ship, ARespawnedShipGlidesInOverThirtyFrames) {
    live_ship();
    ship().set(P::lives, 2);
    set_record(0x0A, 6);
    call_ply(k->lose_off);
    for (int i = 0; i < 30; ++i) {
        ship().set(P::ship_frame, 40);
        call_ply(k->update_off);
    }
    EXPECT_EQ(ship().get(P::ship_x), 40);
    EXPECT_EQ(ship().get(P::ship_state), 30);
}

INSTANTIATE_TEST_SUITE_P(Stages, Ship, ::testing::ValuesIn(kStages));
INSTANTIATE_TEST_SUITE_P(Stages, ShipHooks, ::testing::ValuesIn(kStages));

}  // namespace
}  // namespace shiptest
