// Each program's voice module: its instance record and the bindings.
#include "game/voice_fx/voice_fx.h"

namespace vfx {
namespace {

constexpr FarVar var(uint16_t seg_word, uint16_t off) { return FarVar{DataGroup::u16{seg_word}, off}; }
constexpr FarVar kNone{DataGroup::u16{0}, 0};

constexpr VfxCopy disk(uint16_t seg, const SbcModule& sb, FarVar voice_on, FarVar input_word, VfxCrt crt,
                       uint16_t init, uint16_t shutdown, uint16_t play_file) {
    return VfxCopy{.seg = seg, .form = VfxForm::Disk, .sb = &sb,
                   .voice_on = voice_on, .voice_unavailable = 0, .phase = kNone, .load_block = kNone,
                   .load_file = kNone, .play_ptr = kNone, .input_word = input_word, .lengths = 0,
                   .mode_str = 0, .name_str = 0, .walk_from = 0, .crt = crt,
                   .init = init, .shutdown = shutdown, .play = 0, .play_start = 0, .load = 0,
                   .play_file = play_file};
}

// A stage: the module's entries follow one layout, from `init`.
constexpr VfxCopy stage(uint16_t seg, const SbcModule& sb, FarVar voice_on, FarVar phase,
                        FarVar load_block, FarVar play_ptr, uint16_t lengths, uint16_t mode_str,
                        FarVar load_file, uint16_t crt_seg, uint16_t init) {
    return VfxCopy{.seg = seg, .form = VfxForm::Stage, .sb = &sb,
                   .voice_on = voice_on, .voice_unavailable = 0, .phase = phase, .load_block = load_block,
                   .load_file = load_file, .play_ptr = play_ptr, .input_word = kNone, .lengths = lengths,
                   .mode_str = mode_str, .name_str = static_cast<uint16_t>(mode_str + 3), .walk_from = 0,
                   .crt = VfxCrt{crt_seg, 0x079C, 0x07B8, 0x06A2, 0, 0},
                   .init = init, .shutdown = static_cast<uint16_t>(init + 0x5E),
                   .play = static_cast<uint16_t>(init + 0x88), .play_start = static_cast<uint16_t>(init + 0x132),
                   .load = static_cast<uint16_t>(init + 0x1A2), .play_file = 0};
}

}  // namespace

constexpr VfxCopy kMenu = disk(0x0000, kSbcMenu, var(0x0BC0, 0x101F), var(0x0BC2, 0x1040),
                               VfxCrt{0x073F, 0, 0, 0, 0, 0x307A}, 0x0CB6, 0x0D1B, 0x0D51);
constexpr VfxCopy kProlog = disk(0x026C, kSbcProlog, var(0x133A, 0x1313), var(0x133C, 0x1336),
                                 VfxCrt{0x09B0, 0, 0, 0, 0, 0x2C04}, 0x0008, 0x006D, 0x00A3);
constexpr VfxCopy kEpilog = disk(0x018F, kSbcEpilog, var(0x17E0, 0x108B), var(0x17E2, 0x10AC),
                                 VfxCrt{0x085B, 0, 0, 0, 0, 0x2CB8}, 0x0000, 0x0065, 0x009B);
constexpr VfxCopy kSel{.seg = 0x0355, .form = VfxForm::Select, .sb = &kSbcSel,
                       .voice_on = kNone, .voice_unavailable = 0x00F2, .phase = kNone,
                       .load_block = var(0x0AE8, 0x0002), .load_file = var(0x0AFA, 0x0006),
                       .play_ptr = var(0x0AEA, 0x10A8), .input_word = kNone, .lengths = 0x00CE,
                       .mode_str = 0x0AEC, .name_str = 0x0AEF, .walk_from = 8,
                       .crt = VfxCrt{0x0919, 0x07A0, 0x07BC, 0x06A6, 0x1E38, 0},
                       .init = 0x0002, .shutdown = 0x0056, .play = 0x007B, .play_start = 0x010D,
                       .load = 0x0178, .play_file = 0};
constexpr VfxCopy kStg1 = stage(0x0B55, kSbcStg1, var(0x0E32, 0x2655), var(0x0E34, 0x3C09),
                                var(0x0E36, 0x042A), var(0x0E38, 0x268A), 0x0120, 0x0E3A, var(0x0E48, 0x042E),
                                0x10B1, 0x000C);
constexpr VfxCopy kStg2 = stage(0x0C38, kSbcStg2, var(0x0E88, 0x26DB), var(0x0E8A, 0x3CA5),
                                var(0x0E8C, 0x0462), var(0x0E8E, 0x2710), 0x0132, 0x0E90, var(0x0E9E, 0x0466),
                                0x11AA, 0x0008);
constexpr VfxCopy kStg3 = stage(0x0B90, kSbcStg3, var(0x0E70, 0x266D), var(0x0E72, 0x3C37),
                                var(0x0E74, 0x0462), var(0x0E76, 0x26A2), 0x0132, 0x0E78, var(0x0E86, 0x0466),
                                0x10EC, 0x000E);
constexpr VfxCopy kStg4 = stage(0x0B58, kSbcStg4, var(0x0EF4, 0x25E9), var(0x0EF6, 0x3BB3),
                                var(0x0EF8, 0x0462), var(0x0EFA, 0x261E), 0x0120, 0x0EFC, var(0x0F0A, 0x0466),
                                0x10B8, 0x0008);
constexpr VfxCopy kStg5 = stage(0x0A5A, kSbcStg5, var(0x0D2A, 0x15A7), var(0x0D2C, 0x2B5D),
                                var(0x0D2E, 0x043A), var(0x0D30, 0x15DE), 0x0112, 0x0D32, var(0x0D40, 0x043E),
                                0x0F24, 0x0004);

}  // namespace vfx

using namespace vfx;

QX_ROUTINE(menu, 0000, 0CB6) { vfx_init(r, kMenu); }
QX_ROUTINE(menu, 0000, 0D11) { vfx_init_tail(r, kMenu); }
QX_ROUTINE(menu, 0000, 0D1B) { vfx_speaker_off_and_shutdown(r, kMenu); }
QX_ROUTINE(menu, 0001, 0D11) { vfx_speaker_off_body(r, kMenu); }
QX_ROUTINE(menu, 0000, 0D51) { vfx_play_file(r, kMenu); }

QX_ROUTINE(prolog, 026C, 0008) { vfx_init(r, kProlog); }
QX_ROUTINE(prolog, 026C, 006D) { vfx_speaker_off_and_shutdown(r, kProlog); }
QX_ROUTINE(prolog, 026C, 00A3) { vfx_play_file(r, kProlog); }

QX_ROUTINE(epilog, 018F, 0000) { vfx_init(r, kEpilog); }
QX_ROUTINE(epilog, 018F, 0065) { vfx_speaker_off_and_shutdown(r, kEpilog); }
QX_ROUTINE(epilog, 018F, 009B) { vfx_play_file(r, kEpilog); }

QX_ROUTINE(sel, 0355, 0002) { vfx_init(r, kSel); }
QX_ROUTINE(sel, 0355, 0056) { vfx_shutdown(r, kSel); }
QX_ROUTINE(sel, 0355, 007B) { vfx_play(r, kSel); }
QX_ROUTINE(sel, 0355, 010D) { vfx_play_from_bank_start(r, kSel); }
QX_ROUTINE(sel, 0355, 0178) { vfx_load_part(r, kSel); }

QX_ROUTINE(stg1, 0B55, 000C) { vfx_init(r, kStg1); }
QX_ROUTINE(stg1, 0B55, 006A) { vfx_shutdown(r, kStg1); }
QX_ROUTINE(stg1, 0B55, 0094) { vfx_play(r, kStg1); }
QX_ROUTINE(stg1, 0B55, 013E) { vfx_play_from_bank_start(r, kStg1); }
QX_ROUTINE(stg1, 0B55, 01AE) { vfx_load_bank(r, kStg1); }

QX_ROUTINE(stg2, 0C38, 0008) { vfx_init(r, kStg2); }
QX_ROUTINE(stg2, 0C38, 0066) { vfx_shutdown(r, kStg2); }
QX_ROUTINE(stg2, 0C38, 0090) { vfx_play(r, kStg2); }
QX_ROUTINE(stg2, 0C38, 013A) { vfx_play_from_bank_start(r, kStg2); }
QX_ROUTINE(stg2, 0C38, 01AA) { vfx_load_bank(r, kStg2); }

QX_ROUTINE(stg3, 0B90, 000E) { vfx_init(r, kStg3); }
QX_ROUTINE(stg3, 0B90, 006C) { vfx_shutdown(r, kStg3); }
QX_ROUTINE(stg3, 0B90, 0096) { vfx_play(r, kStg3); }
QX_ROUTINE(stg3, 0B90, 0140) { vfx_play_from_bank_start(r, kStg3); }
QX_ROUTINE(stg3, 0B90, 01B0) { vfx_load_bank(r, kStg3); }

QX_ROUTINE(stg4, 0B58, 0008) { vfx_init(r, kStg4); }
QX_ROUTINE(stg4, 0B58, 0066) { vfx_shutdown(r, kStg4); }
QX_ROUTINE(stg4, 0B58, 0090) { vfx_play(r, kStg4); }
QX_ROUTINE(stg4, 0B58, 013A) { vfx_play_from_bank_start(r, kStg4); }
QX_ROUTINE(stg4, 0B58, 01AA) { vfx_load_bank(r, kStg4); }

QX_ROUTINE(stg5, 0A5A, 0004) { vfx_init(r, kStg5); }
QX_ROUTINE(stg5, 0A5A, 0062) { vfx_shutdown(r, kStg5); }
QX_ROUTINE(stg5, 0A5A, 008C) { vfx_play(r, kStg5); }
QX_ROUTINE(stg5, 0A5A, 0136) { vfx_play_from_bank_start(r, kStg5); }
QX_ROUTINE(stg5, 0A5A, 01A6) { vfx_load_bank(r, kStg5); }
