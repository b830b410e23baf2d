#include "tests/host_audio/audio_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qxaudio {

void fresh_mixer() {
    ASSERT_EQ(audio_init(44100, 0), 0);
    audio_set_master_volume(100);
    audio_set_music_volume(100);
    audio_set_sfx_volume(100);
    audio_set_voice_volume(100);
    audio_set_speaker_source(nullptr, nullptr);
    audio_voice_stop();
    audio_render(nullptr, 0);  // takes the stop
}

std::vector<int16_t> render(uint32_t frames, uint32_t block) {
    std::vector<int16_t> out(size_t{frames} * 2);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(block, frames - done);
        audio_render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

int peak(const std::vector<int16_t>& s, size_t from_frame, size_t to_frame) {
    int p = 0;
    for (size_t i = 2 * from_frame; i < 2 * to_frame && i < s.size(); ++i) {
        p = std::max(p, std::abs(static_cast<int>(s[i])));
    }
    return p;
}

void fm_note_on() {
    // Modulator (operator 0) and carrier (operator 3) of channel 0: sustained
    // envelope, fastest attack, no decay, fastest release, carrier loud.
    const std::pair<int, int> regs[] = {
        {0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
        {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x01}, {0xA0, 0x41}, {0xB0, 0x32},
    };
    for (auto [reg, value] : regs) audio_opl_write(reg, static_cast<uint8_t>(value));
}

void fm_note_off() { audio_opl_write(0xB0, 0x12); }

bool have_sox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

bool sox(const std::string& args) { return std::system(("sox " + args + " 2>/dev/null").c_str()) == 0; }

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> voc_header(uint16_t data_offset) {
    static const char kMagic[] = "Creative Voice File\x1A";
    std::vector<uint8_t> h(kMagic, kMagic + 20);
    for (int b : {data_offset & 0xFF, data_offset >> 8, 0x0A, 0x01, 0x29, 0x11}) {
        h.push_back(static_cast<uint8_t>(b));
    }
    return h;
}

void write_wav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    u32(36 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(16);
    tag("data");
    u32(data_bytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    write_file(path, b);
}

}  // namespace qxaudio
