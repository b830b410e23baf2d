#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos/dos_services.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

class ResolveTest : public ::testing::Test {
protected:
    TempDir game;

    void SetUp() override {
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        game.write("Sel.pat", "pat");
        game.mkdir("QvX");
        game.write("QvX/Data.Bin", "data");
        game.mkdir("sub");
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    // The host path of a DOS path, or "#<result>" on failure.
    std::string resolve(const char* dos, int must_exist = 1) {
        char out[kHostPathSize];
        const int rc = dos_resolve(dos, out, sizeof out, must_exist);
        return rc == 0 ? std::string(out)
                       : std::string("#").append(std::to_string(rc));  // no "#" + (GCC 12 -O3: false -Wrestrict)
    }
};

TEST_F(ResolveTest, MatchesNamesIgnoringCaseAndKeepsTheHostSpelling) {
    const std::string sel = game.at("Sel.pat");
    for (const char* dos : {"SEL.PAT", "\\sel.pat", "D:Sel.Pat", "c:/SEL.PAT", ".\\SEL.PAT", "//SEL.PAT"}) {
        EXPECT_EQ(resolve(dos), sel) << dos;
    }
    EXPECT_EQ(resolve("C:\\QVX\\DATA.BIN"), game.at("QvX/Data.Bin"));
    EXPECT_EQ(resolve("qvx\\\\data.bin"), game.at("QvX/Data.Bin"));
    EXPECT_EQ(resolve("QVX\\"), game.at("QvX"));
}

TEST_F(ResolveTest, MissingNamesFailUnlessTheLastMayBeCreated) {
    EXPECT_EQ(resolve("NEW.DAT"), "#-1");
    EXPECT_EQ(resolve("NEW.DAT", 0), game.at("NEW.DAT"));
    EXPECT_EQ(resolve("qvx\\New.Dat", 0), game.at("QvX/New.Dat"));
    EXPECT_EQ(resolve("NODIR\\NEW.DAT", 0), "#-1");
}

TEST_F(ResolveTest, PathsNeverLeaveTheGameFolder) {
    // ".." is refused wherever it stands, even though the host lists it.
    for (const char* dos :
         {"..", "..\\SEL.PAT", "SUB\\..\\SEL.PAT", "C:..\\..\\etc\\passwd", "\\..\\..\\etc\\passwd", "sub/../../x"}) {
        EXPECT_EQ(resolve(dos), "#-3") << dos;
        EXPECT_EQ(resolve(dos, 0), "#-3") << dos;
    }
    // Absolute host paths and drive prefixes are taken inside the folder.
    EXPECT_EQ(resolve("/etc/passwd"), "#-1");
    EXPECT_EQ(resolve("/etc/passwd", 0), "#-1");  // no folder "etc" in the game
    EXPECT_EQ(resolve("C:/tmp", 0), game.at("tmp"));
    EXPECT_EQ(resolve("Z:\\SUB\\OUT.TXT", 0), game.at("sub/OUT.TXT"));
}

TEST_F(ResolveTest, OutputIsCutToItsSize) {
    char out[8];
    ASSERT_EQ(dos_resolve("SEL.PAT", out, sizeof out, 1), 0);
    EXPECT_EQ(std::string(out), game.at("Sel.pat").substr(0, 7));
}

TEST_F(ResolveTest, GameFolderIsSetWithoutTrailingSeparators) {
    ASSERT_EQ(dos_init((game.path() + "//\\").c_str()), 0);
    EXPECT_EQ(std::string(dos_game_dir()), game.path());
    EXPECT_EQ(resolve("SEL.PAT"), game.at("Sel.pat"));
    ASSERT_EQ(dos_init(nullptr), 0);
    EXPECT_EQ(std::string(dos_game_dir()), ".");
    ASSERT_EQ(dos_init("/"), 0);
    EXPECT_EQ(std::string(dos_game_dir()), "/");
}

TEST_F(ResolveTest, EmptyGameFolderIsRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos_init(""), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: no game folder given\n");
    EXPECT_EQ(std::string(dos_game_dir()), game.path());  // unchanged, never the root
}

class HandleTest : public ResolveTest {};

TEST_F(HandleTest, OpenGivesTheLowestFreeHandle) {
    const int a = dos_open("sel.pat", 0, 0);
    const int b = dos_open("QVX\\DATA.BIN", 2, 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    ASSERT_NE(dos_handle_file(a), nullptr);
    EXPECT_EQ(dos_close(a), 0);
    EXPECT_EQ(dos_handle_file(a), nullptr);
    EXPECT_EQ(dos_open("SEL.PAT", 0, 0), 5);
}

TEST_F(HandleTest, OpenAndCreateErrors) {
    EXPECT_EQ(dos_open("MISSING.DAT", 0, 0), -2);
    EXPECT_EQ(dos_open("NODIR\\NEW.DAT", 0, 1), -2);
    EXPECT_EQ(dos_open("..\\SEL.PAT", 0, 0), -3);
    EXPECT_EQ(dos_open("SUB\\..\\NEW.DAT", 0, 1), -3);
    chmod(game.at("sub").c_str(), 0555);
    const int h = dos_open("SUB\\NEW.DAT", 0, 1);
    chmod(game.at("sub").c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_EQ(h, -3);  // the host refuses a name that resolved
    }
}

// A created file is put in place when its handle is closed.
TEST_F(HandleTest, CreateMakesTheProgramsNameAndTruncates) {
    const int h = dos_open("NEW.DAT", 0, 1);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(game.read("NEW.DAT"), "");
    const int s = dos_open("SEL.PAT", 0, 1);
    ASSERT_GE(s, 5);
    EXPECT_EQ(dos_close(s), 0);
    EXPECT_EQ(game.read("Sel.pat"), "");
}

TEST_F(HandleTest, FifteenFilesAtOnce) {
    for (int i = 0; i < 15; ++i) ASSERT_EQ(dos_open("SEL.PAT", 0, 0), 5 + i);
    EXPECT_EQ(dos_open("SEL.PAT", 0, 0), -4);
    // A create without a free handle leaves the existing file alone.
    EXPECT_EQ(dos_open("QVX\\DATA.BIN", 0, 1), -4);
    EXPECT_EQ(game.read("QvX/Data.Bin"), "data");
    EXPECT_EQ(dos_open("NEW.DAT", 0, 1), -4);
    EXPECT_EQ(game.read("NEW.DAT"), "<missing>");
}

TEST_F(HandleTest, StandardHandlesAndFreeOnesAreInvalid) {
    for (int h : {-1, 0, 1, 2, 3, 4, 5, 19, 20}) {
        EXPECT_EQ(dos_handle_file(h), nullptr) << h;
        EXPECT_EQ(dos_close(h), -6) << h;
    }
}

TEST_F(HandleTest, DosInitClosesEveryHandle) {
    ASSERT_EQ(dos_open("SEL.PAT", 0, 0), 5);
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    EXPECT_EQ(dos_handle_file(5), nullptr);
}

}  // namespace
}  // namespace qxtest
