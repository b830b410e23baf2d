// Host keys as the game sees them: the XT scan-code table, the host key
// hook, the fire key, the cheat hook and the 64-entry queue.
#include "tests/host/host_fixture.h"

namespace qxtest {
namespace {

class KeyboardTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        start();
        g_io.pic_mask = 0xFF;  // nothing leaves the queue
    }
    static std::vector<uint8_t> queued() {
        std::vector<uint8_t> out;
        for (int i = g_kq_r; i != g_kq_w; i = (i + 1) % kKeyQueueSize) out.push_back(g_kq[i]);
        return out;
    }
    static std::vector<uint8_t> press_release(int32_t scancode) {
        g_kq_r = g_kq_w;
        key_event(scancode, 1);
        key_event(scancode, 0);
        return queued();
    }
};

struct KeyCase {
    int32_t scancode;
    std::vector<uint8_t> codes;  // press then release
};

TEST_F(KeyboardTest, PressQueuesMakeCodesAndReleaseTheBreaksInReverse) {
    const std::vector<KeyCase> cases = {
        {7, {0x1D, 0x20, 0xA0, 0x9D}},  // D: Ctrl + D, the fire key
        {6, {0x38, 0x2E, 0xAE, 0xB8}},  // C: Alt + C, the bomb key
        {4, {0x1E, 0x9E}},              // A
        {29, {0x2C, 0xAC}},             // Z
        {30, {0x02, 0x82}},             // 1
        {39, {0x0B, 0x8B}},             // 0
        {40, {0x1C, 0x9C}},             // Return
        {88, {0x1C, 0x9C}},             // keypad Enter
        {41, {0x01, 0x81}},             // Escape
        {44, {0x39, 0xB9}},             // Space
        {56, {0x35, 0xB5}},             // slash
        {58, {0x3B, 0xBB}},             // F1
        {67, {0x44, 0xC4}},             // F10
        {82, {0x48, 0xC8}},             // Up: the keypad code, no E0h
        {96, {0x48, 0xC8}},             // keypad 8
        {79, {0x4D, 0xCD}},             // Right
        {78, {0x51, 0xD1}},             // Page Down
        {228, {0x1D, 0x9D}},            // right Ctrl
        {225, {0x2A, 0xAA}},            // left Shift
        {229, {0x36, 0xB6}},            // right Shift
        {230, {0x38, 0xB8}},            // right Alt
        {68, {}},                       // F11: no translation
        {83, {}},                       // Num Lock
        {600, {}},                      // out of range
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(press_release(c.scancode), c.codes) << "scancode " << c.scancode;
    }
}

int g_hook_calls = 0;
int take_p(int32_t scancode) {
    ++g_hook_calls;
    return scancode == 19;  // P
}

TEST_F(KeyboardTest, AKeyTakenByTheHostHookNeverReachesTheGameNorDoesItsRelease) {
    g_hook_calls = 0;
    platform_set_key_hook(take_p);
    EXPECT_TRUE(press_release(19).empty());
    EXPECT_EQ(g_hook_calls, 1) << "releases are not offered to the hook";
    EXPECT_TRUE(press_release(19).empty()) << "a later press is offered again";
    EXPECT_EQ(g_hook_calls, 2);
    EXPECT_EQ(press_release(4), (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(KeyboardTest, LeftCtrlAndDHoldFireButRightCtrlDoesNot) {
    key_event(224, 1);
    EXPECT_EQ(g_fire_held, 1);
    key_event(224, 0);
    EXPECT_EQ(g_fire_held, 0);
    key_event(7, 1);
    EXPECT_EQ(g_fire_held, 1);
    key_event(7, 0);
    key_event(228, 1);
    EXPECT_EQ(g_fire_held, 0);
}

std::vector<int32_t> g_cheat_keys;
TEST_F(KeyboardTest, PressesThatReachTheGameGoToTheCheatHook) {
    g_cheat_keys.clear();
    platform_set_cheat(HostCheat{[](int32_t sc) { g_cheat_keys.push_back(sc); }, nullptr});
    platform_set_key_hook(take_p);
    press_release(5);
    press_release(19);
    press_release(68);  // untranslated keys still count
    EXPECT_EQ(g_cheat_keys, (std::vector<int32_t>{5, 68}));
}

TEST_F(KeyboardTest, TheQueueHolds63CodesAndDropsTheRest) {
    for (int i = 0; i < 40; ++i) key_event(7, 1);  // 80 make codes
    const std::vector<uint8_t> q = queued();
    ASSERT_EQ(q.size(), 63u);
    EXPECT_EQ(q[62], 0x1D);
}

TEST_F(KeyboardTest, HeadlessFadeAndPauseDoNothing) {
    g_vga.dac[5][0] = 40;
    platform_fade_out(1000);
    EXPECT_EQ(g_vga.dac[5][0], 40);
    platform_toggle_pause();
    EXPECT_EQ(g_paused, 0);
    EXPECT_EQ(g_virt_us, 0u) << "nothing waits on the clock";
}

}  // namespace
}  // namespace qxtest
