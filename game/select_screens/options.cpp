// The options screen: the starting lives, the shield maximum and a music
// test, changed with the arrow keys on a screen redrawn once a tick.
#include <initializer_list>

#include "core/frame.h"
#include "game/blit/draw_page.h"
#include "game/keyboard/input.h"
#include "game/program_control/state_record.h"
#include "game/select_screens/select_screens.h"

namespace selscreens {
namespace {

constexpr uint16_t kLocFadePending = 0x102, kLocSavedPage = 6, kLocals = 0x102;
constexpr uint16_t kLabels = 0x36, kLevelWords = 0x4C, kMusicTitles = 0x100;
constexpr uint16_t kLabelBytes = 12, kLevelBytes = 7, kTitleBytes = 15;
constexpr uint16_t kLabelPage = 0xAC00;
constexpr uint16_t kSilent = 11, kRows = 4;
constexpr uint16_t kLabelColour = 31, kMarkColour = 3, kShadowColour = 240, kValueColour = 255;
constexpr uint8_t kEsc = 0x01, kEnter = 0x1C, kSpace = 0x39, kUp = 0x48, kLeft = 0x4B, kDown = 0x50, kRight = 0x4D;

// The first start's values, which a value outside the sets shows and steps
// as.
constexpr uint8_t kFirstLives = 3, kFirstShield = 6;

template <class T>
FarVarOf<T> var(uint16_t word, uint16_t off) {
    return FarVarOf<T>{Field<DataGroup, uint16_t>{word}, off};
}

uint8_t lives_in_set(uint8_t v) { return v == 1 || v == 3 || v == 5 ? v : kFirstLives; }
uint8_t shield_in_set(uint8_t v) { return v == 3 || v == 6 || v == 9 ? v : kFirstShield; }

struct Options {
    CpuRegs* r;
    const OptionsCopy& k;
    const CFrame& f;

    void far(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, k.seg, ret, args);
    }
    FarVarOf<uint16_t> page() const { return var<uint16_t>(k.w_page, DrawPage::page_seg.off); }
    FarVarOf<uint8_t> lives() const {
        return var<uint8_t>(k.w_record, static_cast<uint16_t>(k.record + StateRecord::start_lives.off));
    }
    FarVarOf<uint8_t> shield() const {
        return var<uint8_t>(k.w_record, static_cast<uint16_t>(k.record + StateRecord::full_shield.off));
    }
    FarVarOf<uint8_t> scan() const { return var<uint8_t>(k.w_scan, k.scan); }
    uint16_t level_word(uint16_t index) const {
        return f.local_at(static_cast<uint16_t>(kLevelWords - kLevelBytes * index));
    }
    void text(uint16_t x, uint16_t y, uint16_t colour, uint16_t at, uint16_t ret) const {
        far(k.draw_string, ret, {x, y, colour, at, r->SS});
    }
};

}  // namespace

void sel_select_loop(CpuRegs* r, const OptionsCopy& k) {
    CFrame f(r, kLocals, {Saved::SI, Saved::DI});
    const Options o{r, k, f};
    r->SI = 1;
    r->DI = kSilent;
    f.set_local(kLocSavedPage, far_get(r, o.page()));

    for (const OptionsCopy::TableRow& row : k.rows) {
        o.far(FarAddr{k.crt.seg, k.crt.fmemcpy}, row.ret_copy,
              {f.local_at(row.bp_d), r->SS, row.string, r->DS, row.bytes});
        if (row.ret_fill != 0) {
            o.far(FarAddr{k.crt.seg, k.crt.fmemset2}, row.ret_fill,
                  {f.local_at(static_cast<uint16_t>(row.bp_d - row.bytes)), r->SS, 0,
                   static_cast<uint16_t>(row.length - row.bytes)});
        }
    }
    f.set_local8(kLocFadePending, 1);

    far_set<uint16_t>(r, o.page(), kLabelPage);
    for (const OptionsCopy::Label& l : k.labels) o.far(k.draw_string, l.ret, {40, l.y, kLabelColour, l.string, r->DS});
    far_set<uint16_t>(r, o.page(), f.local(kLocSavedPage));

    o.far(k.wait_retrace, k.ret_retrace_first);
    far_set<uint8_t>(r, var<uint8_t>(k.w_song_start, k.song), kSilent);
    far_set<uint8_t>(r, var<uint8_t>(k.w_loop_start, k.loop), 0);

    const uint32_t loop_id = code_addr(k.seg, k.entry);
    for (;;) {
        o.far(k.wait_retrace, k.ret_retrace);
        o.far(k.copy_page, k.ret_copy_page, {kLabelPage});
        o.text(40, static_cast<uint16_t>(90 + 20 * r->SI), kMarkColour,
               f.local_at(static_cast<uint16_t>(kLabels - kLabelBytes * (r->SI - 1))), k.ret_strings[0]);
        // Values outside the sets show as the first start's.
        const auto lives_word = [&] { return o.level_word(lives_in_set(far_get(r, o.lives())) / 2); };
        const auto shield_word = [&] {
            return o.level_word(static_cast<uint16_t>(shield_in_set(far_get(r, o.shield())) / 3 - 1));
        };
        const uint16_t title = f.local_at(static_cast<uint16_t>(kMusicTitles - kTitleBytes * r->DI));
        o.text(201, 111, kShadowColour, lives_word(), k.ret_strings[1]);
        o.text(201, 131, kShadowColour, shield_word(), k.ret_strings[2]);
        o.text(201, 151, kShadowColour, title, k.ret_strings[3]);
        o.text(200, 110, kValueColour, lives_word(), k.ret_strings[4]);
        o.text(200, 130, kValueColour, shield_word(), k.ret_strings[5]);
        o.text(200, 150, kValueColour, title, k.ret_strings[6]);
        o.far(k.flip, k.ret_flip);
        if (f.local8(kLocFadePending) != 0) {
            o.far(k.fade, k.ret_fade_in, {0});
            f.set_local8(kLocFadePending, 0);
        }

        const uint8_t key = far_get(r, o.scan());
        if (key == kEnter || key == kSpace) {
            if (r->SI == kRows) {
                far_set<uint8_t>(r, o.scan(), kEsc);
            } else if (r->SI == 3 && r->DI == kSilent) {
                o.far(k.stop, k.ret_stop_silent);
                far_set<uint8_t>(r, var<uint8_t>(k.w_loop_silent, k.loop), 0);
            } else if (r->SI == 3) {
                const auto song = var<uint8_t>(k.w_song_row, k.song);
                const bool playing = far_get(r, var<uint8_t>(k.w_playing, k.playing)) != 0;
                if (!playing || far_get(r, song) != r->DI) {
                    far_set<uint8_t>(r, song, static_cast<uint8_t>(r->DI));
                    o.far(k.start_song, k.ret_start_song);
                }
            }
        } else if (key == kUp) {
            r->SI = r->SI == 1 ? kRows : static_cast<uint16_t>(r->SI - 1);
            far_set<uint8_t>(r, o.scan(), 0);
        } else if (key == kLeft) {
            if (r->SI == 1) {
                const uint8_t v = lives_in_set(far_get(r, o.lives()));
                far_set<uint8_t>(r, o.lives(), v == 1 ? 5 : static_cast<uint8_t>(v - 2));
            } else if (r->SI == 2) {
                const uint8_t v = shield_in_set(far_get(r, o.shield()));
                far_set<uint8_t>(r, o.shield(), v == 3 ? 9 : static_cast<uint8_t>(v - 3));
            } else if (r->SI == 3) {
                r->DI = r->DI == 0 ? kSilent : static_cast<uint16_t>(r->DI - 1);
            }
            far_set<uint8_t>(r, o.scan(), 0);
        } else if (key == kDown) {
            r->SI = r->SI == kRows ? 1 : static_cast<uint16_t>(r->SI + 1);
            far_set<uint8_t>(r, o.scan(), 0);
        } else if (key == kRight) {
            if (r->SI == 1) {
                const uint8_t v = lives_in_set(far_get(r, o.lives()));
                far_set<uint8_t>(r, o.lives(), v == 5 ? 1 : static_cast<uint8_t>(v + 2));
            } else if (r->SI == 2) {
                const uint8_t v = shield_in_set(far_get(r, o.shield()));
                far_set<uint8_t>(r, o.shield(), v == 9 ? 3 : static_cast<uint8_t>(v + 3));
            } else if (r->SI == 3) {
                r->DI = r->DI == kSilent ? 0 : static_cast<uint16_t>(r->DI + 1);
            }
            far_set<uint8_t>(r, o.scan(), 0);
        }

        const auto pacing = var<uint8_t>(k.w_pacing, k.pacing);
        while (far_get(r, pacing) != 0) loop_poll(r, loop_id);
        far_set<uint8_t>(r, pacing, 1);
        if (far_get(r, o.scan()) == kEsc) break;
        loop_poll(r, loop_id);
    }

    o.far(k.stop, k.ret_stop_end);
    o.far(k.fade, k.ret_fade_out, {1});
    f.leave();
}

}  // namespace selscreens
