#include <gtest/gtest.h>

#include "core/far_table.h"
#include "tests/support/machine.h"

namespace {

void routine_a(CpuRegs*) {}
void routine_b(CpuRegs*) {}

class FarTable : public qxtest::MachineTest {};

TEST_F(FarTable, FirstRegistrationWins) {
    far_register_flags(0x0010, 0x0004, routine_a, "first", 1);
    far_register_flags(0x0010, 0x0004, routine_b, "second", 0);
    far_register(0x0000, 0x0104, routine_b, "same linear address");
    uint32_t flags = 99;
    const char* name = nullptr;
    EXPECT_EQ(far_lookup_ex(qxtest::kLoadSeg + 0x10, 0x0004, &flags, &name), routine_a);
    EXPECT_EQ(flags, 1u);
    EXPECT_STREQ(name, "first");
    // Another segment:offset pair of the same linear address reaches it too.
    EXPECT_EQ(far_lookup(qxtest::kLoadSeg, 0x0104), routine_a);
}

TEST_F(FarTable, AliasedAddressIsIgnored) {
    far_register(0x0000, 0x0010, routine_a, "a");
    far_register(0x0001, 0x0000, routine_b, "b");
    EXPECT_EQ(far_lookup(qxtest::kLoadSeg + 1, 0), routine_a);
}

TEST_F(FarTable, MissLeavesOutValuesAlone) {
    uint32_t flags = 0x77;
    const char* name = "untouched";
    EXPECT_EQ(far_lookup_ex(0x1234, 0x5678, &flags, &name), nullptr);
    EXPECT_EQ(flags, 0x77u);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(FarTable, NoTableBeforeTheFirstResetOrRegistration) {
    far_register(0, 0, routine_a, "a");
    g_far_init = 0;
    EXPECT_EQ(far_lookup(qxtest::kLoadSeg, 0), nullptr);
    far_register(0, 2, routine_b, "b");  // a registration empties the table first
    EXPECT_EQ(g_far_init, 1);
    EXPECT_EQ(far_lookup(qxtest::kLoadSeg, 0), nullptr);
    EXPECT_EQ(far_lookup(qxtest::kLoadSeg, 2), routine_b);
}

TEST_F(FarTable, AbsoluteRegistrationIsRelativeToTheLoadSegment) {
    far_register_abs(0xF000, 0xFF53, routine_a, "bios", 1);
    bool found = false;
    for (const FarEntry& e : g_far) found |= e.key == 0xF7F53;
    EXPECT_TRUE(found);
    EXPECT_EQ(far_lookup(0xF000, 0xFF53), routine_a);
    g_load_seg = 0x0900;  // another program: the key now names another address
    EXPECT_EQ(far_lookup(0xF000, 0xFF53), nullptr);
}

TEST_F(FarTable, ProbingWrapsAtTheLastSlot) {
    std::vector<int32_t> keys;
    for (int32_t k = 0; keys.size() < 2; ++k) {
        if (far_slot_of(k) == 4095) keys.push_back(k);
    }
    far_register(static_cast<uint16_t>(keys[0] >> 4), keys[0] & 15, routine_a, "a");
    far_register(static_cast<uint16_t>(keys[1] >> 4), keys[1] & 15, routine_b, "b");
    EXPECT_EQ(g_far[4095].key, keys[0]);
    EXPECT_EQ(g_far[0].key, keys[1]);
    EXPECT_EQ(far_lookup(static_cast<uint16_t>(qxtest::kLoadSeg + (keys[1] >> 4)), keys[1] & 15), routine_b);
}

using FarTableDeathTest = FarTable;

TEST_F(FarTableDeathTest, TheSlotAfterTheLastEndsTheProcess) {
    const auto fill = [] {
        for (uint32_t i = 0; i <= 4096; ++i) {
            far_register(static_cast<uint16_t>(i), 0, routine_a, "r");
        }
    };
    EXPECT_EXIT(fill(), ::testing::ExitedWithCode(1), "^far_register: table full\n$");
}

}  // namespace
