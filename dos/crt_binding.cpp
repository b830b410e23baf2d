#include "dos/crt_binding.h"

#include <cstdio>
#include <cstring>

#include "dos/crt_shims.h"

// --- the nine programs' runtime tables -------------------------------------------

static const CrtBinding kMenu[] = {
    {0x01DD, "exit"},        {0x06A4, "fclose"},
    {0x079E, "fopen"},       {0x07BA, "fread"},
    {0x092C, "puts"},        {0x1832, "_fmalloc"},
    {0x1838, "_ffree"},      {0x1AF8, "_fmsize"},
    {0x1B82, "_fstrlen"},    {0x1D30, "fseek"},
    {0x1F4C, "sprintf"},     {0x1FB8, "inp"},
    {0x1FC6, "outp"},        {0x1FD4, "time"},
    {0x238C, "_fmemmove"},   {0x24B4, "_fmemset"},
    {0x2560, "srand"},       {0x2572, "rand"},
    {0x2C84, "execl"},       {0x3032, "_dos_allocmem"},
    {0x304C, "_chain_intr"}, {0x3068, "_dos_getvect"},
    {0x307A, "_dos_open"},   {0x3094, "_dos_setvect"},
    {0x30AA, "_disable"},    {0x30AC, "_enable"},
    {0x30AE, "_aFldiv"},     {0x3148, "_aFlmul"},
    {0x317A, "_aFlrem"},     {0x321A, "_aFlshl"},
    {0x3226, "_aFlshr"},     {0x3232, "_fmemcpy"},
    {0x3290, "_fmemset"},    {0, nullptr},
};

static const CrtBinding kProlog[] = {
    {0x01DB, "exit"},        {0x06A2, "fclose"},       {0x079C, "fopen"},
    {0x07B8, "fread"},       {0x1722, "_fmalloc"},     {0x1728, "_ffree"},
    {0x1A64, "_fstrlen"},    {0x1B8E, "fcloseall"},    {0x1BB4, "fseek"},
    {0x1DD0, "sprintf"},     {0x1E3C, "inp"},          {0x1E4A, "outp"},
    {0x1EFA, "_fmemmove"},   {0x2022, "_fmemset"},     {0x20CE, "abs"},
    {0x20EE, "rand"},        {0x2800, "execl"},        {0x2BAE, "_dos_allocmem"},
    {0x2BC8, "_chain_intr"}, {0x2BE4, "_dos_close"},   {0x2BF2, "_dos_getvect"},
    {0x2C04, "_dos_open"},   {0x2C1E, "_dos_setvect"}, {0x2C34, "_disable"},
    {0x2C36, "_enable"},     {0x2C38, "_aFldiv"},      {0x2CD2, "_aFlmul"},
    {0x2D04, "_aFlrem"},     {0x2DA4, "_aFlshl"},      {0x2DB0, "_aFlshr"},
    {0x2DBC, "_fmemcpy"},    {0x2E1A, "_fmemset"},     {0, nullptr},
};

static const CrtBinding kSel[] = {
    {0x01DF, "exit"},
    {0x06A6, "fclose"},
    {0x07A0, "fopen"},
    {0x07BC, "fread"},
    {0x092E, "fwrite"},
    {0x0AC6, "puts"},
    {0x19CC, "_fmalloc"},
    {0x19D2, "_ffree"},
    {0x1CD8, "_fstrcpy"},
    {0x1D0E, "_fstrlen"},
    {0x1E38, "fseek"},
    {0x2054, "sprintf"},
    {0x20C0, "inp"},
    {0x20CE, "outp"},
    {0x217E, "_fmemmove"},
    {0x22A6, "_fmemset"},
    {0x2A3C, "execl"},
    {0x2DEA, "_dos_allocmem"},
    {0x2E04, "_chain_intr"},
    {0x2E20, "_dos_getvect"},
    {0x2E32, "_dos_setvect"},
    {0x2E48, "_disable"},
    {0x2E4A, "_enable"},
    {0x2E4C, "_aFldiv"},
    {0x2EE6, "_aFlmul"},
    {0x2F18, "_aFlrem"},
    {0x2FB8, "_aFlshl"},
    {0x2FC4, "_aFlshr"},
    {0x2FD0, "_fmemcpy"},
    {0x302E, "_fmemset"},
    {0, nullptr},
};

static const CrtBinding kEpilog[] = {
    {0x01E1, "exit"},          {0x06A8, "fclose"},       {0x07A2, "fopen"},      {0x07BE, "fread"},
    {0x0930, "puts"},          {0x1836, "_fmalloc"},     {0x183C, "_ffree"},     {0x1AFC, "_fmsize"},
    {0x1B86, "_fstrlen"},      {0x1CB0, "fseek"},        {0x1ECC, "sprintf"},    {0x1F38, "inp"},
    {0x1F46, "outp"},          {0x1FF6, "_fmemmove"},    {0x211E, "_fmemset"},   {0x28B4, "execl"},
    {0x2C62, "_dos_allocmem"}, {0x2C7C, "_chain_intr"},  {0x2C98, "_dos_close"}, {0x2CA6, "_dos_getvect"},
    {0x2CB8, "_dos_open"},     {0x2CD2, "_dos_setvect"}, {0x2CE8, "_disable"},   {0x2CEA, "_enable"},
    {0x2CEC, "_aFldiv"},       {0x2D86, "_aFlmul"},      {0x2DB8, "_aFlrem"},    {0x2E58, "_aFlshl"},
    {0x2E64, "_aFlshr"},       {0x2E70, "_fmemcpy"},     {0x2ECE, "_fmemset"},   {0, nullptr},
};

// stg1, stg3 and stg4 link the same runtime at the same offsets.
static const CrtBinding kStg134[] = {
    {0x01DB, "exit"},          {0x06A2, "fclose"},
    {0x079C, "fopen"},         {0x07B8, "fread"},
    {0x092A, "fwrite"},        {0x18BA, "_fmalloc"},
    {0x18C0, "_ffree"},        {0x1BFC, "_fstrlen"},
    {0x1DAA, "fcloseall"},     {0x1DD0, "fseek"},
    {0x1FEC, "sprintf"},       {0x2058, "inp"},
    {0x2066, "outp"},          {0x2074, "time"},
    {0x242C, "_fmemmove"},     {0x2554, "_fmemset"},
    {0x2600, "abs"},           {0x260E, "srand"},
    {0x2620, "rand"},          {0x2D32, "execl"},
    {0x30E0, "_dos_allocmem"}, {0x30FA, "_chain_intr"},
    {0x3116, "_dos_getvect"},  {0x3128, "_dos_setvect"},
    {0x313E, "_disable"},      {0x3140, "_enable"},
    {0x3142, "_aFldiv"},       {0x31DC, "_aFlmul"},
    {0x320E, "_aFlrem"},       {0x32AE, "_aFlshl"},
    {0x32BA, "_aFlshr"},       {0x32C6, "_fmemcpy"},
    {0x3324, "_fmemset"},      {0, nullptr},
};

static const CrtBinding kStg2[] = {
    {0x01DB, "exit"},
    {0x06A2, "fclose"},
    {0x079C, "fopen"},
    {0x07B8, "fread"},
    {0x092A, "fwrite"},
    {0x0AC2, "puts"},
    {0x19C8, "_fmalloc"},
    {0x19CE, "_ffree"},
    {0x1D0A, "_fstrlen"},
    {0x1EB8, "fcloseall"},
    {0x1EDE, "fseek"},
    {0x20FA, "sprintf"},
    {0x2166, "inp"},
    {0x2174, "outp"},
    {0x2182, "time"},
    {0x253A, "_fmemmove"},
    {0x2662, "_fmemset"},
    {0x270E, "abs"},
    {0x271C, "srand"},
    {0x272E, "rand"},
    {0x2E40, "execl"},
    {0x31EE, "_dos_allocmem"},
    {0x3208, "_chain_intr"},
    {0x3224, "_dos_getvect"},
    {0x3236, "_dos_setvect"},
    {0x324C, "_disable"},
    {0x324E, "_enable"},
    {0x3250, "_aFldiv"},
    {0x32EA, "_aFlmul"},
    {0x331C, "_aFlrem"},
    {0x33BC, "_aFlshl"},
    {0x33C8, "_aFlshr"},
    {0x33D4, "_fmemcpy"},
    {0x3432, "_fmemset"},
    {0, nullptr},
};

static const CrtBinding kStg5[] = {
    {0x01DB, "exit"},         {0x06A2, "fclose"},       {0x079C, "fopen"},         {0x07B8, "fread"},
    {0x092A, "fwrite"},       {0x18BA, "_fmalloc"},     {0x18C0, "_ffree"},        {0x1BFC, "_fstrlen"},
    {0x1D26, "fcloseall"},    {0x1D4C, "fseek"},        {0x1F68, "sprintf"},       {0x1FD4, "inp"},
    {0x1FE2, "outp"},         {0x2092, "_fmemmove"},    {0x21BA, "_fmemset"},      {0x2266, "abs"},
    {0x2286, "rand"},         {0x2998, "execl"},        {0x2D46, "_dos_allocmem"}, {0x2D60, "_chain_intr"},
    {0x2D7C, "_dos_getvect"}, {0x2D8E, "_dos_setvect"}, {0x2DA4, "_disable"},      {0x2DA6, "_enable"},
    {0x2DA8, "_aFldiv"},      {0x2E42, "_aFlmul"},      {0x2E74, "_aFlrem"},       {0x2F14, "_aFlshl"},
    {0x2F20, "_aFlshr"},      {0x2F2C, "_fmemcpy"},     {0x2F8A, "_fmemset"},      {0, nullptr},
};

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
