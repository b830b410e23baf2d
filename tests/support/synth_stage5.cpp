// The synthetic data of the final stage and of the ending: the segment words
// their modules load ES from, the tables their routines read from the data
// group (sine, enemy kinds, volley directions), their texts, the ending's
// scene lines, credit records and voice clip names, and the clips
// themselves.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/blit/module_segs.h"
#include "game/enemies/enemies.h"
#include "game/enemies/enemy_slot.h"
#include "tests/support/synth_game.h"

namespace synth {

namespace {

void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// 91 words: the sine of 0..90 degrees in units of 1/10000.
std::string sine_table() {
    std::string s;
    for (int k = 0; k <= 90; ++k) {
        put16(s, static_cast<uint16_t>(std::lround(10000.0 * std::sin(k * M_PI / 180.0))));
    }
    return s;
}

// The AdLib driver's chip tables as the image holds them, back to back:
// the five percussion key bits, a spare byte, eight default operator
// records, the slot pairs of the melodic and percussive voices, each slot's
// operator register offset, carrier flag and voice in both modes.
std::string adlib_chip_tables() {
    std::string s("\x10\x08\x04\x02\x01", 5);
    s.push_back(0);
    // KSL, MULT, FB, AR, SL, EG, DR, RR, TL, AM, VIB, KSR, CON, WAVE.
    const uint8_t modulator[14] = {0, 1, 0, 15, 2, 1, 4, 6, 24, 0, 0, 0, 0, 0};
    const uint8_t carrier[14] = {0, 1, 0, 15, 2, 1, 4, 6, 0, 0, 0, 0, 0, 0};
    for (int rec = 0; rec < 8; ++rec) {
        const uint8_t* r = rec == 1 || rec == 3 ? carrier : modulator;
        s.append(reinterpret_cast<const char*>(r), 14);
    }
    const uint8_t mel[18] = {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 16, 14, 17};
    s.append(reinterpret_cast<const char*>(mel), 18);
    const uint8_t perc[22] = {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 16, 255, 14, 255, 17, 255, 13, 255};
    s.append(reinterpret_cast<const char*>(perc), 22);
    const uint8_t reg[18] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
    s.append(reinterpret_cast<const char*>(reg), 18);
    for (int slot = 0; slot < 18; ++slot) s.push_back(static_cast<char>(slot % 6 >= 3 ? 1 : 0));
    for (int slot = 0; slot < 18; ++slot) s.push_back(static_cast<char>(slot / 6 * 3 + slot % 3));
    const uint8_t voice_perc[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9};
    s.append(reinterpret_cast<const char*>(voice_perc), 18);
    return s;
}

// A table placed unless one already starts at its offset.
void table(ProgramImage& img, uint16_t seg, uint16_t off, std::string bytes, const char* what) {
    for (const ImageTable& t : img.tables) {
        if (t.seg == seg && t.off == off) return;
    }
    img.tables.push_back({seg, off, std::move(bytes), what});
}

}  // namespace

std::string sine_quadrant() { return sine_table(); }

void add_stage5_data(ProgramImage& img) {
    const uint16_t world = 0x13F3;
    const uint16_t dgroup = img.dgroup;
    const uint16_t page = blit_seg::stg5;
    // The program's main: the state record and the song flags.
    place_words(img, {0x0AEC, 0x0AEE}, world, Place::kReplace);
    // The frame loop: player block, phase, music fade level and flag, song
    // selector, boss block, playing flag, fade step, clear speed, last scan
    // code, pacing flag.
    place_words(img,
                {0x0AF0, 0x0AF2, 0x0AF4, 0x0AF6, 0x0AF8, 0x0AFA, 0x0AFC, 0x0B0A, 0x0B0C, 0x0B0E, 0x0B20, 0x0B22, 0x0B2E,
                 0x0B30},
                world, Place::kReplace);
    // Stage set-up: fade flags, phase, song selector, the ship's fly-in
    // flag (beside the music fade flag at world 0000h), loop flag, fade step.
    place_words(img, {0x0B5A, 0x0B5C, 0x0B5E, 0x0B60, 0x0B62, 0x0B64, 0x0B66, 0x0B68}, world, Place::kReplace);
    // The fade step: its step counter, palette pointer and colour flags.
    place_words(img, {0x0C50, 0x0C52, 0x0C54, 0x0C56, 0x0C58, 0x0C5A, 0x0C5C, 0x0C5E, 0x0C60}, world, Place::kReplace);
    // The game timer: the old vector, the speaker's frequency lock byte,
    // the phase, the pacing flag and the input word.
    place_words(img, {0x0D20, 0x0D22, 0x0D24, 0x0D26, 0x0D28}, world, Place::kReplace);
    // The page module reaches the draw page through one word.
    place_word(img, 0x0C0A, page, Place::kReplace);
    // The background reads its two scroll bytes from the data group.
    place_words(img, {0x0C06, 0x0C08}, dgroup, Place::kReplace);
    // The boss module.
    place_words(img, {0x0C62, 0x0C64, 0x0C66, 0x0C68, 0x0C6A, 0x0C6C, 0x0C6E, 0x0C70, 0x0C72, 0x0C78, 0x0C7C,
                      0x0C7E, 0x0C80, 0x0C84, 0x0C86, 0x0C88, 0x0C8A, 0x0C8C, 0x0C8E, 0x0C96, 0x0C98, 0x0C9C},
                world, Place::kReplace);
    place_words(img, {0x0C74, 0x0C82, 0x0C9E, 0x0CA0}, dgroup, Place::kReplace);
    place_words(img, {0x0C76, 0x0C7A, 0x0C90, 0x0C94}, page, Place::kReplace);
    // The enemy module.
    place_words(img, {0x0CE4, 0x0CE8, 0x0CEE}, world, Place::kReplace);
    place_words(img, {0x0CEA, 0x0CEC}, dgroup, Place::kReplace);

    // The frame links: both frame tables (world) and the kind table (data
    // group).
    place_words(img, {0x0AE6, 0x0AEA}, world, Place::kReplace);
    place_word(img, 0x0AE8, dgroup, Place::kReplace);
    // The item module's block: slots, ship frame, frames, the clip window,
    // ship, sound-effect counters, score, sweep x, sweep flag, shield limit.
    place_words(img, {0x0DCC, 0x0DCE, 0x0DD0, 0x0DDA, 0x0DDE, 0x0DE0, 0x0DE4}, world, Place::kReplace);
    place_words(img, {0x0DD2, 0x0DD4, 0x0DD6, 0x0DD8}, page, Place::kReplace);
    place_words(img, {0x0DDC, 0x0DE2}, dgroup, Place::kReplace);

    // The render's object lists, boss block and the blitter's tint.
    place_words(img, {0x0B32, 0x0B34, 0x0B36, 0x0B3A, 0x0B3C, 0x0B3E, 0x0B40, 0x0B42, 0x0B44, 0x0B46, 0x0B48, 0x0B52},
                world, Place::kReplace);
    place_word(img, 0x0B38, page, Place::kReplace);
    img.strings.push_back({0x0B4A, "%06ld"});
    img.strings.push_back({0x0B54, "%d"});
    // The shot module: enemy shots, player shots and the weapons; their
    // sound-effect slots lie in the data group, their clip window in the
    // blitter's record.
    place_words(img, {0x0C9A, 0x0CA2, 0x0CA4, 0x0CA6, 0x0CA8, 0x0CAA, 0x0CAE, 0x0CB0, 0x0CB2, 0x0CB4, 0x0CB8,
                      0x0CBA, 0x0CBC, 0x0CC6, 0x0CC8, 0x0CCA, 0x0CCC, 0x0CCE, 0x0CD0, 0x0CD4, 0x0CDE},
                world, Place::kReplace);
    place_words(img, {0x0CAC, 0x0CB6, 0x0CD2}, dgroup, Place::kReplace);
    place_words(img, {0x0CBE, 0x0CC0, 0x0CC2, 0x0CC4, 0x0CD6, 0x0CD8, 0x0CDA, 0x0CDC, 0x0CE0, 0x0CE2}, page,
                Place::kReplace);
    // The keyboard module; its stage word is the data group's.
    place_words(img, {0x0CF0, 0x0CF2, 0x0CF4, 0x0CF6, 0x0CF8, 0x0CFA, 0x0CFC, 0x0CFE}, world, Place::kReplace);
    place_word(img, 0x0D00, dgroup, Place::kReplace);
    // The ship module: its block, frame table, glide flag, input, lives,
    // phase, continues, song; the clip window.
    place_words(img, {0x0D02, 0x0D04, 0x0D08, 0x0D0A, 0x0D12, 0x0D14, 0x0D16, 0x0D18, 0x0D1A, 0x0D1C, 0x0D1E}, world,
                Place::kReplace);
    place_words(img, {0x0D06, 0x0D0C, 0x0D0E, 0x0D10}, page, Place::kReplace);
    // The AdLib driver's pitch bends (world, also through the chip layer's
    // far block word) and bend range (data group).
    place_words(img, {0x0BDC, 0x0DE6}, world, Place::kReplace);
    place_word(img, 0x0BDE, dgroup, Place::kReplace);

    // The hand-over to the front program: the abandon list (a game over or
    // Esc) to the select program's title menu (S: no stage follows the
    // last, so not the next stage's announcement), the onward list (the
    // stage cleared) to the ending (E).
    const char* const chain[2][5] = {{"QVX.EXE", "QVX.EXE", "R", "n", "S"}, {"QVX.EXE", "QVX.EXE", "R", "n", "E"}};
    const uint16_t chain_at[2][5] = {{0x0C1A, 0x0C12, 0x0C10, 0x0C0E, 0x0C0C},
                                     {0x0C30, 0x0C28, 0x0C26, 0x0C24, 0x0C22}};
    for (int l = 0; l < 2; ++l) {
        for (int i = 0; i < 5; ++i) img.strings.push_back({chain_at[l][i], chain[l][i]});
    }

    // The loop's texts: boss destroyed, continue prompt, pause.
    img.strings.push_back({0x0AFE, "DESTROYED"});
    img.strings.push_back({0x0B10, continue_prompt_text()});
    img.strings.push_back({0x0B28, "PAUSE"});

    // The final form's volley fans out to the left, around direction 4.
    img.tables.push_back(
        {kInDataGroup, 0x00C8, std::string("\x02\x03\x03\x04\x04\x05\x05\x06", 8), "volley directions"});
    // The kinds the boss summons (0 to 2) and two more that the frame
    // links read: first frame, hit points, aux frame,
    // frame count.
    std::string kinds;
    for (int k = 0; k < 5; ++k) {
        put16(kinds, static_cast<uint16_t>(3 + 2 * k));
        put16(kinds, static_cast<uint16_t>(20 + 10 * k));
        kinds.push_back(0);
        kinds.push_back(2);
    }
    img.tables.push_back({kInDataGroup, 0x00D2, kinds, "stage 5 enemy kinds"});
    img.tables.push_back({kInDataGroup, 0x0190, sine_table(), "sine quadrant"});
    table(img, kInDataGroup, 0x0688, adlib_chip_tables(), "AdLib chip tables");
    // The fly-out's start speed.
    img.tables.push_back({world, 0x1545, std::string("\x14", 1), "clear speed"});
    add_scaled_enemy_slot(img, world, kEnmStg5.table, EnemySlot::kStage5.size);
}

std::vector<Picture> stage5_first_pictures() {
    std::vector<Picture> pics = archive_pictures(27, 2, 15);
    // The two backgrounds get light stripes below their bars, so that the
    // wave and the drifting bands show in every row.
    for (int b = 0; b < 2; ++b) {
        Picture& p = pics[static_cast<size_t>(b)];
        for (int y = p.height / 4; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (x % 16 < 3) p.pixels[static_cast<size_t>(y) * p.width + static_cast<size_t>(x)] = kStage5Stripe;
            }
        }
    }
    return pics;
}

std::string ending_clip_name(int n) {
    char s[16];
    std::snprintf(s, sizeof s, "E%d.VOC", n);
    return s;
}
std::string ending_scene_line(int i) {
    // Four syllables of their own, then the line's number.
    std::u32string text;
    for (int k = 0; k < 4; ++k) text.push_back(static_cast<char32_t>(0xAC00 + (i * 557 + k * 2791) % 11172));
    char n[8];
    std::snprintf(n, sizeof n, " %02d", i);
    for (const char* c = n; *c; ++c) text.push_back(static_cast<char32_t>(*c));
    return johab(text.c_str());
}
std::string ending_credit_line(int i) {
    char s[24];
    std::snprintf(s, sizeof s, "CREDIT %02d", i);
    return s;
}

void add_ending_data(ProgramImage& img) {
    const uint16_t far = 0x0DF1;
    const uint16_t dgroup = img.dgroup;
    const uint16_t page = blit_seg::epilog;
    place_words(img, {0x171C, 0x171E, 0x1722, 0x1724, 0x1726, 0x1730, 0x173C, 0x1746, 0x1750,
                      0x175C, 0x1766, 0x1768, 0x176C, 0x1770, 0x1772, 0x1776, 0x1780, 0x179C,
                      0x179E, 0x17A0, 0x17A6, 0x17A8, 0x17AE, 0x17B0, 0x17B2, 0x17DC, 0x17DE},
                far, Place::kReplace);
    // The hand-over to the front program, whose route letter q is none of
    // its routes: the run ends after the credits.
    place_word(img, 0x17B4, page, Place::kReplace);
    const char* const chain[5] = {"QVX.EXE", "QVX.EXE", "R", "n", "q"};
    const uint16_t chain_at[5] = {0x17C4, 0x17BC, 0x17BA, 0x17B8, 0x17B6};
    for (int i = 0; i < 5; ++i) img.strings.push_back({chain_at[i], chain[i]});
    // The page module's two words of the draw page, then the script's.
    place_words(img, {0x1872, 0x1882}, page, Place::kReplace);
    place_words(img, {0x1720, 0x1732, 0x175A, 0x176A, 0x176E, 0x1774, 0x178A, 0x17A2, 0x17AC}, page, Place::kReplace);
    // The game timer's tick counter and the background's phase word live
    // in the data group.
    place_words(img, {0x17AA, 0x1884}, dgroup, Place::kReplace);
    // The AdLib chip layer's far block and the music driver's pitch bends
    // (far data); the music fade flag and the bend range, which the ending
    // keeps in its data group.
    place_words(img, {0x18F4, 0x1812}, far, Place::kReplace);
    place_words(img, {0x1828, 0x1814}, dgroup, Place::kReplace);
    // The song buffer pointer, the timer wait's input word, the fade's
    // music attenuation byte, the keyboard's input word, old vector and
    // last scan code: all far data.
    place_words(img, {0x17CC, 0x186C, 0x1870, 0x1886, 0x1888, 0x188A}, far, Place::kReplace);
    // The voice module's voice byte and input word.
    place_words(img, {0x17E0, 0x17E2}, far, Place::kReplace);
    // The game timer: its old vector (far 2460h) and pacing flag (DS:0042h).
    place_word(img, 0x1866, far, Place::kReplace);
    place_word(img, 0x186A, dgroup, Place::kReplace);
    // The credits canvas: the far pointer at offset 0 of the segment in
    // DS:17A4h names a buffer of picture 4's size. The pointer sits in the
    // data group at 1A60h, the buffer in code space that no routine of the
    // synthetic image uses.
    constexpr uint16_t kCanvasPtr = 0x1A60;
    place_word(img, 0x17A4, static_cast<uint16_t>(dgroup + kCanvasPtr / 16), Place::kReplace);
    img.tables.push_back({kInDataGroup, kCanvasPtr, std::string(2, '\0'), "canvas offset"});
    place_word(img, kCanvasPtr + 2, kEndingCanvasPara, Place::kReplace);

    // Clip names and the formats of the clips that follow them.
    const uint16_t names[] = {0x1728, 0x1734, 0x1748, 0x1752, 0x1778, 0x178C};
    const int first[] = {1, 2, 3, 4, 6, 8};
    for (int i = 0; i < 6; ++i) img.strings.push_back({names[i], ending_clip_name(first[i])});
    for (uint16_t at : {0x173E, 0x175E, 0x1782, 0x1793}) {
        img.tables.push_back({kInDataGroup, at, std::string("E%d.VOC", 8), "clip name format"});
    }

    // Scene lines (41 bytes each) and credit records (a colour byte, then
    // the text; 42 bytes each).
    std::string lines(20 * 41, '\0');
    for (int i = 0; i < 20; ++i) {
        const std::string t = ending_scene_line(i);
        std::memcpy(&lines[static_cast<size_t>(i) * 41], t.data(), t.size());
    }
    img.tables.push_back({kInDataGroup, 0x0048, lines, "scene lines"});
    std::string credits(kEndingCredits * 42, '\0');
    for (int i = 0; i < kEndingCredits; ++i) {
        credits[static_cast<size_t>(i) * 42] = static_cast<char>(ending_credit_colour(i));
        const std::string t = ending_credit_line(i);
        std::memcpy(&credits[static_cast<size_t>(i) * 42 + 1], t.data(), t.size());
    }
    img.tables.push_back({kInDataGroup, 0x037C, credits, "credit records"});
    img.tables.push_back({kInDataGroup, 0x0DBE, sine_table(), "sine quadrant"});
    table(img, kInDataGroup, 0x10B4, adlib_chip_tables(), "AdLib chip tables");
}

uint8_t ending_credit_colour(int i) { return static_cast<uint8_t>(200 + (i * 7) % 56); }

std::string write_ending_clips(const std::string& dir, const std::string& bank) {
    size_t at = 0;
    for (int n = 1; n <= kEndingClips; ++n) {
        const int e = (n - 1) % kVoiceEntries;
        if (e == 0) at = 0;
        const size_t len = voice_entry_bytes(e);
        if (at + len > bank.size()) return "no voice entry for " + ending_clip_name(n);
        std::FILE* f = std::fopen((dir + "/" + ending_clip_name(n)).c_str(), "wb");
        if (f == nullptr) return "cannot write " + ending_clip_name(n);
        const bool ok = std::fwrite(bank.data() + at, 1, len, f) == len;
        if (std::fclose(f) != 0 || !ok) return "cannot write " + ending_clip_name(n);
        at += len;
    }
    return {};
}

}  // namespace synth
