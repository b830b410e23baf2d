// Each program's state-record routines find the state file by the name in
// the generated image: the load brings qvx.ref's 24 bytes into the record,
// and a stage's save writes the record back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/memory.h"
#include "dos/heap.h"
#include "dos/mz.h"
#include "game/program_control/instances.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace {

using qxtest::PrintTo;

struct StateCase {
    const char* program;
    uint16_t dgroup;
    uint16_t load_seg, load_off;
    const StateFileCopy* load;
    uint16_t save_off;  // stages: prg_save_state in segment 0000 (0: none)
    const StateFileCopy* save;
};
const StateCase kCases[] = {
    {"prolog", 0x11B0, 0x0000, 0x2658, &pc::kLoadProlog, 0, nullptr},
    {"sel", 0x1044, 0x06C5, 0x1150, &pc::kLoadSel, 0, nullptr},
    {"epilog", 0x103E, 0x0000, 0x17C4, &pc::kLoadEpilog, 0, nullptr},
    {"stg1", 0x19B7, 0x0000, 0x1EEF, &pc::kLoadStg1, 0x1F5F, &pc::kSaveStg1},
    {"stg2", 0x1ACB, 0x0000, 0x1F59, &pc::kLoadStg2, 0x2089, &pc::kSaveStg2},
    {"stg3", 0x19F6, 0x0000, 0x1D88, &pc::kLoadStg3, 0x1EB8, &pc::kSaveStg3},
    {"stg4", 0x19B9, 0x0000, 0x1B2E, &pc::kLoadStg4, 0x1C5E, &pc::kSaveStg4},
    {"stg5", 0x16E6, 0x0000, 0x195D, &pc::kLoadStg5, 0, nullptr},
};

class SynthState : public restest::ResTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SynthState, LoadReadsAndSaveWritesTheGeneratedStateFile) {
    const StateCase& k = GetParam();
    ASSERT_EQ(synth::make_game(game.path()), "");
    use_program(k.program);
    std::string upper(k.program);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    MzLoadInfo info{};
    ASSERT_EQ(mz_load(game.at("unpacked/" + upper + ".EXE").c_str(), qxtest::kLoadSeg, nullptr, &info), 0);
    heap_init(info.first_free, 0x8000);
    set_dgroup(k.dgroup);

    const std::string ref = game.read(synth::kStateFile);
    ASSERT_EQ(ref.size(), 24u);
    run(k.load_seg, k.load_off);
    const uint16_t rs = k.load->record.segment(&r);
    const std::vector<uint8_t> rec = peek_bytes(rs, k.load->record.off, 24);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), ref);

    if (k.save == nullptr) return;
    const uint16_t ss = k.save->record.segment(&r);
    poke8(ss, static_cast<uint16_t>(k.save->record.off + 3), 4);  // stage number
    run(0x0000, k.save_off);
    const std::string saved = game.read(synth::kStateFile);
    ASSERT_EQ(saved.size(), 24u);
    EXPECT_EQ(saved[3], 4);
    EXPECT_EQ(saved.substr(0, 3), ref.substr(0, 3));
}

INSTANTIATE_TEST_SUITE_P(Programs, SynthState, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
