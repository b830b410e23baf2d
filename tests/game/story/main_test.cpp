// The story programs' main: the launch guard, the MIDI and voice start-up by
// device and interface, the intro's routes and the ending's clean-up after
// an early return, as traces of callee and return offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/program_control/state_record.h"
#include "tests/game/story/story_fixture.h"
#include "tests/support/param_print.h"

namespace storytest {
namespace {

using qxtest::PrintTo;

using namespace story;

constexpr uint16_t kArgSeg = 0x3000;
constexpr uint16_t kHandle = 7;

class StoryMain : public StoryTest {
protected:
    uint8_t device = 2, interface = 0;
    uint16_t status_at_return = 0;  // the ending's voice status word when its script returns
    uint8_t attenuation_at_stop = 0xEE, fade_flag_at_stop = 0xEE;

    void load(const MainCopy& m, const char* program) {
        spy(m.load_state, [this, &m](CpuRegs* regs) {
            const uint16_t s = m.record.segment(regs);
            wr8(s, m.record.off + StateRecord::device.off, device);
            wr8(s, m.record.off + StateRecord::interface.off, interface);
        });
        for (FarAddr c : {m.mpu_init, m.sbd_midi_init, m.vfx_init, m.ctv_stop, m.dos_close, m.chain_next}) spy(c);
        spy(m.init, [&m](CpuRegs* regs) {
            // The music fade of the intro is left raised by the story.
            if (!m.ending) {
                wr8(m.attenuation.segment(regs), m.attenuation.off, 51);
                wr8(regs->DS, m.fade_flag, 1);
            }
            wr16(m.handle.segment(regs), m.handle.off, kHandle);
        });
        if (m.ending) {
            spy(m.ending_script, [this, &m](CpuRegs* regs) { wr16(regs->DS, m.voice_status, status_at_return); });
        } else {
            for (FarAddr c : {m.opening, m.script, m.fade, m.fill, m.title}) spy(c);
            spy(m.mus_stop, [this, &m](CpuRegs* regs) {
                if (attenuation_at_stop != 0xEE) return;
                attenuation_at_stop = rd8(m.attenuation.segment(regs), m.attenuation.off);
                fade_flag_at_stop = rd8(regs->DS, m.fade_flag);
            });
        }
        load_program(program);
        via_far(m.record);
        via_far(m.handle);
        if (!m.ending) via_far(m.attenuation);
    }

    // argv: the program's name, then the given arguments, then a null pointer.
    Outcome run_with(const MainCopy& m, const std::vector<std::string>& args) {
        std::vector<std::string> all{"C:\\QVX\\STORY.EXE"};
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
        spies.calls.clear();
        return run(m.seg, m.entry, {static_cast<uint16_t>(all.size()), 0x0000, kArgSeg});
    }
};

using Trail = std::vector<std::string>;

TEST_F(StoryMain, IntroRoutesAndVoice) {
    load(kMainProlog, "prolog");
    struct Row {
        const char* route;
        uint8_t interface;
        Trail trail;
    };
    const Trail story = {"0000:19BA@00AC", "0000:0140@00B1", "045E:00BC@00BA", "045E:04F8@00C6", "0293:046F@0102"};
    const Trail voice = {"0C96:0413@011A", "09B0:2BE4@0128"};
    const Trail title = {"0000:1C23@0130", "0293:046F@0135", "0000:18BB@013A"};
    const auto join = [](std::initializer_list<Trail> parts) {
        Trail t;
        for (const Trail& p : parts) t.insert(t.end(), p.begin(), p.end());
        return t;
    };
    const Trail start = {"0000:2658@002F", "0000:197E@0092"};
    const Trail start_voice = {"0000:2658@002F", "026C:0008@008D", "0000:197E@0092"};
    const Row rows[] = {
        {"P", 0, join({start, story, title})}, {"P", 2, join({start_voice, story, voice, title})},
        {"T", 0, join({start, title})},        {"T", 2, join({start_voice, voice, title})},
        {"p", 0, join({start, title})},        {"PT", 0, join({start, story, title})},
        {"", 0, join({start, title})},
    };
    for (const Row& row : rows) {
        interface = row.interface;
        attenuation_at_stop = 0xEE;
        const Outcome o = run_with(kMainProlog, {"k", row.route});
        EXPECT_TRUE(o.returned) << row.route;
        EXPECT_EQ(trail(), row.trail) << row.route << " voice " << int(row.interface);
        const auto fade = calls_to(kMainProlog.fade);
        if (!fade.empty()) {
            EXPECT_EQ(fade[0].args[0], 1);
            EXPECT_EQ(calls_to(kMainProlog.fill)[0].args[0], 0);
            // The music fade is reset before the story's music stops.
            EXPECT_EQ(attenuation_at_stop, 0);
            EXPECT_EQ(fade_flag_at_stop, 0);
        }
        for (const auto& c : calls_to(kMainProlog.dos_close)) EXPECT_EQ(c.args[0], kHandle);
    }
    // The route argument may be missing: the title animation alone.
    const Outcome o = run_with(kMainProlog, {"k"});
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(trail(), join({start, title}));
}

TEST_F(StoryMain, EndingCleansUpAPlayingClipAfterAnEarlyReturnOnly) {
    load(kMainEpilog, "epilog");
    struct Row {
        uint8_t interface;
        uint16_t status;
        Trail trail;
    };
    const Row rows[] = {
        {0, 0xFFFF, {"0000:17C4@002F", "0000:1788@0092", "0000:00D5@0097", "0000:16BD@00CF"}},
        {2, 0, {"0000:17C4@002F", "018F:0000@008D", "0000:1788@0092", "0000:00D5@0097", "0000:16BD@00CF"}},
        {2,
         0xFFFF,
         {"0000:17C4@002F", "018F:0000@008D", "0000:1788@0092", "0000:00D5@0097", "0B4C:0417@00B9", "085B:2C98@00C7",
          "0000:16BD@00CF"}},
    };
    for (const Row& row : rows) {
        interface = row.interface;
        status_at_return = row.status;
        const Outcome o = run_with(kMainEpilog, {"k"});
        EXPECT_TRUE(o.returned);
        EXPECT_EQ(trail(), row.trail) << int(row.interface) << "/" << row.status;
        for (const auto& c : calls_to(kMainEpilog.dos_close)) EXPECT_EQ(c.args[0], kHandle);
    }
}

struct Program {
    const MainCopy* m;
    const char* name;
};
class EachMain : public StoryMain, public ::testing::WithParamInterface<Program> {
protected:
    const MainCopy& m() const { return *GetParam().m; }
    void SetUp() override {
        StoryMain::SetUp();
        load(m(), GetParam().name);
    }
};

TEST_P(EachMain, AFirstArgumentOtherThanSmallKEndsWithStatusZeroBeforeAnyCall) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"x", "P"}, {"K"}, {}, {""}}) {
        const Outcome o = run_with(m(), args);
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(spies.calls.empty());
    }
}

TEST_P(EachMain, MidiInterfaceAndVoiceFollowDeviceAndInterface) {
    struct Row {
        uint8_t device, interface;
        std::vector<uint16_t> rets;  // return offsets before prg_init
    };
    const Row rows[] = {
        {4, 1, {0x002F, 0x006D}},
        {3, 1, {0x002F, 0x006D}},
        {4, 0, {0x002F, 0x0075}},
        {3, 0, {0x002F, 0x0075}},
        {4, 2, {0x002F, 0x0075, 0x008D}},
        {3, 2, {0x002F, 0x0075, 0x008D}},
        {1, 1, {0x002F}},
        {2, 1, {0x002F}},
        {1, 2, {0x002F, 0x008D}},
        {2, 2, {0x002F, 0x008D}},
        {5, 1, {0x002F}},
    };
    for (const Row& row : rows) {
        device = row.device;
        interface = row.interface;
        run_with(m(), {"k", "T"});
        std::vector<uint16_t> before;
        for (const auto& c : spies.calls) {
            if (c.ret_off == m().rets.init) break;
            before.push_back(c.ret_off);
            const FarAddr at{c.seg, c.off};
            const FarAddr want = c.ret_off == 0x006D   ? m().sbd_midi_init
                                 : c.ret_off == 0x0075 ? m().mpu_init
                                 : c.ret_off == 0x008D ? m().vfx_init
                                                       : m().load_state;
            EXPECT_EQ(hex_call(at, c.ret_off), hex_call(want, c.ret_off));
        }
        EXPECT_EQ(before, row.rets) << int(row.device) << "/" << int(row.interface);
    }
}

INSTANTIATE_TEST_SUITE_P(Story, EachMain,
                         ::testing::Values(Program{&kMainProlog, "prolog"}, Program{&kMainEpilog, "epilog"}));

}  // namespace
}  // namespace storytest
