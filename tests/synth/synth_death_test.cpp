// The words through which the ship module, the enemies' per-frame step and
// the enemy shots reach their data lead, in every stage image, to the world
// segment or to the blitter's draw page record; the prompts' texts are in
// place. Without them the life loss reads the interrupt table for the
// state record and the enemies never fire.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "game/blit/module_segs.h"
#include "game/enemies/enemies.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/keyboard/keyboard.h"
#include "game/music_control/music_state.h"
#include "game/player_ship/player_ship.h"
#include "game/stage_loop/instances.h"
#include "tests/support/synth_game.h"

namespace {

struct Image {
    uint16_t dgroup = 0;
    std::map<uint16_t, uint16_t> words;
    std::map<uint16_t, std::string> strings;
};

Image image(const char* program) {
    Image out;
    for (const synth::ProgramImage& img : synth::program_images()) {
        if (std::strcmp(img.program, program) != 0) continue;
        out.dgroup = img.dgroup;
        for (const synth::ImageWord& w : img.words) out.words[w.off] = w.rel_seg;
        for (const synth::ImageString& s : img.strings) out.strings[s.off] = s.text;
    }
    return out;
}

TEST(SynthDeath, ShipEnemyAndShotWordsLeadToWorldAndDrawPage) {
    const PlyCopy* const ships[5] = {&kPlyStg1, &kPlyStg2, &kPlyStg3, &kPlyStg4, &kPlyStg5};
    const EshotCopy* const shots[5] = {&kEshotStg1, &kEshotStg2, &kEshotStg3, &kEshotStg4, &kEshotStg5};
    const enm::UpdCopy* const upd[4] = {&kEnmUpdStg1, &kEnmUpdStg2, &kEnmUpdStg3, &kEnmUpdStg4};
    const uint16_t blit[5] = {blit_seg::stg1, blit_seg::stg2, blit_seg::stg3, blit_seg::stg4, blit_seg::stg5};
    const uint16_t prompt[5] = {stg::kLoopStg1.prompt_text, stg::kLoopStg2.prompt_text, stg::kLoopStg3.prompt_text,
                                stg::kLoopStg4.prompt_text, stg::kLoopStg5.prompt_text};
    for (int stage = 1; stage <= 5; ++stage) {
        const std::string program = "stg" + std::to_string(stage);
        SCOPED_TRACE(program);
        const Image img = image(program.c_str());
        const PlyCopy& k = *ships[stage - 1];
        const EshotCopy& e = *shots[stage - 1];
        const auto expect = [&](uint16_t word, uint16_t seg) {
            const auto it = img.words.find(word);
            ASSERT_NE(it, img.words.end()) << "no word at DS:" << std::hex << word;
            EXPECT_EQ(it->second, seg) << "at DS:" << std::hex << word;
        };
        for (const uint16_t w :
             {k.block.seg_word.off, k.init_start_lives.seg_word.off, k.init_full_shield.seg_word.off,
              k.update_glide.seg_word.off, k.lose_full_shield.seg_word.off, k.lose_glide.seg_word.off,
              k.lose_start_lives.seg_word.off, k.phase.seg_word.off, k.continues.seg_word.off, k.song.seg_word.off,
              e.shots_word.off, e.ship.seg_word.off}) {
            expect(w, k.world);
        }
        for (const uint16_t w : {k.clip_bottom.seg_word.off, k.clip_left.seg_word.off, k.clip_right.seg_word.off,
                                 k.clip_top.seg_word.off, e.clip_right.seg_word.off, e.clip_left.seg_word.off,
                                 e.clip_bottom.seg_word.off, e.clip_top.seg_word.off}) {
            expect(w, blit[stage - 1]);
        }
        if (stage <= 4) {
            const enm::UpdCopy& u = *upd[stage - 1];
            for (const uint16_t w : {u.frames_word.off, u.block.seg_word.off, u.lives.seg_word.off}) {
                expect(w, k.world);
            }
            for (const uint16_t w : {u.clip_left.seg_word.off, u.clip_right.seg_word.off, u.clip_top.seg_word.off,
                                     u.clip_bottom.seg_word.off}) {
                expect(w, blit[stage - 1]);
            }
        }
        // The keyboard handler's hot keys reach the phase, the record, the
        // ship and the data group's timeline word.
        const KbdModule* const kbd[5] = {&kKbdStg1, &kKbdStg2, &kKbdStg3, &kKbdStg4, &kKbdStg5};
        const KbdStage& ks = *kbd[stage - 1]->stage;
        for (const uint16_t w : {ks.shield_max.seg_word.off, ks.player.seg_word.off, ks.phase.seg_word.off,
                                 ks.weapon_steps.seg_word.off, ks.pad_flag.seg_word.off}) {
            expect(w, k.world);
        }
        expect(ks.stage_word.seg_word.off, img.dgroup);
        // The sequencer's sound effect bytes are the loop's effect counters
        // in the data group, apart from the world's shot table.
        const auto& sfx = music_state(program.c_str())->words.process_events;
        for (const uint16_t w : {sfx.sfx_step.off, sfx.sfx_length.off, sfx.sfx_start_arg.off}) {
            expect(w, img.dgroup);
        }
        const auto text = img.strings.find(prompt[stage - 1]);
        ASSERT_NE(text, img.strings.end());
        EXPECT_EQ(text->second, synth::continue_prompt_text());
    }
    EXPECT_EQ(image("stg2").strings.at(0x0D76), synth::closing_message_text());
    EXPECT_EQ(image("sel").strings.at(0x0C98), synth::quit_prompt_text());
}

// The record a stage leaves for the next: the front program's set-up
// bytes and the ship's persistent fields at their offsets.
TEST(SynthDeath, StageStateRecord) {
    const std::string s = synth::stage_state_bytes(3, 2, 3, 6, 1);
    ASSERT_EQ(s.size(), 24u);
    EXPECT_EQ(s[0x02], 2);
    EXPECT_EQ(s[0x03], 3);
    EXPECT_EQ(s[0x09], 3);
    EXPECT_EQ(s[0x0A], 6);
    EXPECT_EQ(s[0x0B] | s[0x0C] << 8, 6);
    EXPECT_EQ(s[0x0D], 1);
    EXPECT_EQ(s[0x0F], 23);
    EXPECT_EQ(s[0x10], 25);
}

}  // namespace
