// Loading a song from the device's music file into the song buffer, on
// synthetic music files in a temporary game folder.
#include <algorithm>

#include "dos/crt_shims.h"
#include "game/music_control/music_file.h"
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

// A song image of n bytes for slot k: "MThd" and a pattern of the slot.
std::vector<uint8_t> song_of(int k, uint16_t n) {
    std::vector<uint8_t> b(n);
    for (uint16_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(k * 31 + i * 7);
    const char* id = "MThd";
    for (uint16_t i = 0; i < n && i < 4; ++i) b[i] = static_cast<uint8_t>(id[i]);
    return b;
}

// A music file: the 22 sizes, then every slot scrambled with the key.
std::string music_file(const std::vector<uint16_t>& sizes, uint8_t key, size_t cut_to = SIZE_MAX) {
    std::string f;
    for (int k = 0; k < kMusicSlots; ++k) {
        const uint16_t n = k < static_cast<int>(sizes.size()) ? sizes[k] : 0;
        f += static_cast<char>(n & 0xFF);
        f += static_cast<char>(n >> 8);
    }
    for (int k = 0; k < static_cast<int>(sizes.size()); ++k) {
        for (uint8_t b : song_of(k, sizes[k])) f += static_cast<char>(b ^ key);
    }
    return f.substr(0, std::min(cut_to, f.size()));
}

const std::vector<uint16_t> kSizes = {40, 12, 0, 64, 9, 30, 5, 77, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 50};

class Load : public MusicTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<std::string> opened;
    std::vector<std::vector<uint16_t>> seeks;
    uint16_t buffer_seg = 0;

    void SetUp() override {
        MusicTest::SetUp();
        const MusControlCopy& k = control_of(GetParam());
        // The real shims, watched.
        spies.at(k.crt.seg, k.crt.fopen, [this](CpuRegs* rr) {
            opened.push_back(read_name(rr));
            s_fopen(rr);
            rr->SP = static_cast<uint16_t>(rr->SP - 4);
        });
        spies.at(k.crt.seg, k.crt.fseek, [this](CpuRegs* rr) {
            seeks.push_back({rd16(rr->SS, static_cast<uint16_t>(rr->SP + 8)),
                             rd16(rr->SS, static_cast<uint16_t>(rr->SP + 10)),
                             rd16(rr->SS, static_cast<uint16_t>(rr->SP + 12))});
            s_fseek(rr);
            rr->SP = static_cast<uint16_t>(rr->SP - 4);
        });
        spy_others(GetParam());
        use_program(GetParam());
        // The program's data: the names and the mode string.
        const char* names[] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};
        for (int n = 0; n < 4; ++n) put_str(mus->music_file_names[n], names[n]);
        put_str(mus->mode_string, "rb");
        // The song buffer as the start-up allocates it.
        buffer_seg = heap_alloc_paras(program == "prolog" ? 40000 : 43000);
        ASSERT_NE(buffer_seg, 0);
        far().set(s->song_buffer, FarPtr{0, buffer_seg});
        for (uint16_t i = 0; i < 300; ++i) poke8(buffer_seg, i, 0xEE);
        far().set(s->device, 2);
        far().set(s->out_vector, FarPtr{mus->mpu_write.off, seg_rel(mus->mpu_write.seg)});
    }
    void put_str(uint16_t off, const std::string& text) {
        for (size_t i = 0; i <= text.size(); ++i) {
            poke8(kDs, static_cast<uint16_t>(off + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    static std::string read_name(CpuRegs* rr) {
        const uint16_t off = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 4));
        const uint16_t seg = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 6));
        std::string name;
        for (uint16_t i = 0; i < 20; ++i) {
            const uint8_t c = rd8(seg, static_cast<uint16_t>(off + i));
            if (!c) break;
            name += static_cast<char>(c);
        }
        return name;
    }
    void request(std::initializer_list<int> slots) {
        for (int k = 0; k < kMusicSlots; ++k) far().set(s->song_request[static_cast<uint16_t>(k)], 0);
        for (int k : slots) far().set(s->song_request[static_cast<uint16_t>(k)], 1);
    }
    std::vector<uint8_t> buffer(uint16_t n) const { return peek_bytes(buffer_seg, 0, n); }
    size_t chain_calls() const { return calls_at(mus->prg_chain_next).size(); }
    static bool streams_closed() {
        return std::all_of(std::begin(g_iob_host), std::end(g_iob_host), [](FILE* f) { return f == nullptr; });
    }
};

TEST_P(Load, NamePerDeviceAndKey) {
    const char* files[] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};
    const uint8_t keys[] = {0x00, 0x5A, 0xFF, 0x5A};
    for (uint8_t d = 1; d <= 4; ++d) {
        SCOPED_TRACE(files[d - 1]);
        qxtest::TempDir other;
        ASSERT_EQ(dos_init(other.path().c_str()), 0);
        other.write(files[d - 1], music_file(kSizes, keys[d - 1]));
        far().set(s->device, d);
        request({3});
        opened.clear();
        call_at(mus->load_music_file);
        EXPECT_EQ(opened, std::vector<std::string>{files[d - 1]});
        EXPECT_EQ(buffer(64), song_of(3, 64));
        EXPECT_EQ(buffer(65).back(), 0xEE) << "nothing past the slot";
        EXPECT_EQ(chain_calls(), 0u);
        EXPECT_TRUE(streams_closed());
    }
}

TEST_P(Load, SlotKSeeksOverTheSlotsBefore) {
    game.write("ADLIB.DAT", music_file(kSizes, 0x5A));
    for (int k : {0, 1, 7, 21}) {
        SCOPED_TRACE(k);
        seeks.clear();
        request({k});
        call_at(mus->load_music_file);
        ASSERT_EQ(seeks.size(), static_cast<size_t>(k));
        for (int i = 0; i < k; ++i) {
            EXPECT_EQ(seeks[i], (std::vector<uint16_t>{kSizes[i], 0, 1})) << i;
        }
        EXPECT_EQ(buffer(kSizes[k]), song_of(k, kSizes[k]));
    }
}

TEST_P(Load, LowestRequestedSlot) {
    game.write("ADLIB.DAT", music_file(kSizes, 0xFF));
    request({9, 5, 17});
    call_at(mus->load_music_file);
    EXPECT_EQ(buffer(30), song_of(5, 30));
    EXPECT_EQ(seeks.size(), 5u);
}

TEST_P(Load, NoSlotRequested) {
    game.write("ADLIB.DAT", music_file(kSizes, 0x5A));
    request({});
    call_at(mus->load_music_file);
    EXPECT_EQ(seeks.size(), 22u);
    EXPECT_EQ(buffer(300), std::vector<uint8_t>(300, 0xEE));
    EXPECT_TRUE(streams_closed());
}

TEST_P(Load, SlotOfSizeZero) {
    game.write("ADLIB.DAT", music_file(kSizes, 0x5A));
    request({2});
    call_at(mus->load_music_file);
    EXPECT_EQ(buffer(300), std::vector<uint8_t>(300, 0xEE));
    EXPECT_TRUE(streams_closed());
}

TEST_P(Load, MissingFileChainsOn) {
    request({3});
    testing::internal::CaptureStderr();
    call_at(mus->load_music_file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(chain_calls(), 1u);
    EXPECT_NE(err.find(std::string("qx: ") + GetParam() +
                       ": cannot open the music file \"ADLIB.DAT\"; leaving for the next program\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(buffer(300), std::vector<uint8_t>(300, 0xEE));
}

TEST_P(Load, BadDeviceByteOpensNothing) {
    game.write("ADLIB.DAT", music_file(kSizes, 0x5A));
    for (uint8_t d : {0, 5, 0xFF}) {
        SCOPED_TRACE(int{d});
        spies.calls.clear();
        opened.clear();
        far().set(s->device, d);
        request({3});
        testing::internal::CaptureStderr();
        call_at(mus->load_music_file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(chain_calls(), 1u);
        EXPECT_NE(err.find(std::string("qx: ") + GetParam() + ": sound device byte " + std::to_string(d) +
                           " names no music file; leaving for the next program\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(buffer(300), std::vector<uint8_t>(300, 0xEE));
    }
}

TEST_P(Load, OversizedSlotIsCutToTheBuffer) {
    std::vector<uint16_t> sizes = {500};
    game.write("ADLIB.DAT", music_file(sizes, 0x5A));
    // A small buffer with a neighbour right behind it.
    const uint16_t small = heap_alloc_paras(100);
    const uint16_t next = heap_alloc_paras(16);
    ASSERT_EQ(next, small + 7);
    for (uint16_t i = 0; i < 16; ++i) poke8(next, i, 0xCC);
    far().set(s->song_buffer, FarPtr{0x0004, small});
    request({0});
    testing::internal::CaptureStderr();
    call_at(mus->load_music_file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut to its 96-byte buffer"), std::string::npos) << err;
    const std::vector<uint8_t> want = song_of(0, 96);
    EXPECT_EQ(peek_bytes(small, 4, 96), want);
    EXPECT_EQ(peek_bytes(next, 0, 16), std::vector<uint8_t>(16, 0xCC));
}

TEST_P(Load, TruncatedFileIsReported) {
    game.write("ADLIB.DAT", music_file({40, 64}, 0x5A, 44 + 40 + 20));
    request({1});
    testing::internal::CaptureStderr();
    call_at(mus->load_music_file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("song slot 1 is cut short"), std::string::npos) << err;
    EXPECT_EQ(buffer(20), song_of(1, 20)) << "what was read is unscrambled";
    EXPECT_TRUE(streams_closed());
}

TEST_P(Load, ShortSizeTableIsReported) {
    game.write("ADLIB.DAT", std::string(10, '\0'));
    request({0});
    testing::internal::CaptureStderr();
    call_at(mus->load_music_file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("table of song sizes is cut short"), std::string::npos) << err;
    EXPECT_TRUE(streams_closed());
}

INSTANTIATE_TEST_SUITE_P(PrologAndEpilog, Load, ::testing::Values("prolog", "epilog"));

// The key comes from the data, and a slot that is no song is reported.
TEST_F(MusicTest, UnscrambleKeyFromTheData) {
    for (uint8_t key : {0x00, 0x5A, 0xFF}) {
        const std::vector<uint8_t> song = song_of(4, 20);
        for (uint16_t i = 0; i < 20; ++i) poke8(kImageSeg, i, song[i] ^ key);
        EXPECT_EQ(music_unscramble(kImageSeg, 0, 20, "X.DAT", 4), key);
        EXPECT_EQ(peek_bytes(kImageSeg, 0, 20), song);
    }
    // Not played: blanked to a song without tracks.
    poke_bytes(kImageSeg, 0, {'M', 'T', 'r', 'k', 'x'});
    testing::internal::CaptureStderr();
    music_unscramble(kImageSeg, 0, 4, "X.DAT", 6);
    EXPECT_EQ(peek_bytes(kImageSeg, 0, 5), (std::vector<uint8_t>{0, 0, 0, 0, 'x'}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: X.DAT: song slot 6 does not start as a song file; it is not played\n");
}

}  // namespace
}  // namespace musictest
