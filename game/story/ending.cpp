// The ending's story script: the ending song, two cards and seven scenes of
// pictures, scrolling scene lines or voice clips, the music fade, the
// credits roll over a circling picture and a dissolving canvas, the closing
// pictures and the chain back to the front program. An Esc still down at
// one of its checkpoints returns to main at once, through the one epilogue.
#include "core/arith.h"
#include "core/field.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/story/instances.h"
#include "game/story/steps.h"

namespace story {

namespace {

// Frame words (below BP).
constexpr uint16_t kSavedPage = 2, kClipNo = 4, kLineIndex = 6, kLineY = 8, kRollY = 10, kIdle = 12;
constexpr uint16_t kScaledW = 14, kScaledH = 16, kAnim = 18, kClipName = 32;
constexpr ChainLocals kChainAt{.clip_no = kClipNo, .idle = kIdle, .buffer = kClipName};

// Services of the ending program that only the script calls.
constexpr FarAddr kBgDraw = addr::epilog::bg_draw_ending, kRotate = addr::epilog::pal_rotate_range,
                  kMusStop = addr::epilog::mus_stop;
constexpr FarAddr kScaled = addr::epilog::blit_sprite_scaled, kSin = addr::epilog::bg_sin_scaled,
                  kCopyPage = addr::epilog::gfx_copy_page_latched;
constexpr FarAddr kFmemset = addr::epilog::crt::fmemset, kChainNext = addr::epilog::prg_chain_next,
                  kDissolve = addr::epilog::story_credits_helper;

// Data-group variables.
constexpr uint16_t kFadeFlag = 0x0043, kBgPhase = 0x0044;
constexpr uint16_t kLines = 0x0048, kLineBytes = 41;
constexpr uint16_t kCredits = 0x037C, kCreditBytes = 42, kLastCredit = 56;

// Far variables, each through the word of its access site.
constexpr uint16_t kVoice = 0x108B, kDevice = 0x108A, kScan = 0x1089, kInput = 0x10AC, kHandle = 0x2438;
constexpr FarPlace voice_a = far_via(0x171C, kVoice), voice_b = far_via(0x1776, kVoice);
constexpr FarPlace device_at = far_via(0x1776, kDevice);
constexpr FarPlace handle_at = far_via(0x171E, kHandle);
constexpr FarPlace esc_a = far_via(0x1746, kScan), esc_b = far_via(0x1766, kScan);
constexpr FarPlace input_1 = far_via(0x173C, kInput), input_2 = far_via(0x175C, kInput);
constexpr FarPlace input_3 = far_via(0x1770, kInput), input_5 = far_via(0x1780, kInput);
constexpr FarPlace input_roll = far_via(0x17B2, kInput);
constexpr uint16_t kPage = 0x0012, kClipTop = 0x0018, kClipBottom = 0x001A;

// The picture flags (far 0008h + n) through DS:176Ch, and those of the
// first scenes through their own words.
constexpr uint16_t kFlags = 0x0008;

// The script up to its end, or up to an Esc checkpoint that finds Esc.
void play(CpuRegs* r, const StepsCopy& k, CFrame& f) {
    const Steps s(r, k, f);
    const auto word = [&](uint16_t via, uint16_t off) { return rd16(rd16(r->DS, via), off); };
    const auto set_word = [&](uint16_t via, uint16_t off, uint16_t v) { wr16(rd16(r->DS, via), off, v); };
    const auto set_byte = [&](uint16_t via, uint16_t off, uint8_t v) { wr8(rd16(r->DS, via), off, v); };
    const auto flag = [&](uint16_t via, uint16_t n) { set_byte(via, static_cast<uint16_t>(kFlags + n), 1); };
    const auto pe_height = [&](uint16_t via, uint16_t n) { return s.picture_word(far_via(via, 0), n, 2); };
    const auto esc = [&](FarPlace at) { return s.far8(at) == 0x01; };
    const auto local_s = [&](uint16_t d) { return static_cast<int16_t>(f.local(d)); };
    const auto line = [&](uint16_t i) { return static_cast<uint16_t>(kLines + kLineBytes * i); };
    const auto draw_line = [&](int16_t y, uint16_t i, uint16_t ret) {
        s.caption(0, static_cast<uint16_t>(y), 255, r->DS, line(i), ret);
    };
    // The rolling text's `count` lines from line `first` on, 20 rows apart
    // from the roll's top, which then moves up 2 rows.
    const auto roll_lines = [&](int16_t count, uint16_t first, uint16_t ret) {
        for (f.set_local(kLineIndex, 0); local_s(kLineIndex) < count;
             f.set_local(kLineIndex, add_w(f.local(kLineIndex), 1))) {
            draw_line(static_cast<int16_t>(local_s(kLineY) + 20 * local_s(kLineIndex)),
                      static_cast<uint16_t>(first + local_s(kLineIndex)), ret);
        }
        f.set_local(kLineY, sub_w(f.local(kLineY), 2));
    };
    // A composition into the background page, written back to the page
    // word read at the script's entry.
    const auto compose = [&](uint16_t via, uint16_t x, uint16_t n, uint16_t ret_fill, uint16_t ret_image,
                             uint16_t ret_copy) {
        set_word(via, kPage, 0xA800);
        s.fill(0, ret_fill);
        s.picture_at(k.image, x, 0, n, ret_image);
        set_word(via, kPage, f.local(kSavedPage));
        s.copy_background(ret_copy);
    };
    const auto clip_end = [&](FarPlace voice, uint16_t ret_stop, uint16_t ret_close) {
        if (!s.voice_on(voice)) return;
        s.ctv_stop(ret_stop);
        s.close_clip(handle_at, ret_close);
    };
    // Scenes 3 and 6, the same code twice in the routine, the second 585h
    // bytes after the first, and different only in their key input: picture
    // 12 composed into the background, then picture 13 blinking over it
    // until 90 frames have passed or a key is down. Return offsets are scene
    // 3's, moved by the copy's distance from it.
    const auto blink_scene = [&](FarPlace input, uint16_t distance) {
        const auto ret = [&](uint16_t scene3) { return add_w(scene3, distance); };
        s.free_buffers(ret(0x07B7));
        flag(0x176C, 13);
        flag(0x176C, 12);
        s.load_pictures(ret(0x07D0));
        compose(0x176E, 60, 12, ret(0x07E4), ret(0x07FC), ret(0x080F));
        s.flip(ret(0x0814));
        s.fade_in(ret(0x081D));
        s.timed_wait(1000, ret(0x0829));
        s.clear_key(input);
        f.set_local(kLineY, 0);
        do {
            loop_poll(r, k.loop_id);
            s.wait_vretrace(ret(0x084C));
            s.copy_background(ret(0x0851));
            if (local_s(kLineY) % 2 != 0) {
                s.picture_at(k.image_transparent, 62, sub_w(110, pe_height(0x1772, 13)), 13, ret(0x087D));
            }
            s.flip(ret(0x0885));
            f.set_local(kLineY, add_w(f.local(kLineY), 1));
            s.pace_tick();
        } while (local_s(kLineY) < 90 && !s.key_down(input));
    };

    // --- set-up ---
    f.set_local(kSavedPage, word(0x1720, kPage));
    f.set_local(kClipNo, 1);
    f.set_local(kScaledW, s.picture_word(far_via(0x1722, 0), 7, 0));
    f.set_local(kScaledH, s.picture_word(far_via(0x1722, 0), 7, 2));
    f.set_local(kAnim, 0);
    s.free_buffers(0x010E);
    set_byte(0x1724, 0x10DE + 19, 1);
    s.call(k.load_music, 0x011D);
    s.palette(16, 0x0126);
    s.fade_out(0x0132);
    s.fill(0, 0x013E);
    set_byte(0x1726, 0x243A, 19);
    s.call(k.start_song, 0x0150);

    // --- first card ---
    if (s.voice_on(voice_a)) {
        s.play_clip(0x1728, handle_at, 0x0170);
    } else {
        draw_line(92, 0, 0x0196);
    }
    s.flip(0x019E);
    s.fade_in(0x01A7);
    s.wait_clip_end(voice_a, handle_at, 0x01D8);
    s.timed_wait(2000, 0x01E4);
    s.fade_out(0x01F0);

    // --- scene 1: the bobbing picture over the moving background ---
    flag(0x1730, 6);
    flag(0x1730, 5);
    s.load_pictures(0x020C);
    set_word(0x1732, kPage, 0xA800);
    s.picture_at(k.image, 0, 0, 5, 0x022C);
    set_word(0x1732, kPage, 0xAC00);
    s.picture_at(k.image, 0, 0, 6, 0x024F);
    set_word(0x1732, kPage, f.local(kSavedPage));
    s.free_buffers(0x0262);
    flag(0x1730, 2);
    flag(0x1730, 1);
    flag(0x1730, 0);
    s.load_pictures(0x0283);
    s.call(kBgDraw, 0x0288);
    s.flip(0x028D);
    s.fade_in(0x0296);
    s.start_clip(0x1734, voice_a, handle_at, 0x02B9);
    f.set_local(kClipNo, 2);
    s.clear_key(input_1);
    f.set_local(kLineY, 184);
    f.set_local(kIdle, 0);
    for (;;) {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x02E9);
        wr16(r->DS, kBgPhase, static_cast<uint16_t>(static_cast<int16_t>(add_w(rd16(r->DS, kBgPhase), 1)) % 90));
        f.set_local(kAnim, add_w(f.local(kAnim), 1));
        s.call(kBgDraw, 0x0316);
        const int16_t frame = static_cast<int16_t>(local_s(kAnim) % 3);
        s.picture_at(k.sprite, 160, static_cast<uint16_t>(55 + frame), static_cast<uint16_t>(frame), 0x0346);
        s.voice_chain({0x173E, 2, 18, voice_a, handle_at, 0x0374, 0x039F, 0x03B7}, kChainAt);
        if (!s.voice_on(voice_a)) {
            draw_line(local_s(kLineY), 1, 0x03F1);
            f.set_local(kLineY, sub_w(f.local(kLineY), 1));
        }
        s.flip(0x03FD);
        s.pace_tick();
        if (s.key_down(input_1) || f.local(kClipNo) > 2 || local_s(kLineY) <= 118) break;
    }
    clip_end(voice_a, 0x0455, 0x0463);
    if (esc(esc_a)) return;

    // --- second card ---
    s.fade_out(0x0485);
    s.fill(0, 0x0491);
    if (s.voice_on(voice_a)) {
        s.play_clip(0x1748, handle_at, 0x04B4);
        s.flip(0x04C4);
    } else {
        draw_line(92, 2, 0x04DF);
        s.flip(0x04E7);
        s.fade_in(0x04F0);
        s.timed_wait(2000, 0x04FC);
    }
    s.wait_clip_end(voice_a, handle_at, 0x052D);
    s.fade_out(0x0539);

    // --- scene 2: picture 3 with its colours cycling, lines 3 to 6 ---
    s.free_buffers(0x0541);
    flag(0x1750, 3);
    s.load_pictures(0x0550);
    compose(0x1732, 63, 3, 0x0564, 0x057C, 0x058F);
    s.flip(0x0594);
    s.fade_in(0x059D);
    s.start_clip(0x1752, voice_a, handle_at, 0x05C0);
    f.set_local(kClipNo, 4);
    set_word(0x175A, kClipTop, 118);
    s.clear_key(input_2);
    f.set_local(kLineY, 184);
    f.set_local(kIdle, 0);
    do {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x0600);
        s.copy_background(0x0605);
        s.call(kRotate, 0x0612, {48, 63});
        s.voice_chain({0x175E, 5, 18, voice_a, handle_at, 0x0640, 0x066B, 0x0683}, kChainAt);
        if (!s.voice_on(voice_a)) roll_lines(4, 3, 0x06D9);
        s.flip(0x06F2);
        s.pace_tick();
    } while (local_s(kLineY) > 38 && f.local(kClipNo) <= 5 && !s.key_down(input_2));
    clip_end(voice_a, 0x074A, 0x0758);
    if (esc(esc_b)) return;

    // --- scene 3: picture 13 blinking on picture 12 ---
    s.palette(16, 0x077A);
    s.call(k.load_dac_range, 0x0798, {word(0x1768, 0x0F8A), word(0x1768, 0x0F8C), 48, 63});
    s.fade_out(0x07A4);
    set_word(0x176A, kClipTop, 0);
    blink_scene(input_3, 0);
    if (esc(esc_b)) return;

    // --- scene 4: picture 15 blinking, picture 16 rising ---
    s.fade_out(0x08DF);
    s.free_buffers(0x08E7);
    flag(0x176C, 16);
    flag(0x176C, 15);
    flag(0x176C, 14);
    s.load_pictures(0x0908);
    compose(0x176E, 80, 14, 0x091C, 0x0934, 0x0947);
    s.picture_at(k.sprite, 160, 55, 15, 0x095C);
    s.flip(0x0964);
    s.fade_in(0x096D);
    s.timed_wait(3000, 0x0979);
    s.clear_key(input_3);
    f.set_local(kLineY, 0);
    do {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x099C);
        s.copy_background(0x09A1);
        if (local_s(kLineY) % 3 != 0) s.picture_at(k.sprite, 160, 55, 15, 0x09C7);
        s.flip(0x09CF);
        f.set_local(kLineY, add_w(f.local(kLineY), 1));
        s.pace_tick();
    } while (local_s(kLineY) < 88 && !s.key_down(input_3));
    if (esc(esc_b)) return;
    s.timed_wait(3000, 0x0A29);
    set_word(0x1774, kClipBottom, 110);
    s.clear_key(input_3);
    f.set_local(kLineY, add_w(static_cast<uint16_t>(pe_height(0x1772, 16) >> 1), 120));
    do {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x0A62);
        s.copy_background(0x0A67);
        s.picture_at(k.sprite, 172, f.local(kLineY), 16, 0x0A7B);
        s.flip(0x0A83);
        f.set_local(kLineY, sub_w(f.local(kLineY), 1));
        s.pace_tick();
    } while (add_w(f.local(kLineY), static_cast<uint16_t>(pe_height(0x1772, 16) >> 1)) >= 109 && !s.key_down(input_3));
    if (esc(esc_b)) return;
    s.timed_wait(3000, 0x0AEB);
    s.fade_out(0x0AF7);

    // --- scene 5: picture 17 over the scene-4 background, lines 7 to 11 ---
    s.free_buffers(0x0AFF);
    flag(0x176C, 17);
    s.load_pictures(0x0B0E);
    set_word(0x176E, kPage, 0xA800);
    s.picture_at(k.sprite, 160, static_cast<uint16_t>(pe_height(0x1772, 17) >> 1), 17, 0x0B35);
    set_word(0x176E, kPage, f.local(kSavedPage));
    s.copy_background(0x0B48);
    s.flip(0x0B4D);
    s.fade_in(0x0B56);
    s.start_clip(0x1778, voice_b, handle_at, 0x0B79);
    f.set_local(kClipNo, 6);
    set_word(0x176A, kClipTop, 118);
    set_word(0x1774, kClipBottom, 200);
    s.clear_key(input_5);
    f.set_local(kLineY, 184);
    for (;;) {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x0BBF);
        s.copy_background(0x0BC4);
        s.voice_chain({0x1782, 7, 18, voice_b, handle_at, 0x0BEF, 0x0C1A, 0x0C32}, kChainAt);
        if (!s.voice_on(voice_b)) roll_lines(5, 7, 0x0C88);
        s.flip(0x0CA1);
        s.pace_tick();
        if (local_s(kLineY) <= 18 || f.local(kClipNo) > 7 || s.key_down(input_5)) break;
    }
    clip_end(voice_b, 0x0CF9, 0x0D07);
    if (esc(esc_b)) return;
    s.fade_out(0x0D29);
    set_word(0x178A, kClipTop, 0);

    // --- scene 6: scene 3 again ---
    blink_scene(input_5, 0x0585);
    if (esc(esc_b)) return;

    // --- scene 7: lines 12 to 19 on black ---
    s.fade_out(0x0E64);
    s.fill(0, 0x0E70);
    s.flip(0x0E78);
    s.fade_in(0x0E81);
    s.start_clip(0x178C, voice_b, handle_at, 0x0EA4);
    f.set_local(kClipNo, 8);
    set_word(0x178A, kClipTop, 118);
    f.set_local(kLineY, 200);
    s.clear_key(input_5);
    for (;;) {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x0EDF);
        s.fill(0, 0x0EE8);
        s.voice_chain({0x1793, 12, 18, voice_b, handle_at, 0x0F16, 0x0F41, 0x0F59}, kChainAt);
        if (!s.voice_on(voice_b)) {
            for (f.set_local(kLineIndex, 0); local_s(kLineIndex) <= 7;
                 f.set_local(kLineIndex, add_w(f.local(kLineIndex), 1))) {
                if (local_s(kLineY) <= 20 && local_s(kLineIndex) <= 4) continue;
                draw_line(static_cast<int16_t>(local_s(kLineY) + 20 * local_s(kLineIndex)),
                          static_cast<uint16_t>(12 + local_s(kLineIndex)), 0x0FC1);
            }
            f.set_local(kLineY, sub_w(f.local(kLineY), 2));
        }
        s.flip(0x0FDA);
        s.pace_tick();
        if (local_s(kLineY) <= -42 || f.local(kClipNo) > 12 || s.key_down(input_5)) break;
    }
    clip_end(voice_b, 0x1032, 0x1040);

    // --- the music fade (the MIDI devices only) ---
    const FarPlace attenuation = far_via(0x179C, 0x24BE);
    s.set_far8(attenuation, 0);
    wr8(r->DS, kFadeFlag, 1);
    for (;;) {
        loop_poll(r, k.loop_id);
        if (s.far8(attenuation) > 99) break;
        if (s.far8(device_at) != 4 && s.far8(device_at) != 3) break;
        s.set_far8(attenuation, static_cast<uint8_t>(s.far8(attenuation) + 1));
        s.pace_tick();
    }
    wr8(r->DS, kFadeFlag, 0);
    s.call(kMusStop, 0x10B8);

    // --- the credits: set-up ---
    s.fade_out(0x10C1);
    s.start_music(20, far_via(0x179E, 0x10DE + 20), far_via(0x17A0, 0x243A), 0x10D3, 0x10E2);
    s.free_buffers(0x10E7);
    flag(0x176C, 11);
    flag(0x176C, 10);
    s.load_pictures(0x1100);
    set_word(0x176E, kPage, 0xA800);
    s.fill(0, 0x1114);
    s.picture_at(k.image, 0, 40, 10, 0x112C);
    set_word(0x176E, kPage, 0xAC00);
    s.fill(0, 0x1143);
    s.picture_at(k.image, 0, 40, 11, 0x115B);
    set_word(0x176E, kPage, f.local(kSavedPage));
    s.free_buffers(0x116E);
    for (uint16_t n : {9, 8, 7, 20, 4}) flag(0x176C, n);
    s.load_pictures(0x119F);
    set_word(0x17A2, kClipTop, 0);
    s.copy_background(0x11AF);
    s.picture_at(k.sprite, 160, 100, 7, 0x11C4);
    s.flip(0x11CC);
    s.fade_in(0x11D5);

    constexpr uint16_t kCanvas = 0x10CE;
    set_word(0x17A6, kCanvas + 7, word(0x17A4, 0x0000));
    set_word(0x17A6, kCanvas + 9, word(0x17A4, 0x0002));
    set_word(0x17A6, kCanvas + 0, s.picture_word(far_via(0x17A8, 0), 4, 0));
    set_word(0x17A6, kCanvas + 2, s.picture_word(far_via(0x17A8, 0), 4, 2));
    s.call(kFmemset, 0x123B,
           {word(0x17A6, kCanvas + 7), word(0x17A6, kCanvas + 9), 0,
            mul_lo(word(0x17A6, kCanvas + 0), word(0x17A6, kCanvas + 2))});

    f.set_local(kLineIndex, 0);
    f.set_local(kAnim, 0);
    set_word(0x17AA, 0x0D2C, 0);
    set_word(0x17AA, 0x0D2E, 0);
    set_word(0x17A2, kClipTop, 40);
    set_word(0x17AC, kClipBottom, 160);
    f.set_local(kRollY, add_w(s.picture_word(far_via(0x17AE, 0), 20, 2), 260));
    wr16(r->DS, kBgPhase, 20);

    // --- the credits roll ---
    const auto canvas = [&](uint16_t ret) {
        s.call(k.image_transparent, ret,
               {sub_w(320, s.picture_word(far_via(0x17AE, 0), 4, 0)), 40, kCanvas, seg_rel(k.far_para)});
    };
    const auto dissolve = [&](uint16_t clear, uint16_t ret) { s.call(kDissolve, ret, {clear}); };
    do {
        loop_poll(r, k.loop_id);
        s.wait_vretrace(0x1286);
        s.copy_background(0x128B);
        const uint16_t pic = static_cast<uint16_t>(7 + local_s(kAnim) % 3);
        if (word(0x17AA, 0x0D2E) == 0 && word(0x17AA, 0x0D2C) < 3240) {
            const int16_t a = local_s(kAnim);
            const uint16_t deg = mul_lo(static_cast<uint16_t>(a), 8);
            s.call(kSin, 0x12E0, {static_cast<uint16_t>(static_cast<int16_t>(add_w(deg, 90)) % 360)});
            const int16_t y = static_cast<int16_t>(100 - static_cast<int16_t>(r->AX) / 2000);
            s.call(kSin, 0x1304, {static_cast<uint16_t>(static_cast<int16_t>(deg) % 360)});
            const int16_t x = static_cast<int16_t>(160 - static_cast<int16_t>(r->AX) / 500);
            s.picture_at(k.sprite, static_cast<uint16_t>(x), static_cast<uint16_t>(y), pic, 0x1318);
        } else if (f.local(kScaledW) != 1 && f.local(kScaledH) != 1) {
            f.set_local(kScaledW, sub_w(f.local(kScaledW), 1));
            f.set_local(kScaledH, sub_w(f.local(kScaledH), 1));
            if (local_s(kScaledW) <= 1) f.set_local(kScaledW, 1);
            if (local_s(kScaledH) <= 1) f.set_local(kScaledH, 1);
            s.call(kScaled, 0x138E,
                   {sar_w(sub_w(320, f.local(kScaledW)), 1), sar_w(sub_w(200, f.local(kScaledH)), 1), f.local(kScaledW),
                    f.local(kScaledH), s.picture(pic), s.pictures_seg()});
        }
        if (local_s(kRollY) > 0 && f.local(kLineIndex) == 0) {
            s.picture_at(k.sprite, 160, sub_w(f.local(kRollY), 60), 20, 0x13BB);
        } else if (local_s(kLineIndex) < 51 && rd16(r->DS, kBgPhase) != 1) {
            dissolve(0, 0x13DD);
            canvas(0x13FE);
        } else if (rd16(r->DS, kBgPhase) != 1) {
            dissolve(1, 0x1417);
            canvas(0x1438);
        }
        if (local_s(kLineIndex) < 51 && rd16(r->DS, kBgPhase) == 1) canvas(0x146C);
        for (f.set_local(kLineY, 0); local_s(kLineY) <= 4; f.set_local(kLineY, add_w(f.local(kLineY), 1))) {
            if (local_s(kLineIndex) + local_s(kLineY) > kLastCredit) continue;
            const int16_t y = static_cast<int16_t>(local_s(kRollY) + 30 * local_s(kLineY));
            if (y <= 20 || y >= 200) continue;
            const uint16_t i = static_cast<uint16_t>(local_s(kLineIndex) + local_s(kLineY));
            const uint16_t rec = static_cast<uint16_t>(kCredits + kCreditBytes * i);
            s.caption(0, static_cast<uint16_t>(y), rd8(r->DS, rec), r->DS, static_cast<uint16_t>(rec + 1), 0x14E8);
        }
        if (f.local(kLineIndex) != 54) {
            f.set_local(kRollY, sub_w(f.local(kRollY), 2));
        } else {
            f.set_local(kRollY, 38);
        }
        f.set_local(kAnim, add_w(f.local(kAnim), 1));
        if (local_s(kRollY) < 12) {
            f.set_local(kLineIndex, add_w(f.local(kLineIndex), 1));
            if (f.local(kLineIndex) == 51) wr16(r->DS, kBgPhase, 20);
            f.set_local(kRollY, 40);
        }
        s.flip(0x1537);
        s.pace_tick();
    } while (s.far8(far_via(0x17B0, 0x0A42)) != 0 || local_s(kLineIndex) < 54);

    // --- the closing pictures ---
    s.clear_key(input_roll);
    s.free_buffers(0x1584);
    flag(0x176C, 19);
    flag(0x176C, 18);
    s.load_pictures(0x159D);
    s.call(kCopyPage, 0x15A6, {0xAC00});
    s.flip(0x15AE);
    s.timed_wait(200, 0x15B7);
    s.copy_background(0x15BF);
    s.picture_at(k.sprite, 160, 100, 19, 0x15D4);
    s.flip(0x15DC);
    s.timed_wait(120, 0x15E5);
    s.copy_background(0x15ED);
    s.picture_at(k.sprite, 160, 100, 18, 0x1602);
    s.flip(0x160A);
    s.timed_wait(2000, 0x1613);
    s.call(kChainNext, 0x161B);
}

}  // namespace

void story_ending_script(CpuRegs* r, const StepsCopy& k) {
    CFrame f(r, 32, {Saved::SI, Saved::DI});
    play(r, k, f);
    f.leave();
}

}  // namespace story
