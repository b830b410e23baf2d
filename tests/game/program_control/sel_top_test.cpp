// The select program's top level: main's launch guard, sound set-up,
// part-load flags and routes; the title menu with keys and ticks at scripted
// polls; route c's pictures, stage byte and chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "game/program_control/state_record.h"
#include "tests/game/program_control/pc_fixture.h"

namespace pctest {
namespace {

using namespace pc;

const SelTop& K = kSelTop;
constexpr uint16_t kFar = 0x0DF2;

class SelTopTest : public PcTest {
protected:
    void bind(std::initializer_list<FarAddr> spied) {
        for (FarAddr c : spied) spy(c);
        spy(K.exit, [](CpuRegs* regs) { s_exit(regs); });
        load_program("sel");
        for (const FarPlace& v : {K.record, K.last_scan, K.input_word, K.pace_flag}) set_seg_word(v, seg_rel(kFar));
    }
    uint16_t far_seg() const { return seg_rel(kFar); }
    RecordRef<StateRecord> record() const { return RecordRef<StateRecord>(far_seg(), 0x1088); }
    uint8_t choice() const { return peek8(r.DS, K.choice); }
    std::vector<std::string> trail_of(std::initializer_list<FarAddr> which) const {
        std::vector<std::string> out;
        for (const qxtest::SpyCall& c : spies.calls) {
            for (FarAddr w : which) {
                if (c.seg == w.seg && c.off == w.off) out.push_back(hex_call(c.seg, c.off, c.ret_off));
            }
        }
        return out;
    }
};

// --- main ---------------------------------------------------------------------------------

class SelMain : public SelTopTest {
protected:
    void SetUp() override {
        SelTopTest::SetUp();
        spy(K.init, [this](CpuRegs*) { flags_at_init = peek_bytes(far_seg(), K.part_flags, 22); });
        spy(K.run_select, [this](CpuRegs* regs) {
            if (menu_starts_game) wr8(regs->DS, K.choice, 2);
        });
        bind({K.load_state, K.sbd_midi_init, K.mpu_init, K.vfx_init, K.info_screen, K.route_c});
        poke_bytes(far_seg(), K.part_flags, std::vector<uint8_t>(22, 0xFF));
    }
    Outcome start(const std::string& first, const std::string& route) {
        put_ds_str(0x0300, "SEL");
        put_ds_str(0x0310, first);
        put_ds_str(0x0320, route);
        const uint16_t argv[6] = {0x0300, r.DS, 0x0310, r.DS, 0x0320, r.DS};
        for (uint16_t i = 0; i < 6; ++i) poke16(r.DS, static_cast<uint16_t>(0x0200 + 2 * i), argv[i]);
        return run(0x06C5, 0x0008, {3, 0x0200, r.DS});
    }
    std::vector<uint8_t> flags_at_init;
    bool menu_starts_game = false;
};

TEST_F(SelMain, LaunchGuardLooksAtTheFirstCharacterOnly) {
    Outcome o = start("K", "a");
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(calls_to(K.load_state).empty()) << "before the record is read";

    spies.calls.clear();
    o = start("kx", "z");
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(calls_to(K.load_state).size(), 1u);
}

TEST_F(SelMain, DeviceAndInterfaceChooseTheSoundSetUp) {
    const struct {
        uint8_t device, interface;
        std::vector<std::string> want;
    } cases[] = {
        {3, 1, {"0481:0000@0008"}}, {4, 2, {"033E:0008@0008", "0355:0002@0008"}},
        {2, 2, {"0355:0002@0008"}}, {1, 1, {}},
        {4, 0, {"033E:0008@0008"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.device} << "/" << int{c.interface});
        spies.calls.clear();
        record().set(StateRecord::device, c.device);
        record().set(StateRecord::interface, c.interface);
        EXPECT_TRUE(start("k", "z").returned);
        EXPECT_EQ(trail_of({K.sbd_midi_init, K.mpu_init, K.vfx_init}), c.want);
    }
}

TEST_F(SelMain, PartFlagsAreSetBeforeTheStartUp) {
    ASSERT_TRUE(start("k", "z").returned);
    std::vector<uint8_t> want(22, 0);
    for (int i = 0; i < 11; ++i) want[static_cast<size_t>(i)] = 1;
    EXPECT_EQ(flags_at_init, want);
}

TEST_F(SelMain, Routes) {
    const struct {
        const char* route;
        uint8_t image_choice;
        bool menu_starts_game;
        std::vector<std::string> want;
    } cases[] = {
        {"a", 0, false, {"06C5:098D@0008", "06C5:0C3C@0008"}},
        {"a", 0, true, {"06C5:098D@0008", "06C5:105D@0120", "06C5:0C3C@0008"}},
        {"b", 0, false, {"06C5:0C3C@0008", "06C5:0C3C@0008"}},
        {"c", 0, false, {"06C5:105D@0120", "06C5:0C3C@0008"}},
        {"x", 0, false, {"06C5:0C3C@0008"}},
        {"x", 2, false, {"06C5:105D@0120", "06C5:0C3C@0008"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.route << int{c.image_choice} << c.menu_starts_game);
        spies.calls.clear();
        poke8(r.DS, K.choice, c.image_choice);
        menu_starts_game = c.menu_starts_game;
        EXPECT_TRUE(start("k", c.route).returned);
        EXPECT_EQ(trail_of({K.run_select, K.route_c, K.info_screen}), c.want);
        EXPECT_EQ(r.SP, qxtest::kStackTop);
    }
}

// --- the title menu ---------------------------------------------------------------------------

class TitleMenu : public SelTopTest {
protected:
    void SetUp() override {
        SelTopTest::SetUp();
        active = this;
        spies.calls.clear();
        script = nullptr;
        waits = 0;
        stop_after = 400;
        cursor_y.clear();
        prompt_shown = false;
        answer = 0;
        spy(K.wait_vretrace, [this](CpuRegs*) {
            ++waits;
            if (script) script(waits);
            if (waits > stop_after) crt_exit(70);
        });
        spy(K.blit_sprite, [this](CpuRegs* regs) {
            if (rd16(regs->SS, static_cast<uint16_t>(regs->SP + 8)) == K.cursor_frame) {
                cursor_y.push_back(rd16(regs->SS, static_cast<uint16_t>(regs->SP + 6)));
            }
        });
        spy(K.draw_ascii, [this](CpuRegs*) { prompt_shown = true; });
        spy(K.quit_to_dos, [](CpuRegs*) { crt_exit(50); });
        spy(K.chain_next, [](CpuRegs*) { crt_exit(60); });
        bind({K.fill_page, K.flip_page, K.fade, K.select_loop});
        rt_poll_fn = &TitleMenu::tick;
        rt_poll_interval = 1;
        rt_poll_countdown = 1;
        record().set(StateRecord::stage, 7);
    }
    void TearDown() override {
        rt_poll_fn = nullptr;
        active = nullptr;
        PcTest::TearDown();
    }
    // Every poll is a timer tick: the pacing flag is cleared. A key waited
    // for at the quit prompt arrives at the poll after the prompt is shown.
    static void tick(CpuRegs*, uint32_t) {
        TitleMenu* t = active;
        wr8(seg_rel(kFar), K.pace_flag.off, 0);
        if (t->prompt_shown && t->answer) {
            t->key(t->answer);
            t->answer = 0;
        }
    }
    // A key press: its scan code, and the key-down bit of a make code.
    void key(uint8_t scan) {
        wr8(far_seg(), K.last_scan.off, scan);
        const uint16_t w = rd16(far_seg(), K.input_word.off);
        wr16(far_seg(), K.input_word.off, scan < 0x80 ? w | 0x1000 : w & 0xEFFF);
    }
    Outcome menu() { return run(0x06C5, 0x098D); }
    std::vector<uint16_t> fade_args() const {
        std::vector<uint16_t> out;
        for (const auto& c : calls_to(K.fade)) out.push_back(c.args[0]);
        return out;
    }

    static inline TitleMenu* active = nullptr;
    std::function<void(int)> script;
    int waits = 0;
    int stop_after = 400;
    std::vector<uint16_t> cursor_y;
    bool prompt_shown = false;
    uint8_t answer = 0;
};

TEST_F(TitleMenu, IdleReturnsInFrameNinetyTwo) {
    const Outcome o = menu();
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(waits, 92);
    EXPECT_EQ(calls_to(K.flip_page).size(), 92u);
    EXPECT_EQ(fade_args(), std::vector<uint16_t>{0}) << "one fade-in after the first frame";
    EXPECT_EQ(trail_of({K.wait_vretrace, K.fill_page, K.blit_sprite, K.flip_page, K.fade}).size() >= 6, true);
    const auto first = trail_of({K.wait_vretrace, K.fill_page, K.blit_sprite, K.flip_page, K.fade});
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 6),
              (std::vector<std::string>{"0000:07B0@098D", "0000:06E1@098D", "0D07:003B@098D", "0D07:003B@098D",
                                        "0D07:0B92@098D", "0000:0318@098D"}));
    EXPECT_EQ(calls_to(K.blit_sprite)[0].args[0], 160);
    EXPECT_EQ(calls_to(K.blit_sprite)[0].args[1], 100);
    EXPECT_EQ(calls_to(K.blit_sprite)[0].args[2], K.title_frame);
    EXPECT_EQ(choice(), 0);
    EXPECT_EQ(peek8(far_seg(), K.pace_flag.off), 1);
}

TEST_F(TitleMenu, AHeldKeyHoldsTheCount) {
    script = [this](int frame) {
        if (frame == 1) key(0x1E);
        if (frame == 10) key(0x9E);
    };
    const Outcome o = menu();
    EXPECT_TRUE(o.returned);
    // Frame 9 is the last frame with the key down: the count is 1 there.
    EXPECT_EQ(waits, 100) << "the 91st frame after the last one with a key held";

    SetUp();
    script = [this](int frame) {
        if (frame == 1) key(0x1E);
    };
    stop_after = 300;
    EXPECT_EQ(menu().status, 70) << "never times out while the key is held";
    TearDown();
}

TEST_F(TitleMenu, CursorMovesAndWraps) {
    script = [this](int frame) {
        const uint8_t keys[] = {0, 0x48, 0, 0x50, 0, 0x4B, 0, 0x4D, 0, 0x9E};
        if (frame >= 2 && frame <= 10 && keys[frame - 1]) key(keys[frame - 1]);
    };
    stop_after = 10;
    menu();
    ASSERT_GE(cursor_y.size(), 10u);
    EXPECT_EQ(std::vector<uint16_t>(cursor_y.begin(), cursor_y.begin() + 10),
              (std::vector<uint16_t>{90, 90, 108, 108, 90, 90, 108, 108, 90, 90}));
    EXPECT_EQ(peek8(far_seg(), K.last_scan.off), 0x9E) << "other codes are left as they are";
}

TEST_F(TitleMenu, EnterOnTheFirstEntryStartsAGame) {
    script = [this](int frame) {
        if (frame == 1) key(0x1C);
    };
    const Outcome o = menu();
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(choice(), 2);
    EXPECT_EQ(record().get(StateRecord::stage), 0);
    EXPECT_TRUE(calls_to(K.flip_page).empty()) << "no page flip";
    EXPECT_TRUE(calls_to(K.fade).empty());
    EXPECT_EQ(r.SP, qxtest::kStackTop);
}

TEST_F(TitleMenu, SpaceOnTheSecondEntryRunsTheOptionsScreen) {
    script = [this](int frame) {
        if (frame == 1) key(0x50);
        if (frame == 2) key(0x39);
    };
    stop_after = 3;
    EXPECT_EQ(menu().status, 70);
    EXPECT_EQ(fade_args(), (std::vector<uint16_t>{0, 1, 0}));
    EXPECT_EQ(calls_to(K.select_loop).size(), 1u);
    // Redrawn after it with the cursor still on the second entry, then one flip.
    EXPECT_EQ(cursor_y, (std::vector<uint16_t>{90, 108, 108}));
    EXPECT_EQ(calls_to(K.flip_page).size(), 2u);
    EXPECT_EQ(choice(), 1);
    EXPECT_EQ(peek8(far_seg(), K.last_scan.off), 0);
    EXPECT_EQ(record().get(StateRecord::stage), 7);
}

TEST_F(TitleMenu, QuitPrompt) {
    const struct {
        uint8_t answer;
        int status;
        bool quits, chains;
    } cases[] = {{0x15, 50, true, false}, {0x1E, 70, false, false}, {0x01, 60, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.answer});
        SetUp();
        script = [this](int frame) {
            if (frame == 1) key(0x44);
        };
        answer = c.answer;
        stop_after = 3;
        const Outcome o = menu();
        EXPECT_EQ(o.status, c.status);
        const auto prompt = calls_to(K.draw_ascii);
        ASSERT_EQ(prompt.size(), 1u);
        EXPECT_EQ(std::vector<uint16_t>(prompt[0].args.begin(), prompt[0].args.begin() + 5),
                  (std::vector<uint16_t>{88, 180, 255, 0x0C98, seg_rel(0x1044)}));
        EXPECT_EQ(calls_to(K.quit_to_dos).size(), c.quits ? 1u : 0u);
        EXPECT_EQ(calls_to(K.chain_next).size(), c.chains ? 1u : 0u);
        if (c.chains) {
            EXPECT_EQ(waits, 1) << "the same frame leaves";
            EXPECT_EQ(calls_to(K.chain_next)[0].args[0], 0);
        }
        TearDown();
    }
}

TEST_F(TitleMenu, EscChainsWithZero) {
    script = [this](int frame) {
        if (frame == 1) key(0x01);
    };
    EXPECT_EQ(menu().status, 60);
    const auto chain = calls_to(K.chain_next);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].args[0], 0);
    EXPECT_EQ(chain[0].ret_off, 0x098D);
    EXPECT_EQ(calls_to(K.flip_page).size(), 1u);
}

// --- route c ------------------------------------------------------------------------------------

class RouteC : public SelTopTest {
protected:
    void SetUp() override {
        SelTopTest::SetUp();
        spy(K.check_data_files, [this](CpuRegs*) { stage_at_check = record().get(StateRecord::stage); });
        spy(K.chain_next, [](CpuRegs*) { crt_exit(60); });
        bind({K.fade, K.wait_vretrace, K.fill_page, K.blit_image_transparent, K.flip_page});
    }
    // Each picture as (x, y, table entry).
    std::vector<std::vector<int>> pictures() const {
        std::vector<std::vector<int>> out;
        for (const auto& c : calls_to(K.blit_image_transparent)) {
            EXPECT_EQ(c.args[3], seg_rel(kFar));
            out.push_back({c.args[0], c.args[1], (c.args[2] - 0x0FE2) / 11});
        }
        return out;
    }
    int stage_at_check = -1;
};

TEST_F(RouteC, PicturesByStageAndTheChain) {
    const struct {
        uint8_t stage;
        int second, banner_x;
    } cases[] = {{0, 9, 110}, {2, 11, 143}, {3, 12, 143}, {4, 13, 131}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.stage});
        spies.calls.clear();
        record().set(StateRecord::stage, c.stage);
        const Outcome o = run(0x06C5, 0x105D);
        EXPECT_EQ(o.status, 60);
        EXPECT_EQ(pictures(),
                  (std::vector<std::vector<int>>{{99, 48, 8}, {189, 75, c.second}, {c.banner_x, 98, 2 + c.stage}}));
        EXPECT_EQ(stage_at_check, c.stage) << "raised only after the test";
        EXPECT_EQ(record().get(StateRecord::stage), c.stage + 1);
        EXPECT_EQ(calls_to(K.chain_next)[0].args[0], 2);
        EXPECT_EQ(trail(),
                  (std::vector<std::string>{"0000:0318@1088", "0000:07B0@1090", "0000:06E1@1099", "0D07:0E0F@10B1",
                                            "0D07:0E0F@10DE", "0D07:0E0F@111B", "0D07:0B92@1123", "0000:0318@112C",
                                            "06C5:1230@1134", "0000:0102@1147"}));
    }
}

TEST_F(RouteC, StageByteOutOfRangeSkipsTheStagePictures) {
    for (uint8_t stage : {uint8_t{5}, uint8_t{255}}) {
        SCOPED_TRACE(int{stage});
        spies.calls.clear();
        record().set(StateRecord::stage, stage);
        ::testing::internal::CaptureStderr();
        const Outcome o = run(0x06C5, 0x105D);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.status, 60);
        EXPECT_EQ(pictures(), (std::vector<std::vector<int>>{{99, 48, 8}}));
        EXPECT_NE(err.find("stage byte " + std::to_string(stage)), std::string::npos) << err;
        EXPECT_EQ(record().get(StateRecord::stage), static_cast<uint8_t>(stage + 1));
        EXPECT_EQ(calls_to(K.chain_next)[0].args[0], 2);
    }
}

}  // namespace
}  // namespace pctest
