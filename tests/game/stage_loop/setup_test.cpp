// Stage setup and restart: the start values each copy writes through its own
// segment words, the order and return offsets of its calls, the spawn
// schedule read from a whole, a short, an empty and a missing file, the restart from
// the saved record, and stage 3's scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/program_control/instances.h"
#include "game/player_ship/player_block.h"
#include "game/program_control/state_record.h"
#include "tests/game/stage_loop/stage_fixture.h"

namespace stgtest {
namespace {

using namespace stg;

// A value setup must leave: in the world (through the segment words named by
// the case) or in the data group.
struct Value {
    bool in_world;
    uint16_t off;
    uint8_t width;
    uint32_t value;
};
constexpr Value W(uint16_t off, uint8_t width, uint32_t v) { return {true, off, width, v}; }
constexpr Value D(uint16_t off, uint8_t width, uint32_t v) { return {false, off, width, v}; }

struct SetupCase {
    const char* program;
    const SetupCopy* k;
    std::vector<uint16_t> words;  // segment words that reach the world
    std::vector<Value> values;
    std::vector<std::string> trail;
    const char* file;  // the schedule's name (none in stage 5)
};
std::ostream& operator<<(std::ostream& os, const SetupCase& c) { return os << c.program; }

const std::vector<Value> kCounters50 = {D(0x50, 1, 0xFF), D(0x51, 1, 0xFF), D(0x52, 1, 0xFF),
                                        D(0x53, 1, 0xFF), D(0x54, 1, 0xFF), D(0x55, 1, 0xFF)};

std::vector<Value> with(std::vector<Value> v, const std::vector<Value>& more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

const SetupCase kSetups[] = {
    {"stg1",
     &kSetupStg1,
     {0x0C60, 0x0C66, 0x0C68, 0x0C6A, 0x0C6C, 0x0C6E, 0x0C70, 0x0C80, 0x0C82, 0x0C84, 0x0C86},
     with({W(0x2659, 4, 0), W(0x2902, 2, 400), D(0x46, 2, 10), D(0x42, 2, 0), D(0x44, 2, 0), W(0x289A, 1, 1),
           W(0x28A1, 1, 1), W(0x3C4C, 1, 1), W(0x0001, 1, 1), W(0x3C09, 1, 1), W(0x3C08, 1, 5), W(0x289C, 2, 0)},
          kCounters50),
     {"0833:0002@1839", "058D:000C@183E", "0A29:0006@1843", "047E:0F0B@1848", "0A8A:0008@184D", "0383:003C@185C",
      "0000:0C97@1861", "0209:002A@18D1", "0383:0A6B@18F0", "0383:028D@190E", "0B55:01AE@1921"},
     "STAGE1.DAT"},
    {"stg2",
     &kSetupStg2,
     {0x0C6E, 0x0C86, 0x0C88, 0x0C8A, 0x0C8C, 0x0C8E, 0x0C90, 0x0CA0, 0x0CA2, 0x0CA4, 0x0CA6},
     with({D(0x46, 2, 4), W(0x001A, 2, 180), W(0x299E, 2, 400), D(0x42, 2, 0), D(0x44, 2, 0), W(0x2936, 1, 1),
           W(0x293D, 1, 1), W(0x3CE8, 1, 1), W(0x0001, 1, 1), W(0x3CA5, 1, 1), W(0x3CA4, 1, 6), W(0x2938, 2, 0)},
          kCounters50),
     {"0000:1F59@1858", "08AA:0008@18A9", "05CA:0008@18AE", "0B1E:0004@18B3", "04C4:0E8D@18B8", "0B7F:0006@18BD",
      "03BF:0047@18CC", "0000:0C6D@18D1", "0245:0030@1941", "03BF:0B00@194A", "03BF:02EC@1968", "0C38:01AA@1991"},
     "STAGE2.DAT"},
    {"stg3",
     &kSetupStg3,
     {0x0C80, 0x0C82, 0x0C84, 0x0C86, 0x0C88, 0x0C8A, 0x0C9A, 0x0C9C, 0x0C9E, 0x0CA0},
     with({D(0x46, 2, 10), W(0x2930, 2, 400), D(0x42, 2, 0), D(0x44, 2, 0), W(0x28C8, 1, 1), W(0x28CF, 1, 1),
           W(0x3C7A, 1, 1), W(0x0001, 1, 1), W(0x3C37, 1, 1), W(0x3C36, 1, 7), W(0x28CA, 2, 0)},
          kCounters50),
     {"0000:1D88@168D", "0865:0002@16D3", "05B0:0008@16D8", "0A60:0000@16DD", "04C3:0CF2@16E2", "0AC1:0002@16E7",
      "03AC:0043@16F6", "0000:0BB3@16FB", "0232:002C@176B", "03AC:0C2D@1774", "03AC:02C6@1792", "0000:1FE8@17BB",
      "0B90:01B0@17C0"},
     "STAGE3.DAT"},
    {"stg4",
     &kSetupStg4,
     {0x0D0A, 0x0D0C, 0x0D0E, 0x0D10, 0x0D12, 0x0D14, 0x0D24, 0x0D26, 0x0D28, 0x0D2A},
     with({D(0x46, 2, 10), W(0x28AC, 2, 400), D(0x42, 2, 0), D(0x44, 2, 0), W(0x2844, 1, 1), W(0x284B, 1, 1),
           W(0x3BF6, 1, 1), W(0x0001, 1, 1), W(0x3BB3, 1, 1), W(0x3BB2, 1, 8), W(0x2846, 2, 0)},
          kCounters50),
     {"0000:1B2E@1438", "0807:0002@147E", "0560:0002@1483", "0A27:000A@1488", "04AA:09A7@148D", "0A88:000C@1492",
      "037D:003F@14A1", "0000:09D4@14A6", "0202:0038@1516", "037D:0D82@151F", "037D:04AF@153D", "0B58:01AA@1566"},
     "STAGE4.DAT"},
    {"stg5",
     &kSetupStg5,
     {0x0B5A, 0x0B5C, 0x0B5E, 0x0B60, 0x0B62, 0x0B64, 0x0B66, 0x0B68},
     {D(0x44, 2, 4), D(0x42, 2, 0), D(0x54, 1, 0), W(0x17EE, 1, 1), W(0x17F4, 1, 1), W(0x2BA0, 1, 1), W(0x0001, 1, 1),
      W(0x2B5D, 1, 1), W(0x2B5C, 1, 9), W(0x17F0, 2, 0), D(0x4E, 1, 0xFF), D(0x4F, 1, 0xFF), D(0x50, 1, 0xFF),
      D(0x51, 1, 0xFF), D(0x52, 1, 0xFF), D(0x53, 1, 0xFF)},
     {"0000:195D@1365", "0848:0002@13AB", "05BB:000C@13B0", "0B80:0008@13B5", "0471:1250@13BA", "098A:0008@13BF",
      "0360:003F@13CE", "0000:0860@13D3", "01E5:0038@13E2", "0360:0B81@1401", "0360:0317@141F", "0A5A:01A6@1432"},
     nullptr},
};

class Setup : public StageLoopTest, public ::testing::WithParamInterface<SetupCase> {
protected:
    const SetupCopy& k() const { return *GetParam().k; }

    // Spies at every callee but the C runtime's file calls; with
    // `real_load` the state record is read by the program's own load.
    void prepare(bool real_load = false, std::function<void(CpuRegs*)> at_song = {}) {
        const SetupCopy& s = k();
        if (s.reloads_state && !real_load) spy(s.load_state);
        for (FarAddr c : s.clears) spy(c);
        spy(s.bg_draw);
        spy(s.rnd_draw);
        spy(s.mus_start_song, std::move(at_song));
        spy(s.pal_read);
        spy(s.pal_load);
        if (s.randomizes) spy(s.randomize);
        spy(s.vfx_load_bank);
        load_program(GetParam().program);
        for (uint16_t w : GetParam().words) poke16(r.DS, w, world());
        if (GetParam().file) {
            put_ds_str(s.mode, "rb");
            put_ds_str(s.name, GetParam().file);
        }
    }
    uint16_t seg_for(const Value& v) const { return v.in_world ? world() : r.DS; }
    uint32_t read(const Value& v) const {
        uint32_t x = 0;
        for (uint8_t i = 0; i < v.width; ++i) {
            x |= uint32_t{peek8(seg_for(v), static_cast<uint16_t>(v.off + i))} << (8 * i);
        }
        return x;
    }
    void dirty_values() {
        for (const Value& v : GetParam().values) {
            for (uint8_t i = 0; i < v.width; ++i) poke8(seg_for(v), static_cast<uint16_t>(v.off + i), 0xAB);
        }
    }
    std::vector<uint8_t> block() const { return peek_bytes(world(), k().block_off, 4096); }
};

TEST_P(Setup, WritesItsStartValuesThroughItsOwnWords) {
    prepare();
    dirty_values();
    const Outcome o = run(k().seg, k().entry);
    EXPECT_TRUE(o.returned);
    for (const Value& v : GetParam().values) {
        EXPECT_EQ(read(v), v.value) << (v.in_world ? "world " : "DS ") << std::hex << v.off;
    }
}

TEST_P(Setup, CallsInOrderWithTheirReturnOffsets) {
    prepare();
    run(k().seg, k().entry);
    EXPECT_EQ(trail(), GetParam().trail);
    // The palette record by number, then the whole DAC from the buffer.
    const auto read_calls = calls_to(k().pal_read);
    ASSERT_EQ(read_calls.size(), 1u);
    EXPECT_EQ(read_calls[0].args[0], k().palette_record);
    const auto loads = calls_to(k().pal_load);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].args[2], 0);
    EXPECT_EQ(loads[0].args[3], 255);
}

TEST_P(Setup, TheSongIsNamedBeforeItStartsAndThePhaseIsOneByThen) {
    int song = -1, phase = -1;
    prepare(false, [&](CpuRegs* regs) {
        song = rd8(k().song.segment(regs), k().song.off);
        phase = rd8(k().phase.segment(regs), k().phase.off);
    });
    run(k().seg, k().entry);
    EXPECT_EQ(song, k().song_value);
    EXPECT_EQ(phase, 1);
}

// The schedule: 5000 bytes give their first 4096; 100 bytes fill only the
// front, an empty file and a missing one leave the block: each of the three
// is said in one line that names the file and what is wrong with it, and
// the stage plays on.
class Schedule : public Setup {};

TEST_P(Schedule, FromAWholeAShortAnEmptyAndAMissingFile) {
    prepare();
    const std::string file = GetParam().file;
    const std::string program = GetParam().program;
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
    std::vector<uint8_t> before(4096, 0x5A);
    poke_bytes(world(), k().block_off, before);

    game.write(file, big);
    testing::internal::CaptureStderr();
    run(k().seg, k().entry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<uint8_t> expect(big.begin(), big.begin() + 4096);
    EXPECT_EQ(block(), expect);

    poke_bytes(world(), k().block_off, before);
    game.write(file, big.substr(0, 100));
    testing::internal::CaptureStderr();
    run(k().seg, k().entry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qx: " + program + ": the schedule file \"" + file + "\" could not be read whole; playing on\n");
    expect = before;
    std::copy(big.begin(), big.begin() + 100, expect.begin());
    EXPECT_EQ(block(), expect);

    const struct {
        bool empty;
        std::string line;
    } kLacks[] = {{true, "qx: " + program + ": the schedule file \"" + file + "\" is empty; playing on\n"},
                  {false, "qx: " + program + ": cannot open the schedule file \"" + file + "\"; playing on\n"}};
    for (const auto& lack : kLacks) {
        poke_bytes(world(), k().block_off, before);
        if (lack.empty) {
            game.write(file, "");
        } else {
            std::remove(game.at(file).c_str());
        }
        testing::internal::CaptureStderr();
        const Outcome o = run(k().seg, k().entry);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), lack.line);
        EXPECT_TRUE(o.returned);
        EXPECT_EQ(block(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, Setup, ::testing::ValuesIn(kSetups));
// Stage 5 reads no schedule.
INSTANTIATE_TEST_SUITE_P(StagesOneToFour, Schedule, ::testing::ValuesIn(kSetups, kSetups + 4));

// A restart in stages 2 to 5 brings the record buffer and the carried fields
// of the player block back to the record of the state file, whatever the
// continue prompt left in memory.
struct RestartCase {
    const char* program;
    const StateFileCopy* load;
    int setup;  // index in kSetups
};
std::ostream& operator<<(std::ostream& os, const RestartCase& c) { return os << c.program; }

class Restart : public StageLoopTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, EqualsTheSavedRecord) {
    const RestartCase& c = GetParam();
    const SetupCase& sc = kSetups[c.setup];
    const SetupCopy& s = *sc.k;
    std::string saved;
    for (int i = 0; i < 24; ++i) saved += static_cast<char>(0x40 + i);
    game.write("qvx.ref", saved);
    for (FarAddr x : s.clears) spy(x);
    for (FarAddr x : {s.bg_draw, s.rnd_draw, s.mus_start_song, s.pal_read, s.pal_load, s.vfx_load_bank}) spy(x);
    if (s.randomizes) spy(s.randomize);
    load_program(c.program);
    for (uint16_t w : sc.words) poke16(r.DS, w, world());
    for (const FarPlace& v : {c.load->record, c.load->stream, c.load->player}) poke16(r.DS, v.seg, world());
    put_ds_str(c.load->name, "qvx.ref");
    put_ds_str(c.load->mode, "rb");
    if (s.reads_schedule) {
        put_ds_str(s.mode, "rb");
        put_ds_str(s.name, "none.dat");
    }
    // What the prompt left: a changed score, continues and ship.
    for (uint16_t i = 0; i < 24; ++i) poke8(world(), static_cast<uint16_t>(c.load->record.off + i), 0x11);
    for (uint16_t i = 0; i < 0x11; ++i) poke8(world(), static_cast<uint16_t>(c.load->player.off + i), 0x22);
    testing::internal::CaptureStderr();
    run(s.seg, s.entry);
    testing::internal::GetCapturedStderr();
    const auto rec = peek_bytes(world(), c.load->record.off, 24);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), saved);
    const RecordRef<PlayerBlock> ply(world(), c.load->player.off);
    EXPECT_EQ(ply.get(PlayerBlock::shield), 0x4C4B);  // record +0Bh
    EXPECT_EQ(ply.get(PlayerBlock::lives), 0x4D);
    EXPECT_EQ(ply.get(PlayerBlock::owned_special[4]), 0x57);
}

INSTANTIATE_TEST_SUITE_P(Stages, Restart,
                         ::testing::Values(RestartCase{"stg2", &pc::kLoadStg2, 1},
                                           RestartCase{"stg3", &pc::kLoadStg3, 2},
                                           RestartCase{"stg4", &pc::kLoadStg4, 3},
                                           RestartCase{"stg5", &pc::kLoadStg5, 4}));

// Stage 1 keeps no score across a restart and reads no record.
TEST_F(StageLoopTest, StageOneClearsTheScoreAndReadsNoRecord) {
    const SetupCopy& s = kSetupStg1;
    for (FarAddr x : s.clears) spy(x);
    for (FarAddr x : {s.bg_draw, s.rnd_draw, s.mus_start_song, s.pal_read, s.pal_load, s.vfx_load_bank}) spy(x);
    spy(kMainStg1.load_state);
    load_program("stg1");
    for (uint16_t w : kSetups[0].words) poke16(r.DS, w, world());
    put_ds_str(s.mode, "rb");
    put_ds_str(s.name, "STAGE1.DAT");
    game.write("STAGE1.DAT", std::string(4096, '\x64'));
    poke16(world(), 0x2659, 0x1234);
    poke16(world(), 0x265B, 0x5678);
    run(s.seg, s.entry);
    EXPECT_EQ(peek16(world(), 0x2659), 0);
    EXPECT_EQ(peek16(world(), 0x265B), 0);
    EXPECT_TRUE(calls_to(kMainStg1.load_state).empty());
}

// Stage 3's scenery from the generator's first six numbers after a seed of
// 1 (41, 18467, 6334, 26500, 19169, 15724).
TEST_F(StageLoopTest, StageThreeSceneryFromTheFirstSixRandomNumbers) {
    load_program("stg3");
    poke16(r.DS, 0x0CC2, world());
    for (uint16_t off = 0x4006; off < 0x4012; ++off) poke8(world(), off, 0xCD);
    run(0x0000, 0x1FE8);
    EXPECT_EQ(peek_bytes(world(), 0x4006, 12), (std::vector<uint8_t>{371 & 0xFF, 371 >> 8, 7, 0, 502 & 0xFF, 502 >> 8,
                                                                     6, 0, 607 & 0xFF, 607 >> 8, 6, 0}));
}

TEST_F(StageLoopTest, StageThreeSceneryCallsRandWithItsReturnOffsets) {
    const uint16_t values[6] = {32767, 32767, 0, 0, 100, 5};
    int n = 0;
    spy(kRandomizeStg3.rand, [&](CpuRegs* regs) { regs->AX = values[n++]; });
    load_program("stg3");
    poke16(r.DS, 0x0CC2, world());
    run(0x0000, 0x1FE8);
    EXPECT_EQ(trail(), (std::vector<std::string>{"10EC:2620@1FF6", "10EC:2620@200E", "10EC:2620@2025", "10EC:2620@203D",
                                                 "10EC:2620@2054", "10EC:2620@206C"}));
    // The ends of the ranges: 32767 % 111 = 22, % 6 = 1; 100 % 111 = 100.
    EXPECT_EQ(peek16(world(), 0x4006), 352);
    EXPECT_EQ(peek16(world(), 0x4008), 3);
    EXPECT_EQ(peek16(world(), 0x400A), 430);
    EXPECT_EQ(peek16(world(), 0x400C), 2);
    EXPECT_EQ(peek16(world(), 0x400E), 630);
    EXPECT_EQ(peek16(world(), 0x4010), 7);
}

}  // namespace
}  // namespace stgtest
