#include "tests/game/stage_loop/stage_fixture.h"

#include <csetjmp>
#include <cstdio>

#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"
#include "tests/support/programs.h"

namespace stgtest {

namespace {

std::jmp_buf g_end;
Outcome* g_out = nullptr;

[[noreturn]] void on_exit(int status) {
    g_out->exited = true;
    g_out->status = status;
    std::longjmp(g_end, 1);
}

}  // namespace

void StageLoopTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(0x4000, 0x6000);
    crt_overlay_set(nullptr, nullptr, 0);
    crt_rand_reset();
    dos_exit_hook = on_exit;
}

void StageLoopTest::TearDown() {
    crt_close_streams();
    dos_exit_hook = nullptr;
    dos_init(game.path().c_str());
}

void StageLoopTest::load_program(const std::string& program) {
    const ProgramModule& m = qxtest::bind_program(program.c_str());
    dgroup_ = seg_rel(m.dgroup);
    world_ = seg_rel(qxtest::stage_world_para(program));
    r.DS = r.ES = dgroup_;
    for (uint16_t off = 0x0A00; off < 0x0E00; off += 2) poke16(dgroup_, off, kPoison);
}

Outcome StageLoopTest::run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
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

void StageLoopTest::put_ds_str(uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        poke8(r.DS, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

std::string hex_call(FarAddr c, uint16_t ret) {
    char t[32];
    std::snprintf(t, sizeof t, "%04X:%04X@%04X", c.seg, c.off, ret);
    return t;
}

std::vector<std::string> StageLoopTest::trail() const {
    std::vector<std::string> out;
    for (const qxtest::SpyCall& c : spies.calls) out.push_back(hex_call({c.seg, c.off}, c.ret_off));
    return out;
}

std::vector<qxtest::SpyCall> StageLoopTest::calls_to(FarAddr c) const {
    std::vector<qxtest::SpyCall> out;
    for (const qxtest::SpyCall& s : spies.calls) {
        if (s.seg == c.seg && s.off == c.off) out.push_back(s);
    }
    return out;
}

}  // namespace stgtest
