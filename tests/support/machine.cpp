#include "tests/support/machine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace qxtest {

void reset_machine(CpuRegs& r) {
    mem_reset();
    far_reset();
    g_load_seg = kLoadSeg;
    rt_shadow_reset();
    rt_isr_reset();
    rt_poll_countdown = rt_poll_interval = 1024;
    rt_poll_fn = nullptr;
    rt_fast_paths = true;
    rt_call_hook = nullptr;
    rt_call_log = nullptr;
    rt_call_count = nullptr;
    rt_trap = nullptr;
    rt_lenient_mode = 0;
    r = CpuRegs{};
    r.DS = r.ES = kDataSeg;
    r.SS = kStackSeg;
    r.SP = kStackTop;
    r.CS = static_cast<uint16_t>(kLoadSeg + kCallerSeg);
    r.IF = 1;
}

void reset_recent() {
    std::memset(g_recent, 0, sizeof g_recent);
    g_recent_i = 0;
}

std::string re_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        out += c;
    }
    return out;
}

void MachineTest::poke_bytes(uint16_t seg, uint16_t off, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) wr8(seg, static_cast<uint16_t>(off + i), bytes[i]);
}

std::vector<uint8_t> MachineTest::peek_bytes(uint16_t seg, uint16_t off, size_t n) const {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = rd8(seg, static_cast<uint16_t>(off + i));
    return out;
}

void MachineTest::push_args(std::initializer_list<uint16_t> words) {
    for (auto it = std::rbegin(words); it != std::rend(words); ++it) push16(&r, *it);
    arg_bytes_ = static_cast<uint16_t>(arg_bytes_ + 2 * words.size());
}

void MachineTest::call(uint16_t rel_seg, uint16_t off, Routine fn) {
    const uint16_t sp_before = r.SP;
    rt_call_far(&r, fn, rel_seg, off, static_cast<uint16_t>(g_load_seg + kCallerSeg), kReturnOff);
    EXPECT_EQ(r.SP, sp_before) << "the callee must remove exactly its return address";
    r.SP = static_cast<uint16_t>(r.SP + arg_bytes_);
    arg_bytes_ = 0;
}

// --- spies -----------------------------------------------------------------

static Spies* g_active_spies = nullptr;

template <int N>
static void spy_trampoline(CpuRegs* r) {
    g_active_spies->run(N, r);
}

template <size_t... I>
static constexpr std::array<Routine, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
    return {&spy_trampoline<static_cast<int>(I)>...};
}
static constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<Spies::kMaxSpies>{});

Spies::Spies() { g_active_spies = this; }
Spies::~Spies() {
    if (g_active_spies == this) g_active_spies = nullptr;
}

Routine Spies::routine(uint16_t seg, uint16_t off, std::function<void(CpuRegs*)> action, SpyReturn ret) {
    if (slots_.size() >= static_cast<size_t>(kMaxSpies)) {
        ADD_FAILURE() << "too many spies";
        return nullptr;
    }
    slots_.push_back(Slot{seg, off, std::move(action), ret});
    return kTrampolines[slots_.size() - 1];
}

Routine Spies::at(uint16_t seg, uint16_t off, std::function<void(CpuRegs*)> action, SpyReturn ret, uint32_t flags,
                  const char* name) {
    Routine fn = routine(seg, off, std::move(action), ret);
    // A spy stands in for a routine that the program's own rows put at its
    // address; between spies the first registration stays, as in the table.
    const int32_t key = static_cast<int32_t>((uint32_t{seg} << 4) + off);
    for (FarEntry& e : g_far) {
        if (e.key == key) {
            if (std::find(kTrampolines.begin(), kTrampolines.end(), e.routine) != kTrampolines.end()) {
                return fn;
            }
            e.routine = fn;
            e.name = name;
            e.flags = flags;
            return fn;
        }
    }
    far_register_flags(seg, off, fn, name, flags);
    return fn;
}

void Spies::run(int index, CpuRegs* r) {
    // The action may longjmp out (program exit, interrupt unwind): no local
    // with a destructor may live across it, so the record is built in place.
    const Slot& s = slots_[static_cast<size_t>(index)];
    SpyCall& c = calls.emplace_back();
    c.spy = index;
    c.seg = s.seg;
    c.off = s.off;
    c.ret_off = rd16(r->SS, r->SP);
    c.caller_cs = 0;
    c.sp = r->SP;
    c.cs = r->CS;
    c.regs = *r;
    const uint16_t args_at = static_cast<uint16_t>(r->SP + (s.ret == SpyReturn::Near ? 2 : 4));
    if (s.ret != SpyReturn::Near) c.caller_cs = rd16(r->SS, static_cast<uint16_t>(r->SP + 2));
    for (uint16_t i = 0; i < 8; ++i) {
        c.args.push_back(rd16(r->SS, static_cast<uint16_t>(args_at + 2 * i)));
    }
    if (s.action) s.action(r);
    switch (s.ret) {
        case SpyReturn::Far:
            r->SP = static_cast<uint16_t>(r->SP + 4);
            break;
        case SpyReturn::Near:
            r->SP = static_cast<uint16_t>(r->SP + 2);
            break;
        case SpyReturn::Iret:
            flags_from_word(r, rd16(r->SS, static_cast<uint16_t>(r->SP + 4)));
            r->SP = static_cast<uint16_t>(r->SP + 6);
            break;
    }
}

// --- scripted poll -----------------------------------------------------------

static ScriptedPoll* g_active_poll = nullptr;

static void scripted_poll_fn(CpuRegs* r, uint32_t loop_id) {
    if (g_active_poll) g_active_poll->fire(r, loop_id);
}

ScriptedPoll::ScriptedPoll() {
    g_active_poll = this;
    rt_poll_fn = scripted_poll_fn;
}

ScriptedPoll::~ScriptedPoll() {
    if (g_active_poll == this) g_active_poll = nullptr;
    if (rt_poll_fn == scripted_poll_fn) rt_poll_fn = nullptr;
}

void ScriptedPoll::at(uint32_t call_number, std::function<void(CpuRegs*, uint32_t)> action) {
    actions_.emplace_back(call_number, std::move(action));
}

void ScriptedPoll::fire(CpuRegs* r, uint32_t loop_id) {
    ++count;
    loop_ids.push_back(loop_id);
    for (auto& [n, action] : actions_) {
        if (n == count) action(r, loop_id);
    }
}

}  // namespace qxtest
