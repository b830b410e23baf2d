// The stage copies of the bank loader: a whole load per copy (pictures in
// off-screen video memory, frame and pattern blocks, songs, the calls and
// the poll labels), the picture storage forms, the music file per device,
// keys, skip_music, song marks and sizes, a directory that understates a
// record, and the failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "dos/heap.h"
#include "game/bank_loader/instances.h"
#include "game/blit/draw_page.h"
#include "host/vga.h"
#include "tests/game/bank_loader/bank_fixture.h"
#include "tests/support/devices.h"
#include "tests/support/param_print.h"

namespace banktest {
namespace {

using qxtest::PrintTo;

const BankCopy* const kStages[] = {&bank::kStg1, &bank::kStg2, &bank::kStg3, &bank::kStg4, &bank::kStg5};

std::string name_of(const ::testing::TestParamInfo<const BankCopy*>& p) { return p.param->program; }

constexpr uint8_t kVgaBefore = 0xC3;
constexpr uint16_t kArea1 = 0x8000, kArea2 = 0xC000, kAreaBytes = 0x3E80;

// The stage's own song marks.
const std::vector<uint16_t> kStageSongs = {0, 1, 2, 3, 5, 11, 12, 13, 14, 21};

// The two off-screen areas hold the pictures; everything else in the planes
// is as it was.
::testing::AssertionResult planes_hold(const std::vector<uint8_t>& p1, const std::vector<uint8_t>& p2) {
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t off = 0; off < 0x10000; ++off) {
            uint8_t want = kVgaBefore;
            const uint32_t in1 = off - kArea1, in2 = off - kArea2;
            if (off >= kArea1 && in1 < kAreaBytes) {
                want = p1[(in1 / 80) * 320 + (in1 % 80) * 4 + static_cast<uint32_t>(plane)];
            } else if (off >= kArea2 && in2 < kAreaBytes) {
                want = p2[(in2 / 80) * 320 + (in2 % 80) * 4 + static_cast<uint32_t>(plane)];
            }
            if (g_vga.planes[plane][off] != want) {
                return ::testing::AssertionFailure() << "plane " << plane << " offset " << std::hex << off << ": "
                                                     << int{g_vga.planes[plane][off]} << ", want " << int{want};
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> block_of(FarPtr p, size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = rd8(p.seg, static_cast<uint16_t>(p.off + i));
    return out;
}

class LoadTest : public BankTest {
protected:
    std::vector<Image> first, pats;
    std::vector<std::string> songs;  // clear images
    uint8_t key = 0x5A;

    void prepare(const BankCopy& copy) {
        use(copy);
        std::memset(g_vga.planes, kVgaBefore, sizeof g_vga.planes);
    }

    // Picture 1 raw, picture 2 packed, frames raw and packed, frame 5 0 by 0.
    void standard_files(bool packed1 = false, bool packed2 = true) {
        first.clear();
        first.push_back(Image{320, 200, picture_pixels(0), packed1});
        first.push_back(Image{320, 200, picture_pixels(1), packed2});
        for (unsigned i = 2; i <= k->last_frame; ++i) {
            first.push_back(i == 5 ? Image{0, 0, {}, false} : frame_image(i, i % 3 == 0));
        }
        first_file(first, k->form == BankForm::kStage ? "BANK.DAT" : "SEL.PAT");
        pats.clear();
        if (k->form == BankForm::kStage) {
            for (unsigned i = 0; i < bank::kPatternImages; ++i) pats.push_back(frame_image(i + 100, i % 2 == 1));
            pattern_bank(pats);
        }
        songs.clear();
        std::vector<std::string> stored;
        for (unsigned i = 0; i < bank::kSongs; ++i) {
            songs.push_back(smf(i));
            stored.push_back(scrambled(songs.back(), key));
        }
        write_music(2, music_file(stored));
    }
    void mark(const std::vector<uint16_t>& list) {
        for (uint16_t i : list) song_used(i) = 1;
    }

    // The loader's calls for the files above, from the copy's record.
    std::vector<Call> expected_calls(bool skip, const std::vector<uint16_t>& marked) const {
        const BankReturns& t = k->ret;
        const CrtEntries& c = k->crt;
        std::vector<Call> out;
        const auto crt = [&](uint16_t fn, uint16_t ret) { out.push_back(Call{c.seg, fn, ret, {}}); };
        const auto to = [&](FarAddr f, uint16_t ret) { out.push_back(Call{f.seg, f.off, ret, {}}); };
        for (int n = 0; n < 7; ++n) crt(n == 0 || n == 1 || n == 3 || n == 5 ? c.fmemcpy : c.fmemset2, t.names[n]);
        if (k->form == BankForm::kStage) {
            crt(c.fopen, t.pic_fopen);
            crt(c.fmalloc, t.pic_fmalloc);
        } else {
            crt(c.fmalloc, t.pic_fmalloc);
            crt(c.fopen, t.pic_fopen);
        }
        for (int n = 0; n < 2; ++n) {
            if (first[static_cast<size_t>(n)].packed) {
                crt(c.fread, t.pic_packed[n]);
                to(k->rle, t.pic_rle[n]);
            } else {
                crt(c.fread, t.pic_raw[n]);
            }
            to(k->blit, t.pic_blit[n]);
        }
        crt(c.ffree, t.pic_ffree);
        for (size_t i = 2; i < first.size(); ++i) {
            crt(c.fmalloc, t.frm_fmalloc);
            if (first[i].packed) {
                crt(c.fread, t.frm_packed);
                to(k->rle, t.frm_rle);
            } else {
                crt(c.fread, t.frm_raw);
            }
        }
        crt(c.fclose, t.frm_fclose);
        if (k->form == BankForm::kStage) {
            crt(c.fopen, t.pat_fopen);
            crt(c.fseek, t.pat_seek_dir);
            for (int i = 0; i < 75; ++i) crt(c.fread, t.pat_dir);
            crt(c.fseek, t.pat_seek_start);
            for (const Image& im : pats) {
                crt(c.fmalloc, t.pat_fmalloc);
                if (im.packed) {
                    crt(c.fread, t.pat_packed);
                    to(k->rle, t.pat_rle);
                } else {
                    crt(c.fread, t.pat_raw);
                }
            }
            crt(c.fclose, t.pat_fclose);
        } else {
            crt(c.ffree, t.scratch_ffree);
        }
        if (skip) return out;
        crt(c.fopen, t.mus_fopen);
        crt(c.fread, t.mus_header);
        for (uint16_t i = 0; i < bank::kSongs; ++i) {
            if (std::count(marked.begin(), marked.end(), i)) {
                crt(c.fmalloc, t.mus_fmalloc);
                crt(c.fread, t.mus_fread);
            } else {
                crt(c.fseek, t.mus_fseek);
            }
        }
        crt(c.fclose, t.mus_fclose);
        return out;
    }

    void expect_frames() {
        for (uint16_t i = 2; i < first.size(); ++i) {
            const FarPtr p = frame_a(i).get(SpriteFrame::pixels);
            EXPECT_NE(p, kStalePixels) << "frame " << i;
            EXPECT_EQ(p.off, 0) << "frame " << i;
            EXPECT_EQ(block_of(p, first[i].pixels.size()), first[i].pixels) << "frame " << i;
        }
        for (uint16_t i = 0; i < pats.size(); ++i) {
            EXPECT_EQ(frame_b(i).get(SpriteFrame::width), pats[i].w) << i;
            EXPECT_EQ(frame_b(i).get(SpriteFrame::height), pats[i].h) << i;
            EXPECT_EQ(frame_b(i).get(SpriteFrame::packed_size), pats[i].packed_size()) << i;
            EXPECT_EQ(block_of(frame_b(i).get(SpriteFrame::pixels), pats[i].pixels.size()), pats[i].pixels)
                << "pattern " << i;
        }
    }
    void expect_links() {
        const uint16_t n = table_entries();
        for (uint16_t i = 0; i < n; ++i) {
            EXPECT_EQ(frame_a(i).get(SpriteFrame::next_frame), (i * 7 + 3) % n) << i;
        }
        if (k->form != BankForm::kStage) return;
        for (uint16_t i = 0; i < 75; ++i) EXPECT_EQ(frame_b(i).get(SpriteFrame::next_frame), (i * 5 + 1) % 75) << i;
    }
    void expect_songs(const std::vector<uint16_t>& marked) {
        for (uint16_t i = 0; i < bank::kSongs; ++i) {
            const FarPtr p = song_ptr(i);
            if (std::count(marked.begin(), marked.end(), i)) {
                const std::vector<uint8_t> want(songs[i].begin(), songs[i].end());
                EXPECT_EQ(block_of(p, want.size()), want) << "song " << i;
            } else {
                EXPECT_EQ(p, (FarPtr{static_cast<uint16_t>(0x7700 + i), 0x6600})) << "song " << i;
            }
        }
    }

    // The loader's own poll labels, in order, and those the host poll saw.
    std::vector<uint32_t> expected_polls(const std::vector<uint16_t>& marked) const {
        std::vector<uint32_t> want;
        want.insert(want.end(), k->last_frame - 2u, k->sites.frames);
        if (k->form == BankForm::kStage) {
            want.insert(want.end(), 74, k->sites.dir);
            want.insert(want.end(), 74, k->sites.pattern);
        }
        for (uint16_t i = 0; i < bank::kSongs; ++i) {
            if (std::count(marked.begin(), marked.end(), i)) want.insert(want.end(), songs[i].size(), k->sites.bytes);
            if (i < 21) want.push_back(k->sites.songs);
        }
        return want;
    }
    std::vector<uint32_t> loader_polls(const qxtest::ScriptedPoll& poll) const {
        std::vector<uint32_t> have;
        for (uint32_t id : poll.loop_ids) {
            if (id == k->sites.frames || id == k->sites.dir || id == k->sites.pattern || id == k->sites.bytes ||
                id == k->sites.songs) {
                have.push_back(id);
            }
        }
        return have;
    }
};

class StageLoad : public LoadTest, public ::testing::WithParamInterface<const BankCopy*> {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        prepare(*GetParam());
    }
};

TEST_P(StageLoad, LoadsPicturesFramesPatternsAndSongsWithTheCallsAndPollsOfItsCopy) {
    standard_files();
    mark(kStageSongs);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    const uint16_t sp = r.SP;

    ASSERT_EQ(run(), Outcome::kReturned) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.DS, DG);

    EXPECT_TRUE(planes_hold(picture_pixels(0), picture_pixels(1)));
    EXPECT_EQ(RecordRef<DrawPage>(seg_rel(k->blit.seg)).get(DrawPage::page_seg), kPageBefore);
    EXPECT_NE(frame_a(0).get(SpriteFrame::pixels), kStalePixels);  // the freed picture buffer
    EXPECT_EQ(frame_a(1).get(SpriteFrame::pixels), kStalePixels);
    expect_frames();
    expect_links();
    expect_songs(kStageSongs);
    EXPECT_EQ(calls, expected_calls(false, kStageSongs));

    EXPECT_EQ(loader_polls(poll), expected_polls(kStageSongs));
}

TEST_P(StageLoad, SkipMusicReturnsAfterThePatternBankWithoutOpeningTheMusicFile) {
    standard_files();
    mark(kStageSongs);
    ASSERT_EQ(run(0x0100), Outcome::kReturned) << err;
    EXPECT_EQ(calls, expected_calls(true, kStageSongs));
    EXPECT_EQ(r.AX, 0);  // the pattern bank's fclose
    expect_songs({});
    expect_frames();
}

INSTANTIATE_TEST_SUITE_P(Stages, StageLoad, ::testing::ValuesIn(kStages), name_of);

// --- stg1 cases ------------------------------------------------------------------

class Stg1 : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        prepare(bank::kStg1);
    }
};

struct Storage {
    bool packed1, packed2;
};
std::ostream& operator<<(std::ostream& os, const Storage& c) {
    return os << (c.packed1 ? "packed" : "plain") << " 1, " << (c.packed2 ? "packed" : "plain") << " 2";
}

class PictureStorage : public Stg1, public ::testing::WithParamInterface<Storage> {};

TEST_P(PictureStorage, PicturesAndTheFramesBehindThemLoadInEveryStorageForm) {
    standard_files(GetParam().packed1, GetParam().packed2);
    ASSERT_EQ(run(1), Outcome::kReturned) << err;
    EXPECT_TRUE(planes_hold(picture_pixels(0), picture_pixels(1)));
    expect_frames();  // read from 128,000 when both are raw
}

INSTANTIATE_TEST_SUITE_P(Forms, PictureStorage,
                         ::testing::Values(Storage{false, false}, Storage{true, false}, Storage{false, true},
                                           Storage{true, true}));

TEST_F(Stg1, EachDeviceByteOpensItsRowOfMusicNames) {
    standard_files();
    const uint16_t sp = r.SP;
    const uint16_t bp = static_cast<uint16_t>(sp - 2 - 4 - 2);  // skip_music, return address, saved BP
    for (uint8_t d = 1; d <= 4; ++d) {
        std::vector<std::string> stored;
        for (unsigned i = 0; i < bank::kSongs; ++i) stored.push_back(scrambled(smf(i + 10 * d), 0x21));
        write_music(d, music_file(stored));
    }
    for (uint8_t d = 1; d <= 4; ++d) {
        SCOPED_TRACE(int{d});
        set_device(d);
        song_used(7) = 1;
        r.SP = sp;
        ASSERT_EQ(run(), Outcome::kReturned) << err;
        const std::vector<Call> opens = calls_to(k->crt.seg, k->crt.fopen);
        ASSERT_EQ(opens.size(), 3u);
        EXPECT_EQ(opens[2].args[0], static_cast<uint16_t>(bp - 0x34 + 13 * (d - 1)));
        EXPECT_EQ(opens[2].args[1], qxtest::kStackSeg);
        const std::string want = smf(7 + 10 * d);
        EXPECT_EQ(block_of(song_ptr(7), want.size()), std::vector<uint8_t>(want.begin(), want.end()));
    }
    // Rows 1 to 3 are zero-filled to 13 bytes.
    EXPECT_EQ(block_of(FarPtr{static_cast<uint16_t>(bp - 0x27), qxtest::kStackSeg}, 13),
              (std::vector<uint8_t>{'A', 'D', 'L', 'I', 'B', '.', 'D', 'A', 'T', 0, 0, 0, 0}));
}

TEST_F(Stg1, EachRecordIsDescrambledWithTheKeyOfItsFirstByte) {
    for (uint8_t key : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int{key});
        this->key = key;
        standard_files();
        mark(kStageSongs);
        r.SP = qxtest::kStackTop;
        ASSERT_EQ(run(), Outcome::kReturned) << err;
        EXPECT_EQ(err, "");
        expect_songs(kStageSongs);
    }
}

// A record that is no song file is said once and not played: its block,
// read and descrambled as any other, ends blank (a song without tracks).
TEST_F(Stg1, ARecordThatIsNoMidiFileIsReportedAndBlanked) {
    standard_files();
    std::vector<std::string> stored;
    for (unsigned i = 0; i < bank::kSongs; ++i) stored.push_back(scrambled(smf(i), 0x33));
    stored[3] = "\x10\x20\x30\x40\x50\x60";
    write_music(2, music_file(stored));
    song_used(3) = 1;
    song_used(4) = 1;
    ASSERT_EQ(run(), Outcome::kReturned);
    EXPECT_EQ(err, "qx: stg1: song slot 3 does not start as a song file; it is not played\n");
    EXPECT_EQ(block_of(song_ptr(3), 6), std::vector<uint8_t>(6, 0));
    const std::string song4 = smf(4);
    EXPECT_EQ(block_of(song_ptr(4), song4.size()), std::vector<uint8_t>(song4.begin(), song4.end()));
}

struct SongCase {
    const char* name;
    std::vector<uint16_t> marked;
    uint8_t flag;
    unsigned big_song;    // a song of 8000h bytes or more (22: none)
    unsigned empty_song;  // a song of 0 bytes (22: none)
};
class Songs : public Stg1, public ::testing::WithParamInterface<SongCase> {};

TEST_P(Songs, MarkedSongsAreReadAndTheOthersSteppedOver) {
    const SongCase& c = GetParam();
    standard_files();
    std::vector<std::string> stored;
    for (unsigned i = 0; i < bank::kSongs; ++i) {
        if (i == c.big_song) {
            songs[i] = smf(i);
            songs[i].resize(0x8123, '\x42');
        }
        if (i == c.empty_song) songs[i].clear();
        stored.push_back(scrambled(songs[i], key));
    }
    write_music(2, music_file(stored));
    for (uint16_t i : c.marked) song_used(i) = c.flag;
    ASSERT_EQ(run(), Outcome::kReturned) << err;
    EXPECT_EQ(calls_to(k->crt.seg, k->crt.fseek).size(), 2 + 22 - c.marked.size());
    EXPECT_EQ(calls_to(k->crt.seg, k->crt.fmalloc).size(), first.size() - 2 + 1 + 75 + c.marked.size());
    expect_songs(c.marked);
    if (c.empty_song < 22) {
        const FarPtr p = song_ptr(static_cast<uint16_t>(c.empty_song));
        EXPECT_EQ(p.off, 0);
        EXPECT_NE(p.seg, 0x6600);  // a block all the same
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Songs,
                         ::testing::Values(SongCase{"none", {}, 1, 22, 22}, SongCase{"only21", {21}, 1, 22, 22},
                                           SongCase{"empty", {4, 6}, 1, 22, 4}, SongCase{"bigRead", {1, 2}, 1, 1, 22},
                                           SongCase{"bigSkipped", {2, 3}, 1, 1, 22},
                                           SongCase{"flag7", {0, 9, 20}, 7, 22, 22}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Stg1, ADirectoryThatUnderstatesARawRecordMakesLaterRecordsReadEarly) {
    standard_files();
    // Record 10 of the pattern bank is raw and two bytes longer in the file
    // than its directory entry says.
    std::string file;
    std::string dir;
    for (unsigned i = 0; i < pats.size(); ++i) {
        Image im = pats[i];
        std::string rec = im.stored();
        if (i == 10) {
            ASSERT_FALSE(im.packed);
            rec += "\x77\x78";
        }
        file += rec;
        const auto le = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
        dir += le(im.w) + le(im.h) + le(im.packed_size());
    }
    game.write("PATS.PAT", file + dir);
    ASSERT_EQ(run(1), Outcome::kReturned) << err;
    // Record 11 (packed) begins with the two extra bytes, so it decodes to
    // something else; record 12 (raw) is read two bytes early.
    EXPECT_NE(block_of(frame_b(11).get(SpriteFrame::pixels), pats[11].pixels.size()), pats[11].pixels);
    size_t at12 = 0;
    for (unsigned i = 0; i < 12; ++i) at12 += pats[i].stored().size();
    at12 += 2;  // the extra bytes of record 10
    std::vector<uint8_t> want(file.begin() + static_cast<std::ptrdiff_t>(at12 - 2),
                              file.begin() + static_cast<std::ptrdiff_t>(at12 - 2 + pats[12].pixels.size()));
    EXPECT_EQ(block_of(frame_b(12).get(SpriteFrame::pixels), want.size()), want);
}

// Picture 1 is 100 bytes of empty units: its decode ends with them, said
// once, and the load goes on.
TEST_F(Stg1, APackedPictureOfOnlyEmptyUnitsEndsWithItsBytesAndTheLoadGoesOn) {
    standard_files();
    std::string file = std::string(100, '\0');
    file += first[1].stored();
    for (size_t i = 2; i < first.size(); ++i) file += first[i].stored();
    game.write("BANK.DAT", file);
    frame_a(0).set(SpriteFrame::packed_size, 100);
    ASSERT_EQ(run(1), Outcome::kReturned);
    EXPECT_EQ(err,
              "qx: BANK.DAT: picture 1: its 100 packed bytes give only 0 of its 64000 bytes; the rest is not "
              "filled\n");
    expect_frames();
}

// A directory whose packed size is too small (one byte of a picture's run
// -length data): the decode stops at that byte instead of decoding on over
// the stale rest of the scratch block, which here holds a stream that would
// fill the whole picture.
TEST_F(Stg1, APackedSizeTooSmallDecodesOnlyTheBytesThatWereRead) {
    standard_files(true);
    const std::string stale = rle_encode(std::vector<uint8_t>(64000, 0x41));
    for (size_t i = 0; i < stale.size(); ++i) poke8(scratch, static_cast<uint16_t>(i), static_cast<uint8_t>(stale[i]));
    frame_a(0).set(SpriteFrame::packed_size, 1);
    run(1);
    EXPECT_EQ(err.rfind("qx: BANK.DAT: picture 1: its 1 packed bytes give only 0 of its 64000 bytes; the rest is "
                        "not filled\n",
                        0),
              0u)
        << err;
    for (const Call& c : calls) EXPECT_NE(c.ret, k->ret.pic_rle[0]) << "nothing to decode: no call";
}

// --- the failure path ----------------------------------------------------------------

struct Failure {
    const char* name;
    uint8_t device;
    const char* missing;            // a file removed from the folder
    const char* line;               // what stderr names
    bool bank;                      // a bank file: the leave is labelled with the entry offset
    const char* emptied = nullptr;  // a file made empty
};
class FailurePath : public Stg1, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailurePath, ReportsAndLeavesThroughPrgChainNextWithSelectorOne) {
    const Failure& c = GetParam();
    standard_files();
    mark(kStageSongs);
    set_device(c.device);
    if (c.missing) {
        ASSERT_EQ(std::remove(game.at(c.missing).c_str()), 0);
    }
    if (c.emptied) game.write(c.emptied, "");
    ASSERT_EQ(run(), Outcome::kChained);
    EXPECT_EQ(chain_args, std::vector<uint16_t>{1});
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (Call{k->chain.seg, k->chain.off, c.bank ? uint16_t{0x02D7} : uint16_t{0x0900}, {}}));
    EXPECT_EQ(calls_to(k->crt.seg, k->crt.fread).size() > 0, std::string(c.name).rfind("first", 0) != 0);
    expect_songs({});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailurePath,
    ::testing::Values(Failure{"musicMissing", 2, "ADLIB.DAT", "cannot open the music file \"ADLIB.DAT\"", false},
                      Failure{"device0", 0, nullptr, "sound device byte 0 names no music file", false},
                      Failure{"device5", 5, nullptr, "sound device byte 5 names no music file", false},
                      Failure{"firstMissing", 2, "BANK.DAT", "cannot open the bank file \"BANK.DAT\"", true},
                      Failure{"patternMissing", 2, "PATS.PAT", "cannot open the bank file \"PATS.PAT\"", true},
                      Failure{"firstEmpty", 2, nullptr, "the bank file \"BANK.DAT\" is empty", true, "BANK.DAT"},
                      Failure{"patternEmpty", 2, nullptr, "the bank file \"PATS.PAT\" is empty", true, "PATS.PAT"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Stg1, AFailingAllocationStopsBeforeAnythingIsStoredThroughIt) {
    standard_files();
    // Sixteen paragraphs of heap left.
    ASSERT_NE(heap_alloc_paras(uint32_t{heap_largest_free()} * 16 - 0x100), 0);
    for (uint16_t off = 0; off < 0x400; ++off) poke8(0, off, static_cast<uint8_t>(off * 3));
    ASSERT_EQ(run(), Outcome::kExited);
    EXPECT_EQ(exit_status, 1);
    EXPECT_NE(err.find("cannot allocate the picture buffer (64000 bytes)"), std::string::npos) << err;
    for (uint16_t off = 0; off < 0x400; ++off) ASSERT_EQ(peek8(0, off), static_cast<uint8_t>(off * 3)) << off;
    EXPECT_EQ(frame_a(0).get(SpriteFrame::pixels), kStalePixels);
    EXPECT_TRUE(calls_to(k->crt.seg, k->crt.fread).empty());
}

// --- the select copy ------------------------------------------------------------------

const std::vector<uint16_t> kSelectSongs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

class Sel : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        prepare(bank::kSel);
    }
};

TEST_F(Sel, LoadsPicturesThirteenFramesAndSongsZeroToTenWithTheCallsAndPollsOfItsCopy) {
    standard_files(true, false);
    mark(kSelectSongs);
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    r.SI = 0x1111;
    r.DI = 0x2222;
    r.BP = 0x3333;
    const uint16_t sp = r.SP;
    ASSERT_EQ(run(), Outcome::kReturned) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(r.SP, sp);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);

    EXPECT_TRUE(planes_hold(picture_pixels(0), picture_pixels(1)));
    EXPECT_EQ(RecordRef<DrawPage>(seg_rel(k->blit.seg)).get(DrawPage::page_seg), kPageBefore);
    EXPECT_EQ(frame_a(1).get(SpriteFrame::pixels), kStalePixels);
    expect_frames();
    expect_links();
    expect_songs(kSelectSongs);
    EXPECT_EQ(calls, expected_calls(false, kSelectSongs));
    EXPECT_EQ(calls_to(k->crt.seg, k->crt.fseek).size(), 11u);
    const std::vector<Call> frees = calls_to(k->crt.seg, k->crt.ffree);
    ASSERT_EQ(frees.size(), 2u);
    EXPECT_EQ(frees[1].args[0], 0);
    EXPECT_EQ(frees[1].args[1], scratch);
    EXPECT_EQ(loader_polls(poll), expected_polls(kSelectSongs));
}

TEST_F(Sel, EachDeviceByteOpensItsRowOfMusicNames) {
    standard_files();
    const uint16_t sp = r.SP;
    const uint16_t bp = static_cast<uint16_t>(sp - 4 - 2);
    for (uint8_t d = 1; d <= 4; ++d) {
        SCOPED_TRACE(int{d});
        std::vector<std::string> stored;
        for (unsigned i = 0; i < bank::kSongs; ++i) stored.push_back(scrambled(smf(i + 10 * d), 0xA5));
        write_music(d, music_file(stored));
        set_device(d);
        song_used(0) = 1;
        r.SP = sp;
        ASSERT_EQ(run(), Outcome::kReturned) << err;
        const std::vector<Call> opens = calls_to(k->crt.seg, k->crt.fopen);
        ASSERT_EQ(opens.size(), 2u);
        EXPECT_EQ(opens[1].args[0], static_cast<uint16_t>(bp - 0x34 + 13 * (d - 1)));
        const std::string want = smf(10 * d);
        EXPECT_EQ(block_of(song_ptr(0), want.size()), std::vector<uint8_t>(want.begin(), want.end()));
    }
}

TEST_F(Sel, APackedRecordBeyondTheScratchBlockStopsBeforeItsRead) {
    standard_files(false, false);  // nothing goes through the scratch block before frame 2
    frame_a(2).set(SpriteFrame::packed_size, 64001);
    for (uint32_t i = 0; i < 64000; ++i) ram[lin(scratch, 0) + i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(run(), Outcome::kExited);
    EXPECT_EQ(exit_status, 1);
    EXPECT_NE(err.find("frame 2: 64001 packed bytes beyond the 64000-byte scratch block"), std::string::npos) << err;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (Call{k->crt.seg, k->crt.fmalloc, k->ret.frm_fmalloc, {}}));
    for (uint32_t i = 0; i < 64000; i += 97) {
        ASSERT_EQ(ram[lin(scratch, 0) + i], static_cast<uint8_t>(i * 7)) << i;
    }
}

TEST_F(Sel, AFailingAllocationStopsWithTheMemoryAroundItIntact) {
    standard_files();
    // Sixteen paragraphs of heap left, behind the last block.
    const uint16_t paras = static_cast<uint16_t>(heap_largest_free() - 0x10);
    const uint16_t last = heap_alloc_paras(uint32_t{paras} * 16);
    ASSERT_NE(last, 0);
    const uint32_t behind = lin(static_cast<uint16_t>(last + paras), 0);
    for (uint32_t i = 0; i < 0x100; ++i) ram[behind + i] = static_cast<uint8_t>(0x5A ^ i);
    for (uint16_t off = 0; off < 0x400; ++off) poke8(0, off, static_cast<uint8_t>(off * 3));
    ASSERT_EQ(run(), Outcome::kExited);
    EXPECT_EQ(exit_status, 1);
    EXPECT_NE(err.find("cannot allocate the picture buffer (64000 bytes)"), std::string::npos) << err;
    for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(ram[behind + i], static_cast<uint8_t>(0x5A ^ i)) << i;
    for (uint16_t off = 0; off < 0x400; ++off) ASSERT_EQ(peek8(0, off), static_cast<uint8_t>(off * 3)) << off;
    EXPECT_TRUE(calls_to(k->crt.seg, k->crt.fopen).empty());  // the buffer comes first here
}

TEST_F(Sel, SelPatServedFromTheRunnersOverlayGivesItsFrames) {
    standard_files();
    std::vector<Image> overlay = first;
    for (unsigned i = 2; i <= 6; ++i) {
        overlay[i].packed = false;
        for (uint8_t& b : overlay[i].pixels) b = static_cast<uint8_t>(b ^ 0xF0);
    }
    first_file(overlay, "UNUSED.PAT");  // the directory the start-up reads from the overlay
    game.write("SEL.PAT", bank_file(first));
    const std::string bytes = bank_file(overlay);
    crt_overlay_set("SEL.PAT", bytes.data(), bytes.size());
    first = overlay;
    ASSERT_EQ(run(), Outcome::kReturned) << err;
    expect_frames();
}

struct SelFailure {
    const char* name;
    const char* missing;
    uint8_t device;
    const char* line;
    bool bank;
    const char* emptied = nullptr;  // a file made empty
};
class SelFailurePath : public Sel, public ::testing::WithParamInterface<SelFailure> {};

TEST_P(SelFailurePath, ReportsAndLeavesThroughPrgChainNextWithSelectorZero) {
    const SelFailure& c = GetParam();
    standard_files();
    mark(kSelectSongs);
    set_device(c.device);
    if (c.missing) {
        ASSERT_EQ(std::remove(game.at(c.missing).c_str()), 0);
    }
    if (c.emptied) game.write(c.emptied, "");
    ASSERT_EQ(run(), Outcome::kChained);
    EXPECT_EQ(chain_args, std::vector<uint16_t>{0});
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (Call{0x0000, 0x0102, c.bank ? uint16_t{0x0463} : uint16_t{0x08AE}, {}}));
    if (!c.bank) {
        expect_frames();  // loaded before the music file
        EXPECT_EQ(calls_to(k->crt.seg, k->crt.ffree).size(), 2u);
    }
    expect_songs({});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelFailurePath,
    ::testing::Values(SelFailure{"selPatMissing", "SEL.PAT", 2, "cannot open the bank file \"SEL.PAT\"", true},
                      SelFailure{"selPatEmpty", nullptr, 2, "the bank file \"SEL.PAT\" is empty", true, "SEL.PAT"},
                      SelFailure{"musicMissing", "ADLIB.DAT", 2, "cannot open the music file \"ADLIB.DAT\"", false},
                      SelFailure{"device9", nullptr, 9, "sound device byte 9 names no music file", false}),
    [](const auto& p) { return std::string(p.param.name); });

// --- entries too large for their blocks -------------------------------------------

// One entry of a frame table or pattern bank made larger than a block can
// be. Its record holds `stored` pixels: a raw one the n bytes of the low 16
// bits of width x height, as the loader reads it; a packed one those of the
// entry before its size was damaged.
struct SizeCase {
    const char* name;
    const BankCopy* copy;
    bool pattern;  // an entry of the pattern bank, else of the first file
    uint16_t i, w, h;
    bool packed;
    uint16_t stored;
    const char* line;  // what stderr says with the check on; nullptr: the entry fits
};
class Sizes : public LoadTest, public ::testing::WithParamInterface<std::tuple<SizeCase, bool>> {
protected:
    void TearDown() override {
        unsetenv("QX_SIZE_CHECK");
        LoadTest::TearDown();
    }
};

// Width x height above 65,535 is refused (named, made 0 x 0, not decoded)
// with the check on, and loaded as the directory says with it off; 65,535
// itself fits. Either way the block is allocated as before and the record
// read whole, so every other entry loads as before.
TEST_P(Sizes, AnEntryAboveWhatABlockHoldsIsRefusedUnlessTheCheckIsOff) {
    const auto& [c, check] = GetParam();
    prepare(*c.copy);
    if (!check) setenv("QX_SIZE_CHECK", "0", 1);
    standard_files();
    const auto n = static_cast<uint16_t>(uint32_t{c.w} * c.h);
    ASSERT_TRUE(c.packed || c.stored == n);
    Image big{c.w, c.h, std::vector<uint8_t>(c.stored), c.packed};
    for (uint32_t j = 0; j < c.stored; ++j) big.pixels[j] = static_cast<uint8_t>(c.packed ? 0x41 : 1 + j % 251);
    std::vector<Image>& images = c.pattern ? pats : first;
    images[c.i] = big;
    if (c.pattern) {
        pattern_bank(pats);
    } else {
        first_file(first, k->form == BankForm::kStage ? "BANK.DAT" : "SEL.PAT");
    }
    ASSERT_EQ(run(1), Outcome::kReturned) << err;

    const bool refused = check && c.line != nullptr;
    EXPECT_EQ(err, refused ? c.line : "");
    const RecordRef<SpriteFrame> e = c.pattern ? frame_b(c.i) : frame_a(c.i);
    EXPECT_EQ(e.get(SpriteFrame::width), refused ? 0 : c.w);
    EXPECT_EQ(e.get(SpriteFrame::height), refused ? 0 : c.h);
    const auto allocs = calls_to(k->crt.seg, k->crt.fmalloc);
    const size_t nth = c.pattern ? 1 + (first.size() - 2) + c.i : 1 + (c.i - 2u);
    ASSERT_GT(allocs.size(), nth);
    EXPECT_EQ(allocs[nth].args[0], n);
    const uint16_t rle_ret = c.pattern ? k->ret.pat_rle : k->ret.frm_rle;
    size_t decodes = 0, packed_entries = 0;
    for (const Call& call : calls) decodes += call.ret == rle_ret;
    for (size_t j = c.pattern ? 0 : 2; j < images.size(); ++j) packed_entries += images[j].packed;
    ASSERT_NE(big.packed_size(), c.packed ? 0 : 1);
    EXPECT_EQ(decodes, packed_entries - (refused && c.packed ? 1 : 0));
    if ((!refused && c.stored == n) || (refused && !c.packed)) {
        EXPECT_EQ(block_of(e.get(SpriteFrame::pixels), n), big.pixels) << "a raw record is read all the same";
    }
    for (uint16_t j = 2; j < first.size(); ++j) {
        if (!c.pattern && j == c.i) continue;
        EXPECT_EQ(block_of(frame_a(j).get(SpriteFrame::pixels), first[j].pixels.size()), first[j].pixels) << j;
    }
    for (uint16_t j = 0; j < pats.size(); ++j) {
        if (c.pattern && j == c.i) continue;
        EXPECT_EQ(block_of(frame_b(j).get(SpriteFrame::pixels), pats[j].pixels.size()), pats[j].pixels) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sizes,
    ::testing::Combine(
        ::testing::Values(
            SizeCase{"pattern38Height8000", &bank::kStg1, true, 38, 56, 0x8000, true, 56 * 28,
                     "qx: PATS.PAT: pattern image 38 is 56 x 32768 pixels, more than the 65535 bytes a block can "
                     "hold; it is not drawn\n"},
            SizeCase{"pattern10RawFFFF", &bank::kStg3, true, 10, 0x140, 0xFFFF, false, 0xFEC0,
                     "qx: PATS.PAT: pattern image 10 is 320 x 65535 pixels, more than the 65535 bytes a block can "
                     "hold; it is not drawn\n"},
            SizeCase{"frame4Raw", &bank::kStg5, false, 4, 257, 256, false, 256,
                     "qx: BANK.DAT: frame 4 is 257 x 256 pixels, more than the 65535 bytes a block can hold; it is "
                     "not drawn\n"},
            SizeCase{"selFrame7", &bank::kSel, false, 7, 0x8000, 2, true, 64,
                     "qx: SEL.PAT: frame 7 is 32768 x 2 pixels, more than the 65535 bytes a block can hold; it is "
                     "not drawn\n"},
            SizeCase{"pattern20Largest", &bank::kStg1, true, 20, 255, 257, false, 0xFFFF, nullptr},
            SizeCase{"selFrame9Largest", &bank::kSel, false, 9, 257, 255, true, 0xFFFF, nullptr}),
        ::testing::Bool()),
    [](const auto& p) { return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "" : "CheckOff"); });

}  // namespace
}  // namespace banktest
