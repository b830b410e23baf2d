// The synthetic data behind the ship's loss and the programs' way out: the
// ship module's data-group words in the five stage images (the life-loss
// and set-up words among them), the continue prompt's text in each stage,
// the select screen's quit prompt and stage 2's closing message, and a
// state record as a stage leaves it for the next one.
#include <cstring>

#include "game/blit/module_segs.h"
#include "game/enemies/enemies.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/keyboard/keyboard.h"
#include "game/music_control/music_state.h"
#include "game/player_ship/player_ship.h"
#include "game/stage_loop/instances.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

// A text placed only where nothing else of the image lies.
void text_if_free(ProgramImage& img, uint16_t off, const std::string& text) {
    const size_t n = text.size() + 1;
    const auto overlaps = [off, n](uint16_t at, size_t len) { return off < at + len && at < off + n; };
    for (const ImageWord& w : img.words) {
        if (overlaps(w.off, 2)) return;
    }
    for (const ImageString& t : img.strings) {
        if (overlaps(t.off, t.text.size() + 1)) return;
    }
    for (const ImageTable& t : img.tables) {
        if (t.seg == kInDataGroup && overlaps(t.off, t.bytes.size())) return;
    }
    img.strings.push_back({off, text});
}

template <class T>
void world_word(ProgramImage& img, const FarVarOf<T>& v, uint16_t world) {
    if (v.seg_word.off != 0) place_word(img, v.seg_word.off, world, Place::kIfFree);
}
void world_word(ProgramImage& img, const Field<DataGroup, uint16_t>& w, uint16_t world) {
    if (w.off != 0) place_word(img, w.off, world, Place::kIfFree);
}

// The enemies' per-frame step (stages 1 to 4) and the enemy shots: the
// ship's block, the state record's lives byte (ten times it is the fire
// period), the input word and the frame table in the world; the clip
// window, the wreck's and the hopper's ground in the draw page record.
void add_enemy_places(ProgramImage& img, int stage, uint16_t blit) {
    static const EshotCopy* const shots[5] = {&kEshotStg1, &kEshotStg2, &kEshotStg3, &kEshotStg4, &kEshotStg5};
    const EshotCopy& e = *shots[stage - 1];
    for (const Field<DataGroup, uint16_t>* w : {&e.shots_word, &e.main_word, &e.special_word}) {
        world_word(img, *w, e.world);
    }
    world_word(img, e.ship, e.world);
    for (const FarVarOf<uint16_t>* v : {&e.clip_right, &e.clip_left, &e.clip_bottom, &e.clip_top}) {
        world_word(img, *v, blit);
    }
    if (stage == 5) return;
    static const enm::UpdCopy* const upd[4] = {&kEnmUpdStg1, &kEnmUpdStg2, &kEnmUpdStg3, &kEnmUpdStg4};
    const enm::UpdCopy& u = *upd[stage - 1];
    world_word(img, u.frames_word, e.world);
    world_word(img, u.block, e.world);
    world_word(img, u.lives, e.world);
    world_word(img, u.input, e.world);
    world_word(img, u.wreck_bottom, blit);
    world_word(img, u.land_bottom, blit);
    for (const FarVarOf<int16_t>* v : {&u.clip_left, &u.clip_right, &u.clip_top, &u.clip_bottom}) {
        world_word(img, *v, blit);
    }
}

const PlyCopy* ship_copy(int stage) {
    static const PlyCopy* const copies[5] = {&kPlyStg1, &kPlyStg2, &kPlyStg3, &kPlyStg4, &kPlyStg5};
    return stage >= 1 && stage <= 5 ? copies[stage - 1] : nullptr;
}

}  // namespace

std::string continue_prompt_text() { return johab(U"\uACC4\uC18D? Y/N"); }  // gye-sok
std::string quit_prompt_text() { return "QUIT TO DOS? Y/N"; }
std::string closing_message_text() { return "Thanks for playing!"; }

void add_death_data(ProgramImage& img) {
    const char* p = img.program;
    if (std::strcmp(p, "sel") == 0) {
        text_if_free(img, 0x0C98, quit_prompt_text());
        return;
    }
    if (std::strncmp(p, "stg", 3) != 0 || p[3] < '1' || p[3] > '5') return;
    const int stage = p[3] - '0';
    const PlyCopy& k = *ship_copy(stage);
    // Every word of the ship module that names the world: the block, the
    // state record's bytes, the phase and song bytes, the glide flag, the
    // input word and the second frame table.
    world_word(img, k.block, k.world);
    world_word(img, k.init_start_lives, k.world);
    world_word(img, k.init_full_shield, k.world);
    world_word(img, k.frames, k.world);
    world_word(img, k.update_glide, k.world);
    world_word(img, k.update_input, k.world);
    world_word(img, k.lose_full_shield, k.world);
    world_word(img, k.lose_glide, k.world);
    world_word(img, k.lose_start_lives, k.world);
    world_word(img, k.phase, k.world);
    world_word(img, k.continues, k.world);
    world_word(img, k.song, k.world);
    world_word(img, k.pad.input, k.world);
    // The clip window lies in the blitter's draw page record.
    static const uint16_t blit[5] = {blit_seg::stg1, blit_seg::stg2, blit_seg::stg3, blit_seg::stg4, blit_seg::stg5};
    for (const FarVarOf<uint16_t>* v : {&k.clip_bottom, &k.clip_left, &k.clip_right, &k.clip_top}) {
        if (v->seg_word.off != 0) place_word(img, v->seg_word.off, blit[stage - 1], Place::kIfFree);
    }
    add_enemy_places(img, stage, blit[stage - 1]);
    // The stage keyboard handler's hot keys: the pause (phase), the pad
    // switch (the record's pad flag), the weapon search and the power-up
    // (ship block, record), the timeline jump (the data group's word).
    static const KbdModule* const kbd[5] = {&kKbdStg1, &kKbdStg2, &kKbdStg3, &kKbdStg4, &kKbdStg5};
    if (const KbdStage* ks = kbd[stage - 1]->stage) {
        for (const FarVarOf<uint8_t>* v : {&ks->shield_max, &ks->phase, &ks->weapon_steps, &ks->pad_flag}) {
            world_word(img, *v, k.world);
        }
        world_word(img, ks->player, k.world);
        world_word(img, ks->stage_word, img.dgroup);
    }
    // The sound effects' step, length and start bytes are the stage's
    // effect counters and their limits in the data group: the sequencer
    // reaches them through words that hold the data group's paragraph.
    if (const MusicDriverState* ms = music_state(p)) {
        const auto& w = ms->words.process_events;
        for (const uint16_t word : {w.sfx_step.off, w.sfx_length.off, w.sfx_start_arg.off}) {
            if (word != kNoWord) place_word(img, word, img.dgroup, Place::kReplace);
        }
    }
    static const uint16_t prompt[5] = {stg::kLoopStg1.prompt_text, stg::kLoopStg2.prompt_text,
                                       stg::kLoopStg3.prompt_text, stg::kLoopStg4.prompt_text,
                                       stg::kLoopStg5.prompt_text};
    text_if_free(img, prompt[stage - 1], continue_prompt_text());
    if (stage == 2) text_if_free(img, 0x0D76, closing_message_text());
}

std::string first_start_state_bytes(uint8_t start_lives, uint8_t full_shield) {
    std::string s(24, '\0');
    s[0x00] = 2;  // AdLib
    s[0x03] = 1;
    s[0x09] = static_cast<char>(start_lives);
    s[0x0A] = static_cast<char>(full_shield);
    return s;
}

std::string ended_game_state_bytes(uint32_t score, uint8_t start_lives) {
    std::string s = first_start_state_bytes(start_lives, 6);
    for (int b = 0; b < 4; ++b) s[static_cast<size_t>(0x05 + b)] = static_cast<char>((score >> (8 * b)) & 0xFF);
    return s;
}

std::string stage_state_bytes(int stage, uint8_t continues, uint8_t start_lives, uint8_t full_shield, uint8_t lives) {
    std::string s(24, '\0');
    s[0x00] = 2;  // AdLib
    s[0x02] = static_cast<char>(continues);
    s[0x03] = static_cast<char>(stage);
    s[0x09] = static_cast<char>(start_lives);
    s[0x0A] = static_cast<char>(full_shield);
    // The ship's persistent fields as the stage before saved them: a full
    // shield, the lives left, main weapon 23 at level 1, special weapon 25.
    s[0x0B] = static_cast<char>(full_shield);
    s[0x0D] = static_cast<char>(lives);
    s[0x0E] = 1;
    s[0x0F] = 23;
    s[0x10] = 25;
    return s;
}

}  // namespace synth
