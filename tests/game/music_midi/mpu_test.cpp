// The MPU-401 module in every program, both builds: against the emulated
// interface through the real port emulation, and with scripted port reads
// where the waits need answers the emulated interface never gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/game/music_midi/midi_fixture.h"

namespace miditest {
namespace {

using qxtest::PortAccess;

constexpr PortAccess in(uint16_t port, uint8_t v) { return {0, port, v}; }
constexpr PortAccess out(uint16_t port, uint8_t v) { return {1, port, v}; }

class Mpu : public MidiTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The program's inp as a spy that answers from `script` (port, read
    // number at that port) and logs each read beside the real writes.
    std::function<uint8_t(uint16_t, int)> script;
    int reads_330 = 0, reads_331 = 0;
    // Attached after the machine's reset, which detaches any port trace.
    std::optional<qxtest::PortLog> log;
    void SetUp() override {
        MidiTest::SetUp();
        log.emplace();
    }

    void script_inp() {
        const MpuCopy& k = mpu_of(GetParam());
        spies.at(k.crt.seg, k.crt.inp, [this](CpuRegs* rr) {
            const uint16_t port = rd16(rr->SS, static_cast<uint16_t>(rr->SP + 4));
            const int n = port == kMpuData ? reads_330++ : reads_331++;
            const uint8_t v = script(port, n);
            log->all.push_back(in(port, v));
            rr->AX = v;
        });
    }
    std::vector<PortAccess> port_ins(uint16_t port) const {
        std::vector<PortAccess> v;
        for (const PortAccess& a : log->all) {
            if (!a.is_out && a.port == port) v.push_back(a);
        }
        return v;
    }
};

INSTANTIATE_TEST_SUITE_P(AllPrograms, Mpu, ::testing::ValuesIn(kAllPrograms));

// On the emulated interface: the data port read once, then two commands, each
// written after one status read and acknowledged at the first data read.
TEST_P(Mpu, InitOnTheEmulatedInterface) {
    use_program(GetParam());
    qxtest::AudioLog audio;
    mark_registers();
    rt_poll_countdown = 100;
    call_with(mpu->seg, mpu->init, {});
    EXPECT_EQ(log->all, (std::vector<PortAccess>{
                            in(0x330, 0xFE),  //
                            in(0x331, 0x00),
                            out(0x331, 0xFF),
                            in(0x331, 0x00),
                            in(0x330, 0xFE),  //
                            in(0x331, 0x00),
                            out(0x331, 0x3F),
                            in(0x331, 0x00),
                            in(0x330, 0xFE),
                        }));
    EXPECT_EQ(r.AX, mpu->separate_build ? 0x00FE : 0x0001);
    EXPECT_TRUE(audio.midi.empty());
    EXPECT_EQ(g_io.unhandled, 2u);  // the two command writes
    EXPECT_EQ(rt_poll_countdown, 98);
    expect_registers_kept();
}

// The frame words each build leaves below the caller's stack: the ending
// program's build keeps its counters and the byte read in frame words, the
// other build in SI; the untouched words keep what was there.
TEST_P(Mpu, FrameWords) {
    use_program(GetParam());
    const bool e = mpu->separate_build;
    constexpr uint16_t kUntouched = 0xEEEE;
    // The word at BP-d of a routine called with `args` argument words.
    auto run = [&](uint16_t entry, std::initializer_list<uint16_t> args, std::initializer_list<uint16_t> ds,
                   std::initializer_list<uint16_t> want) {
        const uint16_t sp = static_cast<uint16_t>(r.SP - 2 * args.size());
        for (uint16_t a = static_cast<uint16_t>(sp - 64); a != sp; ++a) poke8(r.SS, a, 0xEE);
        call_with(mpu->seg, entry, args);
        const uint16_t bp = static_cast<uint16_t>(sp - 6);
        auto w = want.begin();
        for (uint16_t d : ds) {
            SCOPED_TRACE(d);
            EXPECT_EQ(peek16(r.SS, static_cast<uint16_t>(bp - d)), *w++);
        }
    };
    // mpu_init: BP-2 unused; BP-4 the byte read (ending build); BP-6 0;
    // BP-8 0 (ending build).
    run(mpu->init, {}, {2, 4, 6, 8}, {kUntouched, e ? uint16_t{0x00FE} : kUntouched, 0, e ? uint16_t{0} : kUntouched});
    // mpu_command: BP-2 the last data byte; BP-4 the counter (ending build).
    run(mpu->command, {0x3F}, {2, 4}, {0x00FE, e ? uint16_t{0} : kUntouched});
    // mpu_write_data: BP-2 the counter (ending build).
    run(mpu->write_data.entry, {0x90}, {2}, {e ? uint16_t{0} : kUntouched});
}

// mpu_init's calls: its program's inp and mpu_command, with its offsets.
TEST_P(Mpu, InitCallsItsRoutinesWithItsOffsets) {
    const MpuCopy& k = mpu_of(GetParam());
    spies.at(k.crt.seg, k.crt.inp, [](CpuRegs* rr) { rr->AX = 0x55; });
    spies.at(k.seg, k.command, [](CpuRegs* rr) { rr->AX = 0x0077; });
    use_program(GetParam());
    call_with(k.seg, k.init, {});
    ASSERT_EQ(spies.calls.size(), 3u);
    EXPECT_EQ(spies.calls[0].args[0], kMpuData);
    EXPECT_EQ(spies.calls[0].ret_off, k.ret_init_inp);
    EXPECT_EQ(spies.calls[1].args[0], kMpuReset);
    EXPECT_EQ(spies.calls[1].ret_off, k.ret_init_reset);
    EXPECT_EQ(spies.calls[2].args[0], kMpuUartMode);
    EXPECT_EQ(spies.calls[2].ret_off, k.ret_init_uart);
    for (const auto& c : spies.calls) EXPECT_EQ(c.caller_cs, seg_rel(k.seg));
    EXPECT_EQ(r.AX, k.separate_build ? 0x0077 : 0x0001);
}

// The data routines on the emulated interface: one status read, the byte
// written, AX the byte; the high byte of the argument has no effect.
TEST_P(Mpu, WriteDataOnTheEmulatedInterface) {
    use_program(GetParam());
    for (const MpuWrite* w : {&mpu->write_data, &mpu->write_data2}) {
        if (w->entry == kNoEntry) continue;
        qxtest::AudioLog audio;
        log->all.clear();
        mark_registers();
        rt_poll_countdown = 100;
        const auto args = call_with(mpu->seg, w->entry, {0x12C0});
        EXPECT_EQ(log->all, (std::vector<PortAccess>{in(0x331, 0x00), out(0x330, 0xC0)}));
        EXPECT_EQ(audio.midi, (std::vector<uint8_t>{0xC0}));
        EXPECT_EQ(r.AX, 0x00C0);
        EXPECT_EQ(args, (std::vector<uint16_t>{0x12C0}));
        EXPECT_EQ(rt_poll_countdown, 100);
        expect_registers_kept();
    }
}

// Scripted waits of the data routines: the reads, the poll steps at the
// copy's site, the byte written in the end whatever the status showed.
struct WriteCase {
    const char* name;
    std::function<uint8_t(int)> status;  // by read number
    int reads;
    int polls;
};

TEST_P(Mpu, WriteDataWaits) {
    const WriteCase cases[] = {
        {"busy five times", [](int n) -> uint8_t { return n < 5 ? 0x40 : 0x00; }, 6, 5},
        {"busy for ever", [](int) -> uint8_t { return 0x40; }, 256, 255},
        {"busy, byte waiting", [](int) -> uint8_t { return 0xC0; }, 256, 255},
        {"no byte waiting only", [](int) -> uint8_t { return 0x80; }, 1, 0},
    };
    script_inp();
    use_program(GetParam());
    for (const WriteCase& c : cases) {
        for (const MpuWrite* w : {&mpu->write_data, &mpu->write_data2}) {
            if (w->entry == kNoEntry) continue;
            SCOPED_TRACE(c.name);
            qxtest::AudioLog audio;
            qxtest::ScriptedPoll poll;
            log->all.clear();
            spies.calls.clear();
            reads_331 = 0;
            script = [&](uint16_t, int n) { return c.status(n); };
            mark_registers();
            rt_poll_interval = rt_poll_countdown = 1;  // every step polls
            const auto args = call_with(mpu->seg, w->entry, {0x0090});
            EXPECT_EQ(static_cast<int>(port_ins(0x331).size()), c.reads);
            ASSERT_FALSE(log->all.empty());
            EXPECT_EQ(log->all.back(), out(0x330, 0x90));
            EXPECT_EQ(audio.midi, (std::vector<uint8_t>{0x90}));
            EXPECT_EQ(r.AX, 0x0090);
            EXPECT_EQ(static_cast<int>(poll.count), c.polls);
            for (uint32_t id : poll.loop_ids) EXPECT_EQ(id, w->poll_wait);
            for (const auto& call : spies.calls) EXPECT_EQ(call.ret_off, w->ret_inp);
            EXPECT_EQ(args, (std::vector<uint16_t>{0x0090}));
            expect_registers_kept();
        }
    }
}

// Scripted commands: the status reads before and after the write, the data
// reads, the answer, the poll steps at each of the three sites.
struct CommandCase {
    const char* name;
    std::function<uint8_t(int)> status_before;  // by read number
    std::function<uint8_t(int)> status_after;   // by read number after the write
    std::function<uint8_t(int)> data;           // by read number
    int reads_before, reads_after, data_reads;
    uint16_t ax;
    int polls_wait, polls_byte, polls_ack;
};

TEST_P(Mpu, CommandWaits) {
    auto ready = [](int) -> uint8_t { return 0x00; };
    auto ack = [](int) -> uint8_t { return 0xFE; };
    const CommandCase cases[] = {
        {"busy five times", [](int n) -> uint8_t { return n < 5 ? 0x40 : 0x00; }, ready, ack,  //
         6, 1, 1, 0x00FE, 5, 0, 1},
        {"no byte for ten reads", ready, [](int n) -> uint8_t { return n < 10 ? 0x80 : 0x00; }, ack, 1, 11, 1, 0x00FE,
         0, 10, 1},
        {"acknowledge third", ready, ready, [](int n) -> uint8_t { return n == 0   ? 0x12
                                                                          : n == 1 ? 0x34
                                                                                   : 0xFE; },  //
         1, 3, 3, 0x00FE, 0, 0, 3},
        {"never ready, never a byte", [](int) -> uint8_t { return 0xC0; }, [](int) -> uint8_t { return 0xC0; },
         [](int) -> uint8_t { return 0xFF; },  //
         256, 256, 1, 0x00FF, 255, 255, 1},
        {"no byte, then the acknowledge", ready, [](int) -> uint8_t { return 0x80; }, ack,  //
         1, 256, 1, 0x00FE, 0, 255, 1},
        {"a byte always, never the acknowledge", ready, ready, [](int) -> uint8_t { return 0x12; }, 1, 256, 256, 0x0012,
         0, 0, 256},
    };
    script_inp();
    use_program(GetParam());
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::ScriptedPoll poll;
        log->all.clear();
        reads_330 = reads_331 = 0;
        int written_after = -1;  // status reads made before the write
        script = [&](uint16_t port, int n) -> uint8_t {
            if (port == kMpuData) return c.data(n);
            if (written_after < 0 && !log->outs().empty()) written_after = n;
            return written_after < 0 ? c.status_before(n) : c.status_after(n - written_after);
        };
        mark_registers();
        rt_poll_interval = rt_poll_countdown = 1;  // every step polls
        const auto args = call_with(mpu->seg, mpu->command, {0x12FF});
        ASSERT_EQ(log->outs(), (std::vector<PortAccess>{out(0x331, 0xFF)}));
        EXPECT_EQ(written_after, c.reads_before);
        EXPECT_EQ(reads_331 - c.reads_before, c.reads_after);
        EXPECT_EQ(reads_330, c.data_reads);
        EXPECT_EQ(r.AX, c.ax);
        int wait = 0, byte = 0, acks = 0;
        for (uint32_t id : poll.loop_ids) {
            if (id == mpu->poll_cmd_wait)
                ++wait;
            else if (id == mpu->poll_cmd_byte)
                ++byte;
            else if (id == mpu->poll_cmd_ack)
                ++acks;
            else
                ADD_FAILURE() << "poll id " << std::hex << id;
        }
        EXPECT_EQ(wait, c.polls_wait);
        EXPECT_EQ(byte, c.polls_byte);
        EXPECT_EQ(acks, c.polls_ack);
        EXPECT_EQ(args, (std::vector<uint16_t>{0x12FF}));
        expect_registers_kept();
    }
}

// The offsets that mpu_command's calls push, in order.
TEST_P(Mpu, CommandCallsWithItsOffsets) {
    const MpuCopy& k = mpu_of(GetParam());
    spies.at(k.crt.seg, k.crt.outp);
    script_inp();
    use_program(GetParam());
    script = [](uint16_t port, int n) -> uint8_t {
        if (port == kMpuData) return 0xFE;
        return n == 0 ? 0x40 : n == 2 ? 0x80 : 0x00;
    };
    call_with(k.seg, k.command, {0x00FF});
    std::vector<uint16_t> rets;
    for (const auto& c : spies.calls) {
        EXPECT_EQ(c.caller_cs, seg_rel(k.seg));
        rets.push_back(c.ret_off);
    }
    EXPECT_EQ(rets, (std::vector<uint16_t>{k.ret_cmd_wait, k.ret_cmd_wait, k.ret_cmd_outp, k.ret_cmd_byte,
                                           k.ret_cmd_byte, k.ret_cmd_data}));
    ASSERT_EQ(spies.calls.size(), 6u);
    EXPECT_EQ(spies.calls[2].args[0], kMpuStatus);
    EXPECT_EQ(spies.calls[2].args[1], 0x00FF);
}

}  // namespace
}  // namespace miditest
