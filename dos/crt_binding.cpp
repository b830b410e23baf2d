#include "dos/crt_binding.h"

#include <cstdio>
#include <cstring>

#include "core/programs/runtime.h"
#include "dos/crt_shims.h"

// --- the nine programs' runtime tables -------------------------------------------

#define QX_CRT_ROW(name, OFF, c_name) {0x##OFF, c_name},
static const CrtBinding kMenu[] = {QX_CRT_MENU(QX_CRT_ROW){0, nullptr}};
static const CrtBinding kProlog[] = {QX_CRT_PROLOG(QX_CRT_ROW){0, nullptr}};
static const CrtBinding kSel[] = {QX_CRT_SEL(QX_CRT_ROW){0, nullptr}};
static const CrtBinding kEpilog[] = {QX_CRT_EPILOG(QX_CRT_ROW){0, nullptr}};
// stg1, stg3 and stg4 link the same runtime at the same offsets.
static const CrtBinding kStg134[] = {QX_CRT_STG134(QX_CRT_ROW){0, nullptr}};
static const CrtBinding kStg2[] = {QX_CRT_STG2(QX_CRT_ROW){0, nullptr}};
static const CrtBinding kStg5[] = {QX_CRT_STG5(QX_CRT_ROW){0, nullptr}};
#undef QX_CRT_ROW

const CrtBinding* const crt_menu = kMenu;
const CrtBinding* const crt_prolog = kProlog;
const CrtBinding* const crt_sel = kSel;
const CrtBinding* const crt_epilog = kEpilog;
const CrtBinding* const crt_stg1 = kStg134;
const CrtBinding* const crt_stg2 = kStg2;
const CrtBinding* const crt_stg3 = kStg134;
const CrtBinding* const crt_stg4 = kStg134;
const CrtBinding* const crt_stg5 = kStg5;

// --- names to shims ---------------------------------------------------------------

static const CrtShim kShims[kCrtShims] = {
    {"exit", s_exit},
    {"fclose", s_fclose},
    {"fopen", s_fopen},
    {"fread", s_fread},
    {"fwrite", s_fwrite},
    {"puts", s_puts},
    {"_fmalloc", s_fmalloc},
    {"_ffree", s_ffree},
    {"_fmsize", s_fmsize},
    {"_fstrcpy", s_fstrcpy},
    {"_fstrlen", s_fstrlen},
    {"fseek", s_fseek},
    {"sprintf", s_sprintf},
    {"inp", s_inp},
    {"outp", s_outp},
    {"_fmemmove", s_fmemmove},
    {"_fmemset", s_fmemset},
    {"abs", s_abs},
    {"rand", s_rand},
    {"srand", s_srand},
    {"_dos_allocmem", s_dos_allocmem},
    {"_dos_freemem", s_dos_freemem},
    {"_chain_intr", s_chain_intr},
    {"_dos_getvect", s_getvect},
    {"_dos_setvect", s_setvect},
    {"_dos_findfirst", s_findfirst},
    {"_disable", s_disable},
    {"_enable", s_enable},
    {"_aFldiv", s_ldiv},
    {"_aFlmul", s_lmul},
    {"_aFlrem", s_lrem},
    {"_aFulrem", s_ulrem},
    {"_aFlshl", s_lshl},
    {"_aFlshr", s_lshr},
    {"_fmemcpy", s_fmemcpy},
    {"printf", s_printf},
    {"execl", s_execl},
    {"rewind", s_rewind},
    {"_dos_open", s_dos_open},
    {"_dos_close", s_dos_close},
    {"fcloseall", s_fcloseall},
    {"open", s_open},
    {"read", s_read},
    {"atol", s_atol},
    {"time", s_time},
    {"itoa", s_itoa},
    {"ltoa", s_ltoa},
    {"getch", s_getch},
    {"_nop_hook", s_nop},
};

Routine crt_shim_lookup(const char* name) {
    for (const CrtShim& row : kShims) {
        if (std::strcmp(row.name, name) == 0) return row.shim;
    }
    return nullptr;
}

int crt_bind(const char* program, uint16_t crt_seg, const CrtBinding* table) {
    for (const CrtBinding* row = table; row->name; ++row) {
        Routine shim = crt_shim_lookup(row->name);
        if (!shim) {
            std::fprintf(stderr, "qx: %s: no shim for %s\n", program, row->name);
            return 1;
        }
        far_register(crt_seg, row->off, shim, row->name);
    }
    crt_init();
    return 0;
}

uint32_t farg_ptr(const CpuRegs* r, int k) { return crt_arg32(r, k); }
