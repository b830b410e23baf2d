// The whole-slot write, the single-parameter dispatch and the stored
// single-parameter update.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/adlib_chip/adl_fixture.h"

namespace adltest {
namespace {

class SlotWrite : public AdlTest {
protected:
    std::vector<uint16_t> regs_written() const {
        std::vector<uint16_t> out;
        for (const Write& w : writes()) out.push_back(w.reg);
        return out;
    }
};

TEST_F(SlotWrite, WriteAllOrderOnAModulatorAndACarrier) {
    start();
    set(l->adl_wave_select, 0x20);
    set(l->adl_note_sel, 1);
    set(l->adl_perc_mode, 1);
    set(l->adl_perc_bits, 0x04);
    // Modulator of channel 1 (offset 01h), a full record.
    set_record(1, {2, 0x21, 5, 0x0F, 0x07, 1, 0x03, 0x0A, 0x10, 1, 0, 1, 1, 2});
    set(l->adl_voice_volume[1], 127);
    clear();
    run(ADL_SLOT_WRITE_ALL, {1});
    EXPECT_EQ(writes(), (std::vector<Write>{{0xBD, 0x24},
                                            {0x08, 0x40},
                                            {0x41, 0x90},
                                            {0xC1, 0x0A},
                                            {0x61, 0xF3},
                                            {0x81, 0x7A},
                                            {0x21, 0xB1},
                                            {0xE1, 0x02}}));
    EXPECT_EQ(arg_after(0), 1);

    // Its carrier (offset 04h): no C0h.
    set_record(4, {0, 0x01, 7, 0x0F, 0x00, 0, 0x00, 0x00, 0x00, 0, 0, 0, 0, 3});
    clear();
    run(ADL_SLOT_WRITE_ALL, {4});
    EXPECT_EQ(regs_written(), (std::vector<uint16_t>{0xBD, 0x08, 0x44, 0x64, 0x84, 0x24, 0xE4}));
    EXPECT_EQ(writes()[6].value, 0x03);
}

// Every parameter number rewrites its one register; above 17 nothing runs,
// no poll tick is counted and AX is the number.
TEST_F(SlotWrite, WriteParamDispatch) {
    const uint16_t kReg[18] = {0x41, 0x21, 0xC1, 0x61, 0x81, 0x21, 0x61, 0x81, 0x41,
                               0x21, 0x21, 0x21, 0xC1, 0xE1, 0xBD, 0xBD, 0x08, 0xBD};
    start();
    qxtest::ScriptedPoll poll;
    rt_poll_interval = rt_poll_countdown = 1;
    for (uint16_t index = 0; index < 18; ++index) {
        SCOPED_TRACE(index);
        clear();
        poll.loop_ids.clear();
        run(ADL_SLOT_WRITE_PARAM, {1, index});
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].reg, kReg[index]);
        EXPECT_EQ(poll.loop_ids, std::vector<uint32_t>{l->site(0x07C1)});
        EXPECT_EQ(arg_after(0), 1);
        EXPECT_EQ(arg_after(1), index);
    }
    for (uint16_t index : {18, 0xFF, 0x0100, 0xFFFF}) {
        SCOPED_TRACE(index);
        clear();
        poll.loop_ids.clear();
        run(ADL_SLOT_WRITE_PARAM, {1, index});
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(poll.loop_ids.empty());
        EXPECT_EQ(r.AX, index);
    }
}

TEST_F(SlotWrite, RefreshStoresTheLowByteThenRewritesItsRegister) {
    start();
    set(l->adl_voice_volume[0], 127);
    set_param(3, ADL_P_TL, 0x3F);
    clear();
    run(ADL_SLOT_REFRESH, {3, ADL_P_TL, 0x0014});
    EXPECT_EQ(param(3, ADL_P_TL), 0x14);
    EXPECT_EQ(writes(), (std::vector<Write>{{0x43, 0x14}}));
    EXPECT_EQ(arg_after(0), 3);
    EXPECT_EQ(arg_after(1), ADL_P_TL);
    EXPECT_EQ(arg_after(2), 0x0014);

    clear();
    run(ADL_SLOT_REFRESH, {5, ADL_P_AM, 0x0101});
    EXPECT_EQ(param(5, ADL_P_AM), 0x01);
    EXPECT_EQ(writes(), (std::vector<Write>{{0x25, 0x80}}));

    clear();
    run(ADL_SLOT_REFRESH, {5, ADL_P_MULT, 0x01F5});
    EXPECT_EQ(param(5, ADL_P_MULT), 0xF5);
    EXPECT_EQ(writes(), (std::vector<Write>{{0x25, 0x85}}));

    // A carrier's FB is stored but reaches no register.
    clear();
    run(ADL_SLOT_REFRESH, {4, ADL_P_FB, 0x0007});
    EXPECT_EQ(param(4, ADL_P_FB), 0x07);
    EXPECT_TRUE(writes().empty());
}

// Numbers past the record keep the DOS behaviour: the byte lands past the
// slot's 14 bytes (here in the next record), the dispatch goes by number.
TEST_F(SlotWrite, RefreshPastTheRecord) {
    start();
    set_param(2, 0, 0x00);
    clear();
    run(ADL_SLOT_REFRESH, {1, 14, 0x00AB});
    EXPECT_EQ(param(2, 0), 0xAB) << "slot 1 byte 14 is slot 2 byte 0";
    EXPECT_EQ(writes(), (std::vector<Write>{{0xBD, 0x00}}));
    // Slot 17, byte 13 + 1: the first note byte that follows the records.
    clear();
    run(ADL_SLOT_REFRESH, {17, 14, 0x0033});
    EXPECT_EQ(get(l->adl_voice_note[0]), 0x33);
}

}  // namespace
}  // namespace adltest
