// The kind-27 shell's burst of the five stage programs, through the
// dispatcher, with each program's own dir_to_velocity.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/programs.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/player_shots/player_shots.h"
#include "tests/game/timer/program_fixture.h"

namespace pshottest {
namespace {

using S = ShotSlot;

const PshotCopy* const kCopies[] = {&kPshotStg1, &kPshotStg2, &kPshotStg3, &kPshotStg4, &kPshotStg5};

class Burst : public qxtest::ProgramTest, public ::testing::WithParamInterface<const PshotCopy*> {
protected:
    const PshotCopy* k = nullptr;
    void SetUp() override {
        ProgramTest::SetUp();
        k = GetParam();
        load(k->program);
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), 0xCC);
        wr16(dgroup, k->special_word.off, world());
        for (uint16_t i = 0; i < 8; ++i) {
            for (uint16_t b = 0; b < l().size; ++b) wr8(world(), static_cast<uint16_t>(slot(i).base() + b), 0x66);
            slot(i).set(S::state, 0);
        }
    }
    uint16_t world() const { return abs_seg(k->world); }
    const S::Layout& l() const { return *k->layout; }
    RecordRef<S> slot(uint16_t i) const { return shot_at(world(), k->special_start, l(), i); }
    void shell(uint16_t i, uint8_t kind, int16_t x, int16_t y) {
        slot(i).set(S::state, 1);
        slot(i).set(S::target, 9);
        slot(i).set(l().kind, kind);
        slot(i).set(l().frame, 58);
        slot(i).set(l().x, x);
        slot(i).set(l().y, y);
    }
    void step(uint16_t i) {
        push_args({i});
        call(k->seg, k->kind27_off);
    }
    std::vector<uint8_t> table() const { return peek_bytes(world(), k->special_start, 8u * l().size); }
};

TEST_P(Burst, EightFragmentsFromTheShell) {
    shell(5, 27, 100, 80);
    shell(1, 25, 10, 10);  // a homing shot in flight
    r.SI = 0x1357;
    step(5);
    EXPECT_EQ(r.SI, 0x1357);
    for (uint16_t j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        const RecordRef<S> s = slot(j);
        EXPECT_EQ(s.get(S::state), 1000);
        EXPECT_EQ(s.get(S::target), 2 * j);
        EXPECT_EQ(s.get(l().kind), 28);
        EXPECT_EQ(s.get(l().frame), 45 + j);
        EXPECT_EQ(s.get(l().x), 100);
        EXPECT_EQ(s.get(l().y), 80);
        EXPECT_EQ(s.get(l().x100), 10000);
        EXPECT_EQ(s.get(l().y100), 8000);
        EXPECT_EQ(s.get(l().vx), kDirVelocity[2 * j].x);
        EXPECT_EQ(s.get(l().vy), kDirVelocity[2 * j].y);
        if (l().aux_is_word) {
            EXPECT_EQ(s.get(l().aux16), 0);
        } else {
            EXPECT_EQ(s.get(l().aux8), 0);
        }
    }
    EXPECT_EQ(slot(5).get(l().vx), 212);
    EXPECT_EQ(slot(5).get(l().vy), -212);
}

TEST_P(Burst, ShortRecordsKeepTheirOffsets) {
    if (l().size != 19) GTEST_SKIP() << "20-byte records";
    shell(0, 27, 7, 9);
    step(0);
    const uint16_t at = slot(3).base();
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(at + 4)), 48) << "frame";
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(at + 5)), 28) << "kind";
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(at + 6)), 0) << "aux";
    EXPECT_EQ(peek16(world(), static_cast<uint16_t>(at + 7)), 7) << "x";
    EXPECT_EQ(peek16(world(), static_cast<uint16_t>(at + 0x0B)), static_cast<uint16_t>(-212)) << "vx";
    EXPECT_EQ(peek16(world(), static_cast<uint16_t>(at + 0x11)), 900) << "y100";
    EXPECT_EQ(static_cast<uint16_t>(slot(1).base() - slot(0).base()), 19);
}

TEST_P(Burst, PositionsWrapInHundredths) {
    shell(2, 27, -5, 400);
    step(2);
    EXPECT_EQ(slot(7).get(l().x100), -500);
    EXPECT_EQ(slot(7).get(l().y100), -25536);
}

TEST_P(Burst, AnyOtherKind) {
    shell(3, 28, 50, 60);
    shell(6, 25, 1, 2);
    std::vector<uint8_t> want = table();
    step(3);
    const uint16_t at = static_cast<uint16_t>(3 * l().size);
    if (k->kind_first) {
        // It explodes: the impact frame and the countdown.
        want[at] = 0xB1;
        want[at + 1u] = 0x04;
        want[at + l().frame.off] = 20;
    } else {
        want[at] = want[at + 1u] = 0;  // freed
    }
    EXPECT_EQ(table(), want);
}

INSTANTIATE_TEST_SUITE_P(Stages, Burst, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<const PshotCopy*>& info) { return info.param->program; });

TEST(PshotInstances, EveryCopyIsRegisteredUnderItsName) {
    struct Entry {
        const PshotCopy* copy;
        uint16_t seg, off;
    };
    const Entry entries[] = {
        {&kPshotStg1, 0x058D, 0x0DBB}, {&kPshotStg2, 0x05CA, 0x0DB7}, {&kPshotStg3, 0x05B0, 0x0DB7},
        {&kPshotStg4, 0x0560, 0x0DB1}, {&kPshotStg5, 0x05BB, 0x0DAD},
    };
    struct Places {
        uint16_t world, size, word, start, to_velocity;
        bool kind_first;
    };
    const Places places[] = {
        {0x15B9, 19, 0x0D9C, 0x0392, 0x26A3, false}, {0x16C3, 20, 0x0DF4, 0x03C2, 0x2A4A, true},
        {0x15F4, 20, 0x0DDC, 0x03C2, 0x2794, true},  {0x15C0, 20, 0x0E5E, 0x03C2, 0x26B3, false},
        {0x13F3, 19, 0x0CB4, 0x03A2, 0x2513, false},
    };
    for (int n = 0; n < 5; ++n) {
        const Entry& e = entries[n];
        const PshotCopy& k = *e.copy;
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", k.program, e.seg, e.off);
        SCOPED_TRACE(name);
        EXPECT_EQ(k.seg, e.seg);
        EXPECT_EQ(k.kind27_off, e.off);
        EXPECT_EQ(k.world, places[n].world);
        EXPECT_EQ(k.layout->size, places[n].size);
        EXPECT_EQ(k.special_word.off, places[n].word);
        EXPECT_EQ(k.special_start, places[n].start);
        EXPECT_EQ(k.to_velocity_off, places[n].to_velocity);
        EXPECT_EQ(k.kind_first, places[n].kind_first);
        const ProgramRows* rows = program_rows(k.program);
        ASSERT_NE(rows, nullptr);
        int found = 0;
        for (size_t i = 0; i < rows->count; ++i) {
            if (rows->rows[i].seg == e.seg && rows->rows[i].off == e.off) {
                ++found;
                EXPECT_STREQ(rows->rows[i].name, name);
                EXPECT_NE(rows->rows[i].routine, nullptr);
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST(PshotInstances, TheUpdateCopiesAndTheirPlaces) {
    struct Row {
        const PshotCopy* k;
        uint16_t off, main_start, enemies, shot_frames, enemy_frames, phase, boss_hp, boss_frame, boss_x, boss_y;
        uint16_t counter, main_state, special_state, sfx_main, sfx_special;
        FarAddr overlap, destroyed, boss_hit;
        bool main_immune;
    };
    const Row rows[] = {
        {&kPshotStg1, 0x0F54, 0x2694, 0x0262, 0x3C9A, 0x243A, 0x3C09,      0x266C,           0x2671,           0x2677,
         0x2679,      0x285F, 0x0D8C, 0x0DAC, 0x0D9E, 0x0DB4, {0, 0x1927}, {0x0833, 0x142D}, {0x047E, 0x103B}, false},
        {&kPshotStg2, 0x0F7B, 0x271A, 0x0282, 0x3D36, 0x244E, 0x3CA5,      0x26F2,           0x26F8,           0x26FE,
         0x2700,      0x28FB, 0x0DE4, 0x0E02, 0,      0,      {0, 0x1997}, {0x08AA, 0x1BEE}, {0x04C4, 0x0FBD}, true},
        {&kPshotStg3, 0x0F7B, 0x26AC, 0x0282, 0x3CC8, 0x244E, 0x3C37,      0x2684,           0x268A,           0x2690,
         0x2692,      0x288D, 0x0DCC, 0x0DEC, 0,      0,      {0, 0x17C6}, {0x0865, 0x14A6}, {0x04C3, 0x0E22}, false},
        {&kPshotStg4, 0x0F4B, 0x2628, 0x0282, 0x3C44, 0x244E, 0x3BB3,      0x2600,           0x2606,           0x260C,
         0x260E,      0x2809, 0x0E4E, 0x0E6E, 0x0E60, 0x0E76, {0, 0x156C}, {0x0807, 0x1696}, {0x04AA, 0x0AD7}, true},
        {&kPshotStg5, 0x0F46, 0x15E8, 0x0262, 0x2BE3, 0x141B, 0x2B5D,      0x15D2, 0x15C3,           0x15CA,
         0x15CC,      0x17B3, 0x0CA4, 0x0CC6, 0x0CB6, 0x0CD2, {0, 0x1438}, {0, 0}, {0x0471, 0x1380}, false},
    };
    const auto same = [](FarAddr a, FarAddr b) { return a.seg == b.seg && a.off == b.off; };
    for (const Row& w : rows) {
        const PshotCopy& k = *w.k;
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", k.program, k.seg, w.off);
        SCOPED_TRACE(name);
        EXPECT_EQ(k.update_off, w.off);
        EXPECT_EQ(k.main_start, w.main_start);
        EXPECT_EQ(k.enemies, w.enemies);
        EXPECT_EQ(k.shot_frames, w.shot_frames);
        EXPECT_EQ(k.enemy_frames, w.enemy_frames);
        EXPECT_EQ(k.phase, w.phase);
        EXPECT_EQ(k.boss_hp, w.boss_hp);
        EXPECT_EQ(k.boss_frame, w.boss_frame);
        EXPECT_EQ(k.boss_x, w.boss_x);
        EXPECT_EQ(k.boss_y, w.boss_y);
        EXPECT_EQ(k.frame_counter, w.counter);
        EXPECT_EQ(k.main_pass.state_word.off, w.main_state);
        EXPECT_EQ(k.special_pass.state_word.off, w.special_state);
        EXPECT_EQ(k.main_pass.sfx_word.off, w.sfx_main);
        EXPECT_EQ(k.special_pass.sfx_word.off, w.sfx_special);
        EXPECT_TRUE(same(k.overlap, w.overlap));
        EXPECT_TRUE(same(k.destroyed, w.destroyed));
        EXPECT_TRUE(same(k.boss_hit, w.boss_hit));
        EXPECT_EQ(k.main_immune_mark, w.main_immune);
        const ProgramRows* prog = program_rows(k.program);
        ASSERT_NE(prog, nullptr);
        int found = 0;
        for (size_t i = 0; i < prog->count; ++i) {
            if (prog->rows[i].seg == k.seg && prog->rows[i].off == w.off) {
                ++found;
                EXPECT_STREQ(prog->rows[i].name, name);
            }
        }
        EXPECT_EQ(found, 1);
    }
    EXPECT_TRUE(kPshotStg2.piercing && kPshotStg3.piercing && !kPshotStg1.piercing && !kPshotStg4.piercing);
    EXPECT_EQ(kPshotStg3.boss_enable, 0x28D4);
    EXPECT_EQ(kPshotStg3.main_pass.enable_word.off, 0x0DE2);
    EXPECT_EQ(kPshotStg3.special_pass.enable_word.off, 0x0DF8);
    EXPECT_EQ(kPshotStg3.hit_flash, 100);
    EXPECT_EQ(kPshotStg5.boss_enable, 0x17FA);
    EXPECT_EQ(kPshotStg5.main_pass.enable_word.off, 0x0CBC);
    EXPECT_EQ(kPshotStg5.special_pass.enable_word.off, 0x0CD0);
    EXPECT_EQ(kPshotStg5.main_pass.boss_hp_word.off, 0x0CB2);
    EXPECT_EQ(kPshotStg5.special_pass.boss_hp_word.off, 0x0CCC);
    EXPECT_EQ(kPshotStg5.main_pass.boss_word.off, 0x0CBA);
    EXPECT_EQ(kPshotStg5.sfx_slot1, 0x004F);
    EXPECT_TRUE(kPshotStg5.boss_takes_enemy_hits && kPshotStg5.boss_enable_spends);
    EXPECT_EQ(kPshotStg2.special_pass.ret_destroy_spent, 0x1C1F);
    EXPECT_EQ(kPshotStg2.ret_burst_hit, 0x1B9B);
    EXPECT_EQ(kPshotStg2.main_pass.poll_slot, 0x715Eu);
    EXPECT_EQ(kPshotStg1.main_pass.poll_slot, 0x6CDBu);
    EXPECT_EQ(kPshotStg1.main_pass.poll_enemy, 0x6AE6u);
    EXPECT_EQ(kPshotStg1.special_pass.ret_enemy_test, 0x1A79);
    EXPECT_EQ(kPshotStg1.ret_shot_remove, 0x1C7D);
}

}  // namespace
}  // namespace pshottest
