// Stages 1 to 4 played to their end: scripted fire (and in stage 2 a climb
// to the final boss's height) defeats the mid-stage boss and the stage boss,
// the ship flies off, and the bonus screen that the passes the ship picked
// up on the way have earned runs its turns before the stage hands over to
// the front program, which goes on to the next stage. Stage 1 is played on
// the front program's route from a fresh state: intro, Esc, the select
// screen's new game, stage 1.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

// The (song, phase) byte pairs that a run of `program` went through, from
// the program's start to its hand-over, as its memory watch of the pair
// reports them ("WATCH <seg>:<off> <old> -> <new> ...": the phase in the
// second byte of <new> from the right, the song in the first).
std::vector<std::pair<int, int>> song_phase(const std::string& err, const std::string& program) {
    std::vector<std::pair<int, int>> out;
    const size_t from = err.find("qx: run " + program);
    if (from == std::string::npos) return out;
    const size_t to = err.find("qx: exec", from);
    std::istringstream in(err.substr(from, to == std::string::npos ? std::string::npos : to - from));
    std::string line;
    while (std::getline(in, line)) {
        const size_t arrow = line.find(" -> ");
        if (line.rfind("WATCH ", 0) != 0 || arrow == std::string::npos || line.size() < arrow + 12) continue;
        out.emplace_back(std::stoi(line.substr(arrow + 10, 2), nullptr, 16),
                         std::stoi(line.substr(arrow + 8, 2), nullptr, 16));
    }
    return out;
}

// The phases, each change once.
std::vector<int> phases(const std::string& err, const std::string& program) {
    std::vector<int> out;
    for (const auto& [song, phase] : song_phase(err, program)) {
        if (out.empty() || out.back() != phase) out.push_back(phase);
    }
    return out;
}

// The songs started while the phase byte held the bonus screen's 100.
std::vector<int> bonus_songs(const std::string& err, const std::string& program) {
    std::vector<int> out;
    for (const auto& [song, phase] : song_phase(err, program)) {
        if (phase == 100) out.push_back(song);
    }
    return out;
}

// The bonus screen as it stands during its intro: palette record 15, the
// large picture (frame 7 of the stage's second frame table) ending at x 280
// and centred vertically, and the prize pictures down the left column, one
// every 20 rows over the one above (the first and the last lie partly under
// the animated border). The second
// frame table holds the pictures of the stage's pattern bank.
class BonusScreen {
public:
    BonusScreen(const std::string& game_dir, int stage)
        : pal_(slurp(game_dir + "/" + synth::kPaletteFile)), pics_(synth::archive_pictures(75, 0, 20 + stage)) {}

    bool ok() const { return pal_.size() >= static_cast<size_t>(synth::kPaletteRecords) * 768; }

    // Empty when the shot shows the screen, else what is missing.
    std::string missing(const Shot& s) const {
        if (!s.ok()) return "no shot";
        const synth::Picture& big = pics_[7];
        std::string why = mismatch(s, big, 280 - big.width, (200 - big.height) / 2);
        if (!why.empty()) return "the large picture: " + why;
        for (int slot = 1; slot < 8; ++slot) {
            why = mismatch(s, pics_[synth::kBonusPrizeKinds[slot]], 40, 20 * slot + 12, 20);
            if (!why.empty()) return "prize " + std::to_string(slot) + ": " + why;
        }
        return "";
    }

private:
    static constexpr int kRecord = 15;
    uint32_t rgb(uint8_t index) const {
        const auto widen = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        const size_t at = kRecord * 768 + static_cast<size_t>(index) * 3;
        const auto c = [&](size_t i) { return static_cast<uint8_t>(pal_[at + i] & 0x3F); };
        return widen(c(0)) << 16 | widen(c(1)) << 8 | widen(c(2));
    }
    // Every pixel of the picture (of its first `rows` rows), drawn opaque
    // with its top-left corner at (x, y), in the palette's colour; else the
    // first that is not.
    std::string mismatch(const Shot& s, const synth::Picture& p, int x, int y, int rows = 0xFFFF) const {
        for (int py = 0; py < std::min<int>(p.height, rows); ++py) {
            for (int px = 0; px < p.width; ++px) {
                const uint8_t v = p.pixels[static_cast<size_t>(py) * p.width + static_cast<size_t>(px)];
                if (s.pixel(x + px, y + py) != rgb(v)) {
                    std::ostringstream m;
                    m << "pixel (" << x + px << ", " << y + py << ") is " << std::hex << s.pixel(x + px, y + py)
                      << ", not " << rgb(v);
                    return m.str();
                }
            }
        }
        return "";
    }

    std::string pal_;
    std::vector<synth::Picture> pics_;
};

// The state file as stage 1 leaves it for the next stage after its power-up
// sequence: AdLib, three continues, lives 3 of 3, shield 6 of 6, weapon
// level 3 of the fan weapon (23), special weapon 25, the satellites, the
// barrier's 127 charges, all five special weapons owned.
std::string state_after_stage_one(int stage) {
    const unsigned char rec[24] = {
        2, 0, 3, static_cast<unsigned char>(stage), 0, 0, 0, 0, 0, 3, 6, 6, 0, 3, 3, 23, 25, 1, 127, 1, 1, 1, 1, 1};
    return std::string(reinterpret_cast<const char*>(rec), sizeof rec);
}

// The routines whose calls the runs count, per stage.
struct Routines {
    const char* take_hit;
    const char* destroy;
    const char* blast_spawn;
    const char* bonus_run;
    const char* select_item;
    const char* read_input;
    const char* message_loop;
    const char* chance_roll;
    const char* wait_ticks;
};
const Routines kRoutines[4] = {
    {"f_stg1_047E_103B", "f_stg1_047E_09FB", "f_stg1_047E_0F7E", "f_stg1_0C7C_0000", "f_stg1_0C7C_05ED",
     "f_stg1_0C7C_085B", "f_stg1_0C7C_0CEA", "f_stg1_0C7C_0E99", "f_stg1_0B19_01D2"},
    {"f_stg2_04C4_0FBD", "f_stg2_04C4_09DB", "f_stg2_04C4_0F00", "f_stg2_0D5E_000C", "f_stg2_0D5E_05F9",
     "f_stg2_0D5E_0867", "f_stg2_0D5E_0CF6", "f_stg2_0D5E_0EA5", "f_stg2_0C12_01D8"},
    {"f_stg3_04C3_0E22", "f_stg3_04C3_085D", "f_stg3_04C3_0D65", "f_stg3_0CB7_0002", "f_stg3_0CB7_05EF",
     "f_stg3_0CB7_085D", "f_stg3_0CB7_0CEC", "f_stg3_0CB7_0E9B", "f_stg3_0B54_01D4"},
    {"f_stg4_04AA_0AD7", "f_stg4_04AA_0551", "f_stg4_04AA_0A1A", "f_stg4_0C7E_000C", "f_stg4_0C7E_05F9",
     "f_stg4_0C7E_0867", "f_stg4_0C7E_0CF6", "f_stg4_0C7E_0EA5", "f_stg4_0B1C_01CE"},
};

// Enter pressed every quarter of a second from `from` to `to`: on the bonus
// screen each press inside a turn's answer window picks a hand, and Enter
// ends a prize choice; in the stage's last phases it does nothing.
void tap_enter(std::vector<std::string>& keys, double from, double to) {
    for (double t = from; t < to; t += 0.25) {
        std::ostringstream k;
        k << t << ":ENTER~0.1";
        keys.push_back(k.str());
    }
}

// The phase script of a stage played to its end: play (1), the interlude
// (13), the mid-stage boss (2), the interlude and play again, the interlude
// at the schedule's end, the boss approach (9), the stage boss (10), in
// stage 1 the wait for the screen to clear (14), the boss-destroyed glide
// (15), the stage clear (3) and the bonus screen (100). Stage 4 has no
// mid-stage boss.
const std::vector<int> kScript123 = {0, 1, 13, 2, 13, 1, 13, 1, 9, 10, 15, 3, 100};
const std::vector<int> kScriptStage1 = {0, 1, 13, 2, 13, 1, 13, 1, 9, 10, 14, 15, 3, 100};
const std::vector<int> kScriptStage4 = {0, 1, 13, 9, 10, 15, 3, 100};

struct StageCase {
    int stage;
    const char* watch;  // the data-group word holding the world segment, and the song byte's offset
    double bonus_at;    // when the bonus screen starts (virtual seconds)
    double seconds;
    const std::vector<int>* script;
};
std::ostream& operator<<(std::ostream& os, const StageCase& c) { return os << "stg" << c.stage; }

void expect_played_to_the_end(const Outcome& o, const StageCase& c, const std::vector<Shot>& shots,
                              const BonusScreen& screen) {
    const std::string program = "stg" + std::to_string(c.stage);
    const Routines& k = kRoutines[c.stage - 1];
    EXPECT_EQ(phases(o.err, program), *c.script) << o.err.substr(0, 20000);
    // Both bosses were hit, blew up and sank.
    EXPECT_GT(o.calls(k.take_hit), 100u);
    EXPECT_GT(o.calls(k.destroy), 10u);
    EXPECT_GT(o.calls(k.blast_spawn), 10u);
    // The bonus screen ran once, with at least one turn, every turn rolled
    // once; a won turn (its song 13) went on to the prize choice.
    EXPECT_EQ(o.calls(k.bonus_run), 1u);
    EXPECT_GE(o.calls(k.message_loop), 1u);
    EXPECT_EQ(o.calls(k.chance_roll), o.calls(k.message_loop));
    EXPECT_GT(o.calls(k.read_input), 20u);
    const std::vector<int> songs = bonus_songs(o.err, program);
    ASSERT_FALSE(songs.empty());
    bool intro = false, won = false;
    for (int s : songs) {
        intro = intro || s == 12;
        won = won || s == 13;
    }
    EXPECT_TRUE(intro) << "the intro song";
    if (won) {
        EXPECT_GE(o.calls(k.select_item), 1u);
    }
    // Then the stage handed over to the front program by its onward list.
    std::string seen = "no shot";
    for (const Shot& s : shots) {
        if (!seen.empty()) seen = screen.missing(s);
    }
    EXPECT_EQ(seen, "") << "no shot shows the bonus screen";
}

// A run played to the bonus screen: the keys tap Enter through the prize
// choice, the watch follows the phase byte, shots are taken during the
// screen's first seconds; the checks of a stage played to its end.
class BonusRun : public E2eTest {
protected:
    Outcome play(GameRun& r, const StageCase& c) {
        tap_enter(r.keys, c.bonus_at - 2, c.seconds - 1);
        for (double t = c.bonus_at + 1; t < c.bonus_at + 6; t += 1) r.shots.push_back(t);
        r.env = {std::string("QX_WATCH=") + c.watch, "QX_TRACE_EXEC=1"};
        r.callhist = true;
        r.wall_limit = 240;
        const Outcome o = start(r);
        EXPECT_CLEAN_RUN(o);
        const BonusScreen screen(game.path(), c.stage);
        EXPECT_TRUE(screen.ok());
        if (!screen.ok()) return o;
        std::vector<Shot> shots;
        for (size_t i = 0; i < r.shots.size(); ++i) shots.push_back(shot(i));
        expect_played_to_the_end(o, c, shots, screen);
        return o;
    }
};

class StageToBonus : public BonusRun, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageToBonus, DefeatsBothBossesAndPlaysTheBonusScreen) {
    const StageCase& c = GetParam();
    const std::string program = "stg" + std::to_string(c.stage);
    GameRun r;
    r.seconds = c.seconds;
    r.run = {program, "k"};
    r.keys = {"2:FIRE~" + std::to_string(static_cast<int>(c.bonus_at) - 4)};
    if (c.stage == 1) {
        // The power-up sequence: weapon level 3, the satellites, the barrier.
        for (const char* k : {"3:Q", "3.1:W", "3.2:E", "3.3:R", "3.4:T", "3.5:Y", "3.6:U"}) r.keys.push_back(k);
    } else {
        std::ofstream(game.at(synth::kStateFile), std::ios::binary) << state_after_stage_one(c.stage);
    }
    if (c.stage == 2) {
        // The stage boss stops for its sweeps above the ship's line: the
        // ship climbs to it and comes back, every two seconds.
        for (int t = 176; t < 214; t += 2) {
            r.keys.push_back(std::to_string(t) + ":UP~0.2");
            r.keys.push_back(std::to_string(t + 1) + ".5:DOWN~0.2");
        }
    }
    const Outcome o = play(r, c);
    // The hand-over leads on to the next stage.
    std::vector<std::string> route = {program + " k"};
    for (const std::string& e : to_next_stage(c.stage)) route.push_back(e);
    EXPECT_EQ(exec_lines(o.err), route) << o.err.substr(o.err.size() > 4000 ? o.err.size() - 4000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageToBonus,
                         ::testing::Values(StageCase{1, "0BF4,3C08", 243.5, 275, &kScriptStage1},
                                           StageCase{2, "0C10,3CA4", 218.2, 315, &kScript123},
                                           StageCase{3, "0C04,3C36", 190.4, 320, &kScript123},
                                           StageCase{4, "0E28,3BB2", 223.8, 300, &kScriptStage4}),
                         [](const ::testing::TestParamInfo<StageCase>& i) {
                             return "stg" + std::to_string(i.param.stage);
                         });

// The front program's route from a fresh state (intro, Esc, the title
// menu's new game, stage 1), played on through both bosses of stage 1 to
// the bonus screen and the hand-over that follows it, into stage 2.
TEST_F(BonusRun, FrontRouteThroughStageOneToTheBonusScreen) {
    std::remove(game.at(synth::kStateFile).c_str());
    std::remove(game.at(synth::kScoreFile).c_str());
    const StageCase c{1, "0BF4,3C08", 249.5, 285, &kScriptStage1};
    GameRun r;
    r.seconds = c.seconds;
    r.keys = {"2:ESC", "5:ENTER", "10:FIRE~236"};
    for (const char* k : {"11:Q", "11.1:W", "11.2:E", "11.3:R", "11.4:T", "11.5:Y", "11.6:U"}) r.keys.push_back(k);
    const Outcome o = play(r, c);
    std::vector<std::string> route = {"qvx.exe A v", "prolog.p1 k P", "qvx.exe r r S",
                                      "sel.p2 k a",  "QVX.EXE r r K", "qvx1.spr k"};
    for (const std::string& e : to_next_stage(1)) route.push_back(e);
    EXPECT_EQ(exec_lines(o.err), route) << o.err.substr(0, 4000);
}

}  // namespace
}  // namespace qxe2e
