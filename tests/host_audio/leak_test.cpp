// The sanitizer build's leak check over FluidSynth: scripts/lsan.supp has
// no FluidSynth entry (the blocks FluidSynth itself loses when it refuses a
// damaged SoundFont are passed over around those loads alone, with
// qxtest::LeaksUnchecked), so a synthesizer that our code makes and never
// deletes is reported under the committed suppressions, though every block
// of it is FluidSynth's.
#include <gtest/gtest.h>

#include <fluidsynth.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/host_audio/audio_test_util.h"
#include "tests/support/leak_check.h"
#include "tests/support/self_child.h"
#include "tests/support/soundfont_file.h"

namespace {

constexpr char kForgetVar[] = "QX_TEST_FORGET_SYNTH";

// The child this test starts (the same program, QX_TEST_FORGET_SYNTH naming
// a SoundFont): it makes a synthesizer over the SoundFont as the run does
// and drops it without delete_fluid_synth, in a thread of its own so that
// no stack it leaves keeps a pointer to it, then ends before any test runs;
// LeakSanitizer's check at exit finds it.
[[maybe_unused]] const bool g_forgetting_child = [] {
    const char* soundfont = std::getenv(kForgetVar);
    if (!soundfont) return false;
    std::thread([soundfont] {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = new_fluid_synth(settings);
        if (fluid_synth_sfload(synth, soundfont, 1) == FLUID_FAILED) std::_Exit(3);
    }).join();
    std::exit(0);
}();

// The leak check's report on the forgetting child, under the committed
// suppressions, and its exit status.
struct ChildRun {
    int status = -1;
    std::string report;
};
ChildRun run_forgetting_child(const std::string& soundfont, const std::string& report_path) {
    ChildRun run;
    run.status =
        qxtest::run_self({std::string(kForgetVar) + "=" + soundfont, "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0",
                          "LSAN_OPTIONS=suppressions=" QX_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"},
                         report_path);
    const std::vector<uint8_t> report = qxaudio::read_file(report_path);
    run.report.assign(report.begin(), report.end());
    return run;
}

// A synthesizer over a SoundFont that loads, never deleted: reported,
// though every block of it is FluidSynth's and allocated inside it.
TEST(LeakCheck, AForgottenSynthesizerIsReported) {
    if (!qxtest::kLeaksChecked) GTEST_SKIP() << "only the sanitizer build checks for leaks";
    qxaudio::TempDir dir;
    const std::string minimal = qxtest::minimal_soundfont();
    qxaudio::write_file(dir.at("minimal.sf2"), std::vector<uint8_t>(minimal.begin(), minimal.end()));
    // The check scans memory conservatively: a stale word that happens to
    // hold the synthesizer's address keeps it reachable now and then (seen
    // once on a machine whose cores were all busy). Up to three children,
    // the first one reported counts; under a suppression that hides the
    // synthesizer none ever is.
    ChildRun run;
    for (int tries = 0; tries < 3; ++tries) {
        run = run_forgetting_child(dir.at("minimal.sf2"), dir.at("report.txt"));
        if (run.report.find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos) break;
    }
    ASSERT_TRUE(WIFEXITED(run.status)) << run.report;
    EXPECT_NE(WEXITSTATUS(run.status), 0) << run.report;
    EXPECT_NE(WEXITSTATUS(run.status), 3) << "the SoundFont did not load: " << run.report;
    EXPECT_NE(run.report.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("libfluidsynth.so"), std::string::npos) << run.report;
}

}  // namespace
