// Each stage program's copy of the frame render: its places, record layouts,
// callees, return offsets and drawing rules, one binding per copy, and the
// unused entries that three programs register inside their copies.
//
// The loops of the render have no poll sites of their own on record; they
// poll with the routine's entry address.
#include "core/routine.h"
#include "game/boss/boss_block.h"
#include "game/player_ship/player_block.h"
#include "game/stage_render/stage_render.h"

namespace {

using namespace rnd;

constexpr Word w(uint16_t off) { return Word{off}; }

// The boss of stages 1 to 4 from the owner's layout, counted from its hit
// points.
struct BossOf {
    uint16_t base;
    const BossBlock::Layout& l;
    uint16_t phase;
    uint16_t flash_read;
    uint16_t phase_word;
    uint16_t hp_word;
    uint16_t block_word;
};
constexpr BossPlaces boss_of(const BossOf& a) {
    const auto at = [&a](uint16_t off) { return static_cast<uint16_t>(a.base + off); };
    return BossPlaces{.hp = at(BossBlock::hp.off), .mode = at(a.l.mode.off), .pose = at(a.l.pose.off), .flash = at(a.l.flash.off), .x = at(a.l.x.off),
                      .y = at(a.l.y.off),           .phase = a.phase,          .flash_read_word = w(a.flash_read),   .phase_word = w(a.phase_word),   .hp_word = w(a.hp_word),
                      .block_word = w(a.block_word)};
}

constexpr uint16_t kWorld1 = 0x15B9, kWorld2 = 0x16C3, kWorld3 = 0x15F4, kWorld4 = 0x15C0, kWorld5 = 0x13F3;

}  // namespace

// Stage 1: 19-byte records, the scaled enemy, the silhouette boss, the pose
// every frame, a 32-byte text buffer.
const rnd::RndCopy kRndStg1{
    .program = "stg1",
    .entry = 0x0C97,
    .loop_id = code_addr(0x0000, 0x0C97),
    .world = kWorld1,
    .frames_a = 0x243A,
    .frames_b = 0x3C9A,
    .buffer = 0x20,
    .items = {w(0x0C42), 0x287C},
    .enemy_shots = {w(0x0C44), 0x0002},
    .enemies = {w(0x0C46), 0x0262},
    .player_shots = {w(0x0C50), 0x2694},
    .special_shots = {w(0x0C52), 0x0392},
    .blasts = {w(0x0C56), 0x25F4},
    .player = {w(0x0C54), 0x284E},
    .record = {w(0x0C60), 0x2654},
    .tint_word = w(0x0C48),
    .shot = &ShotSlot::kShort,
    .enemy = &EnemySlot::kStage1,
    .blast = kBlast19,
    .boss = boss_of({.base = 0x266C, .l = BossBlock::kStage1, .phase = 0x3C09, .flash_read = 0x0C4A, .phase_word = 0x0C4C, .hp_word = 0x0C4E, .block_word = 0x0C4E}),
    .pose_counter_word = w(0x0C54),
    .score_format = 0x0C58,
    .lives_format = 0x0C62,
    .blit_seg = 0x14CE,
    .txt_draw_string = {0x0B78, 0x0ABC},
    .dir_to_velocity = {0x058D, 0x26A3},
    .sprintf = {0x10B1, 0x1FEC},
    .release_1220 = true,
    .scaled_kind68 = true,
    .silhouette_mode5 = true,
    .pose_every_frame = true,
    .has_lower_edge = false,
    .edge = {},
    .has_foreground = false,
    .foreground = {},
    .panel_puts = false,
    .ret = {.item = 0x0D11, .enemy_shot = 0x0D8E, .enemy_scaled = 0x0ECC, .enemy = 0x0F22, .enemy_edge = 0,
            .boss = 0x1048, .boss_silhouette = 0x107F, .boss_edge = 0,
            .player_shot = 0x112B, .special_shot = 0x11EA,
            .barrier = 0x12C2, .ship = 0x1339, .dir = 0x138D, .pod_plus = 0x13D9, .pod_minus = 0x140D,
            .weapon26 = 0x147E, .weapon29_below = 0x14C9, .weapon29_above = 0x14EE,
            .blast = 0x15A4, .foreground = 0,
            .panel = 0x1609, .icon = 0x166C, .score_sprintf = 0x1691, .score_text = 0x16AC, .counter = 0x16E1,
            .lives_sprintf = 0x1704, .lives_text = 0x171F,
            .cell_empty = 0x1772, .cell_full = 0x178F, .bonus = 0x17CC},
};

// Stage 2: the lower-edge sprites of enemies and boss.
const rnd::RndCopy kRndStg2{
    .program = "stg2",
    .entry = 0x0C6D,
    .loop_id = code_addr(0x0000, 0x0C6D),
    .world = kWorld2,
    .frames_a = 0x244E,
    .frames_b = 0x3D36,
    .buffer = 0x22,
    .items = {w(0x0C5C), 0x2918},
    .enemy_shots = {w(0x0C5E), 0x0002},
    .enemies = {w(0x0C60), 0x0282},
    .player_shots = {w(0x0C72), 0x271A},
    .special_shots = {w(0x0C74), 0x03C2},
    .blasts = {w(0x0C76), 0x2676},
    .player = {w(0x0C70), 0x28EA},
    .record = {w(0x0C80), 0x26DA},
    .tint_word = w(0x0C62),
    .shot = &ShotSlot::kLong,
    .enemy = &EnemySlot::kStage2to4,
    .blast = kBlast20,
    .boss = boss_of({.base = 0x26F2, .l = BossBlock::kStage2to4, .phase = 0x3CA5, .flash_read = 0x0C68, .phase_word = 0x0C6A, .hp_word = 0x0C68, .block_word = 0x0C68}),
    .pose_counter_word = w(0x0C6C),
    .score_format = 0x0C78,
    .lives_format = 0x0C82,
    .blit_seg = 0x15D8,
    .txt_draw_string = {0x0C5B, 0x0AB8},
    .dir_to_velocity = {0x05CA, 0x2A4A},
    .sprintf = {0x11AA, 0x20FA},
    .release_1220 = false,
    .scaled_kind68 = false,
    .silhouette_mode5 = false,
    .pose_every_frame = false,
    .has_lower_edge = true,
    .edge = {.clip_word_enemies = w(0x0C64), .clip_word_boss = w(0x0C6E),
             .counter_word_enemies = w(0x0C66), .counter_word_boss = w(0x0C70)},
    .has_foreground = false,
    .foreground = {},
    .panel_puts = false,
    .ret = {.item = 0x0CE7, .enemy_shot = 0x0D64, .enemy_scaled = 0, .enemy = 0x0E3E, .enemy_edge = 0x0F6D,
            .boss = 0x102A, .boss_silhouette = 0, .boss_edge = 0x1121,
            .player_shot = 0x119D, .special_shot = 0x125C,
            .barrier = 0x1334, .ship = 0x13AB, .dir = 0x13FF, .pod_plus = 0x144B, .pod_minus = 0x147F,
            .weapon26 = 0x14F0, .weapon29_below = 0x153B, .weapon29_above = 0x1560,
            .blast = 0x1616, .foreground = 0,
            .panel = 0x167B, .icon = 0x16DE, .score_sprintf = 0x1703, .score_text = 0x171E, .counter = 0x1753,
            .lives_sprintf = 0x1776, .lives_text = 0x1791,
            .cell_empty = 0x17E4, .cell_full = 0x1801, .bonus = 0x183E},
};

// Stage 3: the foreground objects and the panel put by its corners.
const rnd::RndCopy kRndStg3{
    .program = "stg3",
    .entry = 0x0BB3,
    .loop_id = code_addr(0x0000, 0x0BB3),
    .world = kWorld3,
    .frames_a = 0x244E,
    .frames_b = 0x3CC8,
    .buffer = 0x22,
    .items = {w(0x0C5A), 0x28AA},
    .enemy_shots = {w(0x0C5C), 0x0002},
    .enemies = {w(0x0C5E), 0x0282},
    .player_shots = {w(0x0C6A), 0x26AC},
    .special_shots = {w(0x0C6C), 0x03C2},
    .blasts = {w(0x0C6E), 0x2608},
    .player = {w(0x0C68), 0x287C},
    .record = {w(0x0C7A), 0x266C},
    .tint_word = w(0x0C60),
    .shot = &ShotSlot::kLong,
    .enemy = &EnemySlot::kStage2to4,
    .blast = kBlast20,
    .boss = boss_of({.base = 0x2684, .l = BossBlock::kStage2to4, .phase = 0x3C37, .flash_read = 0x0C62, .phase_word = 0x0C64, .hp_word = 0x0C66, .block_word = 0x0C66}),
    .pose_counter_word = w(0x0C68),
    .score_format = 0x0C72,
    .lives_format = 0x0C7C,
    .blit_seg = 0x1509,
    .txt_draw_string = {0x0BB3, 0x0ABE},
    .dir_to_velocity = {0x05B0, 0x2794},
    .sprintf = {0x10EC, 0x1FEC},
    .release_1220 = false,
    .scaled_kind68 = false,
    .silhouette_mode5 = false,
    .pose_every_frame = false,
    .has_lower_edge = false,
    .edge = {},
    .has_foreground = true,
    .foreground = {w(0x0C70), 0x4006},
    .panel_puts = true,
    .ret = {.item = 0x0C2D, .enemy_shot = 0x0CAA, .enemy_scaled = 0, .enemy = 0x0D84, .enemy_edge = 0,
            .boss = 0x0E97, .boss_silhouette = 0, .boss_edge = 0,
            .player_shot = 0x0F5C, .special_shot = 0x101B,
            .barrier = 0x10F3, .ship = 0x116A, .dir = 0x11BE, .pod_plus = 0x120A, .pod_minus = 0x123E,
            .weapon26 = 0x12AF, .weapon29_below = 0x12FA, .weapon29_above = 0x131F,
            .blast = 0x13D5, .foreground = 0x148D,
            .panel = 0x14B0, .icon = 0x1513, .score_sprintf = 0x1538, .score_text = 0x1553, .counter = 0x1588,
            .lives_sprintf = 0x15AB, .lives_text = 0x15C6,
            .cell_empty = 0x1619, .cell_full = 0x1636, .bonus = 0x1673},
};

// Stage 4: the family's plain form.
const rnd::RndCopy kRndStg4{
    .program = "stg4",
    .entry = 0x09D4,
    .loop_id = code_addr(0x0000, 0x09D4),
    .world = kWorld4,
    .frames_a = 0x244E,
    .frames_b = 0x3C44,
    .buffer = 0x22,
    .items = {w(0x0CE6), 0x2826},
    .enemy_shots = {w(0x0CE8), 0x0002},
    .enemies = {w(0x0CEA), 0x0282},
    .player_shots = {w(0x0CF6), 0x2628},
    .special_shots = {w(0x0CF8), 0x03C2},
    .blasts = {w(0x0CFA), 0x2584},
    .player = {w(0x0CF4), 0x27F8},
    .record = {w(0x0D04), 0x25E8},
    .tint_word = w(0x0CEC),
    .shot = &ShotSlot::kLong,
    .enemy = &EnemySlot::kStage2to4,
    .blast = kBlast20,
    .boss = boss_of({.base = 0x2600, .l = BossBlock::kStage2to4, .phase = 0x3BB3, .flash_read = 0x0CEE, .phase_word = 0x0CF0, .hp_word = 0x0CF2, .block_word = 0x0CF2}),
    .pose_counter_word = w(0x0CF4),
    .score_format = 0x0CFC,
    .lives_format = 0x0D06,
    .blit_seg = 0x14D5,
    .txt_draw_string = {0x0B7B, 0x0AB8},
    .dir_to_velocity = {0x0560, 0x26B3},
    .sprintf = {0x10B8, 0x1FEC},
    .release_1220 = false,
    .scaled_kind68 = false,
    .silhouette_mode5 = false,
    .pose_every_frame = false,
    .has_lower_edge = false,
    .edge = {},
    .has_foreground = false,
    .foreground = {},
    .panel_puts = false,
    .ret = {.item = 0x0A4E, .enemy_shot = 0x0ACB, .enemy_scaled = 0, .enemy = 0x0BA5, .enemy_edge = 0,
            .boss = 0x0CB8, .boss_silhouette = 0, .boss_edge = 0,
            .player_shot = 0x0D7D, .special_shot = 0x0E3C,
            .barrier = 0x0F14, .ship = 0x0F8B, .dir = 0x0FDF, .pod_plus = 0x102B, .pod_minus = 0x105F,
            .weapon26 = 0x10D0, .weapon29_below = 0x111B, .weapon29_above = 0x1140,
            .blast = 0x11F6, .foreground = 0,
            .panel = 0x125B, .icon = 0x12BE, .score_sprintf = 0x12E3, .score_text = 0x12FE, .counter = 0x1333,
            .lives_sprintf = 0x1356, .lives_text = 0x1371,
            .cell_empty = 0x13C4, .cell_full = 0x13E1, .bonus = 0x141E},
};

// Stage 5: as stage 1 without the silhouette, with stage 5's own records.
const rnd::RndCopy kRndStg5{
    .program = "stg5",
    .entry = 0x0860,
    .loop_id = code_addr(0x0000, 0x0860),
    .world = kWorld5,
    .frames_a = 0x141B,
    .frames_b = 0x2BE3,
    .buffer = 0x20,
    .items = {w(0x0B32), 0x17D0},
    .enemy_shots = {w(0x0B34), 0x0002},
    .enemies = {w(0x0B36), 0x0262},
    .player_shots = {w(0x0B42), 0x15E8},
    .special_shots = {w(0x0B44), 0x03A2},
    .blasts = {w(0x0B48), 0x1546},
    .player = {w(0x0B46), 0x17A2},
    .record = {w(0x0B52), 0x15A6},
    .tint_word = w(0x0B38),
    .shot = &ShotSlot::kShort,
    .enemy = &EnemySlot::kStage5,
    .blast = kBlast19,
    .boss = BossPlaces{static_cast<uint16_t>(0x15C0 + Stage5BossBlock::boss_hp.off), 0,
                       static_cast<uint16_t>(0x15C0 + Stage5BossBlock::boss_pose.off),
                       static_cast<uint16_t>(0x15C0 + Stage5BossBlock::boss_flash.off),
                       static_cast<uint16_t>(0x15C0 + Stage5BossBlock::boss_x.off),
                       static_cast<uint16_t>(0x15C0 + Stage5BossBlock::boss_y.off), 0x2B5D, w(0x0B3A), w(0x0B3C),
                       w(0x0B3E), w(0x0B40)},
    .pose_counter_word = w(0x0B46),
    .score_format = 0x0B4A,
    .lives_format = 0x0B54,
    .blit_seg = 0x1308,
    .txt_draw_string = {0x0A7D, 0x0AB4},
    .dir_to_velocity = {0x05BB, 0x2513},
    .sprintf = {0x0F24, 0x1F68},
    .release_1220 = true,
    .scaled_kind68 = true,
    .silhouette_mode5 = false,
    .pose_every_frame = true,
    .has_lower_edge = false,
    .edge = {},
    .has_foreground = false,
    .foreground = {},
    .panel_puts = false,
    .ret = {.item = 0x08DA, .enemy_shot = 0x0957, .enemy_scaled = 0x0A95, .enemy = 0x0AEB, .enemy_edge = 0,
            .boss = 0x0BFE, .boss_silhouette = 0, .boss_edge = 0,
            .player_shot = 0x0CAA, .special_shot = 0x0D69,
            .barrier = 0x0E41, .ship = 0x0EB8, .dir = 0x0F0C, .pod_plus = 0x0F58, .pod_minus = 0x0F8C,
            .weapon26 = 0x0FFD, .weapon29_below = 0x1048, .weapon29_above = 0x106D,
            .blast = 0x1123, .foreground = 0,
            .panel = 0x1188, .icon = 0x11EB, .score_sprintf = 0x1210, .score_text = 0x122B, .counter = 0x1260,
            .lives_sprintf = 0x1283, .lives_text = 0x129E,
            .cell_empty = 0x12F1, .cell_full = 0x130E, .bonus = 0x134B},
};

QX_ROUTINE(stg1, 0000, 0C97) { rnd_draw_frame(r, kRndStg1); }
QX_ROUTINE(stg1, 00FF, 005C) { rnd_unused_entry(r, 0x00FF, 0x005C, "f_stg1_00FF_005C"); }
QX_ROUTINE(stg2, 0000, 0C6D) { rnd_draw_frame(r, kRndStg2); }
QX_ROUTINE(stg2, 00FF, 005C) { rnd_unused_entry(r, 0x00FF, 0x005C, "f_stg2_00FF_005C"); }
QX_ROUTINE(stg3, 0000, 0BB3) { rnd_draw_frame(r, kRndStg3); }
QX_ROUTINE(stg3, 00FF, 016E) { rnd_unused_entry(r, 0x00FF, 0x016E, "f_stg3_00FF_016E"); }
QX_ROUTINE(stg4, 0000, 09D4) { rnd_draw_frame(r, kRndStg4); }
QX_ROUTINE(stg4, 00FF, 005C) { rnd_unused_entry(r, 0x00FF, 0x005C, "f_stg4_00FF_005C"); }
QX_ROUTINE(stg5, 0000, 0860) { rnd_draw_frame(r, kRndStg5); }
QX_ROUTINE(stg5, 00FF, 005C) { rnd_unused_entry(r, 0x00FF, 0x005C, "f_stg5_00FF_005C"); }
