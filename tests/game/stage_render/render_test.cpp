// The frame render of the five stage programs on the emulated machine,
// drawing through the real blitter onto the VGA planes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/game/stage_render/render_fixture.h"

namespace rndtest {
namespace {

class Render : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start(GetParam());
    }
};

// Centre of a 8 x 6 frame at (x, y) and one of its corners.
void expect_frame_at(uint8_t colour, int x, int y, const char* what) {
    const Box b = box_of(colour);
    EXPECT_EQ(b.count, 48) << what;
    EXPECT_EQ(b.x0, x - 4) << what;
    EXPECT_EQ(b.y0, y - 3) << what;
}

TEST_P(Render, PanelOnlyWhenNothingIsThere) {
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    ship().set(P::frame_counter, 1);
    ship().set(P::hit_flash, 9);
    set_boss(0, 5, 160, 60, 77);
    page().set(DrawPage::tint, 0x55);
    render();
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);

    // The ship frame still advances, its flash and the boss flash are used up.
    EXPECT_EQ(ship().get(P::ship_frame), 41);
    EXPECT_EQ(ship().get(P::hit_flash), 0);
    EXPECT_EQ(boss_flash(), 0);
    EXPECT_EQ(boss_pose(), 6);  // odd counter: every copy advances
    EXPECT_EQ(tint(), 0);
    EXPECT_EQ(box_of(colour_b(40)).count, 0) << "no ship";

    // The panel: the weapon box, no icon for weapon 23, the counter icon.
    if (k->panel_puts) {
        const Box b = box_of(colour_b(37));
        EXPECT_EQ(b.x0, 137);
        EXPECT_EQ(b.y0, 0);
    } else {
        expect_frame_at(colour_b(37), 162, 12, "weapon box");
    }
    expect_frame_at(colour_b(17), 290, 12, "counter icon, 1 mod 3");
    EXPECT_EQ(box_of(colour_b(23)).count, 0);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) drawn += px(x, y) != 0;
    }
    EXPECT_EQ(drawn, 2 * 48);
}

TEST_P(Render, BossPoseOnEvenCounter) {
    ship().set(P::frame_counter, 2);
    set_boss(0, 5, 160, 60);
    render();
    EXPECT_EQ(boss_pose(), k->pose_every_frame ? 6 : 5);
}

TEST_P(Render, ScoreAndLivesTexts) {
    set_score(4567890);
    ship().set(P::lives, 7);
    render();
    ASSERT_EQ(texts.size(), 2u);
    char want[40];
    std::snprintf(want, sizeof want, "%07ld", 4567890L);
    EXPECT_EQ(texts[0].text, want);
    EXPECT_EQ(texts[0].x, 4);
    EXPECT_EQ(texts[0].y, 4);
    EXPECT_EQ(texts[0].colour, 255);
    std::snprintf(want, sizeof want, "%d", 7);
    EXPECT_EQ(texts[1].text, want);
    EXPECT_EQ(texts[1].x, 300);
    EXPECT_EQ(texts[1].y, 4);
    EXPECT_EQ(texts[1].colour, 255);
}

TEST_P(Render, ScoreWithAllThirtyTwoBits) {
    set_format(k->score_format, "%lu");
    set_score(0xFEDCBA98u);
    render();
    ASSERT_EQ(texts.size(), 2u);
    char want[40];
    std::snprintf(want, sizeof want, "%lu", 0xFEDCBA98ul);
    EXPECT_EQ(texts[0].text, want);
}

// Enemy flash: 0 draws the frame's own colour, 100 white, anything else the
// colour AND 44h; one frame only.
TEST_P(Render, EnemyFlashIsUsedOnce) {
    struct Case {
        uint8_t flash, want;
    };
    const uint8_t own = colour_a(22);  // 26h: the tint keeps 04h
    const Case cases[] = {{0, own}, {100, 255}, {5, static_cast<uint8_t>(own & 0x44)}, {1, 0x04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash);
        fill_page(0);
        set_enemy(3, 50, 22, 60, 70, c.flash);
        enemy(9).set(k->enemy->hit_flash, 7);  // a free slot keeps its byte
        render();
        expect_frame_at(c.want, 60, 70, "enemy");
        EXPECT_EQ(enemy(3).get(k->enemy->hit_flash), 0);
        EXPECT_EQ(enemy(3).get(k->enemy->frame), 23);
        EXPECT_EQ(enemy(9).get(k->enemy->hit_flash), 7);
        EXPECT_EQ(tint(), 0);
    }
}

TEST_P(Render, ShotsItemsAndBlastsAnimate) {
    set_item(2, 30, 20, 30);
    set_shot(k->enemy_shots, 31, 11, 40, 30);
    set_shot(k->player_shots, 22, 12, 60, 30);
    set_shot(k->special_shots, 7, 13, 80, 30);
    set_blast(4, 14, 100, 30);
    render();
    expect_frame_at(colour_b(30), 20, 30, "item");
    expect_frame_at(colour_a(11), 40, 30, "enemy shot");
    expect_frame_at(colour_b(12), 60, 30, "player shot");
    expect_frame_at(colour_b(13), 80, 30, "special shot");
    expect_frame_at(colour_b(14), 100, 30, "blast");
    EXPECT_EQ(rd8(world(), item_at(2)), 30) << "items do not animate";
    EXPECT_EQ(shot_frame(k->enemy_shots, 31), 12);
    EXPECT_EQ(shot_frame(k->player_shots, 22), 13);
    EXPECT_EQ(shot_frame(k->special_shots, 7), 14);
    EXPECT_EQ(rd8(world(), static_cast<uint16_t>(blast_at(4) + k->blast.frame)), 15);
}

TEST_P(Render, BossOnlyInItsPhasesWithHitPoints) {
    struct Case {
        uint8_t phase;
        int16_t hp;
        bool drawn;
    };
    const Case cases[] = {{10, 300, true}, {2, 300, true},   {7, 300, true},  {11, 300, true},
                          {4, 300, true},  {1, 300, false},  {3, 300, false}, {6, 300, false},
                          {9, 300, false}, {15, 300, false}, {10, 0, false},  {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << int(c.phase) << " hp " << c.hp);
        fill_page(0);
        set_boss(c.hp, 20, 160, 60, 100);
        set_phase(c.phase);
        render();
        EXPECT_EQ(box_of(255, 100, 40, 220, 80).count, c.drawn ? 48 : 0);
        EXPECT_EQ(box_of(colour_a(20)).count, 0);
        EXPECT_EQ(boss_flash(), 0);
        EXPECT_EQ(tint(), 0);
    }
}

TEST_P(Render, Barrier) {
    live_ship(100, 100);
    set_frame_b(63, 20, 16);
    set_frame_b(64, 20, 16);
    // 80h: the flash request goes, no barrier is left to draw.
    ship().set(P::barrier, 0x80);
    render();
    EXPECT_EQ(ship().get(P::barrier), 0);
    EXPECT_EQ(px(91, 93), 0);
    // 85h: drawn dark for one frame (63 on an even counter), then 05h.
    fill_page(0);
    ship().set(P::barrier, 0x85);
    ship().set(P::frame_counter, 2);
    render();
    EXPECT_EQ(ship().get(P::barrier), 5);
    EXPECT_EQ(px(91, 93), colour_b(63) & 0x44);
    // Next frame, odd counter: frame 64 in its own colour.
    fill_page(0);
    ship().set(P::frame_counter, 3);
    render();
    EXPECT_EQ(px(91, 93), colour_b(64));
    EXPECT_EQ(ship().get(P::barrier), 5);
}

// The ship's colour: white on even states below 30, else its flash byte;
// pods and attachments take the same.
TEST_P(Render, ShipColourAndItsCompanions) {
    struct Case {
        uint8_t state, flash;
        bool white;
        bool dark;
    };
    const Case cases[] = {{20, 0, true, false},   {28, 6, true, false},  {21, 0, false, false},
                          {21, 100, true, false}, {30, 0, false, false}, {30, 6, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " flash " << int(c.flash));
        fill_page(0);
        live_ship(100, 100);
        ship().set(P::ship_frame, 70);
        ship().set(P::ship_state, c.state);
        ship().set(P::hit_flash, c.flash);
        ship().set(P::orbiter, 1);
        ship().set(P::orbiter_angle, 4);  // pods at x -+38
        ship().set(P::special_weapon, 29);
        ship().set(owned_flag_of(29), 1);
        render();
        const uint8_t ship_c = c.white ? 255 : c.dark ? (colour_b(70) & 0x44) : colour_b(70);
        const uint8_t pod_c = c.white ? 255 : c.dark ? (colour_b(72) & 0x44) : colour_b(72);
        EXPECT_EQ(px(100, 100), ship_c);
        EXPECT_EQ(px(100 - 38, 100), pod_c);
        EXPECT_EQ(px(100 + 38, 100), pod_c);
        EXPECT_EQ(px(100, 130), pod_c);
        EXPECT_EQ(px(100, 70), pod_c);
        EXPECT_EQ(ship().get(P::hit_flash), 0);
        EXPECT_EQ(ship().get(P::ship_frame), 71);
        EXPECT_EQ(tint(), 0);
    }
}

TEST_P(Render, PodOffsetsFollowTheDirection) {
    for (int angle = 0; angle < 20; ++angle) {
        SCOPED_TRACE(angle);
        fill_page(0);
        dir_calls.clear();
        live_ship(160, 100);
        ship().set(P::orbiter, 1);
        ship().set(P::orbiter_angle, static_cast<uint8_t>(angle));
        render();
        const int d = angle >= 16 ? 0 : angle;
        ASSERT_EQ(dir_calls.size(), 1u);
        EXPECT_EQ(dir_calls[0][0], d);
        EXPECT_EQ(dir_calls[0][1], k->player.base + 0x18);
        EXPECT_EQ(dir_calls[0][2], world());
        EXPECT_EQ(dir_calls[0][3], k->player.base + 0x1A);
        EXPECT_EQ(dir_calls[0][4], world());
        EXPECT_EQ(dir_calls[0][5], k->ret.dir);
        const int dx = dir_x(d) >> 3, dy = dir_y(d) >> 4;  // arithmetic shifts
        EXPECT_EQ(ship().get(P::orbiter_dx), dx);
        EXPECT_EQ(ship().get(P::orbiter_dy), dy);
        EXPECT_EQ(ship().get(P::orbiter_angle), d + 1);
        EXPECT_EQ(px(160 + dx, 100 + dy), colour_b(72));
        EXPECT_EQ(px(160 - dx, 100 - dy), colour_b(72));
    }
}

// The same offsets through the stage's own direction routine.
TEST_P(Render, PodOffsetsThroughTheRealDirectionRoutine) {
    real_directions = true;
    start(GetParam());
    for (int angle : {0, 4, 8, 12, 15}) {
        SCOPED_TRACE(angle);
        live_ship(160, 100);
        ship().set(P::orbiter, 1);
        ship().set(P::orbiter_angle, static_cast<uint8_t>(angle));
        render();
        EXPECT_TRUE(dir_calls.empty());
        EXPECT_EQ(ship().get(P::orbiter_dx), dir_x(angle) >> 3);
        EXPECT_EQ(ship().get(P::orbiter_dy), dir_y(angle) >> 4);
        EXPECT_EQ(ship().get(P::orbiter_angle), angle + 1);
    }
}

TEST(RenderPods, TheDocumentedOffsets) {
    EXPECT_EQ(dir_x(12) >> 3, 37);
    EXPECT_EQ(dir_x(4) >> 3, -38);
    EXPECT_EQ(dir_y(0) >> 4, 18);
    EXPECT_EQ(dir_y(8) >> 4, -19);
}

TEST_P(Render, NoPodsWithoutTheOption) {
    live_ship(160, 100);
    ship().set(P::orbiter_angle, 16);
    render();
    EXPECT_TRUE(dir_calls.empty());
    EXPECT_EQ(ship().get(P::orbiter_angle), 16);
    EXPECT_EQ(box_of(colour_b(72)).count, 0);
}

TEST_P(Render, Weapon26BobsWithTheCounter) {
    for (uint8_t counter : {0, 1, 2, 5, 255}) {
        SCOPED_TRACE(int(counter));
        fill_page(0);
        live_ship(100, 100);
        ship().set(P::frame_counter, counter);
        ship().set(P::special_weapon, 26);
        ship().set(owned_flag_of(26), 1);
        render();
        expect_frame_at(colour_b(53), 116, 104 + counter % 3, "weapon 26");
    }
    // Not owned: nothing.
    fill_page(0);
    ship().set(owned_flag_of(26), 0);
    render();
    EXPECT_EQ(box_of(colour_b(53)).count, 0);
}

TEST_P(Render, WeaponIconOnlyWhenOwned) {
    for (uint8_t kind : {25, 27, 29}) {
        fill_page(0);
        ship().set(P::special_weapon, kind);
        ship().set(owned_flag_of(kind), 1);
        render();
        if (k->panel_puts) {
            const Box b = box_of(colour_b(kind));
            EXPECT_EQ(b.x0, 153);
            EXPECT_EQ(b.y0, 4);
        } else {
            expect_frame_at(colour_b(kind), 160, 10, "icon");
        }
        fill_page(0);
        ship().set(owned_flag_of(kind), 0);
        render();
        EXPECT_EQ(box_of(colour_b(kind)).count, 0);
    }
}

TEST_P(Render, ShieldCellsAndBonusPasses) {
    struct Case {
        int16_t shield;
        uint8_t max;
        int full, empty;
    };
    const Case cases[] = {{3, 6, 3, 3}, {8, 6, 6, 0}, {1206, 6, 0, 6}, {1199, 6, 6, 0}, {5, 0, 0, 0}, {0, 4, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shield);
        fill_page(0);
        ship().set(P::shield, c.shield);
        set_record8(0x0A, c.max);
        render();
        for (int i = 0; i < c.full + c.empty; ++i) {
            EXPECT_EQ(px(10 * i, 180), i < c.full ? colour_b(38) : colour_b(39)) << "cell " << i;
            EXPECT_EQ(px(10 * i + 7, 185), i < c.full ? colour_b(38) : colour_b(39)) << "cell " << i;
        }
        EXPECT_EQ(box_of(colour_b(38)).count, 48 * c.full);
        EXPECT_EQ(box_of(colour_b(39)).count, 48 * c.empty);
    }
    fill_page(0);
    set_record8(0x0A, 0);
    ship().set(P::bonus_draws, 3);
    render();
    const Box b = box_of(colour_b(0));
    EXPECT_EQ(b.count, 3 * 48);
    for (int x : {300, 290, 280}) EXPECT_EQ(px(x, 180), colour_b(0)) << x;
    EXPECT_EQ(b.x0, 280);
    EXPECT_EQ(b.y0, 180);
}

// Every slot of every list, every cell and every pass is one turn of a loop
// toward the host poll, which can deliver interrupts between two objects.
TEST_P(Render, EveryLoopTurnCountsTowardThePoll) {
    ship().set(P::shield, 2);
    set_record8(0x0A, 4);
    ship().set(P::bonus_draws, 2);
    qxtest::ScriptedPoll poll;
    // A shot that appears while the enemy-shot loop is under way (after
    // slot 5's turn; nothing is drawn before) is drawn in the same pass.
    poll.at(6 + 6, [this](CpuRegs*, uint32_t) { set_shot(k->enemy_shots, 7, 11, 40, 30); });
    rt_poll_interval = 1;
    rt_poll_countdown = 1;
    render();
    // The render's own turns; the blitter's loops poll with their own sites.
    const uint32_t turns = 6 + 32 + 16 + 23 + 8 + 5 + (k->has_foreground ? 3 : 0) + 4 + 2;
    uint32_t own = 0;
    for (uint32_t id : poll.loop_ids) own += id == code_addr(0x0000, k->entry);
    EXPECT_EQ(own, turns);
    EXPECT_EQ(poll.loop_ids[0], code_addr(0x0000, k->entry));
    expect_frame_at(colour_a(11), 40, 30, "enemy shot");
}

INSTANTIATE_TEST_SUITE_P(Stages, Render, ::testing::ValuesIn(kStages));

}  // namespace
}  // namespace rndtest
