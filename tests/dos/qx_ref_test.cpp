#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/qx_ref.h"
#include "tests/dos/dos_fixture.h"

namespace qxtest {
namespace {

// The settings record lives in the current folder: run in a temporary one.
class QxRefTest : public ::testing::Test {
protected:
    TempDir dir;
    char saved_cwd[4096] = {};

    void SetUp() override {
        ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(saved_cwd), 0); }
};

TEST_F(QxRefTest, DefaultSaveAndLoad) {
    qx_ref_init_default();
    const uint8_t head[] = {2, 2, 0, 3, 0, 2, 2, 0, 0, 0, 2, 0};
    EXPECT_EQ(std::memcmp(g_qx_ref, head, sizeof head), 0);
    EXPECT_EQ(g_qx_ref[0x20], 0);
    EXPECT_EQ(g_qx_ref[0x21], 1);
    EXPECT_EQ(g_qx_ref[0x25], 0);

    EXPECT_EQ(qx_ref_load(nullptr), -1);  // neither QX.REF nor qx.ref
    EXPECT_EQ(qx_ref_save(""), 0);
    EXPECT_EQ(dir.read("QX.REF").size(), 38u);
    std::memset(g_qx_ref, 0xEE, sizeof g_qx_ref);
    EXPECT_EQ(qx_ref_load(nullptr), 0);
    EXPECT_EQ(g_qx_ref[0x21], 1);

    dir.write("short.ref", "abc");
    EXPECT_EQ(qx_ref_load("short.ref"), -1);
    // A name that cannot be opened falls back to qx.ref.
    dir.write("qx.ref", std::string(38, 'q'));
    EXPECT_EQ(qx_ref_load("missing.ref"), 0);
    EXPECT_EQ(g_qx_ref[0], 'q');
}

}  // namespace
}  // namespace qxtest
