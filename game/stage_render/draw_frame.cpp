// The stage frame render: items, enemy shots, enemies, boss, player shots,
// special shots, the ship group, blasts, (stage 3) the foreground objects,
// then the panel. What is drawn later covers what was drawn earlier.
#include <initializer_list>

#include "core/arith.h"
#include "core/dispatch.h"
#include "core/frame.h"
#include "game/blit/blit.h"
#include "game/boss/boss_block.h"
#include "game/player_ship/player_block.h"
#include "game/resources/records.h"
#include "game/stage_loop/stage_phase.h"
#include "game/stage_render/stage_render.h"

namespace {

using namespace rnd;
using P = PlayerBlock;

constexpr uint16_t kTint = 0x1C, kClipBottom = 0x1A;
constexpr uint8_t kNoItem = 200;
constexpr uint8_t kFrameBonus = 0, kFrameCounter = 16, kFramePanel = 37, kFrameCellFull = 38, kFrameCellEmpty = 39,
                  kFramePod26 = 53, kFrameEdge = 47;
constexpr uint8_t kNoWeapon = 23, kWeaponPod = 26, kWeaponTwin = 29;
constexpr uint8_t kWhite = 100, kBarrierTint = 1;
constexpr uint8_t kScaledKind = 68, kScaledDiv = 3;
constexpr int16_t kReleased = 1220;
// Tested in this order.
constexpr uint8_t kBossPhases[] = {PHASE_BOSS, PHASE_MIDBOSS, PHASE_PAUSED_MIDBOSS, PHASE_PAUSED_BOSS, PHASE_CONTINUE};
constexpr uint8_t kAngles = 16;
constexpr uint16_t kTextColour = 255;

// The render's state within one call.
class Render {
public:
    Render(CpuRegs* r, const RndCopy& k) : r_(r), k_(k), world_(seg_rel(k.world)) {}

    void run(CFrame& f);

private:
    CpuRegs* r_;
    const RndCopy& k_;
    uint16_t world_;  // absolute

    // ES := the paragraph in data-group word w.
    uint16_t es(Word w) const {
        r_->ES = DataRef(r_->DS).get(w);
        return r_->ES;
    }
    uint8_t rd8_via(Word w, uint16_t off) const { return Segment(es(w)).rd8(off); }
    uint16_t rd16_via(Word w, uint16_t off) const { return Segment(es(w)).rd16(off); }
    void wr8_via(Word w, uint16_t off, uint8_t v) const { Segment(es(w)).wr8(off, v); }
    void wr16_via(Word w, uint16_t off, uint16_t v) const { Segment(es(w)).wr16(off, v); }

    void set_tint(uint8_t v) const { wr8_via(k_.tint_word, kTint, v); }

    uint16_t player_at(Field<P, uint8_t> f) const { return static_cast<uint16_t>(k_.player.base + f.off); }
    uint16_t player_at(Field<P, int16_t> f) const { return static_cast<uint16_t>(k_.player.base + f.off); }
    uint8_t ship8(Field<P, uint8_t> f) const { return rd8_via(k_.player.word, player_at(f)); }
    uint16_t ship16(Field<P, int16_t> f) const { return rd16_via(k_.player.word, player_at(f)); }
    void set_ship8(Field<P, uint8_t> f, uint8_t v) const { wr8_via(k_.player.word, player_at(f), v); }
    void set_ship16(Field<P, int16_t> f, uint16_t v) const { wr16_via(k_.player.word, player_at(f), v); }

    // Entry n of a sprite-frame table (16-bit offsets, as the code computes them).
    static uint16_t entry(uint16_t table, uint16_t n) { return add_w(table, mul_lo(n, SpriteFrame::kSize)); }
    // The next-frame byte of entry n, through the world paragraph.
    uint8_t next_of(uint16_t table, uint8_t n) const {
        r_->ES = world_;
        return Segment(world_).rd8(add_w(entry(table, n), SpriteFrame::next_frame.off));
    }
    uint16_t height_of(uint16_t table, uint16_t n) const {
        r_->ES = world_;
        return Segment(world_).rd16(add_w(entry(table, n), SpriteFrame::height.off));
    }

    // A call with its argument words (call_far_args) from the module's code
    // segment.
    void call(FarAddr to, uint16_t ret, std::initializer_list<uint16_t> args) const {
        call_far_args(r_, to, 0x0000, ret, args);
    }
    // blit_sprite / the silhouette / the image put: (x, y, far frame).
    void blit(uint16_t entry_off, uint16_t x, uint16_t y, uint16_t table, uint16_t n, uint16_t ret) const {
        call(FarAddr{k_.blit_seg, entry_off}, ret, {x, y, entry(table, n), world_});
    }
    void sprite(uint16_t x, uint16_t y, uint16_t table, uint16_t n, uint16_t ret) const {
        blit(BLIT_SPRITE, x, y, table, n, ret);
    }

    void items();
    void shots(const Table& t, uint16_t count, uint16_t table, uint16_t ret);
    void enemies();
    void boss();
    void lower_edge(Word clip_word, uint16_t x, uint16_t y, uint16_t h, uint8_t counter, uint16_t ret) const;
    void ship_group();
    void blasts();
    void foreground();
    void panel(CFrame& f);
};

void Render::run(CFrame& f) {
    items();
    shots(k_.enemy_shots, 32, k_.frames_a, k_.ret.enemy_shot);
    enemies();
    boss();
    shots(k_.player_shots, 23, k_.frames_b, k_.ret.player_shot);
    shots(k_.special_shots, 8, k_.frames_b, k_.ret.special_shot);
    if (sw(ship16(P::shield)) != 0) ship_group();
    set_ship8(P::ship_frame, next_of(k_.frames_b, ship8(P::ship_frame)));
    set_ship8(P::hit_flash, 0);
    set_tint(0);
    blasts();
    if (k_.has_foreground) foreground();
    panel(f);
}

void Render::items() {
    for (uint16_t i = 0; i < 6; ++i) {
        const uint16_t at = add_w(k_.items.base, mul_lo(i, kItemSize));
        const uint8_t kind = rd8_via(k_.items.word, add_w(at, kItemKind));
        if (kind != kNoItem) {
            sprite(rd16_via(k_.items.word, add_w(at, kItemX)), rd16_via(k_.items.word, add_w(at, kItemY)), k_.frames_b,
                   rd8_via(k_.items.word, add_w(at, kItemKind)), k_.ret.item);
        }
        loop_poll(r_, k_.loop_id);
    }
}

// Shots of one table: drawn from `table`, their frames advanced through it.
void Render::shots(const Table& t, uint16_t count, uint16_t table, uint16_t ret) {
    const ShotSlot::Layout& l = *k_.shot;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t at = add_w(t.base, mul_lo(i, l.size));
        if (rd16_via(t.word, at) != 0) {
            const uint16_t frame_at = add_w(at, l.frame.off);
            sprite(rd16_via(t.word, add_w(at, l.x.off)), rd16_via(t.word, add_w(at, l.y.off)), table,
                   rd8_via(t.word, frame_at), ret);
            wr8_via(t.word, frame_at, next_of(table, rd8_via(t.word, frame_at)));
        }
        loop_poll(r_, k_.loop_id);
    }
}

void Render::enemies() {
    const EnemySlot::Layout& l = *k_.enemy;
    const Word w = k_.enemies.word;
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t at = add_w(k_.enemies.base, mul_lo(i, l.size));
        if (rd16_via(w, at) != 0) {
            if (k_.release_1220 && sw(rd16_via(w, at)) == kReleased) wr16_via(w, at, 0);
            const uint16_t frame_at = add_w(at, l.frame.off), flash_at = add_w(at, l.hit_flash.off);
            set_tint(rd8_via(w, flash_at));
            const uint16_t x = rd16_via(w, add_w(at, l.x.off)), y = rd16_via(w, add_w(at, l.y.off));
            if (k_.scaled_kind68 && rd8_via(w, add_w(at, EnemySlot::aux.off)) == kScaledKind) {
                // One size for both sides; the top-left corner at the enemy's position.
                const uint16_t size = rd8_via(w, add_w(at, EnemySlot::state.off)) / kScaledDiv;
                call(FarAddr{k_.blit_seg, BLIT_SPRITE_SCALED}, k_.ret.enemy_scaled,
                     {x, y, size, size, entry(k_.frames_a, rd8_via(w, frame_at)), world_});
            } else {
                sprite(x, y, k_.frames_a, rd8_via(w, frame_at), k_.ret.enemy);
            }
            wr8_via(w, frame_at, next_of(k_.frames_a, rd8_via(w, frame_at)));
            wr8_via(w, flash_at, 0);
            if (k_.has_lower_edge) {
                const uint16_t h = shr_w(height_of(k_.frames_a, rd8_via(w, frame_at)), 1);
                const uint8_t counter = rd8_via(k_.edge.counter_word_enemies, player_at(P::frame_counter));
                lower_edge(k_.edge.clip_word_enemies, rd16_via(w, add_w(at, l.x.off)), rd16_via(w, add_w(at, l.y.off)),
                           h, counter, k_.ret.enemy_edge);
            }
        }
        loop_poll(r_, k_.loop_id);
    }
}

// The frame of the lower edge where an object of half height h centred at
// (x, y) crosses the clip window's bottom row; equality on either side draws
// nothing.
void Render::lower_edge(Word clip_word, uint16_t x, uint16_t y, uint16_t h, uint8_t counter, uint16_t ret) const {
    const uint16_t c = rd16_via(clip_word, kClipBottom);
    if (sw(add_w(y, h)) > sw(c) && sw(sub_w(y, h)) < sw(c)) {
        const uint16_t n = static_cast<uint16_t>(kFrameEdge + counter % 3);
        sprite(x, sub_w(c, shr_w(height_of(k_.frames_a, n), 1)), k_.frames_a, n, ret);
    }
}

void Render::boss() {
    const BossPlaces& b = k_.boss;
    set_tint(rd8_via(b.flash_read_word, b.flash));
    bool in_phase = false;
    for (uint8_t phase : kBossPhases) {  // the byte read afresh for each test
        if (rd8_via(b.phase_word, b.phase) == phase) {
            in_phase = true;
            break;
        }
    }
    if (in_phase && rd16_via(b.hp_word, b.hp) != 0) {
        const uint16_t x = rd16_via(b.block_word, b.x), y = rd16_via(b.block_word, b.y);
        const uint8_t pose = rd8_via(b.block_word, b.pose);
        if (k_.silhouette_mode5 && rd8_via(b.block_word, b.mode) == BossBlock::kModeEntry) {
            blit(BLIT_SPRITE_SILHOUETTE, x, y, k_.frames_a, pose, k_.ret.boss_silhouette);
        } else {
            sprite(x, y, k_.frames_a, pose, k_.ret.boss);
        }
    }
    wr8_via(b.block_word, b.flash, 0);
    if (k_.pose_every_frame || (rd8_via(k_.pose_counter_word, player_at(P::frame_counter)) & 1) != 0) {
        wr8_via(b.block_word, b.pose, next_of(k_.frames_a, rd8_via(b.block_word, b.pose)));
    }
    if (k_.has_lower_edge) {
        const uint16_t h = shr_w(height_of(k_.frames_a, rd8_via(b.block_word, b.pose)), 1);
        const uint8_t counter = rd8_via(k_.edge.counter_word_boss, player_at(P::frame_counter));
        lower_edge(k_.edge.clip_word_boss, rd16_via(b.block_word, b.x), rd16_via(b.block_word, b.y), h, counter,
                   k_.ret.boss_edge);
    }
    set_tint(0);
}

void Render::ship_group() {
    // The barrier: a struck barrier is drawn dark for one frame.
    if ((ship8(P::barrier) & kBarrierTouched) != 0) set_tint(kBarrierTint);
    set_ship8(P::barrier, static_cast<uint8_t>(ship8(P::barrier) & ~kBarrierTouched));
    if (ship8(P::barrier) != 0) {
        sprite(ship16(P::ship_x), ship16(P::ship_y), k_.frames_b,
               static_cast<uint16_t>(kBarrierFrame + (ship8(P::frame_counter) & 1)), k_.ret.barrier);
    }

    // The ship, white on even recovery counts; what follows flashes with it.
    set_tint(ship8(P::hit_flash));
    const uint8_t state = ship8(P::ship_state);
    if (state < kShipUnderControl && (state & 1) == 0) set_tint(kWhite);
    sprite(ship16(P::ship_x), ship16(P::ship_y), k_.frames_b, ship8(P::ship_frame), k_.ret.ship);

    if (ship8(P::orbiter) != 0) {
        if (ship8(P::orbiter_angle) >= kAngles) set_ship8(P::orbiter_angle, 0);
        call(k_.dir_to_velocity, k_.ret.dir,
             {ship8(P::orbiter_angle), player_at(P::orbiter_dx), world_, player_at(P::orbiter_dy), world_});
        set_ship16(P::orbiter_dx, sar_w(ship16(P::orbiter_dx), 3));
        set_ship16(P::orbiter_dy, sar_w(ship16(P::orbiter_dy), 4));
        sprite(add_w(ship16(P::ship_x), ship16(P::orbiter_dx)), add_w(ship16(P::ship_y), ship16(P::orbiter_dy)),
               k_.frames_b, kPodFrame, k_.ret.pod_plus);
        sprite(sub_w(ship16(P::ship_x), ship16(P::orbiter_dx)), sub_w(ship16(P::ship_y), ship16(P::orbiter_dy)),
               k_.frames_b, kPodFrame, k_.ret.pod_minus);
        set_ship8(P::orbiter_angle, static_cast<uint8_t>(ship8(P::orbiter_angle) + 1));
    }
    if (ship8(P::special_weapon) == kWeaponPod && ship8(owned_flag_of(kWeaponPod)) != 0) {
        const uint16_t bob = static_cast<uint16_t>(ship8(P::frame_counter) % 3);
        sprite(add_w(ship16(P::ship_x), 16), add_w(add_w(ship16(P::ship_y), 4), bob), k_.frames_b, kFramePod26,
               k_.ret.weapon26);
    }
    if (ship8(P::special_weapon) == kWeaponTwin && ship8(owned_flag_of(kWeaponTwin)) != 0) {
        sprite(ship16(P::ship_x), add_w(ship16(P::ship_y), 30), k_.frames_b, kPodFrame, k_.ret.weapon29_below);
        sprite(ship16(P::ship_x), sub_w(ship16(P::ship_y), 30), k_.frames_b, kPodFrame, k_.ret.weapon29_above);
    }
}

void Render::blasts() {
    const BlastLayout& l = k_.blast;
    const Word w = k_.blasts.word;
    for (uint16_t i = 0; i < 5; ++i) {
        const uint16_t at = add_w(k_.blasts.base, mul_lo(i, l.size));
        if (rd16_via(w, add_w(at, l.in_use)) != 0) {
            const uint16_t frame_at = add_w(at, l.frame);
            sprite(rd16_via(w, add_w(at, l.x)), rd16_via(w, add_w(at, l.y)), k_.frames_b, rd8_via(w, frame_at),
                   k_.ret.blast);
            wr8_via(w, frame_at, next_of(k_.frames_b, rd8_via(w, frame_at)));
        }
        loop_poll(r_, k_.loop_id);
    }
}

// Stage 3's foreground objects: standing on the screen's last row, untinted,
// over everything but the panel.
void Render::foreground() {
    for (uint16_t i = 0; i < 3; ++i) {
        const uint16_t at = add_w(k_.foreground.base, mul_lo(i, 4));
        r_->ES = world_;
        const uint16_t n = Segment(world_).rd16(add_w(at, 2));
        const uint16_t y = sub_w(200, shr_w(height_of(k_.frames_a, n), 1));
        sprite(rd16_via(k_.foreground.word, at), y, k_.frames_a, n, k_.ret.foreground);
        loop_poll(r_, k_.loop_id);
    }
}

void Render::panel(CFrame& f) {
    // The weapon box and the selected weapon's icon: centred sprites, or
    // puts by their top-left corners.
    if (k_.panel_puts) {
        blit(BLIT_IMAGE_TRANSPARENT, 137, 0, k_.frames_b, kFramePanel, k_.ret.panel);
    } else {
        sprite(162, 12, k_.frames_b, kFramePanel, k_.ret.panel);
    }
    const uint8_t kind = ship8(P::special_weapon);
    if (kind != kNoWeapon) {
        r_->ES = world_;
        if (Segment(world_).rd8(add_w(k_.player.base, owned_flag_of(kind).off)) != 0) {
            if (k_.panel_puts) {
                blit(BLIT_IMAGE_TRANSPARENT, 153, 4, k_.frames_b, ship8(P::special_weapon), k_.ret.icon);
            } else {
                sprite(160, 10, k_.frames_b, ship8(P::special_weapon), k_.ret.icon);
            }
        }
    }

    // The score and the lives, formatted into the stack buffer.
    const uint16_t buffer = f.local_at(k_.buffer);
    const auto text = [&](uint16_t x, uint16_t ret) {
        call(k_.txt_draw_string, ret, {x, 4, kTextColour, buffer, r_->SS});
    };
    const uint16_t score_at = add_w(k_.record.base, 0x05);
    call(k_.sprintf, k_.ret.score_sprintf,
         {buffer, r_->SS, k_.score_format, r_->DS, rd16_via(k_.record.word, score_at),
          rd16_via(k_.record.word, add_w(score_at, 2))});
    text(4, k_.ret.score_text);

    sprite(290, 12, k_.frames_b, static_cast<uint16_t>(kFrameCounter + ship8(P::frame_counter) % 3), k_.ret.counter);

    call(k_.sprintf, k_.ret.lives_sprintf, {buffer, r_->SS, k_.lives_format, r_->DS, ship8(P::lives)});
    text(300, k_.ret.lives_text);

    // The shield cells: all empty while the ship is a wreck.
    for (int16_t i = 0; i < int16_t{rd8_via(k_.record.word, add_w(k_.record.base, 0x0A))}; ++i) {
        const int16_t shield = sw(ship16(P::shield));
        const uint16_t x = mul_lo(static_cast<uint16_t>(i), 10);
        if (i < shield && shield < kShieldDestroyed) {
            blit(BLIT_IMAGE_TRANSPARENT, x, 180, k_.frames_b, kFrameCellFull, k_.ret.cell_full);
        } else {
            blit(BLIT_IMAGE_TRANSPARENT, x, 180, k_.frames_b, kFrameCellEmpty, k_.ret.cell_empty);
        }
        loop_poll(r_, k_.loop_id);
    }
    // The bonus passes, leftwards from x 300.
    for (int16_t i = 0; i < int16_t{ship8(P::bonus_draws)}; ++i) {
        blit(BLIT_IMAGE_TRANSPARENT, sub_w(300, mul_lo(static_cast<uint16_t>(i), 10)), 180, k_.frames_b, kFrameBonus,
             k_.ret.bonus);
        loop_poll(r_, k_.loop_id);
    }
}

}  // namespace

void rnd_draw_frame(CpuRegs* r, const RndCopy& k) {
    CFrame f(r, static_cast<uint16_t>(k.buffer + 2), {Saved::SI, Saved::DI});
    Render(r, k).run(f);
    f.leave();
}

void rnd_unused_entry(CpuRegs* r, uint16_t seg, uint16_t off, const char* name) {
    rt_fault(r, FAULT_JUMP, code_addr(seg, off), name);
}
