// The state record file: every program's reader and every writer, over real
// DOS files in a temporary game folder.
#include <gtest/gtest.h>

#include <string>

#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "tests/game/program_control/pc_fixture.h"

namespace pctest {
namespace {

using namespace pc;

struct StateCase {
    const char* label;
    const char* program;
    uint16_t seg, off;  // the copy's address
    const StateFileCopy* k;
    bool writes;     // a writer (else a reader)
    uint16_t world;  // the far segment that the data-group words hold (stages)
};
std::ostream& operator<<(std::ostream& os, const StateCase& c) { return os << c.label; }

const StateCase kCases[] = {
    {"prolog_load", "prolog", 0x0000, 0x2658, &kLoadProlog, false, 0},
    {"sel_load", "sel", 0x06C5, 0x1150, &kLoadSel, false, 0},
    {"epilog_load", "epilog", 0x0000, 0x17C4, &kLoadEpilog, false, 0},
    {"stg1_load", "stg1", 0x0000, 0x1EEF, &kLoadStg1, false, 0x15B9},
    {"stg2_load", "stg2", 0x0000, 0x1F59, &kLoadStg2, false, 0x16C3},
    {"stg3_load", "stg3", 0x0000, 0x1D88, &kLoadStg3, false, 0x15F4},
    {"stg4_load", "stg4", 0x0000, 0x1B2E, &kLoadStg4, false, 0x15C0},
    {"stg5_load", "stg5", 0x0000, 0x195D, &kLoadStg5, false, 0x13F3},
    {"sel_write", "sel", 0x06C5, 0x11C0, &kWriteSel, true, 0},
    {"stg1_save", "stg1", 0x0000, 0x1F5F, &kSaveStg1, true, 0x15B9},
    {"stg2_save", "stg2", 0x0000, 0x2089, &kSaveStg2, true, 0x16C3},
    {"stg3_save", "stg3", 0x0000, 0x1EB8, &kSaveStg3, true, 0x15F4},
    {"stg4_save", "stg4", 0x0000, 0x1C5E, &kSaveStg4, true, 0x15C0},
    {"stg5_save", "stg5", 0x0000, 0x1A8D, &kSaveStg5, true, 0x13F3},
};

// 24 bytes with the bytes that a text-mode file would change, and a 0 in
// start_lives.
const std::string kRecord = bytes({0x02, 0x01, 0x03, 0x04, 0x01, 0x0D, 0x0A, 0x1A, 0x00, 0x00, 0x06, 0xB0,
                                   0x04, 0x05, 0x03, 0x17, 0x19, 0x01, 0x0A, 0x0D, 0x0A, 0x1A, 0x00, 0xFF});

class StateFile : public PcTest, public ::testing::WithParamInterface<StateCase> {
protected:
    void SetUp() override {
        PcTest::SetUp();
        const StateCase& c = GetParam();
        load_program(c.program);
        k = c.k;
        set_seg_word(k->record, seg_rel(c.world));
        set_seg_word(k->stream, seg_rel(c.world));
        if (k->player.via == FarPlace::kSegWord) set_seg_word(k->player, seg_rel(c.world));
        put_ds_str(k->name, "QVX.REF");
        put_ds_str(k->mode, c.writes ? "wb" : "rb");
    }
    uint16_t rec_seg() const { return seg_of(k->record); }
    std::string buffer() const {
        std::string s;
        for (uint8_t b : peek_bytes(rec_seg(), k->record.off, 24)) s += static_cast<char>(b);
        return s;
    }
    void fill_buffer(const std::string& b) {
        for (size_t i = 0; i < b.size(); ++i)
            poke8(rec_seg(), static_cast<uint16_t>(k->record.off + i), static_cast<uint8_t>(b[i]));
    }
    Outcome go() { return run(GetParam().seg, GetParam().off); }
    const StateFileCopy* k = nullptr;
};

TEST_P(StateFile, TwentyFourBytesPassUnchanged) {
    if (GetParam().writes) {
        fill_buffer(kRecord);
        // A save copies the player in first: give it the record's own values.
        if (k->carries) {
            const RecordRef<PlayerBlock> ply(seg_of(k->player), k->player.off);
            ply.set(PlayerBlock::shield, 0x04B0);
            const uint8_t carried[] = {0x05, 0x03, 0x17, 0x19, 0x01, 0x0A, 0x0D, 0x0A, 0x1A, 0x00, 0xFF};
            const uint16_t at[] = {0x02, 0x05, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
            for (int i = 0; i < 11; ++i) poke8(ply.seg(), static_cast<uint16_t>(k->player.off + at[i]), carried[i]);
        }
        EXPECT_TRUE(go().returned);
        EXPECT_EQ(file("QVX.REF"), kRecord);
    } else {
        game.write("QVX.REF", kRecord);
        fill_buffer(std::string(24, '\xEE'));
        EXPECT_TRUE(go().returned);
        EXPECT_EQ(buffer(), kRecord);
        EXPECT_EQ(RecordRef<StateRecord>(rec_seg(), k->record.off).get(StateRecord::start_lives), 0);
        EXPECT_EQ(r.AX, 0) << "fclose's result";
    }
    // The frame is left as it was found.
    EXPECT_EQ(r.SP, qxtest::kStackTop);
}

class StateReader : public StateFile {};

TEST_P(StateReader, ShortLongAndMissingFiles) {
    const std::string before(24, '\x5A');
    struct {
        const char* what;
        bool present;
        std::string content, want;
    } cases[] = {
        {"missing", false, "", before},
        {"10 bytes", true, kRecord.substr(0, 10), kRecord.substr(0, 10) + before.substr(10)},
        {"30 bytes", true, kRecord + "ABCDEF", kRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.present) game.write("QVX.REF", c.content);
        fill_buffer(before);
        const Outcome o = go();
        EXPECT_TRUE(o.returned);
        EXPECT_EQ(buffer(), c.want);
        EXPECT_EQ(r.AX, c.present ? 0 : 0xFFFF) << "fclose's result";
        EXPECT_EQ(file("QVX.REF"), c.present ? c.content : "<missing>");
    }
}

class StageState : public StateFile {};

TEST_P(StageState, CarriedFieldsMoveBetweenRecordAndPlayer) {
    const StateCase& c = GetParam();
    const uint16_t world = seg_rel(c.world);
    const std::vector<uint8_t> block_before(0x11, 0x77);
    poke_bytes(world, k->player.off, block_before);
    // record +0Bh..+17h and the player block offsets that they pair with
    const uint16_t rec_at[] = {0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const uint16_t ply_at[] = {0x00, 0x01, 0x02, 0x05, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    if (c.writes) {
        fill_buffer(kRecord);
        for (int i = 0; i < 13; ++i)
            poke8(world, static_cast<uint16_t>(k->player.off + ply_at[i]), static_cast<uint8_t>(0xA0 + i));
        EXPECT_TRUE(go().returned);
        std::string want = kRecord;
        for (int i = 0; i < 13; ++i) want[rec_at[i]] = static_cast<char>(0xA0 + i);
        EXPECT_EQ(buffer(), want);
        EXPECT_EQ(file("QVX.REF"), want) << "the save copies before it writes";
        // The bytes between the carried ones stay as they were.
        EXPECT_EQ(peek8(world, static_cast<uint16_t>(k->player.off + 0x07)), 0x77);
    } else {
        game.write("QVX.REF", kRecord);
        EXPECT_TRUE(go().returned);
        std::vector<uint8_t> want = block_before;
        if (k->carries) {
            for (int i = 0; i < 13; ++i) want[ply_at[i]] = static_cast<uint8_t>(kRecord[rec_at[i]]);
        }
        EXPECT_EQ(peek_bytes(world, k->player.off, 0x11), want)
            << (k->carries ? "stages 2 to 5 copy in" : "stage 1 copies nothing");
    }
}

const auto kLabel = [](const auto& info) { return std::string(info.param.label); };
INSTANTIATE_TEST_SUITE_P(AllCopies, StateFile, ::testing::ValuesIn(kCases), kLabel);
INSTANTIATE_TEST_SUITE_P(Readers, StateReader, ::testing::ValuesIn(kCases, kCases + 8), kLabel);
INSTANTIATE_TEST_SUITE_P(Stages, StageState,
                         ::testing::Values(kCases[3], kCases[4], kCases[5], kCases[6], kCases[7], kCases[9], kCases[10],
                                           kCases[11], kCases[12], kCases[13]),
                         kLabel);

// The absolute places of two stages, as their programs lay them out.
TEST(StateLayout, StageTwoAndFiveOffsets) {
    EXPECT_EQ(kLoadStg2.record.off + StateRecord::shield.off, 0x26E5);
    EXPECT_EQ(kLoadStg2.player.off + PlayerBlock::shield.off, 0x28EA);
    EXPECT_EQ(kLoadStg2.record.off + StateRecord::lives.off, 0x26E7);
    EXPECT_EQ(kLoadStg2.player.off + PlayerBlock::lives.off, 0x28EC);
    EXPECT_EQ(kLoadStg2.record.off + StateRecord::owned_specials[4].off, 0x26F1);
    EXPECT_EQ(kLoadStg2.player.off + PlayerBlock::owned_special[4].off, 0x28FA);
    EXPECT_EQ(kSaveStg5.record.off + StateRecord::shield.off, 0x15B1);
    EXPECT_EQ(kSaveStg5.player.off + PlayerBlock::shield.off, 0x17A2);
    EXPECT_EQ(kSaveStg5.record.off + StateRecord::owned_specials[4].off, 0x15BD);
    EXPECT_EQ(kSaveStg5.player.off + PlayerBlock::owned_special[4].off, 0x17B2);
    EXPECT_EQ(StateRecord::kSize, 24);
    EXPECT_EQ(kSelBestTableBytes, 85);
}

}  // namespace
}  // namespace pctest
