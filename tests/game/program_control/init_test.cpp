// Start-up of every program and the picture buffers of the intro and ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/heap.h"
#include "tests/game/program_control/pc_fixture.h"
#include "tests/support/param_print.h"

namespace pctest {
namespace {

using qxtest::PrintTo;

using namespace pc;

struct InitCase {
    const char* program;
    FarAddr routine;
    std::vector<FarAddr> callees;    // spied, in the order expected
    std::vector<std::string> trail;  // seg:off@ret of the spied calls
};
const InitCase kInits[] = {
    {"prolog",
     {0x0000, 0x197E},
     {{0x05A3, 0x000A}, {0x040A, 0x0006}, {0x053F, 0x0006}, {0x0293, 0x1478}},
     {"05A3:000A@198C", "040A:0006@19AA", "053F:0006@19AF", "0293:1478@19B4"}},
    {"sel",
     {0x0000, 0x0000},
     {{0x0382, 0x0004},
      {0x0382, 0x0463},
      {0x018A, 0x0000},
      {0x00FB, 0x0008},
      {0x01DE, 0x14DE},
      {0x0000, 0x087D},
      {0x0000, 0x0052}},
     {"0382:0004@000E", "0382:0463@0013", "018A:0000@0018", "00FB:0008@001D", "01DE:14DE@0022", "0000:087D@002B",
      "0000:0052@0049"}},
    {"epilog",
     {0x0000, 0x1788},
     {{0x06A8, 0x0008}, {0x0337, 0x000A}, {0x03F9, 0x0002}, {0x01B2, 0x154C}},
     {"06A8:0008@1796", "0337:000A@17B4", "03F9:0002@17B9", "01B2:154C@17BE"}},
    // The stages: res_init, the second step (none, the data-file test, the
    // empty stub), frm_setup_links, bank_load_graphics, tmr_install,
    // kbd_install, mus_select_device; labelled with the entry offset.
    {"stg1",
     {0x0383, 0x0008},
     {{0x0B78, 0x000A}, {0x0000, 0x0000}, {0x0B78, 0x02D7}, {0x0B19, 0x0008}, {0x0988, 0x000A}, {0x0209, 0x1572}},
     {"0B78:000A@0008", "0000:0000@0008", "0B78:02D7@0008", "0B19:0008@0008", "0988:000A@0008", "0209:1572@0008"}},
    {"stg2",
     {0x03BF, 0x000E},
     {{0x0C5B, 0x0006},
      {0x0000, 0x21B9},
      {0x0000, 0x0000},
      {0x0C5B, 0x02D3},
      {0x0C12, 0x000E},
      {0x0A7D, 0x0008},
      {0x0245, 0x1578}},
     {"0C5B:0006@000E", "0000:21B9@000E", "0000:0000@000E", "0C5B:02D3@000E", "0C12:000E@000E", "0A7D:0008@000E",
      "0245:1578@000E"}},
    {"stg3",
     {0x03AC, 0x000A},
     {{0x0BB3, 0x000C},
      {0x0000, 0x2084},
      {0x0000, 0x0000},
      {0x0BB3, 0x02D9},
      {0x0B54, 0x000A},
      {0x09BF, 0x0004},
      {0x0232, 0x1574}},
     {"0BB3:000C@000A", "0000:2084@000A", "0000:0000@000A", "0BB3:02D9@000A", "0B54:000A@000A", "09BF:0004@000A",
      "0232:1574@000A"}},
    {"stg4",
     {0x037D, 0x0006},
     {{0x0B7B, 0x0006},
      {0x0000, 0x1D8E},
      {0x0000, 0x0000},
      {0x0B7B, 0x02D3},
      {0x0B1C, 0x0004},
      {0x0986, 0x000E},
      {0x0202, 0x1580}},
     {"0B7B:0006@0006", "0000:1D8E@0006", "0000:0000@0006", "0B7B:02D3@0006", "0B1C:0004@0006", "0986:000E@0006",
      "0202:1580@0006"}},
    {"stg5",
     {0x0360, 0x0006},
     {{0x0A7D, 0x0002},
      {0x0000, 0x1BBD},
      {0x0000, 0x0000},
      {0x0A7D, 0x02CF},
      {0x0A1E, 0x0000},
      {0x08E9, 0x000C},
      {0x01E5, 0x1580}},
     {"0A7D:0002@0006", "0000:1BBD@0006", "0000:0000@0006", "0A7D:02CF@0006", "0A1E:0000@0006", "08E9:000C@0006",
      "01E5:1580@0006"}},
};

class Init : public PcTest, public ::testing::WithParamInterface<InitCase> {
protected:
    void SetUp() override {
        PcTest::SetUp();
        for (FarAddr c : GetParam().callees) spy(c);
        load_program(GetParam().program);
    }
};

TEST_P(Init, CallsInOrderWithTheirReturnOffsets) {
    const InitCase& c = GetParam();
    const std::string program = c.program;
    if (program == "sel") {
        set_seg_word(kInitSel.palette, 0x3456);
        poke16(0x3456, 0x0FCA, 0x0123);  // the palette buffer pointer
        poke16(0x3456, 0x0FCC, 0x5678);
    }
    const uint16_t song_word = program == "prolog" ? 0x1324 : 0x17CC;
    if (program == "prolog" || program == "epilog") poke16(r.DS, song_word, 0x3800);

    // A stage passes skip_music = 0 to its bank loader, whatever the word
    // under it (the saved DI) holds: otherwise the songs are never read and
    // the music plays from a null pointer.
    const bool stage = program.rfind("stg", 0) == 0;
    if (stage) r.DI = 0x1234;
    const Outcome o = run(c.routine.seg, c.routine.off);
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(trail(), c.trail);
    EXPECT_EQ(r.SP, qxtest::kStackTop);
    if (stage) {
        const auto load = calls_to(c.callees[c.callees.size() - 4]);
        ASSERT_EQ(load.size(), 1u);
        EXPECT_EQ(load[0].args[0], 0) << "skip_music";
    }

    if (program == "sel") {
        const auto read = calls_to({0x0000, 0x087D});
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].args[0], 10) << "palette record 10";
        const auto load = calls_to({0x0000, 0x0052});
        ASSERT_EQ(load.size(), 1u);
        EXPECT_EQ(std::vector<uint16_t>(load[0].args.begin(), load[0].args.begin() + 4),
                  (std::vector<uint16_t>{0x0123, 0x5678, 0, 255}))
            << "the palette buffer, entries 0 to 255";
    }
    if (program == "prolog" || program == "epilog") {
        const uint32_t bytes = program == "prolog" ? 40000 : 43000;
        const uint16_t off = rd16(0x3800, program == "prolog" ? 0x0A7A : 0x0A44);
        const uint16_t seg = rd16(0x3800, program == "prolog" ? 0x0A7C : 0x0A46);
        EXPECT_EQ(off, 0);
        EXPECT_NE(seg, 0);
        EXPECT_EQ(heap_block_bytes(seg), bytes) << "a block of the DOS heap";
    }
}

INSTANTIATE_TEST_SUITE_P(AllCopies, Init, ::testing::ValuesIn(kInits),
                         [](const auto& info) { return std::string(info.param.program); });

// A song buffer that the heap cannot give ends the run before any handler
// is installed; the music file would otherwise be read over the vectors.
class SongBuffer : public PcTest, public ::testing::WithParamInterface<const InitCase*> {};

TEST_P(SongBuffer, FullHeapEndsTheRunWithStatusOne) {
    const InitCase& c = *GetParam();
    for (FarAddr s : c.callees) spy(s);
    load_program(c.program);
    const uint16_t word = std::string(c.program) == "prolog" ? 0x1324 : 0x17CC;
    const uint16_t var = std::string(c.program) == "prolog" ? 0x0A7A : 0x0A44;
    poke16(r.DS, word, 0x3800);
    poke16(0x3800, var, 0xFFFF);
    while (heap_largest_free() > 0) ASSERT_NE(heap_alloc_paras(uint32_t{heap_largest_free()} * 16), 0);

    ::testing::internal::CaptureStderr();
    const Outcome o = run(c.routine.seg, c.routine.off);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(err.find(c.program), std::string::npos) << err;
    EXPECT_NE(err.find("song buffer"), std::string::npos) << err;
    EXPECT_EQ(trail(), std::vector<std::string>{c.trail[0]}) << "no handler installed";
    EXPECT_EQ(rd16(0x3800, var), 0);
}

INSTANTIATE_TEST_SUITE_P(IntroAndEnding, SongBuffer, ::testing::Values(&kInits[0], &kInits[2]),
                         [](const auto& info) { return std::string(info.param->program); });

// --- picture buffers -----------------------------------------------------------

struct FreeCase {
    const char* program;
    FarAddr routine;
    const FreeBuffersCopy* k;
};
class FreeBuffers : public PcTest, public ::testing::WithParamInterface<FreeCase> {
protected:
    void SetUp() override {
        PcTest::SetUp();
        load_program(GetParam().program);
    }
    uint16_t data() const { return seg_rel(GetParam().k->data_para); }
    void set_entry(uint16_t n, uint16_t off, uint16_t seg) {
        const uint16_t at = static_cast<uint16_t>(GetParam().k->table + 11 * n);
        poke16(data(), static_cast<uint16_t>(at + 7), off);
        poke16(data(), static_cast<uint16_t>(at + 9), seg);
    }
};

TEST_P(FreeBuffers, LiveFreedAndNullPointersTwice) {
    const FreeBuffersCopy& k = *GetParam().k;
    const uint16_t a = heap_alloc_paras(1000);
    const uint16_t b = heap_alloc_paras(2000);
    const uint16_t gone = heap_alloc_paras(300);
    const uint16_t keep = heap_alloc_paras(40000);  // like the song buffer: not in the table
    ASSERT_TRUE(a && b && gone && keep);
    ASSERT_EQ(heap_free(gone), 0);
    for (uint16_t n = 0; n < k.entries; ++n) set_entry(n, 0, 0);
    set_entry(0, 0, a);
    set_entry(3, 0, gone);
    set_entry(static_cast<uint16_t>(k.entries - 1), 0, b);
    // Just past the tables: must stay.
    poke8(data(), static_cast<uint16_t>(k.flags + k.entries), 0x99);
    poke8(data(), static_cast<uint16_t>(k.parts + 22), 0x99);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        poke_bytes(data(), k.flags, std::vector<uint8_t>(k.entries, 1));
        poke_bytes(data(), k.parts, std::vector<uint8_t>(22, 1));
        EXPECT_TRUE(run(GetParam().routine.seg, GetParam().routine.off).returned);
        EXPECT_EQ(heap_block_bytes(a), 0u);
        EXPECT_EQ(heap_block_bytes(b), 0u);
        EXPECT_EQ(heap_block_bytes(keep), 40000u) << "a block outside the table stays";
        EXPECT_EQ(peek_bytes(data(), k.flags, k.entries), std::vector<uint8_t>(k.entries, 0));
        EXPECT_EQ(peek_bytes(data(), k.parts, 22), std::vector<uint8_t>(22, 0));
        EXPECT_EQ(peek8(data(), static_cast<uint16_t>(k.flags + k.entries)), 0x99);
        EXPECT_EQ(peek8(data(), static_cast<uint16_t>(k.parts + 22)), 0x99);
        // The pointers keep their values.
        EXPECT_EQ(peek16(data(), static_cast<uint16_t>(k.table + 9)), a);
        EXPECT_EQ(r.SP, qxtest::kStackTop);
    }
}

TEST_P(FreeBuffers, OnePollPerEntry) {
    const FreeBuffersCopy& k = *GetParam().k;
    qxtest::ScriptedPoll poll;
    rt_poll_interval = 1;
    rt_poll_countdown = 1;
    EXPECT_TRUE(run(GetParam().routine.seg, GetParam().routine.off).returned);
    EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>(k.entries, k.loop_id));
}

INSTANTIATE_TEST_SUITE_P(IntroAndEnding, FreeBuffers,
                         ::testing::Values(FreeCase{"prolog", {0x0000, 0x184C}, &kFreeProlog},
                                           FreeCase{"epilog", {0x0000, 0x1621}, &kFreeEpilog}),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(FreeBuffersCopies, EntryCountsAndTables) {
    EXPECT_EQ(kFreeProlog.entries, 75);
    EXPECT_EQ(kFreeEpilog.entries, 21);
    EXPECT_EQ(kFreeProlog.loop_id, 0x1882u);
    EXPECT_EQ(kFreeEpilog.loop_id, 0x1684u);
    EXPECT_FALSE(kFreeProlog.tests_size);
    EXPECT_TRUE(kFreeEpilog.tests_size);
}

}  // namespace
}  // namespace pctest
