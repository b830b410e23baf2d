// The copies of the frame render: registered under their names at their
// addresses, their places as documented, the order and return offsets of
// their calls, and the unused entries that end the run.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/programs.h"
#include "tests/game/stage_render/render_fixture.h"
#include "tests/support/param_print.h"

namespace rndtest {
namespace {

using qxtest::PrintTo;

struct Entry {
    const char* program;
    uint16_t seg, off;
};
const Entry kEntries[] = {
    {"stg1", 0x0000, 0x0C97}, {"stg1", 0x00FF, 0x005C}, {"stg2", 0x0000, 0x0C6D}, {"stg2", 0x00FF, 0x005C},
    {"stg3", 0x0000, 0x0BB3}, {"stg3", 0x00FF, 0x016E}, {"stg4", 0x0000, 0x09D4}, {"stg4", 0x00FF, 0x005C},
    {"stg5", 0x0000, 0x0860}, {"stg5", 0x00FF, 0x005C},
};

TEST(RenderInstances, EveryCopyIsRegisteredUnderItsName) {
    for (const Entry& e : kEntries) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", e.program, e.seg, e.off);
        const ProgramRows* rows = program_rows(e.program);
        ASSERT_NE(rows, nullptr);
        int found = 0;
        for (size_t i = 0; i < rows->count; ++i) {
            const RegRow& row = rows->rows[i];
            if (row.seg == e.seg && row.off == e.off) {
                ++found;
                EXPECT_STREQ(row.name, name);
                EXPECT_NE(row.routine, nullptr);
                EXPECT_EQ(row.flags, 0u);
            }
        }
        EXPECT_EQ(found, 1) << name;
    }
}

// The documented places of each copy.
struct Places {
    const rnd::RndCopy* k;
    uint16_t entry, world, frames_a, frames_b, buffer_bytes;
    uint16_t items, items_word, eshots, eshots_word, enemies, enemies_word, pshots, pshots_word, sshots, sshots_word,
        blasts, blasts_word, player, player_word, record, record_word, tint_word;
    uint16_t boss_hp, boss_pose, boss_flash, boss_x, boss_y, phase;
    uint16_t flash_word, phase_word, hp_word, boss_word;
    uint16_t score_format, lives_format, blit_seg;
    FarAddr txt, dir, sprintf;
    uint16_t shot_size, enemy_size, blast_size;
};
// Tables counted from the first byte of slot 0 (two bytes before the shot
// and enemy records' state word).
const Places kPlaces[] = {
    {&kRndStg1,        0x0C97,           0x15B9,           0x243A, 0x3C9A, 32,     0x287C, 0x0C42, 0x0000,
     0x0C44,           0x0260,           0x0C46,           0x2692, 0x0C50, 0x0390, 0x0C52, 0x25F4, 0x0C56,
     0x284E,           0x0C54,           0x2654,           0x0C60, 0x0C48, 0x266C, 0x2671, 0x2672, 0x2677,
     0x2679,           0x3C09,           0x0C4A,           0x0C4C, 0x0C4E, 0x0C4E, 0x0C58, 0x0C62, 0x14CE,
     {0x0B78, 0x0ABC}, {0x058D, 0x26A3}, {0x10B1, 0x1FEC}, 19,     19,     19},
    {&kRndStg2,        0x0C6D,           0x16C3,           0x244E, 0x3D36, 34,     0x2918, 0x0C5C, 0x0000,
     0x0C5E,           0x0280,           0x0C60,           0x2718, 0x0C72, 0x03C0, 0x0C74, 0x2676, 0x0C76,
     0x28EA,           0x0C70,           0x26DA,           0x0C80, 0x0C62, 0x26F2, 0x26F8, 0x26F9, 0x26FE,
     0x2700,           0x3CA5,           0x0C68,           0x0C6A, 0x0C68, 0x0C68, 0x0C78, 0x0C82, 0x15D8,
     {0x0C5B, 0x0AB8}, {0x05CA, 0x2A4A}, {0x11AA, 0x20FA}, 20,     20,     20},
    {&kRndStg3,        0x0BB3,           0x15F4,           0x244E, 0x3CC8, 34,     0x28AA, 0x0C5A, 0x0000,
     0x0C5C,           0x0280,           0x0C5E,           0x26AA, 0x0C6A, 0x03C0, 0x0C6C, 0x2608, 0x0C6E,
     0x287C,           0x0C68,           0x266C,           0x0C7A, 0x0C60, 0x2684, 0x268A, 0x268B, 0x2690,
     0x2692,           0x3C37,           0x0C62,           0x0C64, 0x0C66, 0x0C66, 0x0C72, 0x0C7C, 0x1509,
     {0x0BB3, 0x0ABE}, {0x05B0, 0x2794}, {0x10EC, 0x1FEC}, 20,     20,     20},
    {&kRndStg4,        0x09D4,           0x15C0,           0x244E, 0x3C44, 34,     0x2826, 0x0CE6, 0x0000,
     0x0CE8,           0x0280,           0x0CEA,           0x2626, 0x0CF6, 0x03C0, 0x0CF8, 0x2584, 0x0CFA,
     0x27F8,           0x0CF4,           0x25E8,           0x0D04, 0x0CEC, 0x2600, 0x2606, 0x2607, 0x260C,
     0x260E,           0x3BB3,           0x0CEE,           0x0CF0, 0x0CF2, 0x0CF2, 0x0CFC, 0x0D06, 0x14D5,
     {0x0B7B, 0x0AB8}, {0x0560, 0x26B3}, {0x10B8, 0x1FEC}, 20,     20,     20},
    {&kRndStg5,        0x0860,           0x13F3,           0x141B, 0x2BE3, 32,     0x17D0, 0x0B32, 0x0000,
     0x0B34,           0x0260,           0x0B36,           0x15E6, 0x0B42, 0x03A0, 0x0B44, 0x1546, 0x0B48,
     0x17A2,           0x0B46,           0x15A6,           0x0B52, 0x0B38, 0x15D2, 0x15C3, 0x15C5, 0x15CA,
     0x15CC,           0x2B5D,           0x0B3A,           0x0B3C, 0x0B3E, 0x0B40, 0x0B4A, 0x0B54, 0x1308,
     {0x0A7D, 0x0AB4}, {0x05BB, 0x2513}, {0x0F24, 0x1F68}, 19,     20,     19},
};

TEST(RenderInstances, PlacesAsDocumented) {
    for (const Places& p : kPlaces) {
        const rnd::RndCopy& k = *p.k;
        SCOPED_TRACE(k.program);
        EXPECT_EQ(k.entry, p.entry);
        EXPECT_EQ(k.loop_id, code_addr(0x0000, p.entry));
        EXPECT_EQ(k.world, p.world);
        EXPECT_EQ(k.frames_a, p.frames_a);
        EXPECT_EQ(k.frames_b, p.frames_b);
        EXPECT_EQ(k.buffer, p.buffer_bytes);  // the buffer ends at BP
        const auto table = [](const rnd::Table& t, uint16_t start, uint16_t word, uint16_t origin) {
            EXPECT_EQ(t.base, start + origin);
            EXPECT_EQ(t.word.off, word);
        };
        table(k.items, p.items, p.items_word, 0);
        table(k.enemy_shots, p.eshots, p.eshots_word, 2);
        table(k.enemies, p.enemies, p.enemies_word, 2);
        table(k.player_shots, p.pshots, p.pshots_word, 2);
        table(k.special_shots, p.sshots, p.sshots_word, 2);
        table(k.blasts, p.blasts, p.blasts_word, 0);
        table(k.player, p.player, p.player_word, 0);
        table(k.record, p.record, p.record_word, 0);
        EXPECT_EQ(k.items.base, k.player.base + 0x2E);
        EXPECT_EQ(k.tint_word.off, p.tint_word);
        EXPECT_EQ(k.boss.hp, p.boss_hp);
        EXPECT_EQ(k.boss.pose, p.boss_pose);
        EXPECT_EQ(k.boss.flash, p.boss_flash);
        EXPECT_EQ(k.boss.x, p.boss_x);
        EXPECT_EQ(k.boss.y, p.boss_y);
        EXPECT_EQ(k.boss.phase, p.phase);
        EXPECT_EQ(k.boss.flash_read_word.off, p.flash_word);
        EXPECT_EQ(k.boss.phase_word.off, p.phase_word);
        EXPECT_EQ(k.boss.hp_word.off, p.hp_word);
        EXPECT_EQ(k.boss.block_word.off, p.boss_word);
        EXPECT_EQ(k.score_format, p.score_format);
        EXPECT_EQ(k.lives_format, p.lives_format);
        EXPECT_EQ(k.blit_seg, p.blit_seg);
        EXPECT_EQ(k.txt_draw_string.seg, p.txt.seg);
        EXPECT_EQ(k.txt_draw_string.off, p.txt.off);
        EXPECT_EQ(k.dir_to_velocity.seg, p.dir.seg);
        EXPECT_EQ(k.dir_to_velocity.off, p.dir.off);
        EXPECT_EQ(k.sprintf.seg, p.sprintf.seg);
        EXPECT_EQ(k.sprintf.off, p.sprintf.off);
        EXPECT_EQ(k.shot->size, p.shot_size);
        EXPECT_EQ(k.enemy->size, p.enemy_size);
        EXPECT_EQ(k.blast.size, p.blast_size);
    }
    EXPECT_EQ(kRndStg1.boss.mode, 0x2670);
    // Stage 2's lower edge and stage 3's foreground.
    EXPECT_EQ(kRndStg2.edge.clip_word_enemies.off, 0x0C64);
    EXPECT_EQ(kRndStg2.edge.clip_word_boss.off, 0x0C6E);
    EXPECT_EQ(kRndStg2.edge.counter_word_enemies.off, 0x0C66);
    EXPECT_EQ(kRndStg2.pose_counter_word.off, 0x0C6C);
    EXPECT_EQ(kRndStg2.edge.counter_word_boss.off, 0x0C70);
    EXPECT_EQ(kRndStg3.foreground.word.off, 0x0C70);
    EXPECT_EQ(kRndStg3.foreground.base, 0x4006);
}

// What each copy does besides the plain form.
TEST(RenderInstances, Features) {
    struct Row {
        const rnd::RndCopy* k;
        bool release, scaled, silhouette, every_frame, edge, foreground, puts;
    };
    const Row rows[] = {
        {&kRndStg1, true, true, true, true, false, false, false},
        {&kRndStg2, false, false, false, false, true, false, false},
        {&kRndStg3, false, false, false, false, false, true, true},
        {&kRndStg4, false, false, false, false, false, false, false},
        {&kRndStg5, true, true, false, true, false, false, false},
    };
    for (const Row& w : rows) {
        SCOPED_TRACE(w.k->program);
        EXPECT_EQ(w.k->release_1220, w.release);
        EXPECT_EQ(w.k->scaled_kind68, w.scaled);
        EXPECT_EQ(w.k->silhouette_mode5, w.silhouette);
        EXPECT_EQ(w.k->pose_every_frame, w.every_frame);
        EXPECT_EQ(w.k->has_lower_edge, w.edge);
        EXPECT_EQ(w.k->has_foreground, w.foreground);
        EXPECT_EQ(w.k->panel_puts, w.puts);
    }
}

// Entry offsets of the callees as the order test sees them.
constexpr uint16_t S = 0x003B, H = 0x021F, Z = 0x0AB1, T = 0x0E0F;
constexpr uint16_t X = 0xFFF1, D = 0xFFF2, F = 0xFFF3;  // text, direction, sprintf

struct Call {
    uint16_t entry, ret;
};
struct Order {
    const char* program;
    std::vector<Call> before;  // up to the ship's companions
    std::vector<Call> weapon26, weapon29;
    std::vector<Call> after;
};
const Order kOrders[] = {
    {"stg1",
     {{S, 0x0D11},
      {S, 0x0D8E},
      {S, 0x0F22},
      {Z, 0x0ECC},
      {H, 0x107F},
      {S, 0x112B},
      {S, 0x11EA},
      {S, 0x12C2},
      {S, 0x1339},
      {D, 0x138D},
      {S, 0x13D9},
      {S, 0x140D}},
     {{S, 0x147E}},
     {{S, 0x14C9}, {S, 0x14EE}},
     {{S, 0x15A4},
      {S, 0x1609},
      {S, 0x166C},
      {F, 0x1691},
      {X, 0x16AC},
      {S, 0x16E1},
      {F, 0x1704},
      {X, 0x171F},
      {T, 0x178F},
      {T, 0x1772},
      {T, 0x17CC}}},
    {"stg2",
     {{S, 0x0CE7},
      {S, 0x0D64},
      {S, 0x0E3E},
      {S, 0x0F6D},
      {S, 0x0E3E},
      {S, 0x102A},
      {S, 0x1121},
      {S, 0x119D},
      {S, 0x125C},
      {S, 0x1334},
      {S, 0x13AB},
      {D, 0x13FF},
      {S, 0x144B},
      {S, 0x147F}},
     {{S, 0x14F0}},
     {{S, 0x153B}, {S, 0x1560}},
     {{S, 0x1616},
      {S, 0x167B},
      {S, 0x16DE},
      {F, 0x1703},
      {X, 0x171E},
      {S, 0x1753},
      {F, 0x1776},
      {X, 0x1791},
      {T, 0x1801},
      {T, 0x17E4},
      {T, 0x183E}}},
    {"stg3",
     {{S, 0x0C2D},
      {S, 0x0CAA},
      {S, 0x0D84},
      {S, 0x0D84},
      {S, 0x0E97},
      {S, 0x0F5C},
      {S, 0x101B},
      {S, 0x10F3},
      {S, 0x116A},
      {D, 0x11BE},
      {S, 0x120A},
      {S, 0x123E}},
     {{S, 0x12AF}},
     {{S, 0x12FA}, {S, 0x131F}},
     {{S, 0x13D5},
      {S, 0x148D},
      {S, 0x148D},
      {S, 0x148D},
      {T, 0x14B0},
      {T, 0x1513},
      {F, 0x1538},
      {X, 0x1553},
      {S, 0x1588},
      {F, 0x15AB},
      {X, 0x15C6},
      {T, 0x1636},
      {T, 0x1619},
      {T, 0x1673}}},
    {"stg4",
     {{S, 0x0A4E},
      {S, 0x0ACB},
      {S, 0x0BA5},
      {S, 0x0BA5},
      {S, 0x0CB8},
      {S, 0x0D7D},
      {S, 0x0E3C},
      {S, 0x0F14},
      {S, 0x0F8B},
      {D, 0x0FDF},
      {S, 0x102B},
      {S, 0x105F}},
     {{S, 0x10D0}},
     {{S, 0x111B}, {S, 0x1140}},
     {{S, 0x11F6},
      {S, 0x125B},
      {S, 0x12BE},
      {F, 0x12E3},
      {X, 0x12FE},
      {S, 0x1333},
      {F, 0x1356},
      {X, 0x1371},
      {T, 0x13E1},
      {T, 0x13C4},
      {T, 0x141E}}},
    {"stg5",
     {{S, 0x08DA},
      {S, 0x0957},
      {S, 0x0AEB},
      {Z, 0x0A95},
      {S, 0x0BFE},
      {S, 0x0CAA},
      {S, 0x0D69},
      {S, 0x0E41},
      {S, 0x0EB8},
      {D, 0x0F0C},
      {S, 0x0F58},
      {S, 0x0F8C}},
     {{S, 0x0FFD}},
     {{S, 0x1048}, {S, 0x106D}},
     {{S, 0x1123},
      {S, 0x1188},
      {S, 0x11EB},
      {F, 0x1210},
      {X, 0x122B},
      {S, 0x1260},
      {F, 0x1283},
      {X, 0x129E},
      {T, 0x130E},
      {T, 0x12F1},
      {T, 0x134B}}},
};

class CallOrder : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        start(GetParam());
        for (uint16_t e : {S, H, Z, T}) {
            if (far_lookup(blitter(), e)) spy(FarAddr{k->blit_seg, e}, "blit", {});
        }
        spy(k->sprintf, "sprintf", {});
        if (k->has_lower_edge) set_clip(0, 320, 0, 180);
    }
    std::vector<Call> seen() const {
        std::vector<Call> out;
        for (const auto& c : spies.calls) {
            uint16_t e = c.off;
            if (c.seg == k->txt_draw_string.seg && c.off == k->txt_draw_string.off) e = X;
            if (c.seg == k->dir_to_velocity.seg && c.off == k->dir_to_velocity.off) e = D;
            if (c.seg == k->sprintf.seg && c.off == k->sprintf.off) e = F;
            out.push_back({e, c.ret_off});
        }
        return out;
    }
};

// Everything on screen: one object of each list (two enemies), the boss in
// phase 10, the ship with barrier, option and a weapon, a full and an empty
// shield cell and one bonus pass.
TEST_P(CallOrder, OneOfEverything) {
    const Order* order = nullptr;
    for (const Order& o : kOrders) {
        if (k->program == std::string(o.program)) order = &o;
    }
    ASSERT_NE(order, nullptr);
    for (int weapon : {26, 29}) {
        SCOPED_TRACE(weapon);
        spies.calls.clear();
        set_item(0, 30, 20, 30);
        set_shot(k->enemy_shots, 0, 11, 40, 30);
        set_enemy(0, 40, 22, 60, 178);  // stage 2: crosses the clip bottom
        set_enemy(1, 40, 22, 90, 70);
        if (k->scaled_kind68) {
            enemy(1).set(EnemySlot::aux, 68);
            enemy(1).set(EnemySlot::state, 30);
        }
        set_boss(300, 20, 160, 178);
        if (k->silhouette_mode5) wr8(world(), k->boss.mode, 5);
        set_phase(10);
        set_shot(k->player_shots, 0, 12, 60, 30);
        set_shot(k->special_shots, 0, 13, 80, 30);
        live_ship(100, 100);
        ship().set(P::shield, 1);
        ship().set(P::barrier, 3);
        ship().set(P::orbiter, 1);
        ship().set(P::special_weapon, static_cast<uint8_t>(weapon));
        ship().set(owned_flag_of(static_cast<uint8_t>(weapon)), 1);
        set_blast(0, 14, 100, 30);
        set_record8(0x0A, 2);
        ship().set(P::bonus_draws, 1);
        if (k->has_foreground) {
            for (uint16_t i = 0; i < 3; ++i) wr16(world(), static_cast<uint16_t>(k->foreground.base + 4 * i), 50);
        }
        render();
        std::vector<Call> want = order->before;
        for (const Call& c : weapon == 26 ? order->weapon26 : order->weapon29) want.push_back(c);
        for (const Call& c : order->after) want.push_back(c);
        const std::vector<Call> have = seen();
        ASSERT_EQ(have.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(have[i].entry, want[i].entry) << "call " << i;
            EXPECT_EQ(have[i].ret, want[i].ret) << "call " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, CallOrder, ::testing::ValuesIn(kStages));

class UnusedEntry : public RenderTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(UnusedEntry, EndsTheRunWithTheFaultReportNamingIt) {
    const Entry e = GetParam();
    load(e.program);
    std::jmp_buf trap;
    rt_trap = &trap;
    char name[32];
    std::snprintf(name, sizeof name, "f_%s_%04X_%04X", e.program, e.seg, e.off);
    testing::internal::CaptureStderr();
    const int status = setjmp(trap);
    if (status == 0) {
        call(e.seg, e.off);
        ADD_FAILURE() << "returned";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    rt_trap = nullptr;
    EXPECT_EQ(status, FAULT_JUMP);
    char line[80];
    std::snprintf(line, sizeof line, "recomp fault 4 (%s) at image %05X", name, code_addr(e.seg, e.off));
    EXPECT_NE(err.find(line), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Stages, UnusedEntry,
                         ::testing::Values(Entry{"stg1", 0x00FF, 0x005C}, Entry{"stg2", 0x00FF, 0x005C},
                                           Entry{"stg3", 0x00FF, 0x016E}, Entry{"stg4", 0x00FF, 0x005C},
                                           Entry{"stg5", 0x00FF, 0x005C}));

}  // namespace
}  // namespace rndtest
