// One stage program with the bonus module on the emulated machine: the real
// blitter on the VGA planes in the game's unchained mode, the real C
// runtime, and spies at the routines of the other modules (retrace wait,
// page fill, fades, palette, songs, sound effects, tick wait, chaining).
// Every data-group word of the module holds its segment; the music
// driver's playing flag lies in a segment of its own. Sprite frames are
// small solid rectangles, each entry in a colour of its own.
//
// The host poll runs at every loop edge: each poll is a timer tick that
// clears the pacing flag, ends a playing song after a few ticks, and fails
// the test when a wait never ends.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "game/bonus/bonus.h"
#include "game/player_ship/player_block.h"
#include "tests/game/timer/program_fixture.h"

namespace bonustest {

using bonus::BonusCopy;

inline const BonusCopy* const kCopies[] = {&kBonusStg1, &kBonusStg2, &kBonusStg3, &kBonusStg4};
inline const char* const kPrograms[] = {"stg1", "stg2", "stg3", "stg4"};

inline constexpr uint16_t kMusicSeg = 0x7200;  // the segment of the playing flag
inline constexpr uint16_t kPixelSeg = 0x7400;  // the frames' pixels
inline constexpr uint16_t kFrameW = 4, kFrameH = 4;
inline constexpr int kFrameCount = 40;

// The colour every pixel of entry n has.
constexpr uint8_t colour_of(int n) { return static_cast<uint8_t>(0x40 + n); }

extern std::jmp_buf g_chain_jump;

class BonusTest : public qxtest::ProgramTest, public ::testing::WithParamInterface<const char*> {
protected:
    const BonusCopy* k = nullptr;
    qxtest::Spies spies;
    int spy_retrace = -1, spy_fill = -1, spy_fade = -1, spy_palette = -1, spy_chain = -1, spy_song = -1, spy_wait = -1,
        spy_note = -1;

    uint32_t ticks = 0;             // polls in this run
    uint32_t tick_limit = 4000000;  // a run that polls longer is stuck
    uint32_t song_ticks = 3;        // a song ends this many ticks after its start
    uint32_t song_started_at = 0;
    std::vector<uint8_t> songs;                              // the song number at each start
    std::function<void(uint32_t)> on_tick;                   // extra action at each poll
    std::function<void(const qxtest::SpyCall&)> on_retrace;  // at each retrace wait
    std::function<void(const qxtest::SpyCall&)> on_wait;     // at each tick wait
    bool music = true;                                       // false: the driver is not running and songs start nothing

    void SetUp() override;
    void TearDown() override;

    uint16_t world() const { return abs_seg(k->world); }
    uint16_t blit() const { return abs_seg(k->blit); }
    DrawPageRef page_rec() const { return DrawPageRef(k->blit); }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world(), k->block); }

    uint8_t dg8(uint16_t off) const { return rd8(dgroup, off); }
    void set_dg8(uint16_t off, uint8_t v) { wr8(dgroup, off, v); }
    uint16_t input() const { return rd16(world(), k->input); }
    void set_input(uint16_t v) { wr16(world(), k->input, v); }
    uint8_t scan() const { return rd8(world(), k->last_scan); }
    void set_scan(uint8_t v) { wr8(world(), k->last_scan, v); }
    uint8_t pacing() const { return rd8(world(), static_cast<uint16_t>(k->block + kPacingFlag)); }
    uint8_t playing() const { return rd8(kMusicSeg, k->playing); }
    uint8_t record(uint16_t d) const { return rd8(world(), static_cast<uint16_t>(k->record + d)); }
    void set_record(uint16_t d, uint8_t v) { wr8(world(), static_cast<uint16_t>(k->record + d), v); }
    uint8_t owned(int s) const { return rd8(world(), static_cast<uint16_t>(k->owned + s)); }
    void set_owned(int s, uint8_t v) { wr8(world(), static_cast<uint16_t>(k->owned + s), v); }
    uint8_t left(int s) const { return dg8(static_cast<uint16_t>(k->prize_left + s)); }
    void set_left(std::vector<uint8_t> v) {
        for (int s = 0; s < bonus::kSlots; ++s) set_dg8(static_cast<uint16_t>(k->prize_left + s), v[s]);
    }
    void set_codes(std::vector<uint16_t> v) {
        for (int s = 0; s < bonus::kSlots; ++s) wr16(dgroup, static_cast<uint16_t>(k->prize_code + 2 * s), v[s]);
    }
    uint8_t border(int i) const { return rd8(world(), static_cast<uint16_t>(k->border_anim + i)); }
    void set_border(int i, uint8_t v) { wr8(world(), static_cast<uint16_t>(k->border_anim + i), v); }

    // Pixel (x, y) of the area at paragraph `area`.
    static uint8_t pixel(uint16_t area, int x, int y);
    // The page last shown by a flip (the one the draw page is not).
    uint16_t shown_page() const { return static_cast<uint16_t>(page_rec().get(DrawPage::page_seg) ^ 0x0400); }
    void fill_area(uint16_t area, uint8_t v);

    // Calls a routine of the module; true when it left through the chain.
    bool run(uint16_t off, std::initializer_list<uint16_t> args = {});

    std::vector<qxtest::SpyCall> calls_of(int spy) const;
    std::vector<uint16_t> ret_offs(int spy) const;

    static BonusTest* active_;
    static void poll_fn(CpuRegs* r, uint32_t loop_id);

private:
    int spy(FarAddr a, const char* name, std::function<void(CpuRegs*)> act = {});
    int spy_count_ = 0;
};

// The Microsoft C generator, step by step: the next value and the state.
inline uint16_t msc_rand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<uint16_t>((state >> 16) & 0x7FFF);
}

}  // namespace bonustest
