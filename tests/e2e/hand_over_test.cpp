// Esc in a stage abandons it: the stage program takes itself down, saves the
// state and hands over to the front program through its first list, which
// goes on to the select program's announcement of the next stage and, from
// there, into the stage after the one the state record names.
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

class StageEsc : public E2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageEsc, HandsOverToTheFrontProgram) {
    const int stage = GetParam();
    const std::string name = "stg" + std::to_string(stage);
    // The state record as the stage before leaves it for this one.
    game.write(synth::kStateFile, synth::stage_state_bytes(stage, 2, 3, 6, 3));
    GameRun r;
    r.seconds = 20;
    r.keys = {"5:ESC~0.5"};
    r.env = {"QX_TRACE_EXEC=1"};
    r.callhist = true;
    r.run = {name, "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    std::vector<std::string> route = {name + " k"};
    for (const std::string& e : to_next_stage(stage)) route.push_back(e);
    EXPECT_EQ(exec_lines(o.err), route) << o.err;
    // The stage's own hand-over routine ran once.
    const char* const chain_next[4] = {"f_stg1_0383_033D", "f_stg2_03BF_039C", "f_stg3_03AC_03DC", "f_stg4_037D_055F"};
    EXPECT_EQ(o.calls(chain_next[stage - 1]), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageEsc, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "stg" + std::to_string(info.param); });

}  // namespace
}  // namespace qxe2e
