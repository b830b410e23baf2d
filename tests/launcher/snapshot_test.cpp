// The launcher snapshot: a 640x480 PPM of the first frame, the same every time.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "launcher/retro.h"
#include "tests/launcher/temp_env.h"

namespace {

const char kHeader[] = "P6\n640 480\n255\n";
constexpr size_t kFileSize = 15 + 640 * 480 * 3;

class SnapshotTest : public qxtest::TempEnv {
protected:
    void SetUp() override {
        TempEnv::SetUp();
        launcher_config_defaults(&cfg);
        cfg.game_dir[0] = '\0';
    }
    std::string shot(const std::string& name) {
        const std::string path = root + "/" + name;
        OutputFailure why;
        EXPECT_EQ(qx_launcher_snapshot(path.c_str(), &cfg, &why), 0);
        return read_file(path);
    }
    static uint32_t rgb(const std::string& ppm, int x, int y) {
        const size_t at = 15 + (static_cast<size_t>(y) * 640 + x) * 3;
        return static_cast<uint32_t>(static_cast<unsigned char>(ppm[at]) << 16 |
                                     static_cast<unsigned char>(ppm[at + 1]) << 8 |
                                     static_cast<unsigned char>(ppm[at + 2]));
    }
    LauncherConfig cfg;
};

TEST_F(SnapshotTest, SameFileEveryTime) {
    const std::string a = shot("a.ppm");
    const std::string b = shot("b");  // no extension added
    ASSERT_EQ(a.size(), kFileSize);
    EXPECT_EQ(a.compare(0, 15, kHeader), 0);
    EXPECT_TRUE(a == b) << "two snapshots differ";
    EXPECT_TRUE(file_exists(root + "/b"));
    EXPECT_FALSE(file_exists(root + "/b.ppm"));
    // The outer border's corner, and the black inside of it (alpha dropped).
    EXPECT_EQ(rgb(a, 8, 6), 0x3FBF3Fu);
    EXPECT_EQ(rgb(a, 12, 300), 0x000000u);
    EXPECT_EQ(std::memcmp(&g_btn, &g_btn_default, sizeof g_btn), 0) << "the theme is put back";
}

TEST_F(SnapshotTest, NotReadyShowsTheHoveredRequiredButton) {
    const std::string a = shot("a.ppm");
    EXPECT_EQ(rgb(a, 175, 420), g_theme.hover_border & 0xFFFFFF);
    EXPECT_EQ(rgb(a, 176, 421), g_theme.hover_fill & 0xFFFFFF);
    // The folder line's warning colour is in the picture.
    bool orange = false;
    for (int x = 30; x < 400 && !orange; ++x) {
        for (int y = 86; y < 102; ++y) orange = orange || rgb(a, x, y) == 0xFF7A4A;
    }
    EXPECT_TRUE(orange);
}

TEST_F(SnapshotTest, ReadyShowsThePressedLaunchButton) {
    std::strcpy(cfg.game_dir, ready_folder("game").c_str());
    const std::string a = shot("a.ppm");
    EXPECT_EQ(rgb(a, 175, 420), g_theme.pressed_border & 0xFFFFFF);
}

// Each failure gives its reason: the open's, or the write's.
TEST_F(SnapshotTest, Failures) {
    OutputFailure why;
    EXPECT_EQ(qx_launcher_snapshot((root + "/no/such/folder/x.ppm").c_str(), &cfg, &why), -1);
    EXPECT_FALSE(file_exists(root + "/no"));
    EXPECT_FALSE(why.not_regular);
    EXPECT_EQ(why.err, ENOENT);
    int r;
    {
        qxtest::FileSizeLimit limit(4096);  // the disk fills up after 4 KB
        r = qx_launcher_snapshot((root + "/short.ppm").c_str(), &cfg, &why);
    }
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(why.not_regular);
    EXPECT_EQ(why.err, EFBIG) << "the reason of the failed write is kept for the message";
    EXPECT_FALSE(file_exists(root + "/short.ppm")) << "a cut picture is removed";
    ASSERT_EQ(mkdir((root + "/folder.ppm").c_str(), 0755), 0);
    EXPECT_EQ(qx_launcher_snapshot((root + "/folder.ppm").c_str(), &cfg, &why), -1);
    EXPECT_FALSE(why.not_regular) << "a folder is not opened for writing";
    EXPECT_EQ(why.err, EISDIR);
    ASSERT_EQ(mkfifo((root + "/fifo.ppm").c_str(), 0644), 0);
    EXPECT_EQ(qx_launcher_snapshot((root + "/fifo.ppm").c_str(), &cfg, &why), -1);
    EXPECT_TRUE(why.not_regular);
    EXPECT_EQ(why.err, 0);
}

}  // namespace
