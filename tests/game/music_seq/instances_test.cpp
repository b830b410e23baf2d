// Each copy's callees and return offsets as the programs have them.
#include <gtest/gtest.h>

#include "tests/game/music_seq/seq_fixture.h"

namespace seqtest {
namespace {

struct Calls {
    const SeqCopy* k;
    uint16_t ret_tick;
    uint16_t ret_sysex, ret_meta, ret_channel, ret_sfx_start, ret_sfx_end, ret_step;
    FarAddr varlen, parse, stop;
    uint16_t ret_varlen, ret_parse, ret_events, ret_stop;
    FarAddr spk_tone, spk_off, pitch;
    uint16_t ret_ch_off, ret_ch_note, ret_ch_pitch;
    uint16_t crt_seg, lmul, lshl, lshr;
};

const Calls kCalls[] = {
    {&kSeqMenu, 0x0F5B, 0x0F8E,           0x0F8E,           0x0F8E,           0,
     0,         0x0F8E, {0x00F2, 0x0238}, {0x00F2, 0x02FF}, {0x00F2, 0x0468}, 0x05DB,
     0x06BD,    0x06E9, 0x0704,           {0x0269, 0x006A}, {0x0269, 0x010E}, {0x0658, 0x039B},
     0x0B9F,    0x0B9F, 0x0B9F,           0x073F,           0x3148,           0x321A,
     0x3226},
    {&kSeqProlog, 0x0F8C, 0x0F95,           0x0F95,           0x0F95,           0,
     0,           0x0F95, {0x0293, 0x023F}, {0x0293, 0x0306}, {0x0293, 0x046F}, 0x05E2,
     0x06C4,      0x06F0, 0x070B,           {0x040A, 0x0070}, {0x040A, 0x012B}, {0x08C9, 0x0399},
     0x0BDB,      0x0C0B, 0x0C4C,           0x09B0,           0x2CD2,           0x2DA4,
     0x2DB0},
    {&kSeqSel, 0x0FF2, 0x1090,           0x10C6,           0x10E5,           0,
     0,        0x10ED, {0x01DE, 0x0280}, {0x01DE, 0x0347}, {0x01DE, 0x04B0}, 0x0637,
     0x072A,   0x0756, 0x0771,           {0x018A, 0x006A}, {0x018A, 0x0125}, {0x0847, 0x039F},
     0x0C41,   0x0C71, 0x0CB2,           0x0919,           0x2EE6,           0x2FB8,
     0x2FC4},
    {&kSeqStg1,        0x0FEC,           0x108A,           0x10C0,           0x10DF,
     0x1115,           0x115E,           0x117D,           {0x0209, 0x027A}, {0x0209, 0x0341},
     {0x0209, 0x04AA}, 0x0631,           0x0724,           0x0750,           0x076B,
     {0x0B19, 0x0072}, {0x0B19, 0x012D}, {0x0FCA, 0x0399}, 0x0C3B,           0x0C6B,
     0x0CAC,           0x10B1,           0x31DC,           0x32AE,           0x32BA},
    {&kSeqStg2,        0x0FF2,           0x1090,           0x10C6,           0x10E5,
     0x111B,           0x1164,           0x1183,           {0x0245, 0x0280}, {0x0245, 0x0347},
     {0x0245, 0x04B0}, 0x0637,           0x072A,           0x0756,           0x0771,
     {0x0C12, 0x0078}, {0x0C12, 0x0133}, {0x10D8, 0x039B}, 0x0C41,           0x0C71,
     0x0CB2,           0x11AA,           0x32EA,           0x33BC,           0x33C8},
    {&kSeqStg3,        0x0FEE,           0x108C,           0x10C2,           0x10E1,
     0x1117,           0x1160,           0x117F,           {0x0232, 0x027C}, {0x0232, 0x0343},
     {0x0232, 0x04AC}, 0x0633,           0x0726,           0x0752,           0x076D,
     {0x0B54, 0x0074}, {0x0B54, 0x012F}, {0x101A, 0x039B}, 0x0C3D,           0x0C6D,
     0x0CAE,           0x10EC,           0x31DC,           0x32AE,           0x32BA},
    {&kSeqStg4,        0x0FFA,           0x1098,           0x10CE,           0x10ED,
     0x1123,           0x116C,           0x118B,           {0x0202, 0x0288}, {0x0202, 0x034F},
     {0x0202, 0x04B8}, 0x063F,           0x0732,           0x075E,           0x0779,
     {0x0B1C, 0x006E}, {0x0B1C, 0x0129}, {0x0FE6, 0x039B}, 0x0C49,           0x0C79,
     0x0CBA,           0x10B8,           0x31DC,           0x32AE,           0x32BA},
    {&kSeqStg5,        0x0FFA,           0x1098,           0x10CE,           0x10ED,
     0x1123,           0x116C,           0x118B,           {0x01E5, 0x0288}, {0x01E5, 0x034F},
     {0x01E5, 0x04B8}, 0x063F,           0x0732,           0x075E,           0x0779,
     {0x0A1E, 0x006A}, {0x0A1E, 0x0125}, {0x0E52, 0x039B}, 0x0C49,           0x0C79,
     0x0CBA,           0x0F24,           0x2E42,           0x2F14,           0x2F20},
    {&kSeqEpilog, 0x102D, 0x1060,           0x1060,           0x1060,           0,
     0,           0x1060, {0x01B2, 0x028B}, {0x01B2, 0x0352}, {0x01B2, 0x04C5}, 0x0643,
     0x0739,      0x0779, 0x0794,           {0x0337, 0x0074}, {0x0337, 0x0130}, {0x0774, 0x039F},
     0x0C63,      0x0C63, 0x0C63,           0x085B,           0x2D86,           0x2E58,
     0x2E64},
};

bool same(FarAddr a, FarAddr b) { return a.seg == b.seg && a.off == b.off; }

TEST(SeqInstances, CalleesAndReturnOffsets) {
    for (const Calls& c : kCalls) {
        const SeqCopy& k = *c.k;
        SCOPED_TRACE(k.s->program);
        EXPECT_EQ(k.ret_tick_events, c.ret_tick);
        EXPECT_EQ(k.ret_sysex, c.ret_sysex);
        EXPECT_EQ(k.ret_meta, c.ret_meta);
        EXPECT_EQ(k.ret_channel, c.ret_channel);
        EXPECT_EQ(k.ret_sfx_start, c.ret_sfx_start);
        EXPECT_EQ(k.ret_sfx_end, c.ret_sfx_end);
        EXPECT_EQ(k.ret_track_end, c.ret_step);
        EXPECT_TRUE(same(k.read_varlen, c.varlen));
        EXPECT_TRUE(same(k.parse_header, c.parse));
        EXPECT_TRUE(same(k.mus_stop, c.stop));
        EXPECT_EQ(k.ret_varlen, c.ret_varlen);
        EXPECT_EQ(k.ret_parse, c.ret_parse);
        EXPECT_EQ(k.ret_restart_events, c.ret_events);
        EXPECT_EQ(k.ret_stop, c.ret_stop);
        EXPECT_TRUE(same(k.spk_tone, c.spk_tone));
        EXPECT_TRUE(same(k.spk_off, c.spk_off));
        EXPECT_TRUE(same(k.adl_set_voice_pitch, c.pitch));
        EXPECT_EQ(k.ret_ch_off, c.ret_ch_off);
        EXPECT_EQ(k.ret_ch_note, c.ret_ch_note);
        EXPECT_EQ(k.ret_ch_pitch, c.ret_ch_pitch);
        EXPECT_EQ(k.crt.seg, c.crt_seg);
        EXPECT_EQ(k.crt.lmul, c.lmul);
        EXPECT_EQ(k.crt.lshl, c.lshl);
        EXPECT_EQ(k.crt.lshr, c.lshr);
        // The effect step and its note routine belong to the stages alone.
        EXPECT_EQ(k.effect_step, k.sfx_note != 0);
    }
    // Only the ending program's restart sets the tempo, at 01B2:05A9.
    EXPECT_TRUE(kSeqEpilog.restart_sets_tempo);
    EXPECT_TRUE(same(kSeqEpilog.apply_tempo, FarAddr{0x01B2, 0x05A9}));
    EXPECT_EQ(kSeqEpilog.ret_tempo, 0x0771);
}

// The stage programs' pitch routine and effect notes push fixed distances
// from their entries; their effect notes call the AdLib voice layer.
TEST(SeqInstances, StageDistances) {
    for (const SeqCopy* k : {&kSeqProlog, &kSeqSel, &kSeqStg1, &kSeqStg2, &kSeqStg3, &kSeqStg4, &kSeqStg5}) {
        SCOPED_TRACE(k->s->program);
        EXPECT_EQ(k->ret_note_lshl, k->note + 0x0A1);
        EXPECT_EQ(k->ret_note_up_mul, k->note + 0x0D0);
        EXPECT_EQ(k->ret_note_up_shr, k->note + 0x0D8);
        EXPECT_EQ(k->ret_note_down_halve, k->note + 0x144);
        EXPECT_EQ(k->ret_note_down_mul, k->note + 0x16B);
        EXPECT_EQ(k->ret_note_down_shr, k->note + 0x173);
        EXPECT_EQ(k->ret_note_off, k->note + 0x1BB);
        EXPECT_EQ(k->ret_note_tone, k->note + 0x1C4);
    }
    for (const SeqCopy* k : {&kSeqStg1, &kSeqStg2, &kSeqStg3, &kSeqStg4, &kSeqStg5}) {
        SCOPED_TRACE(k->s->program);
        EXPECT_EQ(k->ret_sfx_adl_off, k->sfx_note + 0x4F);
        EXPECT_EQ(k->ret_sfx_adl_on, k->sfx_note + 0x62);
        EXPECT_EQ(k->ret_sfx_sc55[0], k->sfx_note + 0x75);
        EXPECT_EQ(k->ret_sfx_sc55[2], k->sfx_note + 0x96);
        EXPECT_EQ(k->ret_sfx_mt32[0], k->sfx_note + 0xA9);
        EXPECT_EQ(k->ret_sfx_mt32[2], k->sfx_note + 0xCA);
        EXPECT_EQ(k->adl_note_on.seg, k->adl_set_voice_pitch.seg);
    }
    EXPECT_TRUE(same(kSeqStg1.adl_note_on, FarAddr{0x0FCA, 0x03F6}));
    EXPECT_TRUE(same(kSeqStg1.adl_note_off, FarAddr{0x0FCA, 0x04D5}));
    EXPECT_TRUE(same(kSeqStg2.adl_note_on, FarAddr{0x10D8, 0x03F8}));
    EXPECT_TRUE(same(kSeqStg1.adl_set_voice_pitch, FarAddr{0x0FCA, 0x0399}));
}

}  // namespace
}  // namespace seqtest
