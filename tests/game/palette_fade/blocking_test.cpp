// The blocking fade of every build: the levels decoded from the port trace
// against a model of the level rules, the loads and retrace waits, the
// music driver's velocity cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/palette/pal_fixture.h"

namespace paltest {
namespace {

struct Var {
    uint16_t word, off;
};

struct Blocking {
    const char* program;
    uint16_t seg, off;
    int step;           // 0: 64 levels back to back; else the paced build's step
    bool red_rule_all;  // stg1: green and blue follow the red rule
    Var pal, red, green, blue;
    Var velocity;         // word 0: untouched
    bool velocity_raise;  // the prolog's fade-out
};

const Blocking kBuilds[] = {
    {"stg1",
     0x0383,
     0x045F,
     0,
     true,
     {0x0D30, 0x2404},
     {0x0D32, 0x3C4C},
     {0x0D34, 0x28A1},
     {0x0D36, 0x289A},
     {},
     false},
    {"stg2",
     0x03BF,
     0x04CE,
     0,
     false,
     {0x0D8A, 0x243C},
     {0x0D8C, 0x3CE8},
     {0x0D8E, 0x293D},
     {0x0D90, 0x2936},
     {},
     false},
    {"stg3",
     0x03AC,
     0x04FE,
     0,
     false,
     {0x0D74, 0x243C},
     {0x0D76, 0x3C7A},
     {0x0D78, 0x28CF},
     {0x0D7A, 0x28C8},
     {},
     false},
    {"stg4",
     0x037D,
     0x0681,
     0,
     false,
     {0x0DFE, 0x243C},
     {0x0E00, 0x3BF6},
     {0x0E02, 0x284B},
     {0x0E04, 0x2844},
     {},
     false},
    {"stg5",
     0x0360,
     0x04E2,
     0,
     false,
     {0x0C38, 0x1414},
     {0x0C3A, 0x2BA0},
     {0x0C3C, 0x17F4},
     {0x0C3E, 0x17EE},
     {},
     false},
    {"menu", 0x028B, 0x00B4, 2, false, {0x0C4A, 0x0F80}, {}, {}, {}, {0x0C4C, 0x2444}, false},
    {"prolog", 0x045E, 0x00BC, 4, false, {0x13CC, 0x0FC0}, {}, {}, {}, {0x13CE, 0x2744}, true},
    {"sel", 0x0000, 0x0318, 4, false, {0x0A00, 0x0FCA}, {}, {}, {}, {}, false},
    {"epilog", 0x0359, 0x00BF, 2, false, {0x186E, 0x0F8A}, {}, {}, {}, {0x1870, 0x24BE}, false},
};

const Blocking& build(const std::string& program) {
    for (const Blocking& b : kBuilds) {
        if (program == b.program) return b;
    }
    return kBuilds[0];
}

// --- the model -------------------------------------------------------------------

std::vector<int> levels_of(const Blocking& b) {
    std::vector<int> out;
    if (b.step == 0) {
        for (int l = 0; l < 64; ++l) out.push_back(l);
    } else {
        for (int l = 0; l <= 64; l += b.step) out.push_back(std::min(l, 63));
    }
    return out;
}

// The component loaded at `level` for palette byte p of channel ch.
int model(const Blocking& b, bool out, int ch, bool flag, int p, int level) {
    if (!out) return std::min(level, p);
    const int c = 63 - level;
    if (b.step != 0) return std::min(c, p);
    if (ch == 0 || b.red_rule_all) {
        if (c <= p) return c;
        return flag ? p : 0;
    }
    return flag ? std::min(c, p) : 0;
}

// The listed bytes in entries 0..5, every channel; a pattern after them.
const int kBytes[] = {0, 2, 20, 40, 63, 70};
std::vector<uint8_t> fade_palette() {
    std::vector<uint8_t> p = pattern(17);
    for (int e = 0; e < 6; ++e) std::fill(p.begin() + 3 * e, p.begin() + 3 * e + 3, kBytes[e]);
    return p;
}

class BlockingTest : public PalTest {
protected:
    void setup(const Blocking& b, const bool flags[3]) {
        use(b.program);
        word(b.pal.word);
        buffer_ptr(b.pal.off);
        set_buffer(pal);
        if (b.step == 0) {
            const Var f[3] = {b.red, b.green, b.blue};
            for (int c = 0; c < 3; ++c) {
                word(f[c].word);
                far8(f[c].off, flags[c] ? 1 : 0);
            }
        }
        if (b.velocity.word) {
            word(b.velocity.word);
            watch_off = b.velocity.off;
        }
        if (b.velocity.word) far8(b.velocity.off, 100);
        far_before = peek_bytes(kFarSeg, 0, 0x10000);
    }
    // The far block as it was, but for the velocity cut's byte.
    void expect_far_block_kept(const Blocking& b) {
        std::vector<uint8_t> now = peek_bytes(kFarSeg, 0, 0x10000);
        if (b.velocity.word) now[b.velocity.off] = far_before[b.velocity.off];
        EXPECT_TRUE(now == far_before);
    }
    std::vector<uint8_t> far_before;
    void fade(const Blocking& b, uint16_t direction) { run(b.seg, b.off, {direction}); }

    // Every load against the model.
    void expect_model(const Blocking& b, bool out, const bool flags[3]) {
        const std::vector<int> levels = levels_of(b);
        const auto l = loads();
        ASSERT_EQ(l.size(), levels.size());
        for (size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i].first, 0);
            ASSERT_EQ(l[i].bytes.size(), 768u);
            for (int k = 0; k < 768; ++k) {
                ASSERT_EQ(l[i].bytes[k], model(b, out, k % 3, flags[k % 3], pal[k], levels[i]))
                    << "level " << levels[i] << " byte " << k;
            }
        }
    }

    // The one channel of the entry holding `byte`, level by level.
    std::vector<int> sequence(int byte, int ch) const {
        const int e = static_cast<int>(std::find(std::begin(kBytes), std::end(kBytes), byte) - std::begin(kBytes));
        std::vector<int> out;
        for (const DacLoad& l : loads()) out.push_back(l.bytes[3 * e + ch]);
        return out;
    }

    const std::vector<uint8_t> pal = fade_palette();
};

struct Case {
    const char* program;
    uint16_t direction;
    bool flags[3];
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.program << " " << c.direction << " flags " << c.flags[0] << c.flags[1] << c.flags[2];
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Blocking& b : kBuilds) {
        out.push_back({b.program, 0, {true, true, true}});
        out.push_back({b.program, 1, {true, true, true}});
        if (b.step == 0) {
            out.push_back({b.program, 1, {false, true, true}});
            out.push_back({b.program, 1, {true, false, true}});
            out.push_back({b.program, 1, {true, true, false}});
            out.push_back({b.program, 0, {false, false, false}});  // fading in reads no flag
        }
    }
    out.push_back({"stg2", 0x0100, {true, true, true}});
    out.push_back({"stg5", 0xFFFF, {true, false, true}});
    out.push_back({"menu", 0xFFFF, {true, true, true}});
    out.push_back({"sel", 0x0100, {true, true, true}});
    return out;
}

class BlockingCases : public BlockingTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BlockingCases, LoadsEveryLevelByTheRules) {
    const Case& c = GetParam();
    const Blocking& b = build(c.program);
    const bool out = c.direction != 0;
    setup(b, c.flags);
    r.SI = 0x1357;
    r.DI = 0x2468;
    fade(b, c.direction);
    expect_model(b, out, c.flags);
    EXPECT_EQ(buffer(), pal);
    EXPECT_EQ(r.SI, 0x1357);
    EXPECT_EQ(r.DI, 0x2468);

    // One runtime call, then a DAC load per level, each followed by one
    // retrace wait in the paced builds.
    const size_t n = levels_of(b).size();
    const auto own = own_calls();
    ASSERT_EQ(own.size(), 1 + n * (b.step ? 2 : 1));
    EXPECT_EQ(own[0].seg, program_named(b.program).crt_seg);
    for (size_t i = 0; i < n; ++i) {
        const FarCall& load = own[1 + i * (b.step ? 2 : 1)];
        EXPECT_NE(load.seg, program_named(b.program).crt_seg);
        if (b.step) {
            const FarCall& wait = own[2 + i * 2];
            EXPECT_EQ(wait.seg, program_named(b.program).wait_seg);
            EXPECT_EQ(wait.off, program_named(b.program).wait_off);
        }
    }
    EXPECT_EQ(waits, b.step ? static_cast<int>(n) : 0);

    // The music driver's velocity cut.
    expect_far_block_kept(b);
    if (!b.velocity.word) {
        EXPECT_TRUE(velocity_at_wait.empty());
    } else if (b.velocity_raise && out) {
        EXPECT_EQ(far8(b.velocity.off), 51);
        std::vector<uint8_t> want;
        for (int i = 1; i <= 17; ++i) want.push_back(static_cast<uint8_t>(3 * i));
        EXPECT_EQ(velocity_at_wait, want);
    } else {
        EXPECT_EQ(far8(b.velocity.off), 0);
        EXPECT_EQ(velocity_at_wait, std::vector<uint8_t>(n, 0));
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string s = std::string(c.program) + "_" + std::to_string(c.direction);
    if (c.flags[0] + c.flags[1] + c.flags[2] < 3) {
        s += "_flags";
        for (bool f : c.flags) s += f ? "1" : "0";
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(Builds, BlockingCases, ::testing::ValuesIn(cases()), case_name);

// --- the listed sequences ---------------------------------------------------------

std::vector<int> range(int from, int to) {  // from..to, either way
    std::vector<int> out;
    for (int v = from;; v += from <= to ? 1 : -1) {
        out.push_back(v);
        if (v == to) break;
    }
    return out;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<int> times(int v, int n) { return std::vector<int>(static_cast<size_t>(n), v); }

struct Sequence {
    const char* program;
    uint16_t direction;
    bool flags[3];
    int channel, byte;
    std::vector<int> want;
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.program << " dir " << s.direction << " channel " << s.channel << " byte " << s.byte;
}

class Sequences : public BlockingTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(Sequences, AsListed) {
    const Sequence& s = GetParam();
    setup(build(s.program), s.flags);
    fade(build(s.program), s.direction);
    EXPECT_EQ(sequence(s.byte, s.channel), s.want);
}

std::vector<int> even_to_62() {
    std::vector<int> v;
    for (int l = 0; l <= 62; l += 2) v.push_back(l);
    return v;
}

const Sequence kSequences[] = {
    {"stg2", 0, {true, true, true}, 0, 40, range(0, 40) + times(40, 23)},
    {"stg2", 1, {true, true, true}, 0, 40, times(40, 24) + range(39, 0)},
    {"stg2", 1, {false, true, true}, 0, 40, times(0, 23) + std::vector<int>{40} + range(39, 0)},
    {"stg2", 1, {true, false, true}, 1, 40, times(0, 64)},
    {"stg3", 1, {true, true, false}, 2, 40, times(0, 64)},
    {"stg4", 1, {true, false, true}, 1, 40, times(0, 64)},
    {"stg5", 1, {true, true, false}, 2, 40, times(0, 64)},
    {"stg1", 1, {true, false, true}, 1, 40, times(0, 23) + std::vector<int>{40} + range(39, 0)},
    {"stg1", 1, {true, true, false}, 2, 40, times(0, 23) + std::vector<int>{40} + range(39, 0)},
    {"stg2", 1, {false, true, true}, 1, 40, times(40, 24) + range(39, 0)},  // the others follow their own flags
    {"stg2", 0, {true, true, true}, 0, 70, range(0, 63)},
    {"stg2", 1, {true, true, true}, 0, 70, range(63, 0)},
    {"menu",
     0,
     {},
     0,
     40,
     [] {
         std::vector<int> v;
         for (int l : even_to_62()) v.push_back(std::min(l, 40));
         v.push_back(40);
         return v;
     }()},
    {"prolog",
     1,
     {},
     1,
     63,
     [] {
         std::vector<int> v;
         for (int l = 0; l <= 60; l += 4) v.push_back(63 - l);
         v.push_back(0);
         return v;
     }()},
    {"prolog", 0, {}, 2, 2, std::vector<int>{0} + times(2, 16)},
    {"sel",
     1,
     {},
     0,
     40,
     [] {
         std::vector<int> v;
         for (int l = 0; l <= 60; l += 4) v.push_back(std::min(63 - l, 40));
         v.push_back(0);
         return v;
     }()},
};

INSTANTIATE_TEST_SUITE_P(Listed, Sequences, ::testing::ValuesIn(kSequences));

// A prolog fade-in after a fade-out puts the velocity cut back to 0 first.
TEST_F(BlockingTest, APrologFadeInClearsTheRaisedVelocityCut) {
    const Blocking& b = build("prolog");
    const bool flags[3] = {true, true, true};
    setup(b, flags);
    fade(b, 1);
    EXPECT_EQ(far8(b.velocity.off), 51);
    velocity_at_wait.clear();
    fade(b, 0);
    EXPECT_EQ(velocity_at_wait, std::vector<uint8_t>(17, 0));
}

}  // namespace
}  // namespace paltest
