// A synthetic game folder: every data file the programs open, in their own
// formats, and the nine program images under unpacked/ as MZ files whose
// data groups hold the file names, mode strings and segment words that the
// routines read. No byte of it comes from the original game: pictures are
// coloured bands with their index drawn as bars, songs are a few notes.
//
// Run the generator by hand into a folder of your choice:
//   QX_SYNTH_OUT=/tmp/qvx build/test/tests/synth/qx_test_synth --gtest_filter=SynthGameByHand.*
// The tests call synth::make_game on a temporary folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace synth {

// The names the synthetic images give their files (the real names are data
// of each program image, so a synthetic image chooses its own).
inline constexpr const char* kFontFile = "QVX.DAT";
inline constexpr const char* kPaletteFile = "QVX.PAL";
inline constexpr const char* kMenuArchive = "MENU.PIC";
inline constexpr const char* kPrologArchive = "PROLOG.PIC";
inline constexpr const char* kEpilogArchive = "EPILOG.PIC";
inline constexpr const char* kSelBank = "SEL.PAT";
inline constexpr const char* kStateFile = "qvx.ref";
inline constexpr const char* kScoreFile = "QVX.SCO";
inline constexpr const char* kSetupFile = "qvx1.syx";
inline constexpr int kPaletteRecords = 17;

// A picture of w x h bytes: horizontal bands in colours that depend on
// `index`, with `index` drawn in binary as bars across the top rows.
std::vector<uint8_t> picture(uint16_t w, uint16_t h, int index);
// Run-length packs pixels into fill units (runs of 3 or more) and literal
// units, at most 127 bytes per unit.
std::vector<uint8_t> rle_pack(const std::vector<uint8_t>& pixels);
// The decoder, for checks on the host.
std::vector<uint8_t> rle_unpack(const std::vector<uint8_t>& stream, size_t count);

// One picture of an archive or bank: its size, the stored bytes and whether
// they are packed.
struct Picture {
    uint16_t width, height;
    bool packed;
    std::vector<uint8_t> pixels;  // decoded
};
// The pictures of an archive of n records; the first `backgrounds` are
// full-screen 320 x 200 pictures.
std::vector<Picture> archive_pictures(int n, int backgrounds, int seed);
// Pictures back to back, then the directory of 6-byte records.
std::string archive_bytes(const std::vector<Picture>& pics);

// A small type-0 Standard MIDI File: tempo, the set-up events below,
// program change, a few notes whose pitches depend on `song` with the
// bends below; for the AdLib device first its mode,
// bend-range and instrument events (sequencer-specific meta events).
// The notes (each half a second) are played `passes` times over.
std::string smf_song(int song, bool adlib, int passes = 1);
// The credits song plays its notes 95 times, 190 s: the credits roll runs
// until its song has ended, and only from the 3240th tick of the roll
// (about 178 s) on does its circling picture shrink in the middle of the
// screen, as it does under the game's own long credits song.
inline constexpr int kCreditsSong = 20;
inline constexpr int kCreditsSongPasses = 95;
// The song in slot `slot` of the music file of device `device` (1..4).
std::string music_file_song(int slot, int device);
// Events of a song besides its notes (tests/support/synth_music.cpp): at
// time 0 after the tempo a SysEx message, a text meta event and two
// controllers; before note k (0..3) its pitch bend, if any.
std::string song_setup_events(int song);
std::string song_note_events(int song, int k);
// A music file: 22 little-endian sizes, then the 22 songs, every byte XORed
// with key.
std::string music_file(uint8_t key, int device);

// A program image and what the generator placed into it.
struct ImageString {
    uint16_t off;  // data-group offset
    std::string text;
};
struct ImageWord {
    uint16_t off;      // data-group offset of a word that the relocation fills
    uint16_t rel_seg;  // load-relative paragraph it holds
};
// Initialised data that routines read as a table.
inline constexpr uint16_t kInDataGroup = 0;
struct ImageTable {
    uint16_t seg;  // load-relative paragraph of its segment, or kInDataGroup
    uint16_t off;
    std::string bytes;
    const char* what;
};
struct ProgramImage {
    const char* program;   // menu, prolog, ...
    const char* dos_name;  // QVX2.DAT, PROLOG.P1, ...
    uint16_t dgroup, stack_base, stack_size, bss_start;
    uint16_t main_seg, main_off;
    std::vector<ImageString> strings;
    std::vector<ImageWord> words;
    std::vector<ImageTable> tables;
};
// The AdLib driver's frequency tables: 12 x 16 F-number words (bit 15 set:
// the note's own block), then the block and the row of each of the 96
// semitone indexes (index 0 = C of block 0).
std::string adlib_frequency_tables();
// The speaker back-end's one octave, C4 to B4, in hertz.
std::string speaker_note_table();

// A stage's first file (backgrounds and sprite frames, in the archive
// layout) and its schedule file (stages 1 to 4: 8 lanes x 256 cells of an
// enemy code and a parameter; code 100 spawns nothing).
std::string first_file_name(int stage);
std::string schedule_name(int stage);
std::string schedule_bytes(int stage);

// The stages' voice banks: kVoiceEntries Creative Voice Files back to back,
// each a tone of its own pitch made by sox.
inline constexpr int kVoiceEntries = 15;
std::string voice_bank_name(int stage);
uint16_t voice_entry_samples(int e);
uint16_t voice_entry_bytes(int e);

// Stages 1 to 4: the start values and tables of the stage program's own
// modules (draw page record, enemy and boss tables, frame orders), added to
// the image of stage `stage` (synth_stages.cpp).
void add_stage_data(ProgramImage& img, int stage);
// Stages 1 to 4: the segment words of the weapon, shot, boss and bonus
// modules, so that a stage can be played to its boss and its bonus screen
// (synth_play.cpp).
void add_play_data(ProgramImage& img, int stage);
// The item kinds of the bonus screen's nine prizes (their pictures are
// frames of the stage's second frame table).
inline constexpr uint8_t kBonusPrizeKinds[9] = {25, 26, 27, 28, 29, 32, 33, 34, 35};
// Stages 1 to 4: the schedule's enemies that drop bonus passes.
void add_play_schedule(std::string& schedule, int stage);
// Stages 1 and 5: the slot below the last (a spawn fills the highest free
// slot, so this one takes the second enemy on screen) holds the scaled kind
// (68) and a size byte from the start. A spawn that leaves
// those two bytes alone (stage 1's drop from the top and drift from the
// right edge, stage 5's fly-out) makes an enemy that the render draws
// resampled to kScaledSide pixels square and that player shots pass.
inline constexpr uint8_t kScaledKind = 68;
inline constexpr uint8_t kScaledSide = 24;
inline constexpr uint16_t kScaledSlot = 14;
void add_scaled_enemy_slot(ProgramImage& img, uint16_t world, uint16_t table, uint16_t record_size);

// A relocated word at data-group offset off holding load-relative
// paragraph seg. A word is relocated once: with kKeep a word already at off
// stays as it is, with kReplace it takes the new paragraph, with kIfFree
// nothing is placed where any word, string or data-group table lies.
enum class Place { kKeep, kReplace, kIfFree };
void place_word(ProgramImage& img, uint16_t off, uint16_t seg, Place how = Place::kKeep);
void place_words(ProgramImage& img, std::initializer_list<uint16_t> offs, uint16_t seg, Place how = Place::kKeep);

// The nine images the generator writes, with their contents.
std::vector<ProgramImage> program_images();
// The pictures of SEL.PAT: pictures 2 to 6, the stage-name banners, are 14
// rows high as the runner's English banners expect.
std::vector<Picture> sel_pictures();
// The front route's data of the select program (its hand-over argument
// lists), added to the images by program_images.
void add_front_route_data(std::vector<ProgramImage>& images);
// The music's own data in the images: the SB-MIDI driver's handler table,
// and the words through which the intro's start-up and fades reach the
// state record and the music's attenuation (tests/support/synth_music.cpp).
void add_music_data(std::vector<ProgramImage>& images);
// The MZ file of one image.
std::string mz_bytes(const ProgramImage& img);

// The final stage's and the ending's own data: segment words, data-group
// tables and texts (tests/support/synth_stage5.cpp).
void add_stage5_data(ProgramImage& img);
void add_ending_data(ProgramImage& img);
// Stage 5's first file: its two backgrounds carry stripes of colour
// kStage5Stripe three columns wide every 16 columns below their bars.
inline constexpr uint8_t kStage5Stripe = 254;
std::vector<Picture> stage5_first_pictures();
// The sine of 0..90 degrees in units of 1/10000, as both programs hold it.
std::string sine_quadrant();
// The ending's texts: scene line i (0..19, Korean and the line's number),
// credit record i's text and colour (0..kEndingCredits-1).
inline constexpr int kEndingCredits = 57;
std::string ending_scene_line(int i);
std::string ending_credit_line(int i);
uint8_t ending_credit_colour(int i);
// The ending's voice clips 1..kEndingClips, named by its image; the clip
// files are entries of the stage voice bank.
inline constexpr int kEndingClips = 12;
std::string ending_clip_name(int n);
std::string write_ending_clips(const std::string& dir, const std::string& bank);
// The intro's voice clips 1..kIntroClips of its narrated passages and the
// zoom scene's clip, named by its image; the clip files are entries of the
// stage voice bank (tests/support/synth_voice.cpp).
inline constexpr int kIntroClips = 24;
inline constexpr int kIntroZoomClip = 0;
std::string intro_clip_name(int n);
void add_intro_voice_data(ProgramImage& img);
std::string write_intro_clips(const std::string& dir, const std::string& bank);
// Where the ending's credits canvas lies (load-relative paragraph).
inline constexpr uint16_t kEndingCanvasPara = 0x0010;

// Items and special weapons (tests/support/synth_items.cpp): the drop class
// (1..6) of the n-th enemy that schedule_with_drops spawns when `mixed`;
// stage `stage`'s schedule with those classes in its cells' parameters, or
// with class 5 (a random item) for every enemy; a state record of a
// player entering stage `stage` with a full shield of 10 and five lives: with
// `special` 0 a new ship's weapons (main weapon 23 at level 1, no special
// weapon), else the main weapon 24 at level 3 and all five special weapons,
// `special` selected.
int drop_class_of_spawn(int n);
std::string schedule_with_drops(int stage, bool mixed);
std::string carried_state_bytes(int stage, uint8_t special);
// The ship module's words, the continue prompt (Korean and ASCII) and the
// quit prompt, stage 2's closing message (tests/support/synth_death.cpp).
void add_death_data(ProgramImage& img);
std::string continue_prompt_text();
std::string quit_prompt_text();
std::string closing_message_text();
// The state record of a first start with the options screen's lives and
// shield.
std::string first_start_state_bytes(uint8_t start_lives, uint8_t full_shield);
// The state record of a game just ended with this score (AdLib, the
// starting lives given, a full shield of 6): the select program enters it
// into the table of best scores and asks for the name.
std::string ended_game_state_bytes(uint32_t score, uint8_t start_lives);
// A state record as a stage leaves it for stage `stage`: the continues
// left, a new game's lives and shield, the ship's lives left and a full
// shield, the first weapons.
std::string stage_state_bytes(int stage, uint8_t continues, uint8_t start_lives, uint8_t full_shield, uint8_t lives);

// Korean text (tests/support/synth_text.cpp): a text of ASCII and
// precomposed Hangul syllables in Johab, two bytes a syllable, first byte
// 80h and above: 1, five bits of initial, medial and final code.
std::string johab(const char32_t* text);
// The data-group table of a program's text renderer that numbers a jamo
// class's glyphs by 5-bit code (0 initial, 1 medial, 2 final): the glyphs
// of a set in Johab code order.
std::string jamo_glyph_table(int cls);
// The high-score screen's row label for a game's starting lives (Korean)
// and its row formats (the rank and shown score take 14 columns).
std::string score_label(uint8_t start_lives);
const char* score_row_format();
const char* score_name_format();
// The intro's passage lines 0..kIntroLines-1 (Korean, the line's number
// after them) and its captions (n: its place in the script).
inline constexpr int kIntroLines = 65;
std::string intro_line(int n);
std::string intro_caption(int n, int syllables);
// The text renderer's jamo tables and set-byte words (the select program
// and the intro), the high-score screen's words, labels and formats (the
// select program), the intro's story lines, captions and words.
void add_text_data(ProgramImage& img);

// Writes the whole folder into dir (which must exist). Empty on success,
// else what failed.
std::string make_game(const std::string& dir);

}  // namespace synth
