// Synthetic data for the power-up items and the special weapons: a stage
// schedule whose enemies leave items when they are destroyed, and a state
// record of a player who carries weapons over from the stages before.
#include "game/blit/module_segs.h"
#include "game/items/instances.h"
#include "game/player_shots/player_shots.h"
#include "game/weapon_fire/weapon_fire.h"
#include "tests/support/synth_game.h"

namespace synth {

int drop_class_of_spawn(int n) {
    // Every other enemy leaves a random item (class 5: one of the two main
    // weapons, the five special weapons, the sweep or a shield point); the
    // ones between walk through the fixed classes 1, 2, 3, 4 and 6.
    static constexpr int kFixed[5] = {1, 2, 3, 4, 6};
    return n % 2 == 0 ? 5 : kFixed[(n / 2) % 5];
}

std::string schedule_with_drops(int stage, bool mixed) {
    std::string s = schedule_bytes(stage);
    // The spawns in the order the schedule reaches them: column by column,
    // lane 0 to 7 within a column. The drop class sits in bits 5 to 7 of
    // the cell's parameter, above the entry pattern in bits 0 to 4.
    int n = 0;
    for (int col = 0; col < 256; ++col) {
        for (int lane = 0; lane < 8; ++lane) {
            const size_t at = static_cast<size_t>(lane) * 512 + 2 * static_cast<size_t>(col);
            if (static_cast<uint8_t>(s[at]) == 100) continue;
            const auto param = static_cast<uint8_t>(s[at + 1]);
            const int drop = mixed ? drop_class_of_spawn(n++) : 5;
            s[at + 1] = static_cast<char>((param & 0x1F) | drop << 5);
        }
    }
    return s;
}

namespace {

struct StageSegs {
    uint16_t world, dgroup, page;
};
constexpr StageSegs kSegs[4] = {{0x15B9, 0x19B7, blit_seg::stg1},
                                {0x16C3, 0x1ACB, blit_seg::stg2},
                                {0x15F4, 0x19F6, blit_seg::stg3},
                                {0x15C0, 0x19B9, blit_seg::stg4}};

// A data-group word of a module; offset 0 stands for a word the module
// does not have.
void word(ProgramImage& img, Field<DataGroup, uint16_t> w, uint16_t seg) {
    if (w.off != 0) place_word(img, w.off, seg, Place::kIfFree);
}

void shot_pass_words(ProgramImage& img, const PshotCopy::Pass& p, const StageSegs& s) {
    for (auto w : {p.state_word, p.width_word, p.enemy_word, p.phase_word, p.boss_word, p.counter_word,
                   p.shots_word, p.enable_word, p.boss_hp_word}) {
        word(img, w, s.world);
    }
    word(img, p.sfx_word, s.dgroup);
    for (auto w : {p.clip_left, p.clip_right, p.clip_top, p.clip_bottom}) word(img, w, s.page);
}

}  // namespace

void add_weapon_words(ProgramImage& img, int stage) {
    if (stage < 1 || stage > 4) return;
    const StageSegs& s = kSegs[stage - 1];

    // The weapon module: the two shot tables' state words, the player
    // block, the shot frames, the target test's enemy states (world), the
    // sound-effect slots (data group).
    static const WpnCopy* const kWpn[4] = {&kWpnStg1, &kWpnStg2, &kWpnStg3, &kWpnStg4};
    const WpnCopy& w = *kWpn[stage - 1];
    for (auto f : {w.main.state_word, w.special.state_word, w.special_word_kind25, w.block.seg_word,
                   w.frames_word_option, w.frames_word, w.target_word}) {
        word(img, f, s.world);
    }
    word(img, w.sfx_slot0.seg_word, s.dgroup);

    // The player-shot module's two passes.
    static const PshotCopy* const kShots[4] = {&kPshotStg1, &kPshotStg2, &kPshotStg3, &kPshotStg4};
    const PshotCopy& p = *kShots[stage - 1];
    word(img, p.special_word, s.world);
    shot_pass_words(img, p.main_pass, s);
    shot_pass_words(img, p.special_pass, s);

    // The item module's block of thirteen segment words: the slots, ship
    // frame and frame table, four clip words, then the ship, the
    // sound-effect counters, the score, the sweep column, the sweep flag and
    // the shield limit, which is the state record's (world).
    static const items::ItemCopy* const kItems[4] = {&items::kItemsStg1, &items::kItemsStg2, &items::kItemsStg3,
                                                     &items::kItemsStg4};
    const uint16_t first = kItems[stage - 1]->words;
    const auto at = [&](int i) { return static_cast<uint16_t>(first + 2 * i); };
    place_words(img, {at(0), at(1), at(2), at(7), at(9), at(10)}, s.world, Place::kIfFree);
    place_words(img, {at(3), at(4), at(5), at(6)}, s.page, Place::kIfFree);
    place_words(img, {at(8), at(11)}, s.dgroup, Place::kIfFree);
    place_word(img, at(12), s.world, Place::kReplace);
}

std::string carried_state_bytes(int stage, uint8_t special) {
    std::string s(24, '\0');
    s[0x00] = 2;  // AdLib
    s[0x02] = 3;  // continues
    s[0x03] = static_cast<char>(stage);
    s[0x09] = 3;  // lives of a new ship
    s[0x0A] = 10;  // full shield, the most a ship can hold
    s[0x0B] = 10;  // shield (low byte of the word)
    s[0x0D] = 5;   // lives
    const bool armed = special != 0;
    s[0x0E] = armed ? 3 : 1;    // weapon level
    s[0x0F] = armed ? 24 : 23;  // main weapon
    s[0x10] = static_cast<char>(armed ? special : 25);
    if (armed) {
        for (int i = 0; i < 5; ++i) s[static_cast<size_t>(0x13 + i)] = 1;  // all five special weapons owned
    }
    return s;
}

}  // namespace synth
