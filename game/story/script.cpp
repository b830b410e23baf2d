// The intro's story script: three narrated scenes (picture 39 with its
// blinking colour, picture 40 with its flicker, picture 0 with its palette
// thirds fading in), the zoom of pictures 44 to 46 over picture 43, the
// caption card, the wipe of picture 47, the rise of picture 53, the flash
// cards, and the closing flight of pictures 56 to 58 until the last song
// ends. An Esc still down at one of its checkpoints returns to main at once,
// through the one epilogue, without a fade.
//
// Between the scenes SI holds the page word read at the start; a loop that
// needs SI parks it in its frame word. The scroll offset is set once, at the
// start, and each passage goes on from where the previous one left it.
#include "core/arith.h"
#include "core/programs/addresses.h"
#include "game/story/instances.h"
#include "game/story/steps.h"

namespace story {

namespace {

// Frame words (below BP).
constexpr uint16_t kSavedPage = 2, kClipNo = 4, kClipName = 18, kLineSlot = 20, kBlink = 22, kIdle = 24;
constexpr uint16_t kScrollDelay = 26, kFadeBase = 28, kScrollY = 30, kVisible = 34, kScratch = 48;
// The zoom's and the rise's names for the same words.
constexpr uint16_t kZoomH = kBlink, kZoomSteps = kScrollDelay, kRiseTop = kScrollDelay, kAnim = kBlink;

// Services only the script calls.
constexpr FarAddr kMusStop = addr::prolog::mus_stop, kFadeStep = addr::prolog::pal_fade_step,
                  kRotate = addr::prolog::pal_rotate_range;
constexpr FarAddr kScaled = addr::prolog::blit_sprite_scaled, kWipe = addr::prolog::gfx_wipe_transition,
                  kCopyRect = addr::prolog::gfx_copy_rect;

// Data-group variables.
constexpr uint16_t kFadeFlag = 0x0043;

// Far variables (far data block offsets) and blitter words.
constexpr uint16_t kFlags = 0x0008, kSongFlags = 0x1360, kSongByte = 0x26BC, kFadeStepWord = 0x1352;
constexpr uint16_t kWipePos = 0x132A, kPlaying = 0x0A78, kPalettePtr = 0x0FC0;
constexpr uint16_t kInput = 0x1336, kScan = 0x1311, kVoice = 0x1313, kHandle = 0x26BA;
constexpr uint16_t kPage = 0x0012, kClipTop = 0x0018, kClipBottom = 0x001A;

constexpr FarPlace voice_at = far_via(0x1206, kVoice);

class Script : Walker {
public:
    using Walker::Walker;

    // Each returns false when an Esc checkpoint found Esc: the script returns.
    bool first_scene() const;
    bool second_scene() const;
    bool third_scene() const;
    bool zoom_scene() const;
    void card_and_wipe_setup() const;
    bool wipe() const;
    bool rise() const;
    void flash_cards() const;
    bool flight() const;

private:
    uint16_t word(uint16_t via, uint16_t off) const { return rd16(rd16(r->DS, via), off); }
    void set_word(uint16_t via, uint16_t off, uint16_t v) const { wr16(rd16(r->DS, via), off, v); }
    void flag(uint16_t via, uint16_t n) const { wr8(rd16(r->DS, via), static_cast<uint16_t>(kFlags + n), 1); }
    void fade_flag(uint8_t v) const { wr8(r->DS, kFadeFlag, v); }
    bool esc(uint16_t via) const { return rd8(rd16(r->DS, via), kScan) == 0x01; }
    void caption(uint16_t x, uint16_t colour, uint16_t text, uint16_t ret) const {
        s.caption(x, 92, colour, r->DS, text, ret);
    }
    void music(uint8_t song, uint16_t flag_via, uint16_t byte_via, uint16_t ret_load, uint16_t ret_start) const {
        s.start_music(song, far_via(flag_via, static_cast<uint16_t>(kSongFlags + song)), far_via(byte_via, kSongByte),
                      ret_load, ret_start);
    }
    // Into the background page (through the page word's own word), then the
    // page word back from SI.
    void to_background(uint16_t via) const {
        r->SI = word(via, kPage);
        set_word(via, kPage, 0xA800);
    }
    void page_back(uint16_t via) const { set_word(via, kPage, r->SI); }
    // A picture drawn by `c` alone on the cleared background page.
    void backdrop(uint16_t via, FarAddr c, uint16_t x, uint16_t y, uint16_t n, uint16_t ret_fill,
                  uint16_t ret_blit) const {
        to_background(via);
        s.fill(0, ret_fill);
        blit(c, x, y, n, ret_blit);
        page_back(via);
    }

    // The third passage's pass and its palette triggers.
    void trigger(uint16_t base) const {
        set_word(0x1266, kFadeStepWord, 0);
        r->SI = base;
    }
    bool third_passage() const;
};

bool Script::first_scene() const {
    r->SI = word(0x120C, kPage);
    f.set_local(kClipNo, 1);
    f.set_local(kBlink, 0);
    f.set_local(kScrollY, 32);
    r->DI = 0;
    f.set_local(kVisible, 0);

    s.fade_out(0x018F);
    s.free_buffers(0x0197);
    s.palette(1, 0x01A0);
    flag(0x1210, 39);
    s.load_pictures(0x01B2);
    music(16, 0x1212, 0x1214, 0x01C1, 0x01D0);
    backdrop(0x120C, k.sprite, 160, 100, 39, 0x01ED, 0x0205);
    s.copy_background(0x0216);
    s.flip(0x021B);
    s.fade_in(0x0224);

    // Palette entry 121 lit on every 16th pass from the second, dark otherwise.
    const auto blink = [&] {
        const bool lit = sw(f.local(kBlink)) % 16 == 1;
        const uint16_t pal_off = word(0x122C, kPalettePtr), pal_seg = word(0x122C, kPalettePtr + 2);
        const uint16_t entry = static_cast<uint16_t>(pal_off + 3 * 121);
        wr8(pal_seg, entry, lit ? 63 : 3);
        wr8(pal_seg, static_cast<uint16_t>(entry + 1), 3);
        wr8(pal_seg, static_cast<uint16_t>(entry + 2), 3);
        s.call(k.load_dac_range, lit ? 0x042E : 0x047C, {pal_off, pal_seg, 121, 121});
        f.set_local(kBlink, add_w(f.local(kBlink), 1));
    };
    return !s.narrated_passage(
        kIntroPassage1, kIntroPassageAt, [] {}, blink);
}

bool Script::second_scene() const {
    s.fade_out(0x0525);
    s.palette(2, 0x0531);
    s.free_buffers(0x0539);
    flag(0x1232, 40);
    s.load_pictures(0x0548);
    backdrop(0x1234, k.sprite, 160, 100, 40, 0x0565, 0x057D);
    s.free_buffers(0x058E);
    flag(0x1232, 42);
    flag(0x1232, 41);
    s.load_pictures(0x05A7);
    s.copy_background(0x05AC);
    s.flip(0x05B1);
    s.fade_in(0x05BA);

    r->DI = 0;
    f.set_local(kClipNo, 4);
    return !s.narrated_passage(
        kIntroPassage2, kIntroPassageAt, [&] { s.flicker(kIntroFlicker); }, [] {});
}

bool Script::third_scene() const {
    s.fade_out(0x0859);
    s.fill(0, 0x0865);
    s.flip(0x086D);
    s.palette(3, 0x0876);
    set_word(0x124A, kFadeStepWord, 62);
    s.call(kFadeStep, 0x0895, {0, 255, 255});
    s.free_buffers(0x089D);
    flag(0x124C, 0);
    s.load_pictures(0x08AC);
    to_background(0x124E);
    blit(k.image, 0, 0, 0, 0x08D5);
    page_back(0x124E);
    s.copy_background(0x08E6);
    s.flip(0x08EB);
    return third_passage();
}

// The third passage keeps the clip number in its word: SI is the first entry
// of the palette range fading in, which a clip's start or a line advance
// moves on.
bool Script::third_passage() const {
    const Passage& p = kIntroPassage3;
    const PassageLocals& at = kIntroPassage3At;
    static_assert(kIntroPassage3At.clip_no == kFadeBase, "the passage steps park SI in the palette range's word");
    const ChainLocals chain_at{kClipNo, kIdle, kClipName};
    const Chain chain{p.format, p.last, p.gap, p.voice, p.handle, p.rets.close, p.rets.sprintf, p.rets.play};

    r->DI = 0;
    f.set_local(kClipNo, 7);
    s.passage_start(p, at);
    do {
        poll();
        const uint16_t before = f.local(kClipNo);
        s.voice_chain(chain, chain_at);
        if (f.local(kClipNo) != before) {
            switch (f.local(kClipNo)) {
                case 8:
                    trigger(128);
                    break;
                case 11:
                    trigger(64);
                    break;
                case 15:
                    trigger(0);
                    break;
                default:
                    break;
            }
        }
        f.set_local(kScrollY, add_w(f.local(kScrollY), 2));
        if (sw(f.local(kScrollY)) > 32) {
            f.set_local(kSavedPage, word(0x1268, kPage));
            switch (r->DI) {
                case 1:
                    trigger(128);
                    break;
                case 8:
                    trigger(64);
                    break;
                case 20:
                    trigger(0);
                    break;
                default:
                    break;
            }
            f.set_local(kScrollY, 2);
            if (!s.voice_on(p.voice)) r->DI = add_w(r->DI, 1);
        }
        s.call(kFadeStep, 0x0ABD, {0, r->SI, add_w(r->SI, 63)});
        f.set_local(kVisible, sw(r->DI) < 3 ? r->DI : 3);
        s.wait_vretrace(p.rets.vretrace);
        s.copy_background(p.rets.copy_background);
        s.draw_lines(p, at);
        s.flip(p.rets.flip);
        s.pace_tick();
    } while (f.local(kClipNo) < 25 && sw(r->DI) < sw(p.advance_limit) && !s.key_down(p.input_test));
    return !s.passage_end(p, at);
}

bool Script::zoom_scene() const {
    const FarPlace handle = far_via(0x126E, kHandle);
    fade_flag(1);
    s.fade_out(0x0C00);
    fade_flag(0);
    s.call(kMusStop, 0x0C0D);
    s.free_buffers(0x0C12);
    s.palette(4, 0x0C1B);
    flag(0x1270, 43);
    s.load_pictures(0x0C2D);
    backdrop(0x1268, k.sprite, 160, 100, 43, 0x0C4A, 0x0C62);
    s.free_buffers(0x0C73);
    flag(0x1270, 46);
    flag(0x1270, 45);
    flag(0x1270, 44);
    s.load_pictures(0x0C94);
    s.start_clip(0x1272, voice_at, handle, 0x0CB4);
    s.copy_background(0x0CC4);
    blit(k.sprite, 160, 100, 44, 0x0CD9);
    s.flip(0x0CE1);
    s.fade_in(0x0CEA);

    const FarPlace pe = far_via(0x127A, 0);
    f.set_local(kLineSlot, s.picture_word(pe, 44, 0));
    f.set_local(kZoomH, s.picture_word(pe, 44, 2));
    f.set_local(kZoomSteps, 0);
    f.set_local(kSavedPage, r->SI);
    r->SI = f.local(kLineSlot);
    do {
        poll();
        if (rd16(r->DS, k.voice_status) == 0 && s.voice_on(voice_at)) s.close_clip(handle, 0x0D39);
        r->SI = sub_w(r->SI, 4);
        f.set_local(kZoomH, sub_w(f.local(kZoomH), 3));
        f.set_local(kZoomSteps, add_w(f.local(kZoomSteps), 1));
        s.wait_vretrace(0x0D4C);
        s.copy_background(0x0D51);
        // A size of 0 or below is no size to draw: the background stays.
        if (sw(r->SI) > 3 && sw(f.local(kZoomH)) > 0) {
            const uint16_t h = f.local(kZoomH);
            s.call(kScaled, 0x0D94,
                   {sub_w(160, sar_w(r->SI, 1)), sub_w(100, sar_w(h, 1)), r->SI, h,
                    s.picture(add_w(44, mod3(f.local(kZoomSteps)))), s.pictures_seg()});
        }
        s.flip(0x0D9C);
        s.call(kRotate, 0x0DA9, {92, 98});
        s.pace_tick();
    } while (!s.key_down(far_via(0x127C, kInput)) && sw(f.local(kZoomSteps)) < 80);
    f.set_local(kLineSlot, r->SI);
    r->SI = f.local(kSavedPage);
    if (esc(0x122E)) return false;
    if (s.voice_on(voice_at)) {
        s.ctv_stop(0x0E17);
        s.close_clip(handle, 0x0E25);
    }
    return true;
}

void Script::card_and_wipe_setup() const {
    s.fade_out(0x0E31);
    s.palette(5, 0x0E3D);
    fade_flag(0);
    s.free_buffers(0x0E4A);
    music(17, 0x127E, 0x1214, 0x0E59, 0x0E68);
    s.fill(0, 0x0E71);
    caption(112, 255, 0x1280, 0x0E91);
    s.flip(0x0E99);
    s.fade_in(0x0EA2);
    s.timed_wait(3000, 0x0EAE);

    s.free_buffers(0x0EB6);
    flag(0x128E, 48);
    flag(0x128E, 47);
    s.load_pictures(0x0ECF);
    backdrop(0x1268, k.image, 0, 45, 47, 0x0EEC, 0x0F04);
}

bool Script::wipe() const {
    const FarPlace input = far_via(0x1290, kInput);
    s.clear_key(input);
    set_word(0x1292, kWipePos, 0xFF92);
    do {
        poll();
        if (s.key_down(input)) {
            if (esc(0x1294)) return false;
            break;
        }
        set_word(0x1296, kWipePos, add_w(word(0x1296, kWipePos), 13));
        s.wait_vretrace(0x0F71);
        s.fill(0, 0x0F7A);
        s.call(kWipe, 0x0F82);
        caption(220, 255, 0x1298, 0x0F9F);
        s.flip(0x0FA7);
        s.pace_tick();
    } while (sw(word(0x1296, kWipePos)) < 320);

    s.wait_vretrace(0x0FD2);
    s.fill(0, 0x0FDB);
    s.call(kCopyRect, 0x0FFF, {0xA800, 0, 45, 21, 45, 17, 109});
    caption(220, 255, 0x129F, 0x101F);
    s.flip(0x1027);
    s.timed_wait(500, 0x1030);
    s.fill(0, 0x103C);
    blit(k.image, 84, 45, 48, 0x1054);
    caption(220, 255, 0x12A6, 0x1074);
    s.flip(0x107C);
    s.timed_wait(3000, 0x1085);
    return true;
}

bool Script::rise() const {
    const FarPlace input = far_via(0x1290, kInput);
    const FarPlace pe = far_via(0x12B4, 0);
    set_word(0x12AE, kClipTop, 0);
    set_word(0x12B0, kClipBottom, 200);
    s.palette(6, 0x10A7);
    s.fade_out(0x10B3);
    s.free_buffers(0x10BB);
    flag(0x12B2, 55);
    s.load_pictures(0x10CA);
    backdrop(0x1268, k.image, 90, 26, 55, 0x10E7, 0x10FF);
    s.clear_key(input);
    s.free_buffers(0x1126);
    flag(0x12B2, 54);
    flag(0x12B2, 53);
    s.load_pictures(0x113F);
    s.copy_background(0x1144);
    s.flip(0x1149);
    s.fade_in(0x1152);
    s.timed_wait(1000, 0x115E);

    set_word(0x12B0, kClipBottom, 174);
    f.set_local(kRiseTop, s.picture_word(pe, 53, 2));
    f.set_local(kSavedPage, r->SI);
    r->SI = 0;
    while (sw(r->SI) <= sw(f.local(kRiseTop))) {
        poll();
        if (s.key_down(input)) {
            if (esc(0x1294)) return false;
            break;
        }
        s.copy_background(0x11B9);
        const uint16_t x = add_w(105, static_cast<uint16_t>(s.picture_word(pe, 53, 0) / 2));
        const uint16_t y = sub_w(add_w(word(0x12B0, kClipBottom), shr_w(s.picture_word(pe, 53, 2), 1)), r->SI);
        blit(k.sprite, x, y, 53, 0x11F3);
        caption(220, 255, 0x12B6, 0x1213);
        s.flip(0x121B);
        s.pace_tick();
        r->SI = add_w(r->SI, 2);
    }
    f.set_local(kLineSlot, r->SI);
    r->SI = f.local(kSavedPage);
    s.timed_wait(1000, 0x124B);
    s.copy_background(0x1253);
    const uint16_t x = add_w(105, static_cast<uint16_t>(s.picture_word(pe, 54, 0) / 2));
    const uint16_t y = sub_w(word(0x12B0, kClipBottom), shr_w(s.picture_word(pe, 54, 2), 1));
    blit(k.sprite, x, y, 54, 0x1289);
    caption(220, 255, 0x12BF, 0x12A9);
    s.flip(0x12B1);
    s.timed_wait(3000, 0x12BA);
    return true;
}

void Script::flash_cards() const {
    set_word(0x12AE, kClipTop, 0);
    set_word(0x12B0, kClipBottom, 200);
    s.fade_out(0x12DC);
    s.free_buffers(0x12E4);
    s.palette(7, 0x12ED);
    for (uint16_t n : {52, 51, 50, 49}) flag(0x12C8, n);
    s.load_pictures(0x1319);
    s.fill(0, 0x1322);
    blit(k.image, 0, 0, 49, 0x133A);
    s.flip(0x1342);
    s.fade_in(0x134B);
    s.fill(0, 0x1357);
    s.timed_wait(500, 0x1363);
    s.flip(0x136B);
    s.timed_wait(500, 0x1374);
    s.fill(0, 0x1380);
    // The cards of pictures 50, 51 and 51, each the same code from its blit
    // on: the card shown, the other page cleared, the black page after it.
    const auto card = [&](uint16_t x, uint16_t y, uint16_t n, uint16_t ret_blit) {
        blit(k.image, x, y, n, ret_blit);
        s.flip(add_w(ret_blit, 0x08));
        s.fill(0, add_w(ret_blit, 0x11));
        s.timed_wait(800, add_w(ret_blit, 0x1D));
        s.flip(add_w(ret_blit, 0x25));
        s.timed_wait(500, add_w(ret_blit, 0x2E));
    };
    card(10, 82, 50, 0x1398);
    card(0, 0, 51, 0x13DE);
    card(0, 0, 51, 0x1424);
    s.fill(0, 0x145E);
    blit(k.image, 10, 82, 52, 0x1476);
    caption(200, 3, 0x12CA, 0x1496);
    s.flip(0x149E);
    s.timed_wait(3500, 0x14A7);
}

bool Script::flight() const {
    const FarPlace input = far_via(0x12DA, kInput);
    fade_flag(1);
    s.fade_out(0x14B8);
    s.call(kMusStop, 0x14C0);
    fade_flag(0);
    s.free_buffers(0x14CA);
    s.palette(8, 0x14D3);
    for (uint16_t n : {58, 57, 56}) flag(0x12C8, n);
    s.load_pictures(0x14F7);
    music(18, 0x127E, 0x12D6, 0x1506, 0x1515);
    set_word(0x12D8, kPage, 0xA800);
    s.fill(0, 0x1529);
    page_back(0x12D8);
    s.copy_background(0x153A);
    blit(k.sprite, 0, 260, 56, 0x154F);
    s.flip(0x1557);
    s.fade_in(0x1560);

    // One pass of a flight: the background, the caption, the sprite.
    const auto pass = [&](uint16_t ret_wait, uint16_t ret_copy, uint16_t text, uint16_t ret_text) {
        s.wait_vretrace(ret_wait);
        s.copy_background(ret_copy);
        s.caption(200, 92, 3, r->DS, text, ret_text);
    };
    const auto animated = [&](uint16_t x, uint16_t ret_blit, uint16_t ret_flip) {
        const uint16_t phase = mod3(f.local(kAnim));
        blit(k.sprite, x, add_w(f.local(kScratch), 2 * phase), add_w(56, phase), ret_blit);
        f.set_local(kAnim, add_w(f.local(kAnim), 1));
        s.flip(ret_flip);
        s.pace_tick();
    };

    // A flight over half the screen, SI counting from 0 to 160 by 2 (the
    // page word parked in its frame word meanwhile, the count left in the
    // line slot): the sprite at x0 + SI, its top at y0 - SI.
    const auto fly = [&](uint16_t x0, uint16_t y0, uint16_t ret_wait, uint16_t ret_copy, uint16_t text,
                         uint16_t ret_text, uint16_t ret_blit, uint16_t ret_flip) {
        f.set_local(kSavedPage, r->SI);
        r->SI = 0;
        while (sw(r->SI) < 160) {
            poll();
            if (s.key_down(input)) break;
            pass(ret_wait, ret_copy, text, ret_text);
            f.set_local(kScratch, sub_w(y0, r->SI));
            animated(add_w(x0, r->SI), ret_blit, ret_flip);
            r->SI = add_w(r->SI, 2);
        }
        f.set_local(kLineSlot, r->SI);
        r->SI = f.local(kSavedPage);
    };

    // The fly-in from the lower left.
    f.set_local(kAnim, 0);
    fly(0, 260, 0x1594, 0x1599, 0x12DC, 0x15B6, 0x15F5, 0x1601);
    if (esc(0x12EC)) return false;

    // The hover at the centre.
    f.set_local(kAnim, 0);
    s.clear_key(input);
    f.set_local(kSavedPage, r->SI);
    r->SI = f.local(kAnim);
    do {
        poll();
        if (s.key_down(input)) break;
        pass(0x1680, 0x1685, 0x12EE, 0x16A2);
        const uint16_t phase = mod3(r->SI);
        blit(k.sprite, 160, sub_w(100, 2 * phase), add_w(56, phase), 0x16DA);
        r->SI = add_w(r->SI, 1);
        s.flip(0x16E5);
        s.pace_tick();
    } while (sw(r->SI) <= 79);
    f.set_local(kAnim, r->SI);
    r->SI = f.local(kSavedPage);
    if (esc(0x12EC)) return false;

    // The fly-out to the upper right.
    f.set_local(kAnim, 0);
    s.clear_key(input);
    fly(160, 100, 0x1766, 0x176B, 0x12FD, 0x1788, 0x17CB, 0x17D7);

    // Until the song ends, or Esc.
    for (;;) {
        poll();
        if (esc(0x12EC)) return false;
        if (rd8(rd16(r->DS, 0x130C), kPlaying) == 0) {
            fade_flag(0);
            return true;
        }
    }
}

}  // namespace

void story_intro_script(CpuRegs* r, const StepsCopy& k) {
    CFrame f(r, 48, {Saved::SI, Saved::DI});
    const Script s(r, k, f);
    if (s.first_scene() && s.second_scene() && s.third_scene() && s.zoom_scene()) {
        s.card_and_wipe_setup();
        if (s.wipe() && s.rise()) {
            s.flash_cards();
            s.flight();
        }
    }
    f.leave();
}

}  // namespace story
