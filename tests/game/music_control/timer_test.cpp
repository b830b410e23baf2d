// The music timer: installed once per run (the ending program then sends its
// start-up message), the base rate, and the shutdown that removes it.
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

const std::vector<uint8_t> kStartupSysex = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x40, 0x1E, 0x15, 0x02, 0x0B, 0xF7};

// The Roland checksum of the message: 80h minus the sum of its address and
// data bytes, modulo 80h.
TEST(StartupSysex, ChecksumHolds) {
    int sum = 0;
    for (size_t i = 5; i < 9; ++i) sum += kStartupSysex[i];
    EXPECT_EQ(kStartupSysex[9], (0x80 - sum % 0x80) % 0x80);
    EXPECT_EQ(kStartupSysex[9], 0x0B);
}

class Timer : public MusicTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        spy_others(GetParam());
    }
    bool epilog() const { return program == "epilog"; }
};

TEST_P(Timer, InstalledOncePerRun) {
    use_program(GetParam());
    const MusControlCopy& k = *mus;
    for (uint8_t interface : {0, 1}) {
        SCOPED_TRACE(int{interface});
        spies.calls.clear();
        far().set(s->device, 2);  // the message goes out whatever the device
        far().set(s->midi_interface, interface);
        ds().set(s->timer_installed, 0);
        // The vectors as the device selection leaves them.
        far().set(s->out_vector, FarPtr{(interface == 1 ? k.sbd_send : k.mpu_write).off,
                                        seg_rel((interface == 1 ? k.sbd_send : k.mpu_write).seg)});

        call_at(k.ensure_timer);
        call_at(k.ensure_timer);

        const auto install = calls_at(k.mtmr_install);
        ASSERT_EQ(install.size(), 1u);
        EXPECT_EQ(install[0].ret_off, k.ensure_timer + (epilog() ? 0x4B : 0x1F));
        EXPECT_EQ(ds().get(s->timer_installed), 1);
        const FarAddr sent_to = interface == 1 ? k.sbd_send : k.mpu_write;
        EXPECT_EQ(bytes_at(sent_to), epilog() ? kStartupSysex : std::vector<uint8_t>{});
        for (const auto& c : calls_at(sent_to)) EXPECT_EQ(c.ret_off, k.ensure_timer + 0x6F);
    }
}

TEST_P(Timer, AnyNonZeroMarkCountsAsInstalled) {
    use_program(GetParam());
    ds().set(s->timer_installed, 0x80);
    call_at(mus->ensure_timer);
    EXPECT_TRUE(spies.calls.empty());
    EXPECT_EQ(ds().get(s->timer_installed), 0x80);
}

TEST_P(Timer, ShutdownRemovesOnlyWhatWasInstalled) {
    const MusControlCopy& k = control_of(GetParam());
    spies.at(k.seg, k.stop, [this](CpuRegs*) { far().set(s->playing, 0); });
    use_program(GetParam());
    for (uint8_t mark : {1, 0, 0x7F}) {
        SCOPED_TRACE(int{mark});
        spies.calls.clear();
        ds().set(s->timer_installed, mark);
        call_at(k.shutdown);
        call_at(k.shutdown);  // a second shutdown never removes again

        const auto stop = calls_at(FarAddr{k.seg, k.stop});
        ASSERT_EQ(stop.size(), 2u);
        EXPECT_EQ(stop[0].ret_off, k.shutdown + 0x0E);
        const auto remove = calls_at(k.mtmr_remove);
        ASSERT_EQ(remove.size(), mark ? 1u : 0u);
        if (mark) {
            EXPECT_EQ(remove[0].ret_off, k.shutdown + 0x21);
        }
        EXPECT_EQ(ds().get(s->timer_installed), 0);
        const auto mpu = calls_at(k.mpu_init);
        ASSERT_EQ(mpu.size(), epilog() ? 0u : 2u);
        if (!epilog()) {
            EXPECT_EQ(mpu[0].ret_off, k.shutdown + 0x2B);
        }
        // Stop, then remove, then the MPU-401.
        if (mark && !epilog()) {
            EXPECT_EQ(spies.calls[0].off, k.stop);
            EXPECT_EQ(spies.calls[1].off, k.mtmr_remove.off);
            EXPECT_EQ(spies.calls[2].off, k.mpu_init.off);
        }
    }
}

TEST_P(Timer, BaseRate) {
    use_program(GetParam());
    if (!mus->set_timer_rate) GTEST_SKIP() << "the prolog and epilog reset the timer in mus_stop";
    call_at(mus->set_timer_rate);
    const auto rate = calls_at(mus->mtmr_set_rate);
    ASSERT_EQ(rate.size(), 1u);
    EXPECT_EQ(rate[0].args[0], 0);
    EXPECT_EQ(rate[0].ret_off, mus->set_timer_rate + 0x12);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Timer, ::testing::ValuesIn(kPrograms));

}  // namespace
}  // namespace musictest
