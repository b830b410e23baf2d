// The parallel-port game pad in the stages: Ctrl+J turns it on (the state
// record's pad flag), and the frame loop then reads the pad in every pass of
// its wait for the timer; Ctrl+K turns it off again and the stage plays on.
//
// The wait reads the pad without pause until the timer's tick, and every
// read writes the input word, so a headless run's clock moves slowly while
// the pad is on: the pad stays on for a fiftieth of a second here.
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

struct PadCase {
    int stage;
    const char* pad_read;  // ply_read_lpt_pad, by its histogram name
};
std::ostream& operator<<(std::ostream& os, const PadCase& c) { return os << "stg" << c.stage; }

class StagePad : public E2eTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(StagePad, CtrlJReadsThePadUntilCtrlK) {
    const PadCase& c = GetParam();
    game.write(synth::kStateFile, synth::stage_state_bytes(c.stage, 2, 3, 6, 3));
    GameRun r;
    r.seconds = 7;
    r.keys = {"5:CTRL~0.1", "5.02:J~0.01", "5.04:K~0.01"};
    r.shots = {6.5};
    r.callhist = true;
    r.run = {"stg" + std::to_string(c.stage), "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_GE(o.calls(c.pad_read), 1u);
    // The stage went on to its time limit after the pad was off.
    EXPECT_TRUE(shot(0).ok());
}

INSTANTIATE_TEST_SUITE_P(Stages, StagePad,
                         ::testing::Values(PadCase{1, "f_stg1_0A8A_0619"}, PadCase{2, "f_stg2_0B7F_059A"},
                                           PadCase{3, "f_stg3_0AC1_0596"}, PadCase{4, "f_stg4_0A88_05A0"},
                                           PadCase{5, "f_stg5_098A_059C"}),
                         [](const ::testing::TestParamInfo<PadCase>& i) {
                             return "stg" + std::to_string(i.param.stage);
                         });

}  // namespace
}  // namespace qxe2e
