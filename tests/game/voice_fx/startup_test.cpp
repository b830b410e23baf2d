// Voice start-up and shutdown in every program: the real card probe, IRQ
// probe and driver wrappers on the emulated card under the host's poll on the
// virtual clock; a card that does not answer is a probe spy answering 0.
#include <gtest/gtest.h>

#include <tuple>

#include "host/platform.h"
#include "host/poll.h"
#include "host/voice.h"
#include "tests/game/voice_fx/vfx_fixture.h"
#include "tests/support/param_print.h"

namespace vfxtest {
namespace {

using qxtest::PrintTo;

using V = SbCardVars;

struct StartCase {
    uint8_t byte;  // interface byte (sel: the voice-unavailable byte's "voice on" is byte 2)
    bool card;
};
std::ostream& operator<<(std::ostream& os, const StartCase& c) {
    return os << "byte " << int{c.byte} << (c.card ? ", card" : ", no card");
}

class Startup : public VfxTest, public ::testing::WithParamInterface<std::tuple<const char*, StartCase>> {
protected:
    qxtest::Spies spies;

    void SetUp() override {
        VfxTest::SetUp();
        use(std::get<0>(GetParam()));
        // The host's poll on the virtual clock delivers the probes' ticks and IRQ 7.
        g_o.headless = 1;
        poll_reset(0, 1);
        platform_install();
        rt_poll_fn = poll;
        r.IF = 1;
    }
    void TearDown() override {
        g_o.headless = 0;
        VfxTest::TearDown();
    }
    bool sel() const { return k->form == VfxForm::Select; }
    bool disk() const { return k->form == VfxForm::Disk; }
    // Voice as the copy reads it: the interface byte, or sel's own byte
    // (0 for "on" when the case's byte is 2, else the byte itself).
    void set_voice(uint8_t b) {
        if (sel()) {
            poke8(dgroup, k->voice_unavailable, b == 2 ? 0 : b);
        } else {
            set_byte(k->voice_on, b);
        }
    }
    uint8_t voice_byte() const { return sel() ? peek8(dgroup, k->voice_unavailable) : byte(k->voice_on); }
    RecordRef<V> vars() const { return RecordRef<V>(dgroup, k->sb->vars); }
};

TEST_P(Startup, InitAndShutdownFollowTheInterfaceByteAndTheCard) {
    const StartCase c = std::get<1>(GetParam());
    if (!c.card) {
        spies.at(k->sb->seg, k->sb->probe_card, [](CpuRegs* regs) { regs->AX = 0; });
    }
    set_voice(c.byte);
    vars().set(V::base_port, 0x1234);
    const bool on = c.byte == 2 || (sel() && c.byte == 0);
    r.SI = 0x1111, r.DI = 0x2222, r.BP = 0x3333;
    run(k->init);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.DS, dgroup);

    std::vector<uint16_t> order;
    for (const Call& call : calls) {
        EXPECT_EQ(call.seg, k->sb->seg);
        EXPECT_EQ(call.ret, k->init) << "return offsets take the entry offset";
        order.push_back(call.off);
    }
    if (!on) {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(vars().get(V::base_port), 0x1234) << "not even the base port";
        EXPECT_EQ(voice_byte(), c.byte);
    } else if (c.card) {
        EXPECT_EQ(order,
                  (std::vector<uint16_t>{k->sb->probe_card, k->sb->detect_irq, k->sb->ctv_init, k->sb->ctv_speaker}));
        EXPECT_EQ(vars().get(V::base_port), 0x0220);
        EXPECT_EQ(vars().get(V::irq), 7);
        if (disk()) {
            EXPECT_EQ(calls[2].args[0], 16) << "disk buffers";
        }
        EXPECT_EQ(calls[3].args[0], 1) << "speaker on";
        EXPECT_EQ(voice_byte(), sel() ? 0 : 2);
        EXPECT_EQ(g_ct.speaker_on, 1);
    } else {
        EXPECT_EQ(order, (std::vector<uint16_t>{k->sb->probe_card, k->sb->ctv_speaker}));
        EXPECT_EQ(vars().get(V::base_port), 0x0220);
        EXPECT_EQ(calls[1].args[0], 1) << "the speaker call still follows";
        EXPECT_EQ(voice_byte(), sel() ? 1 : 0) << "voice off for the rest of the program";
    }

    // Shutdown, from the state the start-up left.
    calls.clear();
    run(k->shutdown);
    const bool still_on = sel() ? voice_byte() == 0 : voice_byte() == 2;
    order.clear();
    for (const Call& call : calls) {
        EXPECT_EQ(call.ret, k->shutdown);
        order.push_back(call.off);
    }
    if (!still_on) {
        EXPECT_TRUE(calls.empty());
    } else if (disk()) {
        EXPECT_EQ(order, (std::vector<uint16_t>{k->sb->ctv_speaker, k->sb->ctv_terminate}));
        EXPECT_EQ(calls[0].args[0], 0) << "speaker off";
    } else {
        EXPECT_EQ(order, std::vector<uint16_t>{k->sb->ctv_terminate});
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, Startup,
    ::testing::Combine(::testing::Values("menu", "prolog", "sel", "stg1", "stg2", "stg3", "stg4", "stg5", "epilog"),
                       ::testing::Values(StartCase{0, true}, StartCase{1, true}, StartCase{2, true}, StartCase{3, true},
                                         StartCase{2, false})),
    [](const auto& info) {
        const StartCase c = std::get<1>(info.param);
        return std::string(std::get<0>(info.param)) + "_byte" + std::to_string(c.byte) + (c.card ? "_card" : "_nocard");
    });

// The select program's shutdown consults only its own byte: it terminates a
// driver it never started (the interface byte was not 2), which the driver
// accepts.
TEST_F(VfxTest, SelectShutdownTerminatesWhenItsByteIsZero) {
    use("sel");
    poke8(dgroup, k->voice_unavailable, 0);
    run(k->shutdown);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].off, k->sb->ctv_terminate);
}

}  // namespace
}  // namespace vfxtest
