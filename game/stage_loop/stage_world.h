// The stage variables that several components read, each at its own offset in
// the world segment of every stage program (P::world): written once here, so
// that a record names the variable (StageWorld<addr::Stg1>::phase) instead of
// repeating its offset.
#pragma once

#include <cstdint>

#include "core/programs/addresses.h"
#include "game/stage_loop/stage_phase.h"

template <class P>
struct StageWorld;  // only the five stage programs have a world

template <>
struct StageWorld<addr::Stg1> {
    static constexpr uint16_t phase = 0x3C09;  // the StagePhase byte
};
template <>
struct StageWorld<addr::Stg2> {
    static constexpr uint16_t phase = 0x3CA5;
};
template <>
struct StageWorld<addr::Stg3> {
    static constexpr uint16_t phase = 0x3C37;
};
template <>
struct StageWorld<addr::Stg4> {
    static constexpr uint16_t phase = 0x3BB3;
};
template <>
struct StageWorld<addr::Stg5> {
    static constexpr uint16_t phase = 0x2B5D;
};
