// Strings in emulated memory, read for the host (file names, messages).
#pragma once

#include <cstdint>
#include <string>

#include "core/memory.h"

// How a string in emulated memory ends and how its bytes are taken.
struct DosStringRule {
    uint32_t max;            // bytes read at most (a segment's 64 KB at the most)
    uint8_t end = 0;         // the terminator: 0, or '$' for DOS's own output calls
    bool printable = false;  // bytes outside 20h..7Eh read as '?' (for messages)
};

// The string at seg:off up to its terminator (not included), `rule.max`
// bytes or the 64 KB of the segment, whichever comes first; each offset wraps
// in the segment as the CPU's string instructions do.
inline std::string dos_string(uint16_t seg, uint16_t off, DosStringRule rule) {
    std::string s;
    const uint32_t max = rule.max < 0x10000 ? rule.max : 0x10000;
    for (uint32_t i = 0; i < max; ++i) {
        const uint8_t c = rd8(seg, static_cast<uint16_t>(off + i));
        if (c == rule.end) break;
        s += rule.printable && (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    return s;
}
