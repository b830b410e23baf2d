// The six copies of bank_load_graphics: each registered under its name at
// its address, none in the other programs, and each instance record holding
// its program's values as the program was built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/programs.h"
#include "game/bank_loader/instances.h"
#include "tests/support/param_print.h"

namespace banktest {
namespace {

using qxtest::PrintTo;

const RegRow* find_row(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    if (!rows) return nullptr;
    for (size_t i = 0; i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return &rows->rows[i];
    }
    return nullptr;
}

struct Row {
    const char* program;
    uint16_t seg, off;
    const BankCopy* k;
};
const Row kRows[] = {
    {"stg1", 0x0B78, 0x02D7, &bank::kStg1}, {"stg2", 0x0C5B, 0x02D3, &bank::kStg2},
    {"stg3", 0x0BB3, 0x02D9, &bank::kStg3}, {"stg4", 0x0B7B, 0x02D3, &bank::kStg4},
    {"stg5", 0x0A7D, 0x02CF, &bank::kStg5}, {"sel", 0x0382, 0x0463, &bank::kSel},
};

TEST(BankCopies, EachRegisteredUnderItsName) {
    for (const Row& c : kRows) {
        const RegRow* row = find_row(c.program, c.seg, c.off);
        ASSERT_NE(row, nullptr) << c.program;
        char name[32];
        std::snprintf(name, sizeof name, "f_%s_%04X_%04X", c.program, c.seg, c.off);
        EXPECT_STREQ(row->name, name);
        EXPECT_STREQ(c.k->program, c.program);
        EXPECT_EQ(c.k->seg, c.seg);
    }
}

// The values of each program as its tables give them.
struct Want {
    const char* program;
    uint16_t dgroup, world, crt, fmemcpy, fmemset, fseek, fmalloc, ffree;
    FarAddr rle, blit, chain;
    uint16_t names[4];
    uint16_t draw_page, first_mode, first_name, second_mode, second_name, music_mode;
    uint16_t table_word, bank_file_word, scratch_word, width_b_word, device_word, used_word, song_table_word;
    uint16_t bank_file, scratch, table_a, table_b, device, used, song_table;
    uint16_t last;
    uint16_t pic[11];  // fopen, _fmalloc, raw 1, packed 1, rle 1, blit 1, raw 2, packed 2, rle 2, blit 2, _ffree
    uint16_t frm[5];   // _fmalloc, raw, packed, rle, fclose
    uint16_t pat[9];   // fopen, fseek, fread dir, fseek, _fmalloc, raw, packed, rle, fclose
    uint16_t mus[7];   // fopen, prg_chain_next, header, fseek, _fmalloc, fread, fclose
    uint32_t sites[5];
};
const Want kWant[] = {
    {"stg1",
     0x19B7,
     0x15B9,
     0x10B1,
     0x32C6,
     0x3324,
     0x1DD0,
     0x18BA,
     0x18C0,
     {0x0B78, 0x0F87},
     {0x14CE, 0x0385},
     {0x0383, 0x033D},
     {0x0E70, 0x0E7D, 0x0E87, 0x0E90},
     0x0E9A,
     0x0E9C,
     0x0E9F,
     0x0EAC,
     0x0EAF,
     0x0EBC,
     0x0EA8,
     0x0E5E,
     0x0EAA,
     0x0EBA,
     0x0EC0,
     0x0EC2,
     0x0EC4,
     0x042E,
     0x042A,
     0x243A,
     0x3C9A,
     0x2654,
     0x28EC,
     0x0E5A,
     39,
     {0x03B1, 0x03CA, 0x0412, 0x0446, 0x0472, 0x0495, 0x04D0, 0x0504, 0x0530, 0x0553, 0x0574},
     {0x05B0, 0x0620, 0x065E, 0x0692, 0x06B3},
     {0x06CB, 0x06FA, 0x072D, 0x075A, 0x0796, 0x0806, 0x0844, 0x0878, 0x0899},
     {0x08D1, 0x0900, 0x0922, 0x0968, 0x097E, 0x09CB, 0x0A32},
     {0xBE1D, 0xBEB8, 0xC003, 0xC18B, 0xC19C}},
    {"stg2",
     0x1ACB,
     0x16C3,
     0x11AA,
     0x33D4,
     0x3432,
     0x1EDE,
     0x19C8,
     0x19CE,
     {0x0C5B, 0x0F83},
     {0x15D8, 0x0385},
     {0x03BF, 0x039C},
     {0x0EC6, 0x0ED3, 0x0EDD, 0x0EE6},
     0x0EF0,
     0x0EF2,
     0x0EF5,
     0x0F02,
     0x0F05,
     0x0F12,
     0x0EFE,
     0x0EB4,
     0x0F00,
     0x0F10,
     0x0F16,
     0x0F18,
     0x0F1A,
     0x0466,
     0x0462,
     0x244E,
     0x3D36,
     0x26DA,
     0x2988,
     0x0E92,
     49,
     {0x03AD, 0x03C6, 0x040E, 0x0442, 0x046E, 0x0491, 0x04CC, 0x0500, 0x052C, 0x054F, 0x0570},
     {0x05AC, 0x061C, 0x065A, 0x068E, 0x06AF},
     {0x06C7, 0x06F6, 0x0729, 0x0756, 0x0792, 0x0802, 0x0840, 0x0874, 0x0895},
     {0x08CD, 0x08FC, 0x091E, 0x0964, 0x097A, 0x09C7, 0x0A2E},
     {0xCC49, 0xCCE4, 0xCE2F, 0xCFB7, 0xCFC8}},
    {"stg3",
     0x19F6,
     0x15F4,
     0x10EC,
     0x32C6,
     0x3324,
     0x1DD0,
     0x18BA,
     0x18C0,
     {0x0BB3, 0x0F89},
     {0x1509, 0x0385},
     {0x03AC, 0x03DC},
     {0x0EAE, 0x0EBB, 0x0EC5, 0x0ECE},
     0x0ED8,
     0x0EDA,
     0x0EDD,
     0x0EEA,
     0x0EED,
     0x0EFA,
     0x0EE6,
     0x0E9C,
     0x0EE8,
     0x0EF8,
     0x0EFE,
     0x0F00,
     0x0F02,
     0x0466,
     0x0462,
     0x244E,
     0x3CC8,
     0x266C,
     0x291A,
     0x0E92,
     39,
     {0x03B3, 0x03CC, 0x0414, 0x0448, 0x0474, 0x0497, 0x04D2, 0x0506, 0x0532, 0x0555, 0x0576},
     {0x05B2, 0x0622, 0x0660, 0x0694, 0x06B5},
     {0x06CD, 0x06FC, 0x072F, 0x075C, 0x0798, 0x0808, 0x0846, 0x087A, 0x089B},
     {0x08D3, 0x0902, 0x0924, 0x096A, 0x0980, 0x09CD, 0x0A34},
     {0xC1CF, 0xC26A, 0xC3B5, 0xC53D, 0xC54E}},
    {"stg4",
     0x19B9,
     0x15C0,
     0x10B8,
     0x32C6,
     0x3324,
     0x1DD0,
     0x18BA,
     0x18C0,
     {0x0B7B, 0x0F83},
     {0x14D5, 0x0385},
     {0x037D, 0x055F},
     {0x0F32, 0x0F3F, 0x0F49, 0x0F52},
     0x0F5C,
     0x0F5E,
     0x0F61,
     0x0F6E,
     0x0F71,
     0x0F7E,
     0x0F6A,
     0x0F20,
     0x0F6C,
     0x0F7C,
     0x0F82,
     0x0F84,
     0x0F86,
     0x0466,
     0x0462,
     0x244E,
     0x3C44,
     0x25E8,
     0x2896,
     0x0E92,
     27,
     {0x03AD, 0x03C6, 0x040E, 0x0442, 0x046E, 0x0491, 0x04CC, 0x0500, 0x052C, 0x054F, 0x0570},
     {0x05AC, 0x061C, 0x065A, 0x068E, 0x06AF},
     {0x06C7, 0x06F6, 0x0729, 0x0756, 0x0792, 0x0802, 0x0840, 0x0874, 0x0895},
     {0x08CD, 0x08FC, 0x091E, 0x0964, 0x097A, 0x09C7, 0x0A2E},
     {0xBE49, 0xBEE4, 0xC02F, 0xC1B7, 0xC1C8}},
    {"stg5",
     0x16E6,
     0x13F3,
     0x0F24,
     0x2F2C,
     0x2F8A,
     0x1D4C,
     0x18BA,
     0x18C0,
     {0x0A7D, 0x0F7F},
     {0x1308, 0x0385},
     {0x0360, 0x03C7},
     {0x0D68, 0x0D75, 0x0D7F, 0x0D88},
     0x0D92,
     0x0D94,
     0x0D97,
     0x0DA4,
     0x0DA7,
     0x0DB4,
     0x0DA0,
     0x0D56,
     0x0DA2,
     0x0DB2,
     0x0DB8,
     0x0DBA,
     0x0DBC,
     0x043E,
     0x043A,
     0x141B,
     0x2BE3,
     0x15A6,
     0x1840,
     0x0E6A,
     26,
     {0x03A9, 0x03C2, 0x040A, 0x043E, 0x046A, 0x048D, 0x04C8, 0x04FC, 0x0528, 0x054B, 0x056C},
     {0x05A8, 0x0618, 0x0656, 0x068A, 0x06AB},
     {0x06C3, 0x06F2, 0x0725, 0x0752, 0x078E, 0x07FE, 0x083C, 0x0870, 0x0891},
     {0x08C9, 0x08F8, 0x091A, 0x0960, 0x0976, 0x09C3, 0x0A2A},
     {0xAE65, 0xAF00, 0xB04B, 0xB1D3, 0xB1E4}},
};

class Stages : public ::testing::TestWithParam<Want> {};

TEST_P(Stages, InstanceHoldsTheProgramsValues) {
    const Want& w = GetParam();
    const BankCopy* k = nullptr;
    for (const Row& row : kRows) {
        if (std::strcmp(row.program, w.program) == 0) k = row.k;
    }
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->form, BankForm::kStage);
    EXPECT_EQ(k->dgroup, w.dgroup);
    EXPECT_EQ(k->world, w.world);
    const CrtEntries& c = k->crt;
    EXPECT_EQ(c.seg, w.crt);
    EXPECT_EQ(c.fmemcpy, w.fmemcpy);
    EXPECT_EQ(c.fmemset2, w.fmemset);
    EXPECT_EQ(c.fopen, 0x079C);
    EXPECT_EQ(c.fread, 0x07B8);
    EXPECT_EQ(c.fclose, 0x06A2);
    EXPECT_EQ(c.fseek, w.fseek);
    EXPECT_EQ(c.fmalloc, w.fmalloc);
    EXPECT_EQ(c.ffree, w.ffree);
    EXPECT_EQ(k->rle.seg, w.rle.seg);
    EXPECT_EQ(k->rle.off, w.rle.off);
    EXPECT_EQ(k->blit.seg, w.blit.seg);
    EXPECT_EQ(k->blit.off, w.blit.off);
    EXPECT_EQ(k->chain.seg, w.chain.seg);
    EXPECT_EQ(k->chain.off, w.chain.off);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k->strings.names[i], w.names[i]) << i;
    EXPECT_EQ(k->words.draw_page.off, w.draw_page);
    EXPECT_EQ(k->strings.first_mode, w.first_mode);
    EXPECT_EQ(k->strings.first_name, w.first_name);
    EXPECT_EQ(k->strings.second_mode, w.second_mode);
    EXPECT_EQ(k->strings.second_name, w.second_name);
    EXPECT_EQ(k->strings.music_mode, w.music_mode);
    EXPECT_EQ(k->words.table.off, w.table_word);
    EXPECT_EQ(k->words.bank_file.off, w.bank_file_word);
    EXPECT_EQ(k->words.scratch.off, w.scratch_word);
    EXPECT_EQ(k->words.width_b.off, w.width_b_word);
    EXPECT_EQ(k->words.device.off, w.device_word);
    EXPECT_EQ(k->words.song_used.off, w.used_word);
    EXPECT_EQ(k->words.song_table.off, w.song_table_word);
    EXPECT_EQ(k->at.bank_file, w.bank_file);
    EXPECT_EQ(k->at.scratch, w.scratch);
    EXPECT_EQ(k->at.table_a, w.table_a);
    EXPECT_EQ(k->at.table_b, w.table_b);
    EXPECT_EQ(k->at.device, w.device);
    EXPECT_EQ(k->at.song_used, w.used);
    EXPECT_EQ(k->at.song_table, w.song_table);
    EXPECT_EQ(k->last_frame, w.last);
    EXPECT_EQ(k->scratch_bytes, 0x10000u);
    EXPECT_EQ(k->chain_selector, 1);

    const BankReturns& t = k->ret;
    const uint16_t pic[11] = {t.pic_fopen,  t.pic_fmalloc,   t.pic_raw[0], t.pic_packed[0], t.pic_rle[0], t.pic_blit[0],
                              t.pic_raw[1], t.pic_packed[1], t.pic_rle[1], t.pic_blit[1],   t.pic_ffree};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(pic[i], w.pic[i]) << "picture call " << i;
    const uint16_t frm[5] = {t.frm_fmalloc, t.frm_raw, t.frm_packed, t.frm_rle, t.frm_fclose};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frm[i], w.frm[i]) << "frame call " << i;
    const uint16_t pat[9] = {t.pat_fopen, t.pat_seek_dir, t.pat_dir, t.pat_seek_start, t.pat_fmalloc,
                             t.pat_raw,   t.pat_packed,   t.pat_rle, t.pat_fclose};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pat[i], w.pat[i]) << "pattern call " << i;
    const uint16_t mus[7] = {t.mus_fopen,   t.mus_chain, t.mus_header, t.mus_fseek,
                             t.mus_fmalloc, t.mus_fread, t.mus_fclose};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(mus[i], w.mus[i]) << "music call " << i;
    const uint32_t sites[5] = {k->sites.frames, k->sites.dir, k->sites.pattern, k->sites.bytes, k->sites.songs};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sites[i], w.sites[i]) << "poll label " << i;
}

INSTANTIATE_TEST_SUITE_P(Programs, Stages, ::testing::ValuesIn(kWant),
                         [](const auto& p) { return std::string(p.param.program); });

// The music name table's calls of stg1; the others follow by the shift.
TEST(BankCopies, Stg1NameTableCalls) {
    const uint16_t want[7] = {0x02F8, 0x0313, 0x032A, 0x0345, 0x035C, 0x0377, 0x038E};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bank::kStg1.ret.names[i], want[i]) << i;
    EXPECT_EQ(bank::kStg5.ret.names[0], 0x02F0);
    EXPECT_EQ(bank::kStg3.ret.names[6], 0x0390);
}

TEST(BankCopies, SelectInstanceHoldsItsValues) {
    const BankCopy& k = bank::kSel;
    EXPECT_EQ(k.form, BankForm::kSelect);
    EXPECT_EQ(k.dgroup, 0x1044);
    EXPECT_EQ(k.world, 0x0DF2);
    EXPECT_EQ(k.crt.seg, 0x0919);
    const uint16_t crt[8] = {0x2FD0, 0x302E, 0x07A0, 0x07BC, 0x06A6, 0x1E38, 0x19CC, 0x19D2};
    const uint16_t have_crt[8] = {k.crt.fmemcpy, k.crt.fmemset2, k.crt.fopen,   k.crt.fread,
                                  k.crt.fclose,  k.crt.fseek,    k.crt.fmalloc, k.crt.ffree};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(have_crt[i], crt[i]) << i;
    EXPECT_EQ(k.rle.seg, 0x0382);
    EXPECT_EQ(k.rle.off, 0x0F35);
    EXPECT_EQ(k.blit.seg, 0x0D07);
    EXPECT_EQ(k.chain.seg, 0x0000);
    EXPECT_EQ(k.chain.off, 0x0102);
    const uint16_t names[4] = {0x0B7A, 0x0B87, 0x0B91, 0x0B9A};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k.strings.names[i], names[i]);
    EXPECT_EQ(k.words.draw_page.off, 0x0BA4);
    EXPECT_EQ(k.words.table.off, 0x0BA6);
    EXPECT_EQ(k.strings.first_mode, 0x0BA8);
    EXPECT_EQ(k.strings.first_name, 0x0BAB);
    EXPECT_EQ(k.strings.music_mode, 0x0BB3);
    EXPECT_EQ(k.words.bank_file.off, 0x0B10);
    EXPECT_EQ(k.at.bank_file, 0x0006);
    EXPECT_EQ(k.words.scratch.off, 0x0B76);
    EXPECT_EQ(k.at.scratch, 0x0002);
    EXPECT_EQ(k.at.table_a, 0x0FE2);
    EXPECT_EQ(k.words.device.off, 0x0BB6);
    EXPECT_EQ(k.at.device, 0x1088);
    EXPECT_EQ(k.words.song_used.off, 0x0BB8);
    EXPECT_EQ(k.at.song_used, 0x10DA);
    EXPECT_EQ(k.words.song_table.off, 0x0BBA);
    EXPECT_EQ(k.at.song_table, 0x0A30);
    EXPECT_EQ(k.last_frame, 14);
    EXPECT_EQ(k.scratch_bytes, 64000u);
    EXPECT_EQ(k.chain_selector, 0);
    const BankReturns& t = k.ret;
    const uint16_t names_ret[7] = {0x0484, 0x049F, 0x04B6, 0x04D1, 0x04E8, 0x0503, 0x051A};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t.names[i], names_ret[i]) << i;
    const uint16_t pic[11] = {t.pic_fopen,  t.pic_fmalloc,   t.pic_raw[0], t.pic_packed[0], t.pic_rle[0], t.pic_blit[0],
                              t.pic_raw[1], t.pic_packed[1], t.pic_rle[1], t.pic_blit[1],   t.pic_ffree};
    const uint16_t want_pic[11] = {0x0556, 0x0531, 0x059E, 0x05D2, 0x05FD, 0x0620,
                                   0x065B, 0x068F, 0x06BA, 0x06DD, 0x06FE};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(pic[i], want_pic[i]) << i;
    EXPECT_EQ(t.frm_fmalloc, 0x073A);
    EXPECT_EQ(t.frm_raw, 0x07AA);
    EXPECT_EQ(t.frm_packed, 0x07E8);
    EXPECT_EQ(t.frm_rle, 0x081C);
    EXPECT_EQ(t.frm_fclose, 0x083D);
    EXPECT_EQ(t.scratch_ffree, 0x0853);
    const uint16_t mus[7] = {t.mus_fopen,   t.mus_chain, t.mus_header, t.mus_fseek,
                             t.mus_fmalloc, t.mus_fread, t.mus_fclose};
    const uint16_t want_mus[7] = {0x087F, 0x08AE, 0x08D0, 0x0916, 0x092C, 0x0979, 0x09E0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(mus[i], want_mus[i]) << i;
    EXPECT_EQ(k.sites.frames, 0x4047u);
    EXPECT_EQ(k.sites.bytes, 0x41D9u);
    EXPECT_EQ(k.sites.songs, 0x41EAu);
    EXPECT_EQ(t.bank_chain, 0x0463);  // the entry offset labels the added leave
}

}  // namespace
}  // namespace banktest
