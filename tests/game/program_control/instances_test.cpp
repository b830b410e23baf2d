// Every program's copies of the program-control routines: each registered
// under its name at its address, and bound to its own instance record, which
// shows in the address and return offset of the first call it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/programs.h"
#include "dos/crt_shims.h"
#include "tests/game/program_control/pc_fixture.h"

namespace pctest {
namespace {

struct Copy {
    const char* program;
    uint16_t seg, off;
    const char* family;
    FarAddr first;  // the first call the copy makes ({0xFFFF, 0}: none)
    uint16_t ret;
};

std::string name_of(const Copy& c) {
    char t[40];
    std::snprintf(t, sizeof t, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return t;
}
std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c) << " " << c.family; }

constexpr FarAddr kNone{0xFFFF, 0};

const Copy kCopies[] = {
    {"menu", 0x0000, 0x05AD, "prg_quit_to_dos", {0x0000, 0x0B15}, 0x05AD},
    {"menu", 0x0000, 0x05F8, "prg_init", {0x0593, 0x0008}, 0x0606},

    {"prolog", 0x0000, 0x184C, "prg_free_buffers", {0x09B0, 0x1728}, 0x1877},
    {"prolog", 0x0000, 0x18BB, "prg_chain_next", {0x0293, 0x00D4}, 0x18C9},
    {"prolog", 0x0000, 0x1943, "prg_quit_to_dos", {0x045E, 0x00A8}, 0x1955},
    {"prolog", 0x0000, 0x197E, "prg_init", {0x05A3, 0x000A}, 0x198C},
    {"prolog", 0x0000, 0x2658, "prg_load_state", {0x09B0, 0x079C}, 0x2676},

    {"sel", 0x0000, 0x0000, "prg_init", {0x0382, 0x0004}, 0x000E},
    {"sel", 0x0000, 0x0102, "prg_chain_next", {0x01DE, 0x0115}, 0x0113},
    {"sel", 0x0000, 0x0277, "prg_quit_to_dos", {0x0000, 0x00EE}, 0x0289},
    {"sel", 0x06C5, 0x0008, "prg_main", {0x06C5, 0x1150}, 0x0008},
    {"sel", 0x06C5, 0x098D, "sel_run_select", {0x0000, 0x07B0}, 0x098D},
    {"sel", 0x06C5, 0x105D, "sel_route_c", {0x0000, 0x0318}, 0x1088},
    {"sel", 0x06C5, 0x1150, "prg_load_state", {0x0919, 0x07A0}, 0x116E},
    {"sel", 0x06C5, 0x11C0, "prg_write_state", {0x0919, 0x07A0}, 0x11DE},
    {"sel", 0x06C5, 0x1230, "prg_check_data_files", kNone, 0},

    {"epilog", 0x0000, 0x1621, "prg_free_buffers", {0x085B, 0x1AFC}, 0x164F},
    {"epilog", 0x0000, 0x16BD, "prg_chain_next", {0x01B2, 0x012F}, 0x16CB},
    {"epilog", 0x0000, 0x174D, "prg_quit_to_dos", {0x0359, 0x00AB}, 0x175F},
    {"epilog", 0x0000, 0x1788, "prg_init", {0x06A8, 0x0008}, 0x1796},
    {"epilog", 0x0000, 0x17C4, "prg_load_state", {0x085B, 0x07A2}, 0x17E2},

    {"stg1", 0x0000, 0x1EEF, "prg_load_state", {0x10B1, 0x079C}, 0x1F0D},
    {"stg1", 0x0000, 0x1F5F, "prg_save_state", {0x10B1, 0x079C}, 0x203D},
    {"stg1", 0x0383, 0x0008, "prg_init", {0x0B78, 0x000A}, 0x0008},
    {"stg1", 0x0383, 0x033D, "prg_chain_next", {0x0209, 0x010F}, 0x033D},
    {"stg1", 0x0383, 0x041F, "prg_quit_to_dos", {0x0383, 0x0329}, 0x041F},

    {"stg2", 0x0000, 0x1F59, "prg_load_state", {0x11AA, 0x079C}, 0x1F77},
    {"stg2", 0x0000, 0x2089, "prg_save_state", {0x11AA, 0x079C}, 0x2167},
    {"stg2", 0x0000, 0x21B9, "prg_check_data_files", kNone, 0},
    {"stg2", 0x03BF, 0x000E, "prg_init", {0x0C5B, 0x0006}, 0x000E},
    {"stg2", 0x03BF, 0x039C, "prg_chain_next", {0x0245, 0x0115}, 0x039C},
    {"stg2", 0x03BF, 0x047E, "prg_quit_to_dos", {0x03BF, 0x0388}, 0x047E},

    {"stg3", 0x0000, 0x1D88, "prg_load_state", {0x10EC, 0x079C}, 0x1DA6},
    {"stg3", 0x0000, 0x1EB8, "prg_save_state", {0x10EC, 0x079C}, 0x1F96},
    {"stg3", 0x0000, 0x2084, "prg_check_data_files", kNone, 0},
    {"stg3", 0x03AC, 0x000A, "prg_init", {0x0BB3, 0x000C}, 0x000A},
    {"stg3", 0x03AC, 0x03DC, "prg_chain_next", {0x0232, 0x0111}, 0x03DC},
    {"stg3", 0x03AC, 0x04BE, "prg_quit_to_dos", {0x03AC, 0x03C8}, 0x04BE},

    {"stg4", 0x0000, 0x1B2E, "prg_load_state", {0x10B8, 0x079C}, 0x1B4C},
    {"stg4", 0x0000, 0x1C5E, "prg_save_state", {0x10B8, 0x079C}, 0x1D3C},
    {"stg4", 0x037D, 0x0006, "prg_init", {0x0B7B, 0x0006}, 0x0006},
    {"stg4", 0x037D, 0x055F, "prg_chain_next", {0x0202, 0x011D}, 0x055F},
    {"stg4", 0x037D, 0x0641, "prg_quit_to_dos", {0x037D, 0x054B}, 0x0641},

    {"stg5", 0x0000, 0x195D, "prg_load_state", {0x0F24, 0x079C}, 0x197B},
    {"stg5", 0x0000, 0x1A8D, "prg_save_state", {0x0F24, 0x079C}, 0x1B6B},
    {"stg5", 0x0360, 0x0006, "prg_init", {0x0A7D, 0x0002}, 0x0006},
    {"stg5", 0x0360, 0x03C7, "prg_chain_next", {0x01E5, 0x011D}, 0x03C7},
    {"stg5", 0x0360, 0x04A2, "prg_quit_to_dos", {0x0360, 0x03B3}, 0x04A2},
};
static_assert(sizeof kCopies / sizeof kCopies[0] == 48);

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public PcTest, public ::testing::WithParamInterface<Copy> {};

TEST_P(Copies, RegisteredAndBoundToItsInstance) {
    const Copy& c = GetParam();
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->name), name_of(c));
    EXPECT_EQ(row->flags, 0u);

    // The first call ends the run: what the copy calls first, and from where.
    if (c.first.seg != kNone.seg) spy(c.first, [](CpuRegs*) { crt_exit(99); });
    load_program(c.program);
    // Every word of the data group holds a paragraph of free memory, so that
    // every far variable lies out of harm's way.
    for (uint32_t off = 0; off < 0x2000; off += 2) poke16(r.DS, static_cast<uint16_t>(off), 0x3900);
    // main's argument list: "SEL k a".
    put_ds_str(0x0310, "k");
    put_ds_str(0x0320, "a");
    const uint16_t argv[6] = {0x0310, r.DS, 0x0310, r.DS, 0x0320, r.DS};
    for (uint16_t i = 0; i < 6; ++i) poke16(r.DS, static_cast<uint16_t>(0x0200 + 2 * i), argv[i]);

    const Outcome o = run(c.seg, c.off, {3, 0x0200, r.DS});
    if (c.first.seg == kNone.seg) {
        EXPECT_TRUE(o.returned) << "without values the test opens nothing";
        EXPECT_TRUE(spies.calls.empty());
        return;
    }
    ASSERT_EQ(o.status, 99);
    ASSERT_EQ(spies.calls.size(), 1u);
    EXPECT_EQ(spies.calls[0].ret_off, c.ret);
    EXPECT_EQ(spies.calls[0].caller_cs, seg_rel(c.seg));
}

INSTANTIATE_TEST_SUITE_P(All, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace pctest
