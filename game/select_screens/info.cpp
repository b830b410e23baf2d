// The high-score screen.
#include <initializer_list>

#include "core/frame.h"
#include "game/blit/draw_page.h"
#include "game/keyboard/input.h"
#include "game/program_control/state_record.h"
#include "game/select_screens/select_screens.h"

namespace selscreens {
namespace {

constexpr uint16_t kLocSavedPage = 2, kLocLine = 88, kLocLabel = 98, kLocals = 98;
constexpr uint16_t kNone = 10;  // DI when no entry waits for a name; SI once the song has ended
constexpr uint16_t kStoredPage = 0xA800, kShownPage = 0xA400;
constexpr uint16_t kRowX = 20, kRowY = 40, kRowStep = 28, kRowColour = 40, kNameX = 132, kNameMax = 11;
constexpr uint8_t kSong = 10;
constexpr uint16_t kEntries = kSelBestEntries, kEntry = SelBestEntry::kSize;
constexpr uint16_t kNameBytes = 12;

template <class T>
FarVarOf<T> var(uint16_t word, uint16_t off) {
    return FarVarOf<T>{Field<DataGroup, uint16_t>{word}, off};
}

struct Screen {
    CpuRegs* r;
    const InfoCopy& k;
    const CFrame& f;

    uint16_t data() const { return seg_rel(k.far_data); }
    uint16_t entry_at(uint16_t i) const { return static_cast<uint16_t>(k.table + kEntry * i); }
    uint16_t name_at(uint16_t i) const { return static_cast<uint16_t>(entry_at(i) + SelBestEntry::name.off); }
    uint16_t row_y(uint16_t i) const { return static_cast<uint16_t>(kRowY + kRowStep * i); }
    FarVarOf<uint16_t> score_lo(uint16_t i) const { return var<uint16_t>(k.w_scores, entry_at(i)); }
    FarVarOf<uint16_t> score_hi(uint16_t i) const {
        return var<uint16_t>(k.w_scores, static_cast<uint16_t>(entry_at(i) + 2));
    }
    uint32_t score(uint16_t i) const { return far_get(r, score_lo(i)) | uint32_t{far_get(r, score_hi(i))} << 16; }
    FarVarOf<uint16_t> page() const { return var<uint16_t>(k.w_page, DrawPage::page_seg.off); }

    void far(FarAddr to, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, to, k.seg, k.entry, args);
    }
    void crt(uint16_t fn, std::initializer_list<uint16_t> args) const { far(FarAddr{k.crt.seg, fn}, args); }
    // The shown score: the stored one times ten; the multiply removes its
    // own arguments.
    uint32_t shown(uint16_t i) const {
        const uint32_t s = score(i);
        push_args(r, {static_cast<uint16_t>(s), static_cast<uint16_t>(s >> 16), 10, 0});
        call_far(r, nullptr, k.crt.seg, k.crt.lmul, k.seg, k.entry);
        return r->AX | uint32_t{r->DX} << 16;
    }
    void draw_line(uint16_t i) const { far(k.draw_string, {kRowX, row_y(i), kRowColour, f.local_at(kLocLine), r->SS}); }
    void pace() const {
        const auto flag = var<uint8_t>(k.w_pacing, k.pacing);
        while (far_get(r, flag) != 0) loop_poll(r, code_addr(k.seg, k.entry));
        far_set<uint8_t>(r, flag, 1);
    }
};

}  // namespace

void sel_info_screen(CpuRegs* r, const InfoCopy& k) {
    CFrame f(r, kLocals, {Saved::SI, Saved::DI});
    const Screen s{r, k, f};
    const Segment data(s.data());
    const auto input = var<uint16_t>(k.w_input, k.input);
    const uint16_t rec_score = static_cast<uint16_t>(k.record + StateRecord::score.off);

    f.set_local(kLocSavedPage, far_get(r, s.page()));
    far_set<uint16_t>(r, var<uint16_t>(k.w_clip_top, DrawPage::clip_top.off), 0);
    far_set<uint16_t>(r, var<uint16_t>(k.w_clip_bottom, DrawPage::clip_bottom.off), 200);

    // Enter the score.
    const uint32_t result = far_get(r, var<uint16_t>(k.w_record, rec_score)) |
                            uint32_t{far_get(r, var<uint16_t>(k.w_record, static_cast<uint16_t>(rec_score + 2)))} << 16;
    r->DI = kNone;
    for (r->SI = 0; r->SI < kEntries; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        if (result < s.score(r->SI)) {
            loop_poll(r, code_addr(k.seg, k.entry));
            continue;
        }
        for (uint16_t j = kEntries - 1; j > r->SI; --j) {
            s.crt(k.crt.fmemmove,
                  {s.entry_at(j), s.data(), s.entry_at(static_cast<uint16_t>(j - 1)), s.data(), kEntry});
        }
        far_set<uint16_t>(r, s.score_lo(r->SI), static_cast<uint16_t>(result));
        far_set<uint16_t>(r, s.score_hi(r->SI), static_cast<uint16_t>(result >> 16));
        data.wr8(s.name_at(r->SI), 0);
        const uint8_t lives =
            far_get(r, var<uint8_t>(k.w_record, static_cast<uint16_t>(k.record + StateRecord::start_lives.off)));
        data.wr8(static_cast<uint16_t>(s.entry_at(r->SI) + SelBestEntry::lives_setting.off), lives);
        r->DI = r->SI;
        break;
    }

    // A name without its closing zero (a damaged score file) would run the
    // row text past the field: it ends at the field's last byte.
    for (uint16_t i = 0; i < kEntries; ++i) {
        bool closed = false;
        for (uint16_t b = 0; b < kNameBytes; ++b)
            closed = closed || data.rd8(static_cast<uint16_t>(s.name_at(i) + b)) == 0;
        if (!closed) data.wr8(static_cast<uint16_t>(s.name_at(i) + kNameBytes - 1), 0);
    }

    // Compose the table in the stored page.
    far_set<uint16_t>(r, s.page(), kStoredPage);
    for (r->SI = 0; r->SI < kEntries; r->SI = static_cast<uint16_t>(r->SI + 1)) {
        const uint8_t lives = data.rd8(static_cast<uint16_t>(s.entry_at(r->SI) + SelBestEntry::lives_setting.off));
        const uint16_t label = lives == 1 ? k.label_one : lives == 3 ? k.label_three : k.label_other;
        s.crt(k.crt.fstrcpy, {f.local_at(kLocLabel), r->SS, label, r->DS});
        const uint32_t v = s.shown(r->SI);
        s.crt(k.crt.sprintf, {f.local_at(kLocLine), r->SS, k.row_format, r->DS, static_cast<uint16_t>(r->SI + 1),
                              static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), s.name_at(r->SI), s.data(),
                              f.local_at(kLocLabel), r->SS});
        s.draw_line(r->SI);
        loop_poll(r, code_addr(k.seg, k.entry));
    }
    far_set<uint16_t>(r, s.page(), f.local(kLocSavedPage));

    // The song, played once.
    const auto loop = var<uint8_t>(k.w_loop, k.loop);
    far_set<uint8_t>(r, var<uint8_t>(k.w_song, k.song), kSong);
    s.far(k.start_song);
    far_set<uint8_t>(r, loop, 0);

    far_set<uint16_t>(r, s.page(), kShownPage);
    s.far(k.copy_page, {kStoredPage});
    s.far(k.flip);
    s.far(k.fade, {0});

    r->SI = 0;
    input_clear(r, input, INPUT_KEY_DOWN);
    for (;;) {
        s.far(k.copy_page, {kStoredPage});
        s.far(k.flip);
        if (r->DI <= 4) {
            s.far(k.toggle_page);
            far_set<uint8_t>(r, loop, 1);
            s.far(k.read_line, {kNameX, s.row_y(r->DI), s.name_at(r->DI), s.data(), kNameMax});
            far_set<uint8_t>(r, loop, 0);
            far_set<uint16_t>(r, s.page(), kStoredPage);
            const uint32_t v = s.shown(r->DI);
            s.crt(k.crt.sprintf,
                  {f.local_at(kLocLine), r->SS, k.name_format, r->DS, static_cast<uint16_t>(r->DI + 1),
                   static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), s.name_at(r->DI), s.data()});
            s.draw_line(r->DI);
            far_set<uint16_t>(r, s.page(), f.local(kLocSavedPage));
            input_clear(r, input, INPUT_KEY_DOWN);
            r->DI = kNone;
            s.far(k.toggle_page);
        }
        s.pace();
        if (far_get(r, var<uint8_t>(k.w_playing, k.playing)) == 0) r->SI = kNone;
        if (input_has(r, input, INPUT_KEY_DOWN) || r->SI != 0) break;
        loop_poll(r, code_addr(k.seg, k.entry));
    }

    far_set<uint16_t>(r, var<uint16_t>(k.w_record, rec_score), 0);
    far_set<uint16_t>(r, var<uint16_t>(k.w_record, static_cast<uint16_t>(rec_score + 2)), 0);
    s.far(k.chain_next, {static_cast<uint16_t>(r->SI == kNone ? 1 : 0)});
    f.leave();
}

}  // namespace selscreens
