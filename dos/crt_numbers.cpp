// abs, rand and srand, the long-arithmetic helpers, atol and time.
#include <cstdio>
#include <cstdlib>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"

uint32_t g_rand_state = 1;

void crt_rand_reset() { g_rand_state = 1; }

void s_abs(CpuRegs* r) {
    const auto v = static_cast<int16_t>(crt_arg16(r, 0));
    r->AX = static_cast<uint16_t>(v < 0 ? -v : v);  // -32768 stays
    crt_return(r);
}

void s_rand(CpuRegs* r) {
    g_rand_state = g_rand_state * 214013u + 2531011u;
    r->DX = static_cast<uint16_t>(g_rand_state >> 16);
    r->AX = r->DX & 0x7FFF;
    crt_return(r);
}

void s_srand(CpuRegs* r) {
    g_rand_state = crt_arg16(r, 0);
    crt_return(r);
}

int32_t crt_ldiv(int32_t dividend, int32_t divisor) {
    if (divisor == 0) {
        std::fputs("_aFldiv: divide by zero\n", stderr);
        return 0;
    }
    if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

int32_t crt_lrem(int32_t dividend, int32_t divisor) {
    if (divisor == 0) {
        std::fputs("_aFlrem: divide by zero\n", stderr);
        return 0;
    }
    if (divisor == -1) return 0;
    return dividend % divisor;
}

// The four helpers that take two longs and remove them themselves.
static void long_result(CpuRegs* r, uint32_t v) {
    crt_set_dxax(r, v);
    r->SP = static_cast<uint16_t>(r->SP + 12);
}

void s_ldiv(CpuRegs* r) {
    long_result(r, static_cast<uint32_t>(
                       crt_ldiv(static_cast<int32_t>(crt_arg32(r, 0)), static_cast<int32_t>(crt_arg32(r, 2)))));
}

void s_lrem(CpuRegs* r) {
    long_result(r, static_cast<uint32_t>(
                       crt_lrem(static_cast<int32_t>(crt_arg32(r, 0)), static_cast<int32_t>(crt_arg32(r, 2)))));
}

void s_ulrem(CpuRegs* r) {
    const uint32_t divisor = crt_arg32(r, 2);
    long_result(r, divisor ? crt_arg32(r, 0) % divisor : 0);
}

void s_lmul(CpuRegs* r) { long_result(r, crt_arg32(r, 0) * crt_arg32(r, 2)); }

static uint32_t dxax(const CpuRegs* r) { return (uint32_t{r->DX} << 16) | r->AX; }

void s_lshl(CpuRegs* r) {
    const unsigned n = lo(r->CX);
    crt_set_dxax(r, n >= 32 ? 0 : dxax(r) << n);
    r->CX = 0;
    crt_return(r);
}

void s_lshr(CpuRegs* r) {
    const unsigned n = lo(r->CX);
    const auto v = static_cast<int32_t>(dxax(r));
    crt_set_dxax(r, static_cast<uint32_t>(v >> (n >= 32 ? 31 : n)));
    r->CX = 0;
    crt_return(r);
}

void s_atol(CpuRegs* r) {
    char text[64];
    const uint32_t p = farg_ptr(r, 0);
    dos_read_cstr(far_seg(p), far_off(p), text, sizeof text);
    crt_set_dxax(r, static_cast<uint32_t>(std::strtol(text, nullptr, 10)));
    crt_return(r);
}

void s_time(CpuRegs* r) {
    const auto t = static_cast<uint32_t>(dos_clock_seconds());
    const uint32_t p = farg_ptr(r, 0);
    if (p != 0) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t >> 16),
                                  static_cast<uint8_t>(t >> 24)};
        dos_store_bytes(far_seg(p), far_off(p), bytes, sizeof bytes);
    }
    crt_set_dxax(r, t);
    crt_return(r);
}
