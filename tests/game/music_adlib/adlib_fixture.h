// A machine with one program's AdLib back-end loaded: the program's
// registration table, its C runtime bound to the native shims over a
// temporary game folder, the data group also the stack segment (as in the
// game), and every data-group word of the back-end's routines holding one far
// data segment. The AdLib driver's routines are spies at their addresses,
// registered before the program's rows so that they take precedence.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "game/music_adlib/music_adlib.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace adlibtest {

inline constexpr uint16_t kDs = 0x4000;     // data group and stack
inline constexpr uint16_t kFar = 0x6000;    // the driver data segment
inline constexpr uint16_t kImage = 0x7000;  // song data
inline constexpr uint16_t kHeapFirst = 0x8000;
inline constexpr uint16_t kHeapEnd = 0x9000;
inline constexpr uint16_t kPositionField = 0x0100;  // the current track's position, in kFar
inline constexpr uint16_t kStatusByte = 0x0180;     // the current track's status, in kFar

inline const char* const kAllPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

inline const OplCopy& opl_of(const std::string& p) {
    static const OplCopy* const all[] = {&kOplMenu, &kOplProlog, &kOplSel,  &kOplStg1,  &kOplStg2,
                                         &kOplStg3, &kOplStg4,   &kOplStg5, &kOplEpilog};
    for (const OplCopy* k : all) {
        if (p == k->program) return *k;
    }
    return kOplStg1;
}
inline const AfmCopy& afm_of(const std::string& p) {
    static const AfmCopy* const all[] = {&kAfmMenu, &kAfmProlog, &kAfmSel,  &kAfmStg1,  &kAfmStg2,
                                         &kAfmStg3, &kAfmStg4,   &kAfmStg5, &kAfmEpilog};
    for (const AfmCopy* k : all) {
        if (p == k->program) return *k;
    }
    return kAfmStg1;
}

class AdlibTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    std::string program;
    const OplCopy* opl = nullptr;
    const AfmCopy* afm = nullptr;

    void SetUp() override {
        MachineTest::SetUp();
        r.DS = r.ES = r.SS = kDs;
        ASSERT_EQ(dos_init(game.path().c_str()), 0);
        heap_init(kHeapFirst, kHeapEnd);
        qxtest::reset_ports();
    }
    void TearDown() override { dos_init(game.path().c_str()); }

    // Loads a program: its rows and runtime, the back-end's words. Spies
    // must be registered before.
    void use_program(const std::string& p) {
        program = p;
        opl = &opl_of(p);
        afm = &afm_of(p);
        qxtest::bind_program(p.c_str());
        const AfmCopy& k = *afm;
        for (DataGroup::u16 w : {k.note_voice_volume.word, k.channel_track_cursor.word, k.channel_voice_volume.word,
                                 k.meta.track_cursor.word, k.meta.status_cursor.word, k.meta.division.word}) {
            ds().set(w, kFar);
        }
        // The current track: its position field and status byte.
        far().set(k.channel_track_cursor.field, FarPtr{kPositionField, kFar});
        far().set(k.meta.track_cursor.field, FarPtr{kPositionField, kFar});
        far().set(k.meta.status_cursor.field, FarPtr{kStatusByte, kFar});
    }

    DataRef ds() const { return DataRef(kDs); }
    MusicRef far() const { return MusicRef(kFar); }

    // The AdLib driver's routines that the back-end calls.
    int spy_note_off = -1, spy_note_on = -1, spy_volume = -1, spy_pitch = -1, spy_timbre = -1, spy_mode = -1,
        spy_range = -1;
    void spy_driver(const std::string& p) {
        const AfmCopy& k = afm_of(p);
        spy_note_off = spy_at(k.adl_note_off);
        spy_note_on = spy_at(k.adl_note_on);
        spy_volume = spy_at(k.adl_set_voice_volume);
        spy_pitch = spy_at(k.adl_set_voice_pitch);
        spy_timbre = spy_at(k.adl_set_voice_timbre, [this](CpuRegs* rr) {
            // The 28 words as the driver receives them.
            const uint16_t off = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 6));
            const uint16_t seg = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 8));
            timbre_words.clear();
            for (uint16_t i = 0; i < AdlibTimbre::kValues; ++i) {
                timbre_words.push_back(rd16(seg, static_cast<uint16_t>(off + 2 * i)));
            }
        });
        spy_mode = spy_at(k.adl_set_mode);
        spy_range = spy_at(k.adl_set_pitch_range);
    }
    // A spy at a code address; gives its index in the call log.
    int spy_at(FarAddr a, std::function<void(CpuRegs*)> action = {}) {
        spies.at(a.seg, a.off, std::move(action));
        return spy_count++;
    }
    int spy_count = 0;
    std::vector<uint16_t> timbre_words;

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

    // The spy calls of one spy, in order.
    std::vector<qxtest::SpyCall> calls_of(int spy) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c);
        }
        return out;
    }
};

}  // namespace adlibtest
