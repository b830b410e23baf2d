// Stage setup and restart, and the scenery placement of stage 3.
#include <cstdio>
#include <string>

#include "core/arith.h"
#include "core/field.h"
#include "core/frame.h"
#include "dos/crt_shims.h"
#include "dos/failed_load.h"
#include "game/program_control/pc_calls.h"
#include "game/stage_loop/stage_loop.h"
#include "game/stage_loop/stage_phase.h"

namespace stg {

namespace {

void store(const CpuRegs* r, const StartStore& s) {
    const uint16_t seg = s.where == StartStore::kData ? r->DS : s.var.segment(r);
    switch (s.width) {
        case 1:
            wr8(seg, s.var.off, static_cast<uint8_t>(s.value));
            break;
        case 2:
            wr16(seg, s.var.off, static_cast<uint16_t>(s.value));
            break;
        default:
            wr16(seg, s.var.off, static_cast<uint16_t>(s.value));
            wr16(seg, add_w(s.var.off, 2), static_cast<uint16_t>(s.value >> 16));
            break;
    }
}

void counters_idle(const CpuRegs* r, const SetupCopy& k) {
    for (int i = 5; i >= 0; --i) wr8(r->DS, static_cast<uint16_t>(k.counters + i), 0xFF);
}

// A schedule of which no whole block could be read: the stage plays on,
// after the line that says whether it did not open, is empty or is cut.
void playing_on_without(CpuRegs* r, const SetupCopy& k, const pc::Calls& c) {
    const int64_t bytes = crt_stream_bytes(c.word_at(k.stream, 2), c.word_at(k.stream, 0));
    const FileFault fault = bytes < 0 ? FileFault::kNotOpened : bytes == 0 ? FileFault::kEmpty : FileFault::kCut;
    const std::string file = pc::dgroup_text(r, k.name);
    dos_playing_on_without({.kind = LoadFailureKind::kScheduleFile,
                            .program = k.program,
                            .file = file.c_str(),
                            .device = 0,
                            .fault = fault});
}

// fopen(name, mode) into the stream; fread(block, kScheduleBytes, 1, stream);
// fclose(stream). A read that brings no whole schedule is reported.
void read_schedule(CpuRegs* r, const SetupCopy& k) {
    const pc::Calls c(r, k.seg);
    const uint16_t strings = seg_rel(k.dgroup);
    c.fopen_into(k.stream, strings, k.name, k.mode, k.fopen, k.ret_fopen);
    c.block_io(k.fread, k.ret_fread, far_at(k.block_para, k.block_off), kScheduleBytes, 1, k.stream);
    if (r->AX == 0) playing_on_without(r, k, c);

    c.fclose_var(k.fclose, k.ret_fclose, k.stream);
}

}  // namespace

void stg_setup(CpuRegs* r, const SetupCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);

    if (k.reloads_state) c.call(k.load_state, k.ret_load_state);
    for (const StartStore& s : k.starts) store(r, s);
    for (int i = 0; i < 5; ++i) c.call(k.clears[i], k.ret_clears[i]);
    wr8(k.phase.segment(r), k.phase.off, PHASE_SCHEDULE);
    c.call(k.bg_draw, k.ret_bg_draw);
    c.call(k.rnd_draw, k.ret_rnd_draw);
    if (k.reads_schedule) read_schedule(r, k);

    wr8(k.song.segment(r), k.song.off, k.song_value);
    c.call(k.mus_start_song, k.ret_mus_start_song);
    if (k.counters_early) counters_idle(r, k);

    c.call(k.pal_read, k.ret_pal_read, {k.palette_record});
    c.call(k.pal_load, k.ret_pal_load, {c.word_at(k.palette, 0), c.word_at(k.palette, 2), 0, 255});
    wr16(k.fade_step.segment(r), k.fade_step.off, 0);
    if (!k.counters_early) counters_idle(r, k);

    if (k.randomizes) c.call(k.randomize, k.ret_randomize);
    c.call(k.vfx_load_bank, k.ret_vfx_load_bank);
    f.leave();
}

void stg_randomize_positions(CpuRegs* r, const RandomizeCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    // x of record 1, its frame, x of record 2, its frame, x of record 3, its
    // frame: the remainder of a signed division, then the base.
    static constexpr struct {
        int16_t divisor, base;
    } kRanges[6] = {{111, 330}, {6, 2}, {101, 430}, {6, 2}, {111, 530}, {6, 2}};
    for (int i = 0; i < 6; ++i) {
        c.call(k.rand, k.rets[i]);
        const int32_t v = int32_t{sw(r->AX)} % kRanges[i].divisor + kRanges[i].base;
        wr16(k.scenery.segment(r), static_cast<uint16_t>(k.scenery.off + 2 * i), uw(v));
    }
    f.leave();
}

}  // namespace stg
