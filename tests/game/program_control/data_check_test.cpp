// The data-file test with injected values over synthetic files. The sums
// were worked out apart from the code (a short Python script over the same
// file contents); the two ways of summing (carried through all files, or
// reset for each) give different values for these files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "tests/game/program_control/pc_fixture.h"

namespace pctest {
namespace {

using namespace pc;

std::string content(int k, int n) {
    std::string s(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(((i * 7 + k * 13 + 3) ^ (i >> 8)) & 0xFF);
    return s;
}

// Select program: sizes 1000, 2345, 777, 50000, divisor 13, one running sum.
constexpr DataFileValues kSelValues{{{1000, 13, 240}, {2345, 13, 98}, {777, 13, 21}, {50000, 13, 106}}};
// The same files with the sum reset for each file would give 240, 114, 179, 85.
constexpr uint8_t kSelResetSums[4] = {240, 114, 179, 85};
// Stages: sizes 300, 1000, 2000, moduli 7, 11, 5, the sum reset per file.
constexpr DataFileValues kStgValues{{{300, 7, 121}, {1000, 11, 222}, {2000, 5, 7}, {}}};
// Carried through, they would give 121, 87, 94.
constexpr uint8_t kStgCarriedSums[3] = {121, 87, 94};

constexpr DataCheckCopy kTestSel = with_values(kCheckSel, kSelValues);
constexpr DataCheckCopy kTestStg2 = with_values(kCheckStg2, kStgValues);

// A zero divisor is refused when the copy is built.
constexpr DataFileValues kZero{{{1000, 13, 0}, {1000, 0, 0}, {1000, 13, 0}, {1000, 13, 0}}};
static_assert(!data_file_values_usable(kZero, 4));
static_assert(data_file_values_usable(kSelValues, 4) && data_file_values_usable(kStgValues, 3));

}  // namespace
}  // namespace pctest

QX_TEST_ROUTINE(pctest, 0200, 0000) { prg_check_data_files(r, pctest::kTestSel); }
QX_TEST_ROUTINE(pctest, 0201, 0000) { prg_check_data_files(r, pctest::kTestStg2); }

namespace pctest {
namespace {

// Short names: the data group holds eight characters for some of them.
const char* const kNames[4] = {"D1.DAT", "D2.DAT", "D3.DAT", "D4.DAT"};

class DataCheck : public PcTest {
protected:
    void setup(const DataCheckCopy& copy, Routine routine, uint16_t seg) {
        k = &copy;
        routine_seg = seg;
        spies.calls.clear();
        // The runtime's file calls, noted on their way through.
        spy(k->fopen, [](CpuRegs* regs) {
            s_fopen(regs);
            regs->SP = static_cast<uint16_t>(regs->SP - 4);
        });
        spy(k->fread, [](CpuRegs* regs) {
            s_fread(regs);
            regs->SP = static_cast<uint16_t>(regs->SP - 4);
        });
        spy(k->fclose, [](CpuRegs* regs) {
            s_fclose(regs);
            regs->SP = static_cast<uint16_t>(regs->SP - 4);
        });
        spy(k->exit, [](CpuRegs* regs) { s_exit(regs); });
        load_program(k->program);
        far_register(seg, 0x0000, routine, "test copy");
        for (uint8_t i = 0; i < k->files; ++i) {
            put_ds_str(k->file[i].name, kNames[i]);
            put_ds_str(k->file[i].mode, "rb");
        }
        set_seg_word(k->stream, 0x3900);
        set_seg_word(k->buffer, 0x3900);
        // The read buffer: a 64 KB block at 5000:0000.
        poke16(0x3900, k->buffer.off, 0x0000);
        poke16(0x3900, static_cast<uint16_t>(k->buffer.off + 2), 0x5000);
    }
    void write_files(const std::vector<int>& sizes) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] >= 0) game.write(kNames[i], content(static_cast<int>(i + 1), sizes[i]));
        }
    }
    Outcome go(std::string* err = nullptr) {
        ::testing::internal::CaptureStderr();
        const Outcome o = run(routine_seg, 0x0000);
        const std::string e = ::testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return o;
    }
    size_t opens() const { return calls_to(k->fopen).size(); }

    const DataCheckCopy* k = nullptr;
    uint16_t routine_seg = 0;
};

TEST_F(DataCheck, SelIntactFilesPass) {
    setup(kTestSel, qx_rows::f_pctest_0200_0000, 0x0200);
    write_files({1000, 2345, 777, 50000});
    std::string err;
    const Outcome o = go(&err);
    EXPECT_TRUE(o.returned);
    EXPECT_EQ(err, "");
    EXPECT_EQ(r.AX, 106) << "the running sum";
    // fopen, fread, fclose for each file in turn.
    std::vector<std::string> want;
    for (const DataFile& f : k->file) {
        want.push_back(hex_call(0x0919, 0x07A0, f.ret_open));
        want.push_back(hex_call(0x0919, 0x07BC, f.ret_read));
        want.push_back(hex_call(0x0919, 0x06A6, f.ret_close));
    }
    EXPECT_EQ(trail(), want);
    EXPECT_EQ(calls_to(k->fread).front().args[3], 50000) << "the read limit";
    EXPECT_EQ(r.SP, qxtest::kStackTop);
    // The running sum is carried: reset sums would not pass.
    EXPECT_NE(kSelResetSums[1], kSelValues.file[1].sum);
}

TEST_F(DataCheck, StageIntactFilesPassWithTheirOwnLimits) {
    setup(kTestStg2, qx_rows::f_pctest_0201_0000, 0x0201);
    write_files({300, 1000, 2000});
    const Outcome o = go();
    EXPECT_TRUE(o.returned);
    const auto reads = calls_to(k->fread);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].args[3], 30000);
    EXPECT_EQ(reads[1].args[3], 10000);
    EXPECT_EQ(reads[2].args[3], 20000);
    EXPECT_NE(kStgCarriedSums[1], kStgValues.file[1].sum) << "the stage sum is reset for each file";
}

TEST_F(DataCheck, FailuresEndTheRunNamingFileAndTest) {
    const struct {
        const char* what;
        bool sel;
        std::vector<int> sizes;
        int flip_at_file = -1, flip_at = 0;  // a changed byte
        size_t opens;
        const char* file;
        const char* test;
        uint16_t exit_ret;
    } cases[] = {
        {"sel first missing", true, {-1, 2345, 777, 50000}, -1, 0, 1, "D1.DAT", "size", 0x12C4},
        {"sel third short", true, {1000, 2345, 776, 50000}, -1, 0, 3, "D3.DAT", "size", 0x1488},
        {"sel second byte changed", true, {1000, 2345, 777, 50000}, 1, 14, 2, "D2.DAT", "check sum", 0x13FE},
        {"stage first missing", false, {-1, 1000, 2000}, -1, 0, 1, "D1.DAT", "size", 0x21B9},
        {"stage second one too long", false, {300, 1001, 2000}, -1, 0, 2, "D2.DAT", "size", 0x21B9},
        {"stage third byte changed", false, {300, 1000, 2000}, 2, 6, 3, "D3.DAT", "check sum", 0x21B9},
        {"stage empty file", false, {0, 1000, 2000}, -1, 0, 1, "D1.DAT", "size", 0x21B9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.sel) {
            setup(kTestSel, qx_rows::f_pctest_0200_0000, 0x0200);
        } else {
            setup(kTestStg2, qx_rows::f_pctest_0201_0000, 0x0201);
        }
        write_files(c.sizes);
        if (c.flip_at_file >= 0) {
            std::string s = content(c.flip_at_file + 1, c.sizes[static_cast<size_t>(c.flip_at_file)]);
            s[static_cast<size_t>(c.flip_at)] = static_cast<char>(s[static_cast<size_t>(c.flip_at)] ^ 0x01);
            game.write(kNames[c.flip_at_file], s);
        }
        std::string err;
        const Outcome o = go(&err);
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(opens(), c.opens) << "no file after the failing one is opened";
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(std::string(c.test) + " test"), std::string::npos) << err;
        ASSERT_EQ(calls_to(k->exit).size(), 1u);
        EXPECT_EQ(calls_to(k->exit)[0].ret_off, c.exit_ret);
        if (std::string(c.what) == "sel first missing") {
            EXPECT_EQ(calls_to(k->fread).size(), 1u);
            EXPECT_EQ(calls_to(k->fclose).size(), 1u);
        }
        TearDown();
    }
}

TEST_F(DataCheck, BytesAtMultiplesOfTheDivisorWeighNothing) {
    const struct {
        bool sel;
        int file, at;
    } cases[] = {{true, 1, 26}, {true, 3, 13 * 1000}, {false, 0, 7 * 20}, {false, 1, 11 * 3}, {false, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        SetUp();
        std::vector<int> sizes = c.sel ? std::vector<int>{1000, 2345, 777, 50000} : std::vector<int>{300, 1000, 2000};
        if (c.sel) {
            setup(kTestSel, qx_rows::f_pctest_0200_0000, 0x0200);
        } else {
            setup(kTestStg2, qx_rows::f_pctest_0201_0000, 0x0201);
        }
        write_files(sizes);
        std::string s = content(c.file + 1, sizes[static_cast<size_t>(c.file)]);
        s[static_cast<size_t>(c.at)] = static_cast<char>(~s[static_cast<size_t>(c.at)]);
        game.write(kNames[c.file], s);
        EXPECT_TRUE(go().returned);
        TearDown();
    }
}

TEST_F(DataCheck, ReadLimits) {
    const struct {
        bool sel;
        std::vector<int> sizes;
        bool passes;
    } cases[] = {
        // 60000 bytes read as 50000: they pass against 50000.
        {true, {1000, 2345, 777, 60000}, true},
        // A stage's first file is read up to 30000 bytes.
        {false, {30001, 1000, 2000}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.sel) {
            setup(kTestSel, qx_rows::f_pctest_0200_0000, 0x0200);
        } else {
            setup(kTestStg2, qx_rows::f_pctest_0201_0000, 0x0201);
        }
        write_files(c.sizes);
        const Outcome o = go();
        EXPECT_EQ(o.returned, c.passes);
        TearDown();
    }
}

// A 16-bit size compare would call 60000 bytes a pass against 50000 too;
// the select program compares the count as 32 bits against its size.
TEST_F(DataCheck, SelComparesTheSizeAsThirtyTwoBits) {
    static constexpr DataFileValues kBig{{{1000, 13, 240}, {2345, 13, 98}, {777, 13, 21}, {0x1C350, 13, 106}}};
    static constexpr DataCheckCopy kBigSel = with_values(kCheckSel, kBig);
    struct Local {
        static void routine(CpuRegs* regs) { prg_check_data_files(regs, kBigSel); }
    };
    setup(kTestSel, &Local::routine, 0x0202);
    write_files({1000, 2345, 777, 50000});
    const Outcome o = go();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(opens(), 4u);
}

TEST_F(DataCheck, ShippedCopiesOpenNothing) {
    for (const DataCheckCopy* c : {&kCheckSel, &kCheckStg2, &kCheckStg3}) {
        SCOPED_TRACE(c->program);
        SetUp();
        spy(c->fopen);
        load_program(c->program);
        write_files({1000, 2345, 777, 50000});
        const Outcome o = run(c->seg, c->entry);
        EXPECT_TRUE(o.returned);
        EXPECT_EQ(calls_to(c->fopen).size(), 0u);
        EXPECT_EQ(c->values, nullptr);
        TearDown();
    }
}

}  // namespace
}  // namespace pctest
