// The --keys and --shots scripts: parsing, reporting and firing order.
#include <gmock/gmock.h>

#include "tests/host/host_fixture.h"

namespace qxtest {
namespace {

struct Ev {
    uint64_t time;
    int32_t kind;
    int32_t key;
    std::string file;
    bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << ", " << e.kind << ", " << e.key << ", '" << e.file << "'}";
}

std::vector<Ev> events(const std::vector<ScriptEvent>& in) {
    std::vector<Ev> out;
    for (const ScriptEvent& e : in) out.push_back({e.time, e.kind, e.key, e.file});
    return out;
}

constexpr int32_t D = EV_KEY_DOWN, U = EV_KEY_UP, S = EV_SHOT;

struct ScriptCase {
    const char* keys;
    const char* shots;
    std::vector<Ev> expected;  // after sorting
    std::string err;
};

TEST(ScriptTest, KeyAndShotScriptsParseToSortedEvents) {
    const std::vector<ScriptCase> cases = {
        {"2:FIRE~0.5", nullptr, {{2000000, D, 7, ""}, {2500000, U, 7, ""}}, ""},
        {"1:ENTER", nullptr, {{1000000, D, 40, ""}, {1120000, U, 40, ""}}, ""},
        {"0.25:Z,0.5:0,1:9",
         nullptr,
         {{250000, D, 29, ""},
          {370000, U, 29, ""},
          {500000, D, 39, ""},
          {620000, U, 39, ""},
          {1000000, D, 38, ""},
          {1120000, U, 38, ""}},
         ""},
        {"SPACE,1:UP",
         nullptr,
         {{1000000, D, 82, ""}, {1120000, U, 82, ""}},
         "--keys: no time before 'SPACE' (T:KEY expected)\n"},
        {"1:x", nullptr, {}, "unknown key 'x'\n"},
        {"1:10", nullptr, {}, "unknown key '10'\n"},
        {"1:", nullptr, {}, "unknown key ''\n"},
        {"x:A,1:BOMB", nullptr, {{1000000, D, 6, ""}, {1120000, U, 6, ""}}, "bad time 'x' (seconds expected)\n"},
        {"-1:A,1:A~-2", nullptr, {}, "bad time '-1' (seconds expected)\nbad time '-2' (seconds expected)\n"},
        {nullptr, "5:a.ppm,0.5:b.ppm", {{500000, S, 0, "b.ppm"}, {5000000, S, 0, "a.ppm"}}, ""},
        {"1:A", "1:shot.ppm", {{1000000, D, 4, ""}, {1000000, S, 0, "shot.ppm"}, {1120000, U, 4, ""}}, ""},
    };
    for (const ScriptCase& c : cases) {
        testing::internal::CaptureStderr();
        script_load(c.keys, c.shots);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.keys;
        EXPECT_EQ(events(g_ev), c.expected) << (c.keys ? c.keys : c.shots);
        EXPECT_EQ(g_iev, 0u);
    }
}

TEST(ScriptTest, EventsAtTheSameTimeKeepScriptOrderAndAPressPrecedesItsRelease) {
    script_load("1:A~0,1:B~0,0.5:C~0.5,1:D", nullptr);
    EXPECT_EQ(events(g_ev), (std::vector<Ev>{{500000, D, 6, ""},
                                             {1000000, D, 4, ""},
                                             {1000000, U, 4, ""},
                                             {1000000, D, 5, ""},
                                             {1000000, U, 5, ""},
                                             {1000000, U, 6, ""},
                                             {1000000, D, 7, ""},
                                             {1120000, U, 7, ""}}));
}

TEST(ScriptTest, ReportsCountBadTokensAndNameTokensWithoutAColon) {
    std::vector<ScriptEvent> out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(script_add_keys(out, "1:A,junk,2:?,3:B~zz"), 3);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.size(), 2u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(script_add_shots(out, "nothing here"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--shots: no time before 'nothing here' (T:file.ppm expected)\n");
    EXPECT_EQ(out.size(), 2u);
}

// A token without a time is never passed over in silence: each is named
// with its option and the form expected, and the tokens around it are taken.
TEST(ScriptTest, ATokenWithoutATimeIsNamedAndTheRestTaken) {
    const std::vector<ScriptCase> cases = {
        {nullptr, "shot.ppm", {}, "--shots: no time before 'shot.ppm' (T:file.ppm expected)\n"},
        {nullptr,
         "1:first.ppm,second.ppm",
         {{1000000, S, 0, "first.ppm"}},
         "--shots: no time before 'second.ppm' (T:file.ppm expected)\n"},
        {nullptr, "1;third.ppm", {}, "--shots: no time before '1;third.ppm' (T:file.ppm expected)\n"},
        {"ESC", nullptr, {}, "--keys: no time before 'ESC' (T:KEY expected)\n"},
        {"0.5:FIRE,ESC",
         nullptr,
         {{500000, D, 7, ""}, {620000, U, 7, ""}},
         "--keys: no time before 'ESC' (T:KEY expected)\n"},
        // Empty tokens (a doubled or trailing comma) hold nothing to drop.
        {"1:A,,", nullptr, {{1000000, D, 4, ""}, {1120000, U, 4, ""}}, ""},
    };
    for (const ScriptCase& c : cases) {
        testing::internal::CaptureStderr();
        script_load(c.keys, c.shots);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << (c.keys ? c.keys : c.shots);
        EXPECT_EQ(events(g_ev), c.expected) << (c.keys ? c.keys : c.shots);
    }
}

TEST(ScriptTest, AScreenshotNameOver199CharactersIsRefusedNotCut) {
    const std::string fits(199, 'n'), too_long(200, 'l');
    std::vector<ScriptEvent> out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(script_add_shots(out, ("1:" + fits + ",2:" + too_long + ",3:" + std::string(250, 'x')).c_str()), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::string(out[0].file), fits);
    EXPECT_EQ(err, "screenshot name longer than 199 characters: " + too_long + "\n" +
                       "screenshot name longer than 199 characters: " + std::string(250, 'x') + "\n");
}

// A shot without a file name is refused when the script is read, naming
// the option and what is missing, rather than failing later as a file
// named "".
TEST(ScriptTest, AScreenshotWithoutAFileNameIsRefusedNamingTheOption) {
    std::vector<ScriptEvent> out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(script_add_shots(out, "1:,2:b.ppm,3:"), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].file, "b.ppm");
    EXPECT_EQ(err,
              "--shots: no file name after '1:' (T:file.ppm expected)\n"
              "--shots: no file name after '3:' (T:file.ppm expected)\n");
}

// A script of any length the command line can carry (an argument is at most
// 128 KiB) is read whole: every event of it is taken, and the token that
// stands across the 65,536th character is taken as written, never cut there.
TEST(ScriptTest, ALongScriptIsReadWhole) {
    std::string shots;
    size_t count = 0;
    for (; shots.size() < 65000; ++count) shots += std::to_string(count) + ":shot_" + std::to_string(count) + ".ppm,";
    shots.append(65528 - shots.size(), ',');  // tokens without a colon: skipped
    shots += "0.5:important_picture.ppm";
    std::string keys;
    size_t presses = 0;
    for (; keys.size() < 65000; ++presses) keys += "1:A~0,";
    keys.append(65533 - keys.size(), ',');
    keys += "2:ESCAPE_IS_NO_KEY,3:ENTER";
    ASSERT_LT(keys.size(), 131072u);

    std::vector<ScriptEvent> out;
    EXPECT_EQ(script_add_shots(out, shots.c_str()), 0);
    ASSERT_EQ(out.size(), count + 1);
    EXPECT_STREQ(out[count - 1].file, ("shot_" + std::to_string(count - 1) + ".ppm").c_str());
    EXPECT_EQ(out.back().time, 500000u);
    EXPECT_STREQ(out.back().file, "important_picture.ppm");

    out.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(script_add_keys(out, keys.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown key 'ESCAPE_IS_NO_KEY'\n");
    ASSERT_EQ(out.size(), 2 * presses + 2);
    EXPECT_EQ(events({out.end() - 2, out.end()}), (std::vector<Ev>{{3000000, D, 40, ""}, {3120000, U, 40, ""}}));
}

// In a run with an end, a press or a shot timed after it is named with the
// token and the end, and skipped; one timed at the end (in the same whole
// microseconds the run's end is counted in) is kept, and so is a press
// whose release would come after it.
TEST(ScriptTest, AnEventAfterTheRunsEndIsNamedAndSkipped) {
    const struct {
        const char* keys;
        const char* shots;
        double seconds;
        std::vector<Ev> expected;
        std::string err;
    } cases[] = {
        {"1:A", nullptr, 0.5, {}, "--keys: 1:A is after the run's end (0.5 s)\n"},
        {nullptr, "12:a.ppm", 10, {}, "--shots: 12:a.ppm is after the run's end (10 s)\n"},
        {nullptr,
         "10.000001:a.ppm,10:b.ppm",
         10,
         {{10000000, S, 0, "b.ppm"}},
         "--shots: 10.000001:a.ppm is after the run's end (10 s)\n"},
        {nullptr, "0.3:a.ppm", 0.3, {{300000, S, 0, "a.ppm"}}, ""},
        {"0.5:A~2", nullptr, 1, {{500000, D, 4, ""}, {2500000, U, 4, ""}}, ""},
        {"2:FIRE~0.5,0.25:x",
         nullptr,
         1.25,
         {},
         "--keys: 2:FIRE~0.5 is after the run's end (1.25 s)\nunknown key 'x'\n"},
        {"3:ESC", "4:c.ppm", 0, {{3000000, D, 41, ""}, {3120000, U, 41, ""}, {4000000, S, 0, "c.ppm"}}, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        script_load(c.keys, c.shots, c.seconds);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << (c.keys ? c.keys : c.shots);
        EXPECT_EQ(events(g_ev), c.expected) << (c.keys ? c.keys : c.shots);
    }
}

TEST(ScriptTest, NameTable) {
    const std::vector<std::pair<const char*, int32_t>> names = {
        {"ENTER", 40}, {"SPACE", 44}, {"ESC", 41},    {"UP", 82},  {"DOWN", 81},  {"LEFT", 80}, {"RIGHT", 79},
        {"CTRL", 224}, {"ALT", 226},  {"SHIFT", 225}, {"FIRE", 7}, {"BOMB", 6},   {"A", 4},     {"Z", 29},
        {"1", 30},     {"9", 38},     {"0", 39},      {"a", -1},   {"enter", -1}, {"F1", 58},   {"F9", 66},
        {"F10", 67},   {"F11", -1},   {"F0", -1},     {"F", 9},    {"F1X", -1},   {"f1", -1},
    };
    for (const auto& [name, sc] : names) EXPECT_EQ(name_to_sdl(name), sc) << name;
}

class ScriptRunTest : public HostTest {};

TEST_F(ScriptRunTest, AKeyPressedAndReleasedAtOneTimeReachesTheGameInOrder) {
    opt.keys = "0.1:A~0";
    start();
    g_io.pic_mask = 0x02;
    poll_until(100000);
    poll(&r, 0);
    std::vector<uint8_t> q;
    for (int i = g_kq_r; i != g_kq_w; i = (i + 1) % kKeyQueueSize) q.push_back(g_kq[i]);
    EXPECT_EQ(q, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_EQ(g_iev, 2u);
}

}  // namespace
}  // namespace qxtest
