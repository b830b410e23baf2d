#include "core/dispatch.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/isr.h"
#include "core/memory.h"

RecentCall g_recent[kRecentCalls];
uint32_t g_recent_i = 0;
ShadowFrame g_shadow[kShadowFrames];
int32_t g_shadow_n = 0;

bool rt_fast_paths = true;
int32_t rt_poll_countdown = 1024;
int32_t rt_poll_interval = 1024;
bool rt_poll_counted = false;
PollFn rt_poll_fn = nullptr;
CallHookFn rt_call_hook = nullptr;
CallLogFn rt_call_log = nullptr;
CallCountFn rt_call_count = nullptr;
std::jmp_buf* rt_trap = nullptr;
int rt_lenient_mode = 0;

static inline uint16_t rel_seg(uint16_t abs_seg) { return static_cast<uint16_t>(abs_seg - g_load_seg); }

// The four words a recent call and a shadow frame start with (target
// segment and offset, return offset, caller segment) as one word, in their
// order in memory: the target's two words, then the return address as
// far_return_word makes it with the caller segment load-relative.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(ShadowFrame) == 8 && offsetof(RecentCall, name) == 8);
static inline uint64_t call_words(uint16_t seg, uint16_t off, uint32_t return_word) {
    const uint32_t rel_return = return_word - (uint32_t{g_load_seg} << 16);
    return seg | uint32_t{off} << 16 | uint64_t{rel_return} << 32;
}

// The newest entry of the ring, g_recent[(g_recent_i - 1) % kRecentCalls],
// while g_recent_i is not 0: the ring is only ever cleared from outside
// (g_recent_i to 0), and when g_recent_i wraps to 0 it starts again at the
// first entry, as g_recent_i % kRecentCalls does.
static RecentCall* s_recent_last = g_recent;

static inline void note_recent(uint64_t words, const char* name) {
    const uint32_t i = g_recent_i;
    // The same call as the last one: the four words at the start match.
    RecentCall* const last = s_recent_last;
    uint64_t last_words;
    std::memcpy(&last_words, last, sizeof last_words);
    if (i != 0 && last_words == words) {
        ++last->repeat;
        return;
    }
    RecentCall* const call = i == 0 || last == &g_recent[kRecentCalls - 1] ? g_recent : last + 1;
    std::memcpy(call, &words, sizeof words);
    call->name = name;
    call->repeat = 0;
    s_recent_last = call;
    g_recent_i = i + 1;
}

// Note for every function below that runs routines: a longjmp (program exit,
// execl, interrupt unwind) can leave through these frames, so they hold
// nothing with a destructor. What they would restore is restored by the next
// outer call that returns, or by the next program start.

// The words of a far call as the recent ring records them: a caller
// segment of 0 as 0 (the shadow frame has it load-relative).
static inline uint64_t ring_words_of(uint64_t words, uint16_t caller_cs) {
    return caller_cs == 0 ? words & ~(uint64_t{0xFFFF} << 48) : words;
}
static inline uint16_t words_seg(uint64_t words) { return static_cast<uint16_t>(words); }
static inline uint16_t words_off(uint64_t words) { return static_cast<uint16_t>(words >> 16); }

// Runs the routine of a far call whose return address is stored (`words`
// as call_words makes them): the recent ring, the shadow frame and CS
// around the routine (an interrupt handler under the nesting guard). Only
// the caller's CS and the shadow depth are kept across the routine, as one
// word.
template <bool kIsr>
[[gnu::always_inline]] static inline void run_far(CpuRegs* r, Routine fn, uint64_t words, uint64_t ring_words,
                                                  const char* name) {
    note_recent(ring_words, name);
    const int32_t depth = g_shadow_n;
    const uint64_t keep = uint64_t{r->CS} << 32 | static_cast<uint32_t>(depth);
    r->CS = static_cast<uint16_t>(g_load_seg + words_seg(words));
    g_shadow_n = depth + 1;
    if (depth >= 0) [[likely]] {
        std::memcpy(&g_shadow[static_cast<uint32_t>(depth) % kShadowFrames], &words, sizeof words);
    }
    if constexpr (kIsr) {
        rt_isr_call(r, fn);
    } else {
        fn(r);
    }
    g_shadow_n = static_cast<int32_t>(keep);
    r->CS = static_cast<uint16_t>(keep >> 32);
}

// A far call to an interrupt handler or to an address without a routine
// (reported after it is noted in the ring).
[[gnu::noinline]] static void enter_far_rare(CpuRegs* r, Routine fn, uint64_t words, uint64_t ring_words,
                                             const char* name) {
    if (fn) {
        run_far<true>(r, fn, words, ring_words, name);
        return;
    }
    note_recent(ring_words, name);
    missing(r, 1, words_seg(words), words_off(words));  // returns in lenient mode: the call is skipped
}

// The entry of a far call once its target is known.
static inline void enter_far(CpuRegs* r, Routine fn, uint32_t flags, const char* name, uint64_t words,
                             uint64_t ring_words) {
    if (!fn || (flags & FAR_ISR)) [[unlikely]] {
        enter_far_rare(r, fn, words, ring_words, name);
        return;
    }
    run_far<false>(r, fn, words, ring_words, name);
}

// Any far call: also with a hook, the call log or the call counter
// installed, or a return address that is not stored at once.
[[gnu::noinline]] static void call_far_general(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t caller_cs,
                                               uint16_t ret_off) {
    push_far_return(r, caller_cs, ret_off);
    if (rt_call_hook && rt_call_hook(r, 1, seg, off)) [[unlikely]]
        return;
    uint32_t flags = 0;
    const char* name = nullptr;
    if (Routine entry = far_lookup_ex(static_cast<uint16_t>(g_load_seg + seg), off, &flags, &name)) fn = entry;
    if (rt_call_log) [[unlikely]]
        rt_call_log(r, seg, off, name);
    // An interrupt handler is counted where rt_isr_call enters it.
    if (rt_call_count && !(flags & FAR_ISR)) [[unlikely]]
        rt_call_count(r, CallKind::Far, seg, off, name, fn);
    const uint64_t words = call_words(seg, off, far_return_word(caller_cs, ret_off));
    enter_far(r, fn, flags, name, words, ring_words_of(words, caller_cs));
}

// A far call whose target is not in its home slot of the table, that goes
// to an interrupt handler, or that has no table: the probing lookup, then as
// rt_call_far.
[[gnu::noinline]] static void call_far_probing(CpuRegs* r, Routine fn, uint64_t words, uint64_t ring_words) {
    uint32_t flags = 0;
    const char* name = nullptr;
    if (const FarEntry* e = far_find(static_cast<uint16_t>(g_load_seg + words_seg(words)), words_off(words))) {
        if (e->routine) fn = e->routine;
        flags = e->flags;
        name = e->name;
    }
    enter_far(r, fn, flags, name, words, ring_words);
}

// The common far call: nothing watches it, its return address goes to
// ordinary memory and its target is in its home slot of the table (and no
// interrupt handler).
void rt_call_far(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off) {
    const uint32_t l = far_return_at(r);
    if (!far_return_in_ram(r, l) || far_calls_watched()) [[unlikely]] {
        call_far_general(r, fn, seg, off, caller_cs, ret_off);
        return;
    }
    r->SP = static_cast<uint16_t>(r->SP - 4);
    const uint32_t return_word = far_return_word(caller_cs, ret_off);
    store_far_return(l, return_word);
    const uint64_t words = call_words(seg, off, return_word);
    const uint64_t ring_words = ring_words_of(words, caller_cs);
    const auto key = static_cast<int32_t>(lin(seg, off));
    const FarEntry& e = g_far[far_slot_of(key)];
    if (g_far_init != 1 || far_key_flags(e) != far_key_plain(key)) [[unlikely]] {
        call_far_probing(r, fn, words, ring_words);
        return;
    }
    if (e.routine) [[likely]]
        fn = e.routine;
    enter_far(r, fn, 0, e.name, words, ring_words);
}

// The name of a near callee is looked up only for the counter: the entry at
// the address, when it is the routine that runs.
static void count_near(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off) {
    const char* name = nullptr;
    const Routine entry = far_lookup_ex(static_cast<uint16_t>(g_load_seg + seg), off, nullptr, &name);
    rt_call_count(r, CallKind::Near, seg, off, entry == fn ? name : nullptr, fn);
}

void rt_call_near(CpuRegs* r, Routine fn, uint16_t seg, uint16_t off, uint16_t ret_off) {
    push16(r, ret_off);
    if (rt_call_hook && rt_call_hook(r, 0, seg, off)) return;
    if (!fn) fn = far_lookup(static_cast<uint16_t>(g_load_seg + seg), off);
    if (rt_call_count) [[unlikely]]
        count_near(r, fn, seg, off);
    if (!fn) {
        missing(r, 0, seg, off);
        return;
    }
    fn(r);
}

void rt_call_far_ptr(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off) {
    rt_call_far(r, nullptr, rel_seg(abs_seg), off, caller_cs, ret_off);
}

void far_call(CpuRegs* r, uint16_t abs_seg, uint16_t off, uint16_t caller_cs, uint16_t ret_off) {
    Routine fn = far_lookup(abs_seg, off);
    if (!fn) {
        std::fprintf(stderr, "far_call: no function at %04X:%04X (image %04X:%04X)\n", abs_seg, off, rel_seg(abs_seg),
                     off);
        std::abort();
    }
    push16(r, caller_cs);
    push16(r, ret_off);
    far_enter_pushed(r, fn, abs_seg);
}

void missing(CpuRegs* r, int far_call_kind, uint16_t seg, uint16_t off) {
    const uint16_t ret_off = rd16(r->SS, r->SP);
    const uint16_t caller = far_call_kind ? rd16(r->SS, static_cast<uint16_t>(r->SP + 2)) : r->CS;
    std::fprintf(stderr, "call to %04X:%04X: no recompiled or native function (from %04X:%04X, ds=%04X)\n", seg, off,
                 rel_seg(caller), ret_off, rel_seg(r->DS));
    recent_dump();
    shadow_dump();
    std::fflush(stderr);
    if (rt_trap) std::longjmp(*rt_trap, FAULT_MISSING);
    if (rt_lenient_mode) {
        r->SP = static_cast<uint16_t>(r->SP + (far_call_kind ? 4 : 2));
        return;
    }
    std::abort();
}

void rt_fault(CpuRegs*, int status, uint32_t image_addr, const char* name) {
    std::fprintf(stderr, "recomp fault %d (%s) at image %05X\n", status, name, image_addr);
    recent_dump();
    shadow_dump();
    std::fflush(stderr);
    if (rt_trap) std::longjmp(*rt_trap, status);
    std::abort();
}

void recent_dump() {
    std::fputs("recent far calls (oldest first):\n", stderr);
    for (int i = 0; i < kRecentCalls; ++i) {
        const RecentCall& c = g_recent[(g_recent_i + i) % kRecentCalls];
        if (!c.name && c.seg == 0 && c.off == 0) continue;  // never written
        std::fprintf(stderr, "  %04X:%04X %-28s from %04X:%04X", c.seg, c.off, c.name ? c.name : "?", c.caller,
                     c.ret_off);
        if (c.repeat) std::fprintf(stderr, "  (x%u)", c.repeat + 1);
        std::fputc('\n', stderr);
    }
}

void rt_shadow_push(uint16_t seg, uint16_t off, uint16_t caller, uint16_t ret_off) {
    if (g_shadow_n >= 0)
        g_shadow[g_shadow_n % kShadowFrames] =
            ShadowFrame{.seg = seg, .off = off, .ret_off = ret_off, .caller = caller};
    ++g_shadow_n;
}

void rt_shadow_pop() {
    if (g_shadow_n != 0) --g_shadow_n;
}

void rt_shadow_reset() { g_shadow_n = 0; }

void rt_shadow_print() {
    std::fputs("far call stack (innermost last):\n", stderr);
    const int32_t first = g_shadow_n > kShadowFrames ? g_shadow_n - kShadowFrames : 0;
    for (int32_t i = first; i < g_shadow_n; ++i) {
        const ShadowFrame& f = g_shadow[i % kShadowFrames];
        std::fprintf(stderr, "  %04X:%04X  called from %04X:%04X\n", f.seg, f.off, f.caller, f.ret_off);
    }
}

void shadow_dump() { rt_shadow_print(); }

void rt_poll_slow(CpuRegs* r, uint32_t loop_id) {
    rt_poll_countdown = rt_poll_interval;
    if (rt_poll_fn) rt_poll_fn(r, loop_id);
}
