// The stage programs' effect notes, the dispatch's effect slots and where
// every copy is registered.
#include "core/dispatch.h"
#include "core/far_table.h"
#include "tests/game/music_seq/seq_fixture.h"

namespace seqtest {
namespace {

constexpr uint16_t kVectorOff = 0x0040;

class Effects : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.adl_note_on.seg, c.adl_note_on.off);
        spies.at(c.adl_note_off.seg, c.adl_note_off.off);
        spies.at(kHandlerSeg, kVectorOff);
        use_program(GetParam());
        far().set(s->sfx_vector, FarPtr{kVectorOff, seg_rel(kHandlerSeg)});
        for (uint16_t i = 0; i < 6; ++i) {
            ds().set(s->sfx_notes_ch10[i], static_cast<uint8_t>(0x20 + i));
            ds().set(s->sfx_notes_ch15[i], static_cast<uint8_t>(0x30 + i));
        }
    }
};

struct SfxCase {
    uint8_t device, interface;
    uint16_t effect, velocity;
    std::vector<uint16_t> on, off;  // adl_note_on / adl_note_off arguments
    std::vector<uint16_t> sent;     // words through the effect vector
    int polls;
};

TEST_P(Effects, Note) {
    const std::vector<SfxCase> cases = {
        {2, 1, 1, 127, {}, {}, {}, 0},  // Sound Blaster MIDI: nothing at all
        {3, 1, 2, 127, {}, {}, {}, 0},
        {1, 0, 1, 127, {}, {}, {}, 0},
        {0, 0, 1, 127, {}, {}, {}, 0},
        {5, 0, 1, 127, {}, {}, {}, 0},
        {2, 0, 0, 127, {}, {}, {}, 1},
        {2, 0, 2, 127, {}, {}, {}, 1},
        {2, 0, 5, 127, {}, {}, {}, 1},
        {2, 0, 1, 1, {9, 60}, {}, {}, 1},
        {2, 0, 1, 127, {9, 60}, {}, {}, 1},
        {2, 0, 1, 0, {}, {9}, {}, 1},
        {3, 0, 2, 127, {}, {}, {0x99, 0x22, 0x7F}, 1},
        {3, 0, 5, 0, {}, {}, {0x99, 0x25, 0x00}, 1},
        {4, 0, 0, 0, {}, {}, {0x9E, 0x30, 0x00}, 1},
        {4, 2, 3, 100, {}, {}, {0x9E, 0x33, 100}, 1},
    };
    for (const SfxCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "device " << int{t.device} << " interface " << int{t.interface} << " effect "
                                        << t.effect << " velocity " << t.velocity);
        spies.calls.clear();
        far().set(s->device, t.device);
        far().set(s->midi_interface, t.interface);
        rt_poll_countdown = 1000;
        push_args({t.effect, t.velocity});
        call_seq(k->sfx_note);
        EXPECT_EQ(1000 - rt_poll_countdown, t.polls);
        const auto on = calls_at(k->adl_note_on);
        ASSERT_EQ(on.size(), t.on.empty() ? 0u : 1u);
        if (!t.on.empty()) {
            EXPECT_EQ(on[0].args[0], t.on[0]);
            EXPECT_EQ(on[0].args[1], t.on[1]);
            EXPECT_EQ(on[0].ret_off, k->ret_sfx_adl_on);
        }
        const auto off = calls_at(k->adl_note_off);
        ASSERT_EQ(off.size(), t.off.empty() ? 0u : 1u);
        if (!t.off.empty()) {
            EXPECT_EQ(off[0].args[0], t.off[0]);
            EXPECT_EQ(off[0].ret_off, k->ret_sfx_adl_off);
        }
        const auto sent = calls_at(FarAddr{kHandlerSeg, kVectorOff});
        std::vector<uint16_t> words;
        for (const qxtest::SpyCall& c : sent) words.push_back(c.args[0]);
        EXPECT_EQ(words, t.sent);
        if (sent.size() == 3) {
            const uint16_t* rets = t.device == 3 ? k->ret_sfx_mt32 : k->ret_sfx_sc55;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[static_cast<size_t>(i)].ret_off, rets[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, Effects, ::testing::ValuesIn(kStages));

// The dispatch's effect slots, served after each event in slot order.
class EffectSlots : public SeqTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        const SeqCopy& c = copy_of(GetParam());
        spies.at(c.seg, c.track_end, [](CpuRegs* rr) { rr->AX = 40; });
        if (c.effect_step) spies.at(c.seg, c.sfx_note);
        use_program(GetParam());
        // One channel event at the current track.
        poke_bytes(kImageSeg, 0, {0x90, 0x3C, 0x40});
        far().set(s->track_position[0], FarPtr{0, kImageSeg});
        far().set(s->track_cursor, FarPtr{s->track_position[0].off, data_seg()});
        far().set(s->status_cursor, FarPtr{s->track_status[0].off, data_seg()});
    }
};

TEST_P(EffectSlots, StartEndAndWrap) {
    if (!k->effect_step) {
        // No effect step: the slots' bytes stay whatever they are.
        call_seq(k->process_events);
        for (const qxtest::SpyCall& c : spies.calls) EXPECT_NE(c.off, k->sfx_note);
        return;
    }
    // counter, limit per slot: 0/0 starts, 5/5 ends, FF/FF ends and wraps,
    // FF/7 idle, 3/9 counting, 0/4 starts.
    const uint8_t counter[6] = {0, 5, 0xFF, 0xFF, 3, 0};
    const uint8_t limit[6] = {0, 5, 0xFF, 7, 9, 4};
    for (uint16_t i = 0; i < 6; ++i) {
        ds().set(s->sfx_step[i], counter[i]);
        ds().set(s->sfx_length[i], limit[i]);
        ds().set(s->sfx_start_arg[i], static_cast<uint8_t>(0x70 + i));
    }
    rt_poll_countdown = 1000;
    call_seq(k->process_events);
    EXPECT_EQ(r.AX, 40);
    EXPECT_EQ(1000 - rt_poll_countdown, 6);  // one step per slot
    std::vector<std::pair<uint16_t, uint16_t>> got;
    std::vector<uint16_t> rets;
    for (const qxtest::SpyCall& c : calls_at(FarAddr{k->seg, k->sfx_note})) {
        got.emplace_back(c.args[0], c.args[1]);
        rets.push_back(c.ret_off);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0x70}, {1, 0}, {2, 0}, {5, 0x75}}));
    EXPECT_EQ(rets, (std::vector<uint16_t>{k->ret_sfx_start, k->ret_sfx_end, k->ret_sfx_end, k->ret_sfx_start}));
    const uint8_t after[6] = {1, 6, 0, 0xFF, 3, 1};
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds().get(s->sfx_step[i]), after[i]) << i;
    // The wrapped counter starts its effect again at the next pass.
    spies.calls.clear();
    far().set(s->track_position[0], FarPtr{0, kImageSeg});
    call_seq(k->process_events);
    const auto again = calls_at(FarAddr{k->seg, k->sfx_note});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].args[0], 2);
    EXPECT_EQ(again[0].args[1], 0x72);
}

INSTANTIATE_TEST_SUITE_P(Programs, EffectSlots, ::testing::ValuesIn(kAll));

// Every copy at its address, bound to its family's entry in its program's
// instance record.
struct Row {
    const char* program;
    Routine fn;
    const SeqCopy* copy;
    uint16_t SeqCopy::*entry;
    uint16_t seg, off;
};
#define ROW(p, S, O, copy, field) \
    { #p, qx_rows::f_##p##_##S##_##O, &copy, &SeqCopy::field, 0x##S, 0x##O }
const Row kRows[] = {
    ROW(menu, 00F2, 05B6, kSeqMenu, track_end),      ROW(menu, 00F2, 07FB, kSeqMenu, note),
    ROW(menu, 00F2, 0B9F, kSeqMenu, channel_event),  ROW(menu, 00F2, 0F5B, kSeqMenu, tick),
    ROW(menu, 00F2, 0F8E, kSeqMenu, process_events), ROW(prolog, 0293, 05BD, kSeqProlog, track_end),
    ROW(prolog, 0293, 0802, kSeqProlog, note),       ROW(prolog, 0293, 0BA6, kSeqProlog, channel_event),
    ROW(prolog, 0293, 0F62, kSeqProlog, tick),       ROW(prolog, 0293, 0F95, kSeqProlog, process_events),
    ROW(sel, 01DE, 0612, kSeqSel, track_end),        ROW(sel, 01DE, 0868, kSeqSel, note),
    ROW(sel, 01DE, 0C0C, kSeqSel, channel_event),    ROW(sel, 01DE, 0FC8, kSeqSel, tick),
    ROW(sel, 01DE, 0FFB, kSeqSel, process_events),   ROW(stg1, 0209, 060C, kSeqStg1, track_end),
    ROW(stg1, 0209, 0862, kSeqStg1, note),           ROW(stg1, 0209, 0C06, kSeqStg1, channel_event),
    ROW(stg1, 0209, 0FC2, kSeqStg1, tick),           ROW(stg1, 0209, 0FF5, kSeqStg1, process_events),
    ROW(stg1, 0209, 16AD, kSeqStg1, sfx_note),       ROW(stg2, 0245, 0612, kSeqStg2, track_end),
    ROW(stg2, 0245, 0868, kSeqStg2, note),           ROW(stg2, 0245, 0C0C, kSeqStg2, channel_event),
    ROW(stg2, 0245, 0FC8, kSeqStg2, tick),           ROW(stg2, 0245, 0FFB, kSeqStg2, process_events),
    ROW(stg2, 0245, 16B3, kSeqStg2, sfx_note),       ROW(stg3, 0232, 060E, kSeqStg3, track_end),
    ROW(stg3, 0232, 0864, kSeqStg3, note),           ROW(stg3, 0232, 0C08, kSeqStg3, channel_event),
    ROW(stg3, 0232, 0FC4, kSeqStg3, tick),           ROW(stg3, 0232, 0FF7, kSeqStg3, process_events),
    ROW(stg3, 0232, 16AF, kSeqStg3, sfx_note),       ROW(stg4, 0202, 061A, kSeqStg4, track_end),
    ROW(stg4, 0202, 0870, kSeqStg4, note),           ROW(stg4, 0202, 0C14, kSeqStg4, channel_event),
    ROW(stg4, 0202, 0FD0, kSeqStg4, tick),           ROW(stg4, 0202, 1003, kSeqStg4, process_events),
    ROW(stg4, 0202, 16BB, kSeqStg4, sfx_note),       ROW(stg5, 01E5, 061A, kSeqStg5, track_end),
    ROW(stg5, 01E5, 0870, kSeqStg5, note),           ROW(stg5, 01E5, 0C14, kSeqStg5, channel_event),
    ROW(stg5, 01E5, 0FD0, kSeqStg5, tick),           ROW(stg5, 01E5, 1003, kSeqStg5, process_events),
    ROW(stg5, 01E5, 16BB, kSeqStg5, sfx_note),       ROW(epilog, 01B2, 061E, kSeqEpilog, track_end),
    ROW(epilog, 01B2, 089B, kSeqEpilog, note),       ROW(epilog, 01B2, 0C63, kSeqEpilog, channel_event),
    ROW(epilog, 01B2, 102D, kSeqEpilog, tick),       ROW(epilog, 01B2, 1060, kSeqEpilog, process_events),
};
#undef ROW

class Registration : public qxtest::MachineTest {};

TEST_F(Registration, EveryCopyAtItsAddress) {
    EXPECT_EQ(std::size(kRows), 50u);
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.program << " " << std::hex << row.seg << ":" << row.off);
        far_reset();
        const ProgramRows* rows = program_rows(row.program);
        ASSERT_NE(rows, nullptr);
        rows->register_fn();
        EXPECT_EQ(far_lookup(seg_rel(row.seg), row.off), row.fn);
        EXPECT_EQ(row.copy->seg, row.seg);
        EXPECT_EQ(row.copy->*row.entry, row.off);
        EXPECT_STREQ(row.copy->s->program, row.program);
    }
}

}  // namespace
}  // namespace seqtest
