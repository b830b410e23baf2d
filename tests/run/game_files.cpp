#include "tests/run/game_files.h"

namespace qxtest {

static void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

std::string sel_pat_file(uint16_t banner_height) {
    std::string data, dir(90, '\0');
    for (int i = 0; i < kPatImages; ++i) {
        const auto width = static_cast<uint16_t>(4 + i);
        const uint16_t height = (i >= 2 && i <= 6) ? banner_height : 10;
        const auto size = static_cast<uint16_t>(width * height);
        data.append(size, static_cast<char>(0x10 + i));
        put16(dir, 6 * i, width);
        put16(dir, 6 * i + 2, height);
        put16(dir, 6 * i + 4, size);
    }
    return data + dir;
}

PatEntry pat_entry(const std::string& file, int i) {
    const size_t at = file.size() - 90 + 6 * i;
    auto get16 = [&](size_t k) {
        return static_cast<uint16_t>(static_cast<uint8_t>(file[k]) | (static_cast<uint8_t>(file[k + 1]) << 8));
    };
    return PatEntry{get16(at), get16(at + 2), get16(at + 4)};
}

std::string font_file() {
    std::string font(2281, '\0');
    for (int c = '!'; c <= '~'; ++c) {
        for (int row = 0; row < 15; ++row) font[249 + 16 * c + row] = 0x18;
        font[249 + 16 * c + 15] = static_cast<char>(0xFF);
    }
    return font;
}

}  // namespace qxtest
