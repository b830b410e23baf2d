#include "tests/game/story/story_fixture.h"

#include <csetjmp>
#include <cstdio>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"

namespace storytest {

namespace {

std::jmp_buf g_end;
Outcome* g_out = nullptr;

[[noreturn]] void on_exit(int status) {
    g_out->exited = true;
    g_out->status = status;
    std::longjmp(g_end, 1);
}

}  // namespace

void StoryTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(0x4000, 0x6000);
    crt_overlay_set(nullptr, nullptr, 0);
    crt_rand_reset();
    dos_exit_hook = on_exit;
}

namespace {
StoryTest* g_ticked = nullptr;  // the test whose tick runs at each poll
}  // namespace

void StoryTest::tick_every_poll() {
    g_ticked = this;
    rt_poll_interval = 1;
    rt_poll_countdown = 1;
    rt_poll_fn = [](CpuRegs* regs, uint32_t) { g_ticked->tick(regs); };
}

void StoryTest::TearDown() {
    if (g_ticked == this) {
        rt_poll_fn = nullptr;
        g_ticked = nullptr;
    }
    crt_close_streams();
    dos_exit_hook = nullptr;
    dos_init(game.path().c_str());
}

void StoryTest::load_program(const std::string& program) {
    const ProgramModule& m = qxtest::bind_program(program.c_str());
    r.DS = r.ES = seg_rel(m.dgroup);
    far_ = seg_rel(program == "prolog" ? 0x0F3B : 0x0DF1);
    for (uint16_t off = 0x1200; off < 0x1800; off += 2) poke16(r.DS, off, kPoison);
}

Outcome StoryTest::run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
    // Nothing with a destructor may be created between setjmp and longjmp.
    static Outcome out;
    out = Outcome{};
    g_out = &out;
    push_args(args);
    const uint16_t sp_after = static_cast<uint16_t>(r.SP + 2 * args.size());
    if (setjmp(g_end) == 0) {
        call(seg, off);
        out.returned = true;
    } else {
        rt_isr_reset();
        rt_shadow_reset();
        r.SP = sp_after;
    }
    g_out = nullptr;
    return out;
}

std::string hex_call(FarAddr c, uint16_t ret) {
    char t[32];
    std::snprintf(t, sizeof t, "%04X:%04X@%04X", c.seg, c.off, ret);
    return t;
}

std::vector<std::string> StoryTest::trail() const {
    std::vector<std::string> out;
    for (const qxtest::SpyCall& c : spies.calls) out.push_back(hex_call({c.seg, c.off}, c.ret_off));
    return out;
}

std::vector<qxtest::SpyCall> StoryTest::calls_to(FarAddr c) const {
    std::vector<qxtest::SpyCall> out;
    for (const qxtest::SpyCall& s : spies.calls) {
        if (s.seg == c.seg && s.off == c.off) out.push_back(s);
    }
    return out;
}

}  // namespace storytest
