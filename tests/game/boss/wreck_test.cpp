// A boss's hits and its destruction in every stage: the hit table, the
// stage-1 entry gate, the score's carry, the last form's gate, and the
// wreck's explosions, freeze, sinking, move and stage 1's enemy burst.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/boss/wreck_instances.h"
#include "tests/game/items/stage_fixture.h"

namespace stagetest {
namespace {

using namespace boss;

struct WreckStage {
    const char* program;
    const WreckCopy* k;
    int stage;
    int16_t pose_mid, pose_stage;  // wreck poses of form 0 and the stage boss (-1: unchanged)
    uint8_t flash;
};
std::ostream& operator<<(std::ostream& os, const WreckStage& c) { return os << c.program; }
const WreckStage kWreckStages[] = {
    {"stg1", &kWreckStg1, 1, 10, 5, 1}, {"stg2", &kWreckStg2, 2, 26, -1, 1}, {"stg3", &kWreckStg3, 3, 9, 8, 100},
    {"stg4", &kWreckStg4, 4, -1, 9, 1}, {"stg5", &kWreckStg5, 5, 22, 26, 1},
};

constexpr uint8_t kPose = 3;

class Wreck : public StageModuleTest, public ::testing::WithParamInterface<WreckStage> {
protected:
    const WreckCopy* k = nullptr;
    const BossPlace* b = nullptr;

    void SetUp() override {
        StageModuleTest::SetUp();
        k = GetParam().k;
        b = &k->boss;
        load_program(GetParam().program);
        for (auto w : {k->hit_block, k->hit_hp, k->read_block, k->hp_block, k->move_block}) point(w.off, world);
        for (const FarVar* v :
             {&k->score, &k->phase, &k->sub_phase, &k->done_flag, &k->fade_step, &k->song, &k->vulnerable}) {
            if (v->seg_word.off) point(v->seg_word.off, world);
        }
        for (const FarVar* v : {&k->sfx_hit, &k->sfx_wreck, &k->cue}) point(v->seg_word.off, dgroup);
        point(k->clip_area.seg_word.off, kClipSeg);
        point(k->clip_sink.seg_word.off, kClipSeg);
        if (k->widths.off) point(k->widths.off, world);
        poke16(kClipSeg, 0x1A, 200);
        for (const FarVar* v : {&k->sfx_hit, &k->sfx_wreck, &k->cue}) poke8(dgroup, v->off, 0xFF);
        set8(k->phase, 10);
        set_frame(kPose, 64, 48);
        set_frame(6, 64, 48);
        set8(b->pose, kPose);
        set16(b->hp, 500);
        spies.at(k->spawn.seg, k->spawn.off);
        if (k->song_start.seg) spies.at(k->song_start.seg, k->song_start.off);
        if (k->enemy_call.seg) spies.at(k->enemy_call.seg, k->enemy_call.off);
    }
    void set_frame(uint16_t n, uint16_t w, uint16_t h) {
        const auto at = static_cast<uint16_t>(k->frames + 11 * n);
        poke16(world, at, w);
        poke16(world, static_cast<uint16_t>(at + 2), h);
    }
    uint8_t get8(uint16_t off) const { return peek8(world, off); }
    int16_t get16(uint16_t off) const { return sw(peek16(world, off)); }
    void set8(uint16_t off, uint8_t v) { poke8(world, off, v); }
    void set16(uint16_t off, int16_t v) { poke16(world, off, uw(v)); }
    uint8_t get8(const FarVar& v) const { return peek8(v.off < 0x100 ? dgroup : world, v.off); }
    void set8(const FarVar& v, uint8_t x) { poke8(v.off < 0x100 ? dgroup : world, v.off, x); }
    uint32_t score() const {
        return peek16(world, k->score.off) | uint32_t{peek16(world, static_cast<uint16_t>(k->score.off + 2))} << 16;
    }
    void set_score(uint32_t v) {
        poke16(world, k->score.off, static_cast<uint16_t>(v));
        poke16(world, static_cast<uint16_t>(k->score.off + 2), static_cast<uint16_t>(v >> 16));
    }
    void hit() { run(k->seg, k->take_hit); }
    void destroy() { run(k->seg, k->destroy); }
    void set_form(uint8_t f) {
        if (GetParam().stage != 4) set8(b->form, f);
    }
    std::vector<qxtest::SpyCall> calls_to(FarAddr a) const { return StageModuleTest::calls_to(a); }
};

TEST_P(Wreck, HitThatLeavesHitPoints) {
    set_form(1);
    set_score(1000);
    set16(b->hp, 1);
    set8(b->flash, 0);
    set8(b->mode, 2);
    hit();
    EXPECT_EQ(score(), 1000u + k->hit.points);
    EXPECT_EQ(get8(b->flash), GetParam().flash);
    EXPECT_EQ(get8(k->sfx_hit), 0);
    EXPECT_EQ(get8(k->sfx_wreck), 0xFF);
    EXPECT_EQ(get8(k->cue), 0xFF);
    EXPECT_EQ(get16(b->hp), 1);
    EXPECT_EQ(get8(b->pose), kPose);
    EXPECT_EQ(get8(b->mode), 2);
    EXPECT_TRUE(spies.calls.empty());
}

// A hit finding 0 or fewer hit points starts the wreck, for the mid-stage
// boss (form 0) and the stage boss.
TEST_P(Wreck, HitThatStartsTheWreck) {
    const WreckStage& c = GetParam();
    for (const int16_t hp : {int16_t{0}, int16_t{-20}}) {
        for (const uint8_t form : {uint8_t{0}, uint8_t{1}}) {
            if (c.stage == 4 && form == 0) continue;
            SCOPED_TRACE(std::to_string(hp) + " form " + std::to_string(form));
            set_form(form);
            set16(b->hp, hp);
            set8(b->pose, kPose);
            set8(b->mode, 2);
            set8(k->cue, 0xFF);
            set8(k->sfx_wreck, 0xFF);
            set16(b->vx, 5);
            set16(b->vy, 5);
            set8(b->tick, 9);
            hit();
            EXPECT_EQ(get16(b->hp), 1210);
            EXPECT_EQ(get8(b->tick), 1);
            EXPECT_EQ(get16(b->vx), -1);
            EXPECT_EQ(get16(b->vy), 2);
            EXPECT_EQ(get8(k->sfx_wreck), 0);
            const bool stage_boss = c.stage == 4 || form != 0;
            const int16_t pose = stage_boss ? c.pose_stage : c.pose_mid;
            EXPECT_EQ(get8(b->pose), pose < 0 ? kPose : pose);
            EXPECT_EQ(get8(k->cue), stage_boss && c.stage != 5 ? 10 : 0xFF);
            EXPECT_EQ(get8(b->mode), c.stage == 2 || c.stage == 3 ? 0 : 2);
        }
    }
}

TEST_P(Wreck, ScoreCarries) {
    const bool big = GetParam().stage == 5;
    set_score(big ? 0x0003FDE8 : 0xFFFFFF9C);
    hit();
    EXPECT_EQ(score(), big ? 0x000401D0u : 0u);
}

// The explosion: y drawn first over the whole height, x over the whole
// width once low on the screen, else from a quarter width left of the
// centre; frame 20; the generator's values computed here.
TEST_P(Wreck, ExplosionSpans) {
    set_form(0);
    set16(b->hp, 1210);
    set16(b->vx, 0);
    set16(b->vy, 0);
    const auto values = rand_series(8);
    const struct {
        int16_t y;
        bool whole;
    } cases[] = {{100, false}, {191, false}, {192, true}, {-30, true}};
    // y + 48/5 above 200 gives the whole width: 192 + 9 = 201; a negative
    // sum compares as a large unsigned value.
    int n = 0;
    for (const auto& cs : cases) {
        set16(b->x, 160);
        set16(b->y, cs.y);
        set16(b->hp, 1210);
        set8(k->phase, 10);
        spies.calls.clear();
        destroy();
        const auto spawns = calls_to(k->spawn);
        ASSERT_EQ(spawns.size(), 1u);
        const int ey = cs.y - 24 + values[static_cast<size_t>(n)] % 49;
        const int ex = cs.whole ? 160 - 32 + values[static_cast<size_t>(n + 1)] % 65
                                : 160 - 16 + values[static_cast<size_t>(n + 1)] % 49;
        n += 2;
        EXPECT_EQ(sw(spawns[0].args[0]), ex) << cs.y;
        EXPECT_EQ(sw(spawns[0].args[1]), ey) << cs.y;
        EXPECT_EQ(spawns[0].args[2], 20);
        EXPECT_EQ(spawns[0].ret_off, k->spawn_ret[cs.whole ? 0 : 1]);
        EXPECT_EQ(rand_draws(), n);
    }
}

TEST_P(Wreck, ContinuePromptFreezes) {
    set16(b->hp, 1210);
    set16(b->x, 100);
    set16(b->y, 100);
    set16(b->vx, -1);
    set16(b->vy, 2);
    set8(k->phase, 4);
    destroy();
    EXPECT_EQ(get16(b->x), 100);
    EXPECT_EQ(get16(b->y), 100);
    EXPECT_EQ(rand_draws(), 0);
    EXPECT_TRUE(spies.calls.empty());
    set8(k->phase, 10);
    destroy();
    EXPECT_EQ(get16(b->x), 99);
    EXPECT_EQ(get16(b->y), 102);
}

// A top edge above the screen compares as a large unsigned value: the
// wreck has sunk at once, and the call still moves it.
TEST_P(Wreck, NegativeTopSinksAtOnceAndStillMoves) {
    const WreckStage& c = GetParam();
    for (const uint8_t form : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        if ((c.stage == 4 && form != 1) || (c.stage != 5 && form == 2)) continue;
        SCOPED_TRACE(int{form});
        set_form(form);
        set16(b->hp, 1210);
        set16(b->x, 100);
        set16(b->y, 10);
        set16(b->vx, -1);
        set16(b->vy, 2);
        set8(k->phase, 10);
        set8(k->cue, 0xFF);
        spies.calls.clear();
        destroy();
        EXPECT_EQ(get16(b->hp), 0);
        EXPECT_EQ(get16(b->x), 99);
        EXPECT_EQ(get16(b->y), 12);
        const bool song = (c.stage == 2 || c.stage == 3) ? form != 0 : c.stage == 4 || (c.stage == 5 && form == 2);
        uint8_t phase = 0;
        switch (c.stage) {
            case 1:
                phase = form ? 14 : 13;
                break;
            case 2:
            case 3:
                phase = form ? 15 : 13;
                break;
            case 4:
                phase = 15;
                break;
            default:
                phase = form == 2 ? 15 : 1;
                break;
        }
        EXPECT_EQ(get8(k->phase), phase);
        EXPECT_EQ(get8(k->cue), c.stage <= 3 && form == 0 ? 20 : 0xFF);
        const auto songs = calls_to(k->song_start);
        EXPECT_EQ(songs.size(), song && k->song_start.seg ? 1u : 0u);
        if (song && (c.stage == 2 || c.stage == 3)) {
            EXPECT_EQ(get8(k->done_flag), 1);
            EXPECT_EQ(peek16(world, k->fade_step.off), 62);
            EXPECT_EQ(get8(k->sub_phase), 2);
        }
        if (song && c.stage >= 4) {
            EXPECT_EQ(get8(k->song), 2);
            EXPECT_EQ(songs[0].ret_off, k->song_ret);
        }
    }
}

TEST_P(Wreck, NotYetSunk) {
    set_form(0);
    set16(b->hp, 1210);
    set16(b->y, 224);  // top edge 200: on the clip bottom, not below it
    destroy();
    EXPECT_EQ(get16(b->hp), 1210);
    EXPECT_EQ(get8(k->phase), 10);
}

INSTANTIATE_TEST_SUITE_P(Stages, Wreck, ::testing::ValuesIn(kWreckStages));

class WreckStg1 : public Wreck {};

TEST_P(WreckStg1, EntryModeTakesNoHit) {
    set_score(77);
    set16(b->hp, 0);
    set8(b->mode, 5);
    hit();
    EXPECT_EQ(score(), 77u);
    EXPECT_EQ(get16(b->hp), 0);
    EXPECT_EQ(get8(k->sfx_hit), 0xFF);
}

// The stage boss's wreck, its top edge between 20 rows above the clip bottom
// and the clip bottom, spawns eight enemies once, each at the wreck's y.
TEST_P(WreckStg1, EnemyBurstOnce) {
    for (const uint8_t form : {uint8_t{0}, uint8_t{1}}) {
        set_form(form);
        set16(b->hp, 1210);
        set8(b->tick, 1);
        set16(b->x, 100);
        set16(b->y, 204);  // top edge 180: not yet below 200 - 20
        set16(b->vx, -1);
        set16(b->vy, 2);
        spies.calls.clear();
        destroy();
        EXPECT_TRUE(calls_to(k->enemy_call).empty());
        destroy();  // y 206: top edge 182
        const auto burst = calls_to(k->enemy_call);
        ASSERT_EQ(burst.size(), form ? 8u : 0u);
        for (const auto& s : burst) {
            EXPECT_EQ(s.args[0], 1);
            EXPECT_EQ(s.args[1], 206);
            EXPECT_EQ(s.args[2], 8);
        }
        EXPECT_EQ(get8(b->tick), form ? 0 : 1);
        destroy();
        EXPECT_EQ(calls_to(k->enemy_call).size(), burst.size());
    }
}
INSTANTIATE_TEST_SUITE_P(Stage1, WreckStg1, ::testing::Values(kWreckStages[0]));

class WreckStg2 : public Wreck {};

TEST_P(WreckStg2, StageBossWreckTakesPoseSix) {
    set_form(1);
    set16(b->hp, 1210);
    set16(b->y, 100);
    destroy();
    EXPECT_EQ(get8(b->pose), 6);
    set_form(0);
    set8(b->pose, kPose);
    destroy();
    EXPECT_EQ(get8(b->pose), kPose);
}
INSTANTIATE_TEST_SUITE_P(Stage2, WreckStg2, ::testing::Values(kWreckStages[1]));

class WreckStg5 : public Wreck {};

// The last form takes the wreck only in sub-state 3.
TEST_P(WreckStg5, LastFormGate) {
    set_form(2);
    for (const uint8_t sub : {uint8_t{0}, uint8_t{2}, uint8_t{4}}) {
        set8(b->mode, sub);
        set16(b->hp, 0);
        set_score(0);
        hit();
        EXPECT_EQ(score(), 1000u);
        EXPECT_EQ(get8(b->flash), 1);
        EXPECT_EQ(get16(b->hp), 0);
    }
    poke8(world, k->vulnerable.off, 1);
    set8(b->mode, 3);
    hit();
    EXPECT_EQ(get16(b->hp), 1210);
    EXPECT_EQ(get8(b->pose), 14);
    EXPECT_EQ(get8(b->base_y), 100);
    EXPECT_EQ(get8(b->mode), 4);
    EXPECT_EQ(peek8(world, k->vulnerable.off), 0);
    EXPECT_EQ(get8(k->cue), 10);
    EXPECT_EQ(get8(k->sfx_wreck), 0);
    const auto cleared = calls_to(k->enemy_call);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].ret_off, 0x1469);
}
INSTANTIATE_TEST_SUITE_P(Stage5, WreckStg5, ::testing::Values(kWreckStages[4]));

}  // namespace
}  // namespace stagetest
