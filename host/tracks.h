// Replacement music tracks: a recorded Ogg Vorbis or WAV track, looped and
// mixed in place of the FM chip while it plays. Tracks are found by index
// (a table of names plus numbered file patterns) or by name in the track
// folders: the configured one (default "enhanced_music"), "enhanced_music"
// and "zelkor/enhanced_music".
#pragma once

#include <cstdint>

inline constexpr int kTrackPathMax = 512;

// Makes the module ready; a non-empty folder replaces the first track folder.
void enhanced_music_init(const char* folder);
// While disabled no track starts; disabling stops the current one.
void enhanced_music_set_enabled(int32_t enabled);
int32_t enhanced_music_is_enabled();
// 1 when the folder (null or empty: the configured one) holds a probe file.
int32_t enhanced_music_has_tracks(const char* folder);
// 1 when the track of that index started.
int32_t enhanced_music_play_track(int32_t index);
// The path of the first existing track file for an index or name (index -1:
// by name only); 1 when found, else 0. out holds kTrackPathMax bytes.
int32_t find_track_file(int32_t index, const char* name, char* out);
// A file path, or a track name looked up in the folders; 1 when started.
int32_t enhanced_music_play_name(const char* name);
void enhanced_music_stop();
// 1 while a track plays (no lock taken).
int32_t enhanced_music_is_playing();
// Fills n interleaved stereo frames of the track (zeros when none plays).
void enhanced_music_render(int16_t* out, uint32_t n, int32_t rate);
void enhanced_music_shutdown();
