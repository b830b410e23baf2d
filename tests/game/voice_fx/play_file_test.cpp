// Voice files played by name (menu, prolog, epilog): the real _dos_open over
// the game folder, the disk driver reading the handle into the mixer.
#include <gtest/gtest.h>

#include <fstream>

#include "dos/dos_services.h"
#include "host/audio.h"
#include "host/voice.h"
#include "tests/game/voice_fx/vfx_fixture.h"

namespace vfxtest {
namespace {

constexpr uint16_t kNameOff = 0xF000;  // a name in DGROUP, as a caller passes it

class PlayFile : public VfxTest, public ::testing::WithParamInterface<const char*> {
protected:
    qxtest::TempDir clips;

    void SetUp() override {
        VfxTest::SetUp();
        if (!have_sox()) GTEST_SKIP() << "sox is not installed";
        use(GetParam());
        push_args({16});
        call(k->sb->seg, k->sb->ctv_init);
        set_byte(k->voice_on, 2);
        calls.clear();
    }
    void name(const std::string& n) {
        std::vector<uint8_t> b(n.begin(), n.end());
        b.push_back(0);
        poke_bytes(dgroup, kNameOff, b);
    }
    void clip_file(const std::string& n, int samples) {
        const std::vector<uint8_t> voc = voc_clip(clips, 0, samples);
        ASSERT_FALSE(voc.empty());
        std::ofstream(game.at(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(voc.data()), static_cast<std::streamsize>(voc.size()));
    }
    uint16_t play() {
        push_args({kNameOff, dgroup});
        call(k->seg, k->play_file);
        return r.AX;
    }
    uint16_t input() const { return peek16(kFar, k->input_word.off); }
    uint16_t status() const { return peek16(dgroup, static_cast<uint16_t>(k->sb->vars + 2)); }
};

TEST_P(PlayFile, AMissingFileGivesZeroAndClearsTheKeyBit) {
    poke16(kFar, k->input_word.off, 0xFFFF);
    name("NOSUCH.VOC");
    EXPECT_EQ(play(), 0);
    EXPECT_TRUE(sb_calls(k->sb->ctv_play).empty());
    EXPECT_EQ(input(), 0xEFFF);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].off, k->crt.dos_open);
    EXPECT_EQ(calls[0].args[0], kNameOff);
    EXPECT_EQ(calls[0].args[1], dgroup);
    EXPECT_EQ(calls[0].args[2], 0) << "read only";
    EXPECT_EQ(calls[0].args[4], qxtest::kStackSeg) << "the handle word is on the stack";
}

TEST_P(PlayFile, APlayedFileReturnsItsHandleWhileTheStatusWordShowsTheClip) {
    poke16(kFar, k->input_word.off, 0x1001);
    clip_file("SPEECH.VOC", 400);
    name("SPEECH.VOC");
    const uint16_t handle = play();
    EXPECT_GE(handle, 5);
    EXPECT_LE(handle, 19);
    EXPECT_NE(dos_handle_file(handle), nullptr) << "the caller closes it";
    EXPECT_EQ(input(), 0x0001);
    EXPECT_EQ(status(), 0xFFFF);
    for (int i = 0; i < 200 && audio_voice_busy(); ++i) {
        std::vector<int16_t> out(2 * 512);
        audio_render(out.data(), 512);
    }
    ctvoice_pump();
    EXPECT_EQ(status(), 0x0000);
}

// A play refused while a clip sounds closes its file and returns 0.
TEST_P(PlayFile, RefusedPlaysLeaveNoHandleOpen) {
    clip_file("SPEECH.VOC", 40000);
    name("SPEECH.VOC");
    const uint16_t first = play();
    ASSERT_NE(first, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(play(), 0) << i;
    for (int h = 5; h < 20; ++h) {
        if (h != first) {
            EXPECT_EQ(dos_handle_file(h), nullptr) << h;
        }
    }
    EXPECT_EQ(status(), 0xFFFF) << "the first clip plays on";
}

INSTANTIATE_TEST_SUITE_P(DiskPrograms, PlayFile, ::testing::Values("menu", "prolog", "epilog"));

}  // namespace
}  // namespace vfxtest
