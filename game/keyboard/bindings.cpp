// Each program's keyboard module: its places and callees, and one binding of
// a family to the program's record per copy.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/keyboard/keyboard.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using B = Field<DataGroup, uint8_t>;

constexpr KbdStage kStageStg1{
    .world = addr::stg1::world,
    .shield_max = {W{0x0DE2}, 0x265E},
    .player = {W{0x0DE4}, 0x284E},
    .phase = {W{0x0DE6}, 0x3C09},
    .weapon_steps = {W{0x0DE8}, 0x3C99},
    .pad_flag = {W{0x0DEA}, 0x2658},
    .stage_word = {W{0x0DEC}, 0x0042},
    .seq_table = B{0x0100},
    .seq_state = B{0x0115},
    .seq_pos = B{0x0116},
    .vfx_play = addr::stg1::vfx_play,
    .chain_next = addr::stg1::prg_chain_next,
};
constexpr KbdStage kStageStg2{
    .world = addr::stg2::world,
    .shield_max = {W{0x0E3A}, 0x26E4},
    .player = {W{0x0E3C}, 0x28EA},
    .phase = {W{0x0E3E}, 0x3CA5},
    .weapon_steps = {W{0x0E40}, 0x3D35},
    .pad_flag = {W{0x0E42}, 0x26DE},
    .stage_word = {W{0x0E44}, 0x0042},
    .seq_table = B{0x0112},
    .seq_state = B{0x0127},
    .seq_pos = B{0x0128},
    .vfx_play = addr::stg2::vfx_play,
    .chain_next = addr::stg2::prg_chain_next,
};
constexpr KbdStage kStageStg3{
    .world = addr::stg3::world,
    .shield_max = {W{0x0E22}, 0x2676},
    .player = {W{0x0E24}, 0x287C},
    .phase = {W{0x0E26}, 0x3C37},
    .weapon_steps = {W{0x0E28}, 0x3CC7},
    .pad_flag = {W{0x0E2A}, 0x2670},
    .stage_word = {W{0x0E2C}, 0x0042},
    .seq_table = B{0x0112},
    .seq_state = B{0x0127},
    .seq_pos = B{0x0128},
    .vfx_play = addr::stg3::vfx_play,
    .chain_next = addr::stg3::prg_chain_next,
};
constexpr KbdStage kStageStg4{
    .world = addr::stg4::world,
    .shield_max = {W{0x0EA6}, 0x25F2},
    .player = {W{0x0EA8}, 0x27F8},
    .phase = {W{0x0EAA}, 0x3BB3},
    .weapon_steps = {W{0x0EAC}, 0x3C43},
    .pad_flag = {W{0x0EAE}, 0x25EC},
    .stage_word = {W{0x0EB0}, 0x0042},
    .seq_table = B{0x0100},
    .seq_state = B{0x0115},
    .seq_pos = B{0x0116},
    .vfx_play = addr::stg4::vfx_play,
    .chain_next = addr::stg4::prg_chain_next,
};
constexpr KbdStage kStageStg5{
    .world = addr::stg5::world,
    .shield_max = {W{0x0CF6}, 0x15B0},
    .player = {W{0x0CF8}, 0x17A2},
    .phase = {W{0x0CFA}, 0x2B5D},
    .weapon_steps = {W{0x0CFC}, 0x2BE2},
    .pad_flag = {W{0x0CFE}, 0x15AA},
    .stage_word = {W{0x0D00}, 0x0042},
    .seq_table = B{0x00F2},
    .seq_state = B{0x0107},
    .seq_pos = B{0x0108},
    .vfx_play = addr::stg5::vfx_play,
    .chain_next = addr::stg5::prg_chain_next,
};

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

const KbdModule kKbdMenu{.seg = addr::menu::kbd_install.seg,
                         .dgroup = addr::menu::dgroup,
                         .install_off = addr::menu::kbd_install.off,
                         .restore_off = addr::menu::kbd_restore.off,
                         .isr_off = addr::menu::kbd_isr.off,
                         .input = {W{0x0C5E}, 0x1040},
                         .old_vector = {W{0x0C60}, 0x237C},
                         .last_scan = {W{0x0C62}, 0x101C},
                         .crt = kCrtMenu,
                         .quit = addr::menu::prg_quit_to_dos,
                         .stage = nullptr,
                         .text = nullptr};
const KbdModule kKbdProlog{.seg = addr::prolog::kbd_install.seg,
                           .dgroup = addr::prolog::dgroup,
                           .install_off = addr::prolog::kbd_install.off,
                           .restore_off = addr::prolog::kbd_restore.off,
                           .isr_off = addr::prolog::kbd_isr.off,
                           .input = {W{0x13E6}, 0x1336},
                           .old_vector = {W{0x13E8}, 0x2676},
                           .last_scan = {W{0x13EA}, 0x1311},
                           .crt = kCrtProlog,
                           .quit = addr::prolog::prg_quit_to_dos,
                           .stage = nullptr,
                           .text = nullptr};
const KbdModule kKbdSel{.seg = addr::sel::kbd_install.seg,
                        .dgroup = addr::sel::dgroup,
                        .install_off = addr::sel::kbd_install.off,
                        .restore_off = addr::sel::kbd_restore.off,
                        .isr_off = addr::sel::kbd_isr.off,
                        .input = {W{0x0A7C}, 0x10AE},
                        .old_vector = {W{0x0A7E}, 0x2430},
                        .last_scan = {W{0x0A80}, 0x1087},
                        .crt = kCrtSel,
                        .quit = addr::sel::prg_quit_to_dos,
                        .stage = nullptr,
                        .text = &kTextSel};
const KbdModule kKbdEpilog{.seg = addr::epilog::kbd_install.seg,
                           .dgroup = addr::epilog::dgroup,
                           .install_off = addr::epilog::kbd_install.off,
                           .restore_off = addr::epilog::kbd_restore.off,
                           .isr_off = addr::epilog::kbd_isr.off,
                           .input = {W{0x1886}, 0x10AC},
                           .old_vector = {W{0x1888}, 0x23F4},
                           .last_scan = {W{0x188A}, 0x1089},
                           .crt = kCrtEpilog,
                           .quit = addr::epilog::prg_quit_to_dos,
                           .stage = nullptr,
                           .text = nullptr};
const KbdModule kKbdStg1{.seg = addr::stg1::kbd_install.seg,
                         .dgroup = addr::stg1::dgroup,
                         .install_off = addr::stg1::kbd_install.off,
                         .restore_off = addr::stg1::kbd_restore.off,
                         .isr_off = addr::stg1::kbd_isr.off,
                         .input = {W{0x0DDC}, 0x268E},
                         .old_vector = {W{0x0DDE}, 0x3C04},
                         .last_scan = {W{0x0DE0}, 0x25F2},
                         .crt = kCrtStg1,
                         .quit = addr::stg1::prg_quit_to_dos,
                         .stage = &kStageStg1,
                         .text = nullptr};
const KbdModule kKbdStg2{.seg = addr::stg2::kbd_install.seg,
                         .dgroup = addr::stg2::dgroup,
                         .install_off = addr::stg2::kbd_install.off,
                         .restore_off = addr::stg2::kbd_restore.off,
                         .isr_off = addr::stg2::kbd_isr.off,
                         .input = {W{0x0E34}, 0x2714},
                         .old_vector = {W{0x0E36}, 0x3CA0},
                         .last_scan = {W{0x0E38}, 0x2674},
                         .crt = kCrtStg2,
                         .quit = addr::stg2::prg_quit_to_dos,
                         .stage = &kStageStg2,
                         .text = nullptr};
const KbdModule kKbdStg3{.seg = addr::stg3::kbd_install.seg,
                         .dgroup = addr::stg3::dgroup,
                         .install_off = addr::stg3::kbd_install.off,
                         .restore_off = addr::stg3::kbd_restore.off,
                         .isr_off = addr::stg3::kbd_isr.off,
                         .input = {W{0x0E1C}, 0x26A6},
                         .old_vector = {W{0x0E1E}, 0x3C32},
                         .last_scan = {W{0x0E20}, 0x2606},
                         .crt = kCrtStg3,
                         .quit = addr::stg3::prg_quit_to_dos,
                         .stage = &kStageStg3,
                         .text = nullptr};
const KbdModule kKbdStg4{.seg = addr::stg4::kbd_install.seg,
                         .dgroup = addr::stg4::dgroup,
                         .install_off = addr::stg4::kbd_install.off,
                         .restore_off = addr::stg4::kbd_restore.off,
                         .isr_off = addr::stg4::kbd_isr.off,
                         .input = {W{0x0EA0}, 0x2622},
                         .old_vector = {W{0x0EA2}, 0x3BAE},
                         .last_scan = {W{0x0EA4}, 0x2582},
                         .crt = kCrtStg4,
                         .quit = addr::stg4::prg_quit_to_dos,
                         .stage = &kStageStg4,
                         .text = nullptr};
const KbdModule kKbdStg5{.seg = addr::stg5::kbd_install.seg,
                         .dgroup = addr::stg5::dgroup,
                         .install_off = addr::stg5::kbd_install.off,
                         .restore_off = addr::stg5::kbd_restore.off,
                         .isr_off = addr::stg5::kbd_isr.off,
                         .input = {W{0x0CF0}, 0x15E2},
                         .old_vector = {W{0x0CF2}, 0x2B58},
                         .last_scan = {W{0x0CF4}, 0x1544},
                         .crt = kCrtStg5,
                         .quit = addr::stg5::prg_quit_to_dos,
                         .stage = &kStageStg5,
                         .text = nullptr};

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
