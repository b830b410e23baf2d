// The intro's title animation: a background of pictures 74, 60 and 61 with
// palette entries 144 to 151 cycling, a three-frame sprite that rises,
// hovers, rises, hovers and shrinks away; then two colour pauses around the
// descent of picture 62, the zoom of the sprite with pictures 63 and 64
// sliding in, and the idle loop until the title song ends. A key held down
// at a frame's key test returns at once, through the one epilogue.
#include "core/arith.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/story/instances.h"
#include "game/story/steps.h"

namespace story {

namespace {

// Frame words (below BP).
constexpr uint16_t kSavedPage = 0x02, kWidthStep = 0x04, kHeightStep = 0x08, kScaledW = 0x0C, kScaledH = 0x0E;
constexpr uint16_t kFromRight = 0x10, kFromLeft = 0x12, kSpriteY = 0x14;

constexpr FarAddr kRotate = addr::prolog::pal_rotate_range, kRotateBack = addr::prolog::pal_rotate_range_reverse,
                  kScaled = addr::prolog::blit_sprite_scaled;
constexpr FarAddr kCopyPage = addr::prolog::gfx_copy_page_latched, kFmemset = addr::prolog::crt::fmemset;

constexpr uint16_t kPageWord = 0x12D8, kPictureWord = 0x132A;
constexpr FarPlace kInput = far_via(0x1328, 0x1336);

class Title : Walker {
public:
    using Walker::Walker;

    uint16_t width(uint16_t n) const { return s.picture_word(far_via(kPictureWord, 0), n, 0); }
    uint16_t height(uint16_t n) const { return s.picture_word(far_via(kPictureWord, 0), n, 2); }
    void set_page(uint16_t v) const { wr16(rd16(r->DS, kPageWord), 0x0012, v); }
    void restore_page() const { set_page(f.local(kSavedPage)); }
    bool key() const { return s.key_down(kInput); }
    void scaled(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t n, uint16_t ret) const {
        s.call(kScaled, ret, {x, y, w, h, s.picture(n), s.pictures_seg()});
    }
    void colours(FarAddr c, uint16_t ret) const { s.call(c, ret, {144, 151}); }
    // The start of a drawing frame: the retrace, the background, the colours.
    void frame_start(uint16_t ret_wait, uint16_t ret_copy, uint16_t ret_rotate) const {
        s.wait_vretrace(ret_wait);
        s.copy_background(ret_copy);
        colours(kRotate, ret_rotate);
    }
    // The poll, then a frame started unless a key ends the animation (false).
    bool next_frame(uint16_t ret_wait, uint16_t ret_copy, uint16_t ret_rotate) const {
        poll();
        if (key()) return false;
        frame_start(ret_wait, ret_copy, ret_rotate);
        return true;
    }
    void set_y(uint16_t v) const { f.set_local(kSpriteY, v); }
    // The zoom's sprite scaled to SI wide and the scaled height high,
    // centred across and about its row, bobbing with DI in steps of three;
    // then DI one step on.
    void zoom_frame(uint16_t ret) const {
        set_y(add_w(height(65), 69));
        const uint16_t y = sub_w(add_w(f.local(kSpriteY), 2 * mod3(r->DI)), sar_w(f.local(kScaledH), 1));
        scaled(sar_w(sub_w(320, r->SI), 1), y, r->SI, f.local(kScaledH), add_w(65, mod3(r->DI)), ret);
        r->DI = add_w(r->DI, 1);
    }

    // Returns false when a key ended the animation.
    bool first_part() const;
    bool second_part() const;
};

bool Title::first_part() const {
    f.set_local(kSavedPage, rd16(rd16(r->DS, kPageWord), 0x0012));
    wr16(rd16(r->DS, 0x12B0), 0x001A, 200);
    s.free_buffers(0x1C47);
    s.palette(9, 0x1C50);
    wr8(rd16(r->DS, 0x12C8), 0x0052, 1);
    s.load_pictures(0x1C62);
    f.set_local(kSavedPage, rd16(rd16(r->DS, kPageWord), 0x0012));
    set_page(0xA800);
    blit(k.image_transparent, 0, 0, 74, 0x1C8D);
    set_page(0xAC00);
    blit(k.image_transparent, 0, 0, 74, 0x1CB0);
    restore_page();
    s.free_buffers(0x1CC3);
    s.call(kFmemset, 0x1CD8, {0x0044, seg_rel(k.far_para), 1, 15});
    s.load_pictures(0x1CE0);
    s.start_music(4, far_via(0x127E, 0x1364), far_via(0x12D6, 0x26BC), 0x1CEF, 0x1CFE);
    set_page(0xA800);
    blit(k.image_transparent, 40, 10, 60, 0x1D1E);
    blit(k.image_transparent, 0, 9, 61, 0x1D36);
    restore_page();
    s.copy_background(0x1D49);
    s.flip(0x1D4E);
    s.fade_in(0x1D57);

    // Loops 1 and 3: a rise of the sprite, two rows a frame, from its base
    // row below the picture's height. Loop 1 tests its end after a frame,
    // loop 3 before one; from SI = 0 both run the same frames.
    const auto rise = [&](uint16_t base, int16_t end, uint16_t ret_wait, uint16_t ret_copy, uint16_t ret_rotate,
                          uint16_t ret_blit, uint16_t ret_flip) {
        r->SI = 0;
        r->DI = 1;
        while (sw(r->SI) < end) {
            if (!next_frame(ret_wait, ret_copy, ret_rotate)) return false;
            set_y(sub_w(add_w(height(65), base), r->SI));
            blit(k.sprite, 160, add_w(f.local(kSpriteY), 2 * mod3(r->DI)), add_w(65, mod3(r->DI)), ret_blit);
            r->DI = add_w(r->DI, 1);
            s.flip(ret_flip);
            s.pace_tick();
            r->SI = add_w(r->SI, 2);
        }
        return true;
    };

    // Loop 1: the rise from below the screen.
    if (!rise(199, 72, 0x1D83, 0x1D88, 0x1D95, 0x1DDF, 0x1DEA)) return false;

    // Loops 2 and 4: the hover with the second sprite above.
    const auto hover = [&](uint16_t base, uint16_t ret_wait, uint16_t ret_copy, uint16_t ret_rotate, uint16_t ret_first,
                           uint16_t ret_second, uint16_t ret_flip) {
        r->SI = 0;
        do {
            if (!next_frame(ret_wait, ret_copy, ret_rotate)) return false;
            const uint16_t wobble = 2 * mod3(r->SI);
            blit(k.sprite, 160, add_w(add_w(height(65), base), wobble), add_w(65, mod3(r->SI)), ret_first);
            blit(k.sprite, 160, add_w(add_w(height(65), base - 8), wobble),
                 add_w(70, static_cast<uint16_t>(sw(r->SI) / 36)), ret_second);
            s.flip(ret_flip);
            s.pace_tick();
            r->SI = add_w(r->SI, 2);
        } while (sw(r->SI) < 72);
        return true;
    };
    if (!hover(129, 0x1E31, 0x1E36, 0x1E43, 0x1E89, 0x1ECD, 0x1ED5)) return false;

    // Loop 3: the second rise.
    if (!rise(129, 60, 0x1F1F, 0x1F24, 0x1F31, 0x1F7B, 0x1F86)) return false;
    if (!hover(69, 0x1FCD, 0x1FD2, 0x1FDF, 0x2025, 0x2069, 0x2071)) return false;

    // Loop 5: the shrink, three frames a size, until a size is used up.
    f.set_local(kWidthStep, shr_w(width(65), 3));
    f.set_local(kHeightStep, shr_w(height(65), 3));
    f.set_local(kScaledW, width(65));
    f.set_local(kScaledH, height(65));
    r->DI = 0;
    r->SI = width(65);
    // A size of 0 or below is no size to draw: the loop ends there. With
    // both size steps 0 it ends after the first size's three frames.
    while (sw(r->SI) > 0 && sw(f.local(kScaledH)) > 0) {
        if (!next_frame(0x20F2, 0x20F7, 0x2104)) return false;
        zoom_frame(0x2159);
        bool stuck = false;
        if (mod3(r->DI) == 0) {
            r->SI = sub_w(r->SI, f.local(kWidthStep));
            f.set_local(kScaledH, sub_w(f.local(kScaledH), f.local(kHeightStep)));
            stuck = f.local(kWidthStep) == 0 && f.local(kHeightStep) == 0;
        }
        s.flip(0x217D);
        if (stuck) break;
    }
    f.set_local(kScaledW, r->SI);
    r->SI = f.local(kWidthStep);
    s.copy_background(0x2190);
    s.flip(0x2195);
    return true;
}

bool Title::second_part() const {
    // Phases A and C: colour pauses, no drawing, no key test.
    const auto pause = [&](uint16_t ret_wait, uint16_t ret_rotate) {
        r->SI = 0;
        do {
            poll();
            r->SI = add_w(r->SI, 1);
            s.wait_vretrace(ret_wait);
            colours(kRotateBack, ret_rotate);
            s.pace_tick();
        } while (sw(r->SI) < 54);
    };
    pause(0x21A0, 0x21AD);

    set_page(0xA800);
    s.call(kCopyPage, 0x21E2, {0xAC00});
    blit(k.image_transparent, 40, 10, 60, 0x21FA);
    restore_page();

    // Phase B: picture 62 comes down, picture 61 squeezed under it.
    r->SI = 0;
    for (;;) {
        poll();
        if (r->SI > add_w(height(61), 12)) break;
        if (key()) return false;
        frame_start(0x2246, 0x224B, 0x2258);
        set_y(sub_w(r->SI, 3));
        blit(k.sprite, shr_w(width(62), 1), sub_w(f.local(kSpriteY), height(62) / 2), 62, 0x228E);
        r->DI = sub_w(r->SI, 3);
        const uint16_t squeeze = sub_w(add_w(height(61), 9), r->DI);
        if (sw(r->DI) <= 9 || squeeze == 0) {
            blit(k.image_transparent, 0, 9, 61, 0x2312);
        } else if (r->DI != height(61)) {
            scaled(0, r->DI, width(61), sub_w(add_w(height(61), 9), r->DI), 61, 0x22F7);
        }
        s.flip(0x231A);
        s.pace_tick();
        r->SI = add_w(r->SI, 8);
    }
    s.clear_key(kInput);
    set_page(0xA800);
    blit(k.image_transparent, 0, 8, 62, 0x2369);
    restore_page();
    s.copy_background(0x237C);
    s.flip(0x2381);

    pause(0x238C, 0x2399);

    // Phase D: the zoom, pictures 63 and 64 sliding in.
    r->SI = shr_w(width(65), 3);
    f.set_local(kHeightStep, shr_w(height(65), 3));
    f.set_local(kScaledW, r->SI);
    f.set_local(kScaledH, f.local(kHeightStep));
    r->DI = 0;
    f.set_local(kFromRight, add_w(width(63), 320));
    f.set_local(kFromLeft, sub_w(10, width(64)));
    f.set_local(kWidthStep, r->SI);
    r->SI = f.local(kScaledW);
    for (;;) {
        if (!next_frame(0x242A, 0x242F, 0x243C)) return false;
        blit(k.sprite, f.local(kFromRight), 30, 63, 0x2453);
        blit(k.sprite, f.local(kFromLeft), 180, 64, 0x246A);
        zoom_frame(0x24BF);
        bool stuck = false;
        if (mod3(r->DI) == 0) {
            r->SI = add_w(r->SI, f.local(kWidthStep));
            f.set_local(kScaledH, add_w(f.local(kScaledH), f.local(kHeightStep)));
            // A width step of 0 would never reach the full width.
            stuck = f.local(kWidthStep) == 0;
        }
        f.set_local(kFromRight, sub_w(f.local(kFromRight), 8));
        f.set_local(kFromLeft, add_w(f.local(kFromLeft), 12));
        s.flip(0x24EB);
        if (stuck || r->SI > width(65)) break;
    }
    f.set_local(kScaledW, r->SI);
    r->SI = f.local(kWidthStep);
    set_page(0xA800);
    blit(k.sprite, add_w(f.local(kFromRight), 8), 30, 63, 0x2524);
    blit(k.sprite, f.local(kFromLeft), 180, 64, 0x253B);
    restore_page();
    f.set_local(kScaledH, add_w(height(65), 69));
    f.set_local(kWidthStep, r->SI);
    r->SI = f.local(kScaledH);

    // Phase E: the idle loop until the song ends.
    for (;;) {
        if (!next_frame(0x257D, 0x2582, 0x258F)) return false;
        const uint16_t wobble = 2 * mod3(r->DI);
        blit(k.sprite, 160, add_w(r->SI, wobble), add_w(65, mod3(r->DI)), 0x25C4);
        set_y(sub_w(r->SI, 17));
        blit(k.image_transparent, shr_w(sub_w(320, width(72)), 1), add_w(f.local(kSpriteY), wobble), 72, 0x25F9);
        set_y(add_w(r->SI, 10));
        blit(k.image_transparent, shr_w(sub_w(320, width(73)), 1), add_w(f.local(kSpriteY), wobble), 73, 0x262E);
        r->DI = add_w(r->DI, 1);
        s.flip(0x2639);
        if (rd8(rd16(r->DS, 0x130C), 0x0A78) == 0) {
            f.set_local(kScaledH, r->SI);
            r->SI = f.local(kWidthStep);
            return true;
        }
    }
}

}  // namespace

void story_title_animation(CpuRegs* r, const StepsCopy& k) {
    CFrame f(r, 20, {Saved::SI, Saved::DI});
    const Title t(r, k, f);
    if (t.first_part()) t.second_part();
    f.leave();
}

}  // namespace story
