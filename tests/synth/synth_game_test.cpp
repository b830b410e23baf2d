// The synthetic game folder, checked file by file with the project's own
// readers: the program images through the MZ loader, the music files
// through the music driver's unscrambler (and mido), the archives and banks
// through their directory layout and the run-length decoder.
#include "tests/support/synth_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

#include "core/memory.h"
#include "dos/mz.h"
#include "dos/program_files.h"
#include "game/bank_loader/instances.h"
#include "game/blit/draw_page.h"
#include "game/blit/module_segs.h"
#include "game/gfx/screens.h"
#include "game/music_control/music_file.h"
#include "game/resources/records.h"
#include "game/stage_background/stage_background.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint16_t kLoad = 0x0800;

uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

class SynthGame : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(synth::make_game(game.path()), "");
    }
};

TEST_F(SynthGame, ImagesLoadWithTheirStringsAndRelocatedWords) {
    const std::vector<synth::ProgramImage> images = synth::program_images();
    ASSERT_EQ(images.size(), 9u);
    for (const synth::ProgramImage& img : images) {
        SCOPED_TRACE(img.program);
        const ProgramModule* row = nullptr;
        for (const ProgramModule* m = g_qx_modules; m->name; ++m) {
            if (std::string(m->name) == img.program) row = m;
        }
        ASSERT_NE(row, nullptr);
        std::string upper(img.program);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The packed name beside it holds the same program.
        EXPECT_EQ(game.read("unpacked/" + upper + ".EXE"), game.read(img.dos_name));

        MzLoadInfo info{};
        ASSERT_EQ(mz_load(game.at("unpacked/" + upper + ".EXE").c_str(), kLoad, " k", &info), 0);
        // The image reaches the zeroed area of the data group; the stack
        // above it lies below the first free paragraph.
        EXPECT_EQ(info.image_bytes, static_cast<uint32_t>(row->dgroup) * 16 + row->bss_start);
        const uint32_t stack_top = static_cast<uint32_t>(kLoad + row->dgroup) * 16 + row->stack_base + row->stack_size;
        EXPECT_GE(static_cast<uint32_t>(info.first_free) * 16, stack_top);
        EXPECT_EQ(info.ss, kLoad + row->dgroup);
        const uint16_t ds = static_cast<uint16_t>(kLoad + row->dgroup);
        for (const synth::ImageString& s : img.strings) {
            std::string got;
            for (uint16_t i = 0; i < 64; ++i) {
                const uint8_t c = rd8(ds, static_cast<uint16_t>(s.off + i));
                if (c == 0) break;
                got.push_back(static_cast<char>(c));
            }
            EXPECT_EQ(got, s.text) << "at DS:" << std::hex << s.off;
            // A name the routines open must exist in the folder (mode
            // strings and the file the select program writes aside).
            if (s.text.find('.') != std::string::npos) {
                EXPECT_NE(game.read(s.text), "<missing>") << s.text;
            }
        }
        for (const synth::ImageWord& w : img.words) {
            EXPECT_EQ(rd16(ds, w.off), kLoad + w.rel_seg) << "at DS:" << std::hex << w.off;
        }
        for (const synth::ImageTable& t : img.tables) {
            const uint16_t seg = t.seg == synth::kInDataGroup ? ds : static_cast<uint16_t>(kLoad + t.seg);
            const std::vector<uint8_t> got = peek_bytes(seg, t.off, t.bytes.size());
            EXPECT_EQ(std::string(got.begin(), got.end()), t.bytes) << t.what;
        }
        // Every program carries its driver's frequency tables and both
        // event-length tables.
        EXPECT_GE(img.tables.size(), 3u);
        // One voice-driver image, found the way the runner scans for it: a
        // near jump at a paragraph start, the signature three bytes on.
        int drivers = 0;
        for (uint32_t off = 0; off + 16 < info.image_bytes; off += 16) {
            const uint16_t seg = static_cast<uint16_t>(kLoad + off / 16);
            if (rd8(seg, 0) != 0xE9) continue;
            const std::vector<uint8_t> sig = peek_bytes(seg, 3, 8);
            const std::string text(sig.begin(), sig.end());
            drivers += text == "CT-VOICE" || text.substr(0, 6) == "CTVDSK";
        }
        EXPECT_EQ(drivers, 1);
    }
}

// The screen module's draw page words lead to the blitter module's record,
// which starts on the displayed page; the backgrounds' variable words lead
// to the data group (or the world segment). Without them the rectangle
// copies take the interrupt table for the record and the backgrounds read
// an interrupt vector for their scroll position.
TEST_F(SynthGame, ScreenAndBackgroundWordsLeadToTheirRecords) {
    struct Case {
        const char* program;
        const GfxScreen& screen;
        uint16_t blit;
        std::vector<uint16_t> dgroup_words, world_words;
    };
    const Case cases[] = {
        {"menu", gfx_screens::kMenu, blit_seg::menu, {}, {}},
        {"prolog", gfx_screens::kProlog, blit_seg::prolog, {}, {}},
        {"sel", gfx_screens::kSel, blit_seg::sel, {}, {}},
        {"epilog", gfx_screens::kEpilog, blit_seg::epilog, {kBgEnding.wave_phase.seg_word.off}, {}},
        {"stg1", gfx_screens::kStg1, blit_seg::stg1, {kBgStage1.scroll_pos.seg_word.off}, {}},
        {"stg2", gfx_screens::kStg2, blit_seg::stg2, {kBgStage2.scroll_pos.seg_word.off}, {}},
        {"stg3",
         gfx_screens::kStg3,
         blit_seg::stg3,
         {kBgStage3.scroll_pos.seg_word.off},
         {kBgStage3.shake_rows.seg_word.off}},
        {"stg4",
         gfx_screens::kStg4,
         blit_seg::stg4,
         {kBgStage4.scroll_pos.seg_word.off, kBgStage4.spawn_column.seg_word.off},
         {kBgStage4.frame_counter.seg_word.off}},
        {"stg5",
         gfx_screens::kStg5,
         blit_seg::stg5,
         {kBgStage5.wave_phase.seg_word.off, kBgStage5.scroll_pos.seg_word.off},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ProgramModule* row = nullptr;
        for (const ProgramModule* m = g_qx_modules; m->name; ++m) {
            if (std::string(m->name) == c.program) row = m;
        }
        ASSERT_NE(row, nullptr);
        std::string upper(c.program);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        MzLoadInfo info{};
        ASSERT_EQ(mz_load(game.at("unpacked/" + upper + ".EXE").c_str(), kLoad, " k", &info), 0);
        const uint16_t ds = static_cast<uint16_t>(kLoad + row->dgroup);
        const auto blit = static_cast<uint16_t>(kLoad + c.blit);
        for (const uint16_t w : {c.screen.page_word.off, c.screen.copy_word.off}) {
            EXPECT_EQ(rd16(ds, w), blit) << "at DS:" << std::hex << w;
        }
        EXPECT_EQ(rd16(blit, DrawPage::page_seg.off), 0xA000);
        for (const uint16_t w : c.dgroup_words) EXPECT_EQ(rd16(ds, w), ds) << "at DS:" << std::hex << w;
        uint16_t world = 0;
        for (const BankCopy* b : {&bank::kStg3, &bank::kStg4}) {
            if (std::string(b->program) == c.program) world = static_cast<uint16_t>(kLoad + b->world);
        }
        for (const uint16_t w : c.world_words) EXPECT_EQ(rd16(ds, w), world) << "at DS:" << std::hex << w;
    }
}

// Two things placed into one image never overlap: each string keeps its
// zero; one place given twice holds the same thing both times.
TEST(SynthImages, PlacesDoNotOverlap) {
    struct Span {
        uint16_t from, to;
        std::string what;
        bool operator<(const Span& o) const { return from != o.from ? from < o.from : to < o.to; }
    };
    for (const synth::ProgramImage& img : synth::program_images()) {
        std::vector<Span> spans;
        for (const synth::ImageString& s : img.strings) {
            spans.push_back({s.off, static_cast<uint16_t>(s.off + s.text.size() + 1), "text " + s.text});
        }
        for (const synth::ImageWord& w : img.words) {
            spans.push_back({w.off, static_cast<uint16_t>(w.off + 2), "word " + std::to_string(w.rel_seg)});
        }
        for (const synth::ImageTable& t : img.tables) {
            if (t.seg != synth::kInDataGroup) continue;  // in a far segment of its own
            spans.push_back({t.off, static_cast<uint16_t>(t.off + t.bytes.size()), t.what});
        }
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i) {
            const Span& a = spans[i - 1];
            const Span& b = spans[i];
            if (a.from == b.from && a.to == b.to) {
                EXPECT_EQ(a.what, b.what) << img.program << " at DS:" << std::hex << a.from;
                continue;
            }
            EXPECT_LE(a.to, b.from) << img.program << ": " << a.what << " and " << b.what;
        }
    }
}

struct ArchiveCase {
    const char* name;
    int records;
    int backgrounds;
};

TEST_F(SynthGame, ArchivesAndBanksDecodeToDistinctPictures) {
    const ArchiveCase cases[] = {
        {synth::kMenuArchive, 12, 1},
        {synth::kPrologArchive, 75, 1},
        {synth::kEpilogArchive, 21, 1},
        {synth::kSelBank, 15, 2},
        {"ST1.GFX", 40, 2},
        {"ST2.GFX", 50, 2},
        {"ST3.GFX", 40, 2},
        {"ST4.GFX", 28, 2},
        {"ST5.GFX", 27, 2},
        {"ST1.PAT", 75, 0},
        {"ST5.PAT", 75, 0},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = game.read(c.name);
        ASSERT_GT(f.size(), static_cast<size_t>(6 * c.records));
        const size_t dir = f.size() - 6u * static_cast<size_t>(c.records);
        size_t at = 0;
        std::vector<std::vector<uint8_t>> seen;
        for (int i = 0; i < c.records; ++i) {
            const uint16_t w = le16(f, dir + 6u * i), h = le16(f, dir + 6u * i + 2), packed = le16(f, dir + 6u * i + 4);
            const size_t n = static_cast<size_t>(w) * h;
            ASSERT_LE(n, 65535u);
            if (i < c.backgrounds) {
                EXPECT_EQ(n, 64000u);
            }
            std::vector<uint8_t> px;
            if (packed == 0) {
                px.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
                at += n;
            } else {
                EXPECT_LE(packed, 64000);
                const std::vector<uint8_t> s(f.begin() + static_cast<long>(at),
                                             f.begin() + static_cast<long>(at + packed));
                px = synth::rle_unpack(s, n);
                at += packed;
            }
            ASSERT_EQ(px.size(), n);
            // Visible: more than one colour; distinct from every earlier one
            // of the same size.
            EXPECT_NE(std::count(px.begin(), px.end(), px[n / 2]), static_cast<long>(n));
            for (const auto& other : seen) {
                if (other.size() == n) {
                    EXPECT_NE(other, px) << "picture " << i;
                }
            }
            seen.push_back(px);
        }
        EXPECT_EQ(at, dir) << "pictures fill the file up to the directory";
    }
}

// Every pitch of the AdLib tables, semitone index by sixteenth, sounds
// higher than the one before, and the speaker octave rises too.
TEST(SynthTables, FrequenciesRise) {
    const std::string t = synth::adlib_frequency_tables();
    ASSERT_EQ(t.size(), 384u + 96u + 96u);
    double last = 0;
    for (int s = 0; s < 96; ++s) {
        const int block = static_cast<uint8_t>(t[0x180 + s]);
        const int row = static_cast<uint8_t>(t[0x1E0 + s]);
        for (int c = 0; c < 16; ++c) {
            const uint16_t w = le16(t, static_cast<size_t>(row) * 32 + c * 2);
            ASSERT_TRUE(w & 0x8000);
            const double hz = (w & 0x3FF) * 49716.0 / std::pow(2.0, 20 - block);
            EXPECT_GT(hz, last) << s << "/" << c;
            last = hz;
        }
    }
    EXPECT_NEAR(last, 16.3516 * std::pow(2.0, 95.9375 / 12.0), 4.0);
    const std::string spk = synth::speaker_note_table();
    for (int i = 1; i < 12; ++i) EXPECT_GT(le16(spk, 2u * i), le16(spk, 2u * (i - 1)));
    EXPECT_EQ(le16(spk, 18), 440);
}

TEST(SynthRle, PacksToTheDocumentedUnits) {
    // A fill unit for a run of three or more, a literal unit otherwise.
    EXPECT_EQ(synth::rle_pack({5, 5, 5, 0x0A, 0x0B}), (std::vector<uint8_t>{0x83, 5, 2, 0x0A, 0x0B}));
    // Runs and literals longer than one unit are split at 127 bytes.
    std::vector<uint8_t> run(300, 7);
    EXPECT_EQ(synth::rle_pack(run), (std::vector<uint8_t>{0xFF, 7, 0xFF, 7, 0xAE, 7}));
    std::vector<uint8_t> lit(130);
    for (size_t i = 0; i < lit.size(); ++i) lit[i] = static_cast<uint8_t>(i & 1);
    const std::vector<uint8_t> s = synth::rle_pack(lit);
    EXPECT_EQ(s[0], 127);
    EXPECT_EQ(s[128], 3);
    EXPECT_EQ(synth::rle_unpack(s, lit.size()), lit);
}

TEST_F(SynthGame, SchedulesSpawnInEveryLane) {
    for (int st = 1; st <= 4; ++st) {
        const std::string f = game.read(synth::schedule_name(st));
        ASSERT_EQ(f.size(), 4096u);
        int lanes = 0;
        for (int lane = 0; lane < 8; ++lane) {
            int spawns = 0;
            for (int col = 0; col < 256; ++col) spawns += f[lane * 512 + 2 * col] != 100;
            lanes += spawns > 0;
        }
        EXPECT_EQ(lanes, 8) << st;
    }
    EXPECT_EQ(game.read(synth::schedule_name(5)), "<missing>") << "stage 5 has no schedule";
}

TEST_F(SynthGame, FontAndPaletteHaveTheirSizes) {
    EXPECT_EQ(game.read(synth::kFontFile).size(), font_file::kBytes);
    const std::string pal = game.read(synth::kPaletteFile);
    ASSERT_EQ(pal.size(), 768u * synth::kPaletteRecords);
    for (char c : pal) EXPECT_LT(static_cast<uint8_t>(c), 64);
    // The glyph of 'A' (8x16) differs from that of 'B'.
    const std::string font = game.read(synth::kFontFile);
    EXPECT_NE(font.substr(font_file::kAscii16At + 16 * ('A' - 32), 16),
              font.substr(font_file::kAscii16At + 16 * ('B' - 32), 16));
}

TEST_F(SynthGame, StateAndScoreFiles) {
    const std::string ref = game.read(synth::kStateFile);
    ASSERT_EQ(ref.size(), 24u);
    EXPECT_EQ(ref[0], 2);
    EXPECT_EQ(ref[3], 1);
    EXPECT_EQ(le16(ref, 9), 0x0603);
    const std::string sco = game.read(synth::kScoreFile);
    ASSERT_EQ(sco.size(), static_cast<size_t>(ScoreEntry::kSize) * ScoreEntry::kEntries);
    for (int i = 1; i < ScoreEntry::kEntries; ++i) {
        const auto score = [&sco](int e) {
            return static_cast<uint32_t>(le16(sco, e * ScoreEntry::kSize)) |
                   static_cast<uint32_t>(le16(sco, e * ScoreEntry::kSize + 2)) << 16;
        };
        EXPECT_GT(score(i - 1), score(i)) << "best first";
    }
}

// Every slot of every music file unscrambles through the music driver's own
// routine to a song that mido reads as a Standard MIDI File with its notes;
// only the credits song (slot 20) lasts over three minutes, its four notes
// played 95 times.
TEST_F(SynthGame, MusicFilesUnscrambleToSongsThatMidoReads) {
    qxtest::TempDir songs;
    for (uint8_t d = 1; d <= 4; ++d) {
        const char* name = music_file_name(d);
        SCOPED_TRACE(name);
        const std::string f = game.read(name);
        ASSERT_GE(f.size(), kMusicSizeTable);
        size_t at = kMusicSizeTable;
        for (int slot = 0; slot < kMusicSlots; ++slot) {
            const uint16_t n = le16(f, 2u * slot);
            ASSERT_LE(at + n, f.size());
            std::vector<uint8_t> bytes(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
            poke_bytes(0x3000, 0x0000, bytes);
            testing::internal::CaptureStderr();
            const uint8_t key = music_unscramble(0x3000, 0x0000, n, name, slot);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(key, 0x5A + d);
            const std::vector<uint8_t> plain = peek_bytes(0x3000, 0x0000, n);
            const std::string song = synth::music_file_song(slot, d);
            EXPECT_EQ(std::string(plain.begin(), plain.end()), song);
            songs.write(std::string(name) + "-" + std::to_string(slot) + ".mid",
                        std::string(plain.begin(), plain.end()));
            at += n;
        }
        EXPECT_EQ(at, f.size());
    }
    qxtest::TempDir tools;
    tools.write("check.py",
                "import glob, sys, mido\n"
                "paths = glob.glob(sys.argv[1] + '/*.mid')\n"
                "for p in paths:\n"
                "    m = mido.MidiFile(p)\n"
                "    credits = p.endswith('-20.mid')\n"
                "    passes = 95 if credits else 1\n"
                "    assert (m.length > 185) == credits, (p, m.length)\n"
                "    notes = [x for x in m.tracks[0] if x.type == 'note_on' and x.velocity > 0]\n"
                "    assert m.type == 0 and len(notes) == 4 * passes, p\n"
                "    assert any(x.type == 'set_tempo' for x in m.tracks[0]), p\n"
                "    assert any(x.type == 'program_change' for x in m.tracks[0]), p\n"
                "    adlib = [x for x in m.tracks[0] if x.type == 'sequencer_specific']\n"
                "    assert len(adlib) == (3 if 'ADLIB' in p else 0), p\n"
                "    assert all(list(x.data[:3]) == [0, 0, 0x3F] for x in adlib), p\n"
                "    kinds = [x.type for x in m.tracks[0]]\n"
                "    assert kinds.count('sysex') == 1 and kinds.count('text') == 1, p\n"
                "    assert kinds.count('control_change') == 2 and kinds.count('pitchwheel') == 2 * passes, p\n"
                "print(len(paths))\n");
    const std::string cmd =
        "/usr/bin/python3 '" + tools.at("check.py") + "' '" + songs.path() + "' > '" + tools.at("out.txt") + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tools.read("out.txt");
    EXPECT_EQ(tools.read("out.txt"), std::to_string(4 * kMusicSlots) + "\n");
}

TEST_F(SynthGame, VoiceBanksHoldFifteenVoiceFiles) {
    for (int st = 1; st <= 5; ++st) {
        const std::string bank = game.read(synth::voice_bank_name(st));
        SCOPED_TRACE(st);
        ASSERT_LE(bank.size(), 63453u);
        size_t at = 0;
        for (int e = 0; e < synth::kVoiceEntries; ++e) {
            const uint16_t n = synth::voice_entry_bytes(e);
            ASSERT_LE(at + n, bank.size());
            const std::string v = bank.substr(at, n);
            EXPECT_EQ(v.substr(0, 20), "Creative Voice File\x1A");
            const uint16_t first = le16(v, 0x14);
            ASSERT_EQ(first, 0x1A);
            EXPECT_EQ(v[first], 1) << "a sound data block";
            EXPECT_EQ(v[first + 5], 0) << "8-bit unsigned";
            EXPECT_EQ(v.back(), 0) << "the terminator ends the entry";
            const std::string pcm = v.substr(first + 6, synth::voice_entry_samples(e));
            EXPECT_GT(std::count_if(pcm.begin(), pcm.end(),
                                    [](char c) {
                                        const int x = static_cast<uint8_t>(c);
                                        return x < 0x60 || x > 0xA0;
                                    }),
                      10)
                << "entry " << e << " is not silent";
            at += n;
        }
        EXPECT_EQ(at, bank.size());
    }
}

// With QX_SYNTH_OUT naming a folder, the generator writes the game there
// (for runs by hand); without it the test has nothing to do.
TEST(SynthGameByHand, WritesFolderNamedByEnvironment) {
    const char* out = std::getenv("QX_SYNTH_OUT");
    if (out == nullptr || *out == '\0') GTEST_SKIP() << "QX_SYNTH_OUT not set";
    static_cast<void>(::mkdir(out, 0755));  // may exist already
    EXPECT_EQ(synth::make_game(out), "");
}

}  // namespace
