// Synthetic game data files: a select-screen pattern file and a font file
// of the shapes that the stage-name patch expects.
#pragma once

#include <cstdint>
#include <string>

namespace qxtest {

inline constexpr int kPatImages = 15;

// SEL.PAT: 15 images, image i of width 4 + i and height 10 (the banners,
// images 2 to 6, banner_height), each stored raw (size = width * height)
// and filled with the byte 10h + i; then the 90-byte directory.
std::string sel_pat_file(uint16_t banner_height = 14);
// The directory entry (width, height, size) of image i of a SEL.PAT.
struct PatEntry {
    uint16_t width, height, size;
};
PatEntry pat_entry(const std::string& file, int i);

// QVX.DAT of 2281 bytes: every 8x16 glyph from '!' to '~' has the columns
// 3 and 4 set in rows 0 to 14 and all of row 15 set; the other bytes are 0.
std::string font_file();

}  // namespace qxtest
