// Port I/O, interrupt vectors and chaining, and the process functions.
#include <cstdio>
#include <cstdlib>

#include "core/far_table.h"
#include "core/isr.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "host/ports.h"

int crt_interrupts_enabled = 1;
void (*crt_vector_hook)(uint8_t vector, uint16_t seg, uint16_t off) = nullptr;
void (*crt_exec_hook)(const char* path, int argc, const char* const* argv) = nullptr;
int (*crt_getch_hook)(CpuRegs* r) = nullptr;

void s_inp(CpuRegs* r) {
    const uint16_t port = crt_arg16(r, 0);
    r->AX = port_in8(port);
    crt_return(r);
}

void s_outp(CpuRegs* r) {
    const uint8_t value = lo(crt_arg16(r, 1));
    port_out8(crt_arg16(r, 0), value);
    r->AX = value;
    crt_return(r);
}

void s_getvect(CpuRegs* r) {
    dos_get_vector(lo(crt_arg16(r, 0)), &r->DX, &r->AX);
    crt_return(r);
}

void s_setvect(CpuRegs* r) {
    const uint8_t n = lo(crt_arg16(r, 0));
    const uint32_t handler = farg_ptr(r, 1);
    if (dos_set_vector(n, far_seg(handler), far_off(handler)) && crt_vector_hook) {
        crt_vector_hook(n, far_seg(handler), far_off(handler));
    }
    crt_return(r);
}

void s_disable(CpuRegs* r) {
    r->IF = 0;
    crt_interrupts_enabled = 0;
    crt_return(r);
}

void s_enable(CpuRegs* r) {
    r->IF = 1;
    crt_interrupts_enabled = 1;
    crt_return(r);
}

// The BIOS timer handler's work when the chained vector has no routine:
// one tick more at 0040:006Ch, then the interrupt return.
static void bios_tick_and_iret(CpuRegs* r) {
    uint32_t ticks = rd16(0x40, 0x6C) | (uint32_t{rd16(0x40, 0x6E)} << 16);
    ++ticks;
    wr16(0x40, 0x6C, static_cast<uint16_t>(ticks));
    wr16(0x40, 0x6E, static_cast<uint16_t>(ticks >> 16));
    const uint16_t flags = rd16(r->SS, static_cast<uint16_t>(r->SP + 4));
    r->IF = (flags & FLAG_IF) ? 1 : 0;
    r->DF = (flags & FLAG_DF) ? 1 : 0;
    r->SP = static_cast<uint16_t>(r->SP + 6);
}

// Called from inside a Microsoft C interrupt function: drops that
// function's frame and passes the interrupt on to handler; it never comes
// back to the interrupt function.
void s_chain_intr(CpuRegs* r) {
    const uint32_t handler = farg_ptr(r, 0);
    // The interrupt prologue's frame at SS:BP: ES DS DI SI BP SP BX DX CX AX,
    // then the interrupt's IP, CS, FLAGS.
    const uint16_t bp = r->BP;
    auto saved = [&](int i) { return rd16(r->SS, static_cast<uint16_t>(bp + 2 * i)); };
    r->ES = saved(0);
    r->DS = saved(1);
    r->DI = saved(2);
    r->SI = saved(3);
    r->BP = saved(4);
    r->BX = saved(6);
    r->DX = saved(7);
    r->CX = saved(8);
    r->AX = saved(9);
    r->SP = static_cast<uint16_t>(bp + 20);

    if (Routine fn = far_lookup(far_seg(handler), far_off(handler))) {
        const uint16_t cs = r->CS;
        r->CS = far_seg(handler);
        rt_isr_call(r, fn);
        r->CS = cs;
    } else {
        bios_tick_and_iret(r);
    }
    if (rt_isr_depth() > 0) rt_isr_unwind(r);
    crt_return(r);
}

void crt_exit(int status) {
    crt_close_streams();
    dos_close_creates();
    if (dos_exit_hook) dos_exit_hook(status);
    std::fflush(stdout);
    std::exit(status);
}

void s_exit(CpuRegs* r) { crt_exit(crt_arg16(r, 0)); }

void s_execl(CpuRegs* r) {
    static constexpr int kMaxArgs = 16;
    char path[256];
    char args[kMaxArgs][64];
    const char* argv[kMaxArgs + 1] = {};
    const uint32_t path_p = farg_ptr(r, 0);
    dos_read_cstr(far_seg(path_p), far_off(path_p), path, sizeof path);
    int argc = 0;
    for (; argc < kMaxArgs; ++argc) {
        const uint32_t p = farg_ptr(r, 2 + 2 * argc);
        if (p == 0) break;
        dos_read_cstr(far_seg(p), far_off(p), args[argc], sizeof args[argc]);
        argv[argc] = args[argc];
    }
    if (crt_exec_hook) crt_exec_hook(path, argc, argv);
    r->AX = 0xFFFF;
    crt_return(r);
}

void s_getch(CpuRegs* r) {
    r->AX = crt_getch_hook ? lo(static_cast<uint16_t>(crt_getch_hook(r))) : 13;
    crt_return(r);
}

void s_nop(CpuRegs* r) { crt_return(r); }
