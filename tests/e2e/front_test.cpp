// The front program's route from a fresh state: the intro, Esc, the select
// screen's title menu, a new game, the stage announcement and stage 1; the
// state file and the score table that the route writes; every music device
// and the voice effects; the same run twice; and a run from a folder whose
// programs came packed and went through the launcher's import.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "run/texts.h"
#include "launcher/game_import.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/launcher/packers.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// The palette file's records, as the screen shows their colours.
class Palettes {
public:
    explicit Palettes(const std::string& path) : bytes_(slurp(path)) {}
    bool ok() const { return bytes_.size() >= static_cast<size_t>(synth::kPaletteRecords) * 768; }
    uint32_t rgb(int record, uint8_t index) const {
        const auto widen = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        const size_t at = static_cast<size_t>(record) * 768 + static_cast<size_t>(index) * 3;
        const auto c = [&](size_t i) { return static_cast<uint8_t>(bytes_[at + i] & 0x3F); };
        return widen(c(0)) << 16 | widen(c(1)) << 8 | widen(c(2));
    }

private:
    std::string bytes_;
};

// Whether the shot shows the picture with its top-left corner at (x, y):
// every pixel of it (of its first `rows` rows) but the transparent colour 0
// in the palette's colour.
bool shows_at(const Shot& s, const synth::Picture& p, const Palettes& pal, int record, int x, int y,
              int rows = 0xFFFF) {
    bool any = false;
    for (int py = 0; py < std::min<int>(p.height, rows); ++py) {
        for (int px = 0; px < p.width; ++px) {
            const uint8_t v = p.pixels[static_cast<size_t>(py) * p.width + static_cast<size_t>(px)];
            if (v == 0) continue;
            if (s.pixel(x + px, y + py) != pal.rgb(record, v)) return false;
            any = true;
        }
    }
    return any;
}

// Where on the shot the picture stands whole, if anywhere.
std::optional<std::pair<int, int>> locate(const Shot& s, const synth::Picture& p, const Palettes& pal, int record) {
    for (int y = 0; y + p.height <= s.h; ++y) {
        for (int x = 0; x + p.width <= s.w; ++x) {
            if (shows_at(s, p, pal, record, x, y)) return std::make_pair(x, y);
        }
    }
    return std::nullopt;
}

// The picture centred on (cx, cy) as the sprite blit centres it.
bool shows_centred(const Shot& s, const synth::Picture& p, const Palettes& pal, int record, int cx, int cy) {
    return shows_at(s, p, pal, record, cx - p.width / 2, cy - p.height / 2);
}

// The pictures of an archive the generator wrote, checked against the file.
std::vector<synth::Picture> archive(const std::string& path, std::vector<synth::Picture> pics) {
    EXPECT_EQ(synth::archive_bytes(pics), slurp(path)) << path << " is not the archive the test expects";
    return pics;
}

// The pictures of SEL.PAT as the select program is handed the file: the
// stage-name banners (pictures 2 to 6) redrawn in English from the font.
std::vector<synth::Picture> served_sel(const std::string& game_dir) {
    const std::string sel = slurp(game_dir + "/" + synth::kSelBank);
    const std::string font = slurp(game_dir + "/" + synth::kFontFile);
    size_t size = 0;
    uint8_t* out = sel_pat_build(reinterpret_cast<const uint8_t*>(sel.data()), sel.size(),
                                 reinterpret_cast<const uint8_t*>(font.data()), font.size(), &size);
    std::vector<synth::Picture> pics;
    if (!out) {
        ADD_FAILURE() << "SEL.PAT is not patched";
        return pics;
    }
    const std::string file(reinterpret_cast<const char*>(out), size);
    std::free(out);
    const auto get16 = [&file](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
    };
    size_t at = 0;
    for (int i = 0; i < 15; ++i) {
        const size_t e = file.size() - 90 + 6 * static_cast<size_t>(i);
        synth::Picture p{get16(e), get16(e + 2), get16(e + 4) != 0, {}};
        const size_t count = size_t{p.width} * p.height;
        const size_t stored = p.packed ? get16(e + 4) : count;
        const std::vector<uint8_t> bytes(file.begin() + static_cast<long>(at),
                                         file.begin() + static_cast<long>(at + stored));
        p.pixels = p.packed ? synth::rle_unpack(bytes, count) : bytes;
        pics.push_back(std::move(p));
        at += stored;
    }
    return pics;
}

// Palette records of the route's screens: the intro's opening and the
// select program's start-up.
constexpr int kIntroPalette = 0;
constexpr int kSelPalette = 10;

class FrontRoute : public E2eTest {
protected:
    void fresh_state() {
        std::remove(game.at(synth::kStateFile).c_str());
        std::remove(game.at(synth::kScoreFile).c_str());
    }
    // The route: Esc at 2 s, during the intro's opening animation; Enter at
    // 5 s on the title menu's first entry (a new game).
    GameRun route(double seconds) const {
        GameRun r;
        r.seconds = seconds;
        r.keys = {"2:ESC", "5:ENTER"};
        r.env = {"QX_TRACE_EXEC=1"};
        r.wall_limit = 240;
        return r;
    }
};

TEST_F(FrontRoute, FromAFreshStateIntoStageOne) {
    fresh_state();
    GameRun r = route(12);
    // The intro, the title menu, four stage frames, then the stage
    // announcement, which is on screen at full brightness between two
    // palette fades for only two or three frames: a shot every 10 ms there.
    r.shots = {1.0, 4.0, 9.0, 10.0, 11.0, 12.0};
    constexpr size_t kAnnouncement = 6;
    for (int i = 0; i <= 80; ++i) r.shots.push_back(5.1 + 0.01 * i);
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(exec_lines(o.err), (std::vector<std::string>{"qvx.exe A v", "prolog.p1 k P", "qvx.exe r r S",
                                                           "sel.p2 k a", "QVX.EXE r r K", "qvx1.spr k"}))
        << o.err;
    EXPECT_NE(o.err.find("qx: run stg1 k"), std::string::npos) << o.err;

    const Palettes pal(game.at(synth::kPaletteFile));
    ASSERT_TRUE(pal.ok());
    const auto intro = archive(game.at(synth::kPrologArchive), synth::archive_pictures(75, 1, 2));
    const auto sel = archive(game.at(synth::kSelBank), synth::sel_pictures());
    const auto served = served_sel(game.path());
    ASSERT_EQ(served.size(), 15u);
    EXPECT_EQ(o.err.find("SEL.PAT not recognised"), std::string::npos);

    // The opening: one of its animation pictures centred on colour 15.
    const Shot opening = shot(0);
    ASSERT_TRUE(opening.ok());
    EXPECT_EQ(opening.pixel(0, 0), pal.rgb(kIntroPalette, 15));
    int shown = 0;
    for (int n = 1; n <= 38; ++n) {
        if (shows_centred(opening, intro[static_cast<size_t>(n)], pal, kIntroPalette, 160, 100)) shown = n;
    }
    EXPECT_NE(shown, 0) << "no picture of the opening on screen";

    // The title menu: its picture centred, the cursor on the first entry.
    const Shot menu = shot(1);
    ASSERT_TRUE(menu.ok());
    EXPECT_EQ(menu.pixel(0, 0), pal.rgb(kSelPalette, 0));
    EXPECT_TRUE(shows_centred(menu, sel[14], pal, kSelPalette, 160, 100)) << "title menu picture";
    EXPECT_TRUE(shows_centred(menu, sel[7], pal, kSelPalette, 100, 90)) << "cursor on the first entry";

    // The stage announcement of a new game, once faded in: pictures 8 and
    // 9 and the English banner of stage 1 (picture 2, drawn last, over the
    // bottom row of picture 9), the title menu gone.
    bool announced = false;
    for (size_t i = kAnnouncement; i < r.shots.size(); ++i) {
        const Shot next = shot(i);
        ASSERT_TRUE(next.ok());
        if (shows_at(next, sel[8], pal, kSelPalette, 99, 48) &&
            shows_at(next, sel[9], pal, kSelPalette, 189, 75, 98 - 75) &&
            shows_at(next, served[2], pal, kSelPalette, 110, 98)) {
            announced = true;
            EXPECT_FALSE(locate(next, sel[14], pal, kSelPalette)) << "the title menu is gone";
        }
    }
    EXPECT_TRUE(announced) << "no shot shows the stage announcement";

    // Stage 1 plays: its screen moves on from shot to shot.
    size_t moved = 0;
    for (size_t i = 2; i + 1 < kAnnouncement; ++i) {
        ASSERT_TRUE(shot(i).ok());
        if (shot(i).differing(shot(i + 1)) != 0) ++moved;
    }
    EXPECT_GT(moved, 0u) << "the stage's screen never changed";
    EXPECT_NE(shot(2).differing(menu), 0u);

    // The state file as the front program wrote it on the first start (AdLib,
    // voice on, lives 3, shield maximum 6), with the stage number that the
    // select program's new game left in it.
    std::string state(24, '\0');
    state[0x00] = 2;
    state[0x01] = 2;
    state[0x03] = 1;
    state[0x09] = 3;
    state[0x0A] = 6;
    EXPECT_EQ(slurp(game.at(synth::kStateFile)), state);

    // The score table: no file to read, so the select program's defaults
    // (the names of its image, 50000 down to 10000, lives 3), written whole
    // when it handed over to the stage.
    std::string scores;
    const char* names[5] = {"ANNA", "BORIS", "CARLA", "DMITRI", "EVA"};
    for (int i = 0; i < 5; ++i) {
        const uint32_t score = 10000u * static_cast<uint32_t>(5 - i);
        for (int b = 0; b < 4; ++b) scores.push_back(static_cast<char>((score >> (8 * b)) & 0xFF));
        std::string name(names[i]);
        name.resize(12, '\0');
        scores += name;
        scores.push_back(3);
    }
    EXPECT_EQ(slurp(game.at(synth::kScoreFile)), scores);
}

// An existing score table is read and written back unchanged by a new game.
TEST_F(FrontRoute, KeepsTheScoreTableItFinds) {
    std::remove(game.at(synth::kStateFile).c_str());
    const std::string before = slurp(game.at(synth::kScoreFile));
    ASSERT_EQ(before.size(), 85u);
    GameRun r = route(7);
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_NE(o.err.find("qx: run stg1 k"), std::string::npos) << o.err;
    EXPECT_EQ(slurp(game.at(synth::kScoreFile)), before);
}

// Each music device once, on the intro, whose opening starts a song at once.
struct Device {
    const char* letter;
    const char* what;
};
std::ostream& operator<<(std::ostream& os, const Device& d) { return os << d.letter << " (" << d.what << ")"; }
class MusicDevice : public E2eTest, public ::testing::WithParamInterface<Device> {};

TEST_P(MusicDevice, PlaysTheIntrosSong) {
    GameRun r;
    r.seconds = 3;
    r.sound = GetParam().letter;
    r.wav = true;
    r.extra = {"--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    r.wall_limit = 120;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());
    EXPECT_GE(static_cast<double>(w.samples.size()) / w.channels / w.rate, 2.9);
    EXPECT_GT(w.peak(0.2, 2.0), 300) << GetParam().what << " is silent";
}

INSTANTIATE_TEST_SUITE_P(Devices, MusicDevice,
                         ::testing::Values(Device{"A", "FM"}, Device{"I", "the PC speaker"},
                                           Device{"M", "FluidSynth (MT-32)"}, Device{"S", "FluidSynth (Sound Canvas)"}),
                         [](const ::testing::TestParamInfo<Device>& i) { return std::string(i.param.letter); });

// The power of one frequency in the first channel between two times
// (Goertzel), per sample squared.
double tone_power(const Wav& w, double from, double to, double hz) {
    const size_t a = static_cast<size_t>(from * w.rate), b = static_cast<size_t>(to * w.rate);
    const double k = 2 * std::cos(2 * M_PI * hz / w.rate);
    double s1 = 0, s2 = 0;
    size_t n = 0;
    for (size_t i = a; i < b && i * static_cast<size_t>(w.channels) < w.samples.size(); ++i, ++n) {
        const double s0 = w.samples[i * static_cast<size_t>(w.channels)] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return n == 0 ? 0 : (s1 * s1 + s2 * s2 - k * s1 * s2) / (static_cast<double>(n) * static_cast<double>(n));
}

// The voice effects of stage 1: with every special weapon given by the
// stage's key sequence, Space steps to the next one and announces it with
// its clip of the stage's voice bank, which the WAV then holds: the
// generator's tone of that entry, for as long as the entry lasts. Voice is
// on while the state file's option byte says so (a stage started by name
// takes it from there), and then only.
class VoiceEffects : public E2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VoiceEffects, SpaceAnnouncesTheNextWeapon) {
    const bool voice = GetParam();
    std::string state(24, '\0');
    state[0x00] = 2;              // AdLib
    state[0x01] = voice ? 2 : 0;  // the option letter v, or none
    state[0x03] = 1;
    state[0x09] = 3;
    state[0x0A] = 6;
    std::ofstream(game.at(synth::kStateFile), std::ios::binary) << state;

    GameRun r;
    r.seconds = 6;
    r.wav = true;
    r.run = {"stg1", "k"};
    r.keys = {"3:Q", "3.1:W", "3.2:E", "3.3:R", "3.4:T", "3.5:Y", "3.6:U", "4:SPACE"};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const Wav w = read_wav(wav_path());
    ASSERT_TRUE(w.ok());

    // Special weapon 26, the one after the first: voice entry 26 - 23.
    constexpr int kEntry = 3;
    const auto pitch = [](int e) { return 300.0 + 60.0 * e; };
    if (!voice) {
        EXPECT_LT(tone_power(w, 4.0, 4.06, pitch(kEntry)), 1e4) << "a clip played with voice off";
        return;
    }
    // The loudest of the bank's pitches while the clip plays.
    int loudest = -1;
    double best = 0;
    for (int e = 0; e < synth::kVoiceEntries; ++e) {
        const double p = tone_power(w, 4.0, 4.06, pitch(e));
        if (p > best) {
            best = p;
            loudest = e;
        }
    }
    EXPECT_EQ(loudest, kEntry);
    EXPECT_GT(best, 1e6);
    // How long it sounds against the entry's length.
    size_t first = 0, last = 0;
    for (size_t i = static_cast<size_t>(3.9 * w.rate); i < static_cast<size_t>(4.5 * w.rate); ++i) {
        if (std::abs(w.samples[i * static_cast<size_t>(w.channels)]) > 2000) {
            if (first == 0) first = i;
            last = i;
        }
    }
    const double heard = static_cast<double>(last - first) / w.rate;
    const double length = synth::voice_entry_samples(kEntry) / 8000.0;
    EXPECT_NEAR(heard, length, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Voice, VoiceEffects, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

// The same route twice from the same state: the same pictures and sound,
// byte for byte.
TEST_F(FrontRoute, RunsTheSameTwice) {
    GameRun r = route(8);
    r.shots = {1.0, 3.0, 4.0, 5.6, 7.5};
    r.wav = true;
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        fresh_state();
        const Outcome o = start(r);
        EXPECT_CLEAN_RUN(o);
        std::vector<std::string> files;
        for (size_t i = 0; i < r.shots.size(); ++i) files.push_back(slurp(shot_path(i)));
        files.push_back(slurp(wav_path()));
        for (const std::string& f : files) EXPECT_FALSE(f.empty());
        for (size_t i = 0; i < r.shots.size(); ++i) std::remove(shot_path(i).c_str());
        std::remove(wav_path().c_str());
        if (run == 0) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i] == first[i]) << "file " << i << " differs";
    }
}

// One way the import accepts of packing every program of a folder.
struct PackForm {
    const char* name;
    bool pklite, large, extra;
    qxpack::ExepackStub exepack_stub = qxpack::ExepackStub::Linker258;
};

// The synthetic folder as a user brings it: the programs packed, imported
// into the data folder by the launcher's import, and the game played from
// there, once for each form of packing.
class ImportedFolder : public FrontRoute, public ::testing::WithParamInterface<PackForm> {
protected:
    void SetUp() override {
        FrontRoute::SetUp();
        for (const char* v : {"HOME", "XDG_DATA_HOME"}) {
            const char* was = std::getenv(v);
            saved_.emplace_back(v, was ? std::optional<std::string>(was) : std::nullopt);
        }
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", home.at("data").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(ImportedFolder, PlaysFromTheImportedFolder) {
    const PackForm form = GetParam();
    qxtest::TempDir src;
    ASSERT_EQ(synth::make_game(src.path()), "");
    std::filesystem::remove_all(src.at("unpacked"));
    std::remove(src.at(synth::kStateFile).c_str());
    std::remove(src.at(synth::kScoreFile).c_str());
    for (const synth::ProgramImage& img : synth::program_images()) {
        const std::string plain = synth::mz_bytes(img);
        const qxpack::Bytes mz(plain.begin(), plain.end());
        qxpack::PkliteOptions pklite;
        pklite.large = form.large;
        pklite.extra = form.extra;
        qxpack::ExepackOptions exepack;
        exepack.stub = form.exepack_stub;
        const qxpack::Bytes packed = form.pklite ? qxpack::pack_file(mz, pklite) : qxpack::pack_file(mz, exepack);
        src.write(img.dos_name, std::string(packed.begin(), packed.end()));
        ASSERT_NE(src.read(img.dos_name), plain) << img.dos_name << " is packed";
    }

    char game_dir[512] = {0};
    char status[256] = {0};
    ASSERT_EQ(qx_import(src.path().c_str(), game_dir, status, sizeof status), 0) << status;
    ASSERT_EQ(std::string(game_dir).rfind(home.path(), 0), 0u) << game_dir << " is not under the test's home";

    GameRun r = route(7);
    r.game_dir = game_dir;
    r.shots = {4.0, 6.5};
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    EXPECT_NE(o.err.find("qx: run stg1 k"), std::string::npos) << o.err;

    const Palettes pal(std::string(game_dir) + "/" + synth::kPaletteFile);
    ASSERT_TRUE(pal.ok());
    const auto sel = archive(std::string(game_dir) + "/" + synth::kSelBank, synth::sel_pictures());
    EXPECT_TRUE(shows_centred(shot(0), sel[14], pal, kSelPalette, 160, 100)) << "title menu picture";
    EXPECT_TRUE(shows_centred(shot(0), sel[7], pal, kSelPalette, 100, 90)) << "cursor on the first entry";
    EXPECT_TRUE(shot(1).ok());
    // The route wrote its state file in the imported folder.
    EXPECT_EQ(slurp(std::string(game_dir) + "/" + synth::kStateFile).size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Forms, ImportedFolder,
                         ::testing::Values(PackForm{"PkliteSmall", true, false, false},
                                           PackForm{"PkliteLarge", true, true, false},
                                           PackForm{"PkliteSmallExtra", true, false, true},
                                           PackForm{"PkliteLargeExtra", true, true, true},
                                           PackForm{"Exepack", false, false, false},
                                           PackForm{"Exepack290", false, false, false, qxpack::ExepackStub::Linker290}),
                         [](const ::testing::TestParamInfo<PackForm>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxe2e
