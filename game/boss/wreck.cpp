// A boss's hits and its destruction.
#include "game/boss/wreck.h"

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/boss/vars.h"
#include "game/stage_loop/stage_phase.h"

namespace boss {

namespace {

constexpr int16_t kWreckHp = 1210;
constexpr uint16_t kBlastFrame = 20;
constexpr uint8_t kContinuePrompt = 4;

}  // namespace

void boss_take_hit(CpuRegs* r, const WreckCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const BossPlace& b = k.boss;
    const HitRule& h = k.hit;
    if (h.entry_gate && v.get8(k.hit_block, b.mode) == BossBlock::kModeEntry) {
        f.leave();
        return;
    }
    v.add_score(k.score, h.points);
    v.set8(k.hit_block, b.flash, h.flash);
    v.set8(k.sfx_hit, 0);
    const bool last_form = k.sink == SinkRule::kStage5 && v.get8(k.hit_block, b.form) == 2;
    if ((last_form && v.get8(k.hit_block, b.mode) != 3) || sw(v.get16(k.hit_hp, b.hp)) > 0) {
        f.leave();
        return;
    }
    v.set16(k.hit_hp, b.hp, uw(kWreckHp));
    v.set8(k.hit_block, b.tick, 1);
    v.set16(k.hit_block, b.vx, uw(-1));
    v.set16(k.hit_block, b.vy, 2);
    if (k.sink == SinkRule::kStage5) {
        switch (v.get8(k.hit_block, b.form)) {
            case 0:
                v.set8(k.hit_block, b.pose, 22);
                break;
            case 1:
                v.set8(k.hit_block, b.pose, 26);
                break;
            case 2:
                call_far(r, nullptr, k.enemy_call.seg, k.enemy_call.off, k.seg, k.enemy_ret);
                v.set8(k.hit_block, b.pose, 14);
                v.set8(k.hit_block, b.base_y, 100);
                v.set8(k.hit_block, b.mode, 4);
                v.set8(k.vulnerable, 0);
                v.set8(k.cue, 10);
                break;
            default:
                break;
        }
    } else if (h.has_form && v.get8(k.hit_block, b.form) == 0) {
        if (h.pose_mid >= 0) v.set8(k.hit_block, b.pose, static_cast<uint8_t>(h.pose_mid));
    } else {
        if (h.cue_before_pose) v.set8(k.cue, 10);
        if (h.pose_stage >= 0) v.set8(k.hit_block, b.pose, static_cast<uint8_t>(h.pose_stage));
        if (!h.cue_before_pose) v.set8(k.cue, 10);
    }
    if (h.clears_mode) v.set8(k.hit_block, b.mode, 0);
    v.set8(k.sfx_wreck, 0);
    f.leave();
}

void boss_destroy_sequence(CpuRegs* r, const WreckCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const Vars v(r);
    const BossPlace& b = k.boss;
    const uint16_t world = seg_rel(k.world);
    if (v.get8(k.phase) == kContinuePrompt) {
        f.leave();
        return;
    }
    const auto frame = [&] { return add_w(k.frames, mul_lo(v.get8(k.read_block, b.pose), 11)); };
    const auto width = [&] { return rd16(k.widths.off ? v.seg(k.widths) : world, frame()); };
    const auto height = [&] { return rd16(world, add_w(frame(), 2)); };
    const auto rand = [&](int at) {
        call_far(r, nullptr, k.rand.seg, k.rand.off, k.seg, k.rand_ret[at]);
        return r->AX;
    };
    // The remainder of a signed division of a generator value by a span.
    const auto pick = [](uint16_t value, uint16_t span) {
        return static_cast<uint16_t>(static_cast<int32_t>(sw(value)) % sw(span));
    };

    // One explosion over the boss: the whole width once the point a fifth
    // of the height below the centre has passed the clip bottom, else from a
    // quarter width left of the centre.
    const uint16_t y = v.get16(k.read_block, b.y);
    const bool whole = add_w(y, static_cast<uint16_t>(height() / 5)) > v.get16(k.clip_area);
    const int area = whole ? 0 : 2;
    push16(r, kBlastFrame);
    const uint16_t top = sub_w(y, static_cast<uint16_t>(height() >> 1));
    const uint16_t bottom = add_w(y, static_cast<uint16_t>(height() >> 1));
    const uint16_t ey = add_w(top, pick(rand(area), add_w(sub_w(bottom, top), 1)));
    push16(r, ey);
    const uint16_t x = v.get16(k.read_block, b.x);
    const uint16_t right = add_w(x, static_cast<uint16_t>(width() >> 1));
    const uint16_t left = sub_w(x, static_cast<uint16_t>(width() >> (whole ? 1 : 2)));
    const uint16_t ex = add_w(left, pick(rand(area + 1), add_w(sub_w(right, left), 1)));
    push16(r, ex);
    call_far(r, nullptr, k.spawn.seg, k.spawn.off, k.seg, k.spawn_ret[whole ? 0 : 1]);
    drop_args(r, 6);

    const bool form = v.get8(k.read_block, b.form) != 0;
    if (k.sink == SinkRule::kStage2 && form) v.set8(k.read_block, b.pose, 6);

    // The sink test: the top edge below the clip bottom, unsigned, so a top
    // edge above the screen counts as sunk.
    const uint16_t cur_y = v.get16(k.read_block, b.y);
    const uint16_t top_edge = sub_w(cur_y, static_cast<uint16_t>(height() >> 1));
    const uint16_t clip = v.get16(k.clip_sink);
    if (top_edge > clip) {
        v.set16(k.hp_block, b.hp, 0);
        switch (k.sink) {
            case SinkRule::kStage1:
            case SinkRule::kStage2:
            case SinkRule::kStage3:
                if (!form) {
                    v.set8(k.cue, 20);
                    v.set8(k.phase, PHASE_INTERLUDE);
                } else if (k.sink == SinkRule::kStage1) {
                    v.set8(k.phase, PHASE_SCREEN_CLEAR_WAIT);
                } else {
                    v.set8(k.phase, PHASE_BOSS_DOWN);
                    v.set8(k.done_flag, 1);
                    v.set16(k.fade_step, 62);
                    v.set8(k.sub_phase, 2);
                    call_far(r, nullptr, k.song_start.seg, k.song_start.off, k.seg, k.song_ret);
                }
                break;
            case SinkRule::kStage4:
                v.set8(k.phase, PHASE_BOSS_DOWN);
                v.set8(k.song, 2);
                call_far(r, nullptr, k.song_start.seg, k.song_start.off, k.seg, k.song_ret);
                break;
            case SinkRule::kStage5:
                if (v.get8(k.read_block, b.form) == 2) {
                    v.set8(k.phase, PHASE_BOSS_DOWN);
                    v.set8(k.song, 2);
                    call_far(r, nullptr, k.song_start.seg, k.song_start.off, k.seg, k.song_ret);
                } else {
                    v.set8(k.phase, PHASE_SCHEDULE);
                }
                break;
        }
    } else if (k.sink == SinkRule::kStage1 && form && v.get8(k.read_block, b.tick) != 0 && sub_w(clip, 20) < top_edge) {
        // The stage boss's wreck, low on the screen: eight enemies, once.
        for (uint16_t i = 0; i < 8; ++i) {
            loop_poll(r, code_addr(k.seg, k.destroy));
            call_far_args(r, FarAddr{k.enemy_call.seg, k.enemy_call.off}, k.seg, k.enemy_ret,
                          {1, v.get16(k.read_block, b.y), 8});
        }
        v.set8(k.read_block, b.tick, 0);
    }
    v.set16(k.move_block, b.x, add_w(v.get16(k.move_block, b.x), v.get16(k.move_block, b.vx)));
    v.set16(k.move_block, b.y, add_w(v.get16(k.move_block, b.y), v.get16(k.move_block, b.vy)));
    f.leave();
}

}  // namespace boss
