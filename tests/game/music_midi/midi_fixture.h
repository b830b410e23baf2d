// A machine with one program's MPU-401 module and MIDI back-end loaded: the
// program's registration table, its C runtime bound to the native shims over
// a temporary game folder, the data group also the stack segment (as in the
// game), and the back-end's data-group words holding one far data segment
// (the fade switch's word its own). Spies are registered before the
// program's rows so that they take precedence.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "game/music_midi/music_midi.h"
#include "game/music_parse/music_parse.h"
#include "host/midi.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace miditest {

inline constexpr uint16_t kDs = 0x4000;     // data group and stack
inline constexpr uint16_t kFade = 0x5000;   // the fade switch's segment
inline constexpr uint16_t kFar = 0x6000;    // the driver data segment
inline constexpr uint16_t kImage = 0x7000;  // song data
inline constexpr uint16_t kHeapFirst = 0x8000;
inline constexpr uint16_t kHeapEnd = 0x9000;
inline constexpr uint16_t kPositionField = 0x0100;  // the current track's position, in kFar
inline constexpr uint16_t kStatusByte = 0x0180;     // the current track's status, in kFar
// A routine that records the bytes sent through an output vector.
inline constexpr uint16_t kSinkSeg = qxtest::kCallerSeg;
inline constexpr uint16_t kSinkOff = 0x0010;

inline const char* const kAllPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

inline const MpuCopy& mpu_of(const std::string& p) {
    static const MpuCopy* const all[] = {&kMpuMenu, &kMpuProlog, &kMpuSel,  &kMpuStg1,  &kMpuStg2,
                                         &kMpuStg3, &kMpuStg4,   &kMpuStg5, &kMpuEpilog};
    for (const MpuCopy* k : all) {
        if (p == k->program) return *k;
    }
    return kMpuStg1;
}
inline const MidCopy& mid_of(const std::string& p) {
    static const MidCopy* const all[] = {&kMidMenu, &kMidProlog, &kMidSel,  &kMidStg1,  &kMidStg2,
                                         &kMidStg3, &kMidStg4,   &kMidStg5, &kMidEpilog};
    for (const MidCopy* k : all) {
        if (p == k->program) return *k;
    }
    return kMidStg1;
}
// The song parser's copy of a program (the menu has none).
inline const SmfCopy* smf_of(const std::string& p) {
    static const SmfCopy* const all[] = {&kSmfProlog, &kSmfSel,  &kSmfStg1, &kSmfStg2,
                                         &kSmfStg3,   &kSmfStg4, &kSmfStg5, &kSmfEpilog};
    for (const SmfCopy* k : all) {
        if (p == k->s->program) return k;
    }
    return nullptr;
}

// What a recording synthesizer layer received from the MIDI parser.
struct SynthLog {
    std::vector<std::vector<int>> events;  // {kind, values...}
    static inline SynthLog* active = nullptr;
    static MidiSynthOps ops() {
        return {
            [](int c, int k) {
                add({0x80, c, k});
            },
            [](int c, int k, int v) {
                add({0x90, c, k, v});
            },
            [](int c, int k, int v) {
                add({0xA0, c, k, v});
            },
            [](int c, int n, int v) {
                add({0xB0, c, n, v});
            },
            [](int c, int p) {
                add({0xC0, c, p});
            },
            [](int c, int v) {
                add({0xD0, c, v});
            },
            [](int c, int v) {
                add({0xE0, c, v});
            },
            [](const uint8_t* d, int n) {
                std::vector<int> e{0xF0};
                for (int i = 0; i < n; ++i) e.push_back(d[i]);
                add(e);
            },
        };
    }
    static void add(std::vector<int> e) {
        if (active) active->events.push_back(std::move(e));
    }
};
// The bytes through a fresh parser into a recording layer.
inline std::vector<std::vector<int>> parse_midi(const std::vector<uint8_t>& bytes) {
    SynthLog log;
    SynthLog::active = &log;
    MidiParser parser;
    const MidiSynthOps ops = SynthLog::ops();
    for (uint8_t b : bytes) midi_parse(&parser, ops, b);
    SynthLog::active = nullptr;
    return log.events;
}

class MidiTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    std::string program;
    const MpuCopy* mpu = nullptr;
    const MidCopy* mid = nullptr;

    void SetUp() override {
        MachineTest::SetUp();
        r.DS = r.ES = r.SS = kDs;
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        heap_init(kHeapFirst, kHeapEnd);
        qxtest::reset_ports();
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    // Loads a program: its rows and runtime, the back-end's words and the
    // current track. The menu's song parser, which is not among its rows,
    // is a spy that reads variable-length quantities. Other spies must be
    // registered before.
    void use_program(const std::string& p) {
        program = p;
        mpu = &mpu_of(p);
        mid = &mid_of(p);
        const MidCopy& k = *mid;
        if (!smf_of(p)) {
            spies.at(k.seg, k.smf_read_varlen, [this](CpuRegs* rr) {
                uint32_t v = 0;
                uint16_t at = position();
                uint8_t b;
                do {
                    b = peek8(kImage, at);
                    at = static_cast<uint16_t>(at + 1);
                    v = v << 7 | (b & 0x7Fu);
                } while (b & 0x80);
                set_position(at);
                rr->AX = static_cast<uint16_t>(v);
                rr->DX = static_cast<uint16_t>(v >> 16);
            });
        }
        qxtest::bind_program(p.c_str());
        for (DataGroup::u16 w :
             {k.ch_out_vector.word, k.ch_track_cursor.word, k.ch_track_cursor_first.word, k.ch_velocity_cut.word,
              k.meta_out_vector.word, k.meta.track_cursor.word, k.meta.status_cursor.word, k.meta.division.word,
              k.sx_out_vector.word, k.sx_track_cursor.word}) {
            ds().set(w, kFar);
        }
        ds().set(k.ch_velocity_cut_on.word, kFade);
        if (const SmfCopy* s = smf_of(p)) ds().set(s->s->words.read_varlen.track_cursor, kFar);
        for (const auto* c : {&k.ch_track_cursor, &k.ch_track_cursor_first, &k.meta.track_cursor, &k.sx_track_cursor}) {
            far().set(c->field, FarPtr{kPositionField, kFar});
        }
        far().set(k.meta.status_cursor.field, FarPtr{kStatusByte, kFar});
        vector_to_mpu();
    }

    // The output vectors on the program's mpu_write_data, or on a spy that
    // records the words.
    void vector_to_mpu() { set_vectors(FarPtr{mpu->write_data.entry, seg_rel(mpu->seg)}); }
    void vector_to_sink() {
        spies.at(kSinkSeg, kSinkOff);
        set_vectors(FarPtr{kSinkOff, seg_rel(kSinkSeg)});
    }
    void set_vectors(FarPtr v) {
        far().set(mid->ch_out_vector.field, v);
        far().set(mid->meta_out_vector.field, v);
        far().set(mid->sx_out_vector.field, v);
    }

    void set_fade(uint8_t on, uint8_t cut) {
        MusicRef(kFade).set(mid->ch_velocity_cut_on.field, on);
        far().set(mid->ch_velocity_cut.field, cut);
    }

    DataRef ds() const { return DataRef(kDs); }
    MusicRef far() const { return MusicRef(kFar); }

    // Track data at kImage:off; the current track's position on it.
    void place_event(uint16_t off, const std::vector<uint8_t>& bytes) {
        poke_bytes(kImage, off, bytes);
        set_position(off);
    }
    void set_position(uint16_t off) {
        poke16(kFar, kPositionField, off);
        poke16(kFar, kPositionField + 2, kImage);
    }
    uint16_t position() const { return peek16(kFar, kPositionField); }

    // Calls a routine with its argument words, then gives the argument words
    // as they are after the return, before the caller removes them.
    std::vector<uint16_t> call_with(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) push16(&r, *it);
        const uint16_t sp = r.SP;
        rt_call_far(&r, nullptr, seg, off, static_cast<uint16_t>(g_load_seg + qxtest::kCallerSeg), qxtest::kReturnOff);
        EXPECT_EQ(r.SP, sp) << "the callee must remove exactly its return address";
        std::vector<uint16_t> after;
        for (size_t i = 0; i < args.size(); ++i) {
            after.push_back(peek16(r.SS, static_cast<uint16_t>(sp + 2 * i)));
        }
        r.SP = static_cast<uint16_t>(sp + 2 * args.size());
        return after;
    }
    // The caller's SI, DI, BP and DS are to come back unchanged.
    void mark_registers() {
        r.SI = 0x5151;
        r.DI = 0xD1D1;
        r.BP = 0xB0B0;
    }
    void expect_registers_kept() const {
        EXPECT_EQ(r.SI, 0x5151);
        EXPECT_EQ(r.DI, 0xD1D1);
        EXPECT_EQ(r.BP, 0xB0B0);
        EXPECT_EQ(r.DS, kDs);
    }

    // The words sent to the recording vector, and the offsets pushed with them.
    std::vector<uint16_t> sent_words() const {
        std::vector<uint16_t> out;
        for (const auto& c : spies.calls) {
            if (c.seg == kSinkSeg && c.off == kSinkOff) out.push_back(c.args[0]);
        }
        return out;
    }
    std::vector<uint16_t> sent_rets() const {
        std::vector<uint16_t> out;
        for (const auto& c : spies.calls) {
            if (c.seg == kSinkSeg && c.off == kSinkOff) out.push_back(c.ret_off);
        }
        return out;
    }
};

}  // namespace miditest
