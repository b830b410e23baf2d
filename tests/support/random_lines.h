// Random texts for the property tests of what keeps lines: 1 to `most`
// lines drawn from a few, so that lines come again. Header-only.
#pragma once

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qxtest {

template <size_t N>
std::vector<std::string> random_lines(std::mt19937& random, const char* const (&pool)[N], int most) {
    std::vector<std::string> lines(1 + random() % static_cast<unsigned>(most));
    for (std::string& line : lines) line = pool[random() % N];
    return lines;
}

}  // namespace qxtest
