// The lines of a program that meets a file it needs gone or damaged, and
// what the game's window tells the player of a stage that leaves for want
// of its bank or plays on without its schedule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dos/failed_load.h"
#include "host/sdl_video.h"
#include "run/notice.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

class FailedLoadTest : public DosTest {};

// The line on stderr, without the runner's hook.
TEST_F(FailedLoadTest, TheLineSaysWhatIsWrongWithTheFileAndWhatTheProgramDoes) {
    const struct {
        LoadFailure failure;
        int then;  // 0: ends, 1: leaves, 2: plays on
        const char* line;
    } kCases[] = {
        {{LoadFailureKind::kBankFile, "stg1", "ST1.GFX", 0, FileFault::kNotOpened},
         1,
         "qx: stg1: cannot open the bank file \"ST1.GFX\"; leaving for the next program\n"},
        {{LoadFailureKind::kBankFile, "stg1", "ST1.PAT", 0, FileFault::kEmpty},
         1,
         "qx: stg1: the bank file \"ST1.PAT\" is empty; leaving for the next program\n"},
        {{LoadFailureKind::kPictureFile, "epilog", "EPILOG.PIC", 0, FileFault::kEmpty},
         0,
         "qx: epilog: the picture file \"EPILOG.PIC\" is empty\n"},
        {{LoadFailureKind::kFontFile, "prolog", "QVX.DAT", 0, FileFault::kNotOpened},
         0,
         "qx: prolog: cannot open the font file \"QVX.DAT\"\n"},
        {{LoadFailureKind::kPaletteFile, "stg2", "QVX.PAL", 0, FileFault::kEmpty},
         0,
         "qx: stg2: the palette file \"QVX.PAL\" is empty\n"},
        {{LoadFailureKind::kScheduleFile, "stg4", "STAGE4.DAT", 0, FileFault::kCut},
         2,
         "qx: stg4: the schedule file \"STAGE4.DAT\" could not be read whole; playing on\n"},
    };
    for (const auto& c : kCases) {
        testing::internal::CaptureStderr();
        if (c.then == 2) {
            dos_playing_on_without(c.failure);
        } else {
            dos_say_failed_load(c.failure, c.then == 1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

// What the window tells: the part of the game, its file and what is wrong
// with it as the game folder shows it now, and what to do. Nothing for a
// failure whose run ends in its error box, or for a program that leaves
// for want of its music (every program after it does too, and the run
// ends so).
TEST_F(FailedLoadTest, TheNoticeTellsThePlayerWhatIsSkippedAndWhy) {
    game.write("ST3.GFX", "");
    game.write("STAGE2.DAT", "");
    ASSERT_EQ(mkdir(game.at("ST4.PAT").c_str(), 0755), 0);
    const std::string todo = " import your DOS copy of the game again in the launcher.";
    const struct {
        LoadFailure failure;
        bool playing_on;
        std::string notice;
    } kCases[] = {
        {{LoadFailureKind::kBankFile, "stg1", "ST1.GFX", 0, FileFault::kNotOpened},
         false,
         "Stage 1 cannot be played: its file ST1.GFX is missing from the game folder, so the game goes on without "
         "it. To play it," +
             todo},
        {{LoadFailureKind::kBankFile, "stg3", "ST3.GFX", 0, FileFault::kEmpty},
         false,
         "Stage 3 cannot be played: its file ST3.GFX in the game folder is empty, so the game goes on without it. To "
         "play it," +
             todo},
        {{LoadFailureKind::kBankFile, "stg4", "ST4.PAT", 0, FileFault::kNotOpened},
         false,
         "Stage 4 cannot be played: its file ST4.PAT in the game folder cannot be read, so the game goes on without "
         "it. To play it," +
             todo},
        {{LoadFailureKind::kBankFile, "sel", "SEL.PAT", 0, FileFault::kNotOpened},
         false,
         "The stage select cannot be played: its file SEL.PAT is missing from the game folder, so the game goes on "
         "without it. To play it," +
             todo},
        {{LoadFailureKind::kScheduleFile, "stg2", "STAGE2.DAT", 0, FileFault::kEmpty},
         true,
         "Stage 2 plays on without its enemy schedule: its file STAGE2.DAT in the game folder is empty. To play it "
         "whole," +
             todo},
        {{LoadFailureKind::kScheduleFile, "stg1", "STAGE1.DAT", 0, FileFault::kNotOpened},
         true,
         "Stage 1 plays on without its enemy schedule: its file STAGE1.DAT is missing from the game folder. To play "
         "it whole," +
             todo},
        {{LoadFailureKind::kScheduleFile, "stg4", "STAGE4.DAT", 0, FileFault::kCut},
         true,
         "Stage 4 plays on with part of its enemy schedule: its file STAGE4.DAT in the game folder is cut short. To "
         "play it whole," +
             todo},
        {{LoadFailureKind::kMusicFile, "stg1", "ADLIB.DAT", 0, FileFault::kNotOpened}, false, ""},
        {{LoadFailureKind::kNoMusic, "stg1", nullptr, 9, FileFault::kNotOpened}, false, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(dos_failed_load_notice(c.failure, c.playing_on), c.notice) << c.failure.file;
        const std::string wrapped = sdl_wrap_text(c.notice.c_str(), kNoticeColumns);
        EXPECT_LE(1 + std::count(wrapped.begin(), wrapped.end(), '\n'), kNoticeLines) << "a notice holds it whole";
    }
}

}  // namespace
}  // namespace qxtest
