// A machine with one program's sequencer loaded: its registration table, its
// C runtime over a temporary game folder, and every data-group word of the
// driver pointing at the driver data segment (the effect tables' words and
// the bend range's word at the data group, as the image has them). Handler
// slots hold recording handlers that consume their events as a back-end
// would; routines of other components are spies, registered first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "game/music_seq/music_seq.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace seqtest {

inline constexpr uint16_t kDs = 0x4000;
inline constexpr uint16_t kImageSeg = 0x7000;  // song images placed by the tests
// The recording handlers' made-up code addresses (load-relative).
inline constexpr uint16_t kHandlerSeg = 0x7F00;
inline constexpr uint16_t kChannelOff = 0x0010, kMetaOff = 0x0020, kSysexOff = 0x0030;

inline const char* const kAll[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};
inline const char* const kStages[] = {"stg1", "stg2", "stg3", "stg4", "stg5"};

inline const SeqCopy& copy_of(const std::string& p) {
    if (p == "menu") return kSeqMenu;
    if (p == "prolog") return kSeqProlog;
    if (p == "sel") return kSeqSel;
    if (p == "stg1") return kSeqStg1;
    if (p == "stg2") return kSeqStg2;
    if (p == "stg3") return kSeqStg3;
    if (p == "stg4") return kSeqStg4;
    if (p == "stg5") return kSeqStg5;
    return kSeqEpilog;
}

// One event as a handler saw it.
struct Played {
    uint32_t clock;
    uint16_t track;
    std::vector<uint8_t> bytes;  // status, then the data
    bool operator==(const Played&) const = default;
};
inline void PrintTo(const Played& p, std::ostream* os) {
    *os << "{" << p.clock << ", " << p.track << ", {" << std::hex;
    for (uint8_t b : p.bytes) *os << " " << int{b};
    *os << std::dec << "}}";
}

class SeqTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    std::string program;
    const SeqCopy* k = nullptr;
    const MusicDriverState* s = nullptr;
    std::vector<Played> played;
    uint16_t bend_range_seg_word_value = 0;

    void SetUp() override {
        MachineTest::SetUp();
        r.DS = r.ES = kDs;
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        heap_init(0x5000, 0x6000);
        seq_reset();
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    // Registers the recording handlers and the program's rows.
    void use_program(const std::string& p) {
        program = p;
        k = &copy_of(p);
        s = k->s;
        spies.at(kHandlerSeg, kChannelOff, [this](CpuRegs* rr) { channel(rr); });
        spies.at(kHandlerSeg, kMetaOff, [this](CpuRegs* rr) { meta(rr); });
        spies.at(kHandlerSeg, kSysexOff, [this](CpuRegs* rr) { sysex(rr); });
        qxtest::bind_program(p.c_str());
        uint16_t words[sizeof(MusicSegWords) / 2];
        std::memcpy(words, &s->words, sizeof words);
        for (uint16_t w : words) {
            if (w != kNoWord) poke16(kDs, w, data_seg());
        }
        const auto& pe = s->words.process_events;
        for (DataGroup::u16 w : {pe.sfx_step, pe.sfx_length, pe.sfx_start_arg}) {
            if (w.off != kNoWord) poke16(kDs, w.off, kDs);
        }
        poke16(kDs, s->voice_bend.seg_word.off, data_seg());
        poke16(kDs, s->bend_range.seg_word.off, kDs);
        set_slot(s->channel_handler, kChannelOff);
        set_slot(s->meta_handler, kMetaOff);
        set_slot(s->sysex_handler, kSysexOff);
    }
    void set_slot(MusicData::far_ptr slot, uint16_t off) { far().set(slot, FarPtr{off, seg_rel(kHandlerSeg)}); }

    uint16_t data_seg() const { return seg_rel(s->data_para); }
    MusicRef far() const { return MusicRef(data_seg()); }
    DataRef ds() const { return DataRef(kDs); }

    // --- The recording handlers: each consumes its event from the current
    // track, as the back-ends do.
    FarPtr cursor() const { return far().get(s->track_cursor); }
    uint8_t next_byte() {
        const FarPtr c = cursor();
        const FarPtr pos{peek16(c.seg, c.off), peek16(c.seg, static_cast<uint16_t>(c.off + 2))};
        poke16(c.seg, c.off, static_cast<uint16_t>(pos.off + 1));
        return peek8(pos.seg, pos.off);
    }
    uint32_t next_varlen(std::vector<uint8_t>& out) {
        uint32_t v = 0;
        for (;;) {
            const uint8_t b = next_byte();
            out.push_back(b);
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
    }
    uint16_t arg(const CpuRegs* rr) const { return peek16(rr->SS, static_cast<uint16_t>(rr->SP + 4)); }
    Played start(const CpuRegs* rr) const {
        return Played{ds().get(s->song_clock), ds().get(s->current_track), {static_cast<uint8_t>(arg(rr))}};
    }
    std::function<void(uint8_t status)> on_event;
    void channel(CpuRegs* rr) {
        Played e = start(rr);
        EXPECT_EQ(arg(rr) >> 8, 0);
        const int n = ((e.bytes[0] & 0xF0) == 0xC0 || (e.bytes[0] & 0xF0) == 0xD0) ? 1 : 2;
        for (int i = 0; i < n; ++i) e.bytes.push_back(next_byte());
        played.push_back(e);
        if (on_event) on_event(e.bytes[0]);
    }
    void meta(CpuRegs* rr) {
        Played e = start(rr);
        const uint8_t type = next_byte();
        e.bytes.push_back(type);
        const uint32_t len = next_varlen(e.bytes);
        for (uint32_t i = 0; i < len; ++i) e.bytes.push_back(next_byte());
        if (type == kEndOfTrack) {
            const FarPtr st = far().get(s->status_cursor);
            poke8(st.seg, st.off, kEndOfTrack);
        }
        played.push_back(e);
        if (on_event) on_event(e.bytes[0]);
    }
    void sysex(CpuRegs* rr) {
        Played e = start(rr);
        const uint32_t len = next_varlen(e.bytes);
        for (uint32_t i = 0; i < len; ++i) e.bytes.push_back(next_byte());
        played.push_back(e);
        if (on_event) on_event(e.bytes[0]);
    }

    // The spy calls at one address.
    std::vector<qxtest::SpyCall> calls_at(FarAddr a) const {
        std::vector<qxtest::SpyCall> out;
        for (const qxtest::SpyCall& c : spies.calls) {
            if (c.seg == a.seg && c.off == a.off) out.push_back(c);
        }
        return out;
    }
    void call_seq(uint16_t off) { call(k->seg, off); }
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

}  // namespace seqtest
