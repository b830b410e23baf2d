// Creative Voice decoding, from game memory and from host buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/voice.h"
#include "tests/host_audio/audio_test_util.h"
#include "tests/support/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Block builders.
// Made to its size first: GCC 12 at -O3 takes an insert that grows a
// vector of four for a copy past its end (a false -Warray-bounds).
Bytes block(uint8_t type, const Bytes& body) {
    const auto n = body.size();
    Bytes b(4 + n);
    b[0] = type;
    b[1] = static_cast<uint8_t>(n);
    b[2] = static_cast<uint8_t>(n >> 8);
    b[3] = static_cast<uint8_t>(n >> 16);
    std::copy(body.begin(), body.end(), b.begin() + 4);
    return b;
}
Bytes sound(uint8_t tc, const Bytes& samples, uint8_t codec = 0) {
    Bytes body{tc, codec};
    body.insert(body.end(), samples.begin(), samples.end());
    return block(1, body);
}
Bytes silence(uint16_t count, uint8_t tc) {
    return block(3, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), tc});
}
Bytes repeat(uint16_t count) { return block(6, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)}); }
Bytes repeat_end() { return block(7, {}); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
const Bytes kEnd{0};

Bytes with_header(const Bytes& blocks, uint16_t data_offset = 26) {
    Bytes h = qxaudio::voc_header(data_offset);
    h.resize(data_offset, 0xEE);
    h.insert(h.end(), blocks.begin(), blocks.end());
    return h;
}

struct Decoded {
    Bytes pcm;
    int32_t rate = -1;
    bool null_buffer = false;
};

Decoded decode_host(const Bytes& file) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    Decoded d;
    const uint32_t n = voc_decode_host(file.data(), file.size(), &out, &d.rate);
    d.null_buffer = out == nullptr;
    if (out) d.pcm.assign(out, out + n);
    std::free(out);
    return d;
}

class VocDecode : public qxtest::MachineTest {
protected:
    static constexpr uint16_t kSeg = 0x3000;
    Decoded decode_memory(const Bytes& blocks, uint16_t seg = kSeg, uint16_t off = 0) {
        // Straight into ram: these tests place blocks in the ROM area too.
        for (size_t i = 0; i < blocks.size(); ++i) ram[lin(seg, off) + i] = blocks[i];
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        Decoded d;
        const uint32_t n = voc_decode(seg, off, &out, &d.rate);
        d.null_buffer = out == nullptr;
        if (out) d.pcm.assign(out, out + n);
        std::free(out);
        return d;
    }
};

Bytes fill(size_t n, uint8_t v) { return Bytes(n, v); }

struct BlockCase {
    const char* what;
    Bytes blocks;
    Bytes pcm;
    int32_t rate;
};

std::vector<BlockCase> block_cases() {
    return {
        {"one sound block at A5h", cat({sound(0xA5, {1, 2, 3}), kEnd}), {1, 2, 3}, 10989},
        {"terminator first", kEnd, {}, 8000},
        {"length-1 sound block adds nothing", cat({block(1, {0xA5}), sound(0x9C, {7}), kEnd}), {7}, 10989},
        {"continuation", cat({sound(0x9C, {1}), block(2, {2, 3}), kEnd}), {1, 2, 3}, 10000},
        {"continuation alone: default rate", cat({block(2, {9, 9}), kEnd}), {9, 9}, 8000},
        {"silence of count 99", cat({silence(99, 0x9C), kEnd}), fill(100, 0x80), 10000},
        {"later time constants are ignored",
         cat({sound(0x9C, {1}), sound(0xA5, {2}), silence(0, 0x00), kEnd}),
         {1, 2, 0x80},
         10000},
        {"other codecs add nothing but set the rate",
         cat({sound(0xA5, {5, 5}, 1), sound(0x9C, {6}), kEnd}),
         {6},
         10989},
        {"repeat 2 plays three times",
         cat({repeat(2), block(2, {4, 5}), repeat_end(), block(2, {6}), kEnd}),
         {4, 5, 4, 5, 4, 5, 6},
         8000},
        {"repeat FFFFh plays once", cat({repeat(0xFFFF), block(2, {4}), repeat_end(), kEnd}), {4}, 8000},
        {"repeat 0 plays once", cat({repeat(0), block(2, {4}), repeat_end(), kEnd}), {4}, 8000},
        {"unknown and marker blocks are skipped",
         cat({block(4, {1, 2}), block(5, {'h', 'i', 0}), block(8, {1, 2, 3, 4}), block(9, {1}), block(2, {3}), kEnd}),
         {3},
         8000},
        {"tc FFh", cat({sound(0xFF, {1}), kEnd}), {1}, 1000000},
    };
}

TEST_F(VocDecode, BlocksFromAHostBufferAndFromGameMemory) {
    for (const auto& c : block_cases()) {
        const Decoded h = decode_host(c.blocks);
        EXPECT_EQ(h.pcm, c.pcm) << "host: " << c.what;
        EXPECT_EQ(h.rate, c.rate) << "host: " << c.what;
        EXPECT_EQ(h.null_buffer, c.pcm.empty()) << "host: " << c.what;
        const Decoded m = decode_memory(c.blocks);
        EXPECT_EQ(m.pcm, c.pcm) << "memory: " << c.what;
        EXPECT_EQ(m.rate, c.rate) << "memory: " << c.what;
        EXPECT_EQ(decode_host(with_header(c.blocks)).pcm, c.pcm) << "with header: " << c.what;
    }
}

TEST_F(VocDecode, HeaderDataOffsetIsFollowed) {
    EXPECT_EQ(decode_host(with_header(cat({block(2, {1, 2}), kEnd}), 40)).pcm, (Bytes{1, 2}));
    // Past the buffer: nothing.
    Bytes f = with_header(kEnd);
    f[0x14] = 0xFF;
    const Decoded d = decode_host(f);
    EXPECT_TRUE(d.null_buffer);
    EXPECT_EQ(d.rate, 8000);
}

TEST_F(VocDecode, CutShortFilesPlayWhatIsThere) {
    const Bytes whole = cat({sound(0xA5, {1, 2, 3, 4, 5, 6}), kEnd});
    struct Case {
        size_t keep;
        Bytes pcm;
    };
    const Case cases[] = {
        {whole.size() - 1, {1, 2, 3, 4, 5, 6}},  // terminator missing
        {9, {1, 2, 3}},                          // inside the samples
        {6, {}},                                 // right after the fixed fields
        {5, {}},                                 // inside the fixed fields
        {3, {}},                                 // inside the block header
        {0, {}},
    };
    for (const auto& c : cases) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(c.keep));
        EXPECT_EQ(decode_host(with_header(cut)).pcm, c.pcm) << c.keep;
        EXPECT_EQ(decode_host(cut).pcm, c.pcm) << c.keep;
    }
    // A silence block cut inside its count: nothing read past the end.
    const Bytes s = silence(5, 0x9C);
    EXPECT_TRUE(decode_host(Bytes(s.begin(), s.begin() + 6)).pcm.empty());
}

TEST_F(VocDecode, MemoryLimits) {
    // An address past 1 MB is refused with a message.
    testing::internal::CaptureStderr();
    const Decoded far = decode_memory({}, 0xFFFF, 0x0010);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "voc_decode: invalid addr FFFF:0010 (lin 100000 >= MEM_SIZE)\n");
    EXPECT_TRUE(far.null_buffer);
    EXPECT_EQ(far.rate, 8000);

    // A block that would run past 1 MB ends the decoding before it.
    const Bytes runs_past = cat({block(2, {1, 2}), block(2, fill(100, 3))});
    EXPECT_EQ(decode_memory(runs_past, 0xF000, 0xFFA0).pcm, (Bytes{1, 2}));
    const Bytes ends_at_1mb = cat({block(2, {1, 2}), block(2, fill(86, 3))});
    EXPECT_EQ(decode_memory(ends_at_1mb, 0xF000, 0xFFA0).pcm.size(), 88u);

    // An endless loop stops after 4096 blocks (the repeat block counted once).
    const Decoded loop = decode_memory(cat({repeat(0xFFFE), block(2, {7}), repeat_end(), kEnd}));
    EXPECT_EQ(loop.pcm.size(), (4096u - 1) / 2 + 1);
}

TEST_F(VocDecode, HostBlockLimit) {
    const Decoded loop = decode_host(cat({repeat(0xFFFE), block(2, {7}), repeat_end(), kEnd}));
    EXPECT_EQ(loop.pcm.size(), 65536u / 2);  // the block limit comes before 65535 passes
}

TEST_F(VocDecode, CraftedHugeClipsAreCutAtTheCapWithOneMessage) {
    // Each pass adds 65536 silent samples; thousands of passes would make
    // gigabytes.
    const Bytes crafted = cat({repeat(0xFFFE), silence(0xFFFF, 0x9C), repeat_end(), kEnd});
    for (bool memory : {false, true}) {
        testing::internal::CaptureStderr();
        const Decoded d = memory ? decode_memory(crafted) : decode_host(crafted);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.pcm.size(), kVoiceClipMax) << memory;
        EXPECT_EQ(d.rate, 10000) << memory;
        EXPECT_EQ(err, "voc_decode: voice clip longer than 16777216 bytes, cut\n") << memory;
    }
    // A block length far beyond the buffer is clipped to the buffer.
    Bytes lying = block(2, {1, 2, 3});
    lying[3] = 0xFF;
    EXPECT_EQ(decode_host(lying).pcm, (Bytes{1, 2, 3}));
}

// --- against sox ------------------------------------------------------------------

TEST(VocSox, DecodesWhatSoxWrites) {
    if (!qxaudio::have_sox()) GTEST_SKIP() << "sox is not installed";
    qxaudio::TempDir dir;
    const std::string voc = dir.at("t.voc"), raw = dir.at("t.raw");
    ASSERT_TRUE(qxaudio::sox("-n -r 11025 -b 8 -e unsigned-integer -c 1 " + voc + " synth 0.2 sine 440"));
    ASSERT_TRUE(qxaudio::sox(voc + " -t raw -b 8 -e unsigned-integer -c 1 " + raw));
    const Bytes file = qxaudio::read_file(voc), want = qxaudio::read_file(raw);
    ASSERT_GT(want.size(), 2000u);
    const Decoded d = decode_host(file);
    EXPECT_EQ(d.pcm, want);
    EXPECT_EQ(d.rate, 1000000 / (256 - file[0x1E]));
    EXPECT_NEAR(d.rate, 11025, 50);
}

}  // namespace
