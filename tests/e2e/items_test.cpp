// Power-up items and special weapons in stages 1 to 4: enemies shot down
// leave items of the class their schedule cell gives them, the ship picks
// them up, and the special weapon it owns fires, a kind-27 shell bursting
// into fragments.
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Both fire buttons held, the ship weaving up and down across the lanes,
// each move held for `hold` seconds.
std::vector<std::string> weaving_fire(int seconds, int hold) {
    std::vector<std::string> keys = {"1:FIRE~" + std::to_string(seconds - 2), "1:BOMB~" + std::to_string(seconds - 2)};
    for (int t = 5; t + 7 < seconds; t += 10) {
        keys.push_back(std::to_string(t) + ":UP~" + std::to_string(hold));
        keys.push_back(std::to_string(t + 5) + ":DOWN~" + std::to_string(hold));
    }
    return keys;
}

// The histogram names of one stage's routines on the item road.
struct ItemRoad {
    int stage;
    const char* destroyed;     // enm_destroyed (stage 4: its own build)
    const char* remove;        // enm_remove
    const char* drop;          // item_drop
    const char* find_free;     // item_find_free
    const char* pickup_voice;  // vfx_play, which each pickup calls
    const char* fire_special;  // wpn_fire_special
    const char* find_special;  // wpn_find_free_special
    const char* shell_burst;   // pshot_step_kind27
    const char* sweep;         // stg_sweep_step
};

constexpr ItemRoad kRoads[] = {
    {2, "f_stg2_08AA_1BEE", "f_stg2_08AA_1BC7", "f_stg2_0B1E_0035", "f_stg2_0B1E_01D9", "f_stg2_0C38_0090",
     "f_stg2_05CA_058B", "f_stg2_05CA_0D30", "f_stg2_05CA_0DB7", "f_stg2_0000_1EB6"},
    {3, "f_stg3_0865_14A6", "f_stg3_0865_147F", "f_stg3_0A60_0031", "f_stg3_0A60_01D5", "f_stg3_0B90_0096",
     "f_stg3_05B0_058B", "f_stg3_05B0_0D30", "f_stg3_05B0_0DB7", "f_stg3_0000_1CE5"},
    {4, "f_stg4_0807_1696", "f_stg4_0807_166F", "f_stg4_0A27_003B", "f_stg4_0A27_01DF", "f_stg4_0B58_0090",
     "f_stg4_0560_0585", "f_stg4_0560_0D2A", "f_stg4_0560_0DB1", "f_stg4_0000_1A8B"},
};

void PrintTo(const ItemRoad& road, std::ostream* os) { *os << "stg" << road.stage; }

class ItemsCarried : public E2eTest, public ::testing::WithParamInterface<ItemRoad> {};

// Stages 2 to 4 entered with the weapons of the stages before (the state
// record carries them) and the shell selected: the schedule's enemies are
// shot down and fall away as wrecks, each leaves a random item in a free
// slot, the ship flies into some of them, one of them the sweep, which then
// runs across the screen, and the shells fired with the special button
// burst on their fuse.
TEST_P(ItemsCarried, EnemiesDropItemsAndTheShellBursts) {
    const ItemRoad& road = GetParam();
    write_file(game.at(synth::schedule_name(road.stage)), synth::schedule_with_drops(road.stage, false));
    write_file(game.at(synth::kStateFile), synth::carried_state_bytes(road.stage, 27));
    GameRun r;
    // Long enough that a random sweep is among the items the ship meets
    // whatever the phase of the timer against the frames.
    r.seconds = 90;
    r.keys = weaving_fire(90, 2);
    r.run = {"stg" + std::to_string(road.stage), "k"};
    r.callhist = true;
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    // Enemies destroyed, their wrecks removed below the screen; every
    // destruction hands its enemy to the drop, which looks for a slot (all
    // the schedule's enemies carry a drop class).
    const uint64_t drops = o.calls(road.drop);
    EXPECT_GE(drops, 10u);
    EXPECT_GE(o.calls(road.destroyed), drops);
    EXPECT_GT(o.calls(road.remove), 0u);
    EXPECT_EQ(o.calls(road.find_free), drops);
    // Items picked up: each plays its voice sample. Nothing else in this
    // run plays one but the ship's destruction, which the full shield
    // keeps away for most of the run.
    EXPECT_GE(o.calls(road.pickup_voice), 3u);
    // The special weapon is called every frame the button is held; the
    // shell (and the other kinds picked up but the first) looks for free
    // special records, and each shell bursts on its fuse.
    EXPECT_GT(o.calls(road.fire_special), 500u);
    EXPECT_GT(o.calls(road.find_special), 100u);
    EXPECT_GE(o.calls(road.shell_burst), 3u);
    EXPECT_GT(o.calls(road.sweep), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stages, ItemsCarried, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return "stg" + std::to_string(info.param.stage); });

// Stage 1 with a new ship: items dropped by the enemies it shoots down are
// picked up, among them special weapons, which item_update selects in turn
// and which then fire with the special button, the shell among them.
TEST_F(E2eTest, StageOneShipPicksUpItemsAndFiresTheSpecialWeapon) {
    write_file(game.at(synth::schedule_name(1)), synth::schedule_with_drops(1, true));
    GameRun r;
    r.seconds = 60;
    r.keys = weaving_fire(60, 1);
    r.run = {"stg1", "k"};
    r.callhist = true;
    // The ship's weapon bytes: level, main weapon, bonus draws, special
    // weapon (PlayerBlock +05h, through the data-group word of the world).
    r.env = {"QX_WATCH=0BF4,2853"};
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);
    const uint64_t drops = o.calls("f_stg1_0A29_0037");
    EXPECT_GE(drops, 10u);
    EXPECT_GE(o.calls("f_stg1_0833_142D"), drops);
    EXPECT_GT(o.calls("f_stg1_0833_1406"), 0u);  // wrecks removed
    EXPECT_EQ(o.calls("f_stg1_0A29_01DB"), drops);
    EXPECT_GE(o.calls("f_stg1_0B55_0094"), 3u);  // pickup voices

    // A pickup by item_update that selects a special weapon 25 to 29 (the
    // watch's top byte).
    std::set<int> specials;
    for (size_t at = o.err.find("WATCH "); at != std::string::npos; at = o.err.find("WATCH ", at + 1)) {
        const size_t eol = o.err.find('\n', at);
        const std::string line = o.err.substr(at, eol - at);
        if (line.find("between 0A29:0221") == std::string::npos) continue;
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const int kind = std::stoi(line.substr(arrow + 4, 2), nullptr, 16);
        if (kind >= 25 && kind <= 29) specials.insert(kind);
    }
    EXPECT_GE(specials.size(), 3u) << o.err.substr(0, 4000);
    EXPECT_EQ(specials.count(27), 1u) << "the shell was not picked up";
    // Kinds 26 to 29 look for free special records; kind 25, the new ship's
    // own, never does and is not owned.
    EXPECT_GT(o.calls("f_stg1_058D_058F"), 500u);
    EXPECT_GT(o.calls("f_stg1_058D_0D34"), 50u);
    EXPECT_GE(o.calls("f_stg1_058D_0DBB"), 1u);  // the shell's burst
    EXPECT_GT(o.calls("f_stg1_0000_1E4C"), 0u);  // the sweep picked up runs
}

}  // namespace
}  // namespace qxe2e
