// One program with its Sound Blaster card module and SB-MIDI module
// registered, the ports at power-on and the card's base port at 220h.
// Near routines are called as their callers in the module call them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sound_blaster/sound_blaster.h"
#include "tests/game/timer/program_fixture.h"

namespace sbtest {

inline constexpr const char* kPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

struct Modules {
    const char* name;
    const SbcModule* sbc;
    const SbdModule* sbd;
};
inline const Modules& modules_of(const std::string& p) {
    static const Modules kAll[] = {
        {"menu", &kSbcMenu, &kSbdMenu}, {"prolog", &kSbcProlog, &kSbdProlog}, {"sel", &kSbcSel, &kSbdSel},
        {"stg1", &kSbcStg1, &kSbdStg1}, {"stg2", &kSbcStg2, &kSbdStg2},       {"stg3", &kSbcStg3, &kSbdStg3},
        {"stg4", &kSbcStg4, &kSbdStg4}, {"stg5", &kSbcStg5, &kSbdStg5},       {"epilog", &kSbcEpilog, &kSbdEpilog}};
    for (const Modules& m : kAll) {
        if (p == m.name) return m;
    }
    ADD_FAILURE() << "no program " << p;
    return kAll[0];
}

inline constexpr uint16_t kNearReturn = 0x1357;

class SbTest : public qxtest::ProgramTest {
protected:
    const SbcModule* m = nullptr;
    const SbdModule* d = nullptr;

    void start(const std::string& name) {
        load(name.c_str());
        m = modules_of(name).sbc;
        d = modules_of(name).sbd;
        vars().set(SbCardVars::base_port, 0x0220);
        ports->all.clear();
    }

    RecordRef<SbCardVars> vars() const { return RecordRef<SbCardVars>(dgroup, m->vars); }
    RecordRef<SbMidiDriverVars> drv() const { return RecordRef<SbMidiDriverVars>(abs_seg(d->seg), d->vars); }

    // CALL NEAR from inside the module; the callee must remove its return offset.
    void call_near_at(uint16_t seg, uint16_t off) {
        const uint16_t sp = r.SP;
        rt_call_near(&r, nullptr, seg, off, kNearReturn);
        EXPECT_EQ(r.SP, sp) << "the callee must remove exactly its return offset";
    }
    void near(uint16_t off) { call_near_at(m->seg, off); }

    std::vector<qxtest::PortAccess> accesses(uint16_t port) const {
        std::vector<qxtest::PortAccess> out;
        for (const auto& a : ports->all) {
            if (a.port == port) out.push_back(a);
        }
        return out;
    }
    size_t reads_of(uint16_t port) const {
        size_t n = 0;
        for (const auto& a : ports->all) n += !a.is_out && a.port == port;
        return n;
    }
    size_t writes_to(uint16_t port) const {
        size_t n = 0;
        for (const auto& a : ports->all) n += a.is_out && a.port == port;
        return n;
    }
    static bool dsp_queue_empty() { return g_dsp.read_index == g_dsp.write_index; }
};

}  // namespace sbtest
