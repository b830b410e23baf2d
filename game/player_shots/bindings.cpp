// Each stage program's player-shot module and one binding of a family to
// the program's record per copy.
#include "core/routine.h"
#include "game/player_shots/player_shots.h"

namespace {
using W = Field<DataGroup, uint16_t>;
}  // namespace

const PshotCopy kPshotStg1{"stg1", 0x058D, 0x15B9, &ShotSlot::kShort, W{0x0D9C}, 0x0392, 0x0DBB, 0x26A3, false};
const PshotCopy kPshotStg2{"stg2", 0x05CA, 0x16C3, &ShotSlot::kLong, W{0x0DF4}, 0x03C2, 0x0DB7, 0x2A4A, true};
const PshotCopy kPshotStg3{"stg3", 0x05B0, 0x15F4, &ShotSlot::kLong, W{0x0DDC}, 0x03C2, 0x0DB7, 0x2794, true};
const PshotCopy kPshotStg4{"stg4", 0x0560, 0x15C0, &ShotSlot::kLong, W{0x0E5E}, 0x03C2, 0x0DB1, 0x26B3, false};
const PshotCopy kPshotStg5{"stg5", 0x05BB, 0x13F3, &ShotSlot::kShort, W{0x0CB4}, 0x03A2, 0x0DAD, 0x2513, false};

QX_ROUTINE(stg1, 058D, 0DBB) { pshot_step_kind27(r, kPshotStg1); }
QX_ROUTINE(stg2, 05CA, 0DB7) { pshot_step_kind27(r, kPshotStg2); }
QX_ROUTINE(stg3, 05B0, 0DB7) { pshot_step_kind27(r, kPshotStg3); }
QX_ROUTINE(stg4, 0560, 0DB1) { pshot_step_kind27(r, kPshotStg4); }
QX_ROUTINE(stg5, 05BB, 0DAD) { pshot_step_kind27(r, kPshotStg5); }
