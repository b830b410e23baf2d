// Device selection: the output vectors by the interface byte, the handler
// slots by the device byte, the AdLib initialised for device 2 only, the
// timer installation always.
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

FarPtr real(FarAddr a) { return FarPtr{a.off, static_cast<uint16_t>(qxtest::kLoadSeg + a.seg)}; }

class Select : public MusicTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Select, EveryDeviceAndInterface) {
    spy_others(GetParam());
    const MusControlCopy& k = control_of(GetParam());
    spies.at(k.seg, k.ensure_timer);
    use_program(GetParam());

    const FarPtr kOldSfx{0x1234, 0x5678};
    for (uint8_t device = 0; device <= 5; ++device) {
        for (uint8_t interface = 0; interface <= 2; ++interface) {
            SCOPED_TRACE(testing::Message() << "device " << int{device} << ", interface " << int{interface});
            spies.calls.clear();
            far().set(s->device, device);
            far().set(s->midi_interface, interface);
            if (present(s->sfx_vector.off)) far().set(s->sfx_vector, kOldSfx);
            const std::vector<uint8_t> before = data_snapshot();

            call_at(k.select_device);

            const bool sb = interface == 1;
            EXPECT_EQ(far().get(s->out_vector), real(sb ? k.sbd_send : k.mpu_write));
            const FarPtr want_channel = real(device == 2   ? k.afm_channel
                                             : device == 1 ? k.mspk_channel
                                                           : k.mid_channel);
            const bool afm_meta = device == 1 || device == 2;
            EXPECT_EQ(far().get(s->channel_handler), want_channel);
            EXPECT_EQ(far().get(s->meta_handler), real(afm_meta ? k.afm_meta : k.mid_meta));
            EXPECT_EQ(far().get(s->sysex_handler), real(afm_meta ? k.skip_sysex : k.mid_sysex));

            std::vector<uint16_t> allowed;
            for (auto f : {s->out_vector, s->channel_handler, s->meta_handler, s->sysex_handler, s->sfx_vector}) {
                if (!present(f.off)) continue;
                for (uint16_t i = 0; i < 4; ++i) allowed.push_back(static_cast<uint16_t>(f.off + i));
            }
            for (uint16_t at : changed(before, data_snapshot())) {
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), at), allowed.end())
                    << "wrote driver data at " << at;
            }
            switch (k.sfx) {
                case SfxVectors::Both:
                    EXPECT_EQ(far().get(s->sfx_vector), real(sb ? k.sbd_send2 : k.mpu_write2));
                    break;
                case SfxVectors::MpuOnly:
                    EXPECT_EQ(far().get(s->sfx_vector), sb ? kOldSfx : real(k.mpu_write2));
                    break;
                case SfxVectors::None:
                    EXPECT_FALSE(present(s->sfx_vector.off));
                    break;
            }

            const auto init = calls_at(k.adl_cold_init);
            ASSERT_EQ(init.size(), device == 2 ? 1u : 0u);
            if (device == 2) {
                EXPECT_EQ(init[0].args[0], 0x0388);
                EXPECT_EQ(init[0].ret_off, k.select_device);
            }
            const auto ensure = calls_at(FarAddr{k.seg, k.ensure_timer});
            ASSERT_EQ(ensure.size(), 1u);
            EXPECT_EQ(spies.calls.back().off, k.ensure_timer) << "the timer comes last";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Select, ::testing::ValuesIn(kPrograms));

// The documented case of the stg4 copy, with the addresses spelled out.
TEST_F(MusicTest, Stg4AdlibWithTheMpu) {
    spy_others("stg4");
    spies.at(0x0202, 0x000E);
    use_program("stg4");
    far().set(s->device, 2);
    far().set(s->midi_interface, 0);
    call_at(0x1580);
    const uint16_t l = qxtest::kLoadSeg;
    EXPECT_EQ(MusicRef(seg_rel(0x15C0)).get(MusicData::far_ptr{0x0E8C}), (FarPtr{0x00E9, uint16_t(l + 0x0B41)}));
    EXPECT_EQ(MusicRef(seg_rel(0x15C0)).get(MusicData::far_ptr{0x3F7E}), (FarPtr{0x0130, uint16_t(l + 0x0B41)}));
    EXPECT_EQ(MusicRef(seg_rel(0x15C0)).get(MusicData::far_ptr{0x3BB4}), (FarPtr{0x0A3D, uint16_t(l + 0x0202)}));
    EXPECT_EQ(MusicRef(seg_rel(0x15C0)).get(MusicData::far_ptr{0x284C}), (FarPtr{0x0D98, uint16_t(l + 0x0202)}));
    EXPECT_EQ(MusicRef(seg_rel(0x15C0)).get(MusicData::far_ptr{0x3BDC}), (FarPtr{0x0FA4, uint16_t(l + 0x0202)}));
}

}  // namespace
}  // namespace musictest
