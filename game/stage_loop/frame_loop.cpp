// The stage frame loop: one pass is one frame, from the frame counter to the
// wait for the timer's pacing flag, with the phase cases of the stage clear,
// the continue prompt, the boss approach and the boss's end in the middle.
#include <initializer_list>

#include "core/arith.h"
#include "core/frame.h"
#include "game/keyboard/scan_codes.h"
#include "game/program_control/pc_calls.h"
#include "game/stage_loop/stage_loop.h"
#include "game/stage_loop/stage_phase.h"

namespace stg {

namespace {

// Data-group variables of stages 1 to 4.
constexpr uint16_t kTimeline = 0x0042, kScrollPos = 0x0044, kScrollSpeed = 0x0046, kSweepActive = 0x004A,
                   kDivider = 0x004D, kClearPending = 0x004E, kCounters = 0x0050;
// Stage 5.
constexpr uint16_t kCount5 = 0x0042, kSpeed5 = 0x0044, kWave5 = 0x0054, kScroll5 = 0x0055, kCue5 = 0x0062,
                   kCounters5 = 0x004E, kLimits5 = 0x0056;

constexpr uint16_t kFadeFrame = 2, kMarker = 4, kFlashRgb = 14;  // locals below BP

// Byte and word access of far variables, through their place at each use.
struct Vars {
    const CpuRegs* r;
    uint8_t b(const FarPlace& v) const { return rd8(v.segment(r), v.off); }
    uint16_t w(const FarPlace& v) const { return rd16(v.segment(r), v.off); }
    void set_b(const FarPlace& v, uint8_t x) const { wr8(v.segment(r), v.off, x); }
    void set_w(const FarPlace& v, uint16_t x) const { wr16(v.segment(r), v.off, x); }
    uint16_t ds(uint16_t off) const { return rd16(r->DS, off); }
    uint8_t ds8(uint16_t off) const { return rd8(r->DS, off); }
    void set_ds(uint16_t off, uint16_t x) const { wr16(r->DS, off, x); }
    void set_ds8(uint16_t off, uint8_t x) const { wr8(r->DS, off, x); }
};

// Steps every stage shares -------------------------------------------------------------

// Effect counters: each one below or at its limit moves on by one.
void advance_counters(CpuRegs* r, uint16_t counters, uint16_t limits, uint32_t loop_id) {
    for (uint16_t i = 0; i < 6; ++i) {
        const uint8_t c = rd8(r->DS, static_cast<uint16_t>(counters + i));
        if (c <= rd8(r->DS, static_cast<uint16_t>(limits + i))) {
            wr8(r->DS, static_cast<uint16_t>(counters + i), static_cast<uint8_t>(c + 1));
        }
        if (i < 5) loop_poll(r, loop_id);
    }
}

// Whether a byte variable lies in ordinary memory, where reading it does
// nothing but read it.
bool in_plain_ram(const CpuRegs* r, const FarPlace& v) { return lin(v.segment(r), v.off) < kVgaWindow; }

// The pacing wait: the pad is read in every pass while it is in use; the
// timer's tick clears the flag; then the flag is set for the next frame.
// Without the pad a pass only reads the two flags, and nothing but a poll
// can change them: the passes up to the next poll are taken at once.
void pacing_wait(CpuRegs* r, const pc::Calls& c, const Vars& v, const FarPlace& pad_on, const FarPlace& pacing,
                 FarAddr pad, uint16_t ret_pad, uint32_t loop_id) {
    for (;;) {
        const bool pad_in_use = v.b(pad_on) != 0;
        if (pad_in_use) c.call(pad, ret_pad);
        if (v.b(pacing) == 0) break;
        if (rt_fast_paths && !pad_in_use && in_plain_ram(r, pad_on) && in_plain_ram(r, pacing)) {
            poll_edges_take(poll_edges_free());
        }
        loop_poll(r, loop_id);
    }
    v.set_b(pacing, 1);
}

// The fade-in's speed step: from fade frame 57 on every third frame the
// scroll speed drops by one, down to 1.
void fade_in_speed(const Vars& v, uint16_t frame, uint16_t speed_at) {
    if (frame > 55 && frame % 3 == 0) {
        const uint16_t s = v.ds(speed_at);
        if (s != 1) v.set_ds(speed_at, sub_w(s, 1));
    }
}

// The screen black before a restart: music off, fade out, page cleared and
// shown, then the stage set up again.
void restart_screen(const pc::Calls& c, FarAddr stop, FarAddr fade_blocking, FarAddr fill, FarAddr flip, FarAddr setup,
                    uint16_t ret_stop, uint16_t ret_fade, uint16_t ret_fill, uint16_t ret_flip, uint16_t ret_setup) {
    c.call(stop, ret_stop);
    c.call(fade_blocking, ret_fade, {1});
    c.call(fill, ret_fill, {0});
    c.call(flip, ret_flip);
    c.call(setup, ret_setup);
}

void draw_text(const pc::Calls& c, FarAddr txt, uint16_t ret, int16_t x, int16_t y, uint16_t colour, uint16_t text) {
    c.call(txt, ret, {uw(x), uw(y), colour, text, c.r->DS});
}

void draw_sprite(const pc::Calls& c, FarAddr blit, uint16_t ret, uint16_t x, uint16_t y, uint16_t seg, uint16_t frame) {
    c.call(blit, ret, {x, y, frame, seg});
}

void chain(const pc::Calls& c, FarAddr chain_next, uint16_t ret, uint16_t list) { c.call(chain_next, ret, {list}); }

// The end of every frame: the page flipped, the effect counters moved on,
// the pacing wait; Esc chains to the next program (false), else the loop's
// poll.
template <class Copy>
bool end_frame(CpuRegs* r, const pc::Calls& c, const Vars& v, const Copy& k, uint16_t counters, uint16_t limits) {
    c.call(k.flip_page, k.rets.flip);
    advance_counters(r, counters, limits, k.loop_id);
    pacing_wait(r, c, v, k.pad_on, k.pacing, k.pad, k.rets.pad, k.loop_id);
    if (v.b(k.last_scan) == SCAN_ESC) {
        chain(c, k.chain_next, k.rets.esc_chain, 1);
        return false;
    }
    loop_poll(r, k.loop_id);
    return true;
}

// Stages 1 to 4 ---------------------------------------------------------------------------

class Loop {
public:
    Loop(CpuRegs* regs, const LoopCopy& copy, const CFrame& frame)
        : r(regs), k(copy), f(frame), c(regs, copy.seg), v{regs}, world(seg_rel(copy.world)) {}

    // One frame; false once the program has been left.
    bool frame();

private:
    CpuRegs* r;
    const LoopCopy& k;
    const CFrame& f;
    const pc::Calls c;
    const Vars v;
    const uint16_t world;

    bool phase_is(const FarPlace& p, std::initializer_list<StagePhase> values) const {
        const uint8_t ph = v.b(p);
        for (uint8_t x : values) {
            if (ph == x) return true;
        }
        return false;
    }
    int16_t timeline() const { return sw(v.ds(kTimeline)); }
    void start_song(uint8_t song, uint16_t ret) {
        v.set_b(k.song, song);
        c.call(k.mus_start_song, ret);
    }
    void fade(uint16_t dir, uint16_t first, uint16_t last, uint16_t ret) {
        c.call(k.fade_step, ret, {dir, first, last});
    }
    uint16_t rand() {
        c.call(k.rand, k.rets.storm_rand);
        return r->AX;
    }

    void fade_in();
    void updates();
    void cue_requests();
    void palette_timeline();
    void storm();
    void blink();
    void cue_firing();
    void spawn_schedule();
    void schedule_end();
    bool phase_block();
    void approach();
    void screen_clear_wait();
    void boss_down();
    bool stage_clear();
    bool continue_prompt();
};

bool Loop::frame() {
    v.set_b(k.frame_count, static_cast<uint8_t>(v.b(k.frame_count) + 1));
    fade_in();
    updates();
    cue_requests();
    if (k.approach_speed_up && v.b(k.phase_ply) == PHASE_BOSS_APPROACH && v.b(k.frame_count) % 6 == 0) {
        const uint16_t s = v.ds(kScrollSpeed);
        if (s != 10) v.set_ds(kScrollSpeed, add_w(s, 1));
    }
    const uint16_t pos = add_w(v.ds(kScrollPos), v.ds(kScrollSpeed));
    v.set_ds(kScrollPos, sw(pos) >= 160 ? 0 : pos);
    if (k.palette_kind == LoopPalette::kTimeline) palette_timeline();
    if (k.palette_kind == LoopPalette::kBlink) blink();
    cue_firing();
    if (!k.boss_early && phase_is(k.phase_boss, {PHASE_MIDBOSS, PHASE_BOSS, PHASE_CONTINUE}))
        c.call(k.boss_update, k.rets.late_boss);
    spawn_schedule();
    schedule_end();

    c.call(k.wait_vretrace, k.rets.wait);
    c.call(k.bg_draw, k.rets.bg);
    if (k.palette_kind == LoopPalette::kStorm) storm();
    c.call(k.rnd_draw, k.rets.rnd);
    if (!phase_block()) return false;
    if (v.ds(kSweepActive) != 0) c.call(k.sweep_step, k.rets.sweep);
    if (phase_is(k.phase_pause, {PHASE_PAUSED_SCHEDULE, PHASE_PAUSED_MIDBOSS}) ||
        (k.pause_in_11 && v.b(k.phase_pause) == PHASE_PAUSED_BOSS)) {
        draw_text(c, k.txt_draw_string, k.rets.pause_text, 130, 92, 3, k.pause_text);
    }
    if (k.palette_kind == LoopPalette::kBlink) {
        // The three scenery sprites drift left; past the left edge they are
        // placed again beyond the right one.
        for (uint16_t i = 0; i < 3; ++i) {
            const FarPlace x{k.scenery.via, k.scenery.seg, static_cast<uint16_t>(k.scenery.off + 4 * i)};
            v.set_w(x, sub_w(v.w(x), 20));
        }
        const FarPlace third{k.scenery.via, k.scenery.seg, static_cast<uint16_t>(k.scenery.off + 8)};
        if (sw(v.w(third)) < -40) c.call(k.randomize, k.rets.randomize);
    }
    return end_frame(r, c, v, k, kCounters, k.limits);
}

void Loop::fade_in() {
    const uint16_t n = f.local(kFadeFrame);
    if (n >= 91) return;
    f.set_local(kFadeFrame, static_cast<uint16_t>(n + 1));
    fade_in_speed(v, static_cast<uint16_t>(n + 1), kScrollSpeed);
    fade(0, k.fade_first, 159, k.rets.fade_in);
    f.set_local(kMarker, 16);
}

void Loop::updates() {
    c.call(k.item_update, k.rets.item);
    if (k.boss_early && phase_is(k.phase_boss, {PHASE_MIDBOSS, PHASE_BOSS, PHASE_CONTINUE}))
        c.call(k.boss_update, k.rets.boss);
    c.call(k.enm_update_all, k.rets.enm);
    if (!phase_is(k.phase_ply, {PHASE_CONTINUE, PHASE_CLEAR})) c.call(k.ply_update, k.rets.ply);
    c.call(k.pshot_update, k.rets.pshot);
    c.call(k.eshot_update, k.rets.eshot);
    c.call(k.blast_update, k.rets.blast);
}

void Loop::cue_requests() {
    if (v.ds8(k.cue_state) == 10) {
        v.set_b(k.cue_timer, 0);
        v.set_b(k.cue_flag, 1);
        v.set_ds8(k.cue_state, 11);
    }
    if (k.midboss && v.ds8(k.cue_state) == 20) {
        v.set_b(k.cue_timer, 0);
        v.set_b(k.cue_flag, 1);
        v.set_ds8(k.cue_state, 21);
    }
}

void Loop::palette_timeline() {
    const int16_t t = timeline();
    const uint16_t dir = (t >= 190 && t < 220) ? 1 : (t >= 220 && t < 250) ? 0 : 2;
    if (dir == 2) return;
    fade(dir, 128, 159, k.rets.timeline_fade);
    fade(dir, 1, 31, k.rets.timeline_fade);
    fade(dir, 192, 223, k.rets.timeline_fade);
    if (dir == 1) {
        c.call(k.load_dac, k.rets.timeline_load, {c.word_at(k.palette, 0), c.word_at(k.palette, 2), 2, 2});
    }
}

void Loop::storm() {
    if (timeline() >= 205 && v.w(k.fade_step_test) < 55) fade(1, 64, 159, k.rets.storm_fade);
    if (timeline() < 190) return;
    const uint8_t cycle = static_cast<uint8_t>(v.b(k.frame_count) % 20);
    if (cycle == 4 || cycle == 10) {
        if (sw(rand()) % 100 + 1 > 50) {
            c.call(k.load_dac, k.rets.storm_load, {c.word_at(k.palette, 0), c.word_at(k.palette, 2), 111, 127});
            for (uint16_t x0 = 10; x0 <= 210; x0 = static_cast<uint16_t>(x0 + 100)) {
                c.call(k.rand, k.rets.storm_frame);
                const uint16_t frame = uw(sw(r->AX) % 3);
                c.call(k.rand, k.rets.storm_x);
                const uint16_t x = uw(sw(r->AX) % 91 + x0);
                draw_sprite(c, k.blit_sprite, k.rets.storm_blit, x, 90, world,
                            static_cast<uint16_t>(k.bolt_frames + 11 * (44 + frame)));
            }
            v.set_ds8(kCounters + 5, 0);
        }
    }
    const uint8_t cycle2 = static_cast<uint8_t>(v.b(k.frame_count) % 20);
    if (cycle2 == 6 || cycle2 == 16) {
        c.call(k.blackout, k.rets.storm_blackout, {111, 127});
    }
}

void Loop::blink() {
    if (timeline() >= 205 && v.w(k.fade_step_test) < 55) fade(1, 64, 159, k.rets.blink_fade);
    const uint8_t fc = v.b(k.frame_count);
    if (fc % 4 == 0) {
        c.call(k.set_dac_color, k.rets.blink_red, {f.local_at(kFlashRgb - 6), r->SS, 32});  // the red triple
    } else if (fc % 4 == 2) {
        const uint16_t s = k.palette.segment(r);
        c.call(k.set_dac_color, k.rets.blink_palette,
               {add_w(rd16(s, k.palette.off), 96), rd16(s, static_cast<uint16_t>(k.palette.off + 2)), 32});
    }
}

void Loop::cue_firing() {
    if (v.b(k.cue_flag) != 0 && v.b(k.cue_timer) >= 120) {
        v.set_b(k.cue_flag, 0);
        const uint8_t state = v.ds8(k.cue_state);
        if (state == 11) c.call(k.mus_stop, k.rets.cue_stop);
        // A cue that ends while the continue prompt stands changes nothing
        // else: the prompt ends only by its keys or its time-out.
        if (v.b(k.phase) != PHASE_CONTINUE) {
            if (k.midboss && v.ds8(k.cue_state) == 21) {
                v.set_b(k.phase, PHASE_SCHEDULE);
                start_song(k.theme, k.rets.cue_theme);
            }
            if (k.midboss && timeline() == 128) {
                c.call(k.boss_begin_phase, k.rets.cue_boss, {0});
                start_song(1, k.rets.cue_boss_song);
            } else if (timeline() == 256) {
                start_song(21, k.rets.cue_approach_song);
                v.set_b(k.phase, PHASE_BOSS_APPROACH);
                v.set_ds(kTimeline, add_w(v.ds(kTimeline), 1));
                if (k.approach_fade_level != 0) {
                    v.set_b(k.fade_red, 0);
                    v.set_w(k.fade_word, k.approach_fade_level);
                }
            }
        }
    }
    if (v.b(k.cue_flag) != 0) v.set_b(k.cue_timer, static_cast<uint8_t>(v.b(k.cue_timer) + k.cue_step));
}

void Loop::spawn_schedule() {
    if (!phase_is(k.phase_timeline, {PHASE_SCHEDULE, PHASE_CONTINUE}) || timeline() >= 256 || f.local(kFadeFrame) <= 90)
        return;
    v.set_ds8(kDivider, static_cast<uint8_t>(v.ds8(kDivider) + 1));
    if (k.midboss && timeline() == 128 && v.b(k.phase) != PHASE_CONTINUE) {
        v.set_b(k.phase, PHASE_INTERLUDE);
        v.set_b(k.cue_timer, 0);
        v.set_b(k.cue_flag_start, 1);
    }
    for (uint16_t at : k.fade_resets) {
        if (at != 0 && timeline() == sw(at)) v.set_w(k.fade_step_reset, 0);
    }
    if (v.ds8(kDivider) > k.spawn_after) {
        const uint16_t step = v.ds(kTimeline);
        for (uint16_t row = 0; row < 8; ++row) {
            const uint16_t cell = static_cast<uint16_t>(k.stage_block + row * 512 + step * 2);
            c.call(k.enm_spawn, k.rets.spawn, {rd8(world, cell), row, rd8(world, static_cast<uint16_t>(cell + 1))});
            if (row < 7) loop_poll(r, k.loop_id);
        }
        v.set_ds8(kDivider, 0);
        v.set_ds(kTimeline, add_w(v.ds(kTimeline), 1));
    }
}

void Loop::schedule_end() {
    // The end of the schedule starts the interlude before the approach; it
    // waits while the continue prompt stands.
    if (timeline() == 256 && v.b(k.cue_flag) == 0 && v.b(k.phase) != PHASE_CONTINUE) {
        v.set_b(k.phase, PHASE_INTERLUDE);
        v.set_b(k.cue_timer, 0);
        v.set_b(k.cue_flag_start, 1);
    }
}

bool Loop::phase_block() {
    const uint8_t ph = v.b(k.phase);
    if (ph != PHASE_CLEAR && ph != PHASE_CONTINUE && ph != PHASE_BOSS_APPROACH &&
        !(k.screen_clear_wait && ph == PHASE_SCREEN_CLEAR_WAIT) && ph != PHASE_BOSS_DOWN) {
        return true;
    }
    loop_poll(r, k.loop_id);  // the selection jumps back to the case bodies
    switch (ph) {
        case PHASE_CLEAR:
            return stage_clear();
        case PHASE_CONTINUE:
            return continue_prompt();
        case PHASE_BOSS_APPROACH:
            approach();
            break;
        case PHASE_SCREEN_CLEAR_WAIT:
            screen_clear_wait();
            break;
        default:
            boss_down();
            break;
    }
    return true;
}

void Loop::approach() {
    const uint16_t h = shr_w(v.w(k.approach_height), 1);
    draw_sprite(c, k.blit_sprite, k.rets.approach_blit, v.w(k.approach_x), sub_w(200, h), world, k.approach_sprite);
    v.set_w(k.approach_x, sub_w(v.w(k.approach_x), 8));
    if (k.approach_fades) fade(1, 128, 159, k.rets.approach_fade);
    if (v.b(k.playing) == 0 && sw(v.w(k.approach_x)) < -20) {
        start_song(0, k.rets.approach_song);
        c.call(k.boss_begin_phase, k.rets.approach_boss, {1});
    }
}

void Loop::screen_clear_wait() {
    c.call(k.enm_find_free, k.rets.wait_find);
    if ((r->AX >> 8) == 16) {
        start_song(2, k.rets.wait_song);
        v.set_b(k.phase, PHASE_BOSS_DOWN);
        v.set_b(k.fade_red, 1);
        v.set_w(k.fade_word, 15);
    }
}

void Loop::boss_down() {
    draw_text(c, k.txt_draw_string, k.rets.down_text, 112, 92, 255, k.down_text);
    if (k.down_fades) fade(0, 128, 159, k.rets.down_fade);
    if (v.b(k.playing) != 0) {
        const int16_t x = sw(v.w(k.ship_x));
        v.set_w(k.ship_x, x <= 20 ? 20 : sub_w(uw(x), 10));
    } else {
        v.set_b(k.phase, PHASE_CLEAR);
        v.set_w(k.sweep_x, 390);
        v.set_w(k.ship_x, 0);
    }
}

bool Loop::stage_clear() {
    const uint8_t s = v.b(k.flyoff);
    v.set_w(k.ship_x, add_w(v.w(k.ship_x), s / 2));
    if (s <= 99) v.set_b(k.flyoff, static_cast<uint8_t>(s + 1));
    v.set_w(k.sweep_x, sub_w(v.w(k.sweep_x), 10));
    draw_sprite(c, k.blit_sprite, k.rets.clear_blit, v.w(k.sweep_x), v.w(k.ship_y), world, k.clear_sprite);
    if (sw(v.w(k.ship_x)) <= sw(v.w(k.sweep_x))) return true;
    v.set_b(k.ship_frame, static_cast<uint8_t>(68 + v.b(k.frame_count) % 3));
    if (v.ds8(kClearPending) != 0) {
        start_song(14, k.rets.clear_song);
        v.set_ds8(kClearPending, 0);
        return true;
    }
    if (v.b(k.playing) != 0) return true;
    const uint8_t lives = v.b(k.lives), start = v.b(k.start_lives);
    v.set_ds(kTimeline, lives > start ? 50 : lives == start ? 60 : 70);
    if (v.b(k.bonus_pass) != 0) {
        c.call(k.bonus_run, k.rets.clear_bonus);
    } else {
        chain(c, k.chain_next, k.rets.clear_chain, 0);
    }
    return false;
}

bool Loop::continue_prompt() {
    draw_sprite(c, k.blit_sprite, k.rets.prompt_blit, 160, 100, world, k.continue_sprite);
    if (v.b(k.continues) != 0) {
        draw_text(c, k.txt_draw_string, k.rets.prompt_text, 96, 70, 255, k.prompt_text);
        const uint8_t scan = v.b(k.prompt_scan);
        if (scan == SCAN_Y) {
            restart_screen(c, k.mus_stop, k.fade_blocking, k.fill_page, k.flip_page, k.setup, k.rets.y_stop,
                           k.rets.y_fade, k.rets.y_fill, k.rets.y_flip, k.rets.y_setup);
            f.set_local(kFadeFrame, 0);
            v.set_w(k.approach_x, 320);
            if (k.continue_speed) v.set_ds(kScrollSpeed, 10);
            f.set_local(kMarker, 44);
            if (k.continue_ply_init) c.call(k.ply_init, k.rets.y_ply_init);
        } else if (scan == SCAN_N) {
            chain(c, k.chain_next, k.rets.n_chain, 1);
            return false;
        }
    }
    if (v.b(k.playing_prompt) == 0 && !(f.local(kMarker) == 44 && v.b(k.continues) != 0)) {
        chain(c, k.chain_next, k.rets.timeout_chain, 1);
        return false;
    }
    return true;
}

// Stage 5 -------------------------------------------------------------------------------

class Loop5 {
public:
    Loop5(CpuRegs* regs, const Stage5LoopCopy& copy)
        : r(regs), k(copy), c(regs, copy.seg), v{regs}, world(seg_rel(copy.world)) {}
    bool frame();

private:
    CpuRegs* r;
    const Stage5LoopCopy& k;
    const pc::Calls c;
    const Vars v;
    const uint16_t world;

    bool phase_is(std::initializer_list<StagePhase> values) const {
        const uint8_t ph = v.b(k.phase);
        for (uint8_t x : values) {
            if (ph == x) return true;
        }
        return false;
    }
    void begin_form(uint16_t form, uint16_t ret) { c.call(k.boss_begin_phase, ret, {form}); }
    bool phase_block();
    bool continue_prompt();
};

bool Loop5::frame() {
    v.set_b(k.frame_count, static_cast<uint8_t>(v.b(k.frame_count) + 1));
    if (r->SI < 91) {
        r->SI = static_cast<uint16_t>(r->SI + 1);
        fade_in_speed(v, r->SI, kSpeed5);
        c.call(k.fade_step, k.rets.fade_in, {0, 128, 159});
    }
    c.call(k.item_update, k.rets.item);
    if (phase_is({PHASE_MIDBOSS, PHASE_BOSS, PHASE_CONTINUE})) c.call(k.boss_update, k.rets.boss);
    c.call(k.enm_update_all, k.rets.enm);
    if (!phase_is({PHASE_CONTINUE, PHASE_CLEAR})) c.call(k.ply_update, k.rets.ply);
    c.call(k.pshot_update, k.rets.pshot);
    c.call(k.eshot_update, k.rets.eshot);
    c.call(k.blast_update, k.rets.blast);

    if (v.ds8(kCue5) == 10) {
        v.set_b(k.fade_level, 0);
        v.set_b(k.fade_flag, 1);
        v.set_ds8(kCue5, 11);
    }
    const uint8_t speed = static_cast<uint8_t>(v.ds(kSpeed5));
    v.set_ds8(kWave5, static_cast<uint8_t>((v.ds8(kWave5) + speed) % 256 % 90));
    v.set_ds8(kScroll5, static_cast<uint8_t>((v.ds8(kScroll5) + speed) % 256 % 160));

    if (v.b(k.fade_flag) != 0) {
        const uint8_t level = v.b(k.fade_level);
        if (level <= 119) {
            v.set_b(k.fade_level, static_cast<uint8_t>(level + 6));
        } else {
            v.set_b(k.fade_flag, 0);
            if (v.ds8(kCue5) == 11) {
                c.call(k.mus_stop, k.rets.fade_stop);
            } else if (v.b(k.phase) != PHASE_CONTINUE) {
                // While the continue prompt stands the final form waits.
                v.set_b(k.song, 0);
                c.call(k.mus_start_song, k.rets.final_song);
                begin_form(2, k.rets.final_boss);
            }
        }
    }

    if (v.b(k.phase) == PHASE_SCHEDULE && sw(v.ds(kCount5)) < 256 && r->SI > 90) {
        const uint16_t n = add_w(v.ds(kCount5), 1);
        v.set_ds(kCount5, n);
        if (n == 40) {
            begin_form(0, k.rets.form0);
        } else if (n == 80) {
            begin_form(1, k.rets.form1);
        } else if (n == 120) {
            v.set_b(k.fade_flag, 1);
            v.set_b(k.fade_level, 0);
        }
    }
    if (v.b(k.boss_form) == 2 && sw(v.w(k.boss_hp)) > 1200 && (v.b(k.frame_count) & 1) != 0) {
        v.set_b(k.boss_flash, 1);
    }
    c.call(k.bg_draw, k.rets.bg);
    c.call(k.rnd_draw, k.rets.rnd);
    if (!phase_block()) return false;
    if (phase_is({PHASE_PAUSED_SCHEDULE, PHASE_PAUSED_MIDBOSS, PHASE_PAUSED_BOSS}))
        draw_text(c, k.txt_draw_string, k.rets.pause_text, 130, 92, 255, k.pause_text);
    return end_frame(r, c, v, k, kCounters5, kLimits5);
}

bool Loop5::phase_block() {
    const uint8_t ph = v.b(k.phase);
    if (ph == PHASE_CLEAR) {
        const uint8_t s = v.b(k.flyoff);
        v.set_w(k.ship_x, add_w(v.w(k.ship_x), s / 2));
        if (s <= 99) v.set_b(k.flyoff, static_cast<uint8_t>(s + 1));
        if ((v.b(k.frame_count) & 1) != 0) {
            c.call(k.flash_step, k.rets.flash_low, {0, 159});
            c.call(k.flash_step, k.rets.flash_high, {192, 255});
        }
        if (sw(v.w(k.ship_x)) > 400) {
            chain(c, k.chain_next, k.rets.end_chain, 0);
            return false;
        }
    } else if (ph == PHASE_CONTINUE) {
        return continue_prompt();
    } else if (ph == PHASE_BOSS_DOWN) {
        draw_text(c, k.txt_draw_string, k.rets.down_text, 112, 92, 255, k.down_text);
        if (v.b(k.playing_down) != 0) {
            const int16_t x = sw(v.w(k.ship_x));
            v.set_w(k.ship_x, x > 20 ? sub_w(uw(x), 10) : 20);
        } else {
            v.set_b(k.phase, PHASE_CLEAR);
            v.set_w(k.fade_word, 10);
            v.set_w(k.ship_x, 0);
        }
    }
    return true;
}

bool Loop5::continue_prompt() {
    draw_sprite(c, k.blit_sprite, k.rets.prompt_blit, 160, 100, world, k.continue_sprite);
    if (v.b(k.continues) == 0) {
        if (v.b(k.playing_prompt) == 0) {
            chain(c, k.chain_next, k.rets.no_continue_chain, 1);
            return false;
        }
        return true;
    }
    draw_text(c, k.txt_draw_string, k.rets.prompt_text, 96, 70, 255, k.prompt_text);
    if (v.b(k.playing_prompt) == 0) {
        chain(c, k.chain_next, k.rets.song_end_chain, 1);
        return false;
    }
    const uint8_t scan = v.b(k.prompt_scan);
    if (scan == SCAN_Y) {
        restart_screen(c, k.mus_stop, k.fade_blocking, k.fill_page, k.flip_page, k.setup, k.rets.y_stop, k.rets.y_fade,
                       k.rets.y_fill, k.rets.y_flip, k.rets.y_setup);
        // The final form's end left its cue behind; the restarted stage
        // must reach the final form again.
        v.set_ds8(kCue5, 0);
        r->SI = 0;
        c.call(k.ply_init, k.rets.y_ply_init);
    } else if (scan == SCAN_N) {
        chain(c, k.chain_next, k.rets.n_chain, 1);
        return false;
    }
    return true;
}

}  // namespace

void stg_frame_loop(CpuRegs* r, const LoopCopy& k) {
    CFrame f(r, k.locals, {Saved::SI, Saved::DI});
    f.set_local(kFadeFrame, 0);
    if (k.entry_speed) wr16(r->DS, kScrollSpeed, 10);
    if (k.entry_marker) f.set_local(kMarker, 16);
    if (k.palette_kind == LoopPalette::kBlink) {
        static constexpr uint8_t kFlash[9] = {63, 58, 58, 51, 27, 51, 63, 0, 0};
        for (uint16_t i = 0; i < 9; ++i) f.set_local8(static_cast<uint16_t>(kFlashRgb - i), kFlash[i]);
    }
    Loop loop(r, k, f);
    while (loop.frame()) {}
    f.leave();
}

void stg5_frame_loop(CpuRegs* r, const Stage5LoopCopy& k) {
    CFrame f(r, k.locals, {Saved::SI, Saved::DI});
    r->SI = 0;
    wr16(r->DS, kSpeed5, 4);
    Loop5 loop(r, k);
    while (loop.frame()) {}
    f.leave();
}

}  // namespace stg
