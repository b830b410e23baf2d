// The front program QVX.EXE, played natively: it keeps the sound device in
// the state file "qvx.ref" of the game folder and turns its route letter
// into the next program and its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kStateRecordBytes = 24;

// One pass over g_req (args: own name, device letter, option letter, route
// letter). -1 when g_req now holds the next program; otherwise the run ends
// with the result (0).
int qx_front_pass();

// Reads up to the record's size from the state file over rec (bytes the
// file lacks keep their values): how many bytes it holds, 0 when it is
// missing or cannot be read.
size_t qx_read_state_record(uint8_t* rec);

// Why the programs find the sound device byte `device` in the state
// record, a byte that names no music file (the front program's last write
// of the record failed, or the record is missing, unreadable, empty or holds
// that byte), and what to do: the runner's message when the chain cannot go
// on without music.
std::string qx_state_record_trouble(uint8_t device);
// Why --sound R finds no device to play, before the game starts: the state
// record names none of the four (it is not there yet, cannot be read, is
// empty or holds another byte), and what to give instead; "" when it names
// one.
std::string qx_stored_device_trouble();
// Forgets the last write's failure (a new run).
void qx_front_forget();
