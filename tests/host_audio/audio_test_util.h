// Shared helpers of the audio tests: a fresh mixer, rendering into vectors,
// temporary folders and sox.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio.h"
#include "tests/support/temp_dir.h"

namespace qxaudio {

// Headless mixer at 44100 Hz, volumes 100, speaker off, no voice clip.
void fresh_mixer();
// Renders frames interleaved stereo frames (in blocks of at most `block`).
std::vector<int16_t> render(uint32_t frames, uint32_t block = 512);
// Largest absolute sample of frames [from, to) of a rendering.
int peak(const std::vector<int16_t>& s, size_t from_frame, size_t to_frame);

// An FM organ tone on channel 0 (sustained until key-off).
void fm_note_on();
void fm_note_off();

// A temporary folder for one test (the shared one).
using TempDir = qxtest::TempDir;

bool have_sox();
// Runs sox with the arguments (paths from TempDir only); true on success.
bool sox(const std::string& args);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// The 26-byte Creative Voice File header with the given data offset.
std::vector<uint8_t> voc_header(uint16_t data_offset);
// A 16-bit PCM WAV file of the given channels and rate.
void write_wav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples);

}  // namespace qxaudio
