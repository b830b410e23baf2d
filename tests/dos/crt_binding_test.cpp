#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/heap.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

struct ProgramTable {
    const char* program;
    const CrtBinding* table;
    int rows;
};
const ProgramTable kTables[] = {
    {"menu", crt_menu, 33},     {"prolog", crt_prolog, 32}, {"sel", crt_sel, 30},
    {"epilog", crt_epilog, 31}, {"stg1", crt_stg1, 33},     {"stg2", crt_stg2, 34},
    {"stg3", crt_stg3, 33},     {"stg4", crt_stg4, 33},     {"stg5", crt_stg5, 31},
};

int rows_of(const CrtBinding* t) {
    int n = 0;
    while (t[n].name) ++n;
    return n;
}

TEST(CrtBindingTest, EveryTableHasItsRowsAndEveryNameAShim) {
    for (const ProgramTable& p : kTables) {
        SCOPED_TRACE(p.program);
        EXPECT_EQ(rows_of(p.table), p.rows);
        int fmemset = 0;
        for (const CrtBinding* row = p.table; row->name; ++row) {
            EXPECT_NE(crt_shim_lookup(row->name), nullptr) << row->name;
            fmemset += std::string(row->name) == "_fmemset";
        }
        EXPECT_EQ(fmemset, 2);  // the runtime holds two copies
    }
}

TEST(CrtBindingTest, LookupIsExactAndCaseSensitive) {
    EXPECT_EQ(crt_shim_lookup("_fmemset"), &s_fmemset);
    EXPECT_EQ(crt_shim_lookup("_aFldiv"), &s_ldiv);
    EXPECT_EQ(crt_shim_lookup("_dos_getvect"), &s_getvect);
    EXPECT_EQ(crt_shim_lookup("_nop_hook"), &s_nop);
    for (const char* name : {"_FMEMSET", "fmemset", "_fmemset ", "", "malloc"}) {
        EXPECT_EQ(crt_shim_lookup(name), nullptr) << name;
    }
    // The twelve names that no program binds still have their shims.
    for (const char* name : {"_dos_freemem", "_dos_findfirst", "_aFulrem", "printf", "rewind", "open", "read", "atol",
                             "itoa", "ltoa", "getch", "_nop_hook"}) {
        EXPECT_NE(crt_shim_lookup(name), nullptr) << name;
    }
}

class CrtBindTest : public DosTest {};

TEST_F(CrtBindTest, BindingTheMenuRegistersItsRuntime) {
    ASSERT_EQ(crt_bind("menu", 0x073F, crt_menu), 0);
    int registered = 0;
    for (const FarEntry& e : g_far) registered += e.key != -1;
    EXPECT_EQ(registered, 33);
    const uint16_t seg = 0x0800 + 0x073F;
    const char* name = nullptr;
    EXPECT_EQ(far_lookup_ex(seg, 0x24B4, nullptr, &name), &s_fmemset);
    EXPECT_STREQ(name, "_fmemset");
    EXPECT_EQ(far_lookup(seg, 0x3290), &s_fmemset);
    EXPECT_EQ(far_lookup(seg, 0x01DD), &s_exit);
    EXPECT_NE(g_iob_seg, 0);  // crt_init ran
}

TEST_F(CrtBindTest, AnUnknownNameStopsTheBinding) {
    const CrtBinding table[] = {{0x0010, "fopen"}, {0x0020, "qsort"}, {0, nullptr}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(crt_bind("stg9", 0x1000, table), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qx: stg9: no shim for qsort\n");
}

TEST_F(CrtBindTest, FarPointerArgumentsWrapWithinTheStack) {
    r.SP = 0xFFFA;  // the arguments start at FFFEh
    poke16(r.SS, 0xFFFE, 0x1234);
    poke16(r.SS, 0x0000, 0xABCD);
    poke16(r.SS, 0x0002, 0x5678);
    EXPECT_EQ(farg_ptr(&r, 0), 0xABCD1234u);
    EXPECT_EQ(farg_ptr(&r, 1), 0x5678ABCDu);
}

TEST_F(CrtBindTest, InitAllocatesAndClearsTheRecordBlock) {
    heap_init(kHeapFirst, kHeapEnd);
    for (uint16_t i = 0; i < 320; ++i) poke8(kHeapFirst, i, 0xEE);
    crt_init();
    EXPECT_EQ(g_iob_seg, kHeapFirst);
    EXPECT_EQ(heap_block_bytes(kHeapFirst), 320u);
    for (uint16_t i = 0; i < 320; ++i) ASSERT_EQ(peek8(kHeapFirst, i), 0) << i;
}

TEST_F(CrtBindTest, InitWithoutDosMemoryLeavesNoRecordsAndFopenFails) {
    heap_init(kHeapFirst, kHeapFirst);  // no heap
    testing::internal::CaptureStderr();
    crt_init();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_iob_seg, 0);
    game.write("A.DAT", "a");
    put_str(r.DS, 0x10, "A.DAT");
    put_str(r.DS, 0x20, "rb");
    testing::internal::CaptureStderr();
    call_shim(s_fopen, {0x10, r.DS, 0x20, r.DS});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dxax(), 0u);
    EXPECT_EQ(peek16(0, 0), 0);  // the vector table is untouched
}

}  // namespace
}  // namespace qxtest
