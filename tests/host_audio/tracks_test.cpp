// Replacement music tracks: finding, playing and looping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tracks.h"
#include "tests/host_audio/audio_test_util.h"

namespace {

namespace fs = std::filesystem;

// Works inside a temporary folder, which is the working folder meanwhile
// (the built-in track folders are relative to it).
class Tracks : public ::testing::Test {
protected:
    qxaudio::TempDir dir;
    std::string old_cwd;

    void SetUp() override {
        old_cwd = fs::current_path();
        fs::current_path(dir.path());
        enhanced_music_init("enhanced_music");
        enhanced_music_set_enabled(1);
    }
    void TearDown() override {
        enhanced_music_stop();
        enhanced_music_init("enhanced_music");
        fs::current_path(old_cwd);
    }
    static void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        qxaudio::write_file(path, {'x'});
    }
    static std::string find(int index, const char* name = nullptr) {
        char out[kTrackPathMax] = "";
        return find_track_file(index, name, out) ? out : "(none)";
    }
    static std::vector<int16_t> render_track(uint32_t frames, uint32_t block = 512) {
        std::vector<int16_t> out(size_t{frames} * 2);
        for (uint32_t done = 0; done < frames; done += block) {
            enhanced_music_render(out.data() + 2 * done, std::min(block, frames - done), 44100);
        }
        return out;
    }
    // A WAV whose frame i holds the value i on both channels.
    static void counting_wav(const std::string& path, int frames) {
        std::vector<int16_t> s;
        for (int i = 0; i < frames; ++i) s.insert(s.end(), {static_cast<int16_t>(i), static_cast<int16_t>(-i)});
        qxaudio::write_wav(path, 2, 44100, s);
    }
};

TEST_F(Tracks, FindByIndex) {
    struct Case {
        std::vector<std::string> files;
        int index;
        std::string found;
    };
    const Case cases[] = {
        {{"enhanced_music/stage1.ogg"}, 2, "enhanced_music/stage1.ogg"},
        {{"enhanced_music/stage1.wav", "enhanced_music/stage1.ogg"}, 2, "enhanced_music/stage1.ogg"},
        {{"enhanced_music/track_02.wav"}, 2, "enhanced_music/track_02.wav"},
        {{"enhanced_music/track_02.wav", "enhanced_music/2.ogg"}, 2, "enhanced_music/2.ogg"},
        {{"zelkor/enhanced_music/boss.wav"}, 3, "zelkor/enhanced_music/boss.wav"},
        {{"zelkor/enhanced_music/boss.wav", "enhanced_music/track3.wav"}, 3, "enhanced_music/track3.wav"},
        {{"enhanced_music/intro.ogg"}, 11, "(none)"},  // no name for 11
        {{"enhanced_music/intro.ogg", "enhanced_music/11.wav"}, 11, "enhanced_music/11.wav"},
        {{"enhanced_music/track_17.ogg", "enhanced_music/intro.wav"}, 17, "enhanced_music/intro.wav"},
        {{"enhanced_music/track07.ogg"}, 7, "enhanced_music/track07.ogg"},
        {{"enhanced_music/07.wav"}, 7, "enhanced_music/07.wav"},
        {{"enhanced_music/track_25.wav"}, 25, "enhanced_music/track_25.wav"},
        {{}, 0, "(none)"},
    };
    for (const auto& c : cases) {
        fs::remove_all("enhanced_music");
        fs::remove_all("zelkor");
        for (const auto& f : c.files) touch(f);
        EXPECT_EQ(find(c.index), c.found) << c.index << " with " << c.files.size() << " files";
    }
}

TEST_F(Tracks, ConfiguredFolderComesFirst) {
    touch("mine/title.wav");
    touch("enhanced_music/title.ogg");
    enhanced_music_init((dir.path() + "/mine").c_str());
    EXPECT_EQ(find(1), dir.path() + "/mine/title.wav");
    enhanced_music_init("");  // an empty folder keeps the configured one
    EXPECT_EQ(find(1), dir.path() + "/mine/title.wav");
}

TEST_F(Tracks, FindByName) {
    touch("zelkor/enhanced_music/boss.wav");
    touch("zelkor/enhanced_music/boss.ogg");
    touch("enhanced_music/7.ogg");
    EXPECT_EQ(find(-1, "boss"), "zelkor/enhanced_music/boss.ogg");
    EXPECT_EQ(find(-1, "7"), "enhanced_music/7.ogg");
    EXPECT_EQ(find(-1, nullptr), "(none)");
    EXPECT_EQ(find(-1, std::string(600, 'a').c_str()), "(none)");
}

TEST_F(Tracks, HasTracksProbesTheFolder) {
    EXPECT_EQ(enhanced_music_has_tracks("enhanced_music"), 0);
    touch("enhanced_music/01.wav");
    EXPECT_EQ(enhanced_music_has_tracks(nullptr), 1);
    EXPECT_EQ(enhanced_music_has_tracks(""), 1);
    touch("other/stage1.ogg");
    EXPECT_EQ(enhanced_music_has_tracks("other"), 1);
    touch("third/stage2.ogg");
    EXPECT_EQ(enhanced_music_has_tracks("third"), 0);
}

TEST_F(Tracks, WavLoopsFrameExactAcrossBlocks) {
    counting_wav("enhanced_music/title.wav", 1000);
    EXPECT_EQ(enhanced_music_is_playing(), 0);
    ASSERT_EQ(enhanced_music_play_track(1), 1);
    EXPECT_EQ(enhanced_music_is_playing(), 1);
    const auto out = render_track(2560);
    for (int k = 0; k < 2560; ++k) {
        ASSERT_EQ(out[2 * k], k % 1000) << "frame " << k;
        ASSERT_EQ(out[2 * k + 1], -(k % 1000)) << "frame " << k;
    }
}

TEST_F(Tracks, WavIsConvertedTo44100Stereo) {
    std::vector<int16_t> mono;
    for (int i = 0; i < 500; ++i) mono.push_back(static_cast<int16_t>(i * 50));
    qxaudio::write_wav("half.wav", 1, 22050, mono);
    ASSERT_EQ(enhanced_music_play_name("half.wav"), 1);
    const auto out = render_track(3000);
    // Twice as many frames as samples: the track repeats every 1000 frames.
    for (int k = 0; k < 2000; ++k) {
        ASSERT_EQ(out[2 * k], out[2 * k + 1]) << "frame " << k;
        ASSERT_EQ(out[2 * k], out[2 * (k + 1000)]) << "frame " << k;
    }
    EXPECT_NEAR(out[2 * 600], 300 * 50, 200);
}

TEST_F(Tracks, FailuresStartNothing) {
    counting_wav("good.wav", 100);
    qxaudio::write_file("bad.ogg", {'n', 'o', 't', ' ', 'o', 'g', 'g'});
    qxaudio::write_file("bad.wav", {'R', 'I', 'F', 'F'});
    qxaudio::write_file("song.mp3", {1, 2, 3});
    qxaudio::write_file(".ogg", {1});
    for (const char* name : {"bad.ogg", "bad.wav", "song.mp3", ".ogg", "missing.wav", "nosuchtrack"}) {
        ASSERT_EQ(enhanced_music_play_name("good.wav"), 1);
        EXPECT_EQ(enhanced_music_play_name(name), 0) << name;
        EXPECT_EQ(enhanced_music_is_playing(), 0) << name << " should have stopped the track";
        std::vector<int16_t> out(64, 7);
        enhanced_music_render(out.data(), 32, 44100);
        EXPECT_EQ(out, std::vector<int16_t>(64, 0)) << name;
    }
    ASSERT_EQ(enhanced_music_play_name("good.wav"), 1);
    EXPECT_EQ(enhanced_music_play_track(5), 0);  // no file for it: stops
    EXPECT_EQ(enhanced_music_is_playing(), 0);
}

TEST_F(Tracks, NameWithoutExtensionIsLookedUp) {
    counting_wav("zelkor/enhanced_music/ending.wav", 10);
    ASSERT_EQ(enhanced_music_play_name("ending"), 1);
    EXPECT_EQ(render_track(3)[2], 1);
}

TEST_F(Tracks, DisablingStopsAndRefuses) {
    counting_wav("enhanced_music/intro.wav", 10);
    ASSERT_EQ(enhanced_music_play_track(0), 1);
    enhanced_music_set_enabled(0);
    EXPECT_EQ(enhanced_music_is_enabled(), 0);
    EXPECT_EQ(enhanced_music_is_playing(), 0);
    EXPECT_EQ(enhanced_music_play_track(0), 0);
    EXPECT_EQ(enhanced_music_play_name("enhanced_music/intro.wav"), 0);
    enhanced_music_set_enabled(1);
    EXPECT_EQ(enhanced_music_play_track(0), 1);
}

TEST_F(Tracks, ShutdownStopsAndRenderGivesSilence) {
    counting_wav("enhanced_music/intro.wav", 10);
    ASSERT_EQ(enhanced_music_play_track(0), 1);
    enhanced_music_shutdown();
    EXPECT_EQ(enhanced_music_is_playing(), 0);
    std::vector<int16_t> out(20, 7);
    enhanced_music_render(out.data(), 10, 44100);
    EXPECT_EQ(out, std::vector<int16_t>(20, 0));
    enhanced_music_stop();  // harmless
    EXPECT_EQ(enhanced_music_play_track(0), 1) << "a play makes the module ready again";
}

TEST_F(Tracks, OggPlaysAndLoops) {
    if (!qxaudio::have_sox()) GTEST_SKIP() << "sox is not installed";
    fs::create_directories("enhanced_music");
    if (!qxaudio::sox("-n -r 44100 -c 2 enhanced_music/stage2.ogg synth 0.25 sine 440")) {
        GTEST_SKIP() << "this sox cannot write Ogg Vorbis";
    }
    ASSERT_EQ(enhanced_music_play_track(4), 1);
    const auto out = render_track(44100);  // four times the track's length
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int from = quarter * 11025 + 1000, to = from + 4000;
        int p = 0;
        for (int i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::abs(static_cast<int>(out[i])));
        EXPECT_GT(p, 10000) << "quarter " << quarter;
    }
}

}  // namespace
