#include "tests/game/program_control/pc_fixture.h"

#include <csetjmp>
#include <cstdio>

#include "core/programs.h"
#include "tests/support/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/program_files.h"

namespace pctest {

namespace {

std::jmp_buf g_end;
Outcome* g_out = nullptr;

[[noreturn]] void on_exit(int status) {
    g_out->exited = true;
    g_out->status = status;
    g_out->isr_depth = rt_isr_depth();
    std::longjmp(g_end, 1);
}

[[noreturn]] void on_exec(const char* path, int argc, const char* const* argv) {
    g_out->execd = true;
    g_out->path = path;
    for (int i = 0; i < argc; ++i) g_out->argv.emplace_back(argv[i]);
    g_out->isr_depth = rt_isr_depth();
    std::longjmp(g_end, 1);
}

}  // namespace

void PcTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(kHeapFirst, kHeapEnd);
    crt_overlay_set(nullptr, nullptr, 0);
    dos_exit_hook = on_exit;
    crt_exec_hook = on_exec;
}

void PcTest::TearDown() {
    crt_close_streams();
    dos_exit_hook = nullptr;
    crt_exec_hook = nullptr;
    dos_init(game.path().c_str());
}

void PcTest::load_program(const std::string& program) {
    const ProgramModule& m = qxtest::bind_program(program.c_str());
    dgroup_ = seg_rel(m.dgroup);
    r.DS = r.ES = dgroup_;
}

Outcome PcTest::run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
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
        // The runner starts the next program with a fresh call state.
        rt_isr_reset();
        rt_shadow_reset();
        r.SP = sp_after;
    }
    g_out = nullptr;
    return out;
}

void PcTest::put_str(uint16_t seg, uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        poke8(seg, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

std::string PcTest::get_str(uint16_t seg, uint16_t off) const {
    std::string s;
    for (uint16_t i = 0; i < 512; ++i) {
        const uint8_t c = peek8(seg, static_cast<uint16_t>(off + i));
        if (!c) break;
        s += static_cast<char>(c);
    }
    return s;
}

void PcTest::set_seg_word(const FarPlace& v, uint16_t para) {
    if (v.via == FarPlace::kSegWord) poke16(r.DS, v.seg, para);
}

std::string hex_call(uint16_t seg, uint16_t off, uint16_t ret) {
    char t[32];
    std::snprintf(t, sizeof t, "%04X:%04X@%04X", seg, off, ret);
    return t;
}

std::vector<std::string> PcTest::trail() const {
    std::vector<std::string> out;
    for (const qxtest::SpyCall& c : spies.calls) out.push_back(hex_call(c.seg, c.off, c.ret_off));
    return out;
}

std::vector<qxtest::SpyCall> PcTest::calls_to(FarAddr c) const {
    std::vector<qxtest::SpyCall> out;
    for (const qxtest::SpyCall& s : spies.calls) {
        if (s.seg == c.seg && s.off == c.off) out.push_back(s);
    }
    return out;
}

std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

}  // namespace pctest
