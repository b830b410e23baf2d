// Every program's INT 09h handler, reached by the host's IRQ1 delivery
// through the vector that the program's own kbd_install wrote; and the
// install and restore themselves.
#include <gtest/gtest.h>

#include "tests/game/keyboard/kbd_fixture.h"

namespace kbdtest {
namespace {

using qxtest::PortAccess;

struct ScanCase {
    const char* what;
    uint16_t before;
    uint8_t scan;
    uint16_t after;
};

// Bits 0040h, 0080h and E000h are set in every "before" that is not 0 and
// must come out as they went in.
const ScanCase kScanCases[] = {
    {"ctrl make", 0x0000, 0x1D, 0x1410},
    {"lshift make", 0x0000, 0x2A, 0x1100},
    {"rshift make", 0x0000, 0x36, 0x1200},
    {"alt make", 0x0000, 0x38, 0x1820},
    {"home make", 0x0000, 0x47, 0x1005},
    {"up make", 0x0000, 0x48, 0x1004},
    {"pgup make", 0x0000, 0x49, 0x1006},
    {"left make", 0x0000, 0x4B, 0x1001},
    {"right make", 0x0000, 0x4D, 0x1002},
    {"end make", 0x0000, 0x4F, 0x1009},
    {"down make", 0x0000, 0x50, 0x1008},
    {"pgdn make", 0x0000, 0x51, 0x100A},
    {"up make keeps the pad bits", 0xE0C0, 0x48, 0xF0C4},
    {"ctrl break", 0xFFFF, 0x9D, 0xEBEF},
    {"lshift break", 0xFFFF, 0xAA, 0xEEFF},
    {"rshift break", 0xFFFF, 0xB6, 0xEDFF},
    {"alt break", 0xFFFF, 0xB8, 0xE7DF},
    {"home break", 0xFFFF, 0xC7, 0xEFFA},
    {"up break", 0xFFFF, 0xC8, 0xEFFB},
    {"pgup break", 0xFFFF, 0xC9, 0xEFF9},
    {"left break", 0xFFFF, 0xCB, 0xEFFE},
    {"right break", 0xFFFF, 0xCD, 0xEFFD},
    {"end break", 0xFFFF, 0xCF, 0xEFF6},
    {"down break", 0xFFFF, 0xD0, 0xEFF7},
    {"pgdn break", 0xFFFF, 0xD1, 0xEFF5},
    {"ctrl break without ctrl keeps the pad's fire", 0x1010, 0x9D, 0x0010},
    {"alt break without alt keeps the pad's button", 0x1020, 0xB8, 0x0020},
    {"80h is a make code", 0x0000, 0x80, 0x1000},
    {"81h is a break code", 0x1000, 0x81, 0x0000},
    {"a prefix byte only clears the key-down bit", 0xFFFF, 0xE0, 0xEFFF},
    {"ins changes only the key-down bit", 0x0000, 0x52, 0x1000},
    {"f10 alone", 0x0000, 0x44, 0x1000},
    {"f10 with the right shift", 0x0200, 0x44, 0x1200},
};

class ScanTable : public KbdTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScanTable, EveryCaseOnTheRealHandler) {
    start(GetParam());
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.what);
        set_input(c.before);
        ports->all.clear();
        r.AX = 0x1111, r.BX = 0x2222, r.CX = 0x3333, r.DX = 0x4444;
        r.SI = 0x5555, r.DI = 0x6666, r.BP = 0x7777, r.ES = 0x1234;
        r.DF = 1;
        const CpuRegs before = r;
        key(c.scan);
        EXPECT_EQ(input(), c.after);
        EXPECT_EQ(scan(), c.scan);
        EXPECT_EQ(ports->all, (std::vector<PortAccess>{{0, 0x60, c.scan}, {1, 0x20, 0x20}}));
        EXPECT_EQ(std::memcmp(&r, &before, offsetof(CpuRegs, CF)), 0) << "registers";
        EXPECT_EQ(r.IF, 1);
        EXPECT_EQ(r.DF, 1);
        EXPECT_EQ(rt_isr_depth(), 0);
        EXPECT_TRUE(spies.calls.empty());
    }
}

// The bits keep no count of the keys that hold them; autofire pulses move
// fire and Ctrl together.
TEST_P(ScanTable, KeySequences) {
    start(GetParam());
    set_input(0);
    for (uint8_t s : {0x47, 0x4B, 0xC7}) key(s);
    EXPECT_EQ(input() & (INPUT_LEFT | INPUT_UP), 0);
    set_input(0);
    for (int i = 0; i < 3; ++i) {
        key(0x1D);
        EXPECT_EQ(input() & (INPUT_FIRE | INPUT_CTRL), INPUT_FIRE | INPUT_CTRL);
        key(0x9D);
        EXPECT_EQ(input() & (INPUT_FIRE | INPUT_CTRL), 0);
    }
}

// Left Shift + F10: the end of interrupt, interrupts on, then the quit
// routine, which does not come back; Right Shift + F10 does nothing.
TEST_P(ScanTable, LeftShiftF10Quits) {
    start(GetParam());
    set_input(0);
    key(0x36);
    key(0x44);
    EXPECT_TRUE(spies.calls.empty());
    key(0xB6);
    key(0x2A);
    ports->all.clear();
    key(0x44);
    ASSERT_EQ(calls_of(quit_spy).size(), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ports, 2u) << "port 60h read, then the end of interrupt";
    EXPECT_EQ(ports->all[1], (PortAccess{1, 0x20, 0x20}));
    EXPECT_EQ(seen[0].IF, 1);
    EXPECT_EQ(eoi_count(), 1) << "nothing after the quit call ran";
    EXPECT_EQ(rt_isr_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ScanTable, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

// --- install and restore ----------------------------------------------------------

class InstallRestore : public KbdTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InstallRestore, ClearsSixBitsSavesAndSetsTheVector) {
    load(GetParam());
    m = &kbd_of(GetParam());
    place(m->input, abs_seg(kFarPara));
    place(m->old_vector, abs_seg(kFarPara));
    place(m->last_scan, abs_seg(kFarPara));
    for (const auto& [before, after] :
         {std::pair<uint16_t, uint16_t>{0xFFFF, 0xFFC0}, {0x003F, 0x0000}, {0x1234, 0x1200}}) {
        set_input(before);
        set8(m->last_scan, 0x4B);
        set_vector(9, FarPtr{0xE987, 0xF000});
        call(m->seg, m->install_off);
        EXPECT_EQ(input(), after);
        EXPECT_EQ(scan(), 0x4B);
        EXPECT_EQ(vector(9), (FarPtr{m->isr_off, abs_seg(m->seg)}));
        EXPECT_EQ(getp(m->old_vector), (FarPtr{0xE987, 0xF000}));
    }
    EXPECT_TRUE(ports->all.empty()) << "the install touches no port";
    // The installed vector reaches the handler.
    key(0x48);
    EXPECT_EQ(scan(), 0x48);

    call(m->seg, m->restore_off);
    EXPECT_EQ(vector(9), (FarPtr{0xE987, 0xF000}));
    EXPECT_EQ(getp(m->old_vector), (FarPtr{0xE987, 0xF000}));
    // Keys go to the BIOS handler again.
    key(0x50);
    EXPECT_EQ(scan(), 0x48);

    // A null saved vector leaves vector 09h as it is.
    ports->all.clear();
    setp(m->old_vector, FarPtr{0, 0});
    set_vector(9, FarPtr{0x1111, 0x2222});
    call(m->seg, m->restore_off);
    EXPECT_EQ(vector(9), (FarPtr{0x1111, 0x2222}));
    EXPECT_TRUE(ports->all.empty()) << "the restore touches no port";
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, InstallRestore, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

// The intro's addresses as the system loads it at 0800h.
TEST_F(KbdTest, IntroInstallsItsHandlerAt0D3F0139) {
    start("prolog");
    EXPECT_EQ(vector(9), (FarPtr{0x0139, 0x0D3F}));
    EXPECT_EQ(getp(m->old_vector), (FarPtr{0xE987, 0xF000}));
    EXPECT_EQ(rd16(0, 0x24), 0x0139);
    EXPECT_EQ(rd16(0, 0x26), 0x0D3F);
}

}  // namespace
}  // namespace kbdtest
