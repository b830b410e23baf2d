// Stage 1 started alone runs to its time limit on the synthetic folder.
#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {
namespace {

TEST_F(E2eTest, StageOneRunsAlone) {
    GameRun r;
    r.seconds = 8;
    r.shots = {4};
    r.run = {"stg1", "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_TRUE(shot(0).ok());
}

}  // namespace
}  // namespace qxe2e
