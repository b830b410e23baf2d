// The voice-driver entries called on the emulated machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/voice.h"
#include "tests/host_audio/audio_test_util.h"
#include "tests/support/machine.h"

namespace {

using qxtest::kDataSeg;

constexpr uint16_t kMemDrv = 0x1500;  // load-relative segments of the driver images
constexpr uint16_t kDskDrv = 0x1600;
constexpr uint16_t kStatusOff = 0x0100;
constexpr uint16_t kVocOff = 0x0400;

// The disk driver's view of the DOS handle table: handle 5 only.
FILE* g_handle5 = nullptr;
FILE* handle_file(int handle) { return handle == 5 ? g_handle5 : nullptr; }

class VoiceEntry : public qxtest::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        qxaudio::fresh_mixer();
        ctvoice_reset();
        audio_render(nullptr, 0);
        far_register(kMemDrv, 0, ctvoice_entry, "ctvoice_entry");
        far_register(kDskDrv, 0, ctvdsk_entry, "ctvdsk_entry");
        ctvoice_set_file_source(handle_file);
        unsetenv("QX_TRACE_VOICE");
    }
    void TearDown() override {
        ctvoice_set_file_source(nullptr);
        if (g_handle5) std::fclose(g_handle5);
        g_handle5 = nullptr;
    }

    // One driver call with the given registers; gives the record after it.
    CpuRegs& fn(uint16_t driver, uint16_t bx, uint16_t ax = 0, uint16_t dx = 0) {
        r.BX = bx;
        r.AX = ax;
        r.DX = dx;
        r.CF = 1;
        call(driver, 0);
        EXPECT_EQ(r.CF, 0);
        return r;
    }
    uint16_t status() const { return peek16(kDataSeg, kStatusOff); }

    // A sound block of n samples at 10000 Hz in game memory at ES:kVocOff.
    void voice_in_memory(uint16_t n) {
        const uint16_t len = static_cast<uint16_t>(n + 2);
        poke_bytes(kDataSeg, kVocOff, {1, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), 0, 0x9C, 0});
        for (uint16_t i = 0; i < n; ++i) poke8(kDataSeg, static_cast<uint16_t>(kVocOff + 6 + i), 0xC0);
        poke8(kDataSeg, static_cast<uint16_t>(kVocOff + 6 + n), 0);
        r.ES = kDataSeg;
        r.DI = kVocOff;
    }
    void register_status_word() {
        r.ES = kDataSeg;
        r.DI = kStatusOff;
        fn(kMemDrv, VOICE_FN_STATUS_ADDR);
    }
    // Renders until the mixer is through with the clip.
    void play_out() {
        for (int i = 0; i < 1000 && audio_voice_busy(); ++i) qxaudio::render(512);
    }
};

TEST_F(VoiceEntry, StatusWordFollowsThePlay) {
    poke16(kDataSeg, kStatusOff, 0x1234);
    register_status_word();
    EXPECT_EQ(status(), 0x0000);
    voice_in_memory(100);
    EXPECT_EQ(fn(kMemDrv, VOICE_FN_PLAY, 0x5555).AX, 0);
    EXPECT_EQ(status(), 0xFFFF);
    EXPECT_EQ(g_ct.playing, 1);
    qxaudio::render(100);
    ctvoice_pump();
    EXPECT_EQ(status(), 0xFFFF) << "still playing";
    play_out();
    EXPECT_EQ(status(), 0xFFFF) << "cleared only by the next call or poll";
    ctvoice_pump();
    EXPECT_EQ(status(), 0x0000);
    EXPECT_EQ(g_ct.playing, 0);
}

TEST_F(VoiceEntry, NextDriverCallClearsTheStatusWordToo) {
    register_status_word();
    voice_in_memory(10);
    fn(kMemDrv, VOICE_FN_PLAY);
    play_out();
    EXPECT_EQ(fn(kMemDrv, VOICE_FN_VERSION).AX, 0x0202);
    EXPECT_EQ(status(), 0x0000);
}

TEST_F(VoiceEntry, StopClearsTheStatusWordAtOnce) {
    register_status_word();
    voice_in_memory(2000);
    fn(kMemDrv, VOICE_FN_PLAY);
    qxaudio::render(10);
    for (uint16_t stop : {VOICE_FN_STOP, VOICE_FN_TERMINATE, VOICE_FN_BREAK_LOOP}) {
        voice_in_memory(2000);
        fn(kMemDrv, VOICE_FN_PLAY);
        EXPECT_EQ(status(), 0xFFFF);
        EXPECT_EQ(fn(kMemDrv, stop, 0x7777).AX, 0x7777);
        EXPECT_EQ(status(), 0x0000) << stop;
        EXPECT_EQ(g_ct.playing, 0);
        qxaudio::render(1);
        EXPECT_EQ(audio_voice_busy(), 0);
    }
}

TEST_F(VoiceEntry, PlayOfNothingLeavesTheStatusWord) {
    register_status_word();
    poke8(kDataSeg, kVocOff, 0);  // terminator first
    r.ES = kDataSeg;
    r.DI = kVocOff;
    EXPECT_EQ(fn(kMemDrv, VOICE_FN_PLAY, 9).AX, 0);
    EXPECT_EQ(status(), 0x0000);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(VoiceEntry, PlayPastOneMegabyteIsRefused) {
    register_status_word();
    r.ES = 0xFFFF;
    r.DI = 0x0010;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fn(kMemDrv, VOICE_FN_PLAY, 9).AX, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "voc_decode: invalid addr FFFF:0010 (lin 100000 >= MEM_SIZE)\n");
    EXPECT_EQ(status(), 0x0000);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(VoiceEntry, StatusWordWritesFollowTheMemoryRules) {
    // At the end of a segment the high byte wraps to offset 0.
    r.ES = kDataSeg;
    r.DI = 0xFFFF;
    poke8(kDataSeg, 0, 0x55);
    fn(kMemDrv, VOICE_FN_STATUS_ADDR);
    voice_in_memory(10);
    const uint32_t writes = g_mem_writes;
    fn(kMemDrv, VOICE_FN_PLAY);
    EXPECT_EQ(peek8(kDataSeg, 0xFFFF), 0xFF);
    EXPECT_EQ(peek8(kDataSeg, 0x0000), 0xFF);
    EXPECT_EQ(g_mem_writes - writes, 2u + 4u) << "two status bytes and the far call's return address";
}

struct FnCase {
    uint16_t driver, bx, ax, dx;
    uint16_t ax_out, dx_out;
};

TEST_F(VoiceEntry, FunctionAnswers) {
    const FnCase cases[] = {
        {kMemDrv, 0, 9, 9, 0x0202, 9},
        {kMemDrv, 1, 0x220, 9, 0, 9},
        {kMemDrv, 2, 7, 9, 0, 9},
        {kMemDrv, 3, 9, 9, 0, 9},
        {kMemDrv, 4, 0x1201, 9, 0x1201, 9},
        {kMemDrv, 7, 9, 9, 1, 9},
        {kMemDrv, 8, 9, 9, 9, 9},
        {kMemDrv, 9, 9, 9, 9, 9},
        {kMemDrv, 10, 9, 9, 0, 9},
        {kMemDrv, 11, 9, 9, 0, 9},
        {kMemDrv, 12, 9, 9, 9, 9},
        {kDskDrv, 0, 9, 9, 0x0202, 9},
        {kDskDrv, 1, 0x220, 9, 0, 9},
        {kDskDrv, 2, 7, 9, 0, 9},
        {kDskDrv, 3, 9, 9, 0, 9},
        {kDskDrv, 4, 1, 9, 0, 9},
        {kDskDrv, 5, 0x200, kDataSeg, 0, kDataSeg},
        {kDskDrv, 7, 9, 9, 1, 9},
        {kDskDrv, 8, 9, 9, 0, 9},
        {kDskDrv, 9, 9, 9, 0, 9},
        {kDskDrv, 10, 9, 9, 0, 9},
        {kDskDrv, 11, 9, 9, 0, 9},
        {kDskDrv, 12, 9, 9, 0, 9},
        {kDskDrv, 13, 9, 9, 0, 9},
        {kDskDrv, 15, 2, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const CpuRegs before = r;
        fn(c.driver, c.bx, c.ax, c.dx);
        EXPECT_EQ(r.AX, c.ax_out) << std::hex << c.driver << " fn " << std::dec << c.bx;
        EXPECT_EQ(r.DX, c.dx_out) << std::hex << c.driver << " fn " << std::dec << c.bx;
        EXPECT_EQ(r.CX, before.CX);
        EXPECT_EQ(r.SI, before.SI);
        EXPECT_EQ(r.DS, before.DS);
    }
    EXPECT_EQ(g_ct.base_port, 0x220);
    EXPECT_EQ(g_ct.irq, 7);
    EXPECT_EQ(g_ct.speaker_on, 1);
    EXPECT_EQ(g_ct.status_seg, kDataSeg);
    EXPECT_EQ(g_ct.status_off, 0x200);
    EXPECT_EQ(g_dsk_buf, 3);
    fn(kDskDrv, VOICE_FN_INIT, 0);
    EXPECT_EQ(g_dsk_buf, 1) << "function 3 sets at least 1";
    fn(kMemDrv, VOICE_FN_SPEAKER, 0xFF00);
    EXPECT_EQ(g_ct.speaker_on, 0) << "only AL counts";
}

TEST_F(VoiceEntry, UnknownFunctionsAndTracing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(fn(kMemDrv, 13).AX, 1);
    EXPECT_EQ(fn(kDskDrv, 16).AX, 1);
    EXPECT_EQ(fn(kMemDrv, 0xFFFF).AX, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ctvoice: unknown function 13\nctvdsk: unknown function 16\n"
              "ctvoice: unknown function 65535\n");

    setenv("QX_TRACE_VOICE", "1", 1);
    r.ES = 0x1234;
    r.DI = 0x5678;
    r.CX = 0x0BCD;
    testing::internal::CaptureStderr();
    fn(kMemDrv, 0, 0xABCD);
    fn(kDskDrv, 14, 0x0102, 0x0304);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ctvoice fn 0 ax=ABCD es:di=1234:5678\nctvdsk fn 14 ax=0102 dx=0304 cx=0BCD\n");

    setenv("QX_TRACE_VOICE", "0", 1);
    testing::internal::CaptureStderr();
    fn(kMemDrv, 0, 0xABCD);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "QX_TRACE_VOICE=0 is off";
}

// --- disk driver ----------------------------------------------------------------------

class DiskVoice : public VoiceEntry {
protected:
    qxaudio::TempDir dir;
    // Opens a voice file as DOS handle 5.
    void open_handle(const std::vector<uint8_t>& bytes) {
        qxaudio::write_file(dir.at("v.voc"), bytes);
        g_handle5 = std::fopen(dir.at("v.voc").c_str(), "rb");
        ASSERT_NE(g_handle5, nullptr);
    }
    // A Creative Voice File with one sound block (length field: samples + 2,
    // or the given value).
    std::vector<uint8_t> voice_file(size_t samples, uint32_t len_field = 0) {
        std::vector<uint8_t> f = qxaudio::voc_header(26);
        const size_t len = len_field ? len_field : samples + 2;
        for (uint8_t b : {uint8_t{1}, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                          static_cast<uint8_t>(len >> 16), uint8_t{0x9C}, uint8_t{0}}) {
            f.push_back(b);
        }
        f.insert(f.end(), samples, 0xC0);
        f.push_back(0);
        return f;
    }
    uint16_t last_error() { return fn(kDskDrv, VOICE_FN_DSK_ERROR, 0, 0x99).AX; }
};

TEST_F(DiskVoice, RefusalsSetTheirErrorCodes) {
    open_handle(voice_file(100));
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 1) << "before function 3";
    EXPECT_EQ(last_error(), VOICE_ERR_NO_BUFFER);
    EXPECT_EQ(r.DX, 0);

    fn(kDskDrv, VOICE_FN_INIT, 4);
    EXPECT_EQ(last_error(), 0);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 4).AX, 1);
    EXPECT_EQ(last_error(), VOICE_ERR_HANDLE);

    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(last_error(), VOICE_ERR_HANDLE) << "a successful play keeps the error code";
    EXPECT_EQ(audio_voice_busy(), 1);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 1) << "a clip still sounds";
    EXPECT_EQ(last_error(), VOICE_ERR_BUSY);

    fn(kDskDrv, VOICE_FN_RECORD);
    EXPECT_EQ(last_error(), VOICE_ERR_RECORD);
}

TEST_F(DiskVoice, PlaysTheFileFromItsPositionAndLeavesItAtTheEnd) {
    const auto file = voice_file(200000);  // more than the first read buffer
    open_handle(file);
    fn(kDskDrv, VOICE_FN_STATUS_ADDR, kStatusOff, kDataSeg);
    fn(kDskDrv, VOICE_FN_INIT, 1);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(status(), 0xFFFF);
    EXPECT_EQ(std::ftell(g_handle5), static_cast<long>(file.size()));
    // 200000 samples at 10000 Hz: 20 s, 882000 output frames.
    qxaudio::render(44100);
    AudioStats s{};
    EXPECT_EQ(audio_stats(&s)->voice_frames, 44100u);
    fn(kDskDrv, VOICE_FN_STOP);
    EXPECT_EQ(status(), 0x0000);

    // From the current position: a header-less file of blocks after 3 bytes.
    std::vector<uint8_t> tail{9, 9, 9, 2, 3, 0, 0, 0x80, 0x80, 0x80, 0};
    qxaudio::render(1);
    std::fclose(g_handle5);
    open_handle(tail);
    std::fseek(g_handle5, 3, SEEK_SET);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(status(), 0xFFFF);
}

TEST_F(DiskVoice, NothingToPlayAnswersZero) {
    open_handle({0});
    fn(kDskDrv, VOICE_FN_STATUS_ADDR, kStatusOff, kDataSeg);
    fn(kDskDrv, VOICE_FN_DSK_BUFFER, 0, 1);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(status(), 0x0000);
    EXPECT_EQ(g_ct.playing, 0);
}

TEST_F(DiskVoice, SoxFileIsPlayed) {
    if (!qxaudio::have_sox()) GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(qxaudio::sox("-n -r 11025 -b 8 -e unsigned-integer -c 1 " + dir.at("s.voc") + " synth 0.2 sine 440"));
    g_handle5 = std::fopen(dir.at("s.voc").c_str(), "rb");
    ASSERT_NE(g_handle5, nullptr);
    fn(kDskDrv, VOICE_FN_INIT, 1);
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(audio_voice_busy(), 1);
    play_out();
    AudioStats s{};
    // 2205 samples at 10989 Hz: about 8850 frames at 44100 Hz.
    EXPECT_NEAR(audio_stats(&s)->voice_frames, 2205.0 * 44100 / 10989, 2);
}

TEST_F(DiskVoice, OversizedFileIsReadUpToTheCap) {
    // A file larger than the cap: a sound block that claims all it can.
    const size_t samples = kVoiceClipMax + 1000;
    qxaudio::write_file(dir.at("big.voc"), voice_file(samples, 0xFFFFFF));
    g_handle5 = std::fopen(dir.at("big.voc").c_str(), "rb");
    ASSERT_NE(g_handle5, nullptr);
    fn(kDskDrv, VOICE_FN_INIT, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fn(kDskDrv, VOICE_FN_PLAY, 5).AX, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ctvdsk: voice file longer than 16777216 bytes, cut\n");
    EXPECT_EQ(audio_voice_busy(), 1);
    std::fseek(g_handle5, 0, SEEK_CUR);
    EXPECT_EQ(std::ftell(g_handle5), static_cast<long>(samples + 33));
}

// --- reset and the answers for other builds ---------------------------------------------

TEST_F(VoiceEntry, ResetStopsAndForgetsEverything) {
    register_status_word();
    voice_in_memory(5000);
    fn(kMemDrv, VOICE_FN_PLAY);
    fn(kDskDrv, VOICE_FN_INIT, 3);
    ctvoice_reset();
    EXPECT_EQ(g_ct.status_set, 0);
    EXPECT_EQ(g_ct.playing, 0);
    EXPECT_EQ(g_dsk_buf, 0);
    EXPECT_EQ(g_dsk_err, 0);
    qxaudio::render(1);
    EXPECT_EQ(audio_voice_busy(), 0);
}

TEST_F(VoiceEntry, RegisteredAnswersForOtherBuilds) {
    ctvoice_register();
    EXPECT_EQ(far_lookup(static_cast<uint16_t>(g_load_seg + 0x15E5), 0), &ctvoice_entry);
    EXPECT_EQ(far_lookup(static_cast<uint16_t>(g_load_seg + 0x1643), 0x23B4), &mpu401_entry);

    r.AX = 0;
    call(0x159E, 0x00E8);  // sb_irq_probe
    EXPECT_EQ(r.AX, 7);
    const auto a = static_cast<uint16_t>(g_load_seg + 0x1ADF);
    const auto b = static_cast<uint16_t>(g_load_seg + 0x2020);
    EXPECT_EQ(peek16(a, 0x10F2), 7);
    EXPECT_EQ(peek8(a, 0x10EC), 7);
    EXPECT_EQ(peek16(b, 0x03E8), 7);
    EXPECT_EQ(peek16(b, 0x03E6), 0x220);

    call(0x0B3A, 0x00EC);  // sb_irq_probe_qxr2b
    EXPECT_EQ(peek16(r.DS, 0x0610), 7);
    call(0x0B3A, 0x01F8);  // sb_detect
    EXPECT_EQ(r.AX, 6);
    r.CF = 1;
    call(0x154A, 0x0488);  // sb_dsp_reset
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.CF, 0);
    r.DX = 5;
    call(0x1643, 0x23B4);
    EXPECT_EQ(r.AX, 0);
    EXPECT_EQ(r.DX, 0);
}

}  // namespace
