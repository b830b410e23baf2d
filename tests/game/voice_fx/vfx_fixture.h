// One program with its voice module, the real card module and runtime, the
// native voice driver at the driver image's entry, a headless mixer and a
// temporary game folder. The module's far data (interface byte, phase byte,
// pointers) lives in one paragraph that every data-group word names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/voice_fx/voice_fx.h"
#include "tests/game/timer/program_fixture.h"
#include "tests/support/temp_dir.h"

namespace vfxtest {

inline constexpr uint16_t kFar = 0x6000;    // absolute paragraph of the module's far data
inline constexpr uint16_t kBlock = 0x7000;  // absolute paragraph of the load block

struct Call {
    uint16_t seg, off, ret;
    std::vector<uint16_t> args;  // six words above the return address
    bool operator==(const Call&) const = default;
};

struct Program {
    const char* name;
    const VfxCopy* copy;
};
inline const Program kAll[] = {{"menu", &vfx::kMenu}, {"prolog", &vfx::kProlog}, {"sel", &vfx::kSel},
                               {"stg1", &vfx::kStg1}, {"stg2", &vfx::kStg2},     {"stg3", &vfx::kStg3},
                               {"stg4", &vfx::kStg4}, {"stg5", &vfx::kStg5},     {"epilog", &vfx::kEpilog}};
inline const VfxCopy& copy_of(const std::string& name) {
    for (const Program& p : kAll) {
        if (name == p.name) return *p.copy;
    }
    ADD_FAILURE() << "no program " << name;
    return vfx::kStg1;
}

class VfxTest : public qxtest::ProgramTest {
protected:
    qxtest::TempDir game;
    const VfxCopy* k = nullptr;
    std::vector<Call> calls;  // far calls made by the voice module itself

    void SetUp() override;
    void TearDown() override;

    // Loads the program and points the module's data-group words at kFar.
    void use(const std::string& name);

    // The module's far variables.
    void set_byte(const FarVar& v, uint8_t x) { poke8(kFar, v.off, x); }
    uint8_t byte(const FarVar& v) const { return peek8(kFar, v.off); }
    FarPtr ptr(const FarVar& v) const {
        return FarPtr{peek16(kFar, v.off), peek16(kFar, static_cast<uint16_t>(v.off + 2))};
    }
    void set_ptr(const FarVar& v, FarPtr p) {
        poke16(kFar, v.off, p.off);
        poke16(kFar, static_cast<uint16_t>(v.off + 2), p.seg);
    }
    // Voice on or off as the copy tests it.
    void voice(bool on);
    void set_lengths(const std::vector<uint16_t>& lengths);
    void set_name(const std::string& name, const std::string& mode = "rb");

    // The module's calls to one callee (load-relative), in order.
    std::vector<Call> calls_to(uint16_t seg, uint16_t off) const;
    std::vector<Call> sb_calls(uint16_t off) const { return calls_to(k->sb->seg, off); }

    void run(uint16_t off) { call(k->seg, off); }
    void run(uint16_t off, uint16_t arg) {
        push_args({arg});
        call(k->seg, off);
    }
};

// sox: a clip of `samples` samples at 8000 Hz, 8-bit unsigned mono, as a
// WAV file (clip<n>.wav, which soxi can count) and as the Creative Voice File
// returned (clip<n>.voc).
bool have_sox();
std::vector<uint8_t> voc_clip(const qxtest::TempDir& dir, int n, int samples);
// soxi -s of a file.
long soxi_samples(const std::string& path);

}  // namespace vfxtest
