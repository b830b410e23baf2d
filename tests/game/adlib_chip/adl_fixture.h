// A program with its AdLib driver's chip layer registered, its C runtime
// bound to the native shims (inp reads the emulated ports), and a stand-in
// for the chip write of the music driver, which does what that routine does
// on the ports: the register byte to adl_port, six status reads, the value
// byte to adl_port + 1, 35 status reads. The voice layer's mode switch is a
// spy. The driver's slot tables hold the chip's operator layout, its far
// block sits at a paragraph of the test's own, and adl_port is 388h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/field.h"
#include "game/adlib_chip/adlib_chip.h"
#include "host/ports.h"
#include "tests/game/timer/program_fixture.h"
#include "tests/support/devices.h"

namespace adltest {

inline constexpr const char* kPrograms[] = {"menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"};

inline const AdlibLayout& layout_of(const std::string& p) {
    static const AdlibLayout* const kAll[] = {&kAdlibMenu, &kAdlibProlog, &kAdlibSel,  &kAdlibStg1,  &kAdlibStg2,
                                              &kAdlibStg3, &kAdlibStg4,   &kAdlibStg5, &kAdlibEpilog};
    for (const AdlibLayout* l : kAll) {
        if (p == l->program) return *l;
    }
    ADD_FAILURE() << "no program " << p;
    return kAdlibStg1;
}

// The chip's operator layout in the driver's slot order: slots 0-2 and 6-8
// and 12-14 are modulators, the three after each group their carriers.
inline constexpr uint8_t kRegOffset[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                           0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
inline constexpr uint8_t kIsCarrier[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
inline constexpr uint8_t kVoiceMel[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
inline constexpr uint8_t kVoicePerc[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 10, 8, 6, 7, 9};

inline constexpr uint16_t kFarPara = 0x2800;  // load-relative far block
inline constexpr uint16_t kPort = 0x388;

using Write = qxtest::AudioLog::OplWrite;

class AdlTest : public qxtest::ProgramTest {
protected:
    const AdlibLayout* l = &kAdlibStg1;
    qxtest::Spies spies;
    qxtest::AudioLog* audio = nullptr;
    int opl_spy = -1, set_mode_spy = -1;
    // Runs at the start of each chip write (register and value words).
    std::function<void(uint16_t, uint16_t)> on_write;
    // The FM status reads counted before each chip write.
    std::vector<int> reads_at_write;

    void TearDown() override {
        delete audio;
        audio = nullptr;
        ProgramTest::TearDown();
    }

    // Loads the program with the stand-ins in place and the tables filled.
    void start(const std::string& name = "stg1") {
        load(name.c_str());
        l = &layout_of(name);
        delete audio;
        audio = new qxtest::AudioLog;
        opl_spy = 0;
        spies.at(
            l->opl_write_reg.seg, l->opl_write_reg.off, [this](CpuRegs* regs) { opl_stand_in(regs); },
            qxtest::SpyReturn::Far, 0, "opl_write_reg");
        set_mode_spy = 1;
        spies.at(l->seg, l->at(ADL_SET_MODE), {}, qxtest::SpyReturn::Far, 0, "adl_set_mode");
        for (uint16_t s = 0; s < 18; ++s) {
            wr8(dgroup, l->adl_slot_reg_offset[s].off, kRegOffset[s]);
            wr8(dgroup, l->adl_slot_is_carrier[s].off, kIsCarrier[s]);
            wr8(dgroup, l->adl_slot_voice_mel[s].off, kVoiceMel[s]);
            wr8(dgroup, l->adl_slot_voice_perc[s].off, kVoicePerc[s]);
        }
        wr16(dgroup, l->adl_far_seg.off, abs_seg(kFarPara));
        wr16(dgroup, l->adl_port.off, kPort);
    }

    // What the music driver's chip write does on the ports.
    void opl_stand_in(CpuRegs* regs) {
        const uint16_t reg = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 4));
        const uint16_t value = rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6));
        if (audio) reads_at_write.push_back(audio->status_reads);
        if (on_write) on_write(reg, value);
        regs->DX = DataRef(regs->DS).get(l->adl_port);
        port_out8(regs->DX, lo(reg));
        uint8_t status = 0;
        for (int i = 0; i < 6; ++i) status = port_in8(regs->DX);
        port_out8(static_cast<uint16_t>(regs->DX + 1), lo(value));
        for (int i = 0; i < 35; ++i) status = port_in8(regs->DX);
        regs->AX = static_cast<uint16_t>((value & 0xFF00) | status);
    }

    // --- data of the driver -------------------------------------------------
    DataRef data() const { return DataRef(dgroup); }
    uint8_t get(Field<DataGroup, uint8_t> f) const { return data().get(f); }
    uint16_t get(Field<DataGroup, uint16_t> f) const { return data().get(f); }
    void set(Field<DataGroup, uint8_t> f, uint8_t v) { data().set(f, v); }
    void set(Field<DataGroup, uint16_t> f, uint16_t v) { data().set(f, v); }
    uint8_t param(uint16_t slot, uint16_t p) const { return get(adl_slot_param(*l, slot, p)); }
    void set_param(uint16_t slot, uint16_t p, uint8_t v) { set(adl_slot_param(*l, slot, p), v); }
    // A slot's whole record, bytes 0..13 in order.
    void set_record(uint16_t slot, const std::vector<uint8_t>& bytes) {
        for (uint16_t i = 0; i < bytes.size(); ++i) set_param(slot, i, bytes[i]);
    }
    uint16_t bend(uint16_t voice) const {
        return rd16(abs_seg(kFarPara), static_cast<uint16_t>(l->adl_voice_bend + 2 * voice));
    }

    // --- calls ----------------------------------------------------------------
    // Runs the program's copy of the routine at stage-one offset `entry` with
    // the argument words, and checks what every routine keeps: SI, DI, BP,
    // DS, SS, and SP back after the return address (the caller then removes
    // the arguments).
    void run(uint16_t entry, std::initializer_list<uint16_t> args = {}) {
        argc_ = static_cast<int>(args.size());
        r.SI = 0x5151;
        r.DI = 0xD1D1;
        r.BP = 0xB0B0;
        const CpuRegs before = r;
        push_args(args);
        call(l->seg, l->at(entry));
        EXPECT_EQ(r.SI, before.SI);
        EXPECT_EQ(r.DI, before.DI);
        EXPECT_EQ(r.BP, before.BP);
        EXPECT_EQ(r.DS, before.DS);
        EXPECT_EQ(r.SS, before.SS);
        EXPECT_EQ(r.SP, before.SP);
    }
    // The argument word i as the routine left it (valid right after run()).
    uint16_t arg_after(int i) const { return rd16(r.SS, static_cast<uint16_t>(r.SP - 2 * argc_ + 2 * i)); }

    // The spy calls of one spy, in order.
    std::vector<qxtest::SpyCall> calls_of(int spy) const {
        std::vector<qxtest::SpyCall> out;
        for (const auto& c : spies.calls) {
            if (c.spy == spy) out.push_back(c);
        }
        return out;
    }
    std::vector<qxtest::SpyCall> opl_calls() const { return calls_of(opl_spy); }

    // The chip writes since the last clear.
    const std::vector<Write>& writes() const { return audio->opl; }
    void clear() {
        audio->opl.clear();
        audio->status_reads = 0;
        reads_at_write.clear();
        spies.calls.clear();
        ports->all.clear();
    }

private:
    int argc_ = 0;
};

}  // namespace adltest
