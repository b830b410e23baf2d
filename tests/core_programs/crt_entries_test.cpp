// Each program's record of its C runtime: every field names the runtime
// entry of its own name, and the entries a program does not link are 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/programs/addresses.h"
#include "dos/crt_binding.h"
#include "tests/support/programs.h"

namespace {

// Each field of the record with the Microsoft C name of its entry.
struct FieldName {
    uint16_t CrtEntries::*field;
    const char* c_name;
};
const FieldName kFields[] = {
    {&CrtEntries::exit, "exit"},
    {&CrtEntries::fclose, "fclose"},
    {&CrtEntries::fopen, "fopen"},
    {&CrtEntries::fread, "fread"},
    {&CrtEntries::fwrite, "fwrite"},
    {&CrtEntries::puts, "puts"},
    {&CrtEntries::fmalloc, "_fmalloc"},
    {&CrtEntries::ffree, "_ffree"},
    {&CrtEntries::fmsize, "_fmsize"},
    {&CrtEntries::fstrcpy, "_fstrcpy"},
    {&CrtEntries::fstrlen, "_fstrlen"},
    {&CrtEntries::fcloseall, "fcloseall"},
    {&CrtEntries::fseek, "fseek"},
    {&CrtEntries::sprintf, "sprintf"},
    {&CrtEntries::inp, "inp"},
    {&CrtEntries::outp, "outp"},
    {&CrtEntries::time, "time"},
    {&CrtEntries::fmemmove, "_fmemmove"},
    {&CrtEntries::fmemset, "_fmemset"},
    {&CrtEntries::abs, "abs"},
    {&CrtEntries::srand, "srand"},
    {&CrtEntries::rand, "rand"},
    {&CrtEntries::execl, "execl"},
    {&CrtEntries::dos_allocmem, "_dos_allocmem"},
    {&CrtEntries::chain_intr, "_chain_intr"},
    {&CrtEntries::dos_close, "_dos_close"},
    {&CrtEntries::dos_getvect, "_dos_getvect"},
    {&CrtEntries::dos_open, "_dos_open"},
    {&CrtEntries::dos_setvect, "_dos_setvect"},
    {&CrtEntries::disable, "_disable"},
    {&CrtEntries::enable, "_enable"},
    {&CrtEntries::ldiv, "_aFldiv"},
    {&CrtEntries::lmul, "_aFlmul"},
    {&CrtEntries::lrem, "_aFlrem"},
    {&CrtEntries::lshl, "_aFlshl"},
    {&CrtEntries::lshr, "_aFlshr"},
    {&CrtEntries::fmemcpy, "_fmemcpy"},
    {&CrtEntries::fmemset2, "_fmemset"},
};

struct Program {
    const char* name;
    const CrtEntries& crt;
};
const Program kPrograms[] = {
    {"menu", addr::menu::crt_entries},     {"prolog", addr::prolog::crt_entries}, {"sel", addr::sel::crt_entries},
    {"epilog", addr::epilog::crt_entries}, {"stg1", addr::stg1::crt_entries},     {"stg2", addr::stg2::crt_entries},
    {"stg3", addr::stg3::crt_entries},     {"stg4", addr::stg4::crt_entries},     {"stg5", addr::stg5::crt_entries},
};

// The name of the loader's runtime row at `off`, or null where none is.
const char* row_at(const CrtBinding* table, uint16_t off) {
    for (const CrtBinding* row = table; row->name; ++row) {
        if (row->off == off) return row->name;
    }
    return nullptr;
}
bool links(const CrtBinding* table, const char* c_name) {
    for (const CrtBinding* row = table; row->name; ++row) {
        if (std::strcmp(row->name, c_name) == 0) return true;
    }
    return false;
}

// Against the tables by which the loader binds each runtime: a field holds
// the row of its own name, a field is 0 only where the program links no
// such entry, and every row lands in a field.
TEST(CrtEntries, EveryFieldIsTheEntryOfItsNameInTheLoadersTable) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const ProgramModule& m = qxtest::program_module(p.name);
        EXPECT_EQ(p.crt.seg, m.crt_seg);
        int rows = 0;
        for (const CrtBinding* row = m.crt; row->name; ++row) ++rows;
        int held = 0;
        for (const FieldName& f : kFields) {
            const uint16_t off = p.crt.*f.field;
            if (off == 0) {
                EXPECT_FALSE(links(m.crt, f.c_name)) << f.c_name;
                continue;
            }
            ++held;
            const char* name = row_at(m.crt, off);
            ASSERT_NE(name, nullptr) << f.c_name;
            EXPECT_STREQ(name, f.c_name);
        }
        EXPECT_EQ(held, rows);
    }
}

// Two programs' records as their runtimes lie: the menu's and the fourth
// stage's, whose runtime is the first stage's at another segment.
TEST(CrtEntries, TwoProgramsHoldTheirOwnOffsets) {
    const CrtEntries& menu = addr::Menu::crt_entries;
    EXPECT_EQ(menu.seg, 0x073F);
    EXPECT_EQ(menu.fopen, 0x079E);
    EXPECT_EQ(menu.fmemset, 0x24B4);   // the first of its two _fmemset
    EXPECT_EQ(menu.fmemset2, 0x3290);  // the second
    EXPECT_EQ(menu.lmul, 0x3148);
    EXPECT_EQ(menu.fmsize, 0x1AF8);
    for (uint16_t off : {menu.fwrite, menu.fstrcpy, menu.fcloseall, menu.abs, menu.dos_close}) EXPECT_EQ(off, 0);

    const CrtEntries& stg4 = addr::Stg4::crt_entries;
    EXPECT_EQ(stg4.seg, 0x10B8);
    EXPECT_EQ(addr::Stg1::crt_entries.seg, 0x10B1);
    EXPECT_EQ(stg4.outp, 0x2066);
    EXPECT_EQ(addr::Stg1::crt_entries.outp, 0x2066);
    EXPECT_EQ(stg4.time, 0x2074);
    EXPECT_EQ(stg4.fwrite, 0x092A);
    for (uint16_t off : {stg4.puts, stg4.fmsize, stg4.fstrcpy, stg4.dos_open, stg4.dos_close}) EXPECT_EQ(off, 0);
    // One record a program, the same through either name.
    EXPECT_EQ(&addr::stg4::crt_entries, &addr::Stg4::crt_entries);
}

}  // namespace
