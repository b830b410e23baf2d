// What the front route (the intro, the select program, stage 1) reads from
// the program images beyond the generator's common part: the segment words
// of the game timer, keyboard handler, intro opening and title menu, the
// blitter's draw page records, the select program's hand-over argument
// lists, stage 1's record, keyboard, ship words and key sequences, the AdLib
// driver's tables in every image, and SEL.PAT's pictures.
#include <cstring>

#include "game/adlib_chip/adlib_chip.h"
#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "game/keyboard/keyboard.h"
#include "game/music_control/music_state.h"
#include "game/program_control/instances.h"
#include "game/stage_loop/instances.h"
#include "game/timer/timer.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

// One execl argument list: the path, argv[0] and the three one-letter
// arguments (device, option, route) at their data-group offsets.
struct ChainList {
    uint16_t path, arg0, device, option, route;
    const char* route_letter;
    const char* arg0_text = "QVX.EXE";
};

// A hand-over list to the front program: its path, a name for it, the device
// and option letters r (read back from the state file) and the route.
void add_chain_list(ProgramImage& img, const ChainList& l) {
    img.strings.push_back({l.path, "QVX.EXE"});
    img.strings.push_back({l.arg0, l.arg0_text});
    img.strings.push_back({l.device, "r"});
    img.strings.push_back({l.option, "r"});
    img.strings.push_back({l.route, l.route_letter});
}

template <class T>
void add_var(ProgramImage& img, FarVarOf<T> v, uint16_t seg) {
    if (v.seg_word.off != 0) place_word(img, v.seg_word.off, seg);
}

// The segment words of the game timer's and keyboard handler's variables:
// the far data block, apart from the frame flag, which `frame_seg` holds.
void add_handler_words(ProgramImage& img, const TmrModule& t, const KbdModule& kb, uint16_t far_seg,
                       uint16_t frame_seg) {
    add_var(img, t.old_vector, far_seg);
    add_var(img, t.data.frame_flag, frame_seg);
    for (FarVarOf<uint8_t> v : {t.data.sound_countdown, t.data.phase, t.data.pad_flag, t.data.last_scan}) {
        add_var(img, v, far_seg);
    }
    for (FarVarOf<uint16_t> v : {t.data.pad_a, t.data.pad_b, t.data.input}) add_var(img, v, far_seg);
    add_var(img, kb.input, far_seg);
    add_var(img, kb.old_vector, far_seg);
    add_var(img, kb.last_scan, far_seg);
}

// The AdLib driver's tables, as a driver for the chip's usual slot order
// holds them: melodic voice v on channel v with its modulator and carrier
// slot; in percussive mode the bass drum on channel 6 and the four one-slot
// voices on the slots of channels 7 and 8.
std::string adlib_tables() {
    std::string s;
    s += std::string("\x10\x08\x04\x02\x01", 5);  // key bits: bass drum, snare, tom, cymbal, hi-hat
    s.push_back('\0');
    // Operator records: KSL, MULT, FB, AR, SL, EG, DR, RR, TL, AM, VIB, KSR,
    // CON, waveform. The modulator and carrier defaults, then the records of
    // slots 12, 15, 16, 14, 17 and 13 in percussive mode.
    static const uint8_t kDefaults[8][14] = {
        {1, 1, 3, 15, 5, 0, 1, 3, 15, 0, 0, 0, 1, 0},  {0, 1, 1, 15, 7, 0, 2, 4, 0, 0, 0, 1, 0, 0},
        {0, 0, 0, 10, 4, 0, 8, 12, 11, 0, 0, 0, 1, 0}, {0, 0, 0, 13, 4, 0, 6, 15, 0, 0, 0, 0, 1, 0},
        {0, 12, 0, 15, 11, 0, 8, 5, 0, 0, 0, 0, 0, 0}, {0, 4, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0},
        {0, 1, 0, 15, 11, 0, 5, 5, 0, 0, 0, 0, 0, 0},  {0, 1, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0, 0}};
    for (const auto& rec : kDefaults) s.append(reinterpret_cast<const char*>(rec), 14);
    static const uint8_t kMel[18] = {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 16, 14, 17};
    static const uint8_t kPerc[22] = {0,  3,  1,  4,  2,    5,  6,    9,  7,    10, 8,
                                      11, 12, 15, 16, 0xFF, 14, 0xFF, 17, 0xFF, 13, 0xFF};
    static const uint8_t kRegOffset[18] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
    static const uint8_t kCarrier[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
    static const uint8_t kVoiceMel[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
    static const uint8_t kVoicePerc[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9};
    for (const uint8_t* t : {kMel, kPerc}) s.append(reinterpret_cast<const char*>(t), t == kMel ? 18 : 22);
    for (const uint8_t* t : {kRegOffset, kCarrier, kVoiceMel, kVoicePerc}) {
        s.append(reinterpret_cast<const char*>(t), 18);
    }
    return s;
}

// The AdLib driver's tables and far-block word, and the music driver's words
// of the bend values it shares with the speaker back-end.
void add_adlib_data(ProgramImage& img) {
    const struct {
        const char* program;
        const AdlibLayout* l;
    } layouts[] = {{"menu", &kAdlibMenu},     {"prolog", &kAdlibProlog}, {"sel", &kAdlibSel},
                   {"epilog", &kAdlibEpilog}, {"stg1", &kAdlibStg1},     {"stg2", &kAdlibStg2},
                   {"stg3", &kAdlibStg3},     {"stg4", &kAdlibStg4},     {"stg5", &kAdlibStg5}};
    const MusicDriverState* ms = music_state(img.program);
    for (const auto& e : layouts) {
        if (std::strcmp(e.program, img.program) != 0 || ms == nullptr) continue;
        // Where a program's own data already holds them, they stay.
        const std::string t = adlib_tables();
        const uint16_t at = e.l->adl_perc_key_mask.off;
        bool placed = false;
        for (const ImageTable& o : img.tables) {
            placed |= o.seg == kInDataGroup && at < o.off + o.bytes.size() && o.off < at + t.size();
        }
        if (!placed) img.tables.push_back({kInDataGroup, at, t, "AdLib slot tables"});
        place_word(img, e.l->adl_far_seg.off, ms->data_para);
        place_word(img, ms->voice_bend.seg_word.off, ms->data_para);
        place_word(img, ms->bend_range.seg_word.off, e.l->dgroup);
    }
}

}  // namespace

std::vector<Picture> sel_pictures() {
    std::vector<Picture> pics = archive_pictures(15, 2, 4);
    for (int i = 2; i <= 6; ++i) {
        Picture& p = pics[static_cast<size_t>(i)];
        p.height = 14;
        p.pixels = picture(p.width, p.height, 400 + i);
    }
    return pics;
}

void add_front_route_data(std::vector<ProgramImage>& images) {
    for (ProgramImage& img : images) {
        add_adlib_data(img);
        // Stage 1's main reads the state record (music device, voice) through
        // a word of its own.
        if (std::strcmp(img.program, "stg1") == 0) {
            place_word(img, stg::kMainStg1.record.seg, stg::kMainStg1.flags_para);
            // Its keyboard handler's variables: Space steps to the next owned
            // special weapon and announces it with its voice effect.
            const KbdStage& ks = *kKbdStg1.stage;
            add_var(img, kKbdStg1.input, ks.world);
            add_var(img, kKbdStg1.old_vector, ks.world);
            add_var(img, kKbdStg1.last_scan, ks.world);
            for (FarVarOf<uint8_t> v : {ks.shield_max, ks.phase, ks.weapon_steps, ks.pad_flag}) {
                add_var(img, v, ks.world);
            }
            add_var(img, ks.player, ks.world);
            add_var(img, ks.stage_word, kKbdStg1.dgroup);
            // The ship routines' words: the ship's block, the record, the
            // clip window, the input word and the frames, all in the world.
            for (uint16_t off = 0x0E08; off <= 0x0E26; off = static_cast<uint16_t>(off + 2)) {
                place_word(img, off, ks.world);
            }
            // The handler's three key sequences, unless the stage's data
            // brings its own: Q W E R T Y U (every special weapon), A S D F G
            // H J and Z X C V B N M.
            bool present = false;
            for (const ImageTable& t : img.tables) {
                present = present || (t.seg == kInDataGroup && t.off == ks.seq_table.off);
            }
            if (!present) {
                static const char kRows[] =
                    "\x10\x11\x12\x13\x14\x15\x16"
                    "\x1E\x1F\x20\x21\x22\x23\x24"
                    "\x2C\x2D\x2E\x2F\x30\x31\x32";
                img.tables.push_back({kInDataGroup, ks.seq_table.off, std::string(kRows, 21), "key sequences"});
            }
        }
        // The intro's start-up keeps the song buffer's pointer in the music
        // driver's data block, reached through a word of its own.
        if (std::strcmp(img.program, "prolog") == 0) {
            place_word(img, pc::kInitProlog.song_buffer.seg, music_state("prolog")->data_para);
            // The animation loops wait on the timer's frame flag in the
            // data group itself.
            add_handler_words(img, kTmrProlog, kKbdProlog, 0x0F3B, 0x11B0);
            // The opening's far variables: the song flags, the song byte,
            // the playing byte and the picture table; the draw page words.
            for (uint16_t off : {0x126E, 0x12C6, 0x12FC, 0x1316}) place_word(img, off, 0x0F3B);
            for (uint16_t off : {0x12D8, 0x13D0, 0x13E0}) place_word(img, off, blit_seg::prolog);
            // Its one hand-over list: back to the front program, which goes
            // on to the select screen (route S). Its argv[0] has two bytes
            // before the picture table's word at DS:1316h.
            const ChainList back{0x131C, 0x1314, 0x1312, 0x1310, 0x130E, "S", "Q"};
            add_chain_list(img, back);
        }
        if (std::strcmp(img.program, "sel") != 0) continue;
        // The handlers' variables and the title menu's key, input and pacing
        // variables, all in the far data block.
        const uint16_t far_seg = pc::kSelTop.far_para;
        add_handler_words(img, kTmrSel, kKbdSel, far_seg, far_seg);
        place_word(img, 0x0A12, blit_seg::sel);  // the draw page word of the screen routines
        for (const FarPlace& p :
             {pc::kSelTop.record, pc::kSelTop.last_scan, pc::kSelTop.input_word, pc::kSelTop.pace_flag}) {
            if (p.via == FarPlace::kSegWord) place_word(img, p.seg, far_seg);
        }
        // The device and option letters are r: the front program reads the
        // stored ones back from the state file. A new stage (list 2) goes
        // through route K; the information screen's chain (list 1) to the
        // intro's title animation, and the title menu's Esc (any other
        // selector) to the intro.
        const ChainList lists[] = {{0x0A22, 0x0A1A, 0x0A18, 0x0A16, 0x0A14, "K"},
                                   {0x0A38, 0x0A30, 0x0A2E, 0x0A2C, 0x0A2A, "T"},
                                   {0x0A4E, 0x0A46, 0x0A44, 0x0A42, 0x0A40, "P"}};
        for (const ChainList& l : lists) add_chain_list(img, l);
    }
}

}  // namespace synth
