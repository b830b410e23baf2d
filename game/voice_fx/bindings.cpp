// Each program's voice module: its instance record, to which each copy's row
// binds its family.
#include "core/programs/runtime.h"
#include "core/programs/addresses.h"
#include "game/bank_loader/instances.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_world.h"
#include "game/voice_fx/voice_fx.h"

namespace vfx {
namespace {

constexpr FarVar var(uint16_t seg_word, uint16_t off) { return FarVar{DataGroup::u16{seg_word}, off}; }
constexpr FarVar kNone{.seg_word = DataGroup::u16{0}, .off = 0};

// A disk copy (menu, prolog, epilog): the module's routines and runtime
// from the program's names; its voice flag and input word through two
// data-group words one after the other from `words`.
struct DiskVfx {
    const SbcModule& sb;
    uint16_t words;
    uint16_t voice_on, input_word;
};
template <class P>
constexpr VfxCopy disk(const DiskVfx& a) {
    return VfxCopy{.seg = P::vfx_init.seg,
                   .form = VfxForm::Disk,
                   .sb = &a.sb,
                   .voice_on = var(a.words, a.voice_on),
                   .voice_unavailable = 0,
                   .phase = kNone,
                   .load_block = kNone,
                   .load_file = kNone,
                   .play_ptr = kNone,
                   .input_word = var(static_cast<uint16_t>(a.words + 2), a.input_word),
                   .lengths = 0,
                   .mode_str = 0,
                   .name_str = 0,
                   .walk_from = 0,
                   .crt = P::crt_entries,
                   .init = P::vfx_init.off,
                   .shutdown = P::vfx_speaker_off_and_shutdown.off,
                   .play = 0,
                   .play_start = 0,
                   .load = 0,
                   .play_file = P::vfx_play_file.off};
}

// What a stage copy holds of its own: the offset of the play pointer, which
// it reaches through one of its data-group words; those lie one after the
// other from `words` (the voice flag's, the phase's, the load block's and the
// play pointer's, then the mode string, then the bank file's word). The load
// block and the bank file are the bank loader's scratch block and file.
struct StageVfx {
    const SbcModule& sb;
    const BankCopy& bank;
    uint16_t words;
    uint16_t play_ptr;
    uint16_t lengths;
};
template <class P>
constexpr VfxCopy stage(const StageVfx& a) {
    using V = StageWorld<P>;
    const auto word = [&](int d) { return static_cast<uint16_t>(a.words + d); };
    return VfxCopy{.seg = P::vfx_init.seg,
                   .form = VfxForm::Stage,
                   .sb = &a.sb,
                   .voice_on = var(word(0), static_cast<uint16_t>(V::state_record + StateRecord::interface.off)),
                   .voice_unavailable = 0,
                   .phase = var(word(2), V::phase),
                   .load_block = var(word(4), a.bank.at.scratch),
                   .load_file = var(word(0x16), a.bank.at.bank_file),
                   .play_ptr = var(word(6), a.play_ptr),
                   .input_word = kNone,
                   .lengths = a.lengths,
                   .mode_str = word(8),
                   .name_str = word(8 + 3),
                   .walk_from = 0,
                   .crt = P::crt_entries,
                   .init = P::vfx_init.off,
                   .shutdown = P::vfx_shutdown.off,
                   .play = P::vfx_play.off,
                   .play_start = P::vfx_play_from_bank_start.off,
                   .load = P::vfx_load_bank.off,
                   .play_file = 0};
}

}  // namespace

constexpr VfxCopy kMenu = disk<addr::Menu>({.sb = kSbcMenu, .words = 0x0BC0, .voice_on = 0x101F, .input_word = 0x1040});
constexpr VfxCopy kProlog =
    disk<addr::Prolog>({.sb = kSbcProlog, .words = 0x133A, .voice_on = 0x1313, .input_word = 0x1336});
constexpr VfxCopy kEpilog =
    disk<addr::Epilog>({.sb = kSbcEpilog, .words = 0x17E0, .voice_on = 0x108B, .input_word = 0x10AC});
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
                       .crt = addr::sel::crt_entries,
                       .init = addr::sel::vfx_init.off,
                       .shutdown = addr::sel::vfx_shutdown.off,
                       .play = addr::sel::vfx_play.off,
                       .play_start = addr::sel::vfx_play_from_bank_start.off,
                       .load = addr::sel::vfx_load_part.off,
                       .play_file = 0};
constexpr VfxCopy kStg1 =
    stage<addr::Stg1>({.sb = kSbcStg1, .bank = bank::kStg1, .words = 0x0E32, .play_ptr = 0x268A, .lengths = 0x0120});
constexpr VfxCopy kStg2 =
    stage<addr::Stg2>({.sb = kSbcStg2, .bank = bank::kStg2, .words = 0x0E88, .play_ptr = 0x2710, .lengths = 0x0132});
constexpr VfxCopy kStg3 =
    stage<addr::Stg3>({.sb = kSbcStg3, .bank = bank::kStg3, .words = 0x0E70, .play_ptr = 0x26A2, .lengths = 0x0132});
constexpr VfxCopy kStg4 =
    stage<addr::Stg4>({.sb = kSbcStg4, .bank = bank::kStg4, .words = 0x0EF4, .play_ptr = 0x261E, .lengths = 0x0120});
constexpr VfxCopy kStg5 =
    stage<addr::Stg5>({.sb = kSbcStg5, .bank = bank::kStg5, .words = 0x0D2A, .play_ptr = 0x15DE, .lengths = 0x0112});

}  // namespace vfx

using namespace vfx;

// The bindings of the rows whose component is voice_fx.
#define QX_COPIES_voice_fx QX_COPIES_HERE
#include "core/programs/copies.h"
