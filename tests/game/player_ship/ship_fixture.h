// A stage program on the emulated machine for the ship and weapon routines:
// its registration table and C runtime, the ship block, the InputWord, the
// clip window, small synthetic sprite frames and the shot tables at the
// stage's own places. Every data-group word that the ship and weapon
// modules read holds its segment; the rest of the data group is poisoned.
// The save, song and voice routines are spies; the ship calls the real
// firing routines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enemy_shots/shot_slot.h"
#include "game/player_ship/player_ship.h"
#include "game/weapon_fire/weapon_fire.h"
#include "tests/game/timer/program_fixture.h"

namespace shiptest {

struct StageCopies {
    const char* program;
    const PlyCopy* ply;
    const WpnCopy* wpn;
};
inline const StageCopies kStageCopies[] = {
    {"stg1", &kPlyStg1, &kWpnStg1}, {"stg2", &kPlyStg2, &kWpnStg2}, {"stg3", &kPlyStg3, &kWpnStg3},
    {"stg4", &kPlyStg4, &kWpnStg4}, {"stg5", &kPlyStg5, &kWpnStg5},
};
inline const auto& kStages = qxtest::kStagePrograms;

inline const StageCopies& copies_of(const std::string& program) {
    for (const StageCopies& c : kStageCopies) {
        if (program == c.program) return c;
    }
    ADD_FAILURE() << "no stage " << program;
    return kStageCopies[0];
}

inline constexpr uint16_t kClipSeg = 0x7000;   // the blitter's variables (clip window)
inline constexpr uint16_t kGlideSeg = 0x7100;  // the far segment of entry_glide
inline constexpr uint8_t kPoison = 0xCC;

// The sizes the synthetic frames get: width, height per frame number.
struct FrameSize {
    uint8_t frame;
    uint16_t w, h;
};
inline constexpr FrameSize kFrames[] = {
    {40, 30, 20}, {41, 30, 20}, {61, 30, 21}, {62, 30, 21}, {63, 41, 33}, {64, 41, 33},
    {65, 30, 19}, {66, 30, 19}, {67, 30, 20}, {68, 31, 23}, {42, 10, 16}, {44, 12, 6},
    {51, 8, 8},   {54, 14, 6},  {56, 9, 6},   {58, 10, 10}, {59, 10, 10}, {73, 6, 4},
};

class ShipWeaponTest : public qxtest::ProgramTest {
protected:
    const PlyCopy* k = nullptr;
    const WpnCopy* w = nullptr;
    qxtest::Spies spies;
    int save_spy = -1, song_spy = -1, vfx_spy = -1;
    std::vector<uint8_t> record_at_save;  // the state record when prg_save_state ran

    void start(const std::string& name) {
        load(name.c_str());
        const StageCopies& c = copies_of(name);
        k = c.ply;
        w = c.wpn;
        for (uint32_t off = 0; off < 0x10000; ++off) wr8(dgroup, static_cast<uint16_t>(off), kPoison);
        const uint16_t wld = world();
        for (auto v : {k->block.seg_word, k->frames.seg_word, k->update_input.seg_word, k->init_start_lives.seg_word,
                       k->lose_full_shield.seg_word, k->lose_start_lives.seg_word, k->phase.seg_word,
                       k->continues.seg_word, k->song.seg_word, k->pad.input.seg_word}) {
            wr16(dgroup, v.off, wld);
        }
        for (auto v : {k->clip_bottom.seg_word, k->clip_left.seg_word, k->clip_right.seg_word, k->clip_top.seg_word}) {
            wr16(dgroup, v.off, kClipSeg);
        }
        wr16(dgroup, k->update_glide.seg_word.off, kGlideSeg);
        wr16(dgroup, k->lose_glide.seg_word.off, kGlideSeg);
        for (auto v : {w->main.state_word, w->special.state_word, w->special_word_kind25, w->block.seg_word,
                       w->frames_word_option, w->frames_word, w->target_word}) {
            wr16(dgroup, v.off, wld);
        }
        wr16(dgroup, w->sfx_slot0.seg_word.off, dgroup);
        set_clip(0, 320, 0, 200);
        for (const FrameSize& f : kFrames) set_frame(f.frame, f.w, f.h);
        clear_shots();

        const uint16_t rec = static_cast<uint16_t>(k->init_full_shield.off - 0x0A);
        save_spy = add_spy(k->save_state.to, "prg_save_state", [this, rec](CpuRegs*) {
            record_at_save.clear();
            for (uint16_t i = 0; i < 24; ++i) record_at_save.push_back(rd8(world(), static_cast<uint16_t>(rec + i)));
        });
        song_spy = add_spy(k->start_song.to, "mus_start_song");
        vfx_spy = add_spy(k->vfx_from_destroy.to, "vfx_play");
    }

    int add_spy(FarAddr a, const char* name, std::function<void(CpuRegs*)> act = {}) {
        replace_or_add(a, name, std::move(act));
        return spy_count_++;
    }

    uint16_t world() const { return abs_seg(k->world); }
    RecordRef<PlayerBlock> ship() const { return RecordRef<PlayerBlock>(world(), k->block.off); }
    uint16_t input() const { return rd16(world(), k->update_input.off); }
    void set_input(uint16_t v) { wr16(world(), k->update_input.off, v); }
    uint8_t glide() const { return rd8(kGlideSeg, 1); }
    void set_glide(uint8_t v) { wr8(kGlideSeg, 1, v); }
    void set_clip(uint16_t left, uint16_t right, uint16_t top, uint16_t bottom) {
        wr16(kClipSeg, 0x14, left);
        wr16(kClipSeg, 0x16, right);
        wr16(kClipSeg, 0x18, top);
        wr16(kClipSeg, 0x1A, bottom);
    }
    void set_frame(uint8_t f, uint16_t width, uint16_t height) {
        wr16(world(), static_cast<uint16_t>(k->frames.off + 11 * f), width);
        wr16(world(), static_cast<uint16_t>(k->frames.off + 11 * f + 2), height);
    }
    uint16_t record_byte_at(uint16_t d) const { return static_cast<uint16_t>(k->init_full_shield.off - 0x0A + d); }
    uint8_t record(uint16_t d) const { return rd8(world(), record_byte_at(d)); }
    void set_record(uint16_t d, uint8_t v) { wr8(world(), record_byte_at(d), v); }
    uint8_t phase() const { return rd8(world(), k->phase.off); }
    uint8_t song() const { return rd8(world(), k->song.off); }

    // Shot tables.
    RecordRef<ShotSlot> main_shot(uint16_t i) const { return shot_at(world(), w->main.start, *w->layout, i); }
    RecordRef<ShotSlot> special_shot(uint16_t i) const { return shot_at(world(), w->special.start, *w->layout, i); }
    void clear_shots() {
        for (uint16_t i = 0; i < 23; ++i) main_shot(i).set(ShotSlot::state, 0);
        for (uint16_t i = 0; i < 8; ++i) special_shot(i).set(ShotSlot::state, 0);
    }

    // Calls a routine of the ship module or the weapon module through the
    // dispatcher.
    void call_ply(uint16_t off) { call(k->seg, off); }
    void call_wpn(uint16_t off) { call(w->seg, off); }

    std::vector<qxtest::SpyCall> calls_of(int spy) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c);
        }
        return out;
    }

private:
    int spy_count_ = 0;
    void replace_or_add(FarAddr a, const char* name, std::function<void(CpuRegs*)> act) {
        const Routine fn = spies.routine(a.seg, a.off, std::move(act));
        if (far_lookup(abs_seg(a.seg), a.off)) {
            replace_entry(a.seg, a.off, fn);
        } else {
            far_register(a.seg, a.off, fn, name);
        }
    }
};

}  // namespace shiptest
