// The final stage played through its boss: the three forms destroyed in
// turn under scripted fire, the final form's summoned enemies, the boss's
// explosions, the stage's fly-out and the hand-over to the ending.
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/synth_game.h"

namespace qxe2e {
namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kStagePalette = 14;  // the palette record stage 5 loads

class Stage5Boss : public E2eTest {};

// A player who reaches the final stage with the main weapon at level 3 and
// the shell selected holds both fire buttons and weaves up and down: form
// 0, form 1 and the final form come on screen and are destroyed, the final
// form summons its enemies on the way, and the cleared stage hands over
// through its onward list to the front program, which starts the ending.
TEST_F(Stage5Boss, ItsThreeFormsAreDestroyedAndTheEndingFollows) {
    write_file(game.at(synth::kStateFile), synth::carried_state_bytes(5, 27));
    GameRun r;
    r.seconds = 75;
    r.run = {"stg5", "k"};
    r.keys = {"1:FIRE~73", "1:BOMB~73"};
    for (int t = 5; t < 70; t += 10) {
        r.keys.push_back(std::to_string(t) + ":UP~1");
        r.keys.push_back(std::to_string(t + 5) + ":DOWN~1");
    }
    // Screenshots every half second through the fights' end.
    for (double t = 30; t <= 66; t += 0.5) r.shots.push_back(t);
    r.env = {"QX_TRACE_EXEC=1"};
    r.callhist = true;
    r.wall_limit = 240;
    const Outcome o = start(r);
    EXPECT_CLEAN_RUN(o);

    // Each form begun once, by the stage loop.
    EXPECT_EQ(o.calls("f_stg5_0471_0002"), 3u);  // boss_begin_phase
    // Hits on the boss score and flash it; the last of each form starts its
    // destruction, which places explosions over the sinking boss in free
    // blast slots every frame until it has sunk.
    EXPECT_GE(o.calls("f_stg5_0471_1380"), 3u);                           // boss_take_hit
    EXPECT_GT(o.calls("f_stg5_0471_0DDA"), 60u);                          // boss_destroy_sequence
    EXPECT_EQ(o.calls("f_stg5_0471_12C3"), o.calls("f_stg5_0471_0DDA"));  // boss_blast_spawn
    EXPECT_EQ(o.calls("f_stg5_0471_1282"), o.calls("f_stg5_0471_0DDA"));  // boss_blast_find_free
    // The final form summons eight enemies when it stops, then one and
    // three more at its shape changes, each into a free enemy slot.
    EXPECT_EQ(o.calls("f_stg5_0848_06D0"), 12u);  // enm_spawn_stage5
    EXPECT_EQ(o.calls("f_stg5_0848_0994"), 12u);  // enm_find_free
    // The shells fired with the special button burst into fragments.
    EXPECT_GT(o.calls("f_stg5_05BB_058F"), 500u);  // wpn_fire_special
    EXPECT_GT(o.calls("f_stg5_05BB_0D26"), 100u);  // wpn_find_free_special
    EXPECT_GE(o.calls("f_stg5_05BB_0DAD"), 3u);    // pshot_step_kind27

    // The boss-destroyed text in its colour (entry 255 of the stage's
    // palette) in its box at (112, 92) in some of the shots: the background
    // holds that colour too, but never that much of it in the box.
    const std::string pal = read_file(game.at(synth::kPaletteFile));
    ASSERT_EQ(pal.size(), 768u * synth::kPaletteRecords);
    uint32_t text = 0;
    for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<uint8_t>(pal[static_cast<size_t>(kStagePalette * 768 + 3 * 255 + k)]);
        text = text << 8 | static_cast<uint32_t>((v << 2) | (v >> 4));
    }
    int showing = 0;
    for (size_t i = 0; i < r.shots.size(); ++i) {
        const Shot sh = shot(i);
        if (!sh.ok()) continue;
        int n = 0;
        for (int y = 88; y < 104; ++y) {
            for (int x = 108; x < 190; ++x) n += sh.pixel(x, y) == text;
        }
        showing += n >= 300;
    }
    EXPECT_GE(showing, 1) << "no shot shows the boss-destroyed text";

    // The stage is left once, onward: the state saved, the front program
    // started with the ending's route, the ending started by it.
    EXPECT_EQ(o.calls("f_stg5_0360_03C7"), 1u);  // prg_chain_next
    EXPECT_EQ(o.calls("f_stg5_0000_1A8D"), 1u);  // prg_save_state
    const size_t stage = o.err.find("qx: exec stg5 k");
    const size_t onward = o.err.find("qx: exec QVX.EXE R n E");
    const size_t ending = o.err.find("qx: exec epilog.p3 k");
    ASSERT_NE(stage, std::string::npos) << o.err.substr(0, 3000);
    ASSERT_NE(onward, std::string::npos) << "the stage was not left onward";
    ASSERT_NE(ending, std::string::npos) << "the front program did not start the ending";
    EXPECT_LT(stage, onward);
    EXPECT_LT(onward, ending);
    EXPECT_EQ(o.err.find("qx: exec QVX.EXE R n S"), std::string::npos) << "the stage was abandoned";

    // The saved state record carries the score: 1000 for every hit on the
    // boss, and the stage number.
    const std::string state = read_file(game.at(synth::kStateFile));
    ASSERT_EQ(state.size(), 24u);
    uint32_t score = 0;
    for (int i = 3; i >= 0; --i) score = score << 8 | static_cast<uint8_t>(state[static_cast<size_t>(5 + i)]);
    EXPECT_GE(score, 1000u * o.calls("f_stg5_0471_1380"));
    EXPECT_EQ(state[3], 5);
}

}  // namespace
}  // namespace qxe2e
