// The song parser: big-endian numbers, variable-length quantities, the
// chunk search, the header and track table, SysEx skipping.
#include "dos/crt_shims.h"
#include "tests/game/music_control/music_fixture.h"

namespace musictest {
namespace {

class Parser : public MusicTest, public ::testing::WithParamInterface<const char*> {
protected:
    int shifts = 0;
    std::vector<uint16_t> shift_returns;

    void SetUp() override {
        MusicTest::SetUp();
        const SmfCopy& q = parser_of(GetParam());
        // The real long shift, counted.
        spies.at(q.crt.seg, q.crt.lshl, [this](CpuRegs* rr) {
            ++shifts;
            shift_returns.push_back(rd16(rr->SS, rr->SP));
            s_lshl(rr);
            rr->SP = static_cast<uint16_t>(rr->SP - 4);
        });
        spy_others(GetParam());
        use_program(GetParam());
    }
    uint32_t dxax() const { return uint32_t{r.DX} << 16 | r.AX; }
    // Points the cursor at track 0, whose position is `at`.
    void position_at(FarPtr at) {
        far().set(s->track_cursor, music_element_ptr(*s, s->track_position, 0));
        far().set(s->track_position[0], at);
    }
    // Calls a reader with a far pointer argument; gives the argument's
    // offset word as the routine left it.
    uint16_t call_with_ptr(uint16_t routine, FarPtr p) {
        push_args({p.off, p.seg});
        call(smf->seg, routine);
        return peek16(r.SS, static_cast<uint16_t>(r.SP - 4));
    }
};

TEST_P(Parser, BigEndianReads) {
    struct Case {
        uint16_t at;
        std::vector<uint8_t> bytes;
        uint32_t be16, be32;
    };
    const Case cases[] = {
        {0x0000, {0x00, 0x06, 0x00, 0x00}, 0x0006, 0x00060000}, {0x0000, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFF},
        {0x0000, {0x00, 0x00, 0x00, 0x06}, 0x0000, 0x00000006}, {0x0000, {0x80, 0x00, 0x00, 0x01}, 0x8000, 0x80000001},
        {0x0000, {0x00, 0x01, 0x02, 0x80}, 0x0001, 0x00010280}, {0x0000, {0x01, 0x02, 0x00, 0x00}, 0x0102, 0x01020000},
        {0xFFFE, {0x12, 0x34, 0x56, 0x78}, 0x1234, 0x12345678},  // wraps in its segment
        {0xFFFF, {0xAB, 0xCD, 0x00, 0x00}, 0xABCD, 0xABCD0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        for (size_t i = 0; i < c.bytes.size(); ++i) poke8(kImageSeg, static_cast<uint16_t>(c.at + i), c.bytes[i]);
        r.DX = 0x5555;
        EXPECT_EQ(call_with_ptr(smf->read_be16, FarPtr{c.at, kImageSeg}), static_cast<uint16_t>(c.at + 2));
        EXPECT_EQ(r.AX, c.be16);
        EXPECT_EQ(r.DX, 0x5555) << "DX is kept";
        shifts = 0;
        shift_returns.clear();
        EXPECT_EQ(call_with_ptr(smf->read_be32, FarPtr{c.at, kImageSeg}), static_cast<uint16_t>(c.at + 4));
        EXPECT_EQ(dxax(), c.be32);
        EXPECT_EQ(shifts, 4);
        EXPECT_EQ(shift_returns[0], smf->ret_be32_lshl);
    }
}

TEST_P(Parser, VariableLengthQuantities) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t value;
    };
    const Case cases[] = {
        {{0x00}, 0},
        {{0x40}, 0x40},
        {{0x7F}, 0x7F},
        {{0x81, 0x00}, 0x80},
        {{0x80, 0x00}, 0},
        {{0x83, 0x60}, 0x1E0},
        {{0xFF, 0x7F}, 0x3FFF},
        {{0x81, 0x80, 0x00}, 0x4000},
        {{0xFF, 0xFF, 0x7F}, 0x1FFFFF},
        {{0x81, 0x80, 0x80, 0x00}, 0x200000},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
        {{0x90, 0x80, 0x80, 0x80, 0x00}, 0},
        {{0x81, 0x80, 0x80, 0x80, 0x00}, 0x10000000},
        {{0xC0, 0x00}, 0x2000},
    };
    for (uint16_t at : {uint16_t{0x0300}, uint16_t{0xFFFF}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << at << " " << c.value);
            poke_bytes(kImageSeg, 0, std::vector<uint8_t>(8, 0x11));
            for (size_t i = 0; i < c.bytes.size(); ++i) poke8(kImageSeg, static_cast<uint16_t>(at + i), c.bytes[i]);
            position_at(FarPtr{at, kImageSeg});
            const FarPtr cursor = far().get(s->track_cursor);
            shifts = 0;
            shift_returns.clear();
            call(smf->seg, smf->read_varlen);
            EXPECT_EQ(dxax(), c.value);
            EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{static_cast<uint16_t>(at + c.bytes.size()), kImageSeg}));
            EXPECT_EQ(far().get(s->track_cursor), cursor);
            EXPECT_EQ(shifts, static_cast<int>(c.bytes.size()) - 1);
            for (uint16_t ret : shift_returns) EXPECT_EQ(ret, smf->ret_varlen_lshl);
        }
    }
}

// A quantity that never ends stops after a full turn of its segment.
TEST_P(Parser, EndlessQuantityStopsAfterOneTurn) {
    for (uint32_t i = 0; i < 0x10000; ++i) poke8(kImageSeg, static_cast<uint16_t>(i), 0x81);
    position_at(FarPtr{0x1234, kImageSeg});
    call(smf->seg, smf->read_varlen);
    EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{0x1234, kImageSeg}));
    EXPECT_EQ(shifts, 0xFFFF);
    // The low 32 bits of 65536 groups of 1.
    EXPECT_EQ(dxax(), 0x10204081u);
}

TEST_P(Parser, SkipSysex) {
    struct Case {
        std::vector<uint8_t> length;
        uint16_t moves;  // from the length's first byte
    };
    const Case cases[] = {{{0x05}, 6}, {{0x00}, 1}, {{0x84, 0xA2, 0x70}, 3 + 0x1170}};  // 11170h
    for (uint16_t at : {uint16_t{0x0400}, uint16_t{0xFFF0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.moves);
            poke_bytes(kImageSeg, at, c.length);
            position_at(FarPtr{at, kImageSeg});
            push_args({0xF7});
            call(smf->seg, smf->skip_sysex);
            EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{static_cast<uint16_t>(at + c.moves), kImageSeg}));
        }
    }
}

TEST_P(Parser, ChunkSearchWorkedExample) {
    Smf song;
    song.header(1, 2, 0x78);
    poke_bytes(kImageSeg, 0, song.bytes);
    poke_bytes(kImageSeg, 0x0E, {'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x20});
    poke_bytes(kImageSeg, 0x36, {'M', 'T', 'r', 'k', 0x00, 0x00, 0x01, 0x00});
    for (uint16_t i = 2; i < 16; ++i) far().set(s->track_position[i], FarPtr{0xDEAD, i});
    push_args({2, 0x000E, kImageSeg});
    call(smf->seg, smf->find_track_chunk);
    EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{0x0016, kImageSeg}));
    EXPECT_EQ(far().get(s->track_position[1]), (FarPtr{0x003E, kImageSeg}));
    for (uint16_t i = 2; i < 16; ++i) EXPECT_EQ(far().get(s->track_position[i]), (FarPtr{0xDEAD, i}));
    // A length of 10010h moves on by 18h only.
    poke_bytes(kImageSeg, 0x0E, {'X', 'Y', 'Z', 'W', 0x00, 0x01, 0x00, 0x10});
    poke_bytes(kImageSeg, 0x26, {'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x00});
    push_args({2, 0x000E, kImageSeg});
    call(smf->seg, smf->find_track_chunk);
    EXPECT_EQ(far().get(s->track_position[1]), (FarPtr{0x002E, kImageSeg}));
}

TEST_P(Parser, HeaderWorkedExample) {
    std::vector<uint8_t> image(0x140, 0);
    const std::vector<uint8_t> head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x78};
    std::copy(head.begin(), head.end(), image.begin());
    const std::vector<uint8_t> t0 = {'M', 'T', 'r', 'k', 0, 0, 0, 0x20, 0x00, 0xFF, 0x03};
    std::copy(t0.begin(), t0.end(), image.begin() + 0x0E);
    const std::vector<uint8_t> t1 = {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x83, 0x60, 0x90, 0x3C, 0x64};
    std::copy(t1.begin(), t1.end(), image.begin() + 0x36);
    poke_bytes(kImageSeg, 0, image);
    ds().set(s->song_clock, 0x12345678);
    ds().set(s->current_track, 5);
    far().set(s->track_status[2], 0x77);
    const FarPtr status_cursor{0x4444, 0x5555};
    far().set(s->status_cursor, status_cursor);

    push_args({0x0000, kImageSeg});
    call(smf->seg, smf->parse_header);
    EXPECT_EQ(peek16(r.SS, static_cast<uint16_t>(r.SP - 4)), 0x000E) << "the argument's offset word";

    EXPECT_EQ(far().get(s->track_count), 2);
    EXPECT_EQ(far().get(s->division), 0x78);
    EXPECT_EQ(far().get(s->track_next_time[0]), 0);
    EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{0x0017, kImageSeg}));
    EXPECT_EQ(far().get(s->track_status[0]), 0xFF);
    EXPECT_EQ(far().get(s->track_next_time[1]), 0x1E0);
    EXPECT_EQ(far().get(s->track_position[1]), (FarPtr{0x0040, kImageSeg}));
    EXPECT_EQ(far().get(s->track_status[1]), 0x90);
    EXPECT_EQ(far().get(s->track_status[2]), 0x77);
    EXPECT_EQ(ds().get(s->song_clock), 0u);
    EXPECT_EQ(ds().get(s->current_track), 0);
    EXPECT_EQ(far().get(s->track_cursor), music_element_ptr(*s, s->track_position, 1));
    EXPECT_EQ(far().get(s->status_cursor), status_cursor);

    // Parsing the played song again restores it.
    far().set(s->track_status[0], 0x2F);
    far().set(s->track_next_time[0], 0x7FFFFFFF);
    far().set(s->track_position[1], FarPtr{0x0099, kImageSeg});
    push_args({0x0000, kImageSeg});
    call(smf->seg, smf->parse_header);
    EXPECT_EQ(far().get(s->track_status[0]), 0xFF);
    EXPECT_EQ(far().get(s->track_next_time[0]), 0);
    EXPECT_EQ(far().get(s->track_position[1]), (FarPtr{0x0040, kImageSeg}));
}

TEST_P(Parser, HeaderLengthsAndCounts) {
    struct Case {
        uint32_t header_len;
        uint16_t count;
        uint16_t first_chunk;  // FFFFh when no track is set up
        uint16_t division;     // the header's, unless the chunk's length covers it
    };
    const Case cases[] = {
        {6, 1, 0x0E, 96},   {0, 1, 0x08, 0},         {8, 1, 0x10, 96},        {0x10006, 1, 0x0E, 96},
        {6, 0, 0xFFFF, 96}, {6, 0x8000, 0xFFFF, 96}, {6, 0xFFFF, 0xFFFF, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header_len << " " << c.count);
        std::vector<uint8_t> image(0x40, 0);
        poke_bytes(kImageSeg, 0, image);
        Smf head;
        head.raw({'M', 'T', 'h', 'd'}).be32(c.header_len).be16(0).be16(c.count).be16(96);
        poke_bytes(kImageSeg, 0, head.bytes);
        if (c.first_chunk != 0xFFFF) {
            // The chunk's length word, then a delta of 5 and a note.
            poke_bytes(kImageSeg, static_cast<uint16_t>(c.first_chunk + 4), {0, 0, 0, 3, 0x05, 0x90, 0x3C});
        }
        const FarPtr old_cursor{0x0BAD, 0xCAFE};
        far().set(s->track_cursor, old_cursor);
        far().set(s->track_position[0], FarPtr{0x1111, 0x2222});
        ds().set(s->current_track, 3);
        push_args({0x0000, kImageSeg});
        call(smf->seg, smf->parse_header);
        EXPECT_EQ(far().get(s->track_count), c.count);
        EXPECT_EQ(far().get(s->division), c.division);
        EXPECT_EQ(ds().get(s->current_track), 0);
        if (c.first_chunk == 0xFFFF) {
            EXPECT_EQ(far().get(s->track_cursor), old_cursor);
            EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{0x1111, 0x2222}));
        } else {
            EXPECT_EQ(far().get(s->track_position[0]), (FarPtr{static_cast<uint16_t>(c.first_chunk + 9), kImageSeg}));
            EXPECT_EQ(far().get(s->track_next_time[0]), 5);
            EXPECT_EQ(far().get(s->track_status[0]), 0x90);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Parser, ::testing::ValuesIn(kPrograms));

// More than 16 tracks: 16 are set up, nothing is written past the tables,
// and the cut is reported once.
TEST_F(MusicTest, TwentyTracksAreCutToSixteen) {
    spy_others("stg2");
    use_program("stg2");
    Smf song;
    song.header(1, 20, 96);
    for (int t = 0; t < 20; ++t) song.track({static_cast<uint8_t>(t), 0x90, 0x3C, 0x64});
    poke_bytes(kImageSeg, 0, song.bytes);
    // The bytes right after each table.
    const uint16_t after[] = {static_cast<uint16_t>(s->track_position.off + 64),
                              static_cast<uint16_t>(s->track_status.off + 16)};
    for (uint16_t a : after) far().memory().wr8(a, 0xA5);
    for (int pass = 0; pass < 2; ++pass) {
        testing::internal::CaptureStderr();
        push_args({0x0000, kImageSeg});
        call(smf->seg, smf->parse_header);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), pass == 1) << err;
        EXPECT_EQ(far().get(s->track_count), 16);
        EXPECT_EQ(far().get(s->track_next_time[15]), 15);
        EXPECT_EQ(far().get(s->track_cursor), music_element_ptr(*s, s->track_position, 15));
        for (uint16_t a : after) EXPECT_EQ(far().memory().rd8(a), 0xA5);
    }
}

}  // namespace
}  // namespace musictest
