#include "tests/support/synth_game.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dos/program_files.h"
#include "game/bank_loader/instances.h"
#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "game/gfx/screens.h"
#include "game/music_adlib/music_adlib.h"
#include "game/music_control/music_file.h"
#include "game/music_control/music_state.h"
#include "game/program_control/instances.h"
#include "game/resources/records.h"
#include "game/sound_blaster/sound_blaster.h"
#include "game/stage_background/stage_background.h"
#include "game/stage_loop/instances.h"
#include "game/keyboard/keyboard.h"
#include "game/timer/timer.h"

extern char** environ;

namespace synth {

namespace {

void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void put32be(std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s.push_back(static_cast<char>((v >> sh) & 0xFF));
}
void put_vlq(std::string& s, uint32_t v) {
    uint8_t buf[4];
    int n = 0;
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) s.push_back(static_cast<char>(buf[--n]));
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string as_string(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The font file: each glyph shows its code as bars so that text on screen
// is readable as numbers.
std::string font_bytes() {
    std::string s;
    for (int c = 32; c < 127; ++c) {  // 8x8
        for (int row = 0; row < 8; ++row) {
            s.push_back(static_cast<char>(row == 0 || row == 7 ? 0x7E : ((c >> (row - 1)) & 1) ? 0x66 : 0x42));
        }
    }
    for (int c = 32; c < 127; ++c) {  // 8x16
        for (int row = 0; row < 16; ++row) {
            const int bit = (row - 1) / 2;
            s.push_back(static_cast<char>(row == 0 || row == 15 ? 0x7E : ((c >> bit) & 1) ? 0x7E : 0x42));
        }
    }
    // The jamo sets: each 16x16 glyph (32 bytes: 16 rows of two bytes) a
    // pattern of its own number in a part of the cell of its own, so that a
    // composed syllable shows which three glyphs it holds: initials in the
    // left half of rows 1 to 7, finals in the left half of rows 8 to 14,
    // vowels in the right half of rows 1 to 14.
    for (int glyph = 0; s.size() < font_file::kBytes; ++glyph) {
        const size_t at = s.size();
        const bool initial = at < font_file::kMedialAt, final = at >= font_file::kFinalAt;
        for (int row = 0; row < 16; ++row) {
            const auto bits = static_cast<char>(((glyph + 1) * 29 + row * 71) & 0xFF);
            const bool left = initial ? row >= 1 && row <= 7 : final && row >= 8 && row <= 14;
            const bool right = !initial && !final && row >= 1 && row <= 14;
            s.push_back(left ? bits : '\0');
            s.push_back(right ? bits : '\0');
        }
    }
    return s;
}

// Palette records: record 0..16, entry 0 black; the other entries ramps
// whose slope and tint differ per record.
std::string palette_bytes() {
    std::string s;
    for (int n = 0; n < kPaletteRecords; ++n) {
        for (int i = 0; i < 256; ++i) {
            if (i == 0) {
                s.append(3, '\0');
                continue;
            }
            s.push_back(static_cast<char>((i * (n + 1)) & 63));
            s.push_back(static_cast<char>((i >> 2) & 63));
            s.push_back(static_cast<char>((63 - (i & 63) + n * 3) & 63));
        }
    }
    return s;
}

// The select program's score table: five entries, best first.
std::string score_bytes() {
    std::string s;
    const char* names[ScoreEntry::kEntries] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
    for (int i = 0; i < ScoreEntry::kEntries; ++i) {
        const uint32_t score = 50000u - 10000u * static_cast<uint32_t>(i);
        for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((score >> (8 * b)) & 0xFF));
        std::string name(names[i]);
        name.resize(ScoreEntry::kNameBytes, '\0');
        s += name;
        s.push_back(3);
    }
    return s;
}

// The state record as the front program writes it on a first start with
// AdLib and no voice.
std::string state_bytes() {
    std::string s(24, '\0');
    s[0x00] = 2;
    s[0x03] = 1;
    s[0x09] = 3;
    s[0x0A] = 6;
    return s;
}

struct ModuleRow {
    const ProgramModule* m;
    const char* dos_name;
};
const ProgramModule& module_of(const char* program) {
    for (const ProgramModule* m = g_qx_modules; m->name; ++m) {
        if (std::strcmp(m->name, program) == 0) return *m;
    }
    std::abort();
}
const char* dos_name_of(const char* program) {
    for (const ProgramFile* p = g_progs; p->program; ++p) {
        if (std::strcmp(p->program, program) == 0) return p->file;
    }
    std::abort();
}

ProgramImage image_for(const char* program) {
    const ProgramModule& m = module_of(program);
    ProgramImage img{program,     dos_name_of(program), m.dgroup,   m.stack_base, m.stack_size,
                     m.bss_start, m.main_seg,           m.main_off, {},           {},
                     {}};
    return img;
}

void add_file(ProgramImage& img, uint16_t mode, uint16_t name, const std::string& file, const char* how = "rb") {
    img.strings.push_back({mode, how});
    img.strings.push_back({name, file});
}
// A word that several routines read through is placed (and relocated) once.
void add_word(ProgramImage& img, uint16_t off, uint16_t seg) { place_word(img, off, seg); }
void add_words(ProgramImage& img, std::initializer_list<uint16_t> offs, uint16_t seg) { place_words(img, offs, seg); }

// The state file's name and mode, and the segment words of its record,
// stream and player places.
void add_state_file(ProgramImage& img, const StateFileCopy& k, const char* mode, uint16_t far_seg) {
    add_file(img, k.mode, k.name, kStateFile, mode);
    for (const FarPlace& p : {k.record, k.stream, k.player}) {
        if (p.via == FarPlace::kSegWord && p.seg != 0) add_word(img, p.seg, far_seg);
    }
}

// The music file names of the four devices, each row at its own offset.
void add_music_names(ProgramImage& img, const uint16_t (&offs)[4], uint16_t mode) {
    for (uint8_t d = 1; d <= 4; ++d) img.strings.push_back({offs[d - 1], music_file_name(d)});
    img.strings.push_back({mode, "rb"});
}

}  // namespace

void place_word(ProgramImage& img, uint16_t off, uint16_t seg, Place how) {
    const auto overlaps = [off](uint16_t at, size_t n) { return off + 2 > at && off < at + n; };
    for (ImageWord& w : img.words) {
        if (w.off == off && how == Place::kReplace) {
            w.rel_seg = seg;
            return;
        }
        if (w.off == off || (how == Place::kIfFree && overlaps(w.off, 2))) return;
    }
    if (how == Place::kIfFree) {
        for (const ImageString& t : img.strings) {
            if (overlaps(t.off, t.text.size() + 1)) return;
        }
        for (const ImageTable& t : img.tables) {
            if (t.seg == kInDataGroup && overlaps(t.off, t.bytes.size())) return;
        }
    }
    img.words.push_back({off, seg});
}

void place_words(ProgramImage& img, std::initializer_list<uint16_t> offs, uint16_t seg, Place how) {
    for (uint16_t off : offs) place_word(img, off, seg, how);
}

std::string first_file_name(int stage) { return "ST" + std::to_string(stage) + ".GFX"; }
std::string schedule_name(int stage) { return "STAGE" + std::to_string(stage) + ".DAT"; }

std::string schedule_bytes(int stage) {
    // Eight lanes of 256 columns, two bytes a cell: (enemy code, parameter).
    // Code 100 spawns nothing; every fourth column spawns one enemy, its
    // lane and kind walking on so that every lane and several kinds appear.
    std::string s(4096, '\0');
    for (int lane = 0; lane < 8; ++lane) {
        for (int col = 0; col < 256; ++col) {
            const size_t at = static_cast<size_t>(lane) * 512 + 2 * static_cast<size_t>(col);
            const bool spawn = col % 4 == 0 && (col / 4) % 8 == lane;
            s[at] = static_cast<char>(spawn ? (col / 32 + stage) % 4 : 100);
            // The parameter's low bits choose how the enemy enters: from
            // the right edge aimed at the ship, from an edge in its column,
            // or from the right edge drifting.
            s[at + 1] = static_cast<char>(spawn ? (col / 4) % 3 : 0);
        }
    }
    add_play_schedule(s, stage);
    return s;
}

std::string voice_bank_name(int stage) { return "STG" + std::to_string(stage) + ".VOC"; }

// Voice entry e: a tone of its own pitch, 8-bit unsigned mono at 8000 Hz,
// in a Creative Voice File that sox writes without dither, so that the same
// entry has the same bytes in every run.
uint16_t voice_entry_bytes(int e) {
    // 26-byte header, a sound block (4 + 2 + samples), the terminator.
    return static_cast<uint16_t>(26 + 4 + 2 + voice_entry_samples(e) + 1);
}
uint16_t voice_entry_samples(int e) { return static_cast<uint16_t>(400 + 40 * e); }

std::string voice_entry(const std::string& scratch_dir, int e, std::string* err) {
    const std::string path = scratch_dir + "/voice-entry.voc";
    // sox runs without a shell, so the folder's name is only ever a path.
    const std::string length = std::to_string(voice_entry_samples(e)) + "s";
    const std::string pitch = std::to_string(300 + 60 * e);
    // Quiet and without dither; from no input to the file, a sine of the
    // entry's length and pitch at half volume.
    const char* const options[] = {"-q", "-D", "-r", "8000", "-n"};
    const char* const output[] = {"-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned-integer"};
    const char* const effect[] = {"synth", length.c_str(), "sine", pitch.c_str(), "vol", "0.5"};
    std::vector<const char*> argv{"sox"};
    argv.insert(argv.end(), std::begin(options), std::end(options));
    argv.insert(argv.end(), std::begin(output), std::end(output));
    argv.push_back(path.c_str());
    argv.insert(argv.end(), std::begin(effect), std::end(effect));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    const int rc = posix_spawnp(&pid, "sox", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *err = "sox could not make a voice entry (is sox installed?)";
        return {};
    }
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    if (bytes.size() != voice_entry_bytes(e)) *err = "sox wrote an unexpected voice file layout";
    return bytes;
}

std::vector<uint8_t> picture(uint16_t w, uint16_t h, int index) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    const int band = h >= 16 ? h / 8 : 2;
    for (uint16_t y = 0; y < h; ++y) {
        for (uint16_t x = 0; x < w; ++x) {
            uint8_t v = static_cast<uint8_t>(1 + ((index * 16 + y / band) % 254));
            // Eight bars across the top rows: bar b is lit when bit b of the
            // index is set.
            if (y < h / 4 && w >= 16) {
                const int b = x * 8 / w;
                const bool lit = ((index >> (7 - b)) & 1) != 0;
                const bool gap = (x % (w / 8 == 0 ? 1 : w / 8)) == 0;
                v = gap ? 0 : lit ? 255 : static_cast<uint8_t>(1 + (index % 254));
            }
            px[static_cast<size_t>(y) * w + x] = v;
        }
    }
    return px;
}

std::vector<uint8_t> rle_pack(const std::vector<uint8_t>& p) {
    std::vector<uint8_t> out;
    size_t i = 0;
    std::vector<uint8_t> lit;
    const auto flush = [&] {
        for (size_t k = 0; k < lit.size(); k += 127) {
            const size_t n = std::min<size_t>(127, lit.size() - k);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), lit.begin() + static_cast<long>(k), lit.begin() + static_cast<long>(k + n));
        }
        lit.clear();
    };
    while (i < p.size()) {
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == p[i] && run < 127) ++run;
        if (run >= 3) {
            flush();
            out.push_back(static_cast<uint8_t>(0x80 | run));
            out.push_back(p[i]);
            i += run;
        } else {
            lit.push_back(p[i]);
            ++i;
        }
    }
    flush();
    return out;
}

std::vector<uint8_t> rle_unpack(const std::vector<uint8_t>& s, size_t count) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (out.size() < count && i < s.size()) {
        const uint8_t b = s[i++];
        const size_t n = b & 0x7F;
        if (b & 0x80) {
            const uint8_t v = i < s.size() ? s[i] : 0;
            ++i;
            for (size_t k = 0; k < n && out.size() < count; ++k) out.push_back(v);
        } else {
            for (size_t k = 0; k < n && out.size() < count && i < s.size(); ++k) out.push_back(s[i++]);
        }
    }
    return out;
}

std::vector<Picture> archive_pictures(int n, int backgrounds, int seed) {
    std::vector<Picture> pics;
    for (int i = 0; i < n; ++i) {
        Picture p{};
        if (i < backgrounds) {
            p.width = 320;
            p.height = 200;
            p.packed = true;
        } else {
            p.width = static_cast<uint16_t>(16 + 8 * ((i + seed) % 6));
            p.height = static_cast<uint16_t>(12 + 4 * ((i + seed) % 5));
            p.packed = (i % 3) != 0;  // every third stored raw
        }
        p.pixels = picture(p.width, p.height, seed * 100 + i);
        pics.push_back(std::move(p));
    }
    return pics;
}

std::string archive_bytes(const std::vector<Picture>& pics) {
    std::string data, dir;
    for (const Picture& p : pics) {
        uint16_t packed = 0;
        if (p.packed) {
            const std::vector<uint8_t> s = rle_pack(p.pixels);
            packed = static_cast<uint16_t>(s.size());
            data += as_string(s);
        } else {
            data += as_string(p.pixels);
        }
        put16(dir, p.width);
        put16(dir, p.height);
        put16(dir, packed);
    }
    return data + dir;
}

std::string smf_song(int song, bool adlib, int passes) {
    std::string trk;
    if (adlib) {
        // The AdLib device's set-up events: melodic mode, a bend range of
        // two semitones, and an instrument for voice 0 whose carrier is a
        // loud sustained sine (its multiplier moving with the song).
        const auto event = [&trk](uint16_t type, uint8_t arg, const std::string& extra) {
            std::string payload(reinterpret_cast<const char*>(kAdlibEventId), 3);
            payload.push_back(static_cast<char>(type >> 8));
            payload.push_back(static_cast<char>(type & 0xFF));
            payload.push_back(static_cast<char>(arg));
            payload += extra;
            put_vlq(trk, 0);
            trk += std::string("\xFF\x7F", 2);
            put_vlq(trk, static_cast<uint32_t>(payload.size()));
            trk += payload;
        };
        event(kAdlibEventMode, 0, {});
        event(kAdlibEventPitchRange, 2, {});
        // Per operator: KSL, MULT, FB, AR, SL, EG, DR, RR, TL, AM, VIB, KSR,
        // CON; then the two waveforms.
        const uint8_t timbre[28] = {0, 1,  0, 15, 0, 1,  0, 15, 63, 0, 0, 0, 1, 0, static_cast<uint8_t>(1 + song % 4),
                                    0, 15, 0, 1,  0, 15, 0, 0,  0,  0, 1, 0, 0};
        event(kAdlibEventTimbre, 0, std::string(reinterpret_cast<const char*>(timbre), sizeof timbre));
    }
    put_vlq(trk, 0);
    trk += std::string("\xFF\x51\x03", 3);  // tempo 500000 us per beat
    trk.push_back(0x07);
    trk.push_back(static_cast<char>(0xA1));
    trk.push_back(0x20);
    trk += song_setup_events(song);
    put_vlq(trk, 0);
    trk.push_back(static_cast<char>(0xC0));
    trk.push_back(static_cast<char>(song % 8));
    for (int n = 0; n < 4 * passes; ++n) {
        const int k = n % 4;
        const int note = 48 + (song * 5 + k * 4) % 36;
        trk += song_note_events(song, k);
        put_vlq(trk, 0);
        trk.push_back(static_cast<char>(0x90));
        trk.push_back(static_cast<char>(note));
        trk.push_back(0x60);
        put_vlq(trk, 96);
        trk.push_back(static_cast<char>(0x80));
        trk.push_back(static_cast<char>(note));
        trk.push_back(0x40);
    }
    put_vlq(trk, 0);
    trk += std::string("\xFF\x2F\x00", 3);
    std::string s = "MThd";
    put32be(s, 6);
    s += std::string("\x00\x00\x00\x01\x00\x60", 6);  // format 0, one track, 96 ticks per beat
    s += "MTrk";
    put32be(s, static_cast<uint32_t>(trk.size()));
    return s + trk;
}

std::string music_file_song(int slot, int device) {
    return smf_song(slot + device * 3, device == 2, slot == kCreditsSong ? kCreditsSongPasses : 1);
}

std::string music_file(uint8_t key, int device) {
    std::string sizes, songs;
    for (int slot = 0; slot < kMusicSlots; ++slot) {
        const std::string song = music_file_song(slot, device);
        put16(sizes, static_cast<uint16_t>(song.size()));
        songs += song;
    }
    std::string s = sizes + songs;
    for (size_t i = kMusicSizeTable; i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ key);
    return s;
}

std::string adlib_frequency_tables() {
    std::string s;
    // F-number of a pitch in its block b: f * 2^(20 - b) / 49716 Hz, with
    // the C of block b at 16.3516 * 2^b Hz, so the block cancels out.
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 16; ++col) {
            const double f = 16.3516 * std::pow(2.0, (row + col / 16.0) / 12.0);
            const auto fnum = static_cast<uint16_t>(std::lround(f * 1048576.0 / 49716.0));
            put16(s, static_cast<uint16_t>(0x8000 | (fnum & 0x3FF)));
        }
    }
    for (int i = 0; i < 96; ++i) s.push_back(static_cast<char>(i / 12));
    for (int i = 0; i < 96; ++i) s.push_back(static_cast<char>(i % 12));
    return s;
}

std::string speaker_note_table() {
    static const uint16_t kHz[12] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
    std::string s;
    for (uint16_t hz : kHz) put16(s, hz);
    return s;
}

namespace {

// The words through which a stage's background reaches its variables: the
// scroll position and the other data-group variables through words holding
// the data group's own paragraph, stage 3's shake and stage 4's frame
// counter through words holding the world segment's.
void add_background_words(ProgramImage& img, int stage, uint16_t world) {
    const uint16_t dg = img.dgroup;
    switch (stage) {
        case 1:
            add_word(img, kBgStage1.scroll_pos.seg_word.off, dg);
            break;
        case 2:
            add_word(img, kBgStage2.scroll_pos.seg_word.off, dg);
            break;
        case 3:
            add_word(img, kBgStage3.scroll_pos.seg_word.off, dg);
            add_word(img, kBgStage3.shake_rows.seg_word.off, world);
            break;
        case 4:
            add_words(img, {kBgStage4.scroll_pos.seg_word.off, kBgStage4.spawn_column.seg_word.off}, dg);
            add_word(img, kBgStage4.frame_counter.seg_word.off, world);
            break;
        default:
            add_words(img, {kBgStage5.wave_phase.seg_word.off, kBgStage5.scroll_pos.seg_word.off}, dg);
            break;
    }
}

// The far variables of a stage's main routine, setup, sweep and frame loop,
// all in the world segment, each reached through the data-group word of its
// access site: the song flags that choose what the bank loader reads, the
// phase, the fade, the scenery and the rest.
void add_places(ProgramImage& img, std::initializer_list<FarPlace> places, uint16_t world) {
    for (const FarPlace& p : places) {
        if (p.via == FarPlace::kSegWord && p.seg != 0) add_word(img, p.seg, world);
    }
}
void add_main_places(ProgramImage& img, const stg::MainCopy& m, const stg::SetupCopy& s, uint16_t world) {
    add_places(img, {m.record, m.flags, s.phase, s.stream, s.song, s.palette, s.fade_step}, world);
    for (const stg::StartStore& start : s.starts) {
        if (start.where == stg::StartStore::kFar) add_places(img, {start.var}, world);
    }
}
void add_loop_places(ProgramImage& img, const stg::LoopCopy& k, const stg::SweepCopy& sw, uint16_t world) {
    add_places(img, {k.phase_ply, k.phase_boss,      k.phase_timeline,  k.phase,      k.phase_pause, k.frame_count,
                     k.palette,   k.fade_step_reset, k.fade_step_test,  k.fade_word,  k.scenery,     k.pad_on,
                     k.pacing,    k.last_scan,       k.prompt_scan,     k.song,       k.cue_flag,    k.cue_flag_start,
                     k.cue_timer, k.fade_red,        k.lives,           k.ship_frame, k.bonus_pass,  k.ship_x,
                     k.ship_y,    k.continues,       k.start_lives,     k.flyoff,     k.sweep_x,     k.approach_x,
                     k.playing,   k.playing_prompt,  k.approach_height, sw.sweep_x,   sw.width},
               world);
}
void add_stage_places(ProgramImage& img, int stage, uint16_t world) {
    switch (stage) {
        case 1:
            add_main_places(img, stg::kMainStg1, stg::kSetupStg1, world);
            add_loop_places(img, stg::kLoopStg1, stg::kSweepStg1, world);
            break;
        case 2:
            add_main_places(img, stg::kMainStg2, stg::kSetupStg2, world);
            add_loop_places(img, stg::kLoopStg2, stg::kSweepStg2, world);
            break;
        case 3:
            add_main_places(img, stg::kMainStg3, stg::kSetupStg3, world);
            add_loop_places(img, stg::kLoopStg3, stg::kSweepStg3, world);
            add_places(img, {stg::kRandomizeStg3.scenery}, world);
            break;
        case 4:
            add_main_places(img, stg::kMainStg4, stg::kSetupStg4, world);
            add_loop_places(img, stg::kLoopStg4, stg::kSweepStg4, world);
            break;
        default: {
            add_main_places(img, stg::kMainStg5, stg::kSetupStg5, world);
            const stg::Stage5LoopCopy& k = stg::kLoopStg5;
            add_places(img,
                       {k.fade_flag, k.fade_level, k.song, k.playing_down, k.playing_prompt, k.phase, k.frame_count,
                        k.ship_x, k.fade_word, k.pacing, k.flyoff, k.boss_form, k.boss_hp, k.boss_flash, k.continues,
                        k.pad_on, k.prompt_scan, k.last_scan},
                       world);
            break;
        }
    }
}

// The game timer's and the keyboard handler's far variables (the frame
// pacing flag the timer clears, the phase, the input word, the saved
// vectors), all in the program's far data segment.
template <class... T>
void add_vars(ProgramImage& img, uint16_t far_seg, const FarVarOf<T>&... vars) {
    for (const uint16_t word : {vars.seg_word.off...}) {
        if (word != 0) add_word(img, word, far_seg);
    }
}
void add_timer_words(ProgramImage& img, const TmrModule& t, const KbdModule& k, uint16_t far_seg) {
    add_vars(img, far_seg, t.old_vector, t.data.frame_flag, t.data.sound_countdown, t.data.phase, t.data.pad_flag,
             t.data.pad_a, t.data.pad_b, t.data.input, t.data.last_scan, t.wait_input);
    if (t.spk.stores_freq) add_vars(img, far_seg, t.spk.freq_lock);
    add_vars(img, far_seg, k.input, k.old_vector, k.last_scan);
}

}  // namespace

std::vector<ProgramImage> program_images() {
    std::vector<ProgramImage> out;

    // Menu, intro and ending: font file, picture archive (opened by the
    // start-up and by the picture loader), palette file; every far
    // variable of theirs in the far data block.
    struct Front {
        const char* program;
        uint16_t font_mode, archive_mode, picture_mode, palette_mode, far_seg;
        const char* archive;
        std::initializer_list<uint16_t> words;
    };
    const Front fronts[] = {
        {"menu",
         0x0C6C,
         0x0C7C,
         0x0CA6,
         0x0C50,
         0x0D11,
         kMenuArchive,
         {0x0C64, 0x0C66, 0x0C68, 0x0C6A, 0x0C78, 0x0C7A, 0x0CA2, 0x0CA4, 0x0CB2, 0x0CB4, 0x0C5C, 0x0C4A}},
        {"prolog",
         0x13F4,
         0x1404,
         0x142A,
         0x13D2,
         0x0F3B,
         kPrologArchive,
         {0x13EC, 0x13EE, 0x13F0, 0x13F2, 0x1400, 0x1402, 0x1412, 0x1420, 0x1422, 0x1424, 0x1426, 0x1428, 0x1438,
          0x13DE, 0x13CC}},
        {"epilog",
         0x1894,
         0x18A4,
         0x18D4,
         0x1874,
         0x0DF1,
         kEpilogArchive,
         {0x188C, 0x188E, 0x1890, 0x1892, 0x18A0, 0x18A2, 0x18D0, 0x18E4, 0x18D2, 0x18E2, 0x1880, 0x186E}},
    };
    for (const Front& f : fronts) {
        ProgramImage img = image_for(f.program);
        add_file(img, f.font_mode, static_cast<uint16_t>(f.font_mode + 3), kFontFile);
        add_file(img, f.archive_mode, static_cast<uint16_t>(f.archive_mode + 3), f.archive);
        add_file(img, f.picture_mode, static_cast<uint16_t>(f.picture_mode + 3), f.archive);
        add_file(img, f.palette_mode, static_cast<uint16_t>(f.palette_mode + 3), kPaletteFile);
        add_words(img, f.words, f.far_seg);
        out.push_back(std::move(img));
    }
    // The intro's and ending's music file names and state file.
    add_music_names(out[1], {0x138C, 0x1399, 0x13A3, 0x13AC}, 0x13B5);
    add_music_names(out[2], {0x1836, 0x1843, 0x184D, 0x1856}, 0x185F);
    add_state_file(out[1], pc::kLoadProlog, "rb", 0x0F3B);
    add_state_file(out[2], pc::kLoadEpilog, "rb", 0x0DF1);
    add_file(out[1], 0x1414, 0x1417, kSetupFile);
    add_word(out[2], kBgEnding.wave_phase.seg_word.off, out[2].dgroup);
    // The song buffer's far pointer, stored by the start-up where the music
    // driver reads it.
    add_word(out[1], pc::kInitProlog.song_buffer.seg, music_state("prolog")->data_para);
    add_word(out[2], pc::kInitEpilog.song_buffer.seg, music_state("epilog")->data_para);

    // The select program: font file, SEL.PAT (start-up and bank loader),
    // palette, score file, state file, music names.
    {
        ProgramImage img = image_for("sel");
        const uint16_t far_seg = bank::kSel.world;
        add_file(img, 0x0B04, 0x0B07, kFontFile);
        add_file(img, 0x0B14, 0x0B17, kSelBank);
        add_file(img, bank::kSel.strings.first_mode, bank::kSel.strings.first_name, kSelBank);
        add_music_names(img, bank::kSel.strings.names, bank::kSel.strings.music_mode);
        add_file(img, 0x0A63, 0x0A66, kPaletteFile);
        add_file(img, 0x0B67, 0x0B6A, kScoreFile);
        add_file(img, 0x0A02, 0x0A05, kScoreFile, "wb");
        add_file(img, 0x0A56, 0x0A59, kScoreFile, "wb");
        add_state_file(img, pc::kLoadSel, "rb", far_seg);
        add_state_file(img, pc::kWriteSel, "wb", far_seg);
        const char* defaults[ScoreEntry::kEntries] = {"ANNA", "BORIS", "CARLA", "DMITRI", "EVA"};
        const uint16_t default_at[ScoreEntry::kEntries] = {0x0B3A, 0x0B42, 0x0B4A, 0x0B53, 0x0B5F};
        for (int i = 0; i < ScoreEntry::kEntries; ++i) img.strings.push_back({default_at[i], defaults[i]});
        add_words(img, {0x0AFC, 0x0AFE, 0x0B00, 0x0B02, 0x0B10, 0x0B12, 0x0B74, 0x0B76, 0x0B78, 0x0A10, 0x0A00},
                  far_seg);
        const BankWords& w = bank::kSel.words;
        add_words(img, {w.table.off, w.bank_file.off, w.scratch.off, w.device.off, w.song_used.off, w.song_table.off},
                  far_seg);
        add_word(img, w.draw_page.off, blit_seg::sel);
        img.tables.push_back({far_seg, bank::kSel.at.song_used, std::string(kMusicSlots, '\1'), "songs used"});
        out.push_back(std::move(img));
    }

    // The stages: font file, first file (its directory read by the start-up,
    // its pictures and frames by the bank loader), pattern bank, music,
    // palette, state file; every far variable in the world segment.
    struct Stage {
        const char* program;
        const BankCopy* bank;
        uint16_t font_mode, res_bank_mode, palette_mode;
        const StateFileCopy *load, *save;
        uint16_t voice_mode, voice_lengths, schedule_mode;
        std::initializer_list<uint16_t> words;
    };
    const Stage stages[] = {
        {"stg1",
         &bank::kStg1,
         0x0E52,
         0x0E62,
         0x0D38,
         &pc::kLoadStg1,
         &pc::kSaveStg1,
         0x0E3A,
         0x0120,
         0x0C72,
         {0x0E4A, 0x0E4C, 0x0E4E, 0x0E50, 0x0E5E, 0x0E60, 0x0E6E, 0x0D44, 0x0D46, 0x0E32, 0x0E34, 0x0E36, 0x0E38,
          0x0E48}},
        {"stg2",
         &bank::kStg2,
         0x0EA8,
         0x0EB8,
         0x0D92,
         &pc::kLoadStg2,
         &pc::kSaveStg2,
         0x0E90,
         0x0132,
         0x0C92,
         {0x0EA0, 0x0EA2, 0x0EA4, 0x0EA6, 0x0EB4, 0x0EB6, 0x0EC4, 0x0D9E, 0x0DA0, 0x0E88, 0x0E8A, 0x0E8C, 0x0E8E,
          0x0E9E}},
        {"stg3",
         &bank::kStg3,
         0x0E90,
         0x0EA0,
         0x0D7C,
         &pc::kLoadStg3,
         &pc::kSaveStg3,
         0x0E78,
         0x0132,
         0x0C8C,
         {0x0E88, 0x0E8A, 0x0E8C, 0x0E8E, 0x0E9C, 0x0E9E, 0x0EAC, 0x0D88, 0x0D8A, 0x0E70, 0x0E72, 0x0E74, 0x0E76,
          0x0E86}},
        {"stg4",
         &bank::kStg4,
         0x0F14,
         0x0F24,
         0x0E06,
         &pc::kLoadStg4,
         &pc::kSaveStg4,
         0x0EFC,
         0x0120,
         0x0D16,
         {0x0F0C, 0x0F0E, 0x0F10, 0x0F12, 0x0F20, 0x0F22, 0x0F30, 0x0E12, 0x0E14, 0x0EF4, 0x0EF6, 0x0EF8, 0x0EFA,
          0x0F0A}},
        {"stg5",
         &bank::kStg5,
         0x0D4A,
         0x0D5A,
         0x0C40,
         &pc::kLoadStg5,
         &pc::kSaveStg5,
         0x0D32,
         0x0112,
         0,
         {0x0D42, 0x0D44, 0x0D46, 0x0D48, 0x0D56, 0x0D58, 0x0D66, 0x0C4C, 0x0C4E, 0x0D2A, 0x0D2C, 0x0D2E, 0x0D30,
          0x0D40}},
    };
    const uint16_t blit_segs[5] = {blit_seg::stg1, blit_seg::stg2, blit_seg::stg3, blit_seg::stg4, blit_seg::stg5};
    int n = 1;
    for (const Stage& s : stages) {
        ProgramImage img = image_for(s.program);
        const std::string first = first_file_name(n);
        const std::string pat = "ST" + std::to_string(n) + ".PAT";
        const BankStrings& bs = s.bank->strings;
        add_file(img, s.font_mode, static_cast<uint16_t>(s.font_mode + 3), kFontFile);
        add_file(img, s.res_bank_mode, static_cast<uint16_t>(s.res_bank_mode + 3), first);
        add_file(img, bs.first_mode, bs.first_name, first);
        add_file(img, bs.second_mode, bs.second_name, pat);
        add_music_names(img, bs.names, bs.music_mode);
        add_file(img, s.palette_mode, static_cast<uint16_t>(s.palette_mode + 3), kPaletteFile);
        add_state_file(img, *s.load, "rb", s.bank->world);
        add_state_file(img, *s.save, "wb", s.bank->world);
        add_file(img, s.voice_mode, static_cast<uint16_t>(s.voice_mode + 3), voice_bank_name(n));
        std::string lengths;
        for (int e = 0; e < kVoiceEntries; ++e) put16(lengths, voice_entry_bytes(e));
        img.tables.push_back({kInDataGroup, s.voice_lengths, lengths, "voice bank lengths"});
        // Every song slot is one the stage uses, so the loader reads all.
        img.tables.push_back({s.bank->world, s.bank->at.song_used, std::string(kMusicSlots, '\1'), "songs used"});
        if (s.schedule_mode != 0) {
            add_file(img, s.schedule_mode, static_cast<uint16_t>(s.schedule_mode + 3), schedule_name(n));
        }
        const uint16_t world = s.bank->world;
        add_words(img, s.words, world);
        const BankWords& w = s.bank->words;
        add_words(img,
                  {w.table.off, w.bank_file.off, w.scratch.off, w.width_b.off, w.device.off, w.song_used.off,
                   w.song_table.off},
                  world);
        add_word(img, w.draw_page.off, blit_segs[n - 1]);
        add_background_words(img, n, world);
        add_stage_places(img, n, world);
        const TmrModule* tmr[5] = {&kTmrStg1, &kTmrStg2, &kTmrStg3, &kTmrStg4, &kTmrStg5};
        const KbdModule* kbd[5] = {&kKbdStg1, &kKbdStg2, &kKbdStg3, &kKbdStg4, &kKbdStg5};
        add_timer_words(img, *tmr[n - 1], *kbd[n - 1], world);
        out.push_back(std::move(img));
        ++n;
    }
    // Every program's music driver: its AdLib frequency tables and its
    // speaker octave.
    struct Tables {
        const char* program;
        uint16_t fnum;
    };
    const Tables tables[] = {{"menu", 0x0124},   {"prolog", 0x0966}, {"sel", 0x0158},
                             {"epilog", 0x0E74}, {"stg1", 0x01BC},   {"stg2", 0x01CE},
                             {"stg3", 0x01CE},   {"stg4", 0x0272},   {"stg5", 0x0246}};
    // Where each program carries its voice driver image, the runner finds a
    // near jump and the driver's signature and puts the native driver there.
    struct Driver {
        const char* program;
        const SbcModule* m;
    };
    const Driver drivers[] = {{"menu", &kSbcMenu},     {"prolog", &kSbcProlog}, {"sel", &kSbcSel},
                              {"epilog", &kSbcEpilog}, {"stg1", &kSbcStg1},     {"stg2", &kSbcStg2},
                              {"stg3", &kSbcStg3},     {"stg4", &kSbcStg4},     {"stg5", &kSbcStg5}};
    for (ProgramImage& img : out) {
        for (const Driver& d : drivers) {
            if (std::strcmp(d.program, img.program) != 0) continue;
            const bool memory = d.m->form == SbDriverForm::Memory;
            std::string head("\xE9\x00\x00", 3);  // jmp near $+3
            head += memory ? "CT-VOICE" : "CTVDSK";
            img.tables.push_back({d.m->driver_seg, 0x0000, head, "voice driver signature"});
        }
        for (const Tables& t : tables) {
            if (std::strcmp(t.program, img.program) != 0) continue;
            img.tables.push_back({kInDataGroup, t.fnum, adlib_frequency_tables(), "AdLib frequency tables"});
            const MusicDriverState* ms = music_state(img.program);
            if (ms == nullptr) continue;
            // The music driver reaches its data block through many words,
            // every one of them holding the block's paragraph.
            static_assert(sizeof(MusicSegWords) % sizeof(uint16_t) == 0 && sizeof(DataGroup::u16) == 2);
            uint16_t words[sizeof(MusicSegWords) / sizeof(uint16_t)];
            std::memcpy(words, &ms->words, sizeof words);
            for (uint16_t off : words) {
                if (off != kNoWord) add_word(img, off, ms->data_para);
            }
            if (ms->speaker_note_table.count == 12) {
                img.tables.push_back(
                    {kInDataGroup, ms->speaker_note_table.off, speaker_note_table(), "speaker octave"});
            }
            // Data bytes of the channel events 8xh to Exh.
            std::string lengths;
            for (uint16_t n : {2, 2, 2, 2, 1, 1, 2}) put16(lengths, n);
            if (ms->fm_event_lengths.count == 7) {
                img.tables.push_back({kInDataGroup, ms->fm_event_lengths.off, lengths, "FM event lengths"});
            }
            if (ms->speaker_event_lengths.count == 7) {
                img.tables.push_back({kInDataGroup, ms->speaker_event_lengths.off, lengths, "speaker event lengths"});
            }
        }
    }
    // The screen module reaches the draw page record through its own DGROUP
    // words, which hold the blitter module's paragraph like the bank
    // loader's word: without them the fill, the page toggle and the
    // rectangle copies would take the interrupt table for the record. The
    // record itself starts on page A000h.
    struct Screen {
        const char* program;
        const GfxScreen& screen;
        uint16_t blit;
    };
    const Screen screens[] = {
        {"menu", gfx_screens::kMenu, blit_seg::menu}, {"prolog", gfx_screens::kProlog, blit_seg::prolog},
        {"sel", gfx_screens::kSel, blit_seg::sel},    {"epilog", gfx_screens::kEpilog, blit_seg::epilog},
        {"stg1", gfx_screens::kStg1, blit_seg::stg1}, {"stg2", gfx_screens::kStg2, blit_seg::stg2},
        {"stg3", gfx_screens::kStg3, blit_seg::stg3}, {"stg4", gfx_screens::kStg4, blit_seg::stg4},
        {"stg5", gfx_screens::kStg5, blit_seg::stg5}};
    for (ProgramImage& img : out) {
        for (const Screen& sc : screens) {
            if (std::strcmp(sc.program, img.program) != 0) continue;
            add_words(img, {sc.screen.page_word.off, sc.screen.copy_word.off}, sc.blit);
            // The record as the image holds it: drawing into the displayed
            // page until the first toggle, the whole screen as the clip
            // window.
            std::string rec;
            for (const uint16_t v : {0xA000, 0, 320, 0, 200}) {
                rec.push_back(static_cast<char>(v & 0xFF));
                rec.push_back(static_cast<char>(v >> 8));
            }
            static_assert(DrawPage::clip_left.off == DrawPage::page_seg.off + 2 &&
                          DrawPage::clip_bottom.off == DrawPage::page_seg.off + 8);
            img.tables.push_back({sc.blit, DrawPage::page_seg.off, rec, "draw page"});
        }
    }
    // Last, so that they leave every word placed above as it is.
    for (ProgramImage& img : out) {
        const char* p = img.program;
        if (std::strncmp(p, "stg", 3) == 0 && p[3] >= '1' && p[3] <= '4') add_stage_data(img, p[3] - '0');
        if (std::strcmp(p, "stg5") == 0) add_stage5_data(img);
        if (std::strcmp(p, "epilog") == 0) add_ending_data(img);
        if (std::strcmp(p, "prolog") == 0) add_intro_voice_data(img);
        add_death_data(img);
        add_text_data(img);
    }
    add_front_route_data(out);
    add_music_data(out);
    return out;
}

std::string mz_bytes(const ProgramImage& img) {
    // The initialised part of the image reaches the start of the data
    // group's zeroed area; the stack above it is the minimum extra memory.
    const uint32_t image_bytes = static_cast<uint32_t>(img.dgroup) * 16 + img.bss_start;
    std::string image(image_bytes, '\0');
    const uint32_t dg = static_cast<uint32_t>(img.dgroup) * 16;
    for (const ImageString& s : img.strings) {
        std::memcpy(&image[dg + s.off], s.text.c_str(), s.text.size() + 1);
    }
    for (const ImageTable& t : img.tables) {
        const uint32_t base = t.seg == kInDataGroup ? dg : static_cast<uint32_t>(t.seg) * 16;
        std::memcpy(&image[base + t.off], t.bytes.data(), t.bytes.size());
    }
    std::string relocs;
    for (const ImageWord& w : img.words) {
        image[dg + w.off] = static_cast<char>(w.rel_seg & 0xFF);
        image[dg + w.off + 1] = static_cast<char>(w.rel_seg >> 8);
        put16(relocs, w.off);
        put16(relocs, img.dgroup);
    }
    const uint32_t header_paras = (0x1C + static_cast<uint32_t>(relocs.size()) + 15) / 16;
    const uint32_t file_bytes = header_paras * 16 + image_bytes;
    const uint32_t top = dg + img.stack_base + img.stack_size;
    const uint32_t image_paras = (image_bytes + 15) / 16;
    const uint32_t extra = (top + 15) / 16 - image_paras;

    std::string h;
    h += "MZ";
    put16(h, static_cast<uint16_t>(file_bytes % 512));
    put16(h, static_cast<uint16_t>((file_bytes + 511) / 512));
    put16(h, static_cast<uint16_t>(img.words.size()));
    put16(h, static_cast<uint16_t>(header_paras));
    put16(h, static_cast<uint16_t>(extra));
    put16(h, static_cast<uint16_t>(extra));  // maximum extra
    put16(h, img.dgroup);                    // SS
    put16(h, static_cast<uint16_t>((img.stack_base + img.stack_size) & 0xFFFE));
    put16(h, 0);  // checksum
    put16(h, img.main_off);
    put16(h, img.main_seg);
    put16(h, 0x1C);
    put16(h, 0);  // overlay
    h += relocs;
    h.resize(header_paras * 16, '\0');
    return h + image;
}

std::string make_game(const std::string& dir) {
    const auto put = [&dir](const std::string& name, const std::string& bytes) -> std::string {
        return write_file(dir + "/" + name, bytes) ? std::string() : "cannot write " + name;
    };
    std::string err;
    const auto check = [&err](std::string e) {
        if (err.empty()) err = std::move(e);
    };
    check(put(kFontFile, font_bytes()));
    check(put(kPaletteFile, palette_bytes()));
    check(put(kMenuArchive, archive_bytes(archive_pictures(12, 1, 1))));
    check(put(kPrologArchive, archive_bytes(archive_pictures(75, 1, 2))));
    check(put(kEpilogArchive, archive_bytes(archive_pictures(21, 1, 3))));
    check(put(kSelBank, archive_bytes(sel_pictures())));
    const int first_frames[5] = {40, 50, 40, 28, 27};
    for (int s = 1; s <= 5; ++s) {
        check(put(first_file_name(s),
                  archive_bytes(s == 5 ? stage5_first_pictures() : archive_pictures(first_frames[s - 1], 2, 10 + s))));
        if (s <= 4) check(put(schedule_name(s), schedule_bytes(s)));
        check(put("ST" + std::to_string(s) + ".PAT", archive_bytes(archive_pictures(75, 0, 20 + s))));
    }
    for (uint8_t d = 1; d <= 4; ++d) {
        check(put(music_file_name(d), music_file(static_cast<uint8_t>(0x5A + d), d)));
    }
    // sox makes the entries once per process.
    static std::string bank;
    if (bank.empty()) {
        std::string made;
        for (int e = 0; e < kVoiceEntries && err.empty(); ++e) made += voice_entry(dir, e, &err);
        if (err.empty()) bank = made;
    }
    for (int st = 1; st <= 5; ++st) check(put(voice_bank_name(st), bank));
    if (err.empty()) check(write_ending_clips(dir, bank));
    if (err.empty()) check(write_intro_clips(dir, bank));
    check(put(kScoreFile, score_bytes()));
    // The Sound Canvas set-up: a GS reset.
    check(put(kSetupFile, std::string("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7", 11)));
    check(put(kStateFile, state_bytes()));

    // The front program's own file: the game plays its logic natively, so a
    // stub that ends at once (mov ax,4C00h; int 21h) stands in for it.
    {
        std::string front("MZ", 2);
        put16(front, 32 + 16);  // bytes in the last page
        put16(front, 1);        // pages
        put16(front, 0);        // relocations
        put16(front, 2);        // header paragraphs
        put16(front, 0);
        put16(front, 0xFFFF);
        put16(front, 0);      // SS
        put16(front, 0x100);  // SP
        put16(front, 0);
        put16(front, 0);  // IP
        put16(front, 0);  // CS
        put16(front, 0x1C);
        put16(front, 0);
        front.resize(32, '\0');
        front += std::string("\xB8\x00\x4C\xCD\x21", 5);
        front.resize(48, '\0');
        check(put("QVX.EXE", front));
    }
    const std::string unpacked = dir + "/unpacked";
    if (::mkdir(unpacked.c_str(), 0755) != 0 && errno != EEXIST) check("cannot make unpacked/");
    for (const ProgramImage& img : program_images()) {
        const std::string bytes = mz_bytes(img);
        std::string upper(img.program);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        check(put("unpacked/" + upper + ".EXE", bytes));
        check(put(img.dos_name, bytes));
    }
    return err;
}

}  // namespace synth
