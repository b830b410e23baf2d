// The credits dissolve: which canvas bytes one call writes for each step,
// the clear mode, the step of 1 that returns at once, a whole dissolve in 19
// calls, the index that may not wrap on a canvas near 65,536 bytes, and the
// native runs against the step-by-step loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dos/dos_services.h"
#include "tests/game/story/story_fixture.h"
#include "tests/support/fast_path.h"

namespace storytest {
namespace {

using namespace story;

constexpr uint16_t kPicSeg = 0x3000, kPicOff = 0x0010;
constexpr uint16_t kCanvasSeg = 0x4000, kCanvasOff = 0x0020;
constexpr uint16_t kPhase = 0x0044;

uint8_t pic_byte(uint32_t i) { return static_cast<uint8_t>((i * 7 + 3) | 1); }

class Dissolve : public StoryTest {
protected:
    const DissolveCopy& k = kDissolveEpilog;
    qxtest::ScriptedPoll poll;

    void SetUp() override {
        StoryTest::SetUp();
        load_program("epilog");
        via_far(k.picture);
        via_far(k.canvas);
    }
    void place(uint16_t w, uint16_t h, uint16_t pic_seg = kPicSeg, uint16_t pic_off = kPicOff,
               uint16_t canvas_seg = kCanvasSeg, uint16_t canvas_off = kCanvasOff) {
        const uint16_t f = far_block();
        poke16(f, k.picture.off + 0, w);
        poke16(f, k.picture.off + 2, h);
        poke16(f, k.picture.off + 7, pic_off);
        poke16(f, k.picture.off + 9, pic_seg);
        poke16(f, k.canvas.off + 7, canvas_off);
        poke16(f, k.canvas.off + 9, canvas_seg);
    }
    void fill_pictures(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) ram[lin(kPicSeg, kPicOff) + i] = pic_byte(i);
        for (uint32_t i = 0; i < n + 32; ++i) ram[lin(kCanvasSeg, kCanvasOff) + i] = 0xEE;
    }
    uint8_t canvas(uint32_t i) const { return ram[lin(kCanvasSeg, kCanvasOff) + i]; }
    Outcome dissolve(uint16_t clear) { return run(k.seg, k.entry, {clear}); }
};

TEST_F(Dissolve, OneCallWritesEveryStepthByteAndLowersTheStep) {
    struct Row {
        uint16_t w, h, phase, clear;
    };
    const Row rows[] = {
        {5, 4, 20, 0}, {5, 4, 19, 0}, {7, 9, 12, 0}, {7, 9, 2, 0}, {7, 9, 2, 1}, {40, 3, 20, 1}, {13, 1, 3, 0},
    };
    for (const Row& row : rows) {
        const uint32_t n = uint32_t{row.w} * row.h;
        fill_pictures(n);
        place(row.w, row.h);
        poke16(r.DS, kPhase, row.phase);
        ASSERT_TRUE(dissolve(row.clear).returned);
        const uint16_t step = row.phase - 1;
        EXPECT_EQ(peek16(r.DS, kPhase), step);
        for (uint32_t i = 0; i < n + 32; ++i) {
            const uint8_t want = i < n && i % step == 0 ? (row.clear ? 0 : pic_byte(i)) : 0xEE;
            ASSERT_EQ(canvas(i), want) << row.w << "x" << row.h << " phase " << row.phase << " byte " << i;
        }
    }
}

TEST_F(Dissolve, AStepOfOneReturnsAtOnce) {
    fill_pictures(64);
    place(8, 8);
    poke16(r.DS, kPhase, 1);
    const uint32_t writes = g_mem_writes;
    ASSERT_TRUE(dissolve(0).returned);
    EXPECT_EQ(peek16(r.DS, kPhase), 1);
    for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(canvas(i), 0xEE);
    // Only the frame and the byte count were written (on the stack).
    EXPECT_LT(g_mem_writes - writes, 20u);
}

TEST_F(Dissolve, NineteenCallsBuildThePictureAndNineteenMoreClearIt) {
    const uint16_t w = 37, h = 11;
    const uint32_t n = uint32_t{w} * h;
    fill_pictures(n);
    place(w, h);
    for (uint32_t i = 0; i < n; ++i) ram[lin(kCanvasSeg, kCanvasOff) + i] = 0;
    poke16(r.DS, kPhase, 20);
    for (int call = 0; call < 19; ++call) ASSERT_TRUE(dissolve(0).returned);
    EXPECT_EQ(peek16(r.DS, kPhase), 1);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(canvas(i), pic_byte(i)) << i;
    dissolve(0);  // nothing more
    EXPECT_EQ(peek16(r.DS, kPhase), 1);
    poke16(r.DS, kPhase, 20);
    for (int call = 0; call < 19; ++call) ASSERT_TRUE(dissolve(1).returned);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(canvas(i), 0) << i;
    EXPECT_EQ(canvas(n), 0xEE);
}

// 6553 x 10 = 65,530 bytes at step 16: the index reaches 65,520, and one
// more step would pass FFFFh and start over below the count.
TEST_F(Dissolve, TheIndexDoesNotWrapOnANearlyFullSegment) {
    for (bool fast : {false, true}) {
        rt_fast_paths = fast;
        const uint32_t n = 65530;
        fill_pictures(0);
        for (uint32_t i = 0; i < n; ++i) {
            ram[lin(kPicSeg, 0) + i] = pic_byte(i);
            ram[lin(kCanvasSeg, 0) + i] = 0xEE;
        }
        place(6553, 10, kPicSeg, 0, kCanvasSeg, 0);
        poke16(r.DS, kPhase, 17);
        poll.at(200, [](CpuRegs*, uint32_t) {
            ADD_FAILURE() << "the dissolve does not end";
            dos_exit_hook(1);
        });
        const Outcome o = dissolve(0);
        ASSERT_TRUE(o.returned) << "fast " << fast;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(ram[lin(kCanvasSeg, 0) + i], i % 16 == 0 ? pic_byte(i) : 0xEE) << i;
        }
    }
    rt_fast_paths = true;
}

// Native runs against the step-by-step loop: sizes, steps (0 wraps to
// FFFFh), pixels and canvas anywhere (near a segment's end, in the VGA
// window, over the step word or the frame records), poll countdowns, and a
// poll that changes the step or the canvas pointer. A canvas over the step
// word can make the step 0: such a run is ended at its 300th poll, in both.
TEST_F(Dissolve, NativeRunsMatchTheStepByStepLoop) {
    std::mt19937 rng(0xD155017);
    const auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    const uint16_t ds = r.DS;
    for (int c = 0; c < 400; ++c) {
        uint16_t w = static_cast<uint16_t>(pick(0, 12) == 0 ? pick(0, 2) : pick(1, 320));
        uint16_t h = static_cast<uint16_t>(pick(0, 12) == 0 ? pick(0, 2) : pick(1, 200));
        if (pick(0, 20) == 0) {
            w = 6553;
            h = 10;
        }
        const uint16_t phase = static_cast<uint16_t>(pick(0, 15) == 0 ? pick(0, 1) : pick(2, 21));
        const uint16_t clear = static_cast<uint16_t>(pick(0, 1));
        uint16_t pseg = static_cast<uint16_t>(pick(0x3000, 0x3800)), poff = static_cast<uint16_t>(pick(0, 0xFFFF));
        uint16_t cseg = static_cast<uint16_t>(pick(0x4000, 0x4800)), coff = static_cast<uint16_t>(pick(0, 0xFFFF));
        switch (pick(0, 7)) {
            case 0:
                cseg = 0xA000;
                break;  // the VGA window
            case 1:
                cseg = ds;
                coff = static_cast<uint16_t>(kPhase - pick(0, 300));
                break;  // over the step
            case 2:
                cseg = far_block();
                coff = static_cast<uint16_t>(k.canvas.off - pick(0, 40));
                break;
            case 4:
                pseg = 0x9FF0;
                break;  // pixels running into the VGA window
            default:
                break;
        }
        const int32_t countdown = static_cast<int32_t>(pick(1, 1500));
        const uint32_t handler_poll = pick(0, 3);
        const uint16_t new_phase = static_cast<uint16_t>(pick(1, 9));
        SCOPED_TRACE(testing::Message() << "case " << c << ": " << w << "x" << h << " phase " << phase << " clear "
                                        << clear << std::hex << " pixels " << pseg << ":" << poff << " canvas " << cseg
                                        << ":" << coff << std::dec << " countdown " << countdown);
        for (uint32_t i = 0; i < 0x200; ++i) ram[lin(0x3000, 0) + i * 97 % 0x80000] = static_cast<uint8_t>(i);
        place(w, h, pseg, poff, cseg, coff);
        poke16(ds, kPhase, phase);
        rt_poll_countdown = countdown;
        const auto run_it = [&](CpuRegs&) {
            push_args({clear});
            call(k.seg, k.entry);
        };
        const auto handler = [&](CpuRegs* regs, uint32_t n, uint32_t) {
            if (n > 300) {
                // Out of a step of 0: the canvas elsewhere, a step past the end.
                wr16(far_block(), static_cast<uint16_t>(k.canvas.off + 9), 0x6000);
                wr16(regs->DS, kPhase, 0xFFFF);
            }
            if (n != handler_poll) return;
            if (handler_poll == 1) wr16(regs->DS, kPhase, new_phase);
            if (handler_poll == 2) wr16(far_block(), static_cast<uint16_t>(k.canvas.off + 7), 0x0100);
        };
        ASSERT_TRUE(qxtest::fast_matches_slow(r, run_it, handler));
    }
}

}  // namespace
}  // namespace storytest
