// The Sound Blaster's digitized voice end to end: each program that has
// voice on in its state record probes the card, finds its interrupt line,
// starts the voice driver, plays its effects or clips and shuts the driver
// down again; the intro and the ending start the card's MIDI driver when the
// record asks for MIDI through the card.
//
// The music device is the MT-32 while the host synthesizer is the FM chip:
// the game sends its music to the MIDI port, which nothing renders, so
// whatever the WAV holds is voice.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "game/sound_blaster/sound_blaster.h"
#include "game/voice_fx/voice_fx.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/param_print.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

using qxtest::PrintTo;

constexpr uint8_t kMt32 = 3, kSoundCanvas = 4;
constexpr uint8_t kSbMidi = 1, kVoice = 2;

// The histogram name of the routine at seg:off of a program.
std::string row(const char* program, uint16_t seg, uint16_t off) {
    char s[40];
    std::snprintf(s, sizeof s, "f_%s_%04X_%04X", program, seg, off);
    return s;
}

// The state record: the sound set-up, the stage, and a player who owns
// every special weapon and holds the first.
void write_state(const std::string& path, uint8_t device, uint8_t interface, uint8_t stage = 1) {
    std::string s(24, '\0');
    s[0x00] = static_cast<char>(device);
    s[0x01] = static_cast<char>(interface);
    s[0x02] = 2;
    s[0x03] = static_cast<char>(stage);
    s[0x09] = 3;
    s[0x0A] = 6;
    s[0x0B] = 6;   // shield
    s[0x0D] = 3;   // lives
    s[0x0F] = 23;  // main weapon
    s[0x10] = 25;  // special weapon
    for (int i = 0; i < 5; ++i) s[static_cast<size_t>(0x13 + i)] = 1;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
}

// The audio summary's voice clip count ("... N voice clips ..."), -1 when
// the run printed none.
long voice_clips(const std::string& err) {
    const size_t at = err.find(" voice clips");
    if (at == std::string::npos) return -1;
    size_t from = err.rfind(' ', at - 1);
    return std::stol(err.substr(from + 1, at - from - 1));
}

// The card module's probe rows of a program: the card and line probes, the
// four line handlers, the delay calibration's tick handler, the driver's
// start-up.
struct ProbeRows {
    std::string probe_card, detect_irq, irq2, irq3, irq5, irq7, tick, ctv_init;
};
ProbeRows probe_rows(const char* program, const SbcModule& m) {
    return {row(program, m.seg, m.probe_card), row(program, m.seg, m.detect_irq), row(program, m.seg, m.irq2_isr),
            row(program, m.seg, m.irq3_isr),   row(program, m.seg, m.irq5_isr),   row(program, m.seg, m.irq7_isr),
            row(program, m.seg, m.tick_isr),   row(program, m.seg, m.ctv_init)};
}

// The probes ran once and found the card on the line the emulated card
// raises (IRQ 7), or on none when the host delivers no card interrupt.
void expect_probed(const Outcome& o, const ProbeRows& p, bool irq_delivered) {
    EXPECT_EQ(o.calls(p.probe_card), 1u);
    EXPECT_EQ(o.calls(p.detect_irq), 1u);
    EXPECT_GE(o.calls(p.tick), 3u) << "the delay calibration counts between timer ticks";
    EXPECT_EQ(o.calls(p.irq7), irq_delivered ? 1u : 0u);
    // The emulated card raises its interrupt on IRQ 7 only.
    EXPECT_EQ(o.calls(p.irq2), 0u);
    EXPECT_EQ(o.calls(p.irq3), 0u);
    EXPECT_EQ(o.calls(p.irq5), 0u);
}

// --- the stages: Space announces the special weapon, Esc shuts down --------

struct StageCase {
    int stage;
    const SbcModule* sb;
    const VfxCopy* vfx;
    bool irq_delivered;  // false: QX_NO_SB_IRQ
};

void PrintTo(const StageCase& c, std::ostream* os) {
    *os << "stg" << c.stage << (c.irq_delivered ? "" : " without card interrupts");
}

class StageVoice : public E2eTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageVoice, SpaceAnnouncesTheWeaponAndEscShutsTheDriverDown) {
    const StageCase& c = GetParam();
    const std::string name = "stg" + std::to_string(c.stage);
    const char* p = name.c_str();
    write_state(game.at(synth::kStateFile), kMt32, kVoice, static_cast<uint8_t>(c.stage));
    GameRun r;
    r.seconds = 6;
    r.wav = true;
    // Stage 1 starts a new ship, which owns no special weapon: the
    // keyboard's sequence Q W E R T Y U gives it all of them first.
    if (c.stage == 1) {
        for (const char* k : {"1:Q", "1.1:W", "1.2:E", "1.3:R", "1.4:T", "1.5:Y", "1.6:U"}) r.keys.push_back(k);
    }
    for (const char* k : {"2:SPACE~0.2", "3:SPACE~0.2", "5:ESC~0.3"}) r.keys.push_back(k);
    r.extra = {"--verbose"};
    r.callhist = true;
    r.run = {name, "k"};
    r.env = {"QX_TRACE_VOICE=1"};
    if (!c.irq_delivered) r.env.push_back("QX_NO_SB_IRQ=1");
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    expect_probed(o, probe_rows(p, *c.sb), c.irq_delivered);
    // The driver learns the card's port and the line the probe found.
    EXPECT_NE(o.err.find("ctvoice fn 1 ax=0220 "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.irq_delivered ? "ctvoice fn 2 ax=0007 " : "ctvoice fn 2 ax=0000 "), std::string::npos);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_init)), 1u);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_speaker)), 1u);
    // Each Space plays the weapon's effect: the current one stops, the new
    // one starts.
    const uint64_t plays = o.calls(row(p, c.vfx->seg, c.vfx->play));
    EXPECT_GE(plays, 2u);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_stop)), plays);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_play)), plays);
    // Esc: the stage shuts the voice driver down before it hands over.
    EXPECT_EQ(o.calls(row(p, c.vfx->seg, c.vfx->shutdown)), 1u);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_terminate)), 1u);

    EXPECT_GE(voice_clips(o.err), static_cast<long>(plays)) << o.err;
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.peak(0.0, 1.0), 0) << "something sounds before the first effect";
    EXPECT_GT(w.peak(1.0, 4.0), 2000) << "the effects were not heard";
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageVoice,
    ::testing::Values(StageCase{1, &kSbcStg1, &vfx::kStg1, true}, StageCase{2, &kSbcStg2, &vfx::kStg2, true},
                      StageCase{3, &kSbcStg3, &vfx::kStg3, true}, StageCase{4, &kSbcStg4, &vfx::kStg4, true},
                      StageCase{5, &kSbcStg5, &vfx::kStg5, true}, StageCase{3, &kSbcStg3, &vfx::kStg3, false}),
    [](const auto& info) {
        return "stg" + std::to_string(info.param.stage) + (info.param.irq_delivered ? "_Irq7" : "_NoCardIrq");
    });

class StageVoiceTwice : public E2eTest {};

// The same stage run twice with FM music and voice effects, two of them
// started within a few frames of each other, gives the same WAV to the byte.
TEST_F(StageVoiceTwice, GivesTheSameWav) {
    std::string wavs[2];
    for (std::string& bytes : wavs) {
        write_state(game.at(synth::kStateFile), 2, kVoice, 2);
        GameRun r;
        r.seconds = 4;
        r.wav = true;
        r.keys = {"1:SPACE", "1.03:SPACE", "2:SPACE", "2.5:SPACE"};
        r.run = {"stg2", "k"};
        const Outcome o = start(r);
        EXPECT_CLEAN_RUN(o);
        std::ifstream in(wav_path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(wavs[0].size(), 44u);
    EXPECT_TRUE(wavs[0] == wavs[1]) << "the two runs sound different";
}

// --- the intro: its story told by voice clips ------------------------------

class IntroVoice : public E2eTest {};

// With voice on the intro's three narrated passages play clips 1 to 24
// instead of drawing their lines, the zoom scene plays its own clip, and
// the intro shuts the driver down before it hands over to the select
// screen.
TEST_F(IntroVoice, TellsTheStoryByItsClipsAndHandsOver) {
    write_state(game.at(synth::kStateFile), kMt32, kVoice);
    GameRun r;
    // The hand-over comes at about 90 s; the title menu it leads to times
    // out to the high-score screen and the intro's title at about 97 s,
    // which would count the intro's rows a second time.
    r.seconds = 94;
    r.wav = true;
    r.extra = {"--verbose"};
    r.env = {"QX_TRACE_EXEC=1", "QX_TRACE_VOICE=1"};
    r.callhist = true;
    r.run = {"prolog", "k", "P"};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const size_t back = o.err.find("qx: exec QVX.EXE r r S");
    ASSERT_NE(back, std::string::npos) << "the intro never handed over";
    EXPECT_NE(o.err.find("qx: exec sel.p2 k a", back), std::string::npos);

    const SbcModule& sb = kSbcProlog;
    const VfxCopy& v = vfx::kProlog;
    expect_probed(o, probe_rows("prolog", sb), true);
    EXPECT_NE(o.err.find("ctvdsk fn 1 ax=0220 "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("ctvdsk fn 2 ax=0007 "), std::string::npos);
    EXPECT_EQ(o.calls(row("prolog", v.seg, v.init)), 1u);
    EXPECT_EQ(o.calls(row("prolog", sb.seg, sb.ctv_init)), 1u);
    const auto clips = static_cast<uint64_t>(synth::kIntroClips + 1);
    EXPECT_EQ(o.calls(row("prolog", v.seg, v.play_file)), clips);
    EXPECT_EQ(o.calls(row("prolog", sb.seg, sb.ctv_play)), clips);
    EXPECT_EQ(voice_clips(o.err), static_cast<long>(clips)) << o.err;
    // Speaker off and the driver's end, once, before the hand-over.
    EXPECT_EQ(o.calls(row("prolog", v.seg, v.shutdown)), 1u);
    EXPECT_EQ(o.calls(row("prolog", sb.seg, sb.ctv_terminate)), 1u);
    EXPECT_EQ(o.calls(row("prolog", sb.seg, sb.ctv_speaker)), 2u);

    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.0, 100.0), 2000) << "no clip was heard";
}

// --- voice files missing from the game folder --------------------------------

class MissingVoice : public E2eTest {};

// A stage whose voice bank is missing says so once and plays no effect; the
// run goes on as with voice off.
TEST_F(MissingVoice, AStageWithoutItsBankSaysSoAndPlaysNothing) {
    write_state(game.at(synth::kStateFile), kMt32, kVoice, 2);
    ASSERT_EQ(std::remove(game.at(synth::voice_bank_name(2)).c_str()), 0);
    GameRun r;
    r.seconds = 4;
    r.wav = true;
    r.keys = {"2:SPACE~0.2", "3:SPACE~0.2"};
    r.extra = {"--verbose"};
    r.callhist = true;
    r.run = {"stg2", "k"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const std::string said = "voice bank " + synth::voice_bank_name(2) + " is missing";
    const size_t at = o.err.find(said);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(said, at + 1), std::string::npos) << "said more than once";
    EXPECT_GE(o.calls(row("stg2", vfx::kStg2.seg, vfx::kStg2.play)), 2u);
    EXPECT_EQ(o.calls(row("stg2", kSbcStg2.seg, kSbcStg2.ctv_play)), 0u);
    EXPECT_EQ(voice_clips(o.err), 0) << o.err;
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.peak(0.0, 4.0), 0);
}

// The intro without its clip files: every clip it asks for fails to open,
// nothing plays, and the story still goes through its passages to the
// hand-over.
TEST_F(MissingVoice, TheIntroWithoutItsClipsStillTellsItsStory) {
    write_state(game.at(synth::kStateFile), kMt32, kVoice);
    for (int n = 0; n <= synth::kIntroClips; ++n) {
        ASSERT_EQ(std::remove(game.at(synth::intro_clip_name(n)).c_str()), 0);
    }
    GameRun r;
    r.seconds = 110;
    r.extra = {"--verbose"};
    r.env = {"QX_TRACE_EXEC=1"};
    r.callhist = true;
    r.run = {"prolog", "k", "P"};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_NE(o.err.find("qx: exec QVX.EXE r r S"), std::string::npos) << "the intro never handed over";
    EXPECT_EQ(o.calls(row("prolog", vfx::kProlog.seg, vfx::kProlog.play_file)),
              static_cast<uint64_t>(synth::kIntroClips + 1));
    EXPECT_EQ(o.calls(row("prolog", kSbcProlog.seg, kSbcProlog.ctv_play)), 0u);
    EXPECT_EQ(voice_clips(o.err), 0) << o.err;
}

// --- the card's MIDI driver in the disk-driver programs ----------------------

struct MidiCase {
    const char* program;
    const char* args[2];
    const SbcModule* sb;
    const SbdModule* sbd;
};

class CardMidi : public E2eTest, public ::testing::WithParamInterface<MidiCase> {};

// With the Sound Canvas through the card's MIDI port the program starts the
// card's MIDI driver (card probe, line probe, the DSP's version), and its
// music reaches the synthesizer byte by byte through the driver.
TEST_P(CardMidi, StartsTheDriverAndSendsTheMusicThroughIt) {
    const MidiCase& c = GetParam();
    write_state(game.at(synth::kStateFile), kSoundCanvas, kSbMidi);
    GameRun r;
    r.seconds = 5;
    r.sound = "S";
    r.wav = true;
    r.extra = {"--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    r.callhist = true;
    r.run = {c.program};
    for (const char* a : c.args) {
        if (a) r.run.push_back(a);
    }
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const char* p = c.program;
    const SbdModule& d = *c.sbd;
    expect_probed(o, probe_rows(p, *c.sb), true);
    EXPECT_EQ(o.calls(row(p, d.seg, d.midi_init)), 1u);
    EXPECT_EQ(o.calls(row(p, d.seg, d.driver_init)), 1u);
    EXPECT_EQ(o.calls(row(p, d.seg, d.dsp_get_version)), 1u);
    EXPECT_GE(o.calls(row(p, d.seg, d.dsp_write)), 1u);
    EXPECT_GE(o.calls(row(p, d.seg, d.dsp_read)), 1u);
    const uint64_t sent = o.calls(row(p, d.seg, d.send_byte));
    EXPECT_GT(sent, 0u);
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->midi_write)), sent);
    // No voice: the voice driver never starts.
    EXPECT_EQ(o.calls(row(p, c.sb->seg, c.sb->ctv_init)), 0u);
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GT(w.peak(0.0, 5.0), 200) << "no music was heard";
}

INSTANTIATE_TEST_SUITE_P(Programs, CardMidi,
                         ::testing::Values(MidiCase{"prolog", {"k", "T"}, &kSbcProlog, &kSbdProlog},
                                           MidiCase{"epilog", {"k", nullptr}, &kSbcEpilog, &kSbdEpilog}),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace qxe2e
