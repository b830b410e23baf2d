// The synthetic data of the item and weapon runs: the weapon, player-shot
// and item modules' segment words in the images of stages 1 to 4, the
// schedules with drop classes and the carried state records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/blit/module_segs.h"
#include "game/items/instances.h"
#include "game/player_shots/player_shots.h"
#include "game/program_control/state_record.h"
#include "game/weapon_fire/weapon_fire.h"
#include "tests/support/synth_game.h"

namespace {

// The paragraph the image relocates into the word at data-group offset
// off; 0 when no word is placed there.
uint16_t word_at(const synth::ProgramImage& img, uint16_t off) {
    for (const synth::ImageWord& w : img.words) {
        if (w.off == off) return w.rel_seg;
    }
    return 0;
}

const synth::ProgramImage& image_of(const std::vector<synth::ProgramImage>& images, const std::string& program) {
    for (const synth::ProgramImage& img : images) {
        if (program == img.program) return img;
    }
    ADD_FAILURE() << "no image " << program;
    return images.front();
}

struct StageWords {
    const char* program;
    uint16_t world, dgroup, page;
    const WpnCopy* wpn;
    const PshotCopy* shots;
    const items::ItemCopy* items;
};
const StageWords kStages[4] = {
    {"stg1", 0x15B9, 0x19B7, blit_seg::stg1, &kWpnStg1, &kPshotStg1, &items::kItemsStg1},
    {"stg2", 0x16C3, 0x1ACB, blit_seg::stg2, &kWpnStg2, &kPshotStg2, &items::kItemsStg2},
    {"stg3", 0x15F4, 0x19F6, blit_seg::stg3, &kWpnStg3, &kPshotStg3, &items::kItemsStg3},
    {"stg4", 0x15C0, 0x19B9, blit_seg::stg4, &kWpnStg4, &kPshotStg4, &items::kItemsStg4},
};

// Every data-group word through which the weapon, player-shot and item
// routines reach their far data holds the paragraph of what they read
// there: the world, the data group itself or the blitter's draw page.
TEST(SynthItems, WeaponShotAndItemWordsHoldTheirSegments) {
    const std::vector<synth::ProgramImage> images = synth::program_images();
    for (const StageWords& s : kStages) {
        SCOPED_TRACE(s.program);
        const synth::ProgramImage& img = image_of(images, s.program);
        const auto expect = [&](Field<DataGroup, uint16_t> w, uint16_t seg, const char* what) {
            if (w.off == 0) return;
            EXPECT_EQ(word_at(img, w.off), seg) << what << " word at " << std::hex << w.off;
        };
        const WpnCopy& w = *s.wpn;
        expect(w.main.state_word, s.world, "main shot states");
        expect(w.special.state_word, s.world, "special shot states");
        expect(w.special_word_kind25, s.world, "kind-25 states");
        expect(w.block.seg_word, s.world, "player block");
        expect(w.frames_word, s.world, "shot frames");
        expect(w.target_word, s.world, "target states");
        expect(w.sfx_slot0.seg_word, s.dgroup, "sound-effect slots");
        for (const PshotCopy::Pass* p : {&s.shots->main_pass, &s.shots->special_pass}) {
            expect(p->state_word, s.world, "shot states");
            expect(p->enemy_word, s.world, "enemy states");
            expect(p->phase_word, s.world, "phase");
            expect(p->boss_word, s.world, "boss");
            expect(p->sfx_word, s.dgroup, "sound-effect slot");
            expect(p->clip_left, s.page, "clip left");
            expect(p->clip_bottom, s.page, "clip bottom");
        }
        const uint16_t first = s.items->words;
        const uint16_t want[13] = {s.world, s.world,  s.world, s.page,  s.page,   s.page, s.page,
                                   s.world, s.dgroup, s.world, s.world, s.dgroup, s.world};
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(word_at(img, static_cast<uint16_t>(first + 2 * i)), want[i]) << "item word " << i;
        }
    }
}

// The drop classes sit in bits 5 to 7 of the parameters of the cells that
// spawn; the enemy codes, the entry patterns and the empty cells stay.
TEST(SynthItems, SchedulesCarryDropClassesAboveTheEntryPatterns) {
    for (bool mixed : {true, false}) {
        const std::string plain = synth::schedule_bytes(2);
        const std::string drops = synth::schedule_with_drops(2, mixed);
        ASSERT_EQ(drops.size(), plain.size());
        int n = 0;
        for (int col = 0; col < 256; ++col) {
            for (int lane = 0; lane < 8; ++lane) {
                const size_t at = static_cast<size_t>(lane) * 512 + 2 * static_cast<size_t>(col);
                ASSERT_EQ(drops[at], plain[at]);
                const auto p = static_cast<uint8_t>(plain[at + 1]), d = static_cast<uint8_t>(drops[at + 1]);
                if (static_cast<uint8_t>(plain[at]) == 100) {
                    EXPECT_EQ(d, p);
                    continue;
                }
                EXPECT_EQ(d & 0x1F, p & 0x1F);
                EXPECT_EQ(d >> 5, mixed ? synth::drop_class_of_spawn(n) : 5) << "spawn " << n;
                ++n;
            }
        }
        EXPECT_GT(n, 50);
    }
    // Every class that gives an item comes up.
    std::vector<int> seen(8, 0);
    for (int n = 0; n < 20; ++n) ++seen[static_cast<size_t>(synth::drop_class_of_spawn(n))];
    for (int c = 1; c <= 6; ++c) EXPECT_GT(seen[static_cast<size_t>(c)], 0) << "class " << c;
}

TEST(SynthItems, CarriedStatesHoldTheirWeapons) {
    const std::string fresh = synth::carried_state_bytes(3, 0);
    const std::string armed = synth::carried_state_bytes(5, 27);
    ASSERT_EQ(fresh.size(), StateRecord::kSize);
    ASSERT_EQ(armed.size(), StateRecord::kSize);
    EXPECT_EQ(fresh[StateRecord::stage.off], 3);
    EXPECT_EQ(fresh[StateRecord::weapon_level.off], 1);
    EXPECT_EQ(fresh[StateRecord::main_weapon.off], 23);
    EXPECT_EQ(armed[StateRecord::weapon_level.off], 3);
    EXPECT_EQ(armed[StateRecord::special_weapon.off], 27);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fresh[static_cast<size_t>(StateRecord::owned_specials.off + i)], 0);
        EXPECT_EQ(armed[static_cast<size_t>(StateRecord::owned_specials.off + i)], 1);
    }
    // A live ship: a shield above 0 and no more than a ship holds.
    for (const std::string& s : {fresh, armed}) {
        const int shield = static_cast<uint8_t>(s[StateRecord::shield.off]);
        EXPECT_GT(shield, 0);
        EXPECT_LE(shield, static_cast<uint8_t>(s[StateRecord::full_shield.off]));
        EXPECT_LE(shield, 10);
    }
}

}  // namespace
