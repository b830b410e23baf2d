// Each stage program's copy of the frame render: its places, record layouts,
// callees, return offsets and drawing rules (each copy's row binds the
// render to them), and the unused entries that three programs register inside
// their copies.
//
// The loops of the render have no poll sites of their own on record; they
// poll with the routine's entry address.
#include <type_traits>

#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/boss/wreck.h"
#include "game/player_ship/player_block.h"
#include "game/stage_loop/stage_world.h"
#include "game/stage_render/stage_render.h"

namespace {

using namespace rnd;

constexpr Word w(uint16_t off) { return Word{off}; }

// The data-group words through which a copy reaches the boss: the flash
// colour's first read, the phase byte, the hit points and the rest.
struct BossWords {
    Word flash_read, phase, hp, block;
};

// The calls a copy has where others have none or have code of another
// length before them, as distances past the entry (0: the copy has no such
// call). Every other call lies as far from the first call of its part as in
// every copy: the item and enemy shot calls from the entry, the shots' and
// the ship's from the player shot call, the panel's from the panel call.
struct RndSites {
    uint16_t enemy_scaled, enemy, enemy_edge, boss, boss_silhouette, boss_edge, player_shot, foreground, panel;
};

// What a copy holds apart from its program's names and the stage's world
// variables.
struct RndAt {
    const char* program;
    uint16_t buffer;
    Word items, enemy_shots, enemies, player_shots, special_shots, blasts, player, record;  // the tables' words
    Word tint;
    const ShotSlot::Layout* shot;
    const EnemySlot::Layout* enemy;
    BlastLayout blast;
    BossWords boss;
    Word pose_counter_word;
    uint16_t score_format, lives_format;
    bool release_1220, scaled_kind68, silhouette_mode5, pose_every_frame, has_lower_edge;
    LowerEdge edge;
    bool has_foreground;
    Foreground foreground;
    bool panel_puts;
    RndSites sites;
};

template <class P>
constexpr RndReturns rnd_returns(const RndSites& c) {
    constexpr uint16_t e = P::rnd_draw_frame.off;
    const auto at = [](uint16_t distance) { return distance ? addr::past(e, distance) : uint16_t{0}; };
    const auto shots = [&c](uint16_t distance) { return addr::past(e, c.player_shot + distance); };
    const auto panel = [&c](uint16_t distance) { return addr::past(e, c.panel + distance); };
    return {.item = at(0x7A),
            .enemy_shot = at(0xF7),
            .enemy_scaled = at(c.enemy_scaled),
            .enemy = at(c.enemy),
            .enemy_edge = at(c.enemy_edge),
            .boss = at(c.boss),
            .boss_silhouette = at(c.boss_silhouette),
            .boss_edge = at(c.boss_edge),
            .player_shot = shots(0),
            .special_shot = shots(0xBF),
            .barrier = shots(0x197),
            .ship = shots(0x20E),
            .dir = shots(0x262),
            .pod_plus = shots(0x2AE),
            .pod_minus = shots(0x2E2),
            .weapon26 = shots(0x353),
            .weapon29_below = shots(0x39E),
            .weapon29_above = shots(0x3C3),
            .blast = shots(0x479),
            .foreground = at(c.foreground),
            .panel = panel(0),
            .icon = panel(0x63),
            .score_sprintf = panel(0x88),
            .score_text = panel(0xA3),
            .counter = panel(0xD8),
            .lives_sprintf = panel(0xFB),
            .lives_text = panel(0x116),
            .cell_empty = panel(0x169),
            .cell_full = panel(0x186),
            .bonus = panel(0x1C3)};
}

// The boss's fields in the stage's world; the render reads the mode of
// stage 1's boss only (stage 5's record has no mode it reads: 0).
template <class P>
constexpr BossPlaces boss_of(const BossWords& words) {
    constexpr boss::BossPlace b = boss::boss_place_of<P>();
    return {.hp = b.hp,
            .mode = std::is_same_v<P, addr::Stg5> ? uint16_t{0} : b.mode,
            .pose = b.pose,
            .flash = b.flash,
            .x = b.x,
            .y = b.y,
            .phase = StageWorld<P>::phase,
            .flash_read_word = words.flash_read,
            .phase_word = words.phase,
            .hp_word = words.hp,
            .block_word = words.block};
}

template <class P>
constexpr RndCopy rnd_copy(const RndAt& a) {
    using W = StageWorld<P>;
    return {.program = a.program,
            .entry = P::rnd_draw_frame.off,
            .loop_id = code_addr(P::rnd_draw_frame.seg, P::rnd_draw_frame.off),
            .world = P::world,
            .frames_a = W::frame_table_a,
            .frames_b = W::frame_table_b,
            .buffer = a.buffer,
            .items = {a.items, W::items},
            .enemy_shots = {a.enemy_shots, W::enemy_shots},
            .enemies = {a.enemies, W::enemies},
            .player_shots = {a.player_shots, W::main_shots},
            .special_shots = {a.special_shots, W::special_shots},
            .blasts = {a.blasts, W::blasts},
            .player = {a.player, W::player},
            .record = {a.record, W::state_record},
            .tint_word = a.tint,
            .shot = a.shot,
            .enemy = a.enemy,
            .blast = a.blast,
            .boss = boss_of<P>(a.boss),
            .pose_counter_word = a.pose_counter_word,
            .score_format = a.score_format,
            .lives_format = a.lives_format,
            .blit_seg = P::blit_sprite.seg,
            .txt_draw_string = P::txt_draw_string,
            .dir_to_velocity = P::dir_to_velocity,
            .sprintf = P::crt::sprintf,
            .release_1220 = a.release_1220,
            .scaled_kind68 = a.scaled_kind68,
            .silhouette_mode5 = a.silhouette_mode5,
            .pose_every_frame = a.pose_every_frame,
            .has_lower_edge = a.has_lower_edge,
            .edge = a.edge,
            .has_foreground = a.has_foreground,
            .foreground = a.foreground,
            .panel_puts = a.panel_puts,
            .ret = rnd_returns<P>(a.sites)};
}

}  // namespace

// Stage 1: 19-byte records, the scaled enemy, the silhouette boss, the pose
// every frame, a 32-byte text buffer.
const rnd::RndCopy kRndStg1 =
    rnd_copy<addr::Stg1>({.program = "stg1",
                          .buffer = 0x20,
                          .items = w(0x0C42),
                          .enemy_shots = w(0x0C44),
                          .enemies = w(0x0C46),
                          .player_shots = w(0x0C50),
                          .special_shots = w(0x0C52),
                          .blasts = w(0x0C56),
                          .player = w(0x0C54),
                          .record = w(0x0C60),
                          .tint = w(0x0C48),
                          .shot = &ShotSlot::kShort,
                          .enemy = &EnemySlot::kStage1,
                          .blast = kBlast19,
                          .boss = {.flash_read = w(0x0C4A), .phase = w(0x0C4C), .hp = w(0x0C4E), .block = w(0x0C4E)},
                          .pose_counter_word = w(0x0C54),
                          .score_format = 0x0C58,
                          .lives_format = 0x0C62,
                          .release_1220 = true,
                          .scaled_kind68 = true,
                          .silhouette_mode5 = true,
                          .pose_every_frame = true,
                          .has_lower_edge = false,
                          .edge = {},
                          .has_foreground = false,
                          .foreground = {},
                          .panel_puts = false,
                          .sites = {.enemy_scaled = 0x235,
                                    .enemy = 0x28B,
                                    .enemy_edge = 0,
                                    .boss = 0x3B1,
                                    .boss_silhouette = 0x3E8,
                                    .boss_edge = 0,
                                    .player_shot = 0x494,
                                    .foreground = 0,
                                    .panel = 0x972}});

// Stage 2: the lower-edge sprites of enemies and boss.
const rnd::RndCopy kRndStg2 =
    rnd_copy<addr::Stg2>({.program = "stg2",
                          .buffer = 0x22,
                          .items = w(0x0C5C),
                          .enemy_shots = w(0x0C5E),
                          .enemies = w(0x0C60),
                          .player_shots = w(0x0C72),
                          .special_shots = w(0x0C74),
                          .blasts = w(0x0C76),
                          .player = w(0x0C70),
                          .record = w(0x0C80),
                          .tint = w(0x0C62),
                          .shot = &ShotSlot::kLong,
                          .enemy = &EnemySlot::kStage2to4,
                          .blast = kBlast20,
                          .boss = {.flash_read = w(0x0C68), .phase = w(0x0C6A), .hp = w(0x0C68), .block = w(0x0C68)},
                          .pose_counter_word = w(0x0C6C),
                          .score_format = 0x0C78,
                          .lives_format = 0x0C82,
                          .release_1220 = false,
                          .scaled_kind68 = false,
                          .silhouette_mode5 = false,
                          .pose_every_frame = false,
                          .has_lower_edge = true,
                          .edge = {.clip_word_enemies = w(0x0C64),
                                   .clip_word_boss = w(0x0C6E),
                                   .counter_word_enemies = w(0x0C66),
                                   .counter_word_boss = w(0x0C70)},
                          .has_foreground = false,
                          .foreground = {},
                          .panel_puts = false,
                          .sites = {.enemy_scaled = 0,
                                    .enemy = 0x1D1,
                                    .enemy_edge = 0x300,
                                    .boss = 0x3BD,
                                    .boss_silhouette = 0,
                                    .boss_edge = 0x4B4,
                                    .player_shot = 0x530,
                                    .foreground = 0,
                                    .panel = 0xA0E}});

// Stage 3: the foreground objects and the panel put by its corners.
const rnd::RndCopy kRndStg3 =
    rnd_copy<addr::Stg3>({.program = "stg3",
                          .buffer = 0x22,
                          .items = w(0x0C5A),
                          .enemy_shots = w(0x0C5C),
                          .enemies = w(0x0C5E),
                          .player_shots = w(0x0C6A),
                          .special_shots = w(0x0C6C),
                          .blasts = w(0x0C6E),
                          .player = w(0x0C68),
                          .record = w(0x0C7A),
                          .tint = w(0x0C60),
                          .shot = &ShotSlot::kLong,
                          .enemy = &EnemySlot::kStage2to4,
                          .blast = kBlast20,
                          .boss = {.flash_read = w(0x0C62), .phase = w(0x0C64), .hp = w(0x0C66), .block = w(0x0C66)},
                          .pose_counter_word = w(0x0C68),
                          .score_format = 0x0C72,
                          .lives_format = 0x0C7C,
                          .release_1220 = false,
                          .scaled_kind68 = false,
                          .silhouette_mode5 = false,
                          .pose_every_frame = false,
                          .has_lower_edge = false,
                          .edge = {},
                          .has_foreground = true,
                          .foreground = {w(0x0C70), 0x4006},
                          .panel_puts = true,
                          .sites = {.enemy_scaled = 0,
                                    .enemy = 0x1D1,
                                    .enemy_edge = 0,
                                    .boss = 0x2E4,
                                    .boss_silhouette = 0,
                                    .boss_edge = 0,
                                    .player_shot = 0x3A9,
                                    .foreground = 0x8DA,
                                    .panel = 0x8FD}});

// Stage 4: the family's plain form.
const rnd::RndCopy kRndStg4 =
    rnd_copy<addr::Stg4>({.program = "stg4",
                          .buffer = 0x22,
                          .items = w(0x0CE6),
                          .enemy_shots = w(0x0CE8),
                          .enemies = w(0x0CEA),
                          .player_shots = w(0x0CF6),
                          .special_shots = w(0x0CF8),
                          .blasts = w(0x0CFA),
                          .player = w(0x0CF4),
                          .record = w(0x0D04),
                          .tint = w(0x0CEC),
                          .shot = &ShotSlot::kLong,
                          .enemy = &EnemySlot::kStage2to4,
                          .blast = kBlast20,
                          .boss = {.flash_read = w(0x0CEE), .phase = w(0x0CF0), .hp = w(0x0CF2), .block = w(0x0CF2)},
                          .pose_counter_word = w(0x0CF4),
                          .score_format = 0x0CFC,
                          .lives_format = 0x0D06,
                          .release_1220 = false,
                          .scaled_kind68 = false,
                          .silhouette_mode5 = false,
                          .pose_every_frame = false,
                          .has_lower_edge = false,
                          .edge = {},
                          .has_foreground = false,
                          .foreground = {},
                          .panel_puts = false,
                          .sites = {.enemy_scaled = 0,
                                    .enemy = 0x1D1,
                                    .enemy_edge = 0,
                                    .boss = 0x2E4,
                                    .boss_silhouette = 0,
                                    .boss_edge = 0,
                                    .player_shot = 0x3A9,
                                    .foreground = 0,
                                    .panel = 0x887}});

// Stage 5: as stage 1 without the silhouette, with stage 5's own records.
const rnd::RndCopy kRndStg5 =
    rnd_copy<addr::Stg5>({.program = "stg5",
                          .buffer = 0x20,
                          .items = w(0x0B32),
                          .enemy_shots = w(0x0B34),
                          .enemies = w(0x0B36),
                          .player_shots = w(0x0B42),
                          .special_shots = w(0x0B44),
                          .blasts = w(0x0B48),
                          .player = w(0x0B46),
                          .record = w(0x0B52),
                          .tint = w(0x0B38),
                          .shot = &ShotSlot::kShort,
                          .enemy = &EnemySlot::kStage5,
                          .blast = kBlast19,
                          .boss = {.flash_read = w(0x0B3A), .phase = w(0x0B3C), .hp = w(0x0B3E), .block = w(0x0B40)},
                          .pose_counter_word = w(0x0B46),
                          .score_format = 0x0B4A,
                          .lives_format = 0x0B54,
                          .release_1220 = true,
                          .scaled_kind68 = true,
                          .silhouette_mode5 = false,
                          .pose_every_frame = true,
                          .has_lower_edge = false,
                          .edge = {},
                          .has_foreground = false,
                          .foreground = {},
                          .panel_puts = false,
                          .sites = {.enemy_scaled = 0x235,
                                    .enemy = 0x28B,
                                    .enemy_edge = 0,
                                    .boss = 0x39E,
                                    .boss_silhouette = 0,
                                    .boss_edge = 0,
                                    .player_shot = 0x44A,
                                    .foreground = 0,
                                    .panel = 0x928}});

// A jump into the unused entry is a fault, named by its binding.
#define QX_UNUSED_ENTRY(prog, SEG, OFF) \
    QX_ROUTINE(prog, SEG, OFF) { rnd_unused_entry(r, 0x##SEG, 0x##OFF, "f_" #prog "_" #SEG "_" #OFF); }
QX_UNUSED_ENTRY(stg1, 00FF, 005C)
QX_UNUSED_ENTRY(stg2, 00FF, 005C)
QX_UNUSED_ENTRY(stg3, 00FF, 016E)
QX_UNUSED_ENTRY(stg4, 00FF, 005C)
QX_UNUSED_ENTRY(stg5, 00FF, 005C)
#undef QX_UNUSED_ENTRY

// The bindings of the rows whose component is stage_render.
#define QX_COPIES_stage_render QX_COPIES_HERE
#include "core/programs/copies.h"
