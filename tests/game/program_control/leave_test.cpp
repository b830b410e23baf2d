// Leaving a program for the next one and quitting the game, in all eight
// programs: the handlers come off in reverse order, the select program keeps
// its table and record, the screen ends black on the first page, and execl
// or exit ends the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "game/blit/draw_page.h"
#include "game/program_control/state_record.h"
#include "host/ports.h"
#include "tests/game/program_control/pc_fixture.h"

namespace pctest {
namespace {

using namespace pc;

// The strings of the argument lists: path, argv[0], the device and voice
// letters and a route letter of each list's own.
const char* const kRoute[3] = {"N", "B", "E"};

class Leave : public PcTest {
protected:
    // Spies at every callee of another component; execl and exit are the
    // runtime's, behind spies that note their return offsets.
    void setup(const LeaveCopy& copy, uint16_t world = 0) {
        k = &copy;
        spies.calls.clear();
        for (FarAddr c : {k->mus_shutdown, k->kbd_restore, k->tmr_restore, k->voice, k->fade, k->fill_page,
                          k->flip_page, k->video_mode}) {
            spy(c, [this, c](CpuRegs*) { at_call(c); });
        }
        if (k->write_mode_zero == WriteModeZero::kCall)
            spy(k->write_mode, [this](CpuRegs*) { at_call(k->write_mode); });
        spy(k->execl, [](CpuRegs* regs) { s_execl(regs); });
        spy(k->exit, [](CpuRegs* regs) { s_exit(regs); });
        load_program(k->program);
        // The blitter module's paragraph in the draw page word.
        poke16(r.DS, k->draw_page_word, seg_rel(0x0D07));
        draw_page().set(DrawPage::page_seg, 0xA400);
        for (size_t i = 0; i < k->lists.size(); ++i) {
            const ExecList& l = k->lists[i];
            put_ds_str(l.path, "QVX.EXE");
            put_ds_str(l.argv0, "QVX");
            put_ds_str(l.argv1, "A");
            put_ds_str(l.argv2, "v");
            put_ds_str(l.argv3, kRoute[i]);
        }
        if (k->saves_table) {
            put_ds_str(k->table_name_chain, "SEL.SCO");
            put_ds_str(k->table_mode_chain, "wb");
            put_ds_str(k->table_name_quit, "SEL.SCO");
            put_ds_str(k->table_mode_quit, "wb");
            set_seg_word(k->table_stream, 0x3900);
            for (uint16_t i = 0; i < kSelBestTableBytes; ++i) {
                poke8(seg_of(k->table), static_cast<uint16_t>(k->table.off + i), static_cast<uint8_t>(i * 3 + 0x0A));
            }
            put_ds_str(kWriteSel.name, "QVX.REF");
            put_ds_str(kWriteSel.mode, "wb");
            set_seg_word(kWriteSel.stream, 0x3900);
            for (uint16_t i = 0; i < 24; ++i) {
                poke8(seg_rel(0x0DF2), static_cast<uint16_t>(0x1088 + i), static_cast<uint8_t>(0x1A - i));
            }
        }
        if (world) stage_state(world);
    }

    // The stage's save: its strings, and a player block of its own values.
    void stage_state(uint16_t world) {
        const StateFileCopy* s = nullptr;
        for (const StateFileCopy* c : {&kSaveStg1, &kSaveStg2, &kSaveStg3, &kSaveStg4, &kSaveStg5}) {
            if (c->dgroup == k->dgroup) s = c;
        }
        ASSERT_NE(s, nullptr);
        save = s;
        put_ds_str(s->name, "QVX.REF");
        put_ds_str(s->mode, "wb");
        set_seg_word(s->record, seg_rel(world));
        set_seg_word(s->stream, seg_rel(world));
        set_seg_word(s->player, seg_rel(world));
        for (uint16_t i = 0; i < 24; ++i)
            poke8(seg_rel(world), static_cast<uint16_t>(s->record.off + i), static_cast<uint8_t>(i));
        for (uint16_t i = 0; i < 0x11; ++i)
            poke8(seg_rel(world), static_cast<uint16_t>(s->player.off + i), static_cast<uint8_t>(0xC0 + i));
    }

    DrawPageRef draw_page() const { return DrawPageRef(0x0D07); }

    // What the screen and the files are when each callee is entered.
    void at_call(FarAddr c) {
        if (c.seg == k->fade.seg && c.off == k->fade.off) {
            table_at_fade = file("SEL.SCO");
            record_at_fade = file("QVX.REF");
        }
        if (c.seg == k->fill_page.seg && c.off == k->fill_page.off) {
            page_at_fill = draw_page().get(DrawPage::page_seg);
            port_out8(0x3CE, 0x05);
            mode_at_fill = port_in8(0x3CF);
        }
    }

    std::string table_bytes() const {
        std::string s;
        for (uint8_t b : peek_bytes(seg_of(k->table), k->table.off, kSelBestTableBytes)) s += static_cast<char>(b);
        return s;
    }
    std::string sel_record() const {
        std::string s;
        for (uint8_t b : peek_bytes(seg_rel(0x0DF2), 0x1088, 24)) s += static_cast<char>(b);
        return s;
    }
    std::vector<uint16_t> args_of(FarAddr c) const {
        const auto calls = calls_to(c);
        return calls.empty() ? std::vector<uint16_t>{} : calls.back().args;
    }

    const LeaveCopy* k = nullptr;
    const StateFileCopy* save = nullptr;
    std::string table_at_fade, record_at_fade;
    uint16_t page_at_fill = 0;
    uint8_t mode_at_fill = 0xFF;
};

// --- the select program -----------------------------------------------------------------

TEST_F(Leave, SelChainChoosesTheListBySelector) {
    const struct {
        uint16_t selector;
        int list;
        uint16_t ret;
    } cases[] = {{2, 0, 0x01ED}, {1, 1, 0x0230}, {0, 2, 0x026B}, {3, 2, 0x026B}, {0xFFFF, 2, 0x026B}};
    setup(kLeaveSel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        spies.calls.clear();
        const Outcome o = run(0x0000, 0x0102, {c.selector});
        ASSERT_TRUE(o.execd);
        EXPECT_EQ(o.path, "QVX.EXE");
        EXPECT_EQ(o.argv, (std::vector<std::string>{"QVX", "A", "v", kRoute[c.list]}));
        EXPECT_EQ(trail(), (std::vector<std::string>{"01DE:0115@0113", "00FB:0112@0118", "018A:003C@011D",
                                                     "0355:0056@0122", "0000:0318@0191", "0000:06E1@01A8",
                                                     "0D07:0B92@01B0", hex_call(0x0919, 0x2A3C, c.ret)}));
        EXPECT_EQ(args_of(k->fade)[0], 1);
        EXPECT_EQ(args_of(k->fill_page)[0], 0);
    }
}

TEST_F(Leave, SelChainWritesTableAndRecordBeforeTheFade) {
    setup(kLeaveSel);
    game.write("SEL.SCO",
               "an older table that is longer than eighty-five bytes..........................................");
    ASSERT_TRUE(run(0x0000, 0x0102, {2}).execd);
    EXPECT_EQ(table_at_fade, table_bytes());
    EXPECT_EQ(table_at_fade.size(), 85u);
    EXPECT_EQ(record_at_fade, sel_record());
    EXPECT_EQ(record_at_fade.size(), 24u);
    EXPECT_EQ(page_at_fill, 0xA000) << "the first page is filled";

    // Unchanged table and record: the files come back byte for byte.
    const std::string table = file("SEL.SCO"), record = file("QVX.REF");
    ASSERT_TRUE(run(0x0000, 0x0102, {1}).execd);
    EXPECT_EQ(file("SEL.SCO"), table);
    EXPECT_EQ(file("QVX.REF"), record);
}

TEST_F(Leave, SelQuitWritesTheFilesAndExitsSilently) {
    setup(kLeaveSel);
    ::testing::internal::CaptureStdout();
    const Outcome o = run(0x0000, 0x0277);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(trail(), (std::vector<std::string>{"0000:00EE@0289", "01DE:0115@0291", "00FB:0112@0296", "018A:003C@029B",
                                                 "0355:0056@02A0", "0919:01DF@030F"}));
    EXPECT_EQ(args_of(k->video_mode)[0], 3) << "text mode first";
    EXPECT_EQ(file("SEL.SCO"), table_bytes());
    EXPECT_EQ(file("QVX.REF"), sel_record());
}

// --- intro and ending ---------------------------------------------------------------------

TEST_F(Leave, PrologChainClosesOpenStreams) {
    setup(kLeaveProlog);
    game.write("OPEN.DAT", "x");
    put_ds_str(0x0100, "OPEN.DAT");
    put_ds_str(0x0110, "rb");
    push_args({0x0100, r.DS, 0x0110, r.DS});
    call(0x09B0, 0x079C);
    ASSERT_NE(r.DX, 0) << "a stream is open";
    const int slot = r.AX / 16;
    ASSERT_NE(g_iob_host[slot], nullptr);

    const Outcome o = run(0x0000, 0x18BB, {0x1234});
    ASSERT_TRUE(o.execd);
    EXPECT_EQ(o.argv, (std::vector<std::string>{"QVX", "A", "v", "N"}));
    EXPECT_EQ(trail(),
              (std::vector<std::string>{"0293:00D4@18C9", "053F:0110@18CE", "040A:0042@18D3", "026C:006D@18D8",
                                        "045E:00BC@18E1", "045E:04F8@18F8", "0E50:0B92@1900", "09B0:2800@193A"}));
    EXPECT_EQ(g_iob_host[slot], nullptr) << "fcloseall before execl";
    EXPECT_EQ(page_at_fill, 0xA000);
}

TEST_F(Leave, EpilogChainSetsWriteModeZeroKeepingTheOtherBits) {
    setup(kLeaveEpilog);
    port_out8(0x3CE, 0x05);
    port_out8(0x3CF, 0x43);  // write mode 3, bit 6
    const Outcome o = run(0x0000, 0x16BD);
    ASSERT_TRUE(o.execd);
    EXPECT_EQ(mode_at_fill, 0x40);
    EXPECT_EQ(page_at_fill, 0xA000);
    EXPECT_EQ(trail(),
              (std::vector<std::string>{"01B2:012F@16CB", "03F9:011C@16D0", "0337:0046@16D5", "018F:0065@16DA",
                                        "0359:00BF@16E3", "0359:0525@1707", "0D06:0B92@170F", "085B:28B4@1744"}));
}

TEST_F(Leave, PrologAndSelLeaveTheWriteModeAlone) {
    for (const LeaveCopy* c : {&kLeaveProlog, &kLeaveSel}) {
        SetUp();
        setup(*c);
        port_out8(0x3CE, 0x05);
        port_out8(0x3CF, 0x43);
        ASSERT_TRUE(run(0x0000, c == &kLeaveSel ? 0x0102 : 0x18BB, {2}).execd);
        EXPECT_EQ(mode_at_fill, 0x43) << c->program;
        TearDown();
    }
}

TEST_F(Leave, IntroAndEndingQuitsExitWithZero) {
    struct {
        const LeaveCopy* k;
        uint16_t off;
        std::vector<std::string> trail;
    } cases[] = {
        {&kLeaveProlog,
         0x1943,
         {"045E:00A8@1955", "0293:00D4@195D", "053F:0110@1962", "040A:0042@1967", "026C:006D@196C", "09B0:01DB@1975"}},
        {&kLeaveEpilog,
         0x174D,
         {"0359:00AB@175F", "01B2:012F@1767", "03F9:011C@176C", "0337:0046@1771", "018F:0065@1776", "085B:01E1@177F"}},
    };
    for (const auto& c : cases) {
        SetUp();
        setup(*c.k);
        ::testing::internal::CaptureStdout();
        const Outcome o = run(0x0000, c.off);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(trail(), c.trail);
        TearDown();
    }
}

// The quit key calls the quit from inside the keyboard handler: the exit
// unwinds through the handler's nesting level.
}  // namespace
}  // namespace pctest

QX_TEST_ROUTINE(pctest, 0123, 0000) {
    // The keyboard handler's quit path: interrupts off, end of interrupt,
    // interrupts on, then the quit.
    r->IF = 1;
    call_far(r, nullptr, 0x0000, 0x0277, 0x0123, 0x0050);
    iret(r);
}
QX_TEST_ROUTINE(pctest, 0124, 0000) {
    pushf(r);
    push16(r, r->CS);
    push16(r, 0xFFFF);
    rt_isr_call(r, qx_rows::f_pctest_0123_0000);
    retf(r);
}

namespace pctest {
namespace {

TEST_F(Leave, QuitInsideTheKeyboardHandlerUnwinds) {
    setup(kLeaveSel);
    far_register(0x0124, 0x0000, qx_rows::f_pctest_0124_0000, "irq1");
    const Outcome o = run(0x0124, 0x0000);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.isr_depth, 1) << "the run ended inside the handler";
    EXPECT_EQ(rt_isr_depth(), 0);
    EXPECT_EQ(file("QVX.REF"), sel_record());
}

// --- the stages -------------------------------------------------------------------------

struct StageCase {
    const LeaveCopy* k;
    uint16_t world;
    FarAddr chain, quit;
};
std::ostream& operator<<(std::ostream& os, const StageCase& c) { return os << c.k->program; }

const StageCase kStages[] = {
    {&kLeaveStg1, 0x15B9, {0x0383, 0x033D}, {0x0383, 0x041F}},
    {&kLeaveStg2, 0x16C3, {0x03BF, 0x039C}, {0x03BF, 0x047E}},
    {&kLeaveStg3, 0x15F4, {0x03AC, 0x03DC}, {0x03AC, 0x04BE}},
    {&kLeaveStg4, 0x15C0, {0x037D, 0x055F}, {0x037D, 0x0641}},
    {&kLeaveStg5, 0x13F3, {0x0360, 0x03C7}, {0x0360, 0x04A2}},
};

class StageLeave : public Leave, public ::testing::WithParamInterface<StageCase> {
protected:
    void SetUp() override {
        Leave::SetUp();
        setup(*GetParam().k, GetParam().world);
    }
    // The record buffer with the player block's values in its carried fields.
    std::string saved_record() const {
        const uint16_t w = seg_rel(GetParam().world);
        std::string s;
        for (uint16_t i = 0; i < 24; ++i) s += static_cast<char>(i);
        const uint16_t rec_at[] = {0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
        const uint16_t ply_at[] = {0x00, 0x01, 0x02, 0x05, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
        for (int i = 0; i < 13; ++i)
            s[rec_at[i]] = static_cast<char>(peek8(w, static_cast<uint16_t>(save->player.off + ply_at[i])));
        return s;
    }
};

TEST_P(StageLeave, ChainByAbandoned) {
    const StageCase& c = GetParam();
    const struct {
        uint16_t abandoned;
        const char* route;
    } cases[] = {{0, kRoute[1]}, {1, kRoute[0]}, {2, kRoute[0]}, {0xFFFF, kRoute[0]}};
    for (const auto& a : cases) {
        SCOPED_TRACE(a.abandoned);
        spies.calls.clear();
        draw_page().set(DrawPage::page_seg, 0xA400);
        const Outcome o = run(c.chain.seg, c.chain.off, {a.abandoned});
        ASSERT_TRUE(o.execd);
        EXPECT_EQ(o.argv, (std::vector<std::string>{"QVX", "A", "v", a.route}));
        EXPECT_EQ(calls_to(k->execl).size(), 1u);
        EXPECT_EQ(page_at_fill, 0xA000) << "A000h in the draw page word before the fill";
        EXPECT_EQ(file("QVX.REF"), saved_record()) << "the player block's copy";
    }
}

TEST_P(StageLeave, ChainOrderAndWriteMode) {
    const StageCase& c = GetParam();
    port_out8(0x3CE, 0x05);
    port_out8(0x3CF, 0x42);
    ASSERT_TRUE(run(c.chain.seg, c.chain.off, {0}).execd);
    const uint16_t e = c.chain.off;
    std::vector<std::string> want = {hex_call(k->mus_shutdown.seg, k->mus_shutdown.off, e),
                                     hex_call(k->kbd_restore.seg, k->kbd_restore.off, e),
                                     hex_call(k->tmr_restore.seg, k->tmr_restore.off, e),
                                     hex_call(k->voice.seg, k->voice.off, e), hex_call(k->fade.seg, k->fade.off, e)};
    if (k->write_mode_zero == WriteModeZero::kCall) {
        want.push_back(hex_call(k->write_mode.seg, k->write_mode.off, e));
        EXPECT_EQ(args_of(k->write_mode)[0], 0);
    } else {
        EXPECT_EQ(mode_at_fill, 0x40) << "stage 5 selects write mode 0 itself";
    }
    want.push_back(hex_call(k->fill_page.seg, k->fill_page.off, e));
    want.push_back(hex_call(k->flip_page.seg, k->flip_page.off, e));
    want.push_back(hex_call(k->execl.seg, k->execl.off, e));
    EXPECT_EQ(trail(), want);
}

TEST_P(StageLeave, QuitSavesAndOnlyStageTwoPrints) {
    const StageCase& c = GetParam();
    const bool prints = std::string(k->program) == "stg2";
    if (prints) put_ds_str(0x0D76, "Thanks for playing");
    ::testing::internal::CaptureStdout();
    const Outcome o = run(c.quit.seg, c.quit.off);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(out, prints ? "Thanks for playing\n" : "");
    EXPECT_EQ(args_of(k->video_mode)[0], 3);
    EXPECT_EQ(trail().front(), hex_call(k->video_mode.seg, k->video_mode.off, c.quit.off));
    EXPECT_EQ(file("QVX.REF"), saved_record());
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageLeave, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param.k->program); });

}  // namespace
}  // namespace pctest
