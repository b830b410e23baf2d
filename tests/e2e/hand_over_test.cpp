// Esc in a stage abandons it: the stage program takes itself down, saves the
// state and hands over to the front program through its first list, which
// goes on to the select screen and, from there, into the next program.
#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {
namespace {

class StageEsc : public E2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageEsc, HandsOverToTheFrontProgram) {
    const int stage = GetParam();
    const std::string name = "stg" + std::to_string(stage);
    GameRun r;
    r.seconds = 20;
    r.keys = {"5:ESC~0.5"};
    r.env = {"QX_TRACE_EXEC=1"};
    r.callhist = true;
    r.run = {name, "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const size_t start_at = o.err.find("qx: exec " + name + " k");
    const size_t back = o.err.find("qx: exec QVX.EXE R n N");
    const size_t sel = o.err.find("qx: exec sel.p2 k c");
    ASSERT_NE(start_at, std::string::npos) << o.err;
    ASSERT_NE(back, std::string::npos) << "the stage did not hand over";
    ASSERT_NE(sel, std::string::npos) << "the front program did not go on";
    EXPECT_LT(start_at, back);
    EXPECT_LT(back, sel);
    // The stage's own hand-over routine ran once.
    const char* const chain_next[4] = {"f_stg1_0383_033D", "f_stg2_03BF_039C", "f_stg3_03AC_03DC", "f_stg4_037D_055F"};
    EXPECT_EQ(o.calls(chain_next[stage - 1]), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageEsc, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "stg" + std::to_string(info.param); });

}  // namespace
}  // namespace qxe2e
