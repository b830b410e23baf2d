// Every copy of the keyboard and timer families: registered under its name
// at its address with the interrupt-handler flag where it is a handler, and
// bound to its own program's instance record, whose places are the ones of
// the program's tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "dos/crt_binding.h"
#include "tests/game/timer/tmr_fixture.h"

namespace tmrtest {
namespace {

using qxtest::PortAccess;
using V = MusicTimerVars;

struct Copy {
    const char* program;
    const char* family;
    uint16_t seg, off;
};

std::string name_of(const Copy& c) {
    char text[40];
    std::snprintf(text, sizeof text, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return text;
}
std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

const Copy kCopies[] = {
    {"menu", "kbd_install", 0x02EA, 0x000A},
    {"menu", "kbd_restore", 0x02EA, 0x0114},
    {"menu", "kbd_isr", 0x02EA, 0x013D},
    {"menu", "tmr_install", 0x0269, 0x0000},
    {"menu", "tmr_restore", 0x0269, 0x003C},
    {"menu", "spk_tone", 0x0269, 0x006A},
    {"menu", "spk_off", 0x0269, 0x010E},
    {"menu", "tmr_isr", 0x0269, 0x012D},
    {"menu", "tmr_wait_ticks", 0x0269, 0x01AA},
    {"menu", "mtmr_program_pit", 0x072A, 0x0019},
    {"menu", "mtmr_restore_flags", 0x072A, 0x0028},
    {"menu", "mtmr_set_rate", 0x072A, 0x0038},
    {"menu", "mtmr_install", 0x072A, 0x005C},
    {"menu", "mtmr_remove", 0x072A, 0x00A4},
    {"menu", "mtmr_set_callback", 0x072A, 0x00B9},
    {"menu", "mtmr_isr", 0x072A, 0x00C8},
    {"prolog", "kbd_install", 0x053F, 0x0006},
    {"prolog", "kbd_restore", 0x053F, 0x0110},
    {"prolog", "kbd_isr", 0x053F, 0x0139},
    {"prolog", "tmr_install", 0x040A, 0x0006},
    {"prolog", "tmr_restore", 0x040A, 0x0042},
    {"prolog", "spk_tone", 0x040A, 0x0070},
    {"prolog", "spk_off", 0x040A, 0x012B},
    {"prolog", "tmr_isr_pad_poll", 0x040A, 0x014A},
    {"prolog", "tmr_wait_ticks", 0x040A, 0x04BB},
    {"prolog", "mtmr_program_pit", 0x099B, 0x0017},
    {"prolog", "mtmr_restore_flags", 0x099B, 0x0026},
    {"prolog", "mtmr_set_rate", 0x099B, 0x0036},
    {"prolog", "mtmr_install", 0x099B, 0x005A},
    {"prolog", "mtmr_remove", 0x099B, 0x00A2},
    {"prolog", "mtmr_set_callback", 0x099B, 0x00B7},
    {"prolog", "mtmr_isr", 0x099B, 0x00C6},
    {"sel", "kbd_install", 0x00FB, 0x0008},
    {"sel", "kbd_restore", 0x00FB, 0x0112},
    {"sel", "kbd_isr", 0x00FB, 0x013B},
    {"sel", "kbd_scancode_to_char", 0x00FB, 0x064C},
    {"sel", "kbd_read_line", 0x00FB, 0x077E},
    {"sel", "tmr_install", 0x018A, 0x0000},
    {"sel", "tmr_restore", 0x018A, 0x003C},
    {"sel", "spk_tone", 0x018A, 0x006A},
    {"sel", "spk_off", 0x018A, 0x0125},
    {"sel", "tmr_isr_pad_poll", 0x018A, 0x0144},
    {"sel", "tmr_wait_ticks", 0x018A, 0x04B5},
    {"sel", "mtmr_program_pit", 0x0832, 0x001B},
    {"sel", "mtmr_restore_flags", 0x0832, 0x002A},
    {"sel", "mtmr_set_rate", 0x0832, 0x003A},
    {"sel", "mtmr_install", 0x0832, 0x005E},
    {"sel", "mtmr_remove", 0x0832, 0x00A6},
    {"sel", "mtmr_set_callback", 0x0832, 0x00BB},
    {"sel", "mtmr_isr", 0x0832, 0x00CA},
    {"stg1", "kbd_install", 0x0988, 0x000A},
    {"stg1", "kbd_restore", 0x0988, 0x0114},
    {"stg1", "kbd_isr", 0x0988, 0x013D},
    {"stg1", "tmr_install", 0x0B19, 0x0008},
    {"stg1", "tmr_restore", 0x0B19, 0x0044},
    {"stg1", "spk_tone", 0x0B19, 0x0072},
    {"stg1", "spk_off", 0x0B19, 0x012D},
    {"stg1", "tmr_isr", 0x0B19, 0x014C},
    {"stg1", "tmr_wait_ticks", 0x0B19, 0x01D2},
    {"stg1", "mtmr_program_pit", 0x109C, 0x0017},
    {"stg1", "mtmr_restore_flags", 0x109C, 0x0026},
    {"stg1", "mtmr_set_rate", 0x109C, 0x0036},
    {"stg1", "mtmr_install", 0x109C, 0x005A},
    {"stg1", "mtmr_remove", 0x109C, 0x00A2},
    {"stg1", "mtmr_set_callback", 0x109C, 0x00B7},
    {"stg1", "mtmr_isr", 0x109C, 0x00C6},
    {"stg2", "kbd_install", 0x0A7D, 0x0008},
    {"stg2", "kbd_restore", 0x0A7D, 0x0112},
    {"stg2", "kbd_isr", 0x0A7D, 0x013B},
    {"stg2", "tmr_install", 0x0C12, 0x000E},
    {"stg2", "tmr_restore", 0x0C12, 0x004A},
    {"stg2", "spk_tone", 0x0C12, 0x0078},
    {"stg2", "spk_off", 0x0C12, 0x0133},
    {"stg2", "tmr_isr", 0x0C12, 0x0152},
    {"stg2", "tmr_wait_ticks", 0x0C12, 0x01D8},
    {"stg2", "mtmr_program_pit", 0x10C3, 0x0017},
    {"stg2", "mtmr_restore_flags", 0x10C3, 0x0026},
    {"stg2", "mtmr_set_rate", 0x10C3, 0x0036},
    {"stg2", "mtmr_install", 0x10C3, 0x005A},
    {"stg2", "mtmr_remove", 0x10C3, 0x00A2},
    {"stg2", "mtmr_set_callback", 0x10C3, 0x00B7},
    {"stg2", "mtmr_isr", 0x10C3, 0x00C6},
    {"stg3", "kbd_install", 0x09BF, 0x0004},
    {"stg3", "kbd_restore", 0x09BF, 0x010E},
    {"stg3", "kbd_isr", 0x09BF, 0x0137},
    {"stg3", "tmr_install", 0x0B54, 0x000A},
    {"stg3", "tmr_restore", 0x0B54, 0x0046},
    {"stg3", "spk_tone", 0x0B54, 0x0074},
    {"stg3", "spk_off", 0x0B54, 0x012F},
    {"stg3", "tmr_isr", 0x0B54, 0x014E},
    {"stg3", "tmr_wait_ticks", 0x0B54, 0x01D4},
    {"stg3", "mtmr_program_pit", 0x1005, 0x0017},
    {"stg3", "mtmr_restore_flags", 0x1005, 0x0026},
    {"stg3", "mtmr_set_rate", 0x1005, 0x0036},
    {"stg3", "mtmr_install", 0x1005, 0x005A},
    {"stg3", "mtmr_remove", 0x1005, 0x00A2},
    {"stg3", "mtmr_set_callback", 0x1005, 0x00B7},
    {"stg3", "mtmr_isr", 0x1005, 0x00C6},
    {"stg4", "kbd_install", 0x0986, 0x000E},
    {"stg4", "kbd_restore", 0x0986, 0x0118},
    {"stg4", "kbd_isr", 0x0986, 0x0141},
    {"stg4", "tmr_install", 0x0B1C, 0x0004},
    {"stg4", "tmr_restore", 0x0B1C, 0x0040},
    {"stg4", "spk_tone", 0x0B1C, 0x006E},
    {"stg4", "spk_off", 0x0B1C, 0x0129},
    {"stg4", "tmr_isr", 0x0B1C, 0x0148},
    {"stg4", "tmr_wait_ticks", 0x0B1C, 0x01CE},
    {"stg4", "mtmr_program_pit", 0x0FD1, 0x0017},
    {"stg4", "mtmr_restore_flags", 0x0FD1, 0x0026},
    {"stg4", "mtmr_set_rate", 0x0FD1, 0x0036},
    {"stg4", "mtmr_install", 0x0FD1, 0x005A},
    {"stg4", "mtmr_remove", 0x0FD1, 0x00A2},
    {"stg4", "mtmr_set_callback", 0x0FD1, 0x00B7},
    {"stg4", "mtmr_isr", 0x0FD1, 0x00C6},
    {"stg5", "kbd_install", 0x08E9, 0x000C},
    {"stg5", "kbd_restore", 0x08E9, 0x0116},
    {"stg5", "kbd_isr", 0x08E9, 0x013F},
    {"stg5", "tmr_install", 0x0A1E, 0x0000},
    {"stg5", "tmr_restore", 0x0A1E, 0x003C},
    {"stg5", "spk_tone", 0x0A1E, 0x006A},
    {"stg5", "spk_off", 0x0A1E, 0x0125},
    {"stg5", "tmr_isr", 0x0A1E, 0x0144},
    {"stg5", "tmr_wait_ticks", 0x0A1E, 0x01CA},
    {"stg5", "mtmr_program_pit", 0x0E3D, 0x0017},
    {"stg5", "mtmr_restore_flags", 0x0E3D, 0x0026},
    {"stg5", "mtmr_set_rate", 0x0E3D, 0x0036},
    {"stg5", "mtmr_install", 0x0E3D, 0x005A},
    {"stg5", "mtmr_remove", 0x0E3D, 0x00A2},
    {"stg5", "mtmr_set_callback", 0x0E3D, 0x00B7},
    {"stg5", "mtmr_isr", 0x0E3D, 0x00C6},
    {"epilog", "kbd_install", 0x03F9, 0x0002},
    {"epilog", "kbd_restore", 0x03F9, 0x011C},
    {"epilog", "kbd_isr", 0x03F9, 0x0145},
    {"epilog", "tmr_install", 0x0337, 0x000A},
    {"epilog", "tmr_restore", 0x0337, 0x0046},
    {"epilog", "spk_tone", 0x0337, 0x0074},
    {"epilog", "spk_off", 0x0337, 0x0130},
    {"epilog", "tmr_isr", 0x0337, 0x014F},
    {"epilog", "tmr_wait_ticks", 0x0337, 0x019C},
    {"epilog", "mtmr_program_pit", 0x0846, 0x001D},
    {"epilog", "mtmr_restore_flags", 0x0846, 0x002C},
    {"epilog", "mtmr_set_rate", 0x0846, 0x003C},
    {"epilog", "mtmr_install", 0x0846, 0x0060},
    {"epilog", "mtmr_remove", 0x0846, 0x00A8},
    {"epilog", "mtmr_set_callback", 0x0846, 0x00BD},
    {"epilog", "mtmr_isr", 0x0846, 0x00CC},
};

bool is_handler(const std::string& family) {
    return family == "kbd_isr" || family == "tmr_isr" || family == "tmr_isr_pad_poll" || family == "mtmr_isr";
}

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public TmrTest, public ::testing::WithParamInterface<Copy> {};

// Each copy does its work on its own program's places: the probe checks an
// effect that only the right instance record gives.
TEST_P(Copies, RegisteredAndBoundToItsInstance) {
    const Copy& c = GetParam();
    const std::string f = c.family;
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name_of(c));
    EXPECT_EQ(row->flags, is_handler(f) ? FAR_ISR : 0u);

    start(c.program);
    const FarPtr self{c.off, abs_seg(c.seg)};
    if (f == "kbd_install") {
        set_vector(9, FarPtr{1, 2});
        call(c.seg, c.off);
        EXPECT_EQ(vector(9), (FarPtr{k->isr_off, abs_seg(k->seg)}));
        EXPECT_EQ(getp(k->old_vector), (FarPtr{1, 2}));
    } else if (f == "kbd_restore") {
        setp(k->old_vector, FarPtr{3, 4});
        call(c.seg, c.off);
        EXPECT_EQ(vector(9), (FarPtr{3, 4}));
    } else if (f == "kbd_isr") {
        EXPECT_EQ(vector(9), self) << "installed by its program's kbd_install";
        key(0x4B);
        EXPECT_EQ(get8(k->last_scan), 0x4B);
        EXPECT_EQ(get16(k->input) & INPUT_LEFT, INPUT_LEFT);
    } else if (f == "kbd_scancode_to_char") {
        wr8(dgroup, 0x0044, 'q');
        push_args({0x10});
        call(c.seg, c.off);
        EXPECT_EQ(r.AX, 'q');
    } else if (f == "kbd_read_line") {
        qxtest::Spies draw;
        draw.at(0x0382, 0x0A6A);
        set16(k->input, INPUT_KEY_DOWN);
        set8(k->last_scan, 0x1C);
        push_args({0, 0, 0, 0x3000, 4});
        qxtest::ScriptedPoll poll;
        poll.at(1, [this](CpuRegs*, uint32_t) { key(0x1C); });
        call(c.seg, c.off);
        EXPECT_EQ(r.AX, 1);
        EXPECT_EQ(poll.loop_ids.front(), code_addr(0x00FB, 0x077E));
    } else if (f == "tmr_install") {
        set_vector(8, FarPtr{5, 6});
        call(c.seg, c.off);
        EXPECT_EQ(vector(8), (FarPtr{t->isr_off, abs_seg(t->seg)}));
        EXPECT_EQ(getp(t->old_vector), (FarPtr{5, 6}));
    } else if (f == "tmr_restore") {
        setp(t->old_vector, FarPtr{7, 8});
        call(c.seg, c.off);
        EXPECT_EQ(vector(8), (FarPtr{7, 8}));
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}}));
    } else if (f == "tmr_isr" || f == "tmr_isr_pad_poll") {
        EXPECT_EQ(vector(8), self) << "installed by its program's tmr_install";
        set_ticks(41);
        const uint32_t bios = bios_ticks();
        deliver(&r, 0);
        EXPECT_EQ(ticks(), 42u);
        EXPECT_EQ(bios_ticks(), bios + 1);
    } else if (f == "tmr_wait_ticks") {
        qxtest::ScriptedPoll poll;
        rt_poll_interval = rt_poll_countdown = 1;
        poll.at(1, [](CpuRegs* regs, uint32_t) { deliver(regs, 0); });
        push_args({58});
        call(c.seg, c.off);
        EXPECT_EQ(r.AX, 0);
        EXPECT_EQ(ticks(), 1u);
        EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>{t->wait_low});
    } else if (f == "spk_tone") {
        push_args({1000});
        call(c.seg, c.off);
        EXPECT_EQ(ports->all,
                  (std::vector<PortAccess>{{1, 0x43, 0xB6}, {1, 0x42, 0xA9}, {1, 0x42, 0x04}, {1, 0x61, 0x4F}}));
    } else if (f == "spk_off") {
        call(c.seg, c.off);
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x61, 0x4C}}));
    } else if (f == "mtmr_program_pit") {
        r.AX = 4975;
        call(c.seg, c.off);
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{1, 0x43, 0x36}, {1, 0x40, 0x6F}, {1, 0x40, 0x13}}));
        EXPECT_EQ(r.AX, 4975);
    } else if (f == "mtmr_restore_flags") {
        push_args({0});
        call(c.seg, c.off);
        EXPECT_EQ(r.IF, 0);
    } else if (f == "mtmr_set_rate") {
        push_args({4975});
        call(c.seg, c.off);
        EXPECT_EQ(vars().get(V::divisor), 4975);
        EXPECT_EQ(g_io.pit_reload[0].load(), 4975);
    } else if (f == "mtmr_install") {
        call(c.seg, c.off);
        EXPECT_EQ(vector(8), (FarPtr{mt->isr, abs_seg(mt->seg)}));
        EXPECT_EQ(vars().get(V::data_seg), dgroup);
        EXPECT_EQ(vars().get(V::old_vector), (FarPtr{t->isr_off, abs_seg(t->seg)}));
    } else if (f == "mtmr_remove") {
        vars().set(V::old_vector, FarPtr{9, 10});
        call(c.seg, c.off);
        EXPECT_EQ(vector(8), (FarPtr{9, 10}));
    } else if (f == "mtmr_set_callback") {
        push_args({77});
        call(c.seg, c.off);
        EXPECT_EQ(vars().get(V::countdown), 77);
    } else if (f == "mtmr_isr") {
        call(mt->seg, mt->install);
        EXPECT_EQ(vector(8), self);
        vars().set(V::countdown, 5);
        const uint32_t bios = bios_ticks();
        deliver(&r, 0);
        EXPECT_EQ(ticks(), 1u) << "passed on to its program's game timer handler";
        EXPECT_EQ(bios_ticks(), bios + 1);
        EXPECT_EQ(vars().get(V::countdown), 4);
    } else {
        ADD_FAILURE() << "no probe for " << f;
    }
    EXPECT_EQ(rt_isr_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllCopies, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param).substr(2); });

// Every row of the families' modules in the nine lists is in the table.
TEST(CopiesPerProgram, NoRowBeyondTheTable) {
    std::set<std::string> want;
    std::set<std::pair<std::string, uint16_t>> segs;
    for (const Copy& c : kCopies) {
        want.insert(name_of(c));
        segs.insert({c.program, c.seg});
    }
    EXPECT_EQ(want.size(), 146u);
    std::set<std::string> have;
    for (const ProgramRows& p : kProgramRows) {
        for (size_t i = 0; i < p.count; ++i) {
            if (segs.count({p.program, p.rows[i].seg})) have.insert(p.rows[i].name);
        }
    }
    EXPECT_EQ(have, want);
}

// --- the places of the instance records --------------------------------------------

// The C runtime offsets of each record against the program's runtime table.
TEST(InstanceRecords, RuntimeOffsetsMatchTheRuntimeTables) {
    for (const char* p : kPrograms) {
        const ProgramModule& pm = qxtest::program_module(p);
        const Modules& m = modules_of(p);
        auto offset_of = [&](const char* name) -> uint16_t {
            for (const CrtBinding* b = pm.crt; b->name; ++b) {
                if (std::string(b->name) == name) return b->off;
            }
            return 0xFFFF;
        };
        for (const CrtEntries* c : {&m.tmr->crt, &m.kbd->crt}) {
            EXPECT_EQ(c->seg, pm.crt_seg) << p;
            EXPECT_EQ(c->inp, offset_of("inp")) << p;
            EXPECT_EQ(c->outp, offset_of("outp")) << p;
            EXPECT_EQ(c->disable, offset_of("_disable")) << p;
            EXPECT_EQ(c->enable, offset_of("_enable")) << p;
            EXPECT_EQ(c->dos_getvect, offset_of("_dos_getvect")) << p;
            EXPECT_EQ(c->dos_setvect, offset_of("_dos_setvect")) << p;
            EXPECT_EQ(c->chain_intr, offset_of("_chain_intr")) << p;
            EXPECT_EQ(c->ldiv, offset_of("_aFldiv")) << p;
            EXPECT_EQ(c->lrem, offset_of("_aFlrem")) << p;
        }
        EXPECT_EQ(m.tmr->dgroup, pm.dgroup) << p;
        EXPECT_EQ(m.kbd->dgroup, pm.dgroup) << p;
    }
}

struct MtmrPlaces {
    const char* program;
    uint16_t step_high, countdown, busy, stack_top;
    FarAddr seq_tick;
    uint32_t tick_loop;
    uint16_t ret_chain, ret_tick;
};

TEST(InstanceRecords, MusicTimerPlaces) {
    const MtmrPlaces kPlaces[] = {
        {"menu", 0x0006, 0x0016, 0x0018, 0x064A, {0x00F2, 0x0F5B}, 0x072A0 + 0x0139, 0x00E8, 0x0121},
        {"prolog", 0x0004, 0x0014, 0x0016, 0x0E8C, {0x0293, 0x0F62}, 0x099B0 + 0x0137, 0x00E6, 0x011F},
        {"epilog", 0x000A, 0x001A, 0x001C, 0x139A, {0x01B2, 0x102D}, 0x08460 + 0x013D, 0x00EC, 0x0125},
        {"sel", 0x0008, 0x0018, 0x001A, 0x0598, {0x01DE, 0x0FC8}, 0x08320 + 0x013B, 0x00EA, 0x0123},
        {"stg1", 0x0004, 0x0014, 0x0016, 0x06E2, {0x0209, 0x0FC2}, 0x109C0 + 0x0137, 0x00E6, 0x011F},
        {"stg2", 0x0004, 0x0014, 0x0016, 0x060E, {0x0245, 0x0FC8}, 0x10C30 + 0x0137, 0x00E6, 0x011F},
        {"stg3", 0x0004, 0x0014, 0x0016, 0x060E, {0x0232, 0x0FC4}, 0x10050 + 0x0137, 0x00E6, 0x011F},
        {"stg4", 0x0004, 0x0014, 0x0016, 0x06B2, {0x0202, 0x0FD0}, 0x0FD10 + 0x0137, 0x00E6, 0x011F},
        {"stg5", 0x0004, 0x0014, 0x0016, 0x0686, {0x01E5, 0x0FD0}, 0x0E3D0 + 0x0137, 0x00E6, 0x011F},
    };
    for (const MtmrPlaces& p : kPlaces) {
        const MtmrModule& m = *modules_of(p.program).mtmr;
        EXPECT_EQ(m.vars + V::step_high.off, p.step_high) << p.program;
        EXPECT_EQ(m.vars + V::countdown.off, p.countdown) << p.program;
        EXPECT_EQ(m.vars + V::busy.off, p.busy) << p.program;
        EXPECT_EQ(m.stack_top, p.stack_top) << p.program;
        EXPECT_EQ(m.seq_tick.seg, p.seq_tick.seg) << p.program;
        EXPECT_EQ(m.seq_tick.off, p.seq_tick.off) << p.program;
        EXPECT_EQ(m.tick_loop, p.tick_loop) << p.program;
        EXPECT_EQ(m.ret_chain, p.ret_chain) << p.program;
        EXPECT_EQ(m.ret_tick, p.ret_tick) << p.program;
    }
}

struct TmrPlaces {
    const char* program;
    uint16_t ticks;
    uint16_t old_word, old_off;
    uint16_t input_word, input_off;
    uint32_t wait_high, wait_low;
    uint16_t ret_chain;
};

TEST(InstanceRecords, GameTimerPlaces) {
    const TmrPlaces kPlaces[] = {
        {"menu", 0x00BA, 0x0C42, 0x23E6, 0x0C48, 0x1040, 0x02690 + 0x01AA, 0x02690 + 0x01AA, 0x012D},
        {"prolog", 0x08FC, 0x13BC, 0x26E2, 0x13C8, 0x1336, 0x040A0 + 0x04BB, 0x040A0 + 0x04BB, 0x014A},
        {"epilog", 0x0D2C, 0x1866, 0x2460, 0x186C, 0x10AC, 0x03370 + 0x019C, 0x03370 + 0x019C, 0x014F},
        {"sel", 0x006E, 0x0A86, 0x245A, 0x0A92, 0x10AE, 0x1DC5, 0x1DD3, 0x04A5},
        {"stg1", 0x0118, 0x0E28, 0x3C2E, 0x0E30, 0x268E, 0xB3D2, 0xB3E0, 0x01C2},
        {"stg2", 0x012A, 0x0E7E, 0x3CCA, 0x0E86, 0x2714, 0xC368, 0xC376, 0x01C8},
        {"stg3", 0x012A, 0x0E66, 0x3C5C, 0x0E6E, 0x26A6, 0xB784, 0xB792, 0x01C4},
        {"stg4", 0x0118, 0x0EEA, 0x3BD8, 0x0EF2, 0x2622, 0xB3FE, 0xB40C, 0x01BE},
        {"stg5", 0x010A, 0x0D20, 0x2B82, 0x0D28, 0x15E2, 0xA41A, 0xA428, 0x01BA},
    };
    for (const TmrPlaces& p : kPlaces) {
        const TmrModule& m = *modules_of(p.program).tmr;
        EXPECT_EQ(m.ticks.off, p.ticks) << p.program;
        EXPECT_EQ(m.old_vector.seg_word.off, p.old_word) << p.program;
        EXPECT_EQ(m.old_vector.off, p.old_off) << p.program;
        EXPECT_EQ(m.wait_input.seg_word.off, p.input_word) << p.program;
        EXPECT_EQ(m.wait_input.off, p.input_off) << p.program;
        EXPECT_EQ(m.wait_high, p.wait_high) << p.program;
        EXPECT_EQ(m.wait_low, p.wait_low) << p.program;
        EXPECT_EQ(m.ret_chain, p.ret_chain) << p.program;
        EXPECT_EQ(m.wait_clears_key, std::string(p.program) != "menu") << p.program;
    }
}

struct SpkPlaces {
    const char* program;
    uint16_t lock_word, lock_off, last_freq;
    uint16_t ret_first, ret_last;  // spk_tone's call of spk_off, spk_off's outp
};

TEST(InstanceRecords, SpeakerPlaces) {
    const SpkPlaces kPlaces[] = {
        {"sel", 0x0A88, 0x0082, 0x0072, 0x009A, 0x013B},  {"stg1", 0x0E2A, 0x0070, 0x011C, 0x00A2, 0x0143},
        {"stg2", 0x0E80, 0x0070, 0x012E, 0x00A8, 0x0149}, {"stg3", 0x0E68, 0x0070, 0x012E, 0x00A4, 0x0145},
        {"stg4", 0x0EEC, 0x0070, 0x011C, 0x009E, 0x013F}, {"stg5", 0x0D22, 0x0070, 0x010E, 0x009A, 0x013B},
    };
    for (const SpkPlaces& p : kPlaces) {
        const SpkData& s = modules_of(p.program).tmr->spk;
        EXPECT_TRUE(s.stores_freq) << p.program;
        EXPECT_EQ(s.freq_lock.seg_word.off, p.lock_word) << p.program;
        EXPECT_EQ(s.freq_lock.off, p.lock_off) << p.program;
        EXPECT_EQ(s.last_freq.off, p.last_freq) << p.program;
        EXPECT_EQ(s.ret_tone[0], p.ret_first) << p.program;
        EXPECT_EQ(s.ret_off, p.ret_last) << p.program;
    }
    for (const char* p : {"menu", "prolog", "epilog"}) EXPECT_FALSE(modules_of(p).tmr->spk.stores_freq) << p;
}

}  // namespace
}  // namespace tmrtest
