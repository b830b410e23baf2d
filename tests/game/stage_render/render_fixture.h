// A stage program on the emulated machine for the frame render: its
// registration table and C runtime, the VGA in the game's unchained mode,
// every data-group word that the render reads holding its paragraph (the
// rest of the data group poisoned), empty object tables, and two sprite-frame
// tables of small solid frames, each frame a colour of its own. The text
// routine and the direction routine are spies: the text one records the
// string it is given, the direction one writes the direction's vector.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "game/boss/boss_block.h"
#include "game/player_ship/player_block.h"
#include "game/resources/records.h"
#include "game/stage_render/stage_render.h"
#include "host/vga.h"
#include "tests/game/timer/program_fixture.h"

namespace rndtest {

using P = PlayerBlock;

inline const rnd::RndCopy* const kCopies[] = {&kRndStg1, &kRndStg2, &kRndStg3, &kRndStg4, &kRndStg5};
inline const char* const kStages[] = {"stg1", "stg2", "stg3", "stg4", "stg5"};

inline const rnd::RndCopy& copy_of(const std::string& program) {
    for (const rnd::RndCopy* c : kCopies) {
        if (program == c->program) return *c;
    }
    ADD_FAILURE() << "no stage " << program;
    return *kCopies[0];
}

inline constexpr uint8_t kPoison = 0xCC;
inline constexpr uint16_t kPixSegA = 0x7000, kPixSegB = 0x8000;  // frame pixels, 512 bytes a frame
// Entries of the frame tables that the tests fill: table A runs up to the
// blast table in every stage; table B holds at least 74.
inline constexpr uint16_t kFramesB = 74;

// The colour of a frame's pixels: table A from 10h, table B from 80h.
inline uint8_t colour_a(uint8_t n) { return static_cast<uint8_t>(0x10 + n); }
inline uint8_t colour_b(uint8_t n) { return static_cast<uint8_t>(0x80 + n); }

// The vector of length 300 of a direction 0..15, y downward: 300 sin and
// cos of the direction's angle, rounded.
inline int16_t dir_x(int d) { return static_cast<int16_t>(std::lround(-300.0 * std::sin(d * M_PI / 8))); }
inline int16_t dir_y(int d) { return static_cast<int16_t>(std::lround(300.0 * std::cos(d * M_PI / 8))); }

struct Box {
    int count = 0, x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    int cx() const { return (x0 + x1 + 1) / 2; }
    int cy() const { return (y0 + y1 + 1) / 2; }
};

// The pixels of one colour on the page at A000h.
inline uint8_t px(int x, int y) { return qxtest::page_pixel(0, x, y); }
inline Box box_of(uint8_t colour, int x0 = 0, int y0 = 0, int x1 = 320, int y1 = 200) {
    Box b;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (px(x, y) != colour) continue;
            ++b.count;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}
inline void fill_page(uint8_t v) {
    for (int p = 0; p < 4; ++p) std::memset(g_vga.planes[p], v, 0x4000);
}

struct TextCall {
    uint16_t x, y, colour, ret;
    std::string text;
};

class RenderTest : public qxtest::ProgramTest {
protected:
    const rnd::RndCopy* k = nullptr;
    qxtest::Spies spies;
    std::vector<TextCall> texts;
    std::vector<std::vector<uint16_t>> dir_calls;  // args and return offset
    uint16_t frames_a_count = 0;
    bool real_directions = false;  // set before start(): the program's own dir_to_velocity runs

    void start(const std::string& name) {
        load(name.c_str());
        k = &copy_of(name);
        vga_reset(&g_vga);
        vga_qxr_set_mode_y(&g_vga);
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), kPoison);
        const uint16_t wld = world(), blt = blitter();
        for (rnd::Word v :
             {k->items.word, k->enemy_shots.word, k->enemies.word, k->player_shots.word, k->special_shots.word,
              k->blasts.word, k->player.word, k->record.word, k->boss.flash_read_word, k->boss.phase_word,
              k->boss.hp_word, k->boss.block_word, k->pose_counter_word}) {
            wr16(dgroup, v.off, wld);
        }
        wr16(dgroup, k->tint_word.off, blt);
        if (k->has_lower_edge) {
            wr16(dgroup, k->edge.clip_word_enemies.off, blt);
            wr16(dgroup, k->edge.clip_word_boss.off, blt);
            wr16(dgroup, k->edge.counter_word_enemies.off, wld);
            wr16(dgroup, k->edge.counter_word_boss.off, wld);
        }
        if (k->has_foreground) wr16(dgroup, k->foreground.word.off, wld);
        set_format(k->score_format, "%07ld");
        set_format(k->lives_format, "%d");

        page().set(DrawPage::page_seg, 0xA000);
        set_clip(0, 320, 0, 200);
        page().set(DrawPage::tint, 0);

        frames_a_count = static_cast<uint16_t>(std::min((k->blasts.base - k->frames_a) / 11, 50));
        for (uint8_t n = 0; n < frames_a_count; ++n) set_frame_a(n, 8, 6);
        for (uint8_t n = 0; n < kFramesB; ++n) set_frame_b(n, 8, 6);
        empty_tables();
        if (k->has_foreground) {
            // Out of sight unless a test brings them in.
            for (uint16_t i = 0; i < 3; ++i) {
                wr16(wld, static_cast<uint16_t>(k->foreground.base + 4 * i), 1000);
                wr16(wld, static_cast<uint16_t>(k->foreground.base + 4 * i + 2), 2);
            }
        }

        spy(k->txt_draw_string, "txt_draw_string", [this](CpuRegs* r) {
            const uint16_t sp = r->SP;
            TextCall t{rd16(r->SS, sp + 4), rd16(r->SS, sp + 6), rd16(r->SS, sp + 8), rd16(r->SS, sp), {}};
            const uint16_t off = rd16(r->SS, sp + 10), seg = rd16(r->SS, sp + 12);
            for (uint16_t i = 0; i < 64; ++i) {
                const uint8_t c = rd8(seg, static_cast<uint16_t>(off + i));
                if (!c) break;
                t.text += static_cast<char>(c);
            }
            texts.push_back(t);
        });
        if (real_directions) return;
        spy(k->dir_to_velocity, "dir_to_velocity", [this](CpuRegs* r) {
            const uint16_t sp = r->SP;
            std::vector<uint16_t> a;
            for (uint16_t i = 0; i < 5; ++i) a.push_back(rd16(r->SS, static_cast<uint16_t>(sp + 4 + 2 * i)));
            a.push_back(rd16(r->SS, sp));
            const int d = a[0];
            if (d < 16) {
                wr16(a[2], a[1], static_cast<uint16_t>(dir_x(d)));
                wr16(a[4], a[3], static_cast<uint16_t>(dir_y(d)));
            }
            dir_calls.push_back(a);
        });
    }

    void spy(FarAddr a, const char* name, std::function<void(CpuRegs*)> act) {
        const Routine fn = spies.routine(a.seg, a.off, std::move(act));
        if (far_lookup(abs_seg(a.seg), a.off)) {
            replace_entry(a.seg, a.off, fn);
        } else {
            far_register(a.seg, a.off, fn, name);
        }
    }

    uint16_t world() const { return abs_seg(k->world); }
    uint16_t blitter() const { return abs_seg(k->blit_seg); }
    DrawPageRef page() const { return DrawPageRef(k->blit_seg); }
    void set_clip(int16_t l, int16_t rt, int16_t t, int16_t b) {
        page().set(DrawPage::clip_left, l);
        page().set(DrawPage::clip_right, rt);
        page().set(DrawPage::clip_top, t);
        page().set(DrawPage::clip_bottom, b);
    }
    uint8_t tint() const { return page().get(DrawPage::tint); }
    void set_format(uint16_t off, const char* f) {
        for (size_t i = 0; i <= std::strlen(f); ++i)
            wr8(dgroup, static_cast<uint16_t>(off + i), static_cast<uint8_t>(f[i]));
    }

    // Frames: solid w x h rectangles; next frame: n + 1 (last back to 0).
    RecordRef<SpriteFrame> frame_a(uint16_t n) const {
        return RecordRef<SpriteFrame>(world(), static_cast<uint16_t>(k->frames_a + 11 * n));
    }
    RecordRef<SpriteFrame> frame_b(uint16_t n) const {
        return RecordRef<SpriteFrame>(world(), static_cast<uint16_t>(k->frames_b + 11 * n));
    }
    void set_frame(RecordRef<SpriteFrame> f, uint16_t pix_seg, uint8_t n, uint16_t count, uint16_t w, uint16_t h,
                   uint8_t colour) {
        f.set(SpriteFrame::width, w);
        f.set(SpriteFrame::height, h);
        f.set(SpriteFrame::packed_size, 0);
        f.set(SpriteFrame::next_frame, static_cast<uint8_t>((n + 1) % count));
        const uint16_t off = static_cast<uint16_t>(n * 512);
        f.set(SpriteFrame::pixels, FarPtr{off, pix_seg});
        for (uint16_t i = 0; i < w * h && i < 512; ++i) wr8(pix_seg, static_cast<uint16_t>(off + i), colour);
    }
    void set_frame_a(uint8_t n, uint16_t w, uint16_t h) {
        set_frame(frame_a(n), kPixSegA, n, frames_a_count, w, h, colour_a(n));
    }
    void set_frame_b(uint8_t n, uint16_t w, uint16_t h) {
        set_frame(frame_b(n), kPixSegB, n, kFramesB, w, h, colour_b(n));
    }

    // Records.
    RecordRef<P> ship() const { return RecordRef<P>(world(), k->player.base); }
    uint16_t item_at(uint16_t i) const { return static_cast<uint16_t>(k->items.base + 5 * i); }
    void set_item(uint16_t i, uint8_t kind, uint16_t x, uint16_t y) {
        wr8(world(), item_at(i), kind);
        wr16(world(), static_cast<uint16_t>(item_at(i) + 1), x);
        wr16(world(), static_cast<uint16_t>(item_at(i) + 3), y);
    }
    RecordRef<ShotSlot> shot(const rnd::Table& t, uint16_t i) const { return shot_at(world(), t.base, *k->shot, i); }
    void set_shot(const rnd::Table& t, uint16_t i, uint8_t frame, int16_t x, int16_t y) {
        shot(t, i).set(ShotSlot::state, 1);
        shot(t, i).set(Field<ShotSlot, uint8_t>{k->shot->frame.off}, frame);
        shot(t, i).set(Field<ShotSlot, int16_t>{k->shot->x.off}, x);
        shot(t, i).set(Field<ShotSlot, int16_t>{k->shot->y.off}, y);
    }
    uint8_t shot_frame(const rnd::Table& t, uint16_t i) const { return shot(t, i).get(k->shot->frame); }
    RecordRef<EnemySlot> enemy(uint16_t i) const { return enemy_at(world(), k->enemies.base, *k->enemy, i); }
    void set_enemy(uint16_t i, int16_t hp, uint8_t frame, int16_t x, int16_t y, uint8_t flash = 0) {
        enemy(i).set(EnemySlot::hp, hp);
        enemy(i).set(EnemySlot::aux, 0);
        enemy(i).set(k->enemy->frame, frame);
        enemy(i).set(k->enemy->hit_flash, flash);
        enemy(i).set(k->enemy->x, x);
        enemy(i).set(k->enemy->y, y);
    }
    uint16_t blast_at(uint16_t i) const { return static_cast<uint16_t>(k->blasts.base + k->blast.size * i); }
    void set_blast(uint16_t i, uint8_t frame, int16_t x, int16_t y) {
        wr16(world(), static_cast<uint16_t>(blast_at(i) + k->blast.in_use), 1);
        wr8(world(), static_cast<uint16_t>(blast_at(i) + k->blast.frame), frame);
        wr16(world(), static_cast<uint16_t>(blast_at(i) + k->blast.x), static_cast<uint16_t>(x));
        wr16(world(), static_cast<uint16_t>(blast_at(i) + k->blast.y), static_cast<uint16_t>(y));
    }
    // Boss fields.
    void set_boss(int16_t hp, uint8_t pose, int16_t x, int16_t y, uint8_t flash = 0) {
        wr16(world(), k->boss.hp, static_cast<uint16_t>(hp));
        wr8(world(), k->boss.pose, pose);
        wr16(world(), k->boss.x, static_cast<uint16_t>(x));
        wr16(world(), k->boss.y, static_cast<uint16_t>(y));
        wr8(world(), k->boss.flash, flash);
        if (k->silhouette_mode5) wr8(world(), k->boss.mode, 0);
    }
    uint8_t boss_pose() const { return rd8(world(), k->boss.pose); }
    uint8_t boss_flash() const { return rd8(world(), k->boss.flash); }
    void set_phase(uint8_t v) { wr8(world(), k->boss.phase, v); }
    void set_record8(uint16_t d, uint8_t v) { wr8(world(), static_cast<uint16_t>(k->record.base + d), v); }
    void set_score(uint32_t v) {
        wr16(world(), static_cast<uint16_t>(k->record.base + 5), static_cast<uint16_t>(v));
        wr16(world(), static_cast<uint16_t>(k->record.base + 7), static_cast<uint16_t>(v >> 16));
    }

    // Nothing to draw but the panel: free slots, no boss, no ship, no cells.
    void empty_tables() {
        for (uint16_t i = 0; i < 6; ++i) set_item(i, 200, 0, 0);
        for (uint16_t i = 0; i < 32; ++i) shot(k->enemy_shots, i).set(ShotSlot::state, 0);
        for (uint16_t i = 0; i < 23; ++i) shot(k->player_shots, i).set(ShotSlot::state, 0);
        for (uint16_t i = 0; i < 8; ++i) shot(k->special_shots, i).set(ShotSlot::state, 0);
        for (uint16_t i = 0; i < 16; ++i) {
            set_enemy(i, 0, 0, 0, 0);
        }
        for (uint16_t i = 0; i < 5; ++i) wr16(world(), static_cast<uint16_t>(blast_at(i) + k->blast.in_use), 0);
        set_boss(0, 1, 160, 60);
        set_phase(1);
        for (uint16_t d = 0; d < P::kSize; ++d) wr8(world(), static_cast<uint16_t>(k->player.base + d), 0);
        ship().set(P::ship_frame, 40);
        ship().set(P::ship_state, 30);
        ship().set(P::special_weapon, 23);
        ship().set(P::lives, 3);
        ship().set(P::ship_x, 100);
        ship().set(P::ship_y, 100);
        set_record8(0x0A, 0);
        set_score(0);
    }
    // A live ship at (x, y) under control.
    void live_ship(int16_t x, int16_t y) {
        ship().set(P::shield, 5);
        ship().set(P::ship_x, x);
        ship().set(P::ship_y, y);
    }

    void render() { call(0x0000, k->entry); }
};

}  // namespace rndtest
