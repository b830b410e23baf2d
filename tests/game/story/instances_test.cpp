// Every story routine's row: registered under its name at its address, and
// bound to its own instance, which shows in what it first does.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include "core/programs.h"
#include "dos/crt_shims.h"
#include "tests/game/story/story_fixture.h"

namespace storytest {
namespace {

enum class Kind { kMain, kDead, kDissolve };

struct Copy {
    const char* program;
    uint16_t seg, off;
    Kind kind;
    FarAddr first;  // main: its first call
    uint16_t ret;
};

std::string name_of(const Copy& c) {
    char t[40];
    std::snprintf(t, sizeof t, "f_%s_%04X_%04X", c.program, c.seg, c.off);
    return t;
}
std::ostream& operator<<(std::ostream& os, const Copy& c) { return os << name_of(c); }

const Copy kCopies[] = {
    {"prolog", 0x0000, 0x0000, Kind::kMain, {0x0000, 0x2658}, 0x002F},
    {"prolog", 0x0000, 0x0140, Kind::kMain, {0x045E, 0x00BC}, 0x018F},
    {"prolog", 0x0000, 0x19BA, Kind::kMain, {0x0000, 0x184C}, 0x19F5},
    {"prolog", 0x0000, 0x1C23, Kind::kMain, {0x0000, 0x184C}, 0x1C47},
    {"prolog", 0x0001, 0x0F3B, Kind::kDead, {}, 0},
    {"prolog", 0x00FF, 0x005C, Kind::kDead, {}, 0},
    {"epilog", 0x0000, 0x0000, Kind::kMain, {0x0000, 0x17C4}, 0x002F},
    {"epilog", 0x0000, 0x00D5, Kind::kMain, {0x0000, 0x1621}, 0x010E},
    {"epilog", 0x0000, 0x1834, Kind::kDissolve, {}, 0},
};

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    for (size_t i = 0; rows && i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

class Copies : public StoryTest, public ::testing::WithParamInterface<Copy> {};

TEST_P(Copies, RegisteredAndBoundToItsInstance) {
    const Copy& c = GetParam();
    const RegRow* row = find_row(c.program, c.seg, c.off);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->name), name_of(c));
    EXPECT_EQ(row->flags, 0u);

    switch (c.kind) {
        case Kind::kMain: {
            spy(c.first, [](CpuRegs*) { crt_exit(99); });
            load_program(c.program);
            const uint16_t args = 0x0300;
            poke8(r.DS, args, 'k');
            poke8(r.DS, args + 1, 0);
            const uint16_t argv[6] = {args, r.DS, args, r.DS, 0, 0};
            for (uint16_t i = 0; i < 6; ++i) poke16(r.DS, static_cast<uint16_t>(0x0200 + 2 * i), argv[i]);
            const Outcome o = run(c.seg, c.off, {2, 0x0200, r.DS});
            ASSERT_EQ(o.status, 99);
            ASSERT_EQ(spies.calls.size(), 1u);
            EXPECT_EQ(spies.calls[0].ret_off, c.ret);
            EXPECT_EQ(spies.calls[0].caller_cs, seg_rel(c.seg));
            break;
        }
        case Kind::kDead: {
            load_program(c.program);
            std::jmp_buf trap;
            rt_trap = &trap;
            ::testing::internal::CaptureStderr();
            int status = 0;
            if ((status = setjmp(trap)) == 0) call(c.seg, c.off);
            const std::string report = ::testing::internal::GetCapturedStderr();
            rt_trap = nullptr;
            rt_shadow_reset();
            EXPECT_EQ(status, FAULT_JUMP);
            EXPECT_NE(report.find(name_of(c)), std::string::npos) << report;
            break;
        }
        case Kind::kDissolve: {
            // Through the ending's words: a 4x1 picture at step 2 (after the
            // call's decrement) fills bytes 0 and 2 of the canvas.
            load_program(c.program);
            const story::DissolveCopy& k = story::kDissolveEpilog;
            via_far(k.picture);
            via_far(k.canvas);
            poke16(far_block(), k.picture.off, 4);
            poke16(far_block(), k.picture.off + 2, 1);
            poke16(far_block(), k.picture.off + 7, 0x0000);
            poke16(far_block(), k.picture.off + 9, 0x3000);
            poke16(far_block(), k.canvas.off + 7, 0x0000);
            poke16(far_block(), k.canvas.off + 9, 0x3100);
            poke_bytes(0x3000, 0, {1, 2, 3, 4});
            poke16(r.DS, k.phase, 3);
            ASSERT_TRUE(run(c.seg, c.off, {0}).returned);
            EXPECT_EQ(peek_bytes(0x3100, 0, 4), (std::vector<uint8_t>{1, 0, 3, 0}));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, Copies, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace storytest
