// The memo of a drawing that a waiting loop makes on every pass: from the
// third drawing on from one state with nothing between, the drawing is left
// out and the registers are set as it left them, headless and windowed;
// anything that could make the drawing store something else, or that wrote
// where it drew, has it drawn again, and so has a run with the idle rule off
// or with a port trace watching.
#include "host/pass_memo.h"
#include "tests/host/host_fixture.h"

namespace qxtest {
namespace {

constexpr uint32_t kCell = 40;                   // the key: where the drawing draws
constexpr uint16_t kDrawnAt = 3 * 1024 + 80;     // a plane offset it writes, in block 3
constexpr uint16_t kElsewhere = 9 * 1024;        // a plane offset in a block it leaves alone
constexpr uint8_t kDrawn = 0x5A, kOther = 0x11;  // what it stores there; something else

// What happens between the second drawing and the third.
enum class Between {
    Nothing,
    PollWork,        // a poll delivered something
    OtherRegisters,  // the loop comes back with another register
    OtherKey,        // the loop draws somewhere else
    MapMask,         // the adapter's map mask was set otherwise
    WrittenWhereDrawn,
    WrittenElsewhere,
};

struct MemoCase {
    const char* name;
    Between between;
    const char* idle_poll;  // QX_IDLE_POLL
    bool headless;
    uint32_t drawings;  // of the three passes
    bool port_trace = false;
};
std::ostream& operator<<(std::ostream& os, const MemoCase& c) { return os << c.name; }

class PassMemoTest : public HostTest, public ::testing::WithParamInterface<MemoCase> {
protected:
    uint32_t drawings = 0;

    // One pass's drawing: a byte into all four planes, the map mask set to
    // all planes again, a register changed.
    void drawing() {
        ++drawings;
        g_vga.seq_index = SEQ_MAP_MASK;
        g_vga.seq[SEQ_MAP_MASK] = 0x0F;
        vga_write(&g_vga, kDrawnAt, kDrawn);
        r.AX = 0x1234;
    }
};

TEST_P(PassMemoTest, LeavesOutOnlyADrawingThatWouldStoreWhatIsThere) {
    const MemoCase& c = GetParam();
    set_idle_poll(c.idle_poll);
    start();
    const auto headless0 = g_o.headless;
    g_o.headless = c.headless ? 1 : 0;  // a window's run, as far as the memo asks
    if (c.port_trace) g_io.trace = [](int, uint16_t, uint8_t) {};
    g_vga.seq[SEQ_MEMORY_MODE] = 0x06;  // unchained, as the game draws
    g_vga.gc[GC_BIT_MASK] = 0xFF;       // as a mode set leaves it
    g_vga.seq_index = SEQ_MAP_MASK;
    g_vga.seq[SEQ_MAP_MASK] = 0x0F;
    r.AX = 0;
    r.BX = 0x0042;
    const CpuRegs in = r;

    PassMemo memo;
    uint32_t key = kCell;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) {
            switch (c.between) {
                case Between::Nothing:
                    break;
                case Between::PollWork:
                    ++g_poll_work;
                    break;
                case Between::OtherRegisters:
                    r.BX = 0x0043;
                    break;
                case Between::OtherKey:
                    key = kCell + 8;
                    break;
                case Between::MapMask:
                    g_vga.seq[SEQ_MAP_MASK] = 0x01;
                    break;
                case Between::WrittenWhereDrawn:
                    vga_write(&g_vga, kDrawnAt, kOther);
                    break;
                case Between::WrittenElsewhere:
                    vga_write(&g_vga, kElsewhere, kOther);
                    break;
            }
        }
        memo.draw(&r, key, [this] { drawing(); });
        EXPECT_EQ(r.AX, 0x1234) << "pass " << pass;
        r.AX = in.AX;  // the loop's pass comes back to the state it drew from
    }
    g_o.headless = headless0;
    g_io.trace = nullptr;
    EXPECT_EQ(drawings, c.drawings);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(g_vga.planes[p][kDrawnAt], kDrawn) << "plane " << p;
    EXPECT_EQ(g_vga.seq[SEQ_MAP_MASK], 0x0F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassMemoTest,
    ::testing::Values(MemoCase{"nothing_between", Between::Nothing, nullptr, true, 2},
                      MemoCase{"a_write_into_another_block", Between::WrittenElsewhere, nullptr, true, 2},
                      MemoCase{"poll_work", Between::PollWork, nullptr, true, 3},
                      MemoCase{"other_registers", Between::OtherRegisters, nullptr, true, 3},
                      MemoCase{"another_cell", Between::OtherKey, nullptr, true, 3},
                      MemoCase{"another_map_mask", Between::MapMask, nullptr, true, 3},
                      MemoCase{"a_write_where_it_drew", Between::WrittenWhereDrawn, nullptr, true, 3},
                      MemoCase{"the_idle_rule_off", Between::Nothing, "0", true, 3},
                      MemoCase{"windowed", Between::Nothing, nullptr, false, 2},
                      MemoCase{"windowed_with_the_idle_rule_off", Between::Nothing, "0", false, 3},
                      MemoCase{"a_port_trace", Between::Nothing, nullptr, true, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxtest
