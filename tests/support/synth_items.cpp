// Synthetic data for the power-up items and the special weapons: a stage
// schedule whose enemies leave items when they are destroyed, and a state
// record of a player who carries weapons over from the stages before.
#include "tests/support/synth_game.h"

namespace synth {

int drop_class_of_spawn(int n) {
    // Every other enemy leaves a random item (class 5: one of the two main
    // weapons, the five special weapons, the sweep or a shield point); the
    // ones between walk through the fixed classes 1, 2, 3, 4 and 6.
    static constexpr int kFixed[5] = {1, 2, 3, 4, 6};
    return n % 2 == 0 ? 5 : kFixed[(n / 2) % 5];
}

std::string schedule_with_drops(int stage, bool mixed) {
    std::string s = schedule_bytes(stage);
    // The spawns in the order the schedule reaches them: column by column,
    // lane 0 to 7 within a column. The drop class sits in bits 5 to 7 of
    // the cell's parameter, above the entry pattern in bits 0 to 4.
    int n = 0;
    for (int col = 0; col < 256; ++col) {
        for (int lane = 0; lane < 8; ++lane) {
            const size_t at = static_cast<size_t>(lane) * 512 + 2 * static_cast<size_t>(col);
            if (static_cast<uint8_t>(s[at]) == 100) continue;
            const auto param = static_cast<uint8_t>(s[at + 1]);
            const int drop = mixed ? drop_class_of_spawn(n++) : 5;
            s[at + 1] = static_cast<char>((param & 0x1F) | drop << 5);
        }
    }
    return s;
}

std::string carried_state_bytes(int stage, uint8_t special) {
    std::string s(24, '\0');
    s[0x00] = 2;  // AdLib
    s[0x02] = 3;  // continues
    s[0x03] = static_cast<char>(stage);
    s[0x09] = 3;   // lives of a new ship
    s[0x0A] = 10;  // full shield, the most a ship can hold
    s[0x0B] = 10;  // shield (low byte of the word)
    s[0x0D] = 5;   // lives
    const bool armed = special != 0;
    s[0x0E] = armed ? 3 : 1;    // weapon level
    s[0x0F] = armed ? 24 : 23;  // main weapon
    s[0x10] = static_cast<char>(armed ? special : 25);
    if (armed) {
        for (int i = 0; i < 5; ++i) s[static_cast<size_t>(0x13 + i)] = 1;  // all five special weapons owned
    }
    return s;
}

}  // namespace synth
