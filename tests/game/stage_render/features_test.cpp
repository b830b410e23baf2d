// The drawing rules that only some copies of the render have: the release
// of wrecked enemies and the scaled enemy (stages 1 and 5), the silhouette
// boss (stage 1), the lower-edge sprites (stage 2) and the foreground
// objects (stage 3).
#include <gtest/gtest.h>

#include "tests/game/stage_render/render_fixture.h"

namespace rndtest {
namespace {

class Feature : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start(GetParam());
    }
};

using Release = Feature;

TEST_P(Release, AWreckAt1220IsDrawnOnceMore) {
    for (int16_t hp : {1219, 1220, 1221}) {
        SCOPED_TRACE(hp);
        fill_page(0);
        set_enemy(4, hp, 22, 60, 70);
        render();
        EXPECT_EQ(box_of(colour_a(22)).count, 48);
        EXPECT_EQ(enemy(4).get(k->enemy->frame), 23);
        EXPECT_EQ(enemy(4).get(EnemySlot::hp), hp == 1220 ? 0 : hp);
        fill_page(0);
        render();
        EXPECT_EQ(box_of(colour_a(23)).count, hp == 1220 ? 0 : 48);
    }
}

TEST_P(Release, Kind68IsScaledToASizeOfItsByteByThree) {
    struct Case {
        uint8_t size_byte;
        int side;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {30, 10}, {255, 85}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size_byte));
        fill_page(0);
        set_enemy(2, 40, 22, 40, 50, 100);
        enemy(2).set(EnemySlot::aux, 68);
        enemy(2).set(EnemySlot::state, c.size_byte);
        render();
        // By its top-left corner, never tinted.
        const Box b = box_of(colour_a(22));
        EXPECT_EQ(b.count, c.side * c.side);
        if (c.side) {
            EXPECT_EQ(b.x0, 40);
            EXPECT_EQ(b.y0, 50);
            EXPECT_EQ(b.x1, 40 + c.side - 1);
            EXPECT_EQ(b.y1, 50 + c.side - 1);
        }
        EXPECT_EQ(box_of(255).count, 0);
        EXPECT_EQ(enemy(2).get(k->enemy->frame), 23);
        EXPECT_EQ(enemy(2).get(k->enemy->hit_flash), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, Release, ::testing::Values("stg1", "stg5"));

// The other copies: 1220 stays, kind 68 is an ordinary sprite.
using NoRelease = Feature;

TEST_P(NoRelease, WrecksStayAndKind68IsASprite) {
    set_enemy(4, 1220, 22, 60, 70);
    set_enemy(5, 40, 24, 120, 70);
    enemy(5).set(EnemySlot::aux, 68);
    enemy(5).set(EnemySlot::state, 255);
    render();
    EXPECT_EQ(enemy(4).get(EnemySlot::hp), 1220);
    EXPECT_EQ(box_of(colour_a(24)).count, 48);
}

INSTANTIATE_TEST_SUITE_P(Stages, NoRelease, ::testing::Values("stg2", "stg3", "stg4"));

class Silhouette : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start("stg1");
    }
};

TEST_F(Silhouette, Mode5FillsTheShapeWithTheFlashValueItself) {
    struct Case {
        uint8_t mode, flash, want;
    };
    const Case cases[] = {{5, 0, 0}, {5, 100, 100}, {5, 7, 7}, {0, 100, 255}, {4, 0, colour_a(20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " flash " << int(c.flash));
        fill_page(0x33);
        set_boss(300, 20, 160, 60, c.flash);
        wr8(world(), k->boss.mode, c.mode);
        set_phase(2);
        render();
        EXPECT_EQ(box_of(c.want, 100, 40, 220, 80).count, 48);
        EXPECT_EQ(boss_pose(), 21);
        EXPECT_EQ(boss_flash(), 0);
    }
}

class LowerEdge : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start("stg2");
        set_clip(0, 320, 0, 180);
        for (uint8_t n : {47, 48, 49}) set_frame_a(n, 10, 4);
        set_frame_a(23, 8, 10);  // the enemy's frame after its advance: half height 5
    }
};

TEST_F(LowerEdge, OnlyWhereTheEnemyCrossesTheClipBottom) {
    struct Case {
        int16_t y;
        bool edge;
    };
    const Case cases[] = {{175, false}, {176, true}, {180, true}, {184, true}, {185, false}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        fill_page(0);
        set_enemy(0, 40, 22, 60, c.y);
        render();
        const Box b = box_of(colour_a(47));
        EXPECT_EQ(b.count, c.edge ? 40 : 0);
        if (c.edge) {
            EXPECT_EQ(b.x0, 55);
            EXPECT_EQ(b.y0, 176);  // centred on 180 - 2
        }
    }
}

TEST_F(LowerEdge, CyclesWithTheCounterAndTakesTheEnemysTint) {
    struct Case {
        uint8_t counter;
        uint8_t frame;
    };
    const Case cases[] = {{0, 47}, {1, 48}, {2, 49}, {254, 49}, {255, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.counter));
        fill_page(0);
        ship().set(P::frame_counter, c.counter);
        set_enemy(0, 40, 22, 60, 178);
        render();
        EXPECT_EQ(box_of(colour_a(c.frame)).count, 40);
    }
    fill_page(0);
    ship().set(P::frame_counter, 0);
    set_enemy(0, 40, 22, 60, 178, 100);
    render();
    EXPECT_EQ(box_of(255, 50, 170, 70, 180).count, 40 + 8) << "the edge and the enemy's row above it";
}

TEST_F(LowerEdge, BossEdgeInEveryPhaseAndWithoutHitPoints) {
    set_frame_a(30, 8, 10);
    set_boss(0, 30, 200, 178, 0);
    set_phase(1);
    ship().set(P::frame_counter, 0);  // even: the pose stays
    render();
    const Box b = box_of(colour_a(47));
    EXPECT_EQ(b.count, 40);
    EXPECT_EQ(b.x0, 195);
    EXPECT_EQ(box_of(colour_a(30)).count, 0);
    // The pose after its step decides: odd counter moves to 31 (8 x 6: no crossing at 170).
    fill_page(0);
    set_boss(0, 30, 200, 172, 0);
    ship().set(P::frame_counter, 1);
    render();
    EXPECT_EQ(boss_pose(), 31);
    EXPECT_EQ(box_of(colour_a(48)).count, 0);
}

class ForegroundObjects : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start("stg3");
    }
    void set_object(uint16_t i, int16_t x, uint16_t frame) {
        wr16(world(), static_cast<uint16_t>(k->foreground.base + 4 * i), static_cast<uint16_t>(x));
        wr16(world(), static_cast<uint16_t>(k->foreground.base + 4 * i + 2), frame);
    }
};

TEST_F(ForegroundObjects, StandOnTheLastRowOverTheBlasts) {
    set_frame_a(2, 8, 40);
    set_frame_a(3, 8, 41);
    set_object(0, 100, 2);
    set_object(1, 200, 3);
    set_object(2, 330, 4);  // right of the screen
    set_blast(0, 14, 100, 170);
    render();
    Box b = box_of(colour_a(2));
    EXPECT_EQ(b.count, 8 * 40);
    EXPECT_EQ(b.x0, 96);
    EXPECT_EQ(b.y0, 160);
    EXPECT_EQ(b.y1, 199);
    b = box_of(colour_a(3));  // 41 high: centre 180, row 200 cut
    EXPECT_EQ(b.count, 8 * 40);
    EXPECT_EQ(b.y0, 160);
    EXPECT_EQ(box_of(colour_a(4)).count, 0);
    EXPECT_EQ(box_of(colour_b(14)).count, 0) << "the blast lies under the object";
    EXPECT_EQ(rd16(world(), static_cast<uint16_t>(k->foreground.base + 2)), 2) << "no animation";
}

}  // namespace
}  // namespace rndtest
