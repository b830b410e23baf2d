// The voice-driver image rows of the nine programs: with only the program's
// own rows registered (no runner), a call of the image's entry answers as
// the native driver of its kind does; with the runner's entry registered
// first, that entry stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/programs.h"
#include "host/audio.h"
#include "host/voice.h"
#include "tests/support/machine.h"
#include "tests/support/param_print.h"

namespace {

using qxtest::PrintTo;

using qxtest::kDataSeg;

struct VoiceImage {
    const char* program;
    uint16_t seg;  // load-relative paragraph of the driver image
    bool disk;     // the disk driver (else the memory driver)
};

const VoiceImage kImages[] = {
    {"menu", 0x0AB8, true},  {"prolog", 0x0CE2, true}, {"sel", 0x0C6C, false},
    {"stg1", 0x1433, false}, {"stg2", 0x153D, false},  {"stg3", 0x146E, false},
    {"stg4", 0x143A, false}, {"stg5", 0x126D, false},  {"epilog", 0x0B98, true},
};

constexpr uint16_t kNativeSeg = 0x1F00;  // where the test puts the native entry itself

// What a short session of driver calls leaves: the registers each call
// gives back and the driver state afterwards. The two drivers differ in
// each of these calls (where the status address comes from, what the
// speaker and record calls give and keep).
struct Outcome {
    std::vector<uint16_t> ax, dx;
    std::vector<uint8_t> cf;
    uint16_t status_seg, status_off;
    int32_t status_set, speaker_on;
    uint16_t dsk_err;

    bool operator==(const Outcome&) const = default;
};

std::string show(const Outcome& o) {
    std::string s;
    for (size_t i = 0; i < o.ax.size(); ++i) {
        s += "AX=" + std::to_string(o.ax[i]) + " DX=" + std::to_string(o.dx[i]) + " CF=" + std::to_string(o.cf[i]) +
             "; ";
    }
    s += "status " + std::to_string(o.status_seg) + ":" + std::to_string(o.status_off) + " set " +
         std::to_string(o.status_set) + ", speaker " + std::to_string(o.speaker_on) + ", error " +
         std::to_string(o.dsk_err);
    return s;
}

class VoiceRows : public qxtest::MachineTest, public ::testing::WithParamInterface<VoiceImage> {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ctvoice_reset();
        ctvoice_set_file_source(nullptr);
        audio_render(nullptr, 0);
    }
    void TearDown() override { ctvoice_reset(); }

    Outcome session(uint16_t seg) {
        Outcome o{};
        const auto fn = [&](uint16_t bx) {
            r.BX = bx;
            r.AX = 0x1234;
            r.DX = kDataSeg;
            r.ES = kDataSeg;
            r.DI = 0x0100;
            r.CF = 1;
            call(seg, 0);
            o.ax.push_back(r.AX);
            o.dx.push_back(r.DX);
            o.cf.push_back(r.CF);
        };
        for (uint16_t bx : {VOICE_FN_VERSION, VOICE_FN_STATUS_ADDR, VOICE_FN_SPEAKER, VOICE_FN_RECORD, VOICE_FN_STOP}) {
            fn(bx);
        }
        o.status_seg = g_ct.status_seg;
        o.status_off = g_ct.status_off;
        o.status_set = g_ct.status_set;
        o.speaker_on = g_ct.speaker_on;
        o.dsk_err = g_dsk_err;
        ctvoice_reset();
        return o;
    }
};

TEST_P(VoiceRows, TheRowAloneAnswersAsTheNativeDriver) {
    const VoiceImage& img = GetParam();
    const ProgramRows* p = program_rows(img.program);
    ASSERT_NE(p, nullptr);

    far_register(kNativeSeg, 0, ctvoice_entry, "memory");
    far_register(kNativeSeg + 1, 0, ctvdsk_entry, "disk");
    const Outcome memory = session(kNativeSeg);
    const Outcome disk = session(kNativeSeg + 1);
    ASSERT_NE(memory, disk) << "the session must tell the two drivers apart";

    p->register_fn();
    const char* name = nullptr;
    ASSERT_NE(far_lookup_ex(seg_rel(img.seg), 0, nullptr, &name), nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "f_%s_%04X_0000", img.program, img.seg);
    EXPECT_STREQ(name, expected);
    const Outcome row = session(img.seg);
    EXPECT_EQ(row, img.disk ? disk : memory) << show(row);
}

void runner_entry(CpuRegs* r) { ctvoice_entry(r); }

TEST_P(VoiceRows, TheRunnersEntryRegisteredFirstStays) {
    const VoiceImage& img = GetParam();
    far_register(img.seg, 0, runner_entry, "runner entry");
    program_rows(img.program)->register_fn();
    const char* name = nullptr;
    EXPECT_EQ(far_lookup_ex(seg_rel(img.seg), 0, nullptr, &name), runner_entry);
    EXPECT_STREQ(name, "runner entry");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, VoiceRows, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
