// A machine with one program of the music driver loaded: its registration
// table, its C runtime bound to the native shims over a temporary game
// folder, a DOS heap, and every data-group word of the driver pointing at
// the driver data segment as the loader's relocation leaves them. Routines of
// other components are spies, registered before the program's rows so that
// they take precedence.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "game/music_control/music_control.h"
#include "game/music_parse/music_parse.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace musictest {

inline constexpr uint16_t kDs = 0x4000;  // the data group, away from the driver data
inline constexpr uint16_t kHeapFirst = 0x5000;
inline constexpr uint16_t kHeapEnd = 0x7000;
inline constexpr uint16_t kImageSeg = 0x7000;  // song images placed by the tests

inline const char* const kPrograms[] = {"prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

inline const MusControlCopy& control_of(const std::string& p) {
    if (p == "menu") return kMusMenu;
    if (p == "prolog") return kMusProlog;
    if (p == "sel") return kMusSel;
    if (p == "stg1") return kMusStg1;
    if (p == "stg2") return kMusStg2;
    if (p == "stg3") return kMusStg3;
    if (p == "stg4") return kMusStg4;
    if (p == "stg5") return kMusStg5;
    return kMusEpilog;
}
inline const SmfCopy& parser_of(const std::string& p) {
    if (p == "menu") return kSmfMenu;
    if (p == "prolog") return kSmfProlog;
    if (p == "sel") return kSmfSel;
    if (p == "stg1") return kSmfStg1;
    if (p == "stg2") return kSmfStg2;
    if (p == "stg3") return kSmfStg3;
    if (p == "stg4") return kSmfStg4;
    if (p == "stg5") return kSmfStg5;
    return kSmfEpilog;
}

class MusicTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    std::string program;
    const MusicDriverState* s = nullptr;
    const MusControlCopy* mus = nullptr;
    const SmfCopy* smf = nullptr;

    void SetUp() override {
        MachineTest::SetUp();
        r.DS = r.ES = kDs;
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        heap_init(kHeapFirst, kHeapEnd);
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    // Loads a program: its rows, its runtime, its driver words. Spies must
    // be registered before.
    void use_program(const std::string& p) {
        program = p;
        mus = &control_of(p);
        smf = &parser_of(p);
        s = mus->s;
        qxtest::bind_program(p.c_str());
        // Every word of the table is a word of the data group at its offset.
        static_assert(sizeof(MusicSegWords) % 2 == 0);
        uint16_t words[sizeof(MusicSegWords) / 2];
        std::memcpy(words, &s->words, sizeof words);
        for (uint16_t w : words) {
            if (w != kNoWord) poke16(kDs, w, data_seg());
        }
    }

    uint16_t data_seg() const { return seg_rel(s->data_para); }
    MusicRef far() const { return MusicRef(data_seg()); }
    DataRef ds() const { return DataRef(kDs); }

    // Spies for the routines of other components that the driver calls, at
    // the program's addresses. The sequencer's event loop returns
    // `events_ax` in AX after running `on_events`.
    uint16_t events_ax = 1;
    std::function<void(CpuRegs*)> on_events;
    void spy_others(const std::string& p) {
        const MusControlCopy& k = control_of(p);
        const SmfCopy& q = parser_of(p);
        const FarAddr addrs[] = {k.mtmr_install,
                                 k.mtmr_remove,
                                 k.mtmr_set_rate,
                                 k.adl_cold_init,
                                 k.adl_set_voice_volume,
                                 k.adl_note_off,
                                 k.spk_tone,
                                 k.mpu_init,
                                 k.mpu_write,
                                 k.sbd_send,
                                 k.mpu_write2,
                                 k.sbd_send2,
                                 k.prg_chain_next,
                                 FarAddr{q.timer_seg, q.mtmr_set_callback}};
        for (FarAddr a : addrs) {
            if (a.seg != 0 || a.off != 0) spies.at(a.seg, a.off);
        }
        spies.at(q.seg, q.process_events, [this](CpuRegs* rr) {
            if (on_events) on_events(rr);
            rr->AX = events_ax;
        });
    }

    // Calls a routine of the program at its driver-segment offset.
    void call_at(uint16_t off) { call(mus->seg, off); }

    // The spy calls at one address, and the low bytes of their first argument.
    std::vector<qxtest::SpyCall> calls_at(FarAddr a) const {
        std::vector<qxtest::SpyCall> out;
        for (const qxtest::SpyCall& c : spies.calls) {
            if (c.seg == a.seg && c.off == a.off) out.push_back(c);
        }
        return out;
    }
    std::vector<uint8_t> bytes_at(FarAddr a) const {
        std::vector<uint8_t> out;
        for (const qxtest::SpyCall& c : calls_at(a)) out.push_back(static_cast<uint8_t>(c.args[0]));
        return out;
    }

    // A snapshot of the driver data segment, to see what a routine wrote.
    std::vector<uint8_t> data_snapshot() const { return peek_bytes(data_seg(), 0, 0x10000); }
    // The offsets at which two snapshots differ.
    static std::vector<uint16_t> changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        std::vector<uint16_t> out;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) out.push_back(static_cast<uint16_t>(i));
        }
        return out;
    }
};

// A Standard MIDI File in memory, built byte by byte.
struct Smf {
    std::vector<uint8_t> bytes;
    Smf& raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    Smf& be16(uint16_t v) { return raw({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }
    Smf& be32(uint32_t v) {
        return raw({static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)});
    }
    // "MThd", length 6, format, tracks, division.
    Smf& header(uint16_t format, uint16_t tracks, uint16_t division) {
        raw({'M', 'T', 'h', 'd'});
        return be32(6).be16(format).be16(tracks).be16(division);
    }
    Smf& track(const std::vector<uint8_t>& events) {
        raw({'M', 'T', 'r', 'k'});
        be32(static_cast<uint32_t>(events.size()));
        bytes.insert(bytes.end(), events.begin(), events.end());
        return *this;
    }
};

}  // namespace musictest
