// The size check of pictures, frames and pattern images, end to end: stage
// 1 with one word of its pattern bank changed (entry 38's height to 8000h)
// names the entry once and plays on without drawing it; with the check
// turned off (QX_SIZE_CHECK=0) nothing is said and the entry is drawn as
// its directory gives it. On good data the check changes nothing: the
// screenshots and the WAV are the same with it on and off.
#include <fstream>
#include <string>

#include "tests/e2e/e2e_fixture.h"

namespace qxe2e {
namespace {

constexpr const char* kNamed =
    "qx: ST1.PAT: pattern image 38 is 56 x 32768 pixels, more than the 65535 bytes a block can hold; it is not "
    "drawn\n";

// Entry i of the 75-entry directory at the end of a pattern bank: its width
// and height words.
void set_pattern_size(const std::string& path, int i, uint16_t w, uint16_t h) {
    std::string bank = slurp(path);
    ASSERT_GE(bank.size(), 450u);
    const size_t at = bank.size() - 450 + 6 * static_cast<size_t>(i);
    for (const auto& [off, v] : {std::pair<size_t, uint16_t>{0, w}, {2, h}}) {
        bank[at + off] = static_cast<char>(v & 0xFF);
        bank[at + off + 1] = static_cast<char>(v >> 8);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bank;
}

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

TEST_F(E2eTest, APatternImageOfImpossibleSizeIsNamedAndNotDrawnUnlessTheCheckIsOff) {
    GameRun r;
    r.seconds = 2;
    r.shots = {0.5, 1.5};
    r.wav = true;
    r.run = {"stg1", "k"};

    // Good data: the same run with the check on and off.
    Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string wav = slurp(wav_path());
    const std::string shots[2] = {slurp(shot_path(0)), slurp(shot_path(1))};
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(shots[1].empty());
    r.env = {"QX_SIZE_CHECK=0"};
    o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_TRUE(slurp(wav_path()) == wav) << "the WAV with the check off";
    EXPECT_TRUE(slurp(shot_path(0)) == shots[0]) << "the first screenshot with the check off";
    EXPECT_TRUE(slurp(shot_path(1)) == shots[1]) << "the second screenshot with the check off";

    // Entry 38 too tall for any block: named once, not drawn.
    set_pattern_size(game.at("ST1.PAT"), 38, 56, 0x8000);
    r.env = {};
    o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(count_of(o.err, kNamed), 1u) << o.err;
    const std::string refused = slurp(shot_path(1));

    // The check off: drawn as the directory says.
    r.env = {"QX_SIZE_CHECK=0"};
    o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.err.find("pattern image 38"), std::string::npos) << o.err;
    EXPECT_FALSE(slurp(shot_path(1)) == refused) << "the entry drawn with the check off";
}

}  // namespace
}  // namespace qxe2e
