// One of the nine programs on the emulated machine as it runs: its
// registration table, its C runtime bound to the native shims, the BIOS
// vectors and handlers of a program start, the port chips at power-on and
// DS at the program's data group. Interrupts are delivered by the host's
// own delivery through the vectors; every port access is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/program_files.h"
#include "game/keyboard/input.h"
#include "host/poll.h"
#include "host/vga.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/programs.h"

namespace qxtest {

class ProgramTest : public MachineTest {
protected:
    std::string program = "stg1";
    uint16_t dgroup = 0;  // absolute
    PortLog* ports = nullptr;

    void TearDown() override {
        delete ports;
        ports = nullptr;
        g_vga.retrace_hook = nullptr;
        rt_poll_fn = nullptr;
        reset_ports();
    }

    // Loads the program: rows, runtime, BIOS vectors; DS = ES = DGROUP.
    void load(const char* name) {
        program = name;
        reset_ports();
        far_reset();
        const ProgramModule& m = program_module(name);
        program_rows(name)->register_fn();
        for (const CrtBinding* row = m.crt; row->name; ++row) {
            far_register(m.crt_seg, row->off, crt_shim_lookup(row->name), row->name);
        }
        platform_install();
        rt_poll_fn = nullptr;
        g_vga.retrace_hook = nullptr;
        dgroup = static_cast<uint16_t>(g_load_seg + m.dgroup);
        r.DS = r.ES = dgroup;
        delete ports;
        ports = new PortLog;
    }

    uint16_t abs_seg(uint16_t rel) const { return static_cast<uint16_t>(g_load_seg + rel); }

    // A far variable: its data-group word names segment `para` (absolute).
    template <class T>
    void place(FarVarOf<T> v, uint16_t para) {
        wr16(dgroup, v.seg_word.off, para);
    }
    template <class T>
    uint16_t seg_of(FarVarOf<T> v) const {
        return rd16(dgroup, v.seg_word.off);
    }
    uint8_t get8(FarVarOf<uint8_t> v) const { return rd8(seg_of(v), v.off); }
    void set8(FarVarOf<uint8_t> v, uint8_t x) { wr8(seg_of(v), v.off, x); }
    uint16_t get16(FarVarOf<uint16_t> v) const { return rd16(seg_of(v), v.off); }
    void set16(FarVarOf<uint16_t> v, uint16_t x) { wr16(seg_of(v), v.off, x); }
    FarPtr getp(FarVarOf<FarPtr> v) const {
        return FarPtr{rd16(seg_of(v), v.off), rd16(seg_of(v), static_cast<uint16_t>(v.off + 2))};
    }
    void setp(FarVarOf<FarPtr> v, FarPtr p) {
        wr16(seg_of(v), v.off, p.off);
        wr16(seg_of(v), static_cast<uint16_t>(v.off + 2), p.seg);
    }

    FarPtr vector(int n) const {
        return FarPtr{rd16(0, static_cast<uint16_t>(4 * n)), rd16(0, static_cast<uint16_t>(4 * n + 2))};
    }
    void set_vector(int n, FarPtr p) {
        wr16(0, static_cast<uint16_t>(4 * n), p.off);
        wr16(0, static_cast<uint16_t>(4 * n + 2), p.seg);
    }

    // Puts fn in place of the routine registered at load-relative seg:off
    // (the first registration of an address otherwise stays).
    static void replace_entry(uint16_t rel_seg, uint16_t off, Routine fn) {
        const auto key = static_cast<int32_t>(lin(rel_seg, off));
        for (FarEntry& e : g_far) {
            if (e.key == key) {
                e.routine = fn;
                return;
            }
        }
        ADD_FAILURE() << "nothing registered at " << rel_seg << ":" << off;
    }

    // The host's IRQ1: the byte into the keyboard latch, then the delivery
    // through vector 09h.
    void key(uint8_t scan) {
        g_io.kbd_data = scan;
        deliver(&r, 1);
    }
};

}  // namespace qxtest
