// What a stage of stages 1 to 4 needs in its synthetic image to be played
// to its end: the segment words through which the weapon module fires, the
// shot module hits enemies and the boss, the boss module runs its hits and
// its wreck, and the bonus screen reaches its variables. Each word holds the
// paragraph of what it points at: the stage's world segment, its data group
// or the blitter module (its draw page record).
#include "game/blit/module_segs.h"
#include "game/bonus/bonus.h"
#include "game/items/instances.h"
#include "game/boss/stage_boss.h"
#include "game/boss/wreck_instances.h"
#include "game/enemies/enemies.h"
#include "game/player_shots/player_shots.h"
#include "game/weapon_fire/weapon_fire.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

struct Paras {
    uint16_t world, dgroup, blit;
};

void word(ProgramImage& img, uint16_t off, uint16_t para) {
    if (off != 0) place_word(img, off, para);
}

// A far variable's word, by where the variable lies: the draw page record's
// words (12h to 1Fh), the data group's variables (below 100h, e.g. the
// sound-effect slots and the timeline), else the world segment.
void var(ProgramImage& img, const FarVar& v, const Paras& p) {
    if (v.seg_word.off == 0) return;
    const uint16_t para = v.off >= 0x12 && v.off < 0x20 ? p.blit : v.off < 0x100 ? p.dgroup : p.world;
    word(img, v.seg_word.off, para);
}

void weapon_words(ProgramImage& img, const WpnCopy& k, const Paras& p) {
    for (const auto& w : {k.main.state_word, k.special.state_word, k.special_word_kind25, k.block.seg_word,
                          k.frames_word_option, k.frames_word, k.target_word}) {
        word(img, w.off, p.world);
    }
    word(img, k.sfx_slot0.seg_word.off, p.dgroup);
}

void shot_words(ProgramImage& img, const PshotCopy& k, const Paras& p) {
    word(img, k.special_word.off, p.world);
    for (const PshotCopy::Pass* pass : {&k.main_pass, &k.special_pass}) {
        for (const auto& w : {pass->state_word, pass->width_word, pass->enemy_word, pass->phase_word, pass->boss_word,
                              pass->counter_word, pass->shots_word, pass->enable_word, pass->boss_hp_word}) {
            word(img, w.off, p.world);
        }
        word(img, pass->sfx_word.off, p.dgroup);
        for (const auto& w : {pass->clip_left, pass->clip_right, pass->clip_top, pass->clip_bottom}) {
            word(img, w.off, p.blit);
        }
    }
}

void wreck_words(ProgramImage& img, const boss::WreckCopy& k, const Paras& p) {
    for (const auto& w : {k.hit_block, k.hit_hp, k.read_block, k.hp_block, k.move_block, k.widths}) {
        word(img, w.off, p.world);
    }
    for (const FarVar& v : {k.score, k.sfx_hit, k.sfx_wreck, k.cue, k.phase, k.sub_phase, k.done_flag, k.fade_step,
                            k.song, k.vulnerable, k.clip_area, k.clip_sink}) {
        var(img, v, p);
    }
}

void boss_words(ProgramImage& img, int stage, const Paras& p) {
    switch (stage) {
        case 1: {
            const boss::Stage1BossCopy& k = boss::kStage1Boss;
            word(img, k.block.off, p.world);
            word(img, k.widths.off, p.world);
            word(img, k.contact.ship_word.off, p.world);
            for (const boss::Stage1FormWords& f : k.forms) {
                for (const FarVar& v : {f.phase, f.entry_done, f.ship_y, f.clip_left, f.clip_right}) var(img, v, p);
            }
            var(img, k.entry_done, p);
            var(img, k.wave_column, p);
            break;
        }
        case 2: {
            const boss::Stage2BossCopy& k = boss::kStage2Boss;
            word(img, k.block.off, p.world);
            word(img, k.widths.off, p.world);
            word(img, k.contact.ship_word.off, p.world);
            for (int f = 0; f < 2; ++f) {
                for (const FarVar& v : {k.phase[f], k.entry_done[f], k.clip_begin[f]}) var(img, v, p);
            }
            var(img, k.clip, p);
            var(img, k.wave_column, p);
            break;
        }
        case 3: {
            const boss::Stage3BossCopy& k = boss::kStage3Boss;
            word(img, k.block.off, p.world);
            word(img, k.widths.off, p.world);
            word(img, k.contact.ship_word.off, p.world);
            for (const FarVar& v :
                 {k.phase_mid, k.phase_stage, k.entry_done_mid, k.entry_done_stage, k.clip, k.wave_column, k.palette}) {
                var(img, v, p);
            }
            break;
        }
        default: {
            const boss::Stage4BossCopy& k = boss::kStage4Boss;
            word(img, k.block.off, p.world);
            word(img, k.widths.off, p.world);
            word(img, k.contact.ship_word.off, p.world);
            for (const FarVar& v : {k.phase, k.vulnerable, k.clip, k.progress}) var(img, v, p);
            break;
        }
    }
}

void bonus_words(ProgramImage& img, const bonus::BonusCopy& k, const Paras& p) {
    for (uint16_t w = 0; w < bonus::kRunWords; ++w) {
        const bool blit = w == bonus::kWPage || w == bonus::kWClipTop || w == bonus::kWClipBottom;
        word(img, static_cast<uint16_t>(k.run_words + 2 * w), blit ? p.blit : p.world);
    }
    for (uint16_t w : {k.rd_passes, k.rd_border, k.rd_record, k.rd_dirs, k.rd_buttons, k.rd_input, k.rd_scan,
                       k.sel_input, k.sel_pacing, k.sel_scan, k.sel_owned, k.msg_input, k.msg_pacing}) {
        word(img, w, p.world);
    }
    word(img, k.sel_page, p.blit);
    word(img, k.sel_tint, p.blit);
    word(img, k.roll_odds, p.dgroup);
    // The nine prizes: the five special weapons, the shield refill, the
    // barrier, an extra life and the satellites; two of them (the shield
    // refill and the extra life) can be won, so that a screen of lucky
    // turns ends soon.
    img.tables.push_back({kInDataGroup, k.prize_left, std::string("\0\0\0\0\0\1\0\1\0", 9), "bonus prizes left"});
    std::string codes;
    for (uint8_t kind : kBonusPrizeKinds) {
        codes.push_back(static_cast<char>(kind));
        codes.push_back(0);
    }
    img.tables.push_back({kInDataGroup, k.prize_code, codes, "bonus prize kinds"});
}

// The item module's thirteen words, in their order: the slots' kinds, the
// ship's frame, the frame table, the four clip bounds, the ship block, the
// sound-effect slots, the score, the sweep's x, the sweep's flag and the
// shield maximum of the state record.
void item_words(ProgramImage& img, const items::ItemCopy& k, const Paras& p) {
    const uint16_t paras[13] = {p.world, p.world,  p.world, p.blit,  p.blit,   p.blit, p.blit,
                                p.world, p.dgroup, p.world, p.world, p.dgroup, p.world};
    for (uint16_t w = 0; w < 13; ++w) word(img, static_cast<uint16_t>(k.words + 2 * w), paras[w]);
}

template <class T>
void var(ProgramImage& img, const FarVarOf<T>& v, const Paras& p) {
    var(img, FarVar{{v.seg_word.off}, v.off}, p);
}

// The enemy module's words: its slot table, the score and sound request of a
// kill, the ship and boss places of the spawn, and those of the per-frame
// step (stage 2's boss chain among them).
void enemy_words(ProgramImage& img, const enm::EnmCopy& k, const enm::UpdCopy& u, const Paras& p) {
    word(img, k.table_word.off, p.world);
    var(img, k.score, p);
    var(img, k.sfx, p);
    for (const auto& v : {k.ship_x, k.ship_y, k.boss_x, k.boss_y, k.clip_bottom}) var(img, v, p);
    var(img, u.wreck_bottom, p);
    word(img, u.frames_word.off, p.world);
    var(img, u.block, p);
    var(img, u.lives, p);
    for (const auto& v : {u.clip_left, u.clip_right, u.clip_top, u.clip_bottom, u.land_bottom}) var(img, v, p);
    var(img, u.input, p);
    var(img, u.chain.boss, p);
    var(img, u.chain.swing, p);
}

// The panel's two formats: the score (one 32-bit argument) and the lives
// (one 16-bit argument), data-group offsets per stage.
constexpr uint16_t kScoreFormat[4] = {0x0C58, 0x0C78, 0x0C72, 0x0CFC};
constexpr uint16_t kLivesFormat[4] = {0x0C62, 0x0C82, 0x0C7C, 0x0D06};

// The blocking palette fade's words: the palette buffer's pointer and the
// three fade colours, all in the world segment.
constexpr uint16_t kFadeWords[4] = {0x0D30, 0x0D8A, 0x0D74, 0x0DFE};

}  // namespace

void add_play_data(ProgramImage& img, int stage) {
    if (stage < 1 || stage > 4) return;
    static const WpnCopy* const kWpn[4] = {&kWpnStg1, &kWpnStg2, &kWpnStg3, &kWpnStg4};
    static const PshotCopy* const kShots[4] = {&kPshotStg1, &kPshotStg2, &kPshotStg3, &kPshotStg4};
    static const boss::WreckCopy* const kWreck[4] = {&boss::kWreckStg1, &boss::kWreckStg2, &boss::kWreckStg3,
                                                     &boss::kWreckStg4};
    static const bonus::BonusCopy* const kBonus[4] = {&kBonusStg1, &kBonusStg2, &kBonusStg3, &kBonusStg4};
    static const uint16_t kBlit[4] = {blit_seg::stg1, blit_seg::stg2, blit_seg::stg3, blit_seg::stg4};
    const int i = stage - 1;
    const Paras p{kWpn[i]->world, img.dgroup, kBlit[i]};
    weapon_words(img, *kWpn[i], p);
    shot_words(img, *kShots[i], p);
    wreck_words(img, *kWreck[i], p);
    boss_words(img, stage, p);
    bonus_words(img, *kBonus[i], p);
    static const items::ItemCopy* const kItems[4] = {&items::kItemsStg1, &items::kItemsStg2, &items::kItemsStg3,
                                                     &items::kItemsStg4};
    item_words(img, *kItems[i], p);
    static const enm::EnmCopy* const kEnm[4] = {&kEnmStg1, &kEnmStg2, &kEnmStg3, &kEnmStg4};
    static const enm::UpdCopy* const kUpd[4] = {&kEnmUpdStg1, &kEnmUpdStg2, &kEnmUpdStg3, &kEnmUpdStg4};
    enemy_words(img, *kEnm[i], *kUpd[i], p);
    for (uint16_t w = 0; w < 4; ++w) word(img, static_cast<uint16_t>(kFadeWords[i] + 2 * w), p.world);
    img.strings.push_back({kScoreFormat[i], "%07ld"});
    img.strings.push_back({kLivesFormat[i], "x%d"});
}

void add_scaled_enemy_slot(ProgramImage& img, uint16_t world, uint16_t table, uint16_t record_size) {
    // The size byte holds three times the side; the kind byte follows it.
    const char bytes[2] = {static_cast<char>(3 * kScaledSide), static_cast<char>(kScaledKind)};
    static_assert(EnemySlot::state.off + 1 == EnemySlot::aux.off);
    img.tables.push_back({world, static_cast<uint16_t>(table + kScaledSlot * record_size + EnemySlot::state.off),
                          std::string(bytes, 2), "scaled enemy"});
}

void add_play_schedule(std::string& schedule, int stage) {
    if (stage < 1 || stage > 4) return;
    // The enemies of the first 64 columns carry drop class 6 (a bonus pass)
    // above their pattern, so that a ship that shoots them on its row
    // flies into the pass that drifts towards it; those of the next 64 drop
    // class 5, an item of a random kind (the screen sweep among them).
    for (size_t lane = 0; lane < 8; ++lane) {
        for (size_t col = 0; col < 128; ++col) {
            const size_t at = lane * 512 + 2 * col;
            const uint8_t drop = col < 64 ? 0xC0 : 0xA0;
            if (static_cast<uint8_t>(schedule[at]) != 100)
                schedule[at + 1] = static_cast<char>(schedule[at + 1] | drop);
        }
    }
}

}  // namespace synth
