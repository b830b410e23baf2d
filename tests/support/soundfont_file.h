// A made-up SoundFont file for the search and its check: a RIFF file of
// SoundFont form whose header says it is `whole` bytes long, with `have`
// bytes in all (fewer: a file cut short). Nothing follows the header but
// zeros, so FluidSynth refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxtest {

inline std::string soundfont_file(uint32_t whole, size_t have) {
    std::string riff = "RIFF";
    for (int i = 0; i < 4; ++i) riff += static_cast<char>((whole - 8) >> (8 * i) & 0xFF);
    riff += "sfbk";
    riff.resize(have, '\0');
    return riff;
}

}  // namespace qxtest
