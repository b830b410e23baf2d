// Player shots in the stage programs: the kind-27 shell's burst into a ring
// of eight kind-28 fragments.
//
// Each routine is one family over the register record and the program's
// copy record:
//
//   QX_ROUTINE(stg4, 0560, 0DB1) { pshot_step_kind27(r, kPshotStg4); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "game/enemy_shots/shot_slot.h"

struct PshotCopy {
    const char* program;
    uint16_t seg;    // load-relative code segment of the shot module
    uint16_t world;  // load-relative world paragraph
    const ShotSlot::Layout* layout;
    Field<DataGroup, uint16_t> special_word;  // the special shots' state words
    uint16_t special_start;
    uint16_t kind27_off;
    uint16_t to_velocity_off;  // dir_to_velocity, in the same segment
    // Stages 2 and 3 test the kind first: any kind but 27 explodes (frame
    // 20, state 1201). The others clear the state first and burst only a
    // kind 27.
    bool kind_first;
    // The return offset of the dir_to_velocity call is not on record: the
    // entry stands in for it.
};

inline constexpr uint8_t kShellKind = 27, kFragmentKind = 28;

void pshot_step_kind27(CpuRegs* r, const PshotCopy& k);

extern const PshotCopy kPshotStg1, kPshotStg2, kPshotStg3, kPshotStg4, kPshotStg5;
