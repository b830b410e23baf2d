// The free-record searches and the firing routines of the five stage
// programs (19- and 20-byte shot records) on the emulated machine, through
// the dispatcher.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/player_ship/ship_fixture.h"

namespace shiptest {
namespace {

using P = PlayerBlock;
using S = ShotSlot;

class Weapons : public ShipWeaponTest, public ::testing::WithParamInterface<const char*> {
protected:
    const S::Layout* l = nullptr;
    void SetUp() override {
        ShipWeaponTest::SetUp();
        start(GetParam());
        l = w->layout;
        ship().set(P::shield, 5);
        ship().set(P::ship_x, 100);
        ship().set(P::ship_y, 50);
        ship().set(P::orbiter, 0);
        ship().set(P::weapon_level, 1);
        ship().set(P::main_weapon, 24);
        for (uint8_t kind = 25; kind <= 29; ++kind) ship().set(owned_flag_of(kind), 1);
        for (uint16_t e = 0; e < 16; ++e) set_enemy(e, 0);
        wr16(world(), 0x15D2, 0);
        wr8(dgroup, w->sfx_slot0.off, 0xFF);
    }
    uint16_t find_main() {
        call_wpn(w->find_main_off);
        return r.AX;
    }
    uint16_t find_special() {
        call_wpn(w->find_special_off);
        return r.AX;
    }
    void busy_main(std::initializer_list<int> recs, int16_t v = 1) {
        for (int i : recs) main_shot(static_cast<uint16_t>(i)).set(S::state, v);
    }
    void set_enemy(uint16_t e, int16_t v) {
        if (!w->target_boss)
            wr16(world(), static_cast<uint16_t>(w->targets + e * w->target_stride), static_cast<uint16_t>(v));
    }
    uint8_t sfx0() const { return rd8(dgroup, w->sfx_slot0.off); }
    void fire_special(uint8_t kind) {
        ship().set(P::special_weapon, kind);
        call_wpn(w->fire_special_off);
    }
};

TEST_P(Weapons, SearchReports) {
    struct Case {
        std::vector<int> busy;
        int16_t value;
        uint16_t main, special;
    };
    std::vector<int> all15, all8, but0, but39;
    for (int i = 0; i < 15; ++i) all15.push_back(i);
    for (int i = 1; i < 15; ++i) but0.push_back(i);
    for (int i = 0; i < 15; ++i) {
        if (i != 3 && i != 9) but39.push_back(i);
    }
    const Case cases[] = {
        {{}, 1, 0x0F0E, 0x0807},     {but0, 1, 0x0100, 0x0100},     {all15, 1, 0x00C8, 0x00C8},
        {but39, 1, 0x0209, 0x0103},  {all15, 1200, 0x00C8, 0x00C8}, {all15, 1201, 0x00C8, 0x00C8},
        {all15, -1, 0x00C8, 0x00C8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << ", " << c.busy.size() << " busy");
        clear_shots();
        for (int i : c.busy) {
            main_shot(static_cast<uint16_t>(i)).set(S::state, c.value);
            if (i < 8) special_shot(static_cast<uint16_t>(i)).set(S::state, c.value);
        }
        EXPECT_EQ(find_main(), c.main);
        EXPECT_EQ(find_special(), c.special);
        EXPECT_EQ(find_main(), c.main) << "a search claims nothing";
    }
}

TEST_P(Weapons, TheMainSearchIgnoresTheOptionRecords) {
    for (uint16_t i = 0; i < 15; ++i) main_shot(i).set(S::state, 1);
    for (uint16_t i = 15; i < 23; ++i) main_shot(i).set(S::state, 0);
    EXPECT_EQ(find_main(), kNoSlot);
}

TEST_P(Weapons, SearchPollsAtItsLoopBranch) {
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 1;
    find_special();
    ASSERT_GE(poll.count, 1u);
    EXPECT_EQ(poll.loop_ids[0], code_addr(w->seg, static_cast<uint16_t>(w->find_special_off + kSearchLoopAt)));
}

struct VolleyCase {
    uint8_t level, kind;
    uint16_t height;  // of frame 42
    std::vector<uint16_t> records;
    std::vector<int16_t> ys, vys;
    int16_t state;
};

TEST_P(Weapons, VolleyByLevelAndKind) {
    const VolleyCase cases[] = {
        {1, 24, 16, {14}, {51}, {0}, 3},
        {1, 23, 16, {14}, {51}, {0}, 2},
        {2, 23, 16, {14, 13}, {43, 51}, {-8, 0}, 3},
        {2, 24, 16, {14, 13}, {43, 51}, {0, 0}, 4},
        {3, 23, 16, {14, 13, 12}, {43, 51, 59}, {-5, 0, 5}, 4},
        {3, 23, 17, {14, 13, 12}, {43, 51, 59}, {-5, 0, 5}, 4},
        {3, 24, 16, {14, 13, 12}, {43, 51, 59}, {0, 0, 0}, 5},
    };
    for (const VolleyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int{c.level} << " kind " << int{c.kind} << " h " << c.height);
        clear_shots();
        wr8(dgroup, w->sfx_slot0.off, 0xFF);
        set_frame(42, 10, c.height);
        ship().set(P::weapon_level, c.level);
        ship().set(P::main_weapon, c.kind);
        call_wpn(w->fire_main_off);
        EXPECT_EQ(sfx0(), 0);
        for (size_t i = 0; i < c.records.size(); ++i) {
            const RecordRef<S> s = main_shot(c.records[i]);
            EXPECT_EQ(s.get(S::state), c.state);
            EXPECT_EQ(s.get(l->frame), c.kind == 23 ? 42 : 44);
            EXPECT_EQ(s.get(l->x), 100);
            EXPECT_EQ(s.get(l->y), c.ys[i]);
            EXPECT_EQ(s.get(l->vx), c.kind == 23 ? 20 : 24);
            EXPECT_EQ(s.get(l->vy), c.vys[i]);
        }
        EXPECT_EQ(find_main(), static_cast<uint16_t>((15 - c.records.size()) << 8 | (14 - c.records.size())));
    }
}

TEST_P(Weapons, TheVolleyNeedsFifteenMinusFourLFreeRecords) {
    struct Case {
        uint8_t level;
        int free;
        bool fires;
    };
    for (const Case c : {Case{1, 11, true}, Case{1, 10, false}, Case{2, 7, true}, Case{2, 6, false}, Case{3, 3, true},
                         Case{3, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << int{c.level} << " free " << c.free);
        clear_shots();
        wr8(dgroup, w->sfx_slot0.off, 0xFF);
        for (uint16_t i = static_cast<uint16_t>(c.free); i < 15; ++i) main_shot(i).set(S::state, 1);
        ship().set(P::weapon_level, c.level);
        call_wpn(w->fire_main_off);
        EXPECT_EQ(sfx0(), c.fires ? 0 : 0xFF);
        const int left = c.fires ? c.free - c.level : c.free;
        EXPECT_EQ(find_main() >> 8, left == 0 ? 0 : left);
    }
}

TEST_P(Weapons, OptionShotsTakeTheFirstFreeRecordOfEachGroup) {
    ship().set(P::orbiter, 1);
    ship().set(P::orbiter_dx, 10);
    ship().set(P::orbiter_dy, -5);
    for (uint16_t i = 0; i < 15; ++i) main_shot(i).set(S::state, 1);  // no volley
    call_wpn(w->fire_main_off);
    EXPECT_EQ(main_shot(15).get(S::state), 1);
    EXPECT_EQ(main_shot(15).get(l->x), 110);
    EXPECT_EQ(main_shot(15).get(l->y), 45);
    EXPECT_EQ(main_shot(15).get(l->frame), 73);
    EXPECT_EQ(main_shot(15).get(l->vx), 12);
    EXPECT_EQ(main_shot(19).get(S::state), 1);
    EXPECT_EQ(main_shot(19).get(l->x), 90);
    EXPECT_EQ(main_shot(19).get(l->y), 55);
    for (uint16_t i : {16, 17, 18, 20, 21, 22}) EXPECT_EQ(main_shot(i).get(S::state), 0) << i;
    EXPECT_EQ(sfx0(), 0xFF);

    for (uint16_t i = 15; i < 23; ++i) main_shot(i).set(S::state, 0);
    busy_main({15, 16, 19});
    call_wpn(w->fire_main_off);
    EXPECT_EQ(main_shot(17).get(S::state), 1);
    EXPECT_EQ(main_shot(20).get(S::state), 1);
    EXPECT_EQ(main_shot(18).get(S::state), 0);
    EXPECT_EQ(main_shot(21).get(S::state), 0);

    for (uint16_t i = 15; i < 23; ++i) main_shot(i).set(S::state, i < 19 ? 1 : 0);
    call_wpn(w->fire_main_off);
    EXPECT_EQ(main_shot(19).get(S::state), 1) << "only the second end fires";
}

TEST_P(Weapons, AVolleyBeyondLevelThreeEndsWhereTheTableIsFull) {
    for (uint16_t i = 2; i < 15; ++i) main_shot(i).set(S::state, 1);
    ship().set(P::weapon_level, 4);
    std::vector<uint8_t> before(0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i) before[i] = rd8(world(), static_cast<uint16_t>(i));
    call_wpn(w->fire_main_off);
    EXPECT_EQ(main_shot(1).get(S::state), 6);
    EXPECT_EQ(main_shot(0).get(S::state), 6);
    const uint16_t first = w->main.start, end = static_cast<uint16_t>(w->main.start + 2 * l->size);
    // The data group lies inside the world's 64 KiB: its sound slot moves too.
    const uint32_t sfx = dgroup * 16u + w->sfx_slot0.off - world() * 16u;
    EXPECT_EQ(sfx0(), 0);
    for (uint32_t i = 0; i < 0x10000; ++i) {
        if ((i >= first && i < end) || i == sfx) continue;
        ASSERT_EQ(rd8(world(), static_cast<uint16_t>(i)), before[i]) << "world byte " << std::hex << i;
    }
}

struct SpecialCase {
    uint8_t kind;
    std::vector<uint16_t> records;
    int16_t state, param;
    uint8_t frame;
    std::vector<int16_t> xs, ys;
    int16_t vx;
};

TEST_P(Weapons, SpecialByKind) {
    const SpecialCase cases[] = {
        {26, {7}, 100, 0, 54, {107}, {50}, 900},
        {27, {7}, 1, 1, 58, {100}, {50}, 1000},
        {28, {0}, 1000, 17, 59, {110}, {50}, 1200},
        {29, {7, 6}, 1000, 0x7777, 73, {100, 100}, {80, 20}, 1400},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind});
        clear_shots();
        for (uint16_t i = 0; i < 8; ++i) special_shot(i).set(S::target, 0x7777);
        fire_special(c.kind);
        for (size_t j = 0; j < c.records.size(); ++j) {
            const RecordRef<S> s = special_shot(c.records[j]);
            EXPECT_EQ(s.get(S::state), c.state);
            EXPECT_EQ(s.get(S::target), c.param);
            EXPECT_EQ(s.get(l->frame), c.frame);
            EXPECT_EQ(s.get(l->kind), c.kind);
            EXPECT_EQ(s.get(l->x), c.xs[j]);
            EXPECT_EQ(s.get(l->y), c.ys[j]);
            EXPECT_EQ(s.get(l->vx), c.vx);
            EXPECT_EQ(s.get(l->vy), 0);
            EXPECT_EQ(s.get(l->x100), static_cast<int16_t>(c.xs[j] * 100));
            EXPECT_EQ(s.get(l->y100), static_cast<int16_t>(c.ys[j] * 100));
        }
        EXPECT_EQ(find_special() >> 8, 8 - static_cast<int>(c.records.size()));
    }
}

TEST_P(Weapons, SpecialNeedsItsFreeRecordsAndTheOwnedFlag) {
    for (int i = 0; i < 5; ++i) fire_special(26);
    EXPECT_EQ(find_special(), 0x0403) << "records 7, 6, 5, 4 taken; four left";
    fire_special(27);
    fire_special(28);
    EXPECT_EQ(find_special(), 0x0403);
    clear_shots();
    special_shot(3).set(S::state, 1);
    fire_special(28);
    EXPECT_EQ(special_shot(0).get(S::state), 0) << "one live shot blocks kind 28";
    clear_shots();
    ship().set(owned_flag_of(29), 0);
    fire_special(29);
    EXPECT_EQ(find_special(), 0x0807);
    for (uint16_t i = 0; i < 6; ++i) special_shot(i).set(S::state, 1);
    ship().set(owned_flag_of(29), 1);
    fire_special(29);
    EXPECT_EQ(special_shot(7).get(l->y), 80);
    EXPECT_EQ(special_shot(6).get(l->y), 20);
}

TEST_P(Weapons, HomingShotsTakeTargetsInOrder) {
    if (w->target_boss) {
        struct Case {
            int16_t hp;
            std::vector<int16_t> want;
        };
        const Case cases[] = {{300, {0, 1, 2, 3, 4}},
                              {1210, {0, 1, 2, 3, 4}},
                              {1200, {100, 100, 100, 100, 100}},
                              {0, {100, 100, 100, 100, 100}},
                              {-3, {100, 100, 100, 100, 100}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.hp);
            clear_shots();
            wr16(world(), 0x15D2, static_cast<uint16_t>(c.hp));
            fire_special(25);
            for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(special_shot(i).get(S::target), c.want[i]);
        }
        return;
    }
    for (uint16_t e = 0; e < 16; ++e) set_enemy(e, e == 5 ? 1200 : (e == 7 ? -4 : 0));
    set_enemy(2, 30);
    set_enemy(9, 1201);
    set_enemy(15, 1);
    fire_special(25);
    const int16_t want[] = {2, 9, 15, 100, 100};
    const int16_t vys[] = {300, 150, 0, -150, -300};
    for (uint16_t i = 0; i < 5; ++i) {
        const RecordRef<S> s = special_shot(i);
        EXPECT_EQ(s.get(S::target), want[i]);
        EXPECT_EQ(s.get(S::state), 1);
        EXPECT_EQ(s.get(l->frame), 51);
        EXPECT_EQ(s.get(l->vx), 900);
        EXPECT_EQ(s.get(l->vy), vys[i]);
    }
    EXPECT_EQ(special_shot(5).get(S::state), 0);
}

TEST_P(Weapons, HomingShotsFillOnlyFreeRecords) {
    special_shot(1).set(S::state, 7);
    special_shot(3).set(S::state, 7);
    fire_special(25);
    EXPECT_EQ(special_shot(0).get(l->vy), 300);
    EXPECT_EQ(special_shot(2).get(l->vy), 0);
    EXPECT_EQ(special_shot(4).get(l->vy), -300);
    EXPECT_EQ(special_shot(1).get(S::state), 7);
    EXPECT_EQ(special_shot(3).get(S::state), 7);
}

TEST_P(Weapons, PositionsInHundredthsKeepSixteenBits) {
    ship().set(P::ship_x, 320);
    fire_special(27);
    EXPECT_EQ(special_shot(7).get(l->x100), 32000);
    ship().set(P::ship_x, 400);
    clear_shots();
    fire_special(27);
    EXPECT_EQ(special_shot(7).get(l->x100), -25536);
}

TEST_P(Weapons, AShotLandsAtItsStagesPlaceAndStride) {
    call_wpn(w->fire_main_off);
    const uint16_t at = static_cast<uint16_t>(
        w->main.start + 14 * (strcmp(GetParam(), "stg1") == 0 || strcmp(GetParam(), "stg5") == 0 ? 19 : 20));
    EXPECT_EQ(rd16(world(), at), 3);
    EXPECT_EQ(rd8(world(), static_cast<uint16_t>(at + (l->size == 19 ? 4 : 6))), 44);
}

INSTANTIATE_TEST_SUITE_P(Stages, Weapons, ::testing::ValuesIn(kStages));

}  // namespace
}  // namespace shiptest
