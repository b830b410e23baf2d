// A program with its keyboard handler installed by its own kbd_install, all
// of the module's far variables in one far segment (the stage's world
// segment in the stages, as the program image has it) and spies at the
// handler's callees.
#pragma once

#include <cstring>
#include <vector>

#include "game/keyboard/keyboard.h"
#include "tests/game/timer/program_fixture.h"

namespace kbdtest {

inline constexpr const char* kPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};
inline constexpr const char* kStages[] = {"stg1", "stg2", "stg3", "stg4", "stg5"};
inline constexpr uint16_t kFarPara = 0x2800;  // load-relative far data of the non-stage programs

inline const KbdModule& kbd_of(const std::string& p) {
    static const struct {
        const char* name;
        const KbdModule* m;
    } kAll[] = {{"menu", &kKbdMenu}, {"prolog", &kKbdProlog}, {"sel", &kKbdSel},
                {"stg1", &kKbdStg1}, {"stg2", &kKbdStg2},     {"stg3", &kKbdStg3},
                {"stg4", &kKbdStg4}, {"stg5", &kKbdStg5},     {"epilog", &kKbdEpilog}};
    for (const auto& a : kAll) {
        if (p == a.name) return *a.m;
    }
    ADD_FAILURE() << "no keyboard module for " << p;
    return kKbdStg1;
}

class KbdTest : public qxtest::ProgramTest {
protected:
    const KbdModule* m = nullptr;
    qxtest::Spies spies;
    int quit_spy = -1, chain_spy = -1, vfx_spy = -1;
    // What the port trace and the record held when each callee spy ran.
    struct Seen {
        size_t ports;
        uint8_t IF;
    };
    std::vector<Seen> seen;

    // Loads the program, places its variables, sets spies at its callees
    // (the leave routines unwind the interrupt, as ending the program
    // would) and runs its kbd_install.
    void start(const std::string& name) {
        load(name.c_str());
        m = &kbd_of(name);
        const uint16_t far = abs_seg(m->stage ? m->stage->world : kFarPara);
        place(m->input, far);
        place(m->old_vector, far);
        place(m->last_scan, far);
        if (const KbdStage* s = m->stage) {
            place(s->shield_max, far);
            place(s->player, far);
            place(s->phase, far);
            place(s->weapon_steps, far);
            place(s->pad_flag, far);
            place(s->stage_word, dgroup);
        }
        auto leave = [this](CpuRegs* regs) {
            seen.push_back({ports->all.size(), regs->IF});
            rt_isr_unwind(regs);
        };
        spies.at(m->quit.seg, m->quit.off, leave, qxtest::SpyReturn::Far, 0, "prg_quit_to_dos");
        quit_spy = 0;
        if (const KbdStage* s = m->stage) {
            spies.at(s->chain_next.seg, s->chain_next.off, leave, qxtest::SpyReturn::Far, 0, "prg_chain_next");
            chain_spy = 1;
            spies.at(
                s->vfx_play.seg, s->vfx_play.off,
                [this](CpuRegs* regs) {
                    seen.push_back({ports->all.size(), regs->IF});
                },
                qxtest::SpyReturn::Far, 0, "vfx_play");
            vfx_spy = 2;
        }
        call(m->seg, m->install_off);
        ports->all.clear();
    }

    uint16_t input() const { return get16(m->input); }
    void set_input(uint16_t v) { set16(m->input, v); }
    uint8_t scan() const { return get8(m->last_scan); }

    std::vector<qxtest::SpyCall> calls_of(int spy) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c);
        }
        return out;
    }
    // Writes of 20h to port 20h.
    int eoi_count() const {
        int n = 0;
        for (const auto& a : ports->all) n += a.is_out && a.port == 0x20 && a.value == 0x20;
        return n;
    }
};

}  // namespace kbdtest
