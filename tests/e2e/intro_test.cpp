// The intro started by name with each of its routes plays to its end and
// hands over to the front program, which goes on to the select screen: the
// story with its three passages, zoom, wipe and flights (P), and the title
// animation alone (T).
#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {
namespace {

struct IntroCase {
    const char* route;
    double seconds;  // long enough for the whole route
};
std::ostream& operator<<(std::ostream& os, const IntroCase& c) { return os << "route " << c.route; }

class IntroRoutes : public E2eTest, public ::testing::WithParamInterface<IntroCase> {};

TEST_P(IntroRoutes, PlayToTheirEndAndHandOverToTheSelectScreen) {
    const IntroCase& c = GetParam();
    GameRun r;
    r.seconds = c.seconds;
    r.wav = true;
    r.shots = {3, 30, c.seconds - 1};
    r.env = {"QX_TRACE_EXEC=1"};
    r.run = {"prolog", "k", c.route};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const size_t intro = o.err.find(std::string("qx: exec prolog k ") + c.route);
    const size_t back = o.err.find("qx: exec QVX.EXE r r S");
    const size_t sel = o.err.find("qx: exec sel.p2 k a");
    ASSERT_NE(intro, std::string::npos) << o.err;
    ASSERT_NE(back, std::string::npos) << "the intro never handed over";
    ASSERT_NE(sel, std::string::npos) << "the front program did not go on to the select screen";
    EXPECT_LT(intro, back);
    EXPECT_LT(back, sel);

    const Shot a = shot(0), b = shot(1), end = shot(2);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    ASSERT_TRUE(end.ok());
    EXPECT_GT(a.distinct_colours(), 2u);
    EXPECT_GT(a.differing(b), 0u) << "the intro stands still";
    EXPECT_GT(end.differing(a), 0u);
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.0, c.seconds), 200) << "no music in the intro";
}

INSTANTIATE_TEST_SUITE_P(Routes, IntroRoutes, ::testing::Values(IntroCase{"P", 240}, IntroCase{"T", 60}),
                         [](const auto& info) { return std::string(info.param.route); });

}  // namespace
}  // namespace qxe2e
