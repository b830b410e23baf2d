// Each stage program's shot module: its tables, data-group words, callees
// and return offsets, in the record to which each copy's row binds its
// family.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/enemy_shots/enemy_shots.h"
#include "game/stage_loop/stage_world.h"

namespace {

using W = Field<DataGroup, uint16_t>;
template <class T>
using V = FarVarOf<T>;
using E = EnemySlot;

constexpr uint16_t kClipLeft = 0x14, kClipRight = 0x16, kClipTop = 0x18, kClipBottom = 0x1A;

// The distances from the update's entry: its return offsets in their order,
// then the slot loop's back edge.
constexpr uint16_t kUpdateRets[12] = {0x00AE, 0x00EA, 0x0277, 0x029E, 0x0340, 0x03A6,
                                      0x03AE, 0x03B4, 0x0448, 0x04D1, 0x053E, 0x0565};
constexpr uint16_t kUpdateLoop = 0x0584;
template <class P>
constexpr EshotCopy eshot_copy(const EshotAt& a) {
    using S = StageWorld<P>;
    const auto word = [](uint16_t base, int i) { return W{static_cast<uint16_t>(base + 2 * i)}; };
    const auto clip = [&](int i, uint16_t off) { return V<uint16_t>{word(a.clip_words, i), off}; };
    constexpr uint16_t update = P::eshot_update.off;
    EshotCopy k{
        a,
        {.seg = P::eshot_clear_tables.seg,
         .world = P::world,
         .shots_word = word(a.words, 0),
         .main_word = word(a.words, 1),
         .special_word = word(a.words, 2),
         .main_start = S::main_shots,
         .special_start = S::special_shots,
         .clear_off = P::eshot_clear_tables.off,
         .find_off = P::eshot_find_free.off,
         .fire_off = P::eshot_fire.off,
         .update_off = update,
         .to_velocity_off = P::dir_to_velocity.off,
         .from_vector_off = P::dir_from_vector.off,
         .abs = P::crt::abs,
         .rand = P::crt::rand,
         .ship = clip(3, S::player),
         .enemies = S::enemies,
         .clip_right = clip(0, kClipRight),
         .clip_left = clip(4, kClipLeft),
         .clip_bottom = clip(2, kClipBottom),
         .clip_top = clip(5, kClipTop),
         .shot_frames = S::frame_table_a,
         .ship_frames = S::frame_table_b,
         .overlap = P::col_rects_overlap,
         .ply_hit = P::ply_hit,
         .update_loop = a.sites_on_record ? addr::past(update, kUpdateLoop) : update,
         .ret_update = {}},
    };
    for (int i = 0; i < 12; ++i) k.ret_update[i] = a.sites_on_record ? addr::past(update, kUpdateRets[i]) : update;
    return k;
}

}  // namespace

const EshotCopy kEshotStg1 = eshot_copy<addr::Stg1>({
    .program = "stg1",
    .layout = &ShotSlot::kShort,
    .words = 0x0D8A,
    .clip_words = 0x0DBC,
    .remove_off = addr::stg1::eshot_remove.off,
    .aimed_off = addr::stg1::eshot_fire_aimed.off,
    .pattern_off = 0,
    .enemy_layout = &E::kStage1,
    .shot_kind = E::kStage1.shot_kind,
    .aimed_strength = 1,
    .aimed_frame = 33,
    .aimed_frame_drawn = false,
    .ply_destroy = addr::stg1::ply_destroy,
    .strength = true,
    .sites_on_record = true,
});
const EshotCopy kEshotStg2 = eshot_copy<addr::Stg2>({
    .program = "stg2",
    .layout = &ShotSlot::kLong,
    .words = 0x0DE2,
    .clip_words = 0x0E10,
    .remove_off = addr::stg2::eshot_remove.off,
    .aimed_off = 0,
    .pattern_off = addr::stg2::eshot_fire_pattern.off,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 0,
    .aimed_frame = 0,
    .aimed_frame_drawn = false,
    .ply_destroy = addr::stg2::ply_destroy,
    .strength = true,
    .sites_on_record = true,
});
const EshotCopy kEshotStg3 = eshot_copy<addr::Stg3>({
    .program = "stg3",
    .layout = &ShotSlot::kLong,
    .words = 0x0DCA,
    .clip_words = 0x0DFC,
    .remove_off = addr::stg3::eshot_remove.off,
    .aimed_off = addr::stg3::eshot_fire_aimed.off,
    .pattern_off = 0,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 2,
    .aimed_frame = 17,
    .aimed_frame_drawn = true,
    .ply_destroy = addr::stg3::ply_destroy,
    .strength = true,
});
const EshotCopy kEshotStg4 = eshot_copy<addr::Stg4>({
    .program = "stg4",
    .layout = &ShotSlot::kLong,
    .words = 0x0E4C,
    .clip_words = 0x0E7E,
    .remove_off = addr::stg4::eshot_remove.off,
    .aimed_off = addr::stg4::eshot_fire_aimed.off,
    .pattern_off = 0,
    .enemy_layout = &E::kStage2to4,
    .shot_kind = E::kStage2to4.shot_kind,
    .aimed_strength = 1,
    .aimed_frame = 2,
    .aimed_frame_drawn = false,
    .ply_destroy = addr::stg4::ply_destroy,
    .strength = true,
});
// Stage 5's records are 19 bytes, its enemies 20; its enemies' shot-kind
// byte sits at +08h.
const EshotCopy kEshotStg5 = eshot_copy<addr::Stg5>({
    .program = "stg5",
    .layout = &ShotSlot::kShort,
    .words = 0x0CA2,
    .clip_words = 0x0CD8,
    .remove_off = 0,
    .aimed_off = addr::stg5::eshot_fire_aimed.off,
    .pattern_off = 0,
    .enemy_layout = &E::kStage5,
    .shot_kind = Field<E, uint8_t>{0x08},
    .aimed_strength = 1,
    .aimed_frame = 2,
    .aimed_frame_drawn = false,
    .ply_destroy = {0, 0},
    .strength = false,
});

// The bindings of the rows whose component is enemy_shots.
#define QX_COPIES_enemy_shots QX_COPIES_HERE
#include "core/programs/copies.h"
