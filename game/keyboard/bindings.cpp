// Each program's keyboard module: its places and callees, in the record to
// which each copy's row binds its family.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/keyboard/keyboard.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_world.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using B = Field<DataGroup, uint8_t>;

// A stage's places: the far variables it reaches through data-group words one
// after the other from `words` (the stage word's last, its variable the data
// group's 0042h), and its cheat sequence's state and position after the
// sequence table.
struct StagePlaces {
    uint16_t words;
    uint16_t weapon_steps;
    uint16_t seq_table;
};
template <class P>
constexpr KbdStage kbd_stage(const StagePlaces& p) {
    using V = StageWorld<P>;
    const auto word = [&p](int i) { return W{static_cast<uint16_t>(p.words + 2 * i)}; };
    const auto record = [](const auto& field) { return static_cast<uint16_t>(V::state_record + field.off); };
    return {
        .world = P::world,
        .shield_max = {word(0), record(StateRecord::full_shield)},
        .player = {word(1), V::player},
        .phase = {word(2), V::phase},
        .weapon_steps = {word(3), p.weapon_steps},
        .pad_flag = {word(4), record(StateRecord::pad_on)},
        .stage_word = {word(5), 0x0042},
        .seq_table = B{p.seq_table},
        .seq_state = B{static_cast<uint16_t>(p.seq_table + 0x15)},
        .seq_pos = B{static_cast<uint16_t>(p.seq_table + 0x16)},
        .vfx_play = P::vfx_play,
        .chain_next = P::prg_chain_next,
    };
}

// A program's module: its routines from the program's names, its variables
// reached through three data-group words one after the other from `words`.
struct ModulePlaces {
    uint16_t words;
    uint16_t input, old_vector, last_scan;
    const KbdStage* stage;
    const KbdText* text;
};
template <class P>
constexpr KbdModule kbd_module(const ModulePlaces& p) {
    return {.seg = P::kbd_install.seg,
            .dgroup = P::dgroup,
            .install_off = P::kbd_install.off,
            .restore_off = P::kbd_restore.off,
            .isr_off = P::kbd_isr.off,
            .input = {W{p.words}, p.input},
            .old_vector = {W{static_cast<uint16_t>(p.words + 2)}, p.old_vector},
            .last_scan = {W{static_cast<uint16_t>(p.words + 4)}, p.last_scan},
            .crt = P::crt_entries,
            .quit = P::prg_quit_to_dos,
            .stage = p.stage,
            .text = p.text};
}

constexpr KbdStage kStageStg1 = kbd_stage<addr::Stg1>({.words = 0x0DE2, .weapon_steps = 0x3C99, .seq_table = 0x0100});
constexpr KbdStage kStageStg2 = kbd_stage<addr::Stg2>({.words = 0x0E3A, .weapon_steps = 0x3D35, .seq_table = 0x0112});
constexpr KbdStage kStageStg3 = kbd_stage<addr::Stg3>({.words = 0x0E22, .weapon_steps = 0x3CC7, .seq_table = 0x0112});
constexpr KbdStage kStageStg4 = kbd_stage<addr::Stg4>({.words = 0x0EA6, .weapon_steps = 0x3C43, .seq_table = 0x0100});
constexpr KbdStage kStageStg5 = kbd_stage<addr::Stg5>({.words = 0x0CF6, .weapon_steps = 0x2BE2, .seq_table = 0x00F2});

// The line entry's two loops have no known addresses: both poll under the
// entry's own address.
constexpr KbdText kTextSel{
    .rows = {B{0x0044}, B{0x004E}, B{0x0058}, B{0x0062}},
    .cursor = B{0x0A82},
    .erase = B{0x0A84},
    .to_char_off = addr::sel::kbd_scancode_to_char.off,
    .read_line_off = addr::sel::kbd_read_line.off,
    .draw_string = addr::sel::txt_draw_string,
    .key_wait = code_addr(addr::sel::kbd_read_line.seg, addr::sel::kbd_read_line.off),
    .line_loop = code_addr(addr::sel::kbd_read_line.seg, addr::sel::kbd_read_line.off),
};

}  // namespace

const KbdModule kKbdMenu = kbd_module<addr::Menu>(
    {.words = 0x0C5E, .input = 0x1040, .old_vector = 0x237C, .last_scan = 0x101C, .stage = nullptr, .text = nullptr});
const KbdModule kKbdProlog = kbd_module<addr::Prolog>(
    {.words = 0x13E6, .input = 0x1336, .old_vector = 0x2676, .last_scan = 0x1311, .stage = nullptr, .text = nullptr});
const KbdModule kKbdSel = kbd_module<addr::Sel>(
    {.words = 0x0A7C, .input = 0x10AE, .old_vector = 0x2430, .last_scan = 0x1087, .stage = nullptr, .text = &kTextSel});
const KbdModule kKbdEpilog = kbd_module<addr::Epilog>(
    {.words = 0x1886, .input = 0x10AC, .old_vector = 0x23F4, .last_scan = 0x1089, .stage = nullptr, .text = nullptr});
const KbdModule kKbdStg1 = kbd_module<addr::Stg1>({.words = 0x0DDC,
                                                   .input = StageWorld<addr::Stg1>::input,
                                                   .old_vector = 0x3C04,
                                                   .last_scan = 0x25F2,
                                                   .stage = &kStageStg1,
                                                   .text = nullptr});
const KbdModule kKbdStg2 = kbd_module<addr::Stg2>({.words = 0x0E34,
                                                   .input = StageWorld<addr::Stg2>::input,
                                                   .old_vector = 0x3CA0,
                                                   .last_scan = 0x2674,
                                                   .stage = &kStageStg2,
                                                   .text = nullptr});
const KbdModule kKbdStg3 = kbd_module<addr::Stg3>({.words = 0x0E1C,
                                                   .input = StageWorld<addr::Stg3>::input,
                                                   .old_vector = 0x3C32,
                                                   .last_scan = 0x2606,
                                                   .stage = &kStageStg3,
                                                   .text = nullptr});
const KbdModule kKbdStg4 = kbd_module<addr::Stg4>({.words = 0x0EA0,
                                                   .input = StageWorld<addr::Stg4>::input,
                                                   .old_vector = 0x3BAE,
                                                   .last_scan = 0x2582,
                                                   .stage = &kStageStg4,
                                                   .text = nullptr});
const KbdModule kKbdStg5 = kbd_module<addr::Stg5>({.words = 0x0CF0,
                                                   .input = StageWorld<addr::Stg5>::input,
                                                   .old_vector = 0x2B58,
                                                   .last_scan = 0x1544,
                                                   .stage = &kStageStg5,
                                                   .text = nullptr});

// The bindings of the rows whose component is keyboard.
#define QX_COPIES_keyboard QX_COPIES_HERE
#include "core/programs/copies.h"
