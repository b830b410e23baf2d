// Each program's keyboard module: its places and callees, and one binding of
// a family to the program's record per copy.
#include "game/keyboard/keyboard.h"

namespace {

using W = Field<DataGroup, uint16_t>;
using B = Field<DataGroup, uint8_t>;

constexpr KbdStage kStageStg1{
    .world = 0x15B9,
    .shield_max = {W{0x0DE2}, 0x265E},
    .player = {W{0x0DE4}, 0x284E},
    .phase = {W{0x0DE6}, 0x3C09},
    .weapon_steps = {W{0x0DE8}, 0x3C99},
    .pad_flag = {W{0x0DEA}, 0x2658},
    .stage_word = {W{0x0DEC}, 0x0042},
    .seq_table = B{0x0100},
    .seq_state = B{0x0115},
    .seq_pos = B{0x0116},
    .vfx_play = {.seg = 0x0B55, .off = 0x0094},
    .chain_next = {.seg = 0x0383, .off = 0x033D},
};
constexpr KbdStage kStageStg2{
    .world = 0x16C3,
    .shield_max = {W{0x0E3A}, 0x26E4},
    .player = {W{0x0E3C}, 0x28EA},
    .phase = {W{0x0E3E}, 0x3CA5},
    .weapon_steps = {W{0x0E40}, 0x3D35},
    .pad_flag = {W{0x0E42}, 0x26DE},
    .stage_word = {W{0x0E44}, 0x0042},
    .seq_table = B{0x0112},
    .seq_state = B{0x0127},
    .seq_pos = B{0x0128},
    .vfx_play = {.seg = 0x0C38, .off = 0x0090},
    .chain_next = {.seg = 0x03BF, .off = 0x039C},
};
constexpr KbdStage kStageStg3{
    .world = 0x15F4,
    .shield_max = {W{0x0E22}, 0x2676},
    .player = {W{0x0E24}, 0x287C},
    .phase = {W{0x0E26}, 0x3C37},
    .weapon_steps = {W{0x0E28}, 0x3CC7},
    .pad_flag = {W{0x0E2A}, 0x2670},
    .stage_word = {W{0x0E2C}, 0x0042},
    .seq_table = B{0x0112},
    .seq_state = B{0x0127},
    .seq_pos = B{0x0128},
    .vfx_play = {.seg = 0x0B90, .off = 0x0096},
    .chain_next = {.seg = 0x03AC, .off = 0x03DC},
};
constexpr KbdStage kStageStg4{
    .world = 0x15C0,
    .shield_max = {W{0x0EA6}, 0x25F2},
    .player = {W{0x0EA8}, 0x27F8},
    .phase = {W{0x0EAA}, 0x3BB3},
    .weapon_steps = {W{0x0EAC}, 0x3C43},
    .pad_flag = {W{0x0EAE}, 0x25EC},
    .stage_word = {W{0x0EB0}, 0x0042},
    .seq_table = B{0x0100},
    .seq_state = B{0x0115},
    .seq_pos = B{0x0116},
    .vfx_play = {.seg = 0x0B58, .off = 0x0090},
    .chain_next = {.seg = 0x037D, .off = 0x055F},
};
constexpr KbdStage kStageStg5{
    .world = 0x13F3,
    .shield_max = {W{0x0CF6}, 0x15B0},
    .player = {W{0x0CF8}, 0x17A2},
    .phase = {W{0x0CFA}, 0x2B5D},
    .weapon_steps = {W{0x0CFC}, 0x2BE2},
    .pad_flag = {W{0x0CFE}, 0x15AA},
    .stage_word = {W{0x0D00}, 0x0042},
    .seq_table = B{0x00F2},
    .seq_state = B{0x0107},
    .seq_pos = B{0x0108},
    .vfx_play = {.seg = 0x0A5A, .off = 0x008C},
    .chain_next = {.seg = 0x0360, .off = 0x03C7},
};

// The line entry's two loops have no known addresses: both poll under the
// entry's own address.
constexpr KbdText kTextSel{
    .rows = {B{0x0044}, B{0x004E}, B{0x0058}, B{0x0062}},
    .cursor = B{0x0A82},
    .erase = B{0x0A84},
    .to_char_off = 0x064C,
    .read_line_off = 0x077E,
    .draw_string = {.seg = 0x0382, .off = 0x0A6A},
    .key_wait = code_addr(0x00FB, 0x077E),
    .line_loop = code_addr(0x00FB, 0x077E),
};

}  // namespace

const KbdModule kKbdMenu{.seg = 0x02EA,
                         .dgroup = 0x0F76,
                         .install_off = 0x000A,
                         .restore_off = 0x0114,
                         .isr_off = 0x013D,
                         .input = {W{0x0C5E}, 0x1040},
                         .old_vector = {W{0x0C60}, 0x237C},
                         .last_scan = {W{0x0C62}, 0x101C},
                         .crt = kCrtMenu,
                         .quit = {0x0000, 0x05AD},
                         .stage = nullptr,
                         .text = nullptr};
const KbdModule kKbdProlog{.seg = 0x053F,
                           .dgroup = 0x11B0,
                           .install_off = 0x0006,
                           .restore_off = 0x0110,
                           .isr_off = 0x0139,
                           .input = {W{0x13E6}, 0x1336},
                           .old_vector = {W{0x13E8}, 0x2676},
                           .last_scan = {W{0x13EA}, 0x1311},
                           .crt = kCrtProlog,
                           .quit = {0x0000, 0x1943},
                           .stage = nullptr,
                           .text = nullptr};
const KbdModule kKbdSel{.seg = 0x00FB,
                        .dgroup = 0x1044,
                        .install_off = 0x0008,
                        .restore_off = 0x0112,
                        .isr_off = 0x013B,
                        .input = {W{0x0A7C}, 0x10AE},
                        .old_vector = {W{0x0A7E}, 0x2430},
                        .last_scan = {W{0x0A80}, 0x1087},
                        .crt = kCrtSel,
                        .quit = {0x0000, 0x0277},
                        .stage = nullptr,
                        .text = &kTextSel};
const KbdModule kKbdEpilog{.seg = 0x03F9,
                           .dgroup = 0x103E,
                           .install_off = 0x0002,
                           .restore_off = 0x011C,
                           .isr_off = 0x0145,
                           .input = {W{0x1886}, 0x10AC},
                           .old_vector = {W{0x1888}, 0x23F4},
                           .last_scan = {W{0x188A}, 0x1089},
                           .crt = kCrtEpilog,
                           .quit = {0x0000, 0x174D},
                           .stage = nullptr,
                           .text = nullptr};
const KbdModule kKbdStg1{.seg = 0x0988,
                         .dgroup = 0x19B7,
                         .install_off = 0x000A,
                         .restore_off = 0x0114,
                         .isr_off = 0x013D,
                         .input = {W{0x0DDC}, 0x268E},
                         .old_vector = {W{0x0DDE}, 0x3C04},
                         .last_scan = {W{0x0DE0}, 0x25F2},
                         .crt = kCrtStg1,
                         .quit = {0x0383, 0x041F},
                         .stage = &kStageStg1,
                         .text = nullptr};
const KbdModule kKbdStg2{.seg = 0x0A7D,
                         .dgroup = 0x1ACB,
                         .install_off = 0x0008,
                         .restore_off = 0x0112,
                         .isr_off = 0x013B,
                         .input = {W{0x0E34}, 0x2714},
                         .old_vector = {W{0x0E36}, 0x3CA0},
                         .last_scan = {W{0x0E38}, 0x2674},
                         .crt = kCrtStg2,
                         .quit = {0x03BF, 0x047E},
                         .stage = &kStageStg2,
                         .text = nullptr};
const KbdModule kKbdStg3{.seg = 0x09BF,
                         .dgroup = 0x19F6,
                         .install_off = 0x0004,
                         .restore_off = 0x010E,
                         .isr_off = 0x0137,
                         .input = {W{0x0E1C}, 0x26A6},
                         .old_vector = {W{0x0E1E}, 0x3C32},
                         .last_scan = {W{0x0E20}, 0x2606},
                         .crt = kCrtStg3,
                         .quit = {0x03AC, 0x04BE},
                         .stage = &kStageStg3,
                         .text = nullptr};
const KbdModule kKbdStg4{.seg = 0x0986,
                         .dgroup = 0x19B9,
                         .install_off = 0x000E,
                         .restore_off = 0x0118,
                         .isr_off = 0x0141,
                         .input = {W{0x0EA0}, 0x2622},
                         .old_vector = {W{0x0EA2}, 0x3BAE},
                         .last_scan = {W{0x0EA4}, 0x2582},
                         .crt = kCrtStg4,
                         .quit = {0x037D, 0x0641},
                         .stage = &kStageStg4,
                         .text = nullptr};
const KbdModule kKbdStg5{.seg = 0x08E9,
                         .dgroup = 0x16E6,
                         .install_off = 0x000C,
                         .restore_off = 0x0116,
                         .isr_off = 0x013F,
                         .input = {W{0x0CF0}, 0x15E2},
                         .old_vector = {W{0x0CF2}, 0x2B58},
                         .last_scan = {W{0x0CF4}, 0x1544},
                         .crt = kCrtStg5,
                         .quit = {0x0360, 0x04A2},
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
