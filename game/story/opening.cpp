// The intro's opening: 42 frames of pictures 1 to 38 on colour 15 while
// song 15 plays, the last frame until the song has ended, then picture 59
// on colour 255 for a timed wait.
#include "core/arith.h"
#include "core/programs/runtime.h"
#include "game/story/instances.h"
#include "game/story/steps.h"

namespace story {

namespace {

constexpr uint16_t kX = 8, kY = 10;  // frame words: the corner that centres picture 12
constexpr FarAddr kFmemset = addr::prolog::crt::fmemset;
constexpr uint16_t kFlags = 0x0008;

}  // namespace

void story_intro_opening(CpuRegs* r, const StepsCopy& k) {
    CFrame f(r, 10, {Saved::SI, Saved::DI});
    const Steps s(r, k, f);
    const uint16_t far_seg = seg_rel(k.far_para);
    const auto set_flags = [&](uint16_t first, uint16_t count, uint16_t ret) {
        s.call(kFmemset, ret, {static_cast<uint16_t>(kFlags + first), far_seg, 1, count});
    };
    // One frame from scratch: the fill, the picture, the flip, the tick.
    const auto frames = [&](uint16_t from, uint16_t to, bool by_corner, uint16_t ret_fill, uint16_t ret_blit,
                            uint16_t ret_flip) {
        for (r->SI = from; r->SI <= to; ++r->SI) {
            loop_poll(r, k.loop_id);
            s.fill(15, ret_fill);
            if (by_corner) {
                s.picture_at(k.image_transparent, f.local(kX), f.local(kY), r->SI, ret_blit);
            } else {
                s.picture_at(k.sprite, 160, 100, r->SI, ret_blit);
            }
            s.flip(ret_flip);
            s.pace_tick();
        }
    };

    const FarPlace pe12 = far_via(0x1316, 0);
    f.set_local(kX, static_cast<uint16_t>(sub_w(321, s.picture_word(pe12, 12, 0)) / 2));
    f.set_local(kY, static_cast<uint16_t>(sub_w(201, s.picture_word(pe12, 12, 2)) / 2));
    s.free_buffers(0x19F5);
    s.palette(0, 0x19FE);
    set_flags(1, 38, 0x1A16);
    s.load_pictures(0x1A1E);
    s.start_music(15, far_via(0x126E, 0x1360 + 15), far_via(0x12C6, 0x26BC), 0x1A2D, 0x1A3C);
    s.fill(15, 0x1A45);
    s.fade_in(0x1A51);
    frames(1, 24, false, 0x1A63, 0x1A82, 0x1A8A);
    frames(8, 12, false, 0x1ABA, 0x1AD9, 0x1AE1);
    frames(26, 38, true, 0x1B11, 0x1B2E, 0x1B36);
    s.fill(15, 0x1B60);
    s.picture_at(k.sprite, 160, 100, 12, 0x1B78);
    s.picture_at(k.sprite, 162, 115, 25, 0x1B90);
    s.flip(0x1B98);
    s.wait_music_end(far_via(0x12FC, 0x0A78));
    s.fade_out(0x1BB7);
    s.free_buffers(0x1BBF);
    set_flags(59, 1, 0x1BD4);
    s.load_pictures(0x1BDC);
    s.fill(255, 0x1BE5);
    s.picture_at(k.sprite, 160, 100, 59, 0x1BFD);
    s.flip(0x1C05);
    s.fade_in(0x1C0E);
    s.timed_wait(5000, 0x1C1A);
    f.leave();
}

}  // namespace story
