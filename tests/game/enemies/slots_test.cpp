// The enemy table routines of every stage: free-slot search, clearing,
// removal and destruction.
#include <gtest/gtest.h>

#include "tests/game/enemies/enemy_fixture.h"

namespace enmtest {
namespace {

class EnemySlots : public EnemyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnemySlots, FindFreeReportsTheHighestFreeSlotAndTheCount) {
    start(GetParam());
    struct Case {
        std::vector<std::pair<uint16_t, int16_t>> free;  // slot, hp; every other slot live
        bool all_free;
        uint16_t ax;
    };
    const Case cases[] = {
        {{}, true, 0x100F},
        {{{3, 0}}, false, 0x0103},
        {{{2, 0}, {9, 0}}, false, 0x0209},
        {{{3, 0}, {9, 0}}, false, 0x0209},
        {{{6, -5}}, false, 0x0106},  // negative hp is free
        {{}, false, 0x00C8},
    };
    for (const Case& c : cases) {
        fill_slots(c.all_free ? 0 : 5);
        slot(0).set(EnemySlot::hp, c.all_free ? 0 : EnemySlot::kWreck);  // a wreck is not free
        for (auto [i, hp] : c.free) slot(i).set(EnemySlot::hp, hp);
        const std::vector<uint8_t> table = peek_bytes(world(), k->table, 16u * L().size);
        const int32_t polls = rt_poll_countdown;
        r.AX = 0x5555;
        call_off(k->find_off);
        EXPECT_EQ(r.AX, c.ax);
        EXPECT_EQ(rt_poll_countdown, polls - 16) << "one back edge per slot";
        EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), table) << "the search writes nothing";
    }
}

TEST_P(EnemySlots, ClearAndRemoveWriteHpOnly) {
    start(GetParam());
    for (uint16_t i = 0; i < 16; ++i) {
        for (uint16_t b = 0; b < L().size; ++b) {
            wr8(world(), static_cast<uint16_t>(k->table + i * L().size + b), static_cast<uint8_t>(0x40 + i + b));
        }
    }
    const std::vector<uint8_t> before = peek_bytes(world(), k->table, 16u * L().size);
    // Neighbours of the table stay too.
    wr8(world(), static_cast<uint16_t>(k->table - 1), 0x77);
    wr8(world(), static_cast<uint16_t>(k->table + 16 * L().size), 0x78);

    if (k->remove_off != 0) {
        push_args({7});
        call_off(k->remove_off);
        std::vector<uint8_t> expect = before;
        expect[7 * L().size] = expect[7 * L().size + 1] = 0;
        EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), expect);
    }

    const int32_t polls = rt_poll_countdown;
    call_off(k->clear_off);
    EXPECT_EQ(rt_poll_countdown, polls - 16);
    std::vector<uint8_t> expect = before;
    for (uint16_t i = 0; i < 16; ++i) expect[i * L().size] = expect[i * L().size + 1] = 0;
    EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), expect);
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(k->table - 1)), 0x77);
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(k->table + 16 * L().size)), 0x78);

    call_off(k->find_off);
    EXPECT_EQ(r.AX, 0x100F);
}

TEST_P(EnemySlots, LoopsPollWithTheRoutineEntry) {
    start(GetParam());
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = 3;
    call_off(k->clear_off);
    ASSERT_EQ(poll.loop_ids.size(), 1u);
    EXPECT_EQ(poll.loop_ids[0], enm::poll_id(*k, k->clear_off));
    rt_poll_countdown = 1;
    call_off(k->find_off);
    ASSERT_EQ(poll.loop_ids.size(), 2u);
    EXPECT_EQ(poll.loop_ids[1], enm::poll_id(*k, k->find_off));
}

INSTANTIATE_TEST_SUITE_P(Stages, EnemySlots, ::testing::Values("stg1", "stg2", "stg3", "stg4", "stg5"));

// --- destruction (stages 1 to 4) ---------------------------------------------------

class EnemyDestroyed : public EnemyTest, public ::testing::WithParamInterface<const char*> {
protected:
    void live(uint16_t i, int16_t hp, uint8_t type) {
        slot(i).set(EnemySlot::hp, hp);
        slot(i).set(L().type, type);
        slot(i).set(L().frame, 0x11);
        slot(i).set(L().hit_flash, 1);
        slot(i).set(L().shot_kind, 6);
        slot(i).set(L().x, 150);
        slot(i).set(L().y, 80);
        slot(i).set(L().vx, -3);
        slot(i).set(L().vy, 2);
    }
    void destroy(uint16_t i) {
        push_args({i});
        call_off(k->destroyed_off);
    }
};

TEST_P(EnemyDestroyed, MakesAWreckScoresAndDropsOnce) {
    start(GetParam());
    set_type(2, 0x0130, 20, 6, 4);
    set_score(1000);
    live(5, 3, 2);
    r.DI = 0x1234;
    destroy(5);
    EXPECT_EQ(slot(5).get(EnemySlot::hp), EnemySlot::kWreck);
    EXPECT_EQ(slot(5).get(L().hit_flash), 0);
    // Stage 3: the shot kind + 10; the others: the frame after the type's cycle.
    EXPECT_EQ(slot(5).get(L().frame), k == &kEnmStg3 ? 16 : 0x34);
    EXPECT_EQ(slot(5).get(L().y), 75);
    EXPECT_EQ(slot(5).get(L().vx), 4);
    EXPECT_EQ(slot(5).get(L().vy), 3);
    EXPECT_EQ(slot(5).get(L().x), 150);
    EXPECT_EQ(score(), 1050u);
    EXPECT_EQ(sfx(), 0);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].slot, 5);
    EXPECT_EQ(drops[0].hp, EnemySlot::kWreck) << "the item routine sees the wreck";
    EXPECT_EQ(drops[0].y, 75);
    EXPECT_EQ(drops[0].di, k->drop_di == enm::DropDi::kWorld ? world() : 0x1234);
    EXPECT_EQ(r.DI, 0x1234);

    // A second call on the wreck does nothing.
    wr8(dgroup, k->sfx.off, 0xFF);
    destroy(5);
    EXPECT_EQ(score(), 1050u);
    EXPECT_EQ(drops.size(), 1u);
    EXPECT_EQ(sfx(), 0xFF);
}

TEST_P(EnemyDestroyed, FreeSlotsStayFreeNegativeHpIsDestroyed) {
    start(GetParam());
    set_type(2, 0x0130, 20, 6, 4);
    set_score(0);
    live(4, 0, 2);
    const std::vector<uint8_t> before = peek_bytes(world(), k->table, 16u * L().size);
    destroy(4);
    EXPECT_EQ(peek_bytes(world(), k->table, 16u * L().size), before);
    EXPECT_EQ(score(), 0u);
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(sfx(), 0xFF);

    live(4, -7, 2);
    destroy(4);
    EXPECT_EQ(slot(4).get(EnemySlot::hp), EnemySlot::kWreck);
    EXPECT_EQ(score(), 50u);
    EXPECT_EQ(drops.size(), 1u);
}

TEST_P(EnemyDestroyed, ScoreCarriesIntoTheHighWord) {
    start(GetParam());
    set_type(2, 0x0130, 20, 6, 4);
    set_score(0x0003FFF0);
    live(0, 1, 2);
    destroy(0);
    EXPECT_EQ(score(), 0x00040022u);
}

TEST_P(EnemyDestroyed, SparedTypesAndTheFullTypeByte) {
    start(GetParam());
    set_type(9, 0x0040, 20, 6, 2);
    set_type(4, 0x0050, 20, 6, 2);
    set_type(5, 0x0060, 20, 6, 2);
    set_type(0x85, 0x0091, 20, 6, 3);  // row 85h, beyond the rows the spawn uses
    struct Case {
        uint8_t type;
        bool spared;
        uint8_t frame;  // when destroyed and the frame comes from the type row
    };
    const Case stage2[] = {{9, true, 0}, {4, false, 0x52}, {0x85, false, 0x94}};
    const Case stage4[] = {{4, true, 0}, {5, true, 0}, {0x85, false, 0x94}, {9, false, 0x42}};
    const Case others[] = {{9, false, 0x42}, {4, false, 0x52}, {5, false, 0x62}, {0x85, false, 0x94}};
    const Case* cases = k == &kEnmStg2 ? stage2 : k == &kEnmStg4 ? stage4 : others;
    const size_t n = k == &kEnmStg2 ? 3 : 4;
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        live(3, 10, c.type);
        destroy(3);
        if (c.spared) {
            EXPECT_EQ(slot(3).get(EnemySlot::hp), 10) << int{c.type};
            EXPECT_EQ(slot(3).get(L().frame), 0x11);
        } else {
            EXPECT_EQ(slot(3).get(EnemySlot::hp), EnemySlot::kWreck) << int{c.type};
            EXPECT_EQ(slot(3).get(L().frame), k == &kEnmStg3 ? 16 : c.frame) << int{c.type};
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, EnemyDestroyed, ::testing::Values("stg1", "stg2", "stg3", "stg4"));

}  // namespace
}  // namespace enmtest
