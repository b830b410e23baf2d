// The shield hooks in a synthetic stage program, and the host key hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/routine.h"
#include "run/cheat.h"
#include "run/game_hooks.h"
#include "run/runner.h"
#include "host/platform.h"
#include "host/poll.h"
#include "tests/run/runner_fixture.h"

namespace qxtest {
namespace {

// stg1's addresses (image-relative) and its ship block, placed at a free
// segment by the test program.
constexpr uint16_t kHitSeg = 0x0A8A, kHitOff = 0x0587, kKillOff = 0x052D;
constexpr uint16_t kShipSegWord = 0x0E08, kShieldOff = 0x284E;
constexpr uint16_t kShipSeg = 0x5000;

struct ShieldCase {
    int infinite;
    uint16_t shield;
    uint8_t state;
    uint16_t seen_by_hit;  // the shield word when the stage's hit routine runs
    uint16_t after;        // after the hit
};
std::ostream& operator<<(std::ostream& os, const ShieldCase& c) {
    return os << "infinite " << c.infinite << ", shield " << c.shield << ", state " << int{c.state};
}

class ShieldHooks : public RunnerTest, public ::testing::WithParamInterface<ShieldCase> {
protected:
    std::vector<uint16_t> shield_at_hit;
    int kills = 0;
    uint16_t sp_change = 0xFFFF;
    Routine lookup_hit = nullptr, lookup_kill = nullptr;

    // A stage 1 whose main sets up the ship, calls the hit routine and then
    // the destruction routine, as the game's code does (far calls through
    // the table). The stage's own ship routines behave like the game's.
    void add_stage(uint16_t shield, uint8_t state) {
        add_program("stg1", [=, this](CpuRegs* r) {
            lookup_hit = far_lookup(seg_rel(kHitSeg), kHitOff);
            lookup_kill = far_lookup(seg_rel(kHitSeg), kKillOff);
            wr16(r->DS, kShipSegWord, kShipSeg);
            wr16(kShipSeg, kShieldOff, shield);
            wr8(kShipSeg, kShieldOff + 0x12, state);
            rt_call_far(r, nullptr, kHitSeg, kHitOff, r->CS, 0x0010);
            const uint16_t sp = r->SP;
            push16(r, 0x1234);  // an argument the caller removes
            rt_call_far(r, nullptr, kHitSeg, kKillOff, r->CS, 0x0020);
            sp_change = static_cast<uint16_t>(r->SP - (sp - 2));
            r->SP = sp;
            r->AX = rd16(kShipSeg, kShieldOff);
        });
        add_row("stg1", kHitSeg, kHitOff, [this](CpuRegs*) {
            const uint16_t v = rd16(kShipSeg, kShieldOff);
            shield_at_hit.push_back(v);
            if (rd8(kShipSeg, kShieldOff + 0x12) >= 30 && v >= 1 && v <= 1200) wr16(kShipSeg, kShieldOff, v - 1);
        });
        add_row("stg1", kHitSeg, kKillOff, [this](CpuRegs*) { ++kills; });
    }
};

TEST_P(ShieldHooks, InfiniteShieldGivesTheHitsPointBackAndSkipsDestruction) {
    const ShieldCase& c = GetParam();
    add_stage(c.shield, c.state);
    cheat_set_infinite_shield(c.infinite);
    const Outcome out = run("qvx1.spr", {"k"});
    EXPECT_EQ(lookup_hit, &shield_hit);  // the hooks beat the stage's own rows
    EXPECT_EQ(lookup_kill, &shield_kill);
    ASSERT_EQ(shield_at_hit.size(), 1u);
    EXPECT_EQ(shield_at_hit[0], c.seen_by_hit);
    EXPECT_EQ(out.code, c.after);
    EXPECT_EQ(kills, c.infinite ? 0 : 1);
    EXPECT_EQ(sp_change, 0) << "the caller's stack is as after a normal return";
}

INSTANTIATE_TEST_SUITE_P(Runner, ShieldHooks,
                         ::testing::Values(ShieldCase{1, 6, 30, 7, 6},     // an accepted hit costs nothing
                                           ShieldCase{1, 10, 40, 11, 10},  // passes through 11
                                           ShieldCase{1, 6, 29, 6, 6},     // exploding or respawning: no point added
                                           ShieldCase{1, 11, 30, 11, 10},  // outside 1..10: left alone
                                           ShieldCase{1, 0, 30, 0, 0}, ShieldCase{1, 1206, 30, 1206, 1206},
                                           ShieldCase{0, 6, 30, 6, 5}));  // off: as without hooks

TEST_F(RunnerTest, OnlyStagesGetShieldHooks) {
    Routine seen = &shield_hit;
    add_program("alpha", [&](CpuRegs*) { seen = far_lookup(seg_rel(kHitSeg), kHitOff); });
    run("alpha.exe");
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(g_shield, nullptr);
}

// The select program's line entry, kbd_read_line(x, y, buffer, limit), in
// its code segment; the name entry's row for the third place.
constexpr uint16_t kReadLineSeg = 0x00FB, kReadLineOff = 0x077E;
constexpr uint16_t kThirdRowY = 96;

// Calls the line entry as the high-score screen does, its arguments pushed
// right to left and removed after it.
void read_a_line(CpuRegs* r, uint16_t y) {
    for (uint16_t w : {uint16_t{11}, r->DS, uint16_t{0x0100}, y, uint16_t{132}}) push16(r, w);
    rt_call_far(r, nullptr, kReadLineSeg, kReadLineOff, r->CS, 0x0010);
    r->SP = static_cast<uint16_t>(r->SP + 10);
}

// While the select program reads a typed line, the 16 rows of its glyphs
// from the line's y are kept clear of the notices, and no longer once it
// has read it; the next program starts with none kept clear, also where the
// program left from inside the line entry. Other programs' code at that
// address is their own.
TEST_F(RunnerTest, TheRowsOfALineBeingTypedAreKeptClearOfNotices) {
    struct Clear {
        bool kept;
        int top, bottom;
    };
    std::vector<Clear> seen;
    const auto look = [&] {
        Clear c{};
        c.kept = platform_notices_kept_clear(&c.top, &c.bottom);
        seen.push_back(c);
    };
    Routine at_entry = nullptr;
    int lines = 0;
    add_program("sel", [&](CpuRegs* r) {
        at_entry = far_lookup(seg_rel(kReadLineSeg), kReadLineOff);
        read_a_line(r, kThirdRowY);
        look();
        read_a_line(r, 40);  // the first place's row: this one leaves for the next program
    });
    add_row("sel", kReadLineSeg, kReadLineOff, [&](CpuRegs* r) {
        look();
        if (++lines == 2) call_execl(r, {"C:\\QVX\\ALPHA.EXE", "ALPHA.EXE"});
    });
    Routine alpha_at_entry = &typed_line_hook;
    add_program("alpha", [&](CpuRegs* r) {
        alpha_at_entry = far_lookup(seg_rel(kReadLineSeg), kReadLineOff);
        look();
        r->AX = 7;
    });
    EXPECT_EQ(run("sel.p2", {"k", "b"}).code, 7);
    EXPECT_EQ(at_entry, &typed_line_hook);
    EXPECT_EQ(alpha_at_entry, nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].kept) << "while the line is read";
    EXPECT_EQ(seen[0].top, 96);
    EXPECT_EQ(seen[0].bottom, 112);
    EXPECT_FALSE(seen[1].kept) << "once it was read";
    EXPECT_TRUE(seen[2].kept);
    EXPECT_EQ(seen[2].top, 40);
    EXPECT_EQ(seen[2].bottom, 56);
    EXPECT_FALSE(seen[3].kept) << "the next program";
}

std::vector<int32_t> g_audio_pauses;

TEST_F(RunnerTest, APauseTakenWhileAStageFadesOutEndsWhenTheNextProgramStarts) {
    g_audio_pauses.clear();
    platform_set_audio(HostAudio{nullptr, nullptr, [](int32_t on) { g_audio_pauses.push_back(on); }, nullptr});
    platform_set_key_hook(host_key);
    int32_t paused_at_start = -1;
    uint64_t polls = 0;
    add_program("stg1", [&](CpuRegs* r) {
        // The stage ends; while it fades out, the window's events are drained
        // and a P among them reaches the key hook (as in a window).
        g_o.headless = 0;
        key_event(19, 1);
        key_event(19, 0);
        g_o.headless = 1;
        EXPECT_EQ(g_paused, 1);
        call_execl(r, {"C:\\QVX\\SEL.P2", "SEL.P2", "k", "a"});
    });
    add_program("sel", [&](CpuRegs* r) {
        paused_at_start = g_paused;
        g_paused = 0;  // (so that a failure cannot hang the poll below)
        polls = g_st.polls;
        rt_poll_slow(r, 1);
        polls = g_st.polls - polls;
        r->AX = 9;
    });
    EXPECT_EQ(run("qvx1.spr", {"k"}).code, 9);
    EXPECT_EQ(paused_at_start, 0);
    EXPECT_EQ(polls, 1u);                                     // the next program's first poll comes back
    EXPECT_EQ(g_audio_pauses, (std::vector<int32_t>{1, 0}));  // the audio plays again
    platform_set_audio(HostAudio{});
    platform_set_key_hook(nullptr);
}

struct KeyCase {
    const char* running;
    int32_t scancode;
    int used;
    int pauses;
    uint8_t skip;
};
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.running << ", key " << c.scancode; }

class HostKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HostKey, TakesOnlyPauseInStagesAndSkipInTheIntro) {
    const KeyCase& c = GetParam();
    g_o.headless = 0;  // a window's pause
    g_paused = 0;
    g_skip_pending = 0;
    std::snprintf(g_cur, sizeof g_cur, "%s", c.running);
    EXPECT_EQ(host_key(c.scancode), c.used);
    EXPECT_EQ(g_paused, c.pauses);
    EXPECT_EQ(g_skip_pending, c.skip);
    g_paused = 0;
    g_skip_pending = 0;
    g_cur[0] = '\0';
}

INSTANTIATE_TEST_SUITE_P(Runner, HostKey,
                         ::testing::Values(KeyCase{"stg3", 19, 1, 1, 0}, KeyCase{"prolog", 19, 0, 0, 0},
                                           KeyCase{"sel", 19, 0, 0, 0}, KeyCase{"prolog", 41, 1, 0, 1},
                                           KeyCase{"prolog", 44, 1, 0, 1}, KeyCase{"stg1", 41, 0, 0, 0},
                                           KeyCase{"stg1", 44, 0, 0, 0}, KeyCase{"prolog", 40, 0, 0, 0},
                                           KeyCase{"epilog", 41, 0, 0, 0}));

}  // namespace
}  // namespace qxtest
