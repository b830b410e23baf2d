// The cheat key sequence, its chime and the shield top-up of the poll.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "run/cheat.h"
#include "run/game_hooks.h"
#include "host/audio.h"

namespace {

constexpr int32_t U = SDL_SCANCODE_UP, D = SDL_SCANCODE_DOWN, L = SDL_SCANCODE_LEFT, R = SDL_SCANCODE_RIGHT;
constexpr int32_t B = SDL_SCANCODE_B, A = SDL_SCANCODE_A;

const std::string kBanner =
    "\n=======================================================\n"
    " [CHEAT] Ravelo code activated: infinite shield enabled!\n"
    "=======================================================\n\n";

struct SequenceCase {
    const char* label;
    std::vector<int32_t> keys;
    int activations;
};
std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.label; }

class CheatSequence : public ::testing::TestWithParam<SequenceCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(audio_init(44100, 0), 0);
        cheat_set_infinite_shield(0);
        cheat_set_in_menu(1);
        cheat_on_key(SDL_SCANCODE_F1);  // no group: the count starts over
    }
};

TEST_P(CheatSequence, ActivatesOnlyOnTheWholeSequence) {
    const SequenceCase& c = GetParam();
    ::testing::internal::CaptureStderr();
    for (int32_t k : c.keys) cheat_on_key(k);
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < c.activations; ++i) expected += kBanner;
    EXPECT_EQ(err, expected);
    EXPECT_EQ(cheat_is_infinite_shield(), c.activations > 0 ? 1 : 0);
    AudioStats stats{};
    audio_stats(&stats);
    EXPECT_EQ(stats.voice_clips, static_cast<uint32_t>(c.activations));  // one chime each
}

INSTANTIATE_TEST_SUITE_P(
    Runner, CheatSequence,
    ::testing::Values(
        SequenceCase{"B then A", {U, U, D, D, L, R, L, R, B, A}, 1},
        SequenceCase{"A then B", {U, U, D, D, L, R, L, R, A, B}, 1},
        SequenceCase{"two B", {U, U, D, D, L, R, L, R, B, B}, 0},
        SequenceCase{"two A", {U, U, D, D, L, R, L, R, A, A}, 0},
        SequenceCase{"keypad and the other button keys",
                     {SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_4,
                      SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_LALT, SDL_SCANCODE_D},
                     1},
        SequenceCase{"C and right Ctrl", {U, U, D, D, L, R, L, R, SDL_SCANCODE_RCTRL, SDL_SCANCODE_C}, 1},
        SequenceCase{"a space in the middle", {U, U, D, D, SDL_SCANCODE_SPACE, L, R, L, R, B, A}, 0},
        SequenceCase{"after a space, from the start", {U, U, D, SDL_SCANCODE_SPACE, U, U, D, D, L, R, L, R, B, A}, 1},
        SequenceCase{"first key once too often", {U, U, U, D, D, L, R, L, R, B, A}, 1},
        SequenceCase{"false start at the buttons", {U, U, D, D, L, R, L, R, B, U, U, D, D, L, R, L, R, A, B}, 1},
        SequenceCase{"a repeat restarts inside", {U, U, D, D, U, U, D, D, L, R, L, R, B, A}, 1},
        SequenceCase{"twice", {U, U, D, D, L, R, L, R, B, A, U, U, D, D, L, R, L, R, A, B}, 2},
        SequenceCase{"out of order", {U, D, U, D, L, R, L, R, B, A}, 0},
        SequenceCase{"nine keys only", {U, U, D, D, L, R, L, R, B}, 0}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(Cheat, KeysCountOnlyWhileArmedAndTheModeStaysOn) {
    cheat_set_infinite_shield(0);
    cheat_set_in_menu(0);
    for (int32_t k : {U, U, D, D, L, R, L, R, B, A}) cheat_on_key(k);
    EXPECT_EQ(cheat_is_infinite_shield(), 0);
    cheat_set_in_menu(1);
    ::testing::internal::CaptureStderr();
    for (int32_t k : {U, U, D, D, L, R, L, R, B}) cheat_on_key(k);
    EXPECT_EQ(g_cheat_step, 9);
    EXPECT_EQ(g_first_btn, 5);
    cheat_on_key(A);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_cheat_step, 0);
    EXPECT_EQ(cheat_is_infinite_shield(), 1);
    cheat_on_key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(cheat_is_infinite_shield(), 1);
    cheat_set_infinite_shield(0);
}

TEST(Cheat, TheChimeIsFourNotesOfKnownSamples) {
    cheat_build_chime();
    std::vector<uint8_t> first(g_chime_pcm, g_chime_pcm + kChimeBytes);
    g_chime_ready = 0;
    std::memset(g_chime_pcm, 0, sizeof g_chime_pcm);
    cheat_build_chime();
    EXPECT_EQ(std::vector<uint8_t>(g_chime_pcm, g_chime_pcm + kChimeBytes), first);  // the same bytes again

    auto at = [](int from, int n) { return std::vector<uint8_t>(g_chime_pcm + from, g_chime_pcm + from + n); };
    EXPECT_EQ(at(1536, 7), (std::vector<uint8_t>{0x81, 0x80, 0x80, 0x80, 0x80, 0x7F, 0x7F}));
    EXPECT_EQ(at(1543 + 1536, 7), (std::vector<uint8_t>{0x7E, 0x7F, 0x80, 0x80, 0x81, 0x82, 0x82}));
    EXPECT_EQ(at(3086 + 1536, 7), (std::vector<uint8_t>{0x7F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7E, 0x7E}));
    EXPECT_EQ(at(4629 + 4848, 3), (std::vector<uint8_t>{0x82, 0x82, 0x82}));
    EXPECT_EQ(g_chime_pcm[0], 128);  // each note starts at silence
    EXPECT_EQ(g_chime_pcm[1543], 128);
    const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*lo, 38);
    EXPECT_LE(*hi, 218);
}

TEST(Cheat, ThePollKeepsTheShieldOnlyWhenDisarmed) {
    // The ship block of stg1 at 5000h, its DGROUP at 1000h above the load segment.
    mem_reset();
    g_shield = &g_shield_vars[0];
    g_shield_dgroup = 0x1000;
    wr16(static_cast<uint16_t>(g_load_seg + 0x1000), g_shield->ship_seg_word, 0x5000);
    int shield_calls = 0;
    static int* s_calls;
    s_calls = &shield_calls;
    cheat_shield_fn = [](CpuRegs*) { ++*s_calls; };
    CpuRegs r{};
    const struct {
        int infinite, in_menu;
        uint16_t before, after;
        int calls;
    } kCases[] = {{1, 1, 3, 3, 1}, {1, 0, 3, 9, 1}, {1, 0, 10, 10, 1}, {1, 0, 0, 0, 1}, {0, 0, 3, 3, 0}};
    for (const auto& c : kCases) {
        shield_calls = 0;
        cheat_set_infinite_shield(c.infinite);
        cheat_set_in_menu(c.in_menu);
        wr16(0x5000, g_shield->shield_off, c.before);
        cheat_poll(&r);
        EXPECT_EQ(rd16(0x5000, g_shield->shield_off), c.after);
        EXPECT_EQ(shield_calls, c.calls);
    }
    cheat_shield_fn = nullptr;
    cheat_set_infinite_shield(0);
    cheat_set_in_menu(1);
    g_shield = nullptr;
}

}  // namespace
