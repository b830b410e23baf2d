// The menu's copies of the song parser, run at the menu's addresses with the
// menu's rows and runtime: each reaches the driver data only through its own
// data-group word, and the tempo reaches the interval timer through the
// menu's music timer.
#include <cstring>
#include <functional>
#include <string>

#include "dos/crt_shims.h"
#include "host/ports.h"
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

constexpr uint16_t kDecoySeg = 0x6000;  // what every other word of the data group names

class MenuCopies : public MusicTest {
public:
    // What the cases below arrange and check.
    using MachineTest::poke_bytes;
    using MachineTest::push_args;
    using MachineTest::r;
    using MusicTest::far;
    std::vector<uint16_t> shift_returns;

protected:
    void SetUp() override {
        MusicTest::SetUp();
        spies.at(kSmfMenu.crt_seg, kSmfMenu.crt_lshl, [this](CpuRegs* rr) {
            shift_returns.push_back(rd16(rr->SS, rr->SP));
            s_lshl(rr);
            rr->SP = static_cast<uint16_t>(rr->SP - 4);
        });
        s = &kMusicMenu;
        smf = &kSmfMenu;
        const ProgramRows* rows = program_rows("menu");
        ASSERT_NE(rows, nullptr);
        rows->register_fn();
        for (const ProgramModule* m = g_qx_modules; m->name; ++m) {
            if (std::strcmp(m->name, "menu") == 0) {
                ASSERT_EQ(crt_bind(m->name, m->crt_seg, m->crt), 0);
            }
        }
        // The driver's words of the data group all name a decoy paragraph:
        // a test names the driver data through the words it expects.
        for (uint16_t w = 0x0B00; w < 0x0D00; w += 2) poke16(kDs, w, kDecoySeg);
    }
};

// One menu copy: its entry, the data-group words that must name the driver
// data, what it is given and what it must leave.
struct MenuCase {
    const char* routine;
    uint16_t off;
    std::vector<uint16_t> words;
    std::function<void(MenuCopies&)> arrange;
    std::function<void(MenuCopies&, bool words_right)> check;
};

// 81h 80h 00h at the track's position: 4000h, three bytes, two shifts.
void arrange_quantity(MenuCopies& t) {
    t.poke_bytes(kImageSeg, 0x0300, {0x81, 0x80, 0x00, 0x55});
    t.far().set(kMusicMenu.track_cursor, music_element_ptr(kMusicMenu, kMusicMenu.track_position, 0));
    t.far().set(kMusicMenu.track_position[0], FarPtr{0x0300, kImageSeg});
    t.shift_returns.clear();
}
void check_quantity(MenuCopies& t, bool words_right) {
    const uint32_t value = uint32_t{t.r.DX} << 16 | t.r.AX;
    const FarPtr pos = t.far().get(kMusicMenu.track_position[0]);
    if (!words_right) {
        EXPECT_FALSE(value == 0x4000 && pos.off == 0x0303) << "a wrong word went unnoticed";
        return;
    }
    EXPECT_EQ(value, 0x4000u);
    EXPECT_EQ(pos, (FarPtr{0x0303, kImageSeg}));
    EXPECT_EQ(t.shift_returns, (std::vector<uint16_t>{0x02B9, 0x02B9}));
}

// Division 96 at 500000 microseconds a quarter: count 6218 on timer 0.
void arrange_tempo(MenuCopies& t) {
    g_io.pit_reload[0] = 0;
    t.push_args({96, 0xA120, 0x0007});
}
void check_tempo(MenuCopies&, bool) { EXPECT_EQ(g_io.pit_reload[0].load(), 6218); }

const MenuCase kMenuCases[] = {
    {"smf_read_varlen", 0x0238, {0x0BCC}, arrange_quantity, check_quantity},
    {"smf_apply_tempo", 0x053D, {}, arrange_tempo, check_tempo},
};

TEST_F(MenuCopies, EachCopyRunsOnTheMenusWords) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.routine);
        for (uint16_t w : c.words) poke16(kDs, w, data_seg());
        c.arrange(*this);
        call(kSmfMenu.seg, c.off);
        c.check(*this, true);
        for (uint16_t w : c.words) poke16(kDs, w, kDecoySeg);
    }
}

TEST_F(MenuCopies, AWrongWordShows) {
    for (const MenuCase& c : kMenuCases) {
        if (c.words.empty()) continue;
        SCOPED_TRACE(c.routine);
        // The decoy segment holds a cursor of its own on other bytes.
        MusicRef decoy(kDecoySeg);
        decoy.set(kMusicMenu.track_cursor, FarPtr{0x2404, kDecoySeg});
        decoy.set(kMusicMenu.track_position[0], FarPtr{0x0400, kImageSeg});
        poke_bytes(kImageSeg, 0x0400, {0x05});
        c.arrange(*this);
        call(kSmfMenu.seg, c.off);
        c.check(*this, false);
    }
}

}  // namespace
}  // namespace musictest
