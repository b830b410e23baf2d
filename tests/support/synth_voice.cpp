// The intro's voice clips: the data-group words through which the intro
// reaches its state record (device and voice bytes) and its voice handle,
// the voice module's own words, the clip names and formats of the three
// narrated passages and of the zoom scene, and the clip files, each an
// entry of the stage voice bank.
#include <cstdio>

#include "tests/support/synth_game.h"

namespace synth {

namespace {

constexpr uint16_t kPrologFar = 0x0F3B;  // the intro's far data block

// Writes entry e of the bank into dir/name.
std::string write_bank_entry(const std::string& dir, const std::string& name, const std::string& bank, int e) {
    size_t at = 0;
    for (int i = 0; i < e; ++i) at += voice_entry_bytes(i);
    const size_t len = voice_entry_bytes(e);
    if (at + len > bank.size()) return "no voice entry for " + name;
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (f == nullptr) return "cannot write " + name;
    const bool ok = std::fwrite(bank.data() + at, 1, len, f) == len;
    if (std::fclose(f) != 0 || !ok) return "cannot write " + name;
    return {};
}

}  // namespace

std::string intro_clip_name(int n) {
    if (n == kIntroZoomClip) return "PZ.VOC";
    char s[16];
    std::snprintf(s, sizeof s, "P%d.VOC", n);
    return s;
}

void add_intro_voice_data(ProgramImage& img) {
    // The state record (device and voice bytes) and the voice handle of the
    // main routine and the passages, the voice module's voice byte and input
    // word: all in the far data block.
    place_words(img, {0x1206, 0x120A, 0x1230, 0x126E, 0x133A, 0x133C}, kPrologFar);
    // The first clip of each passage, the formats of the clips that follow
    // it, and the zoom scene's clip.
    const uint16_t firsts[] = {0x1216, 0x1236, 0x1250};
    const int first_clip[] = {1, 4, 7};
    for (int i = 0; i < 3; ++i) img.strings.push_back({firsts[i], intro_clip_name(first_clip[i])});
    for (uint16_t at : {0x1224, 0x1242, 0x125E}) {
        img.tables.push_back({kInDataGroup, at, std::string("P%d.VOC", 8), "clip name format"});
    }
    img.strings.push_back({0x1272, intro_clip_name(kIntroZoomClip)});
}

std::string write_intro_clips(const std::string& dir, const std::string& bank) {
    for (int n = 1; n <= kIntroClips; ++n) {
        const std::string err = write_bank_entry(dir, intro_clip_name(n), bank, (n - 1) % kVoiceEntries);
        if (!err.empty()) return err;
    }
    return write_bank_entry(dir, intro_clip_name(kIntroZoomClip), bank, kVoiceEntries - 1);
}

}  // namespace synth
