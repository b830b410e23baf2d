// The sound card's voice drivers, answered natively: CT-VOICE (voice data in
// game memory) and CTVDSK (a voice file read from a DOS handle). The game
// far-calls the driver image's first byte with the function number in BX;
// the runner registers these entries there. They decode Creative Voice data
// into 8-bit unsigned PCM, hand it to the mixer and keep the game's voice
// status word: FFFFh while a clip plays, 0000h when it ended or stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/cpu.h"

// The drivers' shared state.
struct VoiceDriverState {
    uint16_t base_port;   // function 1; stored only
    uint16_t irq;         // function 2; stored only
    uint16_t status_off;  // function 5: where the status word lives
    uint16_t status_seg;
    int32_t status_set;
    int32_t speaker_on;  // function 4; stored only
    int32_t playing;     // a play started and the mixer has not finished it
};

extern VoiceDriverState g_ct;
extern uint16_t g_dsk_err;  // the disk driver's last error (function 14)
extern uint16_t g_dsk_buf;  // the disk driver's buffer setting, 0 = play refused

// Function numbers, as the game calls them (BX).
enum VoiceDriverFunction : uint16_t {
    VOICE_FN_VERSION = 0,
    VOICE_FN_BASE_PORT = 1,
    VOICE_FN_IRQ = 2,
    VOICE_FN_INIT = 3,
    VOICE_FN_SPEAKER = 4,
    VOICE_FN_STATUS_ADDR = 5,
    VOICE_FN_PLAY = 6,
    VOICE_FN_RECORD = 7,  // not provided
    VOICE_FN_STOP = 8,
    VOICE_FN_TERMINATE = 9,    // stops too
    VOICE_FN_PAUSE = 10,       // no effect
    VOICE_FN_CONTINUE = 11,    // no effect
    VOICE_FN_BREAK_LOOP = 12,  // stops too
    VOICE_FN_DSK_13 = 13,      // disk driver: no effect
    VOICE_FN_DSK_ERROR = 14,   // disk driver: last error
    VOICE_FN_DSK_BUFFER = 15,  // disk driver: buffer setting := AX | DX
};

// Disk driver error codes.
enum : uint16_t {
    VOICE_ERR_RECORD = 1,     // function 7 called
    VOICE_ERR_BUSY = 2,       // a clip from an earlier play still sounds
    VOICE_ERR_HANDLE = 6,     // not an open DOS file
    VOICE_ERR_NO_BUFFER = 8,  // buffer setting 0
};

// The most one decoded clip (and one voice file read) may hold.
inline constexpr size_t kVoiceClipMax = size_t{16} << 20;

// The far-callable entries (they pop their far return address).
void ctvoice_entry(CpuRegs* r);
void ctvdsk_entry(CpuRegs* r);

// Clears the status word once the mixer has finished the clip. Called by the
// poll loop on every poll and by both entries on every call.
void ctvoice_pump();
// Writes the status word (when an address is registered).
void set_status(uint16_t value);

// Decode Creative Voice blocks from game memory at seg:off, or a Creative
// Voice File (or bare blocks) in a host buffer. The result is the clip length;
// *out gets a malloc'd buffer the caller frees (null with length 0 when
// nothing decoded) and *rate the clip rate (8000 when no block set one).
uint32_t voc_decode(uint16_t seg, uint16_t off, uint8_t** out, int32_t* rate);
uint32_t voc_decode_host(const uint8_t* buf, size_t size, uint8_t** out, int32_t* rate);

// Stops the clip and zeroes all driver state; before every program start.
void ctvoice_reset();

// Where the disk driver finds the host file of a DOS handle (null when the
// handle is not open). The DOS services connect their handle table here.
using VoiceFileSource = FILE* (*)(int handle);
void ctvoice_set_file_source(VoiceFileSource source);

// Native answers at fixed addresses of other builds of the game's sound
// modules; nothing calls ctvoice_register in this game.
void ctvoice_register();
void sb_detect(CpuRegs* r);
void sb_irq_probe(CpuRegs* r);
void sb_irq_probe_qxr2b(CpuRegs* r);
void sb_dsp_reset(CpuRegs* r);
void mpu401_entry(CpuRegs* r);
