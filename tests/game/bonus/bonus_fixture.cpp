#include "tests/game/bonus/bonus_fixture.h"

#include <cstring>

#include "dos/dos_host.h"
#include "game/resources/records.h"
#include "host/vga.h"

namespace bonustest {

std::jmp_buf g_chain_jump;
BonusTest* BonusTest::active_ = nullptr;

namespace {
const BonusCopy* copy_of(const std::string& program) {
    for (size_t i = 0; i < 4; ++i) {
        if (program == kPrograms[i]) return kCopies[i];
    }
    ADD_FAILURE() << "no bonus copy in " << program;
    return kCopies[0];
}
}  // namespace

void BonusTest::SetUp() {
    ProgramTest::SetUp();
    load(GetParam());
    k = copy_of(GetParam());
    vga_reset(&g_vga);
    vga_qxr_set_mode_y(&g_vga);
    g_vga.retrace_hook = [](VgaState* v) { v->retrace ^= 1; };
    g_dos_host.headless_clock_us = [] { return uint64_t{0}; };

    // The module's words: the world, the blitter's record, the playing
    // flag's segment, the data group.
    const uint16_t wld = world(), blt = blit();
    for (uint16_t w = 0; w < bonus::kRunWords; ++w) wr16(dgroup, static_cast<uint16_t>(k->run_words + 2 * w), wld);
    for (auto w : {bonus::kWPage, bonus::kWClipTop, bonus::kWClipBottom}) {
        wr16(dgroup, static_cast<uint16_t>(k->run_words + 2 * w), blt);
    }
    wr16(dgroup, static_cast<uint16_t>(k->run_words + 2 * bonus::kWPlaying), kMusicSeg);
    for (uint16_t w : {k->rd_passes, k->rd_border, k->rd_record, k->rd_dirs, k->rd_buttons, k->rd_input, k->rd_scan,
                       k->sel_input, k->sel_pacing, k->sel_scan, k->sel_owned, k->msg_input, k->msg_pacing}) {
        wr16(dgroup, w, wld);
    }
    wr16(dgroup, k->sel_page, blt);
    wr16(dgroup, k->sel_tint, blt);
    wr16(dgroup, k->roll_odds, dgroup);

    page_rec().set(DrawPage::page_seg, 0xA000);
    page_rec().set(DrawPage::clip_left, 0);
    page_rec().set(DrawPage::clip_right, 320);
    page_rec().set(DrawPage::clip_top, 0);
    page_rec().set(DrawPage::clip_bottom, 200);
    page_rec().set(DrawPage::tint, 0);

    for (int n = 0; n < kFrameCount; ++n) {
        RecordRef<SpriteFrame> f(world(), static_cast<uint16_t>(k->frames + 11 * n));
        f.set(SpriteFrame::width, kFrameW);
        f.set(SpriteFrame::height, kFrameH);
        f.set(SpriteFrame::packed_size, 0);
        f.set(SpriteFrame::next_frame, 0);
        f.set(SpriteFrame::pixels, FarPtr{static_cast<uint16_t>(16 * n), kPixelSeg});
        for (int i = 0; i < kFrameW * kFrameH; ++i) wr8(kPixelSeg, static_cast<uint16_t>(16 * n + i), colour_of(n));
    }
    ship().set(PlayerBlock::bonus_draws, 0);
    set_record(0x04, 0);
    for (int i = 0; i < 10; ++i) set_border(i, 16);

    spy_retrace = spy(k->gfx_vretrace, "gfx_wait_vretrace", [this](CpuRegs*) {
        if (on_retrace) on_retrace(spies.calls.back());
    });
    spy_fill = spy(k->gfx_fill, "gfx_fill_page");
    spy_fade = spy(k->pal_fade, "pal_fade_blocking");
    spy_palette = spy(k->pal_read, "pal_read_record");
    spy_chain = spy(k->chain_next, "prg_chain_next", [](CpuRegs*) { std::longjmp(g_chain_jump, 1); });
    spy_song = spy(k->mus_start, "mus_start_song", [this](CpuRegs*) {
        songs.push_back(rd8(world(), k->song));
        if (music) wr8(kMusicSeg, k->playing, 1);
        song_started_at = ticks;
    });
    spy_wait = spy(k->tmr_wait, "tmr_wait_ticks", [this](CpuRegs*) {
        if (on_wait) on_wait(spies.calls.back());
    });
    spy_note = spy(k->sfx_note, "seq_sfx_note");

    active_ = this;
    rt_poll_fn = &BonusTest::poll_fn;
    rt_poll_interval = rt_poll_countdown = 1;
}

void BonusTest::TearDown() {
    g_dos_host.headless_clock_us = nullptr;
    active_ = nullptr;
    ProgramTest::TearDown();
}

void BonusTest::poll_fn(CpuRegs*, uint32_t loop_id) {
    BonusTest* t = active_;
    if (t == nullptr) return;
    ++t->ticks;
    wr8(t->world(), static_cast<uint16_t>(t->k->block + kPacingFlag), 0);
    if (rd8(kMusicSeg, t->k->playing) != 0 && t->ticks - t->song_started_at >= t->song_ticks) {
        wr8(kMusicSeg, t->k->playing, 0);
    }
    if (t->on_tick) t->on_tick(t->ticks);
    if (t->ticks > t->tick_limit) {
        ADD_FAILURE() << "a wait never ended, at " << std::hex << loop_id;
        std::longjmp(g_chain_jump, 2);
    }
}

int BonusTest::spy(FarAddr a, const char* name, std::function<void(CpuRegs*)> act) {
    spies.at(a.seg, a.off, std::move(act), qxtest::SpyReturn::Far, 0, name);
    return spy_count_++;
}

bool BonusTest::run(uint16_t off, std::initializer_list<uint16_t> args) {
    ticks = 0;
    song_started_at = 0;
    if (setjmp(g_chain_jump) == 0) {
        push_args(args);
        call(k->seg, off);
        return false;
    }
    rt_shadow_reset();
    return true;
}

uint8_t BonusTest::pixel(uint16_t area, int x, int y) {
    return g_vga.planes[x & 3][static_cast<uint16_t>((area - 0xA000) * 16 + y * 80 + (x >> 2))];
}

void BonusTest::fill_area(uint16_t area, uint8_t v) {
    for (auto& plane : g_vga.planes) std::memset(plane + (area - 0xA000) * 16, v, 16000);
}

std::vector<qxtest::SpyCall> BonusTest::calls_of(int spy) const {
    std::vector<qxtest::SpyCall> out;
    for (const auto& c : spies.calls) {
        if (c.spy == spy) out.push_back(c);
    }
    return out;
}

std::vector<uint16_t> BonusTest::ret_offs(int spy) const {
    std::vector<uint16_t> out;
    for (const auto& c : calls_of(spy)) out.push_back(c.ret_off);
    return out;
}

}  // namespace bonustest
