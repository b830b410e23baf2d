// How the programs' Microsoft C runtime routines are bound to native shims,
// the calling convention every shim follows, and the runtime's FILE records.
//
// A shim is entered by a far call: the return address at SS:SP (offset) and
// SS:SP+2 (segment), the C arguments from SS:SP+4 upward, first argument
// lowest; an int is one word, a long or far pointer two (low word first).
// Results go in AX or DX:AX. A shim ends like RETF (SP + 4): the caller
// removes the arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/cpu.h"
#include "core/far_table.h"
#include "core/memory.h"

// One row of a program's runtime table: where a routine sits in the
// program's runtime code segment, and its Microsoft C name (null ends it).
struct CrtBinding {
    uint16_t off;
    const char* name;
};

extern const CrtBinding* const crt_menu;
extern const CrtBinding* const crt_prolog;
extern const CrtBinding* const crt_sel;
extern const CrtBinding* const crt_epilog;
extern const CrtBinding* const crt_stg1;
extern const CrtBinding* const crt_stg2;
extern const CrtBinding* const crt_stg3;
extern const CrtBinding* const crt_stg4;
extern const CrtBinding* const crt_stg5;

// One row of the name-to-shim map.
struct CrtShim {
    const char* name;
    Routine shim;
};
inline constexpr int kCrtShims = 49;

// The shim of a Microsoft C routine name (exact, case-sensitive), or null.
Routine crt_shim_lookup(const char* name);

// Registers the shim of every row of table at the program's runtime segment
// (image-relative), then runs crt_init. A name without a shim prints
// "qx: <program>: no shim for <name>" and gives 1; else 0.
int crt_bind(const char* program, uint16_t crt_seg, const CrtBinding* table);

// --- arguments and return ----------------------------------------------------

// The word argument k words above the first argument.
inline uint16_t crt_arg16(const CpuRegs* r, int k) { return rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * k)); }
// A long argument starting k words above the first argument.
inline uint32_t crt_arg32(const CpuRegs* r, int k) { return crt_arg16(r, k) | (uint32_t{crt_arg16(r, k + 1)} << 16); }
// A far pointer argument as segment << 16 | offset.
uint32_t farg_ptr(const CpuRegs* r, int k);
inline uint16_t far_seg(uint32_t p) { return static_cast<uint16_t>(p >> 16); }
inline uint16_t far_off(uint32_t p) { return static_cast<uint16_t>(p); }

inline void crt_set_dxax(CpuRegs* r, uint32_t v) {
    r->AX = static_cast<uint16_t>(v);
    r->DX = static_cast<uint16_t>(v >> 16);
}
// The shim's own return: RETF.
inline void crt_return(CpuRegs* r) { r->SP = static_cast<uint16_t>(r->SP + 4); }

// --- FILE records ------------------------------------------------------------

// The Microsoft C large-model FILE: 20 of them back to back in one DOS block.
struct CrtFileRecord {
    uint8_t runtime[10];  // buffer pointer, count, base: kept zero here
    uint8_t flag;
    uint8_t file;  // slot + 5
    uint8_t unused[4];
};
static_assert(sizeof(CrtFileRecord) == 16);

inline constexpr int kIobSlots = 20;
inline constexpr uint16_t kIobFlagAt = offsetof(CrtFileRecord, flag);
inline constexpr uint16_t kIobFileAt = offsetof(CrtFileRecord, file);
enum : uint8_t { IOB_READ = 0x01, IOB_WRITE = 0x02, IOB_EOF = 0x10, IOB_ERR = 0x20 };

extern FILE* g_iob_host[kIobSlots];  // null: a free slot
extern uint16_t g_iob_seg;           // paragraph of the records; 0 before crt_init

// Closes every stream of the previous program and allocates and clears the
// record block.
void crt_init();
