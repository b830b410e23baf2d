// The stages' voice bank and the select program's play routines and part
// loader: banks of sox clips read by the real runtime from the game folder,
// played by the native memory driver into the headless mixer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/dispatch.h"
#include "host/audio.h"
#include "host/voice.h"
#include "tests/game/voice_fx/vfx_fixture.h"

namespace vfxtest {
namespace {

// What the driver was asked to play: the pointer and the samples it decoded.
struct Play {
    FarPtr at;
    long samples;
};
std::vector<Play>* g_plays = nullptr;

void recording_driver(CpuRegs* r) {
    if (r->BX == VOICE_FN_PLAY && g_plays) {
        uint8_t* pcm = nullptr;
        int32_t rate = 0;
        const uint32_t n = voc_decode(r->ES, r->DI, &pcm, &rate);
        std::free(pcm);
        g_plays->push_back(Play{FarPtr{r->DI, r->ES}, static_cast<long>(n)});
    }
    ctvoice_entry(r);
}

constexpr int kEntries = 15;

class Bank : public VfxTest, public ::testing::WithParamInterface<const char*> {
protected:
    qxtest::TempDir clips;
    std::vector<std::vector<uint8_t>> entries;
    std::vector<Play> plays;

    void SetUp() override {
        VfxTest::SetUp();
        if (!have_sox()) GTEST_SKIP() << "sox is not installed";
        use(GetParam());
        start_driver();
    }
    void TearDown() override {
        g_plays = nullptr;
        VfxTest::TearDown();
    }
    void start_driver() {
        replace_entry(k->sb->driver_seg, 0, recording_driver);
        g_plays = &plays;
        call(k->sb->seg, k->sb->ctv_init);
        voice(true);
        calls.clear();
    }
    // Fifteen clips of different lengths back to back, their sizes the table.
    std::vector<uint8_t> make_bank(bool reversed = false) {
        entries.clear();
        std::vector<uint8_t> bank;
        std::vector<uint16_t> lengths;
        for (int n = 0; n < kEntries; ++n) {
            const int i = reversed ? kEntries - 1 - n : n;
            entries.push_back(voc_clip(clips, i, 100 + 37 * i));
            EXPECT_FALSE(entries.back().empty());
            bank.insert(bank.end(), entries.back().begin(), entries.back().end());
            lengths.push_back(static_cast<uint16_t>(entries.back().size()));
        }
        set_lengths(lengths);
        return bank;
    }
    void write_bank(const std::vector<uint8_t>& bytes, const std::string& name = "VOICE.BNK") {
        std::ofstream(game.at(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void load_bank() { run(k->load); }
    void play(int16_t n) { run(k->play, static_cast<uint16_t>(n)); }
    uint16_t entry_offset(int n) const {
        uint32_t off = 0;
        for (int i = 0; i < n; ++i) off += entries[static_cast<size_t>(i)].size();
        return static_cast<uint16_t>(off);
    }
    long entry_samples(int n) const {
        const std::string path = clips.at("clip" + std::to_string(n) + ".wav");
        return soxi_samples(path);
    }
};

TEST_P(Bank, PlayStartsEntryNOfTheBank) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    for (const int n : {0, 1, 7, 14}) {
        plays.clear();
        calls.clear();
        play(static_cast<int16_t>(n));
        ASSERT_EQ(plays.size(), 1u) << n;
        EXPECT_EQ(plays[0].at, (FarPtr{static_cast<uint16_t>(entry_offset(n) + 0x1A), kBlock})) << n;
        EXPECT_EQ(plays[0].samples, entry_samples(n)) << n;
        EXPECT_EQ(ptr(k->play_ptr), plays[0].at);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].off, k->sb->ctv_stop);
        EXPECT_EQ(calls[1].off, k->sb->ctv_play);
        EXPECT_EQ(calls[1].args[0], plays[0].at.off);
        EXPECT_EQ(calls[1].args[1], kBlock);
    }
    EXPECT_EQ(peek16(dgroup, k->sb->vars + 2), 0xFFFF) << "the status word while a clip plays";
}

TEST_P(Bank, NegativeNumbersStartTheFirstEntry) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    play(-3);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].at, (FarPtr{0x1A, kBlock}));
}

TEST_P(Bank, VoiceOffMakesNoCallAndOpensNoFile) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    for (const uint8_t b : {0, 1, 3}) {
        set_byte(k->voice_on, b);
        load_bank();
        play(2);
        run(k->play_start);
        EXPECT_TRUE(calls.empty()) << int{b};
        EXPECT_TRUE(plays.empty());
    }
}

TEST_P(Bank, TheBonusPhaseLetsASoundingEffectPlayOn) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    play(4);
    calls.clear();
    set_byte(k->phase, 100);
    play(5);
    EXPECT_TRUE(calls.empty()) << "not even the stop";
    EXPECT_EQ(plays.size(), 1u);
    run(k->play_start);
    ASSERT_EQ(plays.size(), 2u) << "the bank-start play has no phase test";
    EXPECT_EQ(plays[1].at, (FarPtr{0x1A, kBlock}));
}

TEST_P(Bank, TheWalkWrapsInsideTheBlocksSegment) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    set_ptr(k->load_block, FarPtr{0xFFF0, kBlock});
    set_lengths({0x0020});
    poke16(kBlock, 0x0010 + 0x14, 0x0042);
    play(1);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].at, (FarPtr{0x0052, kBlock}));
}

TEST_P(Bank, AShortFileFillsOnlyTheStartOfTheBlock) {
    set_name("VOICE.BNK");
    poke_bytes(kBlock, 0, std::vector<uint8_t>(300, 0xEE));
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    write_bank(bytes);
    load_bank();
    EXPECT_EQ(peek_bytes(kBlock, 0, 100), bytes);
    EXPECT_EQ(peek_bytes(kBlock, 100, 200), std::vector<uint8_t>(200, 0xEE));
    const auto reads = calls_to(k->crt.seg, k->crt.fread);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args[2], 0xF7DD) << "fread's item size";
    EXPECT_EQ(reads[0].args[3], 1);
}

TEST_P(Bank, ARestartReadsTheBankAgain) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    play(0);
    write_bank(make_bank(true));
    load_bank();
    play(0);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].samples, entry_samples(0));
    EXPECT_EQ(plays[1].samples, entry_samples(kEntries - 1));
}

TEST_P(Bank, ASecondEffectCutsOffTheFirst) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    calls.clear();
    play(3);
    play(9);
    EXPECT_EQ(sb_calls(k->sb->ctv_stop).size(), 2u);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(g_ct.playing, 1);
    EXPECT_EQ(calls[2].off, k->sb->ctv_stop) << "stopped before the second start";
}

// A missing bank: one line on stderr per program run; plays make no driver
// call until a load finds the file.
TEST_P(Bank, AMissingBankSilencesTheStageUntilALoadFindsIt) {
    set_name("VOICE.BNK");
    make_bank();
    play(1);
    EXPECT_TRUE(calls.empty()) << "nothing loaded yet: the block holds no bank";
    testing::internal::CaptureStderr();
    load_bank();
    load_bank();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qx: voice bank VOICE.BNK is missing from the game folder; the stage plays no voice effects\n");
    EXPECT_FALSE(vfx_bank_present());
    calls.clear();
    play(1);
    run(k->play_start);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(plays.empty());

    write_bank(make_bank());
    load_bank();
    play(1);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].samples, entry_samples(1));
}

// A keyboard-interrupt play at the walk's poll: the interrupted play still
// starts its own entry, last, and the play pointer ends at it.
int16_t g_inner = 0;
const VfxCopy* g_copy = nullptr;
int g_polls = 0;
void play_from_interrupt(CpuRegs* regs, uint32_t at) {
    if (at != code_addr(g_copy->seg, g_copy->play) || g_polls++ != 1) return;
    push16(regs, static_cast<uint16_t>(g_inner));
    rt_call_far(regs, nullptr, g_copy->seg, g_copy->play, seg_rel(0x0999), 0x0001);
    regs->SP = static_cast<uint16_t>(regs->SP + 2);
}

TEST_P(Bank, AnInterruptPlayDuringTheWalkDoesNotMoveTheInterruptedOne) {
    set_name("VOICE.BNK");
    write_bank(make_bank());
    load_bank();
    g_inner = 2;
    g_copy = k;
    g_polls = 0;
    rt_poll_fn = play_from_interrupt;
    rt_poll_interval = 1;
    rt_poll_countdown = 1;
    play(9);
    rt_poll_fn = nullptr;
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].at.off, entry_offset(2) + 0x1A) << "the interrupt's effect";
    EXPECT_EQ(plays[1].at.off, entry_offset(9) + 0x1A) << "then the interrupted call's own";
    EXPECT_EQ(ptr(k->play_ptr), plays[1].at);
}

INSTANTIATE_TEST_SUITE_P(Stages, Bank, ::testing::Values("stg1", "stg2", "stg3", "stg4", "stg5"));

// --- the select program ----------------------------------------------------------

class Select : public Bank {};

TEST_P(Select, PlayWalksFromElementEight) {
    set_lengths({1, 2, 3, 4, 5, 6, 7, 8, 0x0100, 0x0200, 0x0400});
    for (const uint16_t at : {0x001A, 0x011A, 0x031A}) poke16(kBlock, static_cast<uint16_t>(at - 0x1A + 0x14), 0x1A);
    struct Case {
        int16_t n;
        uint16_t off;
    };
    for (const Case c : {Case{0, 0x1A}, Case{8, 0x1A}, Case{-5, 0x1A}, Case{9, 0x11A}, Case{10, 0x31A}}) {
        plays.clear();
        play(c.n);
        ASSERT_EQ(plays.size(), 1u) << c.n;
        EXPECT_EQ(plays[0].at, (FarPtr{c.off, kBlock})) << c.n;
    }
    run(k->play_start);
    EXPECT_EQ(plays.back().at, (FarPtr{0x1A, kBlock}));
}

TEST_P(Select, ItsOwnByteSilencesThePlays) {
    poke8(dgroup, k->voice_unavailable, 1);
    play(3);
    run(k->play_start);
    run(k->load, 2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ptr(k->play_ptr), (FarPtr{0, 0})) << "untouched";
}

struct PartCase {
    uint16_t n;
    uint32_t offset;
    uint16_t size;
};

TEST_P(Select, ThePartLoaderSeeksAndReadsThePart) {
    set_name("SELVOICE.DAT");
    std::vector<uint8_t> file(0x300);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
    write_bank(file, "SELVOICE.DAT");
    set_lengths({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    for (const PartCase c : {PartCase{0, 0, 0x10}, PartCase{7, 0x1C0, 0x80}, PartCase{8, 0x21566, 0xF3E8},
                             PartCase{0x1FF, 0x21566, 0xF3E8} /* only the low byte: 255 */}) {
        calls.clear();
        set_ptr(k->play_ptr, FarPtr{0x1234, 0x5678});
        run(k->load, c.n);
        const auto seeks = calls_to(k->crt.seg, k->crt.fseek);
        const auto reads = calls_to(k->crt.seg, k->crt.fread);
        ASSERT_EQ(seeks.size(), 1u) << c.n;
        ASSERT_EQ(reads.size(), 1u) << c.n;
        EXPECT_EQ(seeks[0].args[2] | uint32_t{seeks[0].args[3]} << 16, c.offset) << c.n;
        EXPECT_EQ(seeks[0].args[4], 0) << "from the start";
        EXPECT_EQ(reads[0].args[0], 0x0000);
        EXPECT_EQ(reads[0].args[1], kBlock);
        EXPECT_EQ(reads[0].args[2], c.size) << c.n;
        EXPECT_EQ(reads[0].args[3], 1);
        EXPECT_EQ(ptr(k->play_ptr), (FarPtr{0, kBlock})) << "the play pointer at the block";
        EXPECT_EQ(calls_to(k->crt.seg, k->crt.fclose).size(), 1u);
        if (c.n == 7) {
            EXPECT_EQ(peek_bytes(kBlock, 0, 0x80), std::vector<uint8_t>(file.begin() + 0x1C0, file.begin() + 0x240))
                << "part 7 at the block's start";
        }
    }
}

TEST_P(Select, ALengthOf8000hOrMoreLowersTheOffset) {
    set_name("SELVOICE.DAT");
    set_lengths({0x9000, 0x10});
    run(k->load, 2);
    const auto seeks = calls_to(k->crt.seg, k->crt.fseek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].args[2] | uint32_t{seeks[0].args[3]} << 16, 0xFFFF9010u);
}

INSTANTIATE_TEST_SUITE_P(Sel, Select, ::testing::Values("sel"));

}  // namespace
}  // namespace vfxtest
