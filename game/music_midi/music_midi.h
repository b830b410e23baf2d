// The music driver's MIDI back-end and the game's MPU-401 module.
//
// The MPU-401 module: mpu_init resets the interface and puts it into UART
// mode (through mpu_command, which writes one command byte to port 331h and
// waits for the acknowledge FEh at 330h); mpu_write_data and its twin
// mpu_write_data2 wait for the interface and write one data byte to 330h.
// Every wait is bounded by a count of port reads, and a wait that runs out
// goes on as if it had not.
//
// The back-end: the three event handlers that the sequencer calls through the
// driver's slots for the MT-32 and SC-55 devices. They pass a song's events
// on as raw MIDI bytes, one far call of `out_vector` per byte (status byte
// first, never running status): channel events with their data bytes, the
// note-on velocities lowered by `velocity_cut` while `velocity_cut_on` is set;
// SysEx events as status and data; meta events as FFh, type and data, except
// the end of track (2Fh, which ends the track) and the tempo (51h, which sets
// the music timer). No length bytes are sent.
//
// Each routine is written once as a family function over the register record
// and the copy's instance record; a program's copy is a one-line binding:
//
//   QX_ROUTINE(stg1, 0B3F, 00DD) { mpu_write_data(r, kMpuStg1, kMpuStg1.write_data); }
//
// The ending program links another build of both modules: its MPU-401 waits
// count in frame words, its mpu_init returns the second command's answer,
// and its channel handler keeps its locals otherwise. The instance record
// says which build a copy is and carries its return offsets and poll sites.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/far_table.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "game/music_control/music_state.h"
#include "game/music_midi/meta_common.h"

// --- the MPU-401 module ----------------------------------------------------------

inline constexpr uint16_t kMpuData = 0x0330;    // data port: bytes out, acknowledge in
inline constexpr uint16_t kMpuStatus = 0x0331;  // status port, command port
inline constexpr uint16_t kMpuBusy = 0x0040;    // status: cannot take a byte yet
inline constexpr uint16_t kMpuEmpty = 0x0080;   // status: no byte waiting
inline constexpr uint16_t kMpuAck = 0x00FE;
inline constexpr uint16_t kMpuReset = 0x00FF;
inline constexpr uint16_t kMpuUartMode = 0x003F;
// A wait counter runs from 0 and gives up once it has reached this value
// (signed comparison): at most 256 reads per wait.
inline constexpr int16_t kMpuWaitBound = 255;
// Data reads that find a byte other than the acknowledge, after which a
// command's acknowledge phase gives up (the status port may keep showing a
// byte that never is the acknowledge).
inline constexpr uint16_t kMpuAckReadsBound = 256;

// One of the two data routines of a copy.
struct MpuWrite {
    uint16_t entry;              // kNoEntry: the copy has none
    uint16_t ret_inp, ret_outp;  // offsets pushed with the status read and the write
    uint32_t poll_wait;          // the wait loop's backward jump
};
inline constexpr uint16_t kNoEntry = 0xFFFF;

struct MpuCopy {
    const char* program;
    bool separate_build;  // the ending program's build: counters in the frame
    uint16_t seg;         // the module's code segment
    uint16_t init, command;
    MpuWrite write_data, write_data2;
    const CrtEntries& crt;  // the program's C runtime: inp and outp

    // mpu_init: after the data read and after the two commands.
    uint16_t ret_init_inp, ret_init_reset, ret_init_uart;
    // mpu_command: after the status read of the first wait, the write, the
    // status read of the second wait, the data read.
    uint16_t ret_cmd_wait, ret_cmd_outp, ret_cmd_byte, ret_cmd_data;
    // mpu_command's poll sites: the wait before the command, the wait for a
    // byte, the acknowledge loop.
    uint32_t poll_cmd_wait, poll_cmd_byte, poll_cmd_ack;
};

extern const MpuCopy kMpuMenu, kMpuProlog, kMpuSel, kMpuStg1, kMpuStg2, kMpuStg3, kMpuStg4, kMpuStg5, kMpuEpilog;

// mpu_init(): port 330h read, the reset and the UART-mode command; AX = 1
// (the ending program's build: the second command's answer).
void mpu_init(CpuRegs* r, const MpuCopy& k);
// mpu_command(command): the byte to port 331h after a bounded wait, then a
// bounded wait for the acknowledge; AX = the last byte read at 330h.
void mpu_command(CpuRegs* r, const MpuCopy& k);
// mpu_write_data(byte) and mpu_write_data2(byte): the byte to port 330h after
// a bounded wait; AX = the byte.
void mpu_write_data(CpuRegs* r, const MpuCopy& k, const MpuWrite& w);

// mpu_write_data may run as one native step while the fast paths are on, no
// port trace watches (the step reads the status before it stores the frame,
// which only a trace could tell) and the C runtime's inp and outp are the
// routines at their addresses.
// `seen` remembers the table entries of inp and outp between calls.
struct MpuRuntimeEntries {
    const FarEntry* inp = nullptr;
    const FarEntry* outp = nullptr;
};
bool mpu_write_data_direct(const MpuCopy& k, MpuRuntimeEntries& seen);
// mpu_write_data as that step, where mpu_write_data_direct holds: the frame,
// the status read through inp, the write through outp and the return, each
// store counted as the routine's own. False, having changed nothing, where
// the stack does not lie in ordinary memory or the interface says busy.
bool mpu_write_data_step(CpuRegs* r, const MpuCopy& k, const MpuWrite& w);
// The same step with the caller's side of the call: the word pushed, CALL
// FAR from caller_cs (absolute) with return offset ret_off, and after the
// return the word removed. False, having changed nothing, as there.
bool mpu_send_step(CpuRegs* r, const MpuCopy& k, const MpuWrite& w, uint16_t word, uint16_t caller_cs,
                   uint16_t ret_off);

// --- the back-end ----------------------------------------------------------------

struct MidCopy {
    const char* program;
    bool separate_build;                              // the ending program's build of the channel handler
    uint16_t seg;                                     // the driver's code segment
    uint16_t channel_event, meta_event, sysex_event;  // entry offsets
    // The song parser's routines (in `seg`) and the program's C runtime (its
    // long shift).
    uint16_t smf_read_varlen, smf_apply_tempo;
    const CrtEntries& crt;

    // mid_channel_event: its variables; the ending program's build reaches
    // the first data byte of a two-byte event through `ch_track_cursor_first`.
    MusicVar<MusicData::far_ptr> ch_out_vector, ch_track_cursor, ch_track_cursor_first;
    MusicVar<MusicData::u8> ch_velocity_cut, ch_velocity_cut_on;
    // Offsets pushed with the output calls: status, the one data byte, the
    // first of two, the lowered velocity, the second of two.
    uint16_t ret_ch_status, ret_ch_one, ret_ch_first, ret_ch_faded, ret_ch_second;
    uint32_t poll_ch_dispatch;  // the kind dispatch's table jump

    // mid_meta_event.
    MetaCommon meta;
    MusicVar<MusicData::far_ptr> meta_out_vector;
    uint16_t ret_meta_status, ret_meta_type, ret_meta_data, ret_meta_varlen;
    uint32_t poll_meta[2];  // the data loop's two backward jumps

    // mid_sysex_event.
    MusicVar<MusicData::far_ptr> sx_out_vector, sx_track_cursor;
    uint16_t ret_sx_varlen, ret_sx_status, ret_sx_data;
    uint32_t poll_sx[2];
};

extern const MidCopy kMidMenu, kMidProlog, kMidSel, kMidStg1, kMidStg2, kMidStg3, kMidStg4, kMidStg5, kMidEpilog;

// mid_channel_event(status): the status and the event's data bytes at the
// current track's position, which moves past them.
void mid_channel_event(CpuRegs* r, const MidCopy& k);
// mid_meta_event(status): one meta event, the current track's position on
// its type byte.
void mid_meta_event(CpuRegs* r, const MidCopy& k);
// mid_sysex_event(status): one SysEx event, the position on its length.
void mid_sysex_event(CpuRegs* r, const MidCopy& k);
