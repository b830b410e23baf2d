// The native shims that replace the programs' Microsoft C runtime routines,
// and the hooks through which they leave the program. Every shim follows
// the calling convention of dos/crt_binding.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu.h"

// --- files (crt_files.cpp) ----------------------------------------------------
void s_fopen(CpuRegs* r);
void s_fread(CpuRegs* r);
void s_fwrite(CpuRegs* r);
void s_fseek(CpuRegs* r);
void s_rewind(CpuRegs* r);
void s_fclose(CpuRegs* r);
void s_fcloseall(CpuRegs* r);
void s_puts(CpuRegs* r);
void s_open(CpuRegs* r);
void s_read(CpuRegs* r);
void s_dos_open(CpuRegs* r);
void s_dos_close(CpuRegs* r);
void s_findfirst(CpuRegs* r);

// Replaces the contents that a read-open of `name` (ignoring case, as the
// program writes it) sees; null data removes the overlay.
void crt_overlay_set(const char* name, const void* data, size_t size);
// Closes every open stream (a stream written with "w" replaces its file
// now); gives the number closed.
int crt_close_streams();
// The bytes that the file of an open stream holds (the FILE pointer
// seg:off as the program holds it), or -1 when it names no open stream or
// its size cannot be told. The stream's place is left as it was.
int64_t crt_stream_bytes(uint16_t seg, uint16_t off);

// --- memory (crt_memory.cpp) --------------------------------------------------
void s_fmalloc(CpuRegs* r);
void s_ffree(CpuRegs* r);
void s_fmsize(CpuRegs* r);
void s_dos_allocmem(CpuRegs* r);
void s_dos_freemem(CpuRegs* r);
void s_fstrcpy(CpuRegs* r);
void s_fstrlen(CpuRegs* r);
// What _fstrlen gives in AX for the string at seg:off; the shim does nothing
// else but return.
uint16_t crt_fstrlen(uint16_t seg, uint16_t off);
void s_fmemcpy(CpuRegs* r);
void s_fmemmove(CpuRegs* r);
void s_fmemset(CpuRegs* r);

// --- numbers (crt_numbers.cpp) -------------------------------------------------
void s_abs(CpuRegs* r);
void s_rand(CpuRegs* r);
void s_srand(CpuRegs* r);
void s_ldiv(CpuRegs* r);   // _aFldiv: removes its arguments (SP + 12)
void s_lrem(CpuRegs* r);   // _aFlrem: SP + 12
void s_ulrem(CpuRegs* r);  // _aFulrem: SP + 12
void s_lmul(CpuRegs* r);   // _aFlmul: SP + 12
void s_lshl(CpuRegs* r);   // _aFlshl: DX:AX by CL
void s_lshr(CpuRegs* r);   // _aFlshr: DX:AX by CL
void s_atol(CpuRegs* r);
void s_time(CpuRegs* r);

extern uint32_t g_rand_state;
void crt_rand_reset();
// Signed 32-bit division and remainder as _aFldiv and _aFlrem do them.
int32_t crt_ldiv(int32_t dividend, int32_t divisor);
int32_t crt_lrem(int32_t dividend, int32_t divisor);

// --- interrupts and process (crt_system.cpp) -----------------------------------
void s_inp(CpuRegs* r);
void s_outp(CpuRegs* r);
void s_getvect(CpuRegs* r);
void s_setvect(CpuRegs* r);
void s_disable(CpuRegs* r);
void s_enable(CpuRegs* r);
void s_chain_intr(CpuRegs* r);
void s_exit(CpuRegs* r);
void s_execl(CpuRegs* r);
void s_getch(CpuRegs* r);
void s_nop(CpuRegs* r);

extern int crt_interrupts_enabled;
// Called after every vector that _dos_setvect writes.
extern void (*crt_vector_hook)(uint8_t vector, uint16_t seg, uint16_t off);
// execl: the path and up to 16 argument strings (argv[argc] is null). The
// runner's hook does not return.
extern void (*crt_exec_hook)(const char* path, int argc, const char* const* argv);
// getch: waits for a key; its low byte is the result.
extern int (*crt_getch_hook)(CpuRegs* r);

// The end of the program with a status (exit, INT 21h 4Ch): every stream is
// closed, then dos_exit_hook runs (without it the host process exits).
void crt_exit(int status);

// --- formatted output (crt_printf.cpp) -----------------------------------------
// Formats the program's format string and arguments (words from
// args_seg:args_off on) into dst; gives the length written without the NUL.
int crt_sprintf(uint16_t dst_seg, uint16_t dst_off, uint16_t fmt_seg, uint16_t fmt_off, uint16_t args_seg,
                uint16_t args_off);
void s_sprintf(CpuRegs* r);
void s_printf(CpuRegs* r);
void s_itoa(CpuRegs* r);
void s_ltoa(CpuRegs* r);
// The digits of value (16 bits unless is_long) in radix at seg:off;
// DX:AX = the buffer.
void ltoa_into(CpuRegs* r, uint32_t value, int is_long, uint16_t seg, uint16_t off, uint16_t radix);
