// The values of a stage's phase byte, the one byte of the world segment that
// every stage component reads to know what the stage is doing: the frame
// loop's phase cases, the updates it gates, the keyboard's pause key, the
// timer's pacing and the voice effects.
#pragma once

#include <cstdint>

enum StagePhase : uint8_t {
    PHASE_SCHEDULE = 1,            // scheduled flight: the spawn schedule places the enemies
    PHASE_MIDBOSS = 2,             // mid-stage boss fight
    PHASE_CLEAR = 3,               // stage clear: the fly-off, then the bonus screen or the next program
    PHASE_CONTINUE = 4,            // game over with the continue prompt
    PHASE_PAUSED_SCHEDULE = 6,     // paused from PHASE_SCHEDULE
    PHASE_PAUSED_MIDBOSS = 7,      // paused from PHASE_MIDBOSS
    PHASE_BOSS_APPROACH = 9,       // the warning song and the approach sprite, then the boss fight
    PHASE_BOSS = 10,               // final boss fight
    PHASE_PAUSED_BOSS = 11,        // paused from PHASE_BOSS
    PHASE_INTERLUDE = 13,          // no schedule, boss idle, until the pending music cue fires
    PHASE_SCREEN_CLEAR_WAIT = 14,  // stage 1: the boss is gone; wait until no enemy is left
    PHASE_BOSS_DOWN = 15,          // final boss destroyed: the message and the victory song
    PHASE_BONUS = 100,             // the bonus screen is running
};
