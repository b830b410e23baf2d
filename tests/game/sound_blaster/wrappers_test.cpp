// The voice-driver wrappers: every form in every program against a spy at
// the driver's entry (what each call hands the driver, its return address,
// what comes back), then against the native drivers with a clip made by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/audio.h"
#include "host/voice.h"
#include "tests/game/sound_blaster/sb_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/temp_dir.h"

namespace sbtest {
namespace {

using qxtest::PrintTo;

using V = SbCardVars;
constexpr int kAny = -1;  // the caller's value passes through
constexpr int kDgroup = -2;
constexpr int kStatusOff = -3;

struct DriverCall {
    uint16_t bx;
    int ax, cx, dx, es, di;
    uint16_t ret_d;  // return offset less the wrapper's entry
};

enum class Forms { Memory, Disk, Both };

struct Wrapper {
    const char* name;
    Forms forms;
    uint16_t SbcModule::*entry;
    std::vector<uint16_t> args;
    std::vector<DriverCall> calls;
    int ax;  // after the return (the spy answers 0A00h + BX)
};

const Wrapper kWrappers[] = {
    {"InitMemory",
     Forms::Memory,
     &SbcModule::ctv_init,
     {},
     {{1, 0x0220, kAny, kAny, kAny, kAny, 0x11},
      {2, 7, kAny, kAny, kAny, kAny, 0x1C},
      {3, 0x0A02, kAny, kAny, kAny, kAny, 0x24},
      {5, kDgroup, kAny, kAny, kDgroup, kStatusOff, 0x36}},
     0x0A05},
    {"InitDisk",
     Forms::Disk,
     &SbcModule::ctv_init,
     {16},
     {{1, 0x0220, kAny, kAny, kAny, kAny, 0x14},
      {2, 7, kAny, kAny, kAny, kAny, 0x1F},
      {3, 16, kAny, kAny, kAny, kAny, 0x2A},
      {5, kStatusOff, kAny, kDgroup, kAny, kAny, 0x38}},
     0x0A03},
    {"Speaker", Forms::Both, &SbcModule::ctv_speaker, {1}, {{4, 1, kAny, kAny, kAny, kAny, 0x0E}}, 0x0A04},
    {"SetStatusAddr",
     Forms::Memory,
     &SbcModule::ctv_set_status_addr,
     {0x1234, 0x5678},
     {{5, kAny, kAny, kAny, 0x5678, 0x1234, 0x10}},
     0x0A05},
    {"PlayMemory",
     Forms::Memory,
     &SbcModule::ctv_play,
     {0x0100, 0x2345},
     {{6, kAny, kAny, kAny, 0x2345, 0x0100, 0x10}},
     0x0A06},
    {"PlayDisk", Forms::Disk, &SbcModule::ctv_play, {5}, {{6, 5, kAny, kAny, kAny, kAny, 0x0E}}, 0x0A06},
    {"Fn7Memory",
     Forms::Memory,
     &SbcModule::ctv_call_fn7,
     {0x0011, 0x2222, 0x3333, 0x4444, 0x5555},
     {{7, 0x5555, 0x3333, 0x4444, 0x2222, 0x0011, 0x19}},
     0x0A07},
    {"Fn7Disk",
     Forms::Disk,
     &SbcModule::ctv_call_fn7,
     {0x1111, 0x2222},
     {{7, 0x1111, kAny, 0x2222, kAny, kAny, 0x11}},
     0x0A07},
    {"Stop", Forms::Both, &SbcModule::ctv_stop, {}, {{8, kAny, kAny, kAny, kAny, kAny, 0x08}}, 0x0A08},
    {"Terminate", Forms::Both, &SbcModule::ctv_terminate, {}, {{9, kAny, kAny, kAny, kAny, kAny, 0x08}}, 0x0A09},
    {"BreakLoop", Forms::Both, &SbcModule::ctv_break_loop, {3}, {{12, 3, kAny, kAny, kAny, kAny, 0x0E}}, 0x0A0C},
    {"SetDiskBuffer",
     Forms::Disk,
     &SbcModule::ctv_set_disk_buffer,
     {1, 2, 3},
     {{15, 1, 3, 2, kAny, kAny, 0x14}},
     0x0A0F},
};

class Wrappers : public SbTest, public ::testing::WithParamInterface<std::tuple<const char*, Wrapper>> {};

TEST_P(Wrappers, HandTheDriverItsRegisters) {
    const auto& [program, w] = GetParam();
    start(program);
    const bool memory = m->form == SbDriverForm::Memory;
    if ((w.forms == Forms::Memory && !memory) || (w.forms == Forms::Disk && memory)) GTEST_SKIP();
    const uint16_t entry = m->*w.entry;
    if (entry == 0) GTEST_SKIP() << "not in this program";
    vars().set(V::irq, 7);
    qxtest::Spies spies;
    spies.at(m->driver_seg, 0x0000, [](CpuRegs* regs) { regs->AX = static_cast<uint16_t>(0x0A00 + regs->BX); });

    r = CpuRegs{0xA1A1, 0xB2B2, 0xC3C3, 0xD4D4, 0xE5E5, 0xF6F6, 0x1717, r.SP, r.CS, 0x2828, 0x3939,
                r.SS,   0,      1,      0,      0,      0,      0,      0,    0,    1};
    const CpuRegs caller = r;
    for (auto it = w.args.rbegin(); it != w.args.rend(); ++it) push16(&r, *it);
    call(m->seg, entry);
    r.SP = static_cast<uint16_t>(r.SP + 2 * w.args.size());

    const auto want = [&](int v, uint16_t caller_value) -> uint16_t {
        if (v == kAny) return caller_value;
        if (v == kDgroup) return dgroup;
        if (v == kStatusOff) return static_cast<uint16_t>(m->vars + V::voice_status.off);
        return static_cast<uint16_t>(v);
    };
    ASSERT_EQ(spies.calls.size(), w.calls.size());
    for (size_t i = 0; i < w.calls.size(); ++i) {
        const DriverCall& c = w.calls[i];
        const qxtest::SpyCall& s = spies.calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.regs.BX, c.bx);
        EXPECT_EQ(s.regs.AX, want(c.ax, caller.AX));
        EXPECT_EQ(s.regs.CX, want(c.cx, caller.CX));
        EXPECT_EQ(s.regs.DX, want(c.dx, caller.DX));
        EXPECT_EQ(s.regs.ES, want(c.es, caller.ES));
        EXPECT_EQ(s.regs.DI, want(c.di, caller.DI));
        EXPECT_EQ(s.regs.SI, caller.SI);
        EXPECT_EQ(s.ret_off, static_cast<uint16_t>(entry + c.ret_d));
        EXPECT_EQ(s.caller_cs, abs_seg(m->seg));
    }
    EXPECT_EQ(r.AX, w.ax);
    EXPECT_EQ(r.BX, w.calls.back().bx);
    EXPECT_EQ(r.SI, caller.SI);
    EXPECT_EQ(r.DI, caller.DI);
    EXPECT_EQ(r.ES, caller.ES);
    EXPECT_EQ(r.DS, caller.DS);
    EXPECT_EQ(r.BP, caller.BP);
    const DriverCall& last = w.calls.back();
    EXPECT_EQ(r.CX, last.cx == kAny ? caller.CX : static_cast<uint16_t>(last.cx));
    if (w.entry == &SbcModule::ctv_init && !memory) {
        EXPECT_EQ(r.DX, dgroup);
    } else {
        EXPECT_EQ(r.DX, last.dx == kAny ? caller.DX : static_cast<uint16_t>(last.dx));
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Wrappers,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kWrappers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// --- the native drivers ------------------------------------------------------

bool have_sox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

FILE* g_voice_file = nullptr;
FILE* voice_file(int handle) { return handle == 5 ? g_voice_file : nullptr; }

class NativeDriver : public SbTest, public ::testing::WithParamInterface<const char*> {
protected:
    qxtest::TempDir dir;
    std::string voc;

    void SetUp() override {
        SbTest::SetUp();
        if (!have_sox()) GTEST_SKIP() << "sox is not installed";
        voc = dir.at("clip.voc");
        ASSERT_EQ(
            std::system(
                ("sox -n -r 8000 -b 8 -e unsigned-integer -c 1 " + voc + " synth 0.5 sine 440 2>/dev/null").c_str()),
            0);
        ASSERT_EQ(audio_init(44100, 0), 0);
        ctvoice_reset();
        start(GetParam());
        far_register(m->driver_seg, 0, m->form == SbDriverForm::Memory ? ctvoice_entry : ctvdsk_entry, "voice driver");
    }
    void TearDown() override {
        ctvoice_reset();
        ctvoice_set_file_source(nullptr);
        if (g_voice_file) std::fclose(g_voice_file);
        g_voice_file = nullptr;
        audio_shutdown();
        SbTest::TearDown();
    }
    uint16_t status() const { return vars().get(V::voice_status); }
    void init(uint16_t buffers = 16) {
        vars().set(V::voice_status, 0x5555);
        if (m->form == SbDriverForm::Disk) push_args({buffers});
        call(m->seg, m->ctv_init);
    }
    // Plays the clip: from memory (the blocks behind the file header), or
    // from an open handle.
    void play() {
        if (m->form == SbDriverForm::Memory) {
            const std::vector<uint8_t> bytes = read_file(voc);
            ASSERT_GT(bytes.size(), 0x1Au);
            const uint16_t first_block = static_cast<uint16_t>(bytes[0x14] | bytes[0x15] << 8);
            const uint16_t seg = 0x3000;
            poke_bytes(seg, 0, std::vector<uint8_t>(bytes.begin() + first_block, bytes.end()));
            push_args({0x0000, seg});
        } else {
            if (g_voice_file) std::fclose(g_voice_file);
            g_voice_file = std::fopen(voc.c_str(), "rb");
            ASSERT_NE(g_voice_file, nullptr);
            ctvoice_set_file_source(voice_file);
            push_args({5});
        }
        call(m->seg, m->ctv_play);
    }
};

TEST_P(NativeDriver, StatusWordFollowsTheClip) {
    init();
    EXPECT_EQ(status(), 0);
    play();
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(status(), 0xFFFF);
    if (m->ctv_stop) {
        call(m->seg, m->ctv_stop);
    } else {
        call(m->seg, m->ctv_terminate);
    }
    EXPECT_EQ(status(), 0);
}

TEST_P(NativeDriver, DiskPlayWhilePlayingIsRefused) {
    if (m->form != SbDriverForm::Disk) GTEST_SKIP();
    init();
    play();
    ASSERT_EQ(r.AX, 0);
    play();
    EXPECT_EQ(r.AX, 1);
    EXPECT_EQ(status(), 0xFFFF) << "the first clip goes on";
}

TEST_P(NativeDriver, DiskInitWithNoBuffersStillAcceptsAPlay) {
    if (m->form != SbDriverForm::Disk) GTEST_SKIP();
    init(0);
    EXPECT_EQ(r.AX, 0);
    play();
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(status(), 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Programs, NativeDriver, ::testing::Values("menu", "prolog", "sel", "stg1", "stg5", "epilog"));

}  // namespace
}  // namespace sbtest
