// A stage program's main: the launch guard, the MIDI and voice start-up by
// device and interface, the flags of what the start-up loads, the continues
// of stage 1, and the order of its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/program_control/state_record.h"
#include "tests/game/stage_loop/stage_fixture.h"

namespace stgtest {
namespace {

using namespace stg;

struct MainCase {
    const char* program;
    const MainCopy* k;
    uint16_t flag_count;   // bytes main writes (22 or 27)
    std::vector<int> set;  // the flags that end as 1
};
std::ostream& operator<<(std::ostream& os, const MainCase& c) { return os << c.program; }

const MainCase kMains[] = {
    {"stg1", &kMainStg1, 22, {0, 1, 2, 3, 5, 11, 12, 13, 14, 21}},
    {"stg2", &kMainStg2, 22, {0, 1, 2, 3, 6, 11, 12, 13, 14, 21}},
    {"stg3", &kMainStg3, 22, {0, 1, 2, 3, 7, 11, 12, 13, 14, 21}},
    {"stg4", &kMainStg4, 22, {0, 1, 2, 3, 8, 11, 12, 13, 14, 21}},
    {"stg5", &kMainStg5, 27, {0, 2, 3, 9}},
};

constexpr uint16_t kArgSeg = 0x3000;

class Main : public StageLoopTest, public ::testing::WithParamInterface<MainCase> {
protected:
    uint8_t device = 2, interface = 0, continues = 7;
    std::function<void(CpuRegs*)> on_init, on_setup;

    const MainCopy& k() const { return *GetParam().k; }

    void SetUp() override {
        StageLoopTest::SetUp();
        const MainCopy& m = k();
        // The state record that the load brings.
        spy(m.load_state, [this](CpuRegs* regs) {
            const uint16_t s = k().record.segment(regs);
            wr8(s, k().record.off + StateRecord::device.off, device);
            wr8(s, k().record.off + StateRecord::interface.off, interface);
            wr8(s, k().record.off + StateRecord::continues.off, continues);
        });
        for (FarAddr c : {m.mpu_init, m.sbd_midi_init, m.vfx_init, m.frame_loop}) spy(c);
        spy(m.init, [this](CpuRegs* regs) {
            if (on_init) on_init(regs);
        });
        spy(m.setup, [this](CpuRegs* regs) {
            if (on_setup) on_setup(regs);
        });
        load_program(GetParam().program);
        via_world(m.record);
        via_world(m.flags);
    }

    // argv: the program's name, then the given arguments, then a null pointer.
    Outcome run_with(const std::vector<std::string>& args) {
        std::vector<std::string> all{"C:\\QVX\\STG.EXE"};
        all.insert(all.end(), args.begin(), args.end());
        uint16_t text = 0x100;
        for (size_t i = 0; i < all.size(); ++i) {
            poke16(kArgSeg, static_cast<uint16_t>(4 * i), text);
            poke16(kArgSeg, static_cast<uint16_t>(4 * i + 2), kArgSeg);
            for (size_t c = 0; c <= all[i].size(); ++c) {
                poke8(kArgSeg, text++, c < all[i].size() ? static_cast<uint8_t>(all[i][c]) : 0);
            }
        }
        poke16(kArgSeg, static_cast<uint16_t>(4 * all.size()), 0);
        poke16(kArgSeg, static_cast<uint16_t>(4 * all.size() + 2), 0);
        return run(k().seg, k().entry, {static_cast<uint16_t>(all.size()), 0x0000, kArgSeg});
    }
    std::vector<std::string> called() const {
        std::vector<std::string> out;
        const MainCopy& m = k();
        for (const auto& c : spies.calls) {
            const FarAddr at{c.seg, c.off};
            const auto is = [&](FarAddr x) { return x.seg == at.seg && x.off == at.off; };
            out.push_back(is(m.load_state)      ? "load"
                          : is(m.mpu_init)      ? "mpu"
                          : is(m.sbd_midi_init) ? "sbd"
                          : is(m.vfx_init)      ? "vfx"
                          : is(m.init)          ? "init"
                          : is(m.setup)         ? "setup"
                          : is(m.frame_loop)    ? "loop"
                                                : "?");
        }
        return out;
    }
};

TEST_P(Main, AFirstArgumentBeginningWithSmallKStartsTheStage) {
    for (const char* arg : {"k", "kx"}) {
        spies.calls.clear();
        const Outcome o = run_with({arg});
        EXPECT_TRUE(o.returned) << arg;
        EXPECT_EQ(called(), (std::vector<std::string>{"load", "init", "setup", "loop"})) << arg;
    }
}

TEST_P(Main, AnyOtherFirstArgumentEndsWithStatusZeroBeforeAnyCall) {
    const std::vector<std::vector<std::string>> lists = {{"K"}, {""}, {}, {"xk"}};
    for (const auto& args : lists) {
        spies.calls.clear();
        const Outcome o = run_with(args);
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(spies.calls.empty()) << (args.empty() ? "(none)" : args[0]);
    }
}

TEST_P(Main, MidiAndVoiceStartUpFollowDeviceAndInterface) {
    struct Row {
        uint8_t device, interface;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {4, 1, {"load", "sbd", "init", "setup", "loop"}},
        {3, 1, {"load", "sbd", "init", "setup", "loop"}},
        {4, 0, {"load", "mpu", "init", "setup", "loop"}},
        {3, 0, {"load", "mpu", "init", "setup", "loop"}},
        {4, 2, {"load", "mpu", "vfx", "init", "setup", "loop"}},
        {3, 2, {"load", "mpu", "vfx", "init", "setup", "loop"}},
        {1, 1, {"load", "init", "setup", "loop"}},
        {2, 1, {"load", "init", "setup", "loop"}},
        {1, 2, {"load", "vfx", "init", "setup", "loop"}},
        {2, 2, {"load", "vfx", "init", "setup", "loop"}},
        {0, 0, {"load", "init", "setup", "loop"}},
        {5, 1, {"load", "init", "setup", "loop"}},
    };
    for (const Row& row : rows) {
        device = row.device;
        interface = row.interface;
        spies.calls.clear();
        run_with({"k"});
        EXPECT_EQ(called(), row.calls) << int(row.device) << "/" << int(row.interface);
    }
}

TEST_P(Main, ExactlyTheStagesSongsAreMarkedInADirtyArray) {
    const MainCopy& m = k();
    const uint16_t flags = m.flags.off;
    for (uint16_t i = 0; i < 32; ++i) poke8(world(), static_cast<uint16_t>(flags + i), 0xEE);
    run_with({"k"});
    for (uint16_t i = 0; i < GetParam().flag_count; ++i) {
        const bool set = std::find(GetParam().set.begin(), GetParam().set.end(), i) != GetParam().set.end();
        EXPECT_EQ(peek8(world(), static_cast<uint16_t>(flags + i)), set ? 1 : 0) << "flag " << i;
    }
    EXPECT_EQ(peek8(world(), static_cast<uint16_t>(flags + GetParam().flag_count)), 0xEE) << "the byte after";
}

TEST_P(Main, OnlyStageOneGivesThreeContinuesAfterTheStartUp) {
    int at_init = -1, at_setup = -1;
    const auto continues_now = [this] {
        return peek8(world(), static_cast<uint16_t>(k().record.off + StateRecord::continues.off));
    };
    on_init = [&](CpuRegs*) { at_init = continues_now(); };
    on_setup = [&](CpuRegs*) { at_setup = continues_now(); };
    run_with({"k"});
    EXPECT_EQ(at_init, 7);
    EXPECT_EQ(at_setup, std::string(GetParam().program) == "stg1" ? 3 : 7);
}

INSTANTIATE_TEST_SUITE_P(Stages, Main, ::testing::ValuesIn(kMains));

// The stage-5 main's calls carry their recorded return offsets; _fmemset is
// spied here to see its arguments.
TEST_F(StageLoopTest, StageFiveMainCallsWithItsReturnOffsets) {
    const MainCopy& m = kMainStg5;
    for (FarAddr c : {m.sbd_midi_init, m.vfx_init, m.fmemset, m.init, m.setup, m.frame_loop}) spy(c);
    spy(m.load_state, [](CpuRegs* regs) {
        const uint16_t s = kMainStg5.record.segment(regs);
        wr8(s, kMainStg5.record.off, 4);
        wr8(s, kMainStg5.record.off + 1, 1);
    });
    load_program("stg5");
    via_world(m.record);
    via_world(m.flags);
    poke16(kArgSeg, 4, 0x100);
    poke16(kArgSeg, 6, kArgSeg);
    poke8(kArgSeg, 0x100, 'k');
    poke8(kArgSeg, 0x101, 0);
    run(0x0000, 0x01E1, {2, 0x0000, kArgSeg});
    EXPECT_EQ(trail(), (std::vector<std::string>{"0000:195D@0210", "0BE6:0000@024E", "0F24:21BA@0283", "0360:0006@02AF",
                                                 "0000:1357@02B4", "0000:02BF@02B9"}));
    const auto fill = calls_to(m.fmemset);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].args[0], 0x1840);
    EXPECT_EQ(fill[0].args[1], world());
    EXPECT_EQ(fill[0].args[2], 0);
    EXPECT_EQ(fill[0].args[3], 27);
}

}  // namespace
}  // namespace stgtest
