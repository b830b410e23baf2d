// The intro's and ending's music loader finds the device's music file by the
// names in the generated image, reads the requested song slot into the song
// buffer and unscrambles it into the song the generator wrote.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "dos/heap.h"
#include "dos/mz.h"
#include "game/music_control/music_file.h"
#include "game/music_control/music_state.h"
#include "tests/game/resources/res_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace {

using qxtest::PrintTo;

struct MusicCase {
    const char* program;
    const char* upper;
    uint16_t dgroup, seg, select, load;  // code segment, mus_select_device, mus_load_music_file
};
const MusicCase kCases[] = {
    {"prolog", "PROLOG", 0x11B0, 0x0293, 0x1478, 0x158F},
    {"epilog", "EPILOG", 0x103E, 0x01B2, 0x154C, 0x1663},
};

class SynthMusic : public restest::ResTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(SynthMusic, LoaderReadsTheRequestedSlotOfEachDevice) {
    const MusicCase& k = GetParam();
    ASSERT_EQ(synth::make_game(game.path()), "");
    use_program(k.program);
    MzLoadInfo info{};
    ASSERT_EQ(mz_load(game.at(std::string("unpacked/") + k.upper + ".EXE").c_str(), qxtest::kLoadSeg, nullptr, &info),
              0);
    heap_init(info.first_free, 0x8000);
    set_dgroup(k.dgroup);
    const MusicDriverState& s = *music_state(k.program);
    const uint16_t D = static_cast<uint16_t>(qxtest::kLoadSeg + s.data_para);
    const uint16_t buf = heap_alloc_paras(0x2000);
    ASSERT_NE(buf, 0);
    poke16(D, s.song_buffer.off, 0);
    poke16(D, static_cast<uint16_t>(s.song_buffer.off + 2), buf);

    for (uint8_t device = 1; device <= 4; ++device) {
        SCOPED_TRACE(int{device});
        const int slot = 3 + device;
        for (int i = 0; i < kMusicSlots; ++i) poke8(D, s.song_request[static_cast<uint16_t>(i)].off, i == slot);
        poke8(D, s.device.off, device);
        testing::internal::CaptureStderr();
        run(k.seg, k.select);  // the program's start-up chooses the device first
        run(k.seg, k.load);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::string song = synth::music_file_song(slot, device);
        const std::vector<uint8_t> got = peek_bytes(buf, 0, song.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), song);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SynthMusic, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
