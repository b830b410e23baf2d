// Each program's voice module: its instance record and the bindings.
#include "core/programs/runtime.h"
#include "core/programs/addresses.h"
#include "game/voice_fx/voice_fx.h"

namespace vfx {
namespace {

constexpr FarVar var(uint16_t seg_word, uint16_t off) { return FarVar{DataGroup::u16{seg_word}, off}; }
constexpr FarVar kNone{.seg_word = DataGroup::u16{0}, .off = 0};

struct DiskCopy {
    uint16_t seg;
    const SbcModule& sb;
    FarVar voice_on;
    FarVar input_word;
    VfxCrt crt;
    uint16_t init;
    uint16_t shutdown;
    uint16_t play_file;
};
constexpr VfxCopy disk(const DiskCopy& a) {
    return VfxCopy{.seg = a.seg,
                   .form = VfxForm::Disk,
                   .sb = &a.sb,
                   .voice_on = a.voice_on,
                   .voice_unavailable = 0,
                   .phase = kNone,
                   .load_block = kNone,
                   .load_file = kNone,
                   .play_ptr = kNone,
                   .input_word = a.input_word,
                   .lengths = 0,
                   .mode_str = 0,
                   .name_str = 0,
                   .walk_from = 0,
                   .crt = a.crt,
                   .init = a.init,
                   .shutdown = a.shutdown,
                   .play = 0,
                   .play_start = 0,
                   .load = 0,
                   .play_file = a.play_file};
}

// A stage: the module's entries follow one layout, from `init`.
struct StageVfx {
    uint16_t seg;
    const SbcModule& sb;
    FarVar voice_on;
    FarVar phase;
    FarVar load_block;
    FarVar play_ptr;
    uint16_t lengths;
    uint16_t mode_str;
    FarVar load_file;
    uint16_t crt_seg;
    uint16_t init;
};
constexpr VfxCopy stage(const StageVfx& a) {
    return VfxCopy{
        .seg = a.seg,
        .form = VfxForm::Stage,
        .sb = &a.sb,
        .voice_on = a.voice_on,
        .voice_unavailable = 0,
        .phase = a.phase,
        .load_block = a.load_block,
        .load_file = a.load_file,
        .play_ptr = a.play_ptr,
        .input_word = kNone,
        .lengths = a.lengths,
        .mode_str = a.mode_str,
        .name_str = static_cast<uint16_t>(a.mode_str + 3),
        .walk_from = 0,
        .crt = VfxCrt{.seg = a.crt_seg, .fopen = 0x079C, .fread = 0x07B8, .fclose = 0x06A2, .fseek = 0, .dos_open = 0},
        .init = a.init,
        .shutdown = static_cast<uint16_t>(a.init + 0x5E),
        .play = static_cast<uint16_t>(a.init + 0x88),
        .play_start = static_cast<uint16_t>(a.init + 0x132),
        .load = static_cast<uint16_t>(a.init + 0x1A2),
        .play_file = 0};
}

}  // namespace

constexpr VfxCopy kMenu = disk({.seg = addr::menu::vfx_init.seg,
                                .sb = kSbcMenu,
                                .voice_on = var(0x0BC0, 0x101F),
                                .input_word = var(0x0BC2, 0x1040),
                                .crt = VfxCrt{.seg = addr::menu::crt_seg,
                                              .fopen = 0,
                                              .fread = 0,
                                              .fclose = 0,
                                              .fseek = 0,
                                              .dos_open = addr::menu::crt::dos_open.off},
                                .init = addr::menu::vfx_init.off,
                                .shutdown = addr::menu::vfx_speaker_off_and_shutdown.off,
                                .play_file = addr::menu::vfx_play_file.off});
constexpr VfxCopy kProlog = disk({.seg = addr::prolog::vfx_init.seg,
                                  .sb = kSbcProlog,
                                  .voice_on = var(0x133A, 0x1313),
                                  .input_word = var(0x133C, 0x1336),
                                  .crt = VfxCrt{.seg = addr::prolog::crt_seg,
                                                .fopen = 0,
                                                .fread = 0,
                                                .fclose = 0,
                                                .fseek = 0,
                                                .dos_open = addr::prolog::crt::dos_open.off},
                                  .init = addr::prolog::vfx_init.off,
                                  .shutdown = addr::prolog::vfx_speaker_off_and_shutdown.off,
                                  .play_file = addr::prolog::vfx_play_file.off});
constexpr VfxCopy kEpilog = disk({.seg = addr::epilog::vfx_init.seg,
                                  .sb = kSbcEpilog,
                                  .voice_on = var(0x17E0, 0x108B),
                                  .input_word = var(0x17E2, 0x10AC),
                                  .crt = VfxCrt{.seg = addr::epilog::crt_seg,
                                                .fopen = 0,
                                                .fread = 0,
                                                .fclose = 0,
                                                .fseek = 0,
                                                .dos_open = addr::epilog::crt::dos_open.off},
                                  .init = addr::epilog::vfx_init.off,
                                  .shutdown = addr::epilog::vfx_speaker_off_and_shutdown.off,
                                  .play_file = addr::epilog::vfx_play_file.off});
constexpr VfxCopy kSel{.seg = addr::sel::vfx_init.seg,
                       .form = VfxForm::Select,
                       .sb = &kSbcSel,
                       .voice_on = kNone,
                       .voice_unavailable = 0x00F2,
                       .phase = kNone,
                       .load_block = var(0x0AE8, 0x0002),
                       .load_file = var(0x0AFA, 0x0006),
                       .play_ptr = var(0x0AEA, 0x10A8),
                       .input_word = kNone,
                       .lengths = 0x00CE,
                       .mode_str = 0x0AEC,
                       .name_str = 0x0AEF,
                       .walk_from = 8,
                       .crt = VfxCrt{.seg = addr::sel::crt_seg,
                                     .fopen = addr::sel::crt::fopen.off,
                                     .fread = addr::sel::crt::fread.off,
                                     .fclose = addr::sel::crt::fclose.off,
                                     .fseek = addr::sel::crt::fseek.off,
                                     .dos_open = 0},
                       .init = addr::sel::vfx_init.off,
                       .shutdown = addr::sel::vfx_shutdown.off,
                       .play = addr::sel::vfx_play.off,
                       .play_start = 0x010D,
                       .load = addr::sel::vfx_load_part.off,
                       .play_file = 0};
constexpr VfxCopy kStg1 = stage({.seg = addr::stg1::vfx_init.seg,
                                 .sb = kSbcStg1,
                                 .voice_on = var(0x0E32, 0x2655),
                                 .phase = var(0x0E34, 0x3C09),
                                 .load_block = var(0x0E36, 0x042A),
                                 .play_ptr = var(0x0E38, 0x268A),
                                 .lengths = 0x0120,
                                 .mode_str = 0x0E3A,
                                 .load_file = var(0x0E48, 0x042E),
                                 .crt_seg = addr::stg1::crt_seg,
                                 .init = addr::stg1::vfx_init.off});
constexpr VfxCopy kStg2 = stage({.seg = addr::stg2::vfx_init.seg,
                                 .sb = kSbcStg2,
                                 .voice_on = var(0x0E88, 0x26DB),
                                 .phase = var(0x0E8A, 0x3CA5),
                                 .load_block = var(0x0E8C, 0x0462),
                                 .play_ptr = var(0x0E8E, 0x2710),
                                 .lengths = 0x0132,
                                 .mode_str = 0x0E90,
                                 .load_file = var(0x0E9E, 0x0466),
                                 .crt_seg = addr::stg2::crt_seg,
                                 .init = addr::stg2::vfx_init.off});
constexpr VfxCopy kStg3 = stage({.seg = addr::stg3::vfx_init.seg,
                                 .sb = kSbcStg3,
                                 .voice_on = var(0x0E70, 0x266D),
                                 .phase = var(0x0E72, 0x3C37),
                                 .load_block = var(0x0E74, 0x0462),
                                 .play_ptr = var(0x0E76, 0x26A2),
                                 .lengths = 0x0132,
                                 .mode_str = 0x0E78,
                                 .load_file = var(0x0E86, 0x0466),
                                 .crt_seg = addr::stg3::crt_seg,
                                 .init = addr::stg3::vfx_init.off});
constexpr VfxCopy kStg4 = stage({.seg = addr::stg4::vfx_init.seg,
                                 .sb = kSbcStg4,
                                 .voice_on = var(0x0EF4, 0x25E9),
                                 .phase = var(0x0EF6, 0x3BB3),
                                 .load_block = var(0x0EF8, 0x0462),
                                 .play_ptr = var(0x0EFA, 0x261E),
                                 .lengths = 0x0120,
                                 .mode_str = 0x0EFC,
                                 .load_file = var(0x0F0A, 0x0466),
                                 .crt_seg = addr::stg4::crt_seg,
                                 .init = addr::stg4::vfx_init.off});
constexpr VfxCopy kStg5 = stage({.seg = addr::stg5::vfx_init.seg,
                                 .sb = kSbcStg5,
                                 .voice_on = var(0x0D2A, 0x15A7),
                                 .phase = var(0x0D2C, 0x2B5D),
                                 .load_block = var(0x0D2E, 0x043A),
                                 .play_ptr = var(0x0D30, 0x15DE),
                                 .lengths = 0x0112,
                                 .mode_str = 0x0D32,
                                 .load_file = var(0x0D40, 0x043E),
                                 .crt_seg = addr::stg5::crt_seg,
                                 .init = addr::stg5::vfx_init.off});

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
