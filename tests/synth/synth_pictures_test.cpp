// The generated menu, intro and ending images run their own resource
// start-up and picture loader over the generated folder: the start-up finds
// the font file and the picture archive by the names in the image's data
// group and reads the archive's directory; the loader then decodes every
// picture into a buffer that holds exactly the generated pixels.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/memory.h"
#include "dos/heap.h"
#include "dos/mz.h"
#include "game/bank_loader/instances.h"
#include "game/music_control/music_file.h"
#include "game/resources/records.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace {

using qxtest::PrintTo;

struct FrontCopy {
    const char* program;
    uint16_t seg, init, load;  // code segment, res_init, res_load_picture
    uint16_t dgroup, block, table;
    int records, backgrounds, seed;
    uint16_t pal_seg, pal_off, pal_buffer;  // the palette reader and its buffer pointer in the block
};
const FrontCopy kFronts[] = {
    {"menu", 0x0593, 0x0008, 0x02F5, 0x0F76, 0x0D11, 0x0F98, 12, 1, 1, 0x028B, 0x0505, 0x0F80},
    {"prolog", 0x05A3, 0x000A, 0x03EB, 0x11B0, 0x0F3B, 0x0FD8, 75, 1, 2, 0x045E, 0x0700, 0x0FC0},
    {"epilog", 0x06A8, 0x0008, 0x02F4, 0x103E, 0x0DF1, 0x0FA2, 21, 1, 3, 0x0359, 0x066D, 0x0F8A},
};

class SynthPictures : public restest::ResTest, public ::testing::WithParamInterface<FrontCopy> {};

TEST_P(SynthPictures, StartUpAndLoaderReadTheGeneratedArchive) {
    const FrontCopy& k = GetParam();
    ASSERT_EQ(synth::make_game(game.path()), "");
    use_program(k.program);
    std::string upper(k.program);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    MzLoadInfo info{};
    ASSERT_EQ(mz_load(game.at("unpacked/" + upper + ".EXE").c_str(), qxtest::kLoadSeg, nullptr, &info), 0);
    heap_init(info.first_free, 0x8000);
    set_dgroup(k.dgroup);

    run(k.seg, k.init);
    const uint16_t B = static_cast<uint16_t>(qxtest::kLoadSeg + k.block);
    const std::vector<synth::Picture> pics = synth::archive_pictures(k.records, k.backgrounds, k.seed);
    for (int i = 0; i < k.records; ++i) {
        const auto e = RecordRef<PictureEntry>::element(B, k.table, static_cast<uint16_t>(i));
        ASSERT_EQ(e.get(PictureEntry::width), pics[i].width) << "entry " << i;
        ASSERT_EQ(e.get(PictureEntry::height), pics[i].height) << "entry " << i;
        EXPECT_EQ(e.get(PictureEntry::packed_size) != 0, pics[i].packed) << "entry " << i;
        poke8(B, static_cast<uint16_t>(0x0008 + i), 1);  // wanted
    }

    run(k.seg, k.load);
    for (int i = 0; i < k.records; ++i) {
        SCOPED_TRACE(i);
        const auto e = RecordRef<PictureEntry>::element(B, k.table, static_cast<uint16_t>(i));
        const FarPtr px = e.get(PictureEntry::pixels);
        ASSERT_NE(px.seg, 0);
        EXPECT_EQ(peek_bytes(px.seg, px.off, pics[i].pixels.size()), pics[i].pixels);
    }

    // The palette reader finds the palette file by the image's name and
    // fills the buffer that the start-up allocated with the record asked for.
    const std::string pal = game.read(synth::kPaletteFile);
    for (uint16_t rec : {uint16_t{0}, uint16_t{9}, uint16_t{16}}) {
        run(k.pal_seg, k.pal_off, {rec});
        const FarPtr buf{rd16(B, k.pal_buffer), rd16(B, static_cast<uint16_t>(k.pal_buffer + 2))};
        ASSERT_NE(buf.seg, 0);
        const std::vector<uint8_t> got = peek_bytes(buf.seg, buf.off, 768);
        EXPECT_EQ(std::string(got.begin(), got.end()), pal.substr(768u * rec, 768)) << "record " << rec;
    }
}

INSTANTIATE_TEST_SUITE_P(Fronts, SynthPictures, ::testing::ValuesIn(kFronts),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace

namespace {

struct StageCopy {
    const char* program;
    int stage;
    uint16_t seg, init, bank;  // code segment, res_init, bank_load_graphics
    uint16_t dgroup;
    const BankCopy* copy;
    int first_records;
    uint16_t pal_seg, pal_off, pal_buffer;  // the palette reader and its buffer pointer in the world
};
const StageCopy kStages[] = {
    {"stg1", 1, 0x0B78, 0x000A, 0x02D7, 0x19B7, &bank::kStg1, 40, 0x0383, 0x0A6B, 0x2404},
    {"stg2", 2, 0x0C5B, 0x0006, 0x02D3, 0x1ACB, &bank::kStg2, 50, 0x03BF, 0x0B00, 0x243C},
    {"stg3", 3, 0x0BB3, 0x000C, 0x02D9, 0x19F6, &bank::kStg3, 40, 0x03AC, 0x0C2D, 0x243C},
    {"stg4", 4, 0x0B7B, 0x0006, 0x02D3, 0x19B9, &bank::kStg4, 28, 0x037D, 0x0D82, 0x243C},
    {"stg5", 5, 0x0A7D, 0x0002, 0x02CF, 0x16E6, &bank::kStg5, 27, 0x0360, 0x0B81, 0x1414},
};

class SynthStages : public restest::ResTest, public ::testing::WithParamInterface<StageCopy> {};

// A stage's start-up reads the directory of its first file; its bank loader
// then gives every frame of both tables the generated pixels and reads the
// AdLib songs, which the music driver's format makes songs again.
TEST_P(SynthStages, StartUpAndBankLoaderReadTheGeneratedFiles) {
    const StageCopy& k = GetParam();
    ASSERT_EQ(synth::make_game(game.path()), "");
    use_program(k.program);
    std::string upper(k.program);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    MzLoadInfo info{};
    ASSERT_EQ(mz_load(game.at("unpacked/" + upper + ".EXE").c_str(), qxtest::kLoadSeg, nullptr, &info), 0);
    heap_init(info.first_free, 0x8000);
    set_dgroup(k.dgroup);

    run(k.seg, k.init);
    const uint16_t W = static_cast<uint16_t>(qxtest::kLoadSeg + k.copy->world);
    const BankPlaces& at = k.copy->at;
    const std::vector<synth::Picture> first = synth::archive_pictures(k.first_records, 2, 10 + k.stage);
    for (int i = 0; i < k.first_records; ++i) {
        const auto e = RecordRef<SpriteFrame>::element(W, at.table_a, static_cast<uint16_t>(i));
        ASSERT_EQ(e.get(SpriteFrame::width), first[i].width) << "entry " << i;
        ASSERT_EQ(e.get(SpriteFrame::height), first[i].height) << "entry " << i;
    }

    poke8(W, at.device, 2);  // AdLib
    testing::internal::CaptureStderr();
    run(k.seg, k.bank, {0});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    for (int i = 2; i <= k.copy->last_frame; ++i) {
        SCOPED_TRACE(i);
        const auto e = RecordRef<SpriteFrame>::element(W, at.table_a, static_cast<uint16_t>(i));
        const FarPtr px = e.get(SpriteFrame::pixels);
        ASSERT_NE(px.seg, 0);
        EXPECT_EQ(peek_bytes(px.seg, px.off, first[i].pixels.size()), first[i].pixels);
    }
    const std::vector<synth::Picture> pat = synth::archive_pictures(75, 0, 20 + k.stage);
    for (int i = 0; i < 75; ++i) {
        SCOPED_TRACE(i);
        const auto e = RecordRef<SpriteFrame>::element(W, at.table_b, static_cast<uint16_t>(i));
        ASSERT_EQ(e.get(SpriteFrame::width), pat[i].width);
        const FarPtr px = e.get(SpriteFrame::pixels);
        ASSERT_NE(px.seg, 0);
        EXPECT_EQ(peek_bytes(px.seg, px.off, pat[i].pixels.size()), pat[i].pixels);
    }
    int songs = 0;
    for (int slot = 0; slot < kMusicSlots; ++slot) {
        const FarPtr p{rd16(W, static_cast<uint16_t>(at.song_table + 4 * slot)),
                       rd16(W, static_cast<uint16_t>(at.song_table + 4 * slot + 2))};
        if (p.seg == 0) continue;
        const std::string song = synth::music_file_song(slot, 2);
        const std::vector<uint8_t> got = peek_bytes(p.seg, p.off, song.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), song) << "slot " << slot;
        ++songs;
    }
    EXPECT_EQ(songs, kMusicSlots);

    const std::string pal = game.read(synth::kPaletteFile);
    const uint16_t rec = static_cast<uint16_t>(9 + k.stage);
    run(k.pal_seg, k.pal_off, {rec});
    const FarPtr buf{rd16(W, k.pal_buffer), rd16(W, static_cast<uint16_t>(k.pal_buffer + 2))};
    ASSERT_NE(buf.seg, 0);
    const std::vector<uint8_t> got = peek_bytes(buf.seg, buf.off, 768);
    EXPECT_EQ(std::string(got.begin(), got.end()), pal.substr(768u * rec, 768)) << "record " << rec;
}

INSTANTIATE_TEST_SUITE_P(Stages, SynthStages, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace

namespace {

class SynthSelect : public restest::ResTest {};

// The select program's start-up reads the score file and SEL.PAT's
// directory; its bank loader decodes SEL.PAT's frames and reads the songs.
TEST_F(SynthSelect, StartUpAndBankLoaderReadTheGeneratedFiles) {
    ASSERT_EQ(synth::make_game(game.path()), "");
    use_program("sel");
    MzLoadInfo info{};
    ASSERT_EQ(mz_load(game.at("unpacked/SEL.EXE").c_str(), qxtest::kLoadSeg, nullptr, &info), 0);
    heap_init(info.first_free, 0x8000);
    set_dgroup(0x1044);

    run(0x0382, 0x0004);
    const uint16_t F = static_cast<uint16_t>(qxtest::kLoadSeg + bank::kSel.world);
    const std::string scores = game.read(synth::kScoreFile);
    const std::vector<uint8_t> table = peek_bytes(F, 0x24C2, scores.size());
    EXPECT_EQ(std::string(table.begin(), table.end()), scores) << "the score table comes from the score file";

    const BankPlaces& at = bank::kSel.at;
    poke8(F, at.device, 2);  // AdLib
    testing::internal::CaptureStderr();
    run(0x0382, 0x0463);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<synth::Picture> pics = synth::sel_pictures();
    for (int i = 2; i <= bank::kSel.last_frame; ++i) {
        SCOPED_TRACE(i);
        const auto e = RecordRef<SpriteFrame>::element(F, at.table_a, static_cast<uint16_t>(i));
        ASSERT_EQ(e.get(SpriteFrame::width), pics[i].width);
        const FarPtr px = e.get(SpriteFrame::pixels);
        ASSERT_NE(px.seg, 0);
        EXPECT_EQ(peek_bytes(px.seg, px.off, pics[i].pixels.size()), pics[i].pixels);
    }
    int songs = 0;
    for (int slot = 0; slot < kMusicSlots; ++slot) {
        const FarPtr p{rd16(F, static_cast<uint16_t>(at.song_table + 4 * slot)),
                       rd16(F, static_cast<uint16_t>(at.song_table + 4 * slot + 2))};
        if (p.seg == 0) continue;
        const std::string song = synth::music_file_song(slot, 2);
        const std::vector<uint8_t> got = peek_bytes(p.seg, p.off, song.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), song) << "slot " << slot;
        ++songs;
    }
    EXPECT_EQ(songs, kMusicSlots);
}

}  // namespace
