#include "tests/game/resources/res_fixture.h"

#include <csetjmp>
#include <cstring>

#include "core/programs.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"

namespace restest {
namespace {

std::vector<Call>* g_log = nullptr;
std::jmp_buf g_exit_jump;
int g_exit_status = -1;

void log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!g_log) return;
    Call c{seg, off, rd16(r->SS, r->SP), {}, r->SI, rd16(r->SS, static_cast<uint16_t>(r->BP - 2))};
    for (uint16_t i = 0; i < 8; ++i) c.args.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)));
    g_log->push_back(std::move(c));
}

void exit_to_test(int status) {
    g_exit_status = status;
    std::longjmp(g_exit_jump, 1);
}

struct Runtime {
    const char* program;
    uint16_t seg;
    const CrtBinding* const* table;
};
const Runtime kRuntimes[] = {
    {"menu", 0x073F, &crt_menu},     {"prolog", 0x09B0, &crt_prolog}, {"sel", 0x0919, &crt_sel},
    {"epilog", 0x085B, &crt_epilog}, {"stg1", 0x10B1, &crt_stg1},     {"stg2", 0x11AA, &crt_stg2},
    {"stg3", 0x10EC, &crt_stg3},     {"stg4", 0x10B8, &crt_stg4},     {"stg5", 0x0F24, &crt_stg5},
};

}  // namespace

std::string bytes(std::initializer_list<uint8_t> list) { return std::string(list.begin(), list.end()); }

void ResTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(kHeapFirst, kHeapEnd);
    crt_overlay_set(nullptr, nullptr, 0);
    dos_exit_hook = exit_to_test;
    g_log = &calls;
    rt_call_log = log_call;
}

void ResTest::TearDown() {
    rt_call_log = nullptr;
    g_log = nullptr;
    dos_exit_hook = nullptr;
    crt_close_streams();
    dos_init(game.path().c_str());
}

void ResTest::use_program(const std::string& name) {
    far_reset();
    const ProgramRows* rows = program_rows(name.c_str());
    ASSERT_NE(rows, nullptr) << name;
    rows->register_fn();
    for (const Runtime& rt : kRuntimes) {
        if (name != rt.program) continue;
        crt_seg_ = rt.seg;
        ASSERT_EQ(crt_bind(rt.program, rt.seg, *rt.table), 0);
        return;
    }
    FAIL() << "no runtime for " << name;
}

void ResTest::set_dgroup(uint16_t rel) { r.DS = r.ES = static_cast<uint16_t>(g_load_seg + rel); }

void ResTest::put_str(uint16_t seg, uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        poke8(seg, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

void ResTest::fill(uint16_t seg, uint16_t off, uint32_t n, uint8_t v) { std::memset(&ram[lin(seg, off)], v, n); }

void ResTest::run(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
    push_args(args);
    calls.clear();
    call(seg, off);
    if (!calls.empty()) calls.erase(calls.begin());  // the test's own call
}

int ResTest::exit_of(uint16_t seg, uint16_t off, std::initializer_list<uint16_t> args) {
    push_args(args);
    calls.clear();
    g_exit_status = -1;
    if (setjmp(g_exit_jump) == 0) {
        rt_call_far(&r, nullptr, seg, off, static_cast<uint16_t>(g_load_seg + qxtest::kCallerSeg), qxtest::kReturnOff);
        return -1;
    }
    rt_shadow_reset();
    if (!calls.empty()) calls.erase(calls.begin());
    return g_exit_status;
}

std::vector<Call> ResTest::calls_to(uint16_t seg, uint16_t off) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.seg == seg && c.off == off) out.push_back(c);
    }
    return out;
}

std::vector<std::pair<uint32_t, uint16_t>> ResTest::trace() const {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    for (const Call& c : calls) {
        const uint32_t callee = c.seg == crt_seg_ ? c.off : (uint32_t{c.seg} << 16 | c.off);
        out.emplace_back(callee, c.ret);
    }
    return out;
}

}  // namespace restest
