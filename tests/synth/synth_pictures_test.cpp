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
#include "game/resources/records.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/synth_game.h"

namespace {

struct FrontCopy {
    const char* program;
    uint16_t seg, init, load;  // code segment, res_init, res_load_picture
    uint16_t dgroup, block, table;
    int records, backgrounds, seed;
};
std::ostream& operator<<(std::ostream& os, const FrontCopy& c) { return os << c.program; }

const FrontCopy kFronts[] = {
    {"menu", 0x0593, 0x0008, 0x02F5, 0x0F76, 0x0D11, 0x0F98, 12, 1, 1},
    {"prolog", 0x05A3, 0x000A, 0x03EB, 0x11B0, 0x0F3B, 0x0FD8, 75, 1, 2},
    {"epilog", 0x06A8, 0x0008, 0x02F4, 0x103E, 0x0DF1, 0x0FA2, 21, 1, 3},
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
}

INSTANTIATE_TEST_SUITE_P(Fronts, SynthPictures, ::testing::ValuesIn(kFronts),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
