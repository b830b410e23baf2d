// Every copy registered at its address and bound to its family and its
// program's record: run through the dispatcher with voice on, each makes
// its family's first call at its own program's callee, with its own entry
// as the return offset (the trace label of these calls).
#include <gtest/gtest.h>

#include "core/programs/routines.h"
#include "tests/game/voice_fx/vfx_fixture.h"
#include "tests/support/param_print.h"

namespace vfxtest {
namespace {

using qxtest::PrintTo;

enum class Kind { Init, Shutdown, SpeakerOff, Play, PlayStart, LoadBank, LoadPart, PlayFile };

struct Row {
    const char* program;
    uint16_t seg, off;
    Kind kind;
};

constexpr Row kRows[] = {
    {"menu", 0x0000, 0x0CB6, Kind::Init},         {"menu", 0x0000, 0x0D1B, Kind::SpeakerOff},
    {"menu", 0x0000, 0x0D51, Kind::PlayFile},     {"prolog", 0x026C, 0x0008, Kind::Init},
    {"prolog", 0x026C, 0x006D, Kind::SpeakerOff}, {"prolog", 0x026C, 0x00A3, Kind::PlayFile},
    {"epilog", 0x018F, 0x0000, Kind::Init},       {"epilog", 0x018F, 0x0065, Kind::SpeakerOff},
    {"epilog", 0x018F, 0x009B, Kind::PlayFile},   {"sel", 0x0355, 0x0002, Kind::Init},
    {"sel", 0x0355, 0x0056, Kind::Shutdown},      {"sel", 0x0355, 0x007B, Kind::Play},
    {"sel", 0x0355, 0x010D, Kind::PlayStart},     {"sel", 0x0355, 0x0178, Kind::LoadPart},
    {"stg1", 0x0B55, 0x000C, Kind::Init},         {"stg1", 0x0B55, 0x006A, Kind::Shutdown},
    {"stg1", 0x0B55, 0x0094, Kind::Play},         {"stg1", 0x0B55, 0x013E, Kind::PlayStart},
    {"stg1", 0x0B55, 0x01AE, Kind::LoadBank},     {"stg2", 0x0C38, 0x0008, Kind::Init},
    {"stg2", 0x0C38, 0x0066, Kind::Shutdown},     {"stg2", 0x0C38, 0x0090, Kind::Play},
    {"stg2", 0x0C38, 0x013A, Kind::PlayStart},    {"stg2", 0x0C38, 0x01AA, Kind::LoadBank},
    {"stg3", 0x0B90, 0x000E, Kind::Init},         {"stg3", 0x0B90, 0x006C, Kind::Shutdown},
    {"stg3", 0x0B90, 0x0096, Kind::Play},         {"stg3", 0x0B90, 0x0140, Kind::PlayStart},
    {"stg3", 0x0B90, 0x01B0, Kind::LoadBank},     {"stg4", 0x0B58, 0x0008, Kind::Init},
    {"stg4", 0x0B58, 0x0066, Kind::Shutdown},     {"stg4", 0x0B58, 0x0090, Kind::Play},
    {"stg4", 0x0B58, 0x013A, Kind::PlayStart},    {"stg4", 0x0B58, 0x01AA, Kind::LoadBank},
    {"stg5", 0x0A5A, 0x0004, Kind::Init},         {"stg5", 0x0A5A, 0x0062, Kind::Shutdown},
    {"stg5", 0x0A5A, 0x008C, Kind::Play},         {"stg5", 0x0A5A, 0x0136, Kind::PlayStart},
    {"stg5", 0x0A5A, 0x01A6, Kind::LoadBank},
};

class Instances : public VfxTest, public ::testing::WithParamInterface<Row> {
protected:
    qxtest::Spies spies;
};

TEST_P(Instances, EachCopyMakesItsFamilysFirstCallAtItsProgramsCallee) {
    const Row& row = GetParam();
    use(row.program);
    EXPECT_EQ(k->seg, row.seg);
    // Callees answer without side effects; the driver and runtime are not the point here.
    const SbcModule& sb = *k->sb;
    for (const uint16_t off : {sb.probe_card, sb.ctv_terminate, sb.ctv_speaker, sb.ctv_stop, sb.ctv_play}) {
        if (off) spies.at(sb.seg, off);
    }
    // The stages' fopen gives a stream, so that a bank counts as loaded.
    const bool stage = k->form == VfxForm::Stage;
    for (const uint16_t off : {k->crt.fopen, k->crt.dos_open}) {
        if (off) spies.at(k->crt.seg, off, [stage](CpuRegs* regs) { regs->AX = stage ? 0x10 : 0, regs->DX = 0; });
    }
    voice(true);
    if (stage) {
        run(k->load);  // a bank in the block: the plays may start
        calls.clear();
    }
    push_args({1, 0});
    call(row.seg, row.off);

    ASSERT_FALSE(calls.empty());
    const Call& first = calls[0];
    EXPECT_EQ(first.ret, row.off) << "the entry labels its calls";
    switch (row.kind) {
        case Kind::Init:
            EXPECT_EQ(first.off, sb.probe_card);
            EXPECT_EQ(first.seg, sb.seg);
            break;
        case Kind::Shutdown:
            EXPECT_EQ(first.off, sb.ctv_terminate);
            EXPECT_EQ(first.seg, sb.seg);
            break;
        case Kind::SpeakerOff:
            EXPECT_EQ(first.off, sb.ctv_speaker);
            EXPECT_EQ(first.args[0], 0);
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[1].off, sb.ctv_terminate);
            break;
        case Kind::Play:
        case Kind::PlayStart:
            EXPECT_EQ(first.off, sb.ctv_stop);
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[1].off, sb.ctv_play);
            break;
        case Kind::LoadBank:
        case Kind::LoadPart:
            EXPECT_EQ(first.seg, k->crt.seg);
            EXPECT_EQ(first.off, k->crt.fopen);
            break;
        case Kind::PlayFile:
            EXPECT_EQ(first.seg, k->crt.seg);
            EXPECT_EQ(first.off, k->crt.dos_open);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRows, Instances, ::testing::ValuesIn(kRows), [](const auto& info) {
    char name[32];
    std::snprintf(name, sizeof name, "%s_%04X_%04X", info.param.program, info.param.seg, info.param.off);
    return std::string(name);
});

// The menu's inner entries, which nothing calls: the tail of vfx_init pops
// DI, SI and BP and returns far with AL as it came; the entry six bytes into
// the speaker-off routine runs its body and that epilogue. Both are entered
// as a jump from inside a frame: a far return address, then BP, SI and DI.
TEST_F(VfxTest, MenuInnerEntries) {
    use("menu");
    const auto enter = [this](Routine fn) {
        push16(&r, 0x0777);  // the return address of the routine whose frame this is
        push16(&r, 0x4321);
        push16(&r, 0x3333);  // BP, SI, DI as its prologue left them
        push16(&r, 0x1111);
        push16(&r, 0x2222);
        r.SI = r.DI = r.BP = 0;
        fn(&r);
    };
    const uint16_t sp = r.SP;
    r.AX = 0x5A5A;
    enter(qx_rows::f_menu_0000_0D11);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.AX, 0x5A5A);
    EXPECT_EQ(r.SP, sp) << "far return";

    qxtest::Spies spies;
    spies.at(k->sb->seg, k->sb->ctv_speaker);
    spies.at(k->sb->seg, k->sb->ctv_terminate);
    set_byte(k->voice_on, 2);
    enter(qx_rows::f_menu_0001_0D11);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].off, k->sb->ctv_speaker);
    EXPECT_EQ(calls[0].args[0], 0);
    EXPECT_EQ(calls[1].off, k->sb->ctv_terminate);
    EXPECT_EQ(r.DI, 0x2222);
    EXPECT_EQ(r.SI, 0x1111);
    EXPECT_EQ(r.BP, 0x3333);
    EXPECT_EQ(r.SP, sp);
}

}  // namespace
}  // namespace vfxtest
