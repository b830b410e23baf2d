// Each program's keyboard module: its places and callees, and one binding of
// a family to the program's record per copy.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/keyboard/keyboard.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using B = Field<DataGroup, uint8_t>;

// A stage's places: the far variables it reaches through data-group words one
// after the other from `words` (the stage word's last, its variable the data
// group's 0042h), and its cheat sequence's state and position after the
// sequence table.
struct StagePlaces {
    uint16_t words;
    uint16_t shield_max, player, phase, weapon_steps, pad_flag;
    uint16_t seq_table;
};
template <class P>
constexpr KbdStage kbd_stage(const StagePlaces& p) {
    const auto word = [&p](int i) { return W{static_cast<uint16_t>(p.words + 2 * i)}; };
    return {
        .world = P::world,
        .shield_max = {word(0), p.shield_max},
        .player = {word(1), p.player},
        .phase = {word(2), p.phase},
        .weapon_steps = {word(3), p.weapon_steps},
        .pad_flag = {word(4), p.pad_flag},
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
    const CrtCalls& crt;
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
            .crt = p.crt,
            .quit = P::prg_quit_to_dos,
            .stage = p.stage,
            .text = p.text};
}

constexpr KbdStage kStageStg1 = kbd_stage<addr::Stg1>({.words = 0x0DE2,
                                                       .shield_max = 0x265E,
                                                       .player = 0x284E,
                                                       .phase = 0x3C09,
                                                       .weapon_steps = 0x3C99,
                                                       .pad_flag = 0x2658,
                                                       .seq_table = 0x0100});
constexpr KbdStage kStageStg2 = kbd_stage<addr::Stg2>({.words = 0x0E3A,
                                                       .shield_max = 0x26E4,
                                                       .player = 0x28EA,
                                                       .phase = 0x3CA5,
                                                       .weapon_steps = 0x3D35,
                                                       .pad_flag = 0x26DE,
                                                       .seq_table = 0x0112});
constexpr KbdStage kStageStg3 = kbd_stage<addr::Stg3>({.words = 0x0E22,
                                                       .shield_max = 0x2676,
                                                       .player = 0x287C,
                                                       .phase = 0x3C37,
                                                       .weapon_steps = 0x3CC7,
                                                       .pad_flag = 0x2670,
                                                       .seq_table = 0x0112});
constexpr KbdStage kStageStg4 = kbd_stage<addr::Stg4>({.words = 0x0EA6,
                                                       .shield_max = 0x25F2,
                                                       .player = 0x27F8,
                                                       .phase = 0x3BB3,
                                                       .weapon_steps = 0x3C43,
                                                       .pad_flag = 0x25EC,
                                                       .seq_table = 0x0100});
constexpr KbdStage kStageStg5 = kbd_stage<addr::Stg5>({.words = 0x0CF6,
                                                       .shield_max = 0x15B0,
                                                       .player = 0x17A2,
                                                       .phase = 0x2B5D,
                                                       .weapon_steps = 0x2BE2,
                                                       .pad_flag = 0x15AA,
                                                       .seq_table = 0x00F2});

// The line entry's two loops have no known addresses: both poll under the
// entry's own address.
constexpr KbdText kTextSel{
    .rows = {B{0x0044}, B{0x004E}, B{0x0058}, B{0x0062}},
    .cursor = B{0x0A82},
    .erase = B{0x0A84},
    .to_char_off = 0x064C,
    .read_line_off = 0x077E,
    .draw_string = addr::sel::txt_draw_string,
    .key_wait = code_addr(0x00FB, 0x077E),
    .line_loop = code_addr(0x00FB, 0x077E),
};

}  // namespace

const KbdModule kKbdMenu = kbd_module<addr::Menu>({.crt = kCrtMenu,
                                                   .words = 0x0C5E,
                                                   .input = 0x1040,
                                                   .old_vector = 0x237C,
                                                   .last_scan = 0x101C,
                                                   .stage = nullptr,
                                                   .text = nullptr});
const KbdModule kKbdProlog = kbd_module<addr::Prolog>({.crt = kCrtProlog,
                                                       .words = 0x13E6,
                                                       .input = 0x1336,
                                                       .old_vector = 0x2676,
                                                       .last_scan = 0x1311,
                                                       .stage = nullptr,
                                                       .text = nullptr});
const KbdModule kKbdSel = kbd_module<addr::Sel>({.crt = kCrtSel,
                                                 .words = 0x0A7C,
                                                 .input = 0x10AE,
                                                 .old_vector = 0x2430,
                                                 .last_scan = 0x1087,
                                                 .stage = nullptr,
                                                 .text = &kTextSel});
const KbdModule kKbdEpilog = kbd_module<addr::Epilog>({.crt = kCrtEpilog,
                                                       .words = 0x1886,
                                                       .input = 0x10AC,
                                                       .old_vector = 0x23F4,
                                                       .last_scan = 0x1089,
                                                       .stage = nullptr,
                                                       .text = nullptr});
const KbdModule kKbdStg1 = kbd_module<addr::Stg1>({.crt = kCrtStg1,
                                                   .words = 0x0DDC,
                                                   .input = 0x268E,
                                                   .old_vector = 0x3C04,
                                                   .last_scan = 0x25F2,
                                                   .stage = &kStageStg1,
                                                   .text = nullptr});
const KbdModule kKbdStg2 = kbd_module<addr::Stg2>({.crt = kCrtStg2,
                                                   .words = 0x0E34,
                                                   .input = 0x2714,
                                                   .old_vector = 0x3CA0,
                                                   .last_scan = 0x2674,
                                                   .stage = &kStageStg2,
                                                   .text = nullptr});
const KbdModule kKbdStg3 = kbd_module<addr::Stg3>({.crt = kCrtStg3,
                                                   .words = 0x0E1C,
                                                   .input = 0x26A6,
                                                   .old_vector = 0x3C32,
                                                   .last_scan = 0x2606,
                                                   .stage = &kStageStg3,
                                                   .text = nullptr});
const KbdModule kKbdStg4 = kbd_module<addr::Stg4>({.crt = kCrtStg4,
                                                   .words = 0x0EA0,
                                                   .input = 0x2622,
                                                   .old_vector = 0x3BAE,
                                                   .last_scan = 0x2582,
                                                   .stage = &kStageStg4,
                                                   .text = nullptr});
const KbdModule kKbdStg5 = kbd_module<addr::Stg5>({.crt = kCrtStg5,
                                                   .words = 0x0CF0,
                                                   .input = 0x15E2,
                                                   .old_vector = 0x2B58,
                                                   .last_scan = 0x1544,
                                                   .stage = &kStageStg5,
                                                   .text = nullptr});

QX_ROUTINE(menu, 02EA, 000A) { kbd_install(r, kKbdMenu); }
QX_ROUTINE(menu, 02EA, 0114) { kbd_restore(r, kKbdMenu); }
QX_ROUTINE(menu, 02EA, 013D) { kbd_isr(r, kKbdMenu); }

QX_ROUTINE(prolog, 053F, 0006) { kbd_install(r, kKbdProlog); }
QX_ROUTINE(prolog, 053F, 0110) { kbd_restore(r, kKbdProlog); }
QX_ROUTINE(prolog, 053F, 0139) { kbd_isr(r, kKbdProlog); }

QX_ROUTINE(sel, 00FB, 0008) { kbd_install(r, kKbdSel); }
QX_ROUTINE(sel, 00FB, 0112) { kbd_restore(r, kKbdSel); }
QX_ROUTINE(sel, 00FB, 013B) { kbd_isr(r, kKbdSel); }
QX_ROUTINE(sel, 00FB, 064C) { kbd_scancode_to_char(r, kKbdSel); }
QX_ROUTINE(sel, 00FB, 077E) { kbd_read_line(r, kKbdSel); }

QX_ROUTINE(stg1, 0988, 000A) { kbd_install(r, kKbdStg1); }
QX_ROUTINE(stg1, 0988, 0114) { kbd_restore(r, kKbdStg1); }
QX_ROUTINE(stg1, 0988, 013D) { kbd_isr(r, kKbdStg1); }

QX_ROUTINE(stg2, 0A7D, 0008) { kbd_install(r, kKbdStg2); }
QX_ROUTINE(stg2, 0A7D, 0112) { kbd_restore(r, kKbdStg2); }
QX_ROUTINE(stg2, 0A7D, 013B) { kbd_isr(r, kKbdStg2); }

QX_ROUTINE(stg3, 09BF, 0004) { kbd_install(r, kKbdStg3); }
QX_ROUTINE(stg3, 09BF, 010E) { kbd_restore(r, kKbdStg3); }
QX_ROUTINE(stg3, 09BF, 0137) { kbd_isr(r, kKbdStg3); }

QX_ROUTINE(stg4, 0986, 000E) { kbd_install(r, kKbdStg4); }
QX_ROUTINE(stg4, 0986, 0118) { kbd_restore(r, kKbdStg4); }
QX_ROUTINE(stg4, 0986, 0141) { kbd_isr(r, kKbdStg4); }

QX_ROUTINE(stg5, 08E9, 000C) { kbd_install(r, kKbdStg5); }
QX_ROUTINE(stg5, 08E9, 0116) { kbd_restore(r, kKbdStg5); }
QX_ROUTINE(stg5, 08E9, 013F) { kbd_isr(r, kKbdStg5); }

QX_ROUTINE(epilog, 03F9, 0002) { kbd_install(r, kKbdEpilog); }
QX_ROUTINE(epilog, 03F9, 011C) { kbd_restore(r, kKbdEpilog); }
QX_ROUTINE(epilog, 03F9, 0145) { kbd_isr(r, kKbdEpilog); }
