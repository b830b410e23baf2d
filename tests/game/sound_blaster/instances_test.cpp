// Every copy of the card module and the SB-MIDI module: registered under its
// name at its address with its flag, and each program's records at the
// places and poll sites that program's build has.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "core/programs.h"
#include "tests/game/sound_blaster/sb_fixture.h"

namespace sbtest {
namespace {

// Column order of the offsets below.
enum Prog { MENU, PROLOG, SEL, STG1, STG2, STG3, STG4, STG5, EPILOG, kProgs };

struct Family {
    const char* name;
    bool sb_midi;  // in the SB-MIDI module's segment
    bool isr;
    uint16_t off[kProgs];  // 0 = no copy (sbd_midi_init is at 0000h everywhere)
};

const Family kFamilies[] = {
    {"sbc_dsp_read", false, false, {0x0008, 0x0002, 0x0006, 0x000C, 0x000A, 0x000C, 0x000C, 0x0002, 0x0006}},
    {"sbc_dsp_write", false, false, {0x002F, 0x0029, 0x002D, 0x0033, 0x0031, 0x0033, 0x0033, 0x0029, 0x002D}},
    {"sbc_dsp_write_wait", false, false, {0x0075, 0x006F, 0x0073, 0x0079, 0x0077, 0x0079, 0x0079, 0x006F, 0x0073}},
    {"sbc_set_vector", false, false, {0x0094, 0x008E, 0x0092, 0x0098, 0x0096, 0x0098, 0x0098, 0x008E, 0x0092}},
    {"sbc_get_vector", false, false, {0x00A9, 0x00A3, 0x00A7, 0x00AD, 0x00AB, 0x00AD, 0x00AD, 0x00A3, 0x00A7}},
    {"sbc_detect_irq", false, false, {0x00EA, 0x00E4, 0x00E8, 0x00EE, 0x00EC, 0x00EE, 0x00EE, 0x00E4, 0x00E8}},
    {"sbc_irq3_isr", false, true, {0x01B1, 0x01AB, 0x01AF, 0x01B5, 0x01B3, 0x01B5, 0x01B5, 0x01AB, 0x01AF}},
    {"sbc_irq2_isr", false, true, {0x01CF, 0x01C9, 0x01CD, 0x01D3, 0x01D1, 0x01D3, 0x01D3, 0x01C9, 0x01CD}},
    {"sbc_irq5_isr", false, true, {0x01DC, 0x01D6, 0x01DA, 0x01E0, 0x01DE, 0x01E0, 0x01E0, 0x01D6, 0x01DA}},
    {"sbc_irq7_isr", false, true, {0x01E9, 0x01E3, 0x01E7, 0x01ED, 0x01EB, 0x01ED, 0x01ED, 0x01E3, 0x01E7}},
    {"sbc_probe_card", false, false, {0x01F6, 0x01F0, 0x01F4, 0x01FA, 0x01F8, 0x01FA, 0x01FA, 0x01F0, 0x01F4}},
    {"sbc_fm_status_check", false, false, {0x0290, 0x028A, 0x028E, 0x0294, 0x0292, 0x0294, 0x0294, 0x028A, 0x028E}},
    {"sbc_calibrate_delay", false, false, {0x02B1, 0x02AB, 0x02AF, 0x02B5, 0x02B3, 0x02B5, 0x02B5, 0x02AB, 0x02AF}},
    {"sbc_fm_write", false, false, {0x032E, 0x0328, 0x032C, 0x0332, 0x0330, 0x0332, 0x0332, 0x0328, 0x032C}},
    {"sbc_set_pit_divisor", false, false, {0x0357, 0x0351, 0x0355, 0x035B, 0x0359, 0x035B, 0x035B, 0x0351, 0x0355}},
    {"sbc_tick_isr", false, true, {0x0364, 0x035E, 0x0362, 0x0368, 0x0366, 0x0368, 0x0368, 0x035E, 0x0362}},
    {"sbc_reset_dsp", false, false, {0x036E, 0x0368, 0x036C, 0x0372, 0x0370, 0x0372, 0x0372, 0x0368, 0x036C}},
    {"sbc_midi_call_fn0", false, false, {0x046C, 0x0466, 0x039C, 0x03A2, 0x03A0, 0x03A2, 0x03A2, 0x0398, 0x046A}},
    {"sbc_midi_write", false, false, {0x0482, 0x047C, 0x03B2, 0x03B8, 0x03B6, 0x03B8, 0x03B8, 0x03AE, 0x0480}},
    {"ctv_init", false, false, {0x039E, 0x0398, 0x03F3, 0x03F9, 0x03F7, 0x03F9, 0x03F9, 0x03EF, 0x039C}},
    {"ctv_speaker", false, false, {0x0432, 0x042C, 0x042D, 0x0433, 0x0431, 0x0433, 0x0433, 0x0429, 0x0430}},
    {"ctv_set_status_addr", false, false, {0, 0, 0x043D, 0x0443, 0x0441, 0x0443, 0x0443, 0x0439, 0}},
    {"ctv_stop", false, false, {0, 0x0413, 0x0451, 0x0457, 0x0455, 0x0457, 0x0457, 0x044D, 0x0417}},
    {"ctv_terminate", false, false, {0x03DA, 0x03D4, 0x045A, 0x0460, 0x045E, 0x0460, 0x0460, 0x0456, 0x03D8}},
    {"ctv_call_fn7", false, false, {0x0442, 0x043C, 0x0463, 0x0469, 0x0467, 0x0469, 0x0469, 0x045F, 0x0440}},
    {"ctv_play", false, false, {0x03F7, 0x03F1, 0x0480, 0x0486, 0x0484, 0x0486, 0x0486, 0x047C, 0x03F5}},
    {"ctv_break_loop", false, false, {0x0422, 0x041C, 0x04A6, 0x04AC, 0x04AA, 0x04AC, 0x04AC, 0x04A2, 0x0420}},
    {"ctv_set_disk_buffer", false, false, {0x0455, 0x044F, 0, 0, 0, 0, 0, 0, 0x0453}},
    {"sbd_midi_send_byte", true, false, {0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F}},
    {"sbd_midi_send_byte2", true, false, {0x0041, 0x0041, 0, 0x0041, 0x0041, 0x0041, 0x0041, 0x0041, 0x0041}},
    {"sbd_driver_init", true, false, {0x216E, 0x216E, 0x214E, 0x216E, 0x216E, 0x216E, 0x216E, 0x216E, 0x216E}},
    {"sbd_dsp_get_version", true, false, {0x21AE, 0x21AE, 0x218E, 0x21AE, 0x21AE, 0x21AE, 0x21AE, 0x21AE, 0x21AE}},
    {"sbd_dsp_write", true, false, {0x21C5, 0x21C5, 0x21A5, 0x21C5, 0x21C5, 0x21C5, 0x21C5, 0x21C5, 0x21C5}},
    {"sbd_dsp_read", true, false, {0x21E7, 0x21E7, 0x21C7, 0x21E7, 0x21E7, 0x21E7, 0x21E7, 0x21E7, 0x21E7}},
    {"sbd_driver_entry", true, false, {0x2424, 0x2424, 0x2404, 0x2424, 0x2424, 0x2424, 0x2424, 0x2424, 0x2424}},
};

struct Program {
    const char* name;
    uint16_t card_seg, dgroup, vars, driver_seg, sbd_seg, sbd_vars;
    SbDriverForm form;
};

const Program kProgramsTable[kProgs] = {
    {"menu", 0x0A6C, 0x0F76, 0x064C, 0x0AB8, 0x034D, 0x0078, SbDriverForm::Disk},
    {"prolog", 0x0C96, 0x11B0, 0x0E8E, 0x0CE2, 0x0672, 0x0078, SbDriverForm::Disk},
    {"sel", 0x0C20, 0x1044, 0x0680, 0x0C6C, 0x0481, 0x0058, SbDriverForm::Memory},
    {"stg1", 0x13E7, 0x19B7, 0x06E4, 0x1433, 0x0D73, 0x0078, SbDriverForm::Memory},
    {"stg2", 0x14F1, 0x1ACB, 0x06F6, 0x153D, 0x0E6C, 0x0078, SbDriverForm::Memory},
    {"stg3", 0x1422, 0x19F6, 0x06F6, 0x146E, 0x0DAE, 0x0078, SbDriverForm::Memory},
    {"stg4", 0x13EE, 0x19B9, 0x079A, 0x143A, 0x0D7A, 0x0078, SbDriverForm::Memory},
    {"stg5", 0x1221, 0x16E6, 0x076E, 0x126D, 0x0BE6, 0x0078, SbDriverForm::Memory},
    {"epilog", 0x0B4C, 0x103E, 0x139C, 0x0B98, 0x0462, 0x0078, SbDriverForm::Disk},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

TEST(SbInstances, EveryCopyIsRegisteredUnderItsName) {
    size_t total = 0;
    for (int p = 0; p < kProgs; ++p) {
        const Program& prog = kProgramsTable[p];
        size_t copies = 0;
        auto check = [&](const char* family, uint16_t seg, uint16_t off, bool isr) {
            char name[40];
            std::snprintf(name, sizeof name, "f_%s_%04X_%04X", prog.name, seg, off);
            const RegRow* row = find_row(prog.name, seg, off);
            ASSERT_NE(row, nullptr) << family << " " << name;
            EXPECT_STREQ(row->name, name);
            EXPECT_EQ(row->flags, isr ? FAR_ISR : 0u) << name;
            ++copies;
        };
        check("sbd_midi_init", prog.sbd_seg, 0x0000, false);
        for (const Family& f : kFamilies) {
            if (f.off[p] == 0) continue;
            check(f.name, f.sb_midi ? prog.sbd_seg : prog.card_seg, f.off[p], f.isr);
        }
        EXPECT_EQ(copies, (p == MENU || p == SEL) ? 34u : 35u) << prog.name;
        total += copies;
    }
    EXPECT_EQ(total, 313u);
}

TEST(SbInstances, RecordsHoldEachProgramsPlaces) {
    for (int p = 0; p < kProgs; ++p) {
        const Program& prog = kProgramsTable[p];
        SCOPED_TRACE(prog.name);
        const SbcModule& m = *modules_of(prog.name).sbc;
        const SbdModule& d = *modules_of(prog.name).sbd;
        EXPECT_EQ(m.seg, prog.card_seg);
        EXPECT_EQ(m.dgroup, prog.dgroup);
        EXPECT_EQ(m.vars, prog.vars);
        EXPECT_EQ(m.driver_seg, prog.driver_seg);
        EXPECT_EQ(m.form, prog.form);
        EXPECT_EQ(m.sbd_seg, prog.sbd_seg);
        EXPECT_EQ(m.sbd_entry, kFamilies[std::size(kFamilies) - 1].off[p]);
        const uint16_t entries[] = {m.dsp_read,        m.dsp_write,
                                    m.dsp_write_wait,  m.set_vector,
                                    m.get_vector,      m.detect_irq,
                                    m.irq3_isr,        m.irq2_isr,
                                    m.irq5_isr,        m.irq7_isr,
                                    m.probe_card,      m.fm_status_check,
                                    m.calibrate_delay, m.fm_write,
                                    m.set_pit_divisor, m.tick_isr,
                                    m.reset_dsp,       m.midi_call_fn0,
                                    m.midi_write,      m.ctv_init,
                                    m.ctv_speaker,     m.ctv_set_status_addr,
                                    m.ctv_stop,        m.ctv_terminate,
                                    m.ctv_call_fn7,    m.ctv_play,
                                    m.ctv_break_loop,  m.ctv_set_disk_buffer};
        for (size_t i = 0; i < std::size(entries); ++i) EXPECT_EQ(entries[i], kFamilies[i].off[p]) << kFamilies[i].name;
        EXPECT_EQ(d.seg, prog.sbd_seg);
        EXPECT_EQ(d.vars, prog.sbd_vars);
        EXPECT_EQ(d.dgroup, prog.dgroup);
        EXPECT_EQ(d.card_vars, prog.vars);
        EXPECT_EQ(d.card_seg, prog.card_seg);
        EXPECT_EQ(d.midi_write, m.midi_write);
        EXPECT_EQ(d.driver_entry, m.sbd_entry);
        EXPECT_EQ(d.has_send_byte2, p != SEL);
    }
}

// Poll sites and return offsets as the tables give them.
TEST(SbInstances, PollSitesAndReturnOffsets) {
    struct Dsp {
        const SbcModule* m;
        uint32_t read, write, write_wait, reset_delay, reset_tries;
    };
    for (const Dsp& c : {Dsp{&kSbcEpilog, 0xB4DF, 0xB508, 0xB54A, 0xB840, 0xB853},
                         Dsp{&kSbcMenu, 0xA6E1, 0xA70A, 0xA74C, 0xAA42, 0xAA55},
                         Dsp{&kSbcProlog, 0xC97B, 0xC9A4, 0xC9E6, 0xCCDC, 0xCCEF},
                         Dsp{&kSbcSel, 0xC21F, 0xC248, 0xC28A, 0xC580, 0xC593},
                         Dsp{&kSbcStg1, 0x13E95, 0x13EBE, 0x13F00, 0x141F6, 0x14209}}) {
        EXPECT_EQ(c.m->loop_dsp_read, c.read);
        EXPECT_EQ(c.m->loop_dsp_write, c.write);
        EXPECT_EQ(c.m->loop_dsp_write_wait, c.write_wait);
        EXPECT_EQ(c.m->loop_reset_delay, c.reset_delay);
        EXPECT_EQ(c.m->loop_reset_tries, c.reset_tries);
    }
    struct Irq {
        const SbcModule* m;
        uint32_t wait, j2, j5, j7;
    };
    for (const Irq& c :
         {Irq{&kSbcEpilog, 0xB62F, 0xB698, 0xB6A5, 0xB6B2}, Irq{&kSbcMenu, 0xA831, 0xA89A, 0xA8A7, 0xA8B4},
          Irq{&kSbcProlog, 0xCACB, 0xCB34, 0xCB41, 0xCB4E}, Irq{&kSbcSel, 0xC36F, 0xC3D8, 0xC3E5, 0xC3F2},
          Irq{&kSbcStg1, 0x13FE5, 0x1404E, 0x1405B, 0x14068}, Irq{&kSbcStg2, 0x15083, 0x150EC, 0x150F9, 0x15106}}) {
        EXPECT_EQ(c.m->loop_detect_irq, c.wait);
        EXPECT_EQ(c.m->loop_irq2_jump, c.j2);
        EXPECT_EQ(c.m->loop_irq5_jump, c.j5);
        EXPECT_EQ(c.m->loop_irq7_jump, c.j7);
    }
    EXPECT_EQ(kSbcStg2.loop_dsp_write_wait, 0x14F9Eu);
    EXPECT_EQ(kSbcStg2.loop_calibrate[0], 0x14F10u + 0x02E7);
    EXPECT_EQ(kSbcStg2.loop_calibrate[1], 0x14F10u + 0x02EB);
    EXPECT_EQ(kSbcStg2.loop_calibrate[2], 0x14F10u + 0x02F1);
    EXPECT_EQ(kSbcStg1.loop_fm_index, 0x141B7u);
    EXPECT_EQ(kSbcStg1.loop_fm_data, 0x13E70u + 0x0355);
    EXPECT_EQ(kSbcStg1.loop_fm_status, 0x13E70u + 0x02AC);
    EXPECT_EQ(kSbcEpilog.loop_fm_index, 0xB4C0u + 0x0341);
    EXPECT_EQ(kSbcEpilog.loop_fm_data, 0xB4C0u + 0x034F);
    for (const SbdModule* d :
         {&kSbdMenu, &kSbdProlog, &kSbdStg1, &kSbdStg2, &kSbdStg3, &kSbdStg4, &kSbdStg5, &kSbdEpilog}) {
        EXPECT_EQ(d->ret_init, 0x2441);
        EXPECT_EQ(d->ret_handler, 0x2458);
        EXPECT_EQ(d->ret_version, 0x2188);
        EXPECT_EQ(d->ret_write, 0x21BB);
        EXPECT_EQ(d->ret_read1, 0x21BE);
        EXPECT_EQ(d->ret_read2, 0x21C3);
        EXPECT_EQ(d->loop_write, code_addr(d->seg, 0x21D4));
        EXPECT_EQ(d->loop_read, code_addr(d->seg, 0x21F4));
    }
    EXPECT_EQ(kSbdSel.ret_init, 0x2421);
    EXPECT_EQ(kSbdSel.ret_handler, 0x2438);
    EXPECT_EQ(kSbdSel.ret_version, 0x2168);
    EXPECT_EQ(kSbdSel.ret_write, 0x219B);
    EXPECT_EQ(kSbdSel.ret_read1, 0x219E);
    EXPECT_EQ(kSbdSel.ret_read2, 0x21A3);
    EXPECT_EQ(kSbdSel.loop_write, code_addr(0x0481, 0x21B4));
    EXPECT_EQ(kSbdSel.loop_read, code_addr(0x0481, 0x21D4));
}

// Each copy runs on its own program's record: the DSP read's poll site and
// the reset's call of it, through the dispatcher.
class SbCopies : public SbTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SbCopies, ResetCallsItsOwnReadAndPollsAtItsOwnSites) {
    start(GetParam());
    qxtest::Spies spies;
    replace_entry(m->seg, m->dsp_read, spies.routine(m->seg, m->dsp_read, {}, qxtest::SpyReturn::Near));
    qxtest::ScriptedPoll poll;
    rt_poll_countdown = rt_poll_interval = 1;  // every backward branch polls
    call(m->seg, m->reset_dsp);
    ASSERT_EQ(spies.calls.size(), 32u);
    EXPECT_EQ(spies.calls[0].ret_off, static_cast<uint16_t>(m->reset_dsp + 0x1D));
    ASSERT_FALSE(poll.loop_ids.empty());
    EXPECT_EQ(poll.loop_ids.front(), m->loop_reset_delay);
    EXPECT_EQ(poll.loop_ids.back(), m->loop_reset_tries);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SbCopies, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace sbtest
