// The run-length decoder on a plain copy (stg1, length in SI) and on the
// ending's (length in a frame word): the units, the cut at the count, the
// wrapping offsets, one runtime call per unit, a random round trip, and a
// stream of empty units that would never end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/resources/resources.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"

namespace restest {
namespace {

using qxtest::PrintTo;

inline constexpr uint16_t kSrcSeg = 0x4000;
inline constexpr uint16_t kDstSeg = 0x5000;

struct RleCopy {
    const char* program;
    uint16_t seg, entry;
    uint16_t fmemset, fmemmove, ret_fill, ret_literal;
    uint32_t site_high, site_low;
};

const RleCopy kPlain{"stg1", 0x0B78, 0x0F87, 0x2554, 0x242C, 0x0FF6, 0x1016, 0xC7A9, 0xC7B7};
const RleCopy kEnding{"epilog", 0x06A8, 0x0AB1, 0x211E, 0x1FF6, 0x0B25, 0x0B47, 0x75DC, 0x75EA};

// The encoding, written from the format: fills for runs of 3 or more, the
// rest as literals, no unit above 127 bytes.
std::string encode(const std::string& data) {
    std::string out;
    size_t i = 0;
    std::string lit;
    const auto flush = [&]() {
        if (lit.empty()) return;
        out += static_cast<char>(lit.size());
        out += lit;
        lit.clear();
    };
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 127) ++run;
        if (run >= 3) {
            flush();
            out += static_cast<char>(0x80 | run);
            out += data[i];
            i += run;
        } else {
            lit += data[i++];
            if (lit.size() == 127) flush();
        }
    }
    flush();
    return out;
}

class Rle : public ResTest, public ::testing::WithParamInterface<RleCopy> {
protected:
    void SetUp() override {
        ResTest::SetUp();
        use_program(GetParam().program);
        fill(kDstSeg, 0, 0x10000, 0xAA);
    }
    // Decodes `stream` placed at kSrcSeg:src into kDstSeg:dst.
    void decode(const std::string& stream, uint32_t count, uint16_t src = 0x0100, uint16_t dst = 0x0200) {
        for (size_t i = 0; i < stream.size(); ++i) {
            poke8(kSrcSeg, static_cast<uint16_t>(src + i), static_cast<uint8_t>(stream[i]));
        }
        const RleCopy& k = GetParam();
        run(k.seg, k.entry,
            {src, kSrcSeg, dst, kDstSeg, static_cast<uint16_t>(count), static_cast<uint16_t>(count >> 16)});
    }
    std::string out(uint16_t dst, size_t n) const {
        const auto b = peek_bytes(kDstSeg, dst, n);
        return std::string(b.begin(), b.end());
    }
    // The runtime calls: 'S' a fill, 'M' a move, with the unit's length.
    std::vector<std::pair<char, uint16_t>> units() const {
        const RleCopy& k = GetParam();
        std::vector<std::pair<char, uint16_t>> v;
        for (const Call& c : calls) {
            EXPECT_EQ(c.seg, crt_seg());
            if (c.off == k.fmemset) {
                EXPECT_EQ(c.ret, k.ret_fill);
                v.emplace_back('S', c.args[3]);
            } else if (c.off == k.fmemmove) {
                EXPECT_EQ(c.ret, k.ret_literal);
                v.emplace_back('M', c.args[4]);
            } else {
                ADD_FAILURE() << "call of " << c.off;
            }
        }
        return v;
    }
};

using Units = std::vector<std::pair<char, uint16_t>>;

struct Example {
    const char* name;
    std::string stream;
    uint32_t count;
    std::string want;  // the destination from its first byte, one byte past the output
    Units units;
};

const Example kExamples[] = {
    {"FillThenLiteral",
     bytes({0x83, 0x05, 0x02, 0x0A, 0x0B}),
     5,
     bytes({5, 5, 5, 0x0A, 0x0B, 0xAA}),
     {{'S', 3}, {'M', 2}}},
    {"CutLiteral", bytes({0x83, 0x05, 0x02, 0x0A, 0x0B}), 4, bytes({5, 5, 5, 0x0A, 0xAA}), {{'S', 3}, {'M', 1}}},
    {"CutFill", bytes({0x85, 0x07, 0x99}), 3, bytes({7, 7, 7, 0xAA}), {{'S', 3}}},
    {"EmptyLiteral", bytes({0x00, 0x82, 0x06}), 2, bytes({6, 6, 0xAA}), {{'M', 0}, {'S', 2}}},
    {"EmptyFill", bytes({0x80, 0x55, 0x82, 0x06}), 2, bytes({6, 6, 0xAA}), {{'S', 0}, {'S', 2}}},
    {"CountZero", bytes({0x83, 0x05}), 0, bytes({0xAA}), {{'S', 0}}},
    {"CountZeroLiteral", bytes({0x03, 1, 2, 3}), 0, bytes({0xAA}), {{'M', 0}}},
    {"LongestFill", bytes({0xFF, 0x42}), 127, std::string(127, '\x42') + "\xAA", {{'S', 127}}},
    {"UnitsAfterTheCountAreNotRead", bytes({0x82, 0x01, 0x82, 0x02}), 2, bytes({1, 1, 0xAA}), {{'S', 2}}},
};

TEST_P(Rle, DecodesTheExamples) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.name);
        fill(kDstSeg, 0, 0x10000, 0xAA);
        decode(e.stream, e.count);
        EXPECT_EQ(out(0x0200, e.want.size()), e.want);
        EXPECT_EQ(units(), e.units);
    }
}

TEST_P(Rle, TheLongestLiteralIs127Bytes) {
    std::string lit(127, '\0');
    for (size_t i = 0; i < lit.size(); ++i) lit[i] = static_cast<char>(i + 1);
    decode("\x7F" + lit + "\x81\x09", 128);
    EXPECT_EQ(out(0x0200, 129), lit + "\x09\xAA");
    EXPECT_EQ(units(), (Units{{'M', 127}, {'S', 1}}));
}

TEST_P(Rle, RegistersOnReturn) {
    r.SI = 0x1234;
    r.DI = 0x5678;
    r.BP = 0x9ABC;
    r.CX = 0x4321;
    decode(bytes({0x02, 0x0A, 0x0B, 0x84, 0x07}), 6);
    EXPECT_EQ(r.AX, 4);        // the last unit's bytes
    EXPECT_EQ(r.DX, kDstSeg);  // from the block fill
    EXPECT_EQ(r.ES, kSrcSeg);
    EXPECT_EQ(r.BX, 0x0104);  // the value byte of the last fill
    EXPECT_EQ(r.SI, 0x1234);
    EXPECT_EQ(r.DI, 0x5678);
    EXPECT_EQ(r.BP, 0x9ABC);
    EXPECT_EQ(r.CX, 0x4321);
}

TEST_P(Rle, OffsetsWrapInTheirSegments) {
    // The stream starts two bytes before the end of its segment; the output
    // too.
    const uint8_t next_segment = peek8(kDstSeg + 0x1000, 0x0000);
    decode(bytes({0x83, 0x05, 0x02, 0x0A, 0x0B}), 5, 0xFFFE, 0xFFFE);
    EXPECT_EQ(peek8(kDstSeg, 0xFFFE), 5);
    EXPECT_EQ(peek8(kDstSeg, 0xFFFF), 5);
    EXPECT_EQ(out(0x0000, 4), bytes({5, 0x0A, 0x0B, 0xAA}));
    EXPECT_EQ(peek8(kDstSeg + 0x1000, 0x0000), next_segment);  // nothing in the next segment
}

TEST_P(Rle, RandomRoundTrip) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const size_t n = 1 + rng() % 3000;
        std::string data(n, '\0');
        for (size_t i = 0; i < n;) {  // runs and noise
            const size_t len = 1 + rng() % 200;
            const bool run = rng() % 2;
            const char v = static_cast<char>(rng());
            for (size_t j = 0; j < len && i < n; ++j, ++i) data[i] = run ? v : static_cast<char>(rng());
        }
        fill(kDstSeg, 0, 0x10000, 0xAA);
        const std::string packed = encode(data);
        decode(packed, static_cast<uint32_t>(n), 0x0010, 0x0300);
        ASSERT_EQ(out(0x0300, n), data) << "round " << round;
        ASSERT_EQ(peek8(kDstSeg, static_cast<uint16_t>(0x0300 + n)), 0xAA);
    }
}

TEST_P(Rle, PollsAtTheBranchOfTheCountsHighWord) {
    // 0x10080 bytes of fills: one back edge with the high word still 1, the
    // rest with it 0.
    std::string stream;
    for (int i = 0; i < 600; ++i) stream += "\xFF\x01";
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    decode(stream, 0x10080, 0x0000, 0x0000);
    const RleCopy& k = GetParam();
    ASSERT_GE(poll.loop_ids.size(), 2u);
    EXPECT_EQ(poll.loop_ids[0], k.site_high);
    EXPECT_EQ(poll.loop_ids[1], k.site_low);
    EXPECT_EQ(poll.loop_ids.size(), 0x10080u / 127);  // one per unit but the last
}

// A stream of nothing but empty units: the source comes round after 65,536
// of them; the decoder gives up there with one line.
TEST_P(Rle, ASegmentOfEmptyUnitsEnds) {
    fill(kSrcSeg, 0, 0x10000, 0x00);
    rt_call_log = nullptr;  // 65,536 calls
    testing::internal::CaptureStderr();
    decode("", 10, 0x0000, 0x0000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out(0x0000, 16), std::string(16, '\xAA'));
    EXPECT_EQ(err, "qx: run-length data at 4000:0000 has only empty units; decoding stopped\n");
}

// A stream that comes back to real units before the limit decodes as before.
TEST_P(Rle, EmptyUnitsBeforeRealOnesAreOnlySkipped) {
    fill(kSrcSeg, 0, 0x10000, 0x00);
    poke8(kSrcSeg, 0xFFF0, 0x83);
    poke8(kSrcSeg, 0xFFF1, 0x09);
    rt_call_log = nullptr;
    decode("", 3, 0x0000, 0x0000);
    EXPECT_EQ(out(0x0000, 4), bytes({9, 9, 9, 0xAA}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnding, Rle, ::testing::Values(kPlain, kEnding),
                         [](const auto& info) { return std::string(info.param.program); });

// The ending's copy keeps the unit's length in its frame word, not in SI:
// a runtime call sees SI as the caller left it.
TEST_F(ResTest, TheEndingKeepsTheLengthInItsFrame) {
    for (const RleCopy& k : {kPlain, kEnding}) {
        SCOPED_TRACE(k.program);
        use_program(k.program);
        poke8(kSrcSeg, 0, 0x85);
        poke8(kSrcSeg, 1, 0x01);
        r.SI = 0x7777;
        run(k.seg, k.entry, {0, kSrcSeg, 0, kDstSeg, 5, 0});
        ASSERT_EQ(calls.size(), 1u);
        if (std::string(k.program) == "epilog") {
            EXPECT_EQ(calls[0].si, 0x7777);
            EXPECT_EQ(calls[0].frame_word, 5);
        } else {
            EXPECT_EQ(calls[0].si, 5);
        }
        EXPECT_EQ(r.SI, 0x7777);
    }
}

// The loaders' bound: what the packed bytes that were read give, so that the
// decode reads nothing past them; a message names the file and record when
// that is less than the count.
struct Within {
    const char* name;
    std::string packed;  // the bytes read; what follows them in memory is 81h 41h ...
    uint32_t count, within;
};
const Within kWithin[] = {
    {"Whole", bytes({0x83, 0x05, 0x02, 0x0A, 0x0B}), 5, 5},
    {"MoreThanAsked", bytes({0x83, 0x05, 0x02, 0x0A, 0x0B}), 4, 4},
    {"FillWithoutItsValueByte", bytes({0x83, 0x05, 0x84}), 7, 3},
    {"LiteralCutByTheEnd", bytes({0x83, 0x05, 0x04, 0x0A, 0x0B}), 7, 5},
    {"OneControlByteOfAFill", bytes({0x81}), 64000, 0},
    {"EmptyUnitsOnly", std::string(100, '\0'), 64000, 0},
    {"CountZero", bytes({0x83}), 0, 0},
};

TEST_F(ResTest, TheDecodeOfAPackedRecordStopsWhereItsBytesEnd) {
    for (const Within& c : kWithin) {
        SCOPED_TRACE(c.name);
        fill(kSrcSeg, 0xFFF0, 0x10, 0x00);
        for (uint16_t i = 0; i < 64; i += 2) {
            poke8(kSrcSeg, static_cast<uint16_t>(0xFFF0 + c.packed.size() + i), 0x81);
            poke8(kSrcSeg, static_cast<uint16_t>(0xFFF0 + c.packed.size() + i + 1), 0x41);
        }
        for (size_t i = 0; i < c.packed.size(); ++i) {
            poke8(kSrcSeg, static_cast<uint16_t>(0xFFF0 + i), static_cast<uint8_t>(c.packed[i]));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(res_rle_count_within(FarPtr{0xFFF0, kSrcSeg}, static_cast<uint16_t>(c.packed.size()), c.count,
                                       "ST4.GFX", "picture 1"),
                  c.within);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.within == c.count) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, "qx: ST4.GFX: picture 1: its " + std::to_string(c.packed.size()) +
                               " packed bytes give only " + std::to_string(c.within) + " of its " +
                               std::to_string(c.count) + " bytes; the rest is not filled\n");
        }
    }
}

}  // namespace
}  // namespace restest
