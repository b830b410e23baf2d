// A program with its game timer handler installed by its own tmr_install,
// the module's far variables in one far segment (the frame flags that the
// program keeps in its data group there) and the keyboard module's
// variables in the same segment.
#pragma once

#include <string>
#include <vector>

#include "game/keyboard/keyboard.h"
#include "game/timer/timer.h"
#include "tests/game/timer/program_fixture.h"

namespace tmrtest {

inline constexpr const char* kPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};
inline constexpr uint16_t kFarPara = 0x2800;  // load-relative far data

struct Modules {
    const char* name;
    const TmrModule* tmr;
    const MtmrModule* mtmr;
    const KbdModule* kbd;
};
inline const Modules& modules_of(const std::string& p) {
    static const Modules kAll[] = {{"menu", &kTmrMenu, &kMtmrMenu, &kKbdMenu},
                                   {"prolog", &kTmrProlog, &kMtmrProlog, &kKbdProlog},
                                   {"sel", &kTmrSel, &kMtmrSel, &kKbdSel},
                                   {"stg1", &kTmrStg1, &kMtmrStg1, &kKbdStg1},
                                   {"stg2", &kTmrStg2, &kMtmrStg2, &kKbdStg2},
                                   {"stg3", &kTmrStg3, &kMtmrStg3, &kKbdStg3},
                                   {"stg4", &kTmrStg4, &kMtmrStg4, &kKbdStg4},
                                   {"stg5", &kTmrStg5, &kMtmrStg5, &kKbdStg5},
                                   {"epilog", &kTmrEpilog, &kMtmrEpilog, &kKbdEpilog}};
    for (const Modules& m : kAll) {
        if (p == m.name) return m;
    }
    ADD_FAILURE() << "no program " << p;
    return kAll[0];
}

class TmrTest : public qxtest::ProgramTest {
protected:
    const TmrModule* t = nullptr;
    const MtmrModule* mt = nullptr;
    const KbdModule* k = nullptr;
    uint16_t far = 0;
    qxtest::Spies spies;

    // Loads the program and places the variables; with `install`, runs
    // tmr_install and kbd_install as the program's start-up does.
    void start(const std::string& name, bool install = true) {
        load(name.c_str());
        const Modules& mods = modules_of(name);
        t = mods.tmr;
        mt = mods.mtmr;
        k = mods.kbd;
        far = abs_seg(kFarPara);
        place(t->old_vector, far);
        place(t->data.frame_flag, far);
        if (t->handler == TmrHandler::Menu) place(t->data.sound_countdown, far);
        if (t->handler == TmrHandler::Stage) place(t->data.phase, far);
        if (t->handler == TmrHandler::PadPoll) {
            place(t->data.pad_flag, far);
            place(t->data.pad_a, far);
            place(t->data.pad_b, far);
            place(t->data.input, far);
            place(t->data.last_scan, far);
        }
        place(t->wait_input, far);
        if (t->spk.stores_freq) place(t->spk.freq_lock, far);
        place(k->input, far);
        place(k->old_vector, far);
        place(k->last_scan, far);
        if (install) {
            call(t->seg, t->install_off);
            call(k->seg, k->install_off);
        }
        ports->all.clear();
    }

    uint32_t ticks() const {
        return rd16(dgroup, t->ticks.off) | uint32_t{rd16(dgroup, static_cast<uint16_t>(t->ticks.off + 2))} << 16;
    }
    void set_ticks(uint32_t v) {
        wr16(dgroup, t->ticks.off, static_cast<uint16_t>(v));
        wr16(dgroup, static_cast<uint16_t>(t->ticks.off + 2), static_cast<uint16_t>(v >> 16));
    }
    uint32_t bios_ticks() const { return rd16(0x40, 0x6C) | uint32_t{rd16(0x40, 0x6E)} << 16; }
    uint16_t input() const { return get16(t->wait_input); }
    void set_input(uint16_t v) { set16(t->wait_input, v); }

    // The music timer's variables, in its code segment.
    RecordRef<MusicTimerVars> vars() const { return RecordRef<MusicTimerVars>(abs_seg(mt->seg), mt->vars); }

    std::vector<qxtest::PortAccess> outs_to(uint16_t port) const {
        std::vector<qxtest::PortAccess> out;
        for (const auto& a : ports->all) {
            if (a.is_out && a.port == port) out.push_back(a);
        }
        return out;
    }
};

}  // namespace tmrtest
