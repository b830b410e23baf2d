// Each program's copies of the resource module's routines: one binding of a
// family to the program's instance record per copy.
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/resources/resources.h"

namespace {

// --- the C runtime offsets the module calls ------------------------------------------

constexpr ResCrt kCrtMenu{.seg = addr::menu::crt_seg,
                          .fmalloc = addr::menu::crt::fmalloc.off,
                          .fopen = addr::menu::crt::fopen.off,
                          .fread = addr::menu::crt::fread.off,
                          .fclose = addr::menu::crt::fclose.off,
                          .dos_allocmem = addr::menu::crt::dos_allocmem.off,
                          .fseek = addr::menu::crt::fseek.off,
                          .puts = addr::menu::crt::puts.off,
                          .exit = addr::menu::crt::exit.off,
                          .fstrcpy = 0,
                          .aflmul = 0};
constexpr ResCrt kCrtProlog{.seg = addr::prolog::crt_seg,
                            .fmalloc = addr::prolog::crt::fmalloc.off,
                            .fopen = addr::prolog::crt::fopen.off,
                            .fread = addr::prolog::crt::fread.off,
                            .fclose = addr::prolog::crt::fclose.off,
                            .dos_allocmem = addr::prolog::crt::dos_allocmem.off,
                            .fseek = addr::prolog::crt::fseek.off,
                            .puts = 0,
                            .exit = 0,
                            .fstrcpy = 0,
                            .aflmul = 0};
constexpr ResCrt kCrtSel{.seg = addr::sel::crt_seg,
                         .fmalloc = addr::sel::crt::fmalloc.off,
                         .fopen = addr::sel::crt::fopen.off,
                         .fread = addr::sel::crt::fread.off,
                         .fclose = addr::sel::crt::fclose.off,
                         .dos_allocmem = addr::sel::crt::dos_allocmem.off,
                         .fseek = addr::sel::crt::fseek.off,
                         .puts = addr::sel::crt::puts.off,
                         .exit = addr::sel::crt::exit.off,
                         .fstrcpy = addr::sel::crt::fstrcpy.off,
                         .aflmul = 0x2EE6};
constexpr ResCrt kCrtEpilog{.seg = addr::epilog::crt_seg,
                            .fmalloc = addr::epilog::crt::fmalloc.off,
                            .fopen = addr::epilog::crt::fopen.off,
                            .fread = addr::epilog::crt::fread.off,
                            .fclose = addr::epilog::crt::fclose.off,
                            .dos_allocmem = addr::epilog::crt::dos_allocmem.off,
                            .fseek = addr::epilog::crt::fseek.off,
                            .puts = addr::epilog::crt::puts.off,
                            .exit = addr::epilog::crt::exit.off,
                            .fstrcpy = 0,
                            .aflmul = 0};
struct StageCrt {
    uint16_t seg;
    uint16_t fmalloc;
    uint16_t dos_allocmem;
    uint16_t fseek;
};
constexpr ResCrt stage_crt(const StageCrt& a) {
    return ResCrt{.seg = a.seg,
                  .fmalloc = a.fmalloc,
                  .fopen = 0x079C,
                  .fread = 0x07B8,
                  .fclose = 0x06A2,
                  .dos_allocmem = a.dos_allocmem,
                  .fseek = a.fseek,
                  .puts = 0,
                  .exit = 0,
                  .fstrcpy = 0,
                  .aflmul = 0};
}

constexpr FarVar var(uint16_t word, uint16_t off) { return FarVar{{word}, off}; }

// --- res_init ----------------------------------------------------------------------

constexpr ResOpenTest kOpenMenu{.message = 0x0C87, .ret_puts = 0x0261, .ret_exit = 0x026D};
constexpr ResOpenTest kOpenEpilog{.message = 0x18B2, .ret_puts = 0x0260, .ret_exit = 0x026C};
constexpr ResOpenTest kOpenSel{.message = 0x0B1F, .ret_puts = 0x025D, .ret_exit = 0x0269};

constexpr ResSetupFile kSetupProlog{
    .device = var(0x1412, 0x1312),
    .interface = var(0x1422, 0x1313),
    .mode = 0x1414,
    .name = 0x1417,
    .read_buf = var(0x1420, 0x0000),
    .send_buf = var(0x1424, 0x0000),
    .max_bytes = 10000,
    .ret_fopen = 0x02DF,
    .ret_fread = 0x0318,
    .ret_fclose = 0x0331,
    .sb_send = addr::prolog::sbd_midi_send_byte,
    .mpu_write = addr::prolog::mpu_write_data,
    .mpu_init = addr::prolog::mpu_init,
    .ret_sb_send = 0x0373,
    .ret_mpu_write = 0x03B4,
    .ret_mpu_init = 0x03CB,
    .site_sb = 0x5DAF,
    .site_mpu = 0x5DF0,
};

constexpr ResScoreSetup kScoresSel{
    .names = {0x0B3A, 0x0B42, 0x0B4A, 0x0B53, 0x0B5F},
    .table = 0x24C2,
    .score_word = {0x0B74},
    .mode = 0x0B67,
    .name = 0x0B6A,
    .ret_fstrcpy = {0x02FC, 0x0314, 0x032C, 0x0344, 0x035C},
    .ret_fopen = 0x0374,
    .ret_fread = 0x042A,
    .ret_fclose = 0x0440,
    .ret_aflmul = 0x03BE,
    .site_defaults = 0x3C21,
};

// The step-16 close of the menu and the ending has no return offset of its
// own in the listing we work from; its record carries the routine's entry
// offset (0008h) there.
constexpr ResInitCopy kInitMenu{
    .program = "menu",
    .seg = addr::menu::res_init.seg,
    .dgroup = addr::menu::dgroup,
    .far_seg = addr::menu::far_data,
    .locals = 4,
    .crt = kCrtMenu,
    .fonts = &kFontsMenu,
    .palette = var(0x0C66, 0x0F80),
    .code_read = var(0x0C68, 0x1042),
    .code_write = var(0x0C6A, 0x1046),
    .bank_file = var(0x0C78, 0x0004),
    .res_scratch = var(0x0C7A, 0x0000),
    .scratch_read = var(0x0C7A, 0x0000),
    .scratch_copy = var(0x0CA2, 0x000E),
    .font_mode = 0x0C6C,
    .font_name = 0x0C6F,
    .second_mode = 0x0C7C,
    .second_name = 0x0C7F,
    .records = 12,
    .table = 0x0F98,
    .work_paras = 0x0FA0,
    .final_in_frame = false,
    .ret = {.fmalloc = {0x001A, 0x0033, 0x004C, 0x0065},
            .fopen_font = 0x00A4,
            .fread_ascii8 = 0x00DD,
            .fread_ascii16 = 0x0109,
            .fread_initial = 0x013F,
            .fread_medial = 0x0182,
            .fread_final = 0x01C5,
            .fclose_font = 0x01E9,
            .dos_allocmem = 0x01FC,
            .fopen_second = 0x022A,
            .fseek = 0x028F,
            .fread_dir = 0x02C5,
            .fclose_second = 0x0008},
    .sites = {.initial = 0x5A7C, .medial = 0x5ABF, .final = 0x5B00, .dir = 0x5C02},
    .open_test = &kOpenMenu,
    .setup = nullptr,
    .scores = nullptr,
};

constexpr ResInitCopy kInitProlog{
    .program = "prolog",
    .seg = addr::prolog::res_init.seg,
    .dgroup = addr::prolog::dgroup,
    .far_seg = addr::prolog::far_data,
    .locals = 6,
    .crt = kCrtProlog,
    .fonts = &kFontsProlog,
    .palette = var(0x13EE, 0x0FC0),
    .code_read = var(0x13F0, 0x1338),
    .code_write = var(0x13F2, 0x133C),
    .bank_file = var(0x1400, 0x0004),
    .res_scratch = var(0x1402, 0x0000),
    .scratch_read = var(0x1424, 0x0000),
    .scratch_copy = var(0x1426, 0x000E),
    .font_mode = 0x13F4,
    .font_name = 0x13F7,
    .second_mode = 0x1404,
    .second_name = 0x1407,
    .records = 75,
    .table = 0x0FD8,
    .work_paras = 0x0FA0,
    .final_in_frame = false,
    .ret = {.fmalloc = {0x001C, 0x0035, 0x004E, 0x0067},
            .fopen_font = 0x00A6,
            .fread_ascii8 = 0x00DF,
            .fread_ascii16 = 0x010B,
            .fread_initial = 0x0141,
            .fread_medial = 0x0184,
            .fread_final = 0x01C7,
            .fclose_font = 0x01EB,
            .dos_allocmem = 0x01FE,
            .fopen_second = 0x022C,
            .fseek = 0x025B,
            .fread_dir = 0x0291,
            .fclose_second = 0x02B4},
    .sites = {.initial = 0x5B7E, .medial = 0x5BC1, .final = 0x5C02, .dir = 0x5CCE},
    .open_test = nullptr,
    .setup = &kSetupProlog,
    .scores = nullptr,
};

constexpr ResInitCopy kInitSel{
    .program = "sel",
    .seg = addr::sel::res_init.seg,
    .dgroup = addr::sel::dgroup,
    .far_seg = addr::sel::far_data,
    .locals = 8,
    .crt = kCrtSel,
    .fonts = &kFontsSel,
    .palette = var(0x0AFE, 0x0FCA),
    .code_read = var(0x0B00, 0x10B0),
    .code_write = var(0x0B02, 0x10B4),
    .bank_file = var(0x0B10, 0x0006),
    .res_scratch = var(0x0B12, 0x0002),
    .scratch_read = var(0x0B76, 0x0002),
    .scratch_copy = var(0x0B78, 0x000E),
    .font_mode = 0x0B04,
    .font_name = 0x0B07,
    .second_mode = 0x0B14,
    .second_name = 0x0B17,
    .records = 15,
    .table = 0x0FE2,
    .work_paras = 0x0FA0,
    .final_in_frame = false,
    .ret = {.fmalloc = {0x0016, 0x002F, 0x0048, 0x0061},
            .fopen_font = 0x00A0,
            .fread_ascii8 = 0x00D9,
            .fread_ascii16 = 0x0105,
            .fread_initial = 0x013B,
            .fread_medial = 0x017E,
            .fread_final = 0x01C1,
            .fclose_font = 0x01E5,
            .dos_allocmem = 0x01F8,
            .fopen_second = 0x0226,
            .fseek = 0x028B,
            .fread_dir = 0x02C1,
            .fclose_second = 0x02E4},
    .sites = {.initial = 0x3968, .medial = 0x39AB, .final = 0x39EC, .dir = 0x3AEE},
    .open_test = &kOpenSel,
    .setup = nullptr,
    .scores = &kScoresSel,
};

constexpr ResInitCopy kInitEpilog{
    .program = "epilog",
    .seg = addr::epilog::res_init.seg,
    .dgroup = addr::epilog::dgroup,
    .far_seg = addr::epilog::far_data,
    .locals = 4,
    .crt = kCrtEpilog,
    .fonts = &kFontsEpilog,
    .palette = var(0x188E, 0x0F8A),
    .code_read = var(0x1890, 0x10AE),
    .code_write = var(0x1892, 0x10B2),
    .bank_file = var(0x18A0, 0x0004),
    .res_scratch = var(0x18A2, 0x0000),
    .scratch_read = var(0x18A2, 0x0000),
    .scratch_copy = var(0x18D0, 0x000E),
    .font_mode = 0x1894,
    .font_name = 0x1897,
    .second_mode = 0x18A4,
    .second_name = 0x18A7,
    .records = 21,
    .table = 0x0FA2,
    .work_paras = 0x0FA0,
    .final_in_frame = true,
    .ret = {.fmalloc = {0x001A, 0x0033, 0x004C, 0x0065},
            .fopen_font = 0x00A4,
            .fread_ascii8 = 0x00DD,
            .fread_ascii16 = 0x0109,
            .fread_initial = 0x013F,
            .fread_medial = 0x0182,
            .fread_final = 0x01C5,
            .fclose_font = 0x01E8,
            .dos_allocmem = 0x01FB,
            .fopen_second = 0x0229,
            .fseek = 0x028E,
            .fread_dir = 0x02C4,
            .fclose_second = 0x0008},
    .sites = {.initial = 0x6BCC, .medial = 0x6C0F, .final = 0x6C52, .dir = 0x6D51},
    .open_test = &kOpenEpilog,
    .setup = nullptr,
    .scores = nullptr,
};

// A stage copy: the stage form at its own addresses. The work block pointer
// is read back through the word that wrote it.
struct StageInit {
    const char* program;
    uint16_t seg;
    int shift;
    ResCrt crt;
    uint16_t dgroup, far_seg;
    const FontSetPlaces* fonts;
    FarVar palette, code_read, code_write;
    uint16_t font_mode;
    FarVar bank_file, res_scratch;
    uint16_t bank_mode, records, table;
    FarVar scratch_copy;
};
constexpr ResInitCopy stage_init(const StageInit& s) {
    return ResInitCopy{.program = s.program,
                       .seg = s.seg,
                       .dgroup = s.dgroup,
                       .far_seg = s.far_seg,
                       .locals = 4,
                       .crt = s.crt,
                       .fonts = s.fonts,
                       .palette = s.palette,
                       .code_read = s.code_read,
                       .code_write = s.code_write,
                       .bank_file = s.bank_file,
                       .res_scratch = s.res_scratch,
                       .scratch_read = s.res_scratch,
                       .scratch_copy = s.scratch_copy,
                       .font_mode = s.font_mode,
                       .font_name = static_cast<uint16_t>(s.font_mode + 3),
                       .second_mode = s.bank_mode,
                       .second_name = static_cast<uint16_t>(s.bank_mode + 3),
                       .records = s.records,
                       .table = s.table,
                       .work_paras = 0x1000,
                       .final_in_frame = false,
                       .ret = res_init_stage_returns(s.shift),
                       .sites = res_init_stage_sites(s.seg, s.shift),
                       .open_test = nullptr,
                       .setup = nullptr,
                       .scores = nullptr};
}

constexpr ResInitCopy kInitStg1 = stage_init({.program = "stg1",
                                              .seg = addr::stg1::res_init.seg,
                                              .shift = +4,
                                              .crt = stage_crt({.seg = addr::stg1::crt_seg,
                                                                .fmalloc = addr::stg1::crt::fmalloc.off,
                                                                .dos_allocmem = addr::stg1::crt::dos_allocmem.off,
                                                                .fseek = addr::stg1::crt::fseek.off}),
                                              .dgroup = addr::stg1::dgroup,
                                              .far_seg = addr::stg1::world,
                                              .fonts = &kFontsStg1,
                                              .palette = var(0x0E4C, 0x2404),
                                              .code_read = var(0x0E4E, 0x2690),
                                              .code_write = var(0x0E50, 0x284A),
                                              .font_mode = 0x0E52,
                                              .bank_file = var(0x0E5E, 0x042E),
                                              .res_scratch = var(0x0E60, 0x042A),
                                              .bank_mode = 0x0E62,
                                              .records = 40,
                                              .table = 0x243A,
                                              .scratch_copy = var(0x0E6E, 0x000E)});
constexpr ResInitCopy kInitStg2 = stage_init({.program = "stg2",
                                              .seg = addr::stg2::res_init.seg,
                                              .shift = 0,
                                              .crt = stage_crt({.seg = addr::stg2::crt_seg,
                                                                .fmalloc = addr::stg2::crt::fmalloc.off,
                                                                .dos_allocmem = addr::stg2::crt::dos_allocmem.off,
                                                                .fseek = addr::stg2::crt::fseek.off}),
                                              .dgroup = addr::stg2::dgroup,
                                              .far_seg = addr::stg2::world,
                                              .fonts = &kFontsStg2,
                                              .palette = var(0x0EA2, 0x243C),
                                              .code_read = var(0x0EA4, 0x2716),
                                              .code_write = var(0x0EA6, 0x28E6),
                                              .font_mode = 0x0EA8,
                                              .bank_file = var(0x0EB4, 0x0466),
                                              .res_scratch = var(0x0EB6, 0x0462),
                                              .bank_mode = 0x0EB8,
                                              .records = 50,
                                              .table = 0x244E,
                                              .scratch_copy = var(0x0EC4, 0x000E)});
constexpr ResInitCopy kInitStg3 = stage_init({.program = "stg3",
                                              .seg = addr::stg3::res_init.seg,
                                              .shift = +6,
                                              .crt = stage_crt({.seg = addr::stg3::crt_seg,
                                                                .fmalloc = addr::stg3::crt::fmalloc.off,
                                                                .dos_allocmem = addr::stg3::crt::dos_allocmem.off,
                                                                .fseek = addr::stg3::crt::fseek.off}),
                                              .dgroup = addr::stg3::dgroup,
                                              .far_seg = addr::stg3::world,
                                              .fonts = &kFontsStg3,
                                              .palette = var(0x0E8A, 0x243C),
                                              .code_read = var(0x0E8C, 0x26A8),
                                              .code_write = var(0x0E8E, 0x2878),
                                              .font_mode = 0x0E90,
                                              .bank_file = var(0x0E9C, 0x0466),
                                              .res_scratch = var(0x0E9E, 0x0462),
                                              .bank_mode = 0x0EA0,
                                              .records = 40,
                                              .table = 0x244E,
                                              .scratch_copy = var(0x0EAC, 0x000E)});
constexpr ResInitCopy kInitStg4 = stage_init({.program = "stg4",
                                              .seg = addr::stg4::res_init.seg,
                                              .shift = 0,
                                              .crt = stage_crt({.seg = addr::stg4::crt_seg,
                                                                .fmalloc = addr::stg4::crt::fmalloc.off,
                                                                .dos_allocmem = addr::stg4::crt::dos_allocmem.off,
                                                                .fseek = addr::stg4::crt::fseek.off}),
                                              .dgroup = addr::stg4::dgroup,
                                              .far_seg = addr::stg4::world,
                                              .fonts = &kFontsStg4,
                                              .palette = var(0x0F0E, 0x243C),
                                              .code_read = var(0x0F10, 0x2624),
                                              .code_write = var(0x0F12, 0x27F4),
                                              .font_mode = 0x0F14,
                                              .bank_file = var(0x0F20, 0x0466),
                                              .res_scratch = var(0x0F22, 0x0462),
                                              .bank_mode = 0x0F24,
                                              .records = 28,
                                              .table = 0x244E,
                                              .scratch_copy = var(0x0F30, 0x000E)});
constexpr ResInitCopy kInitStg5 = stage_init({.program = "stg5",
                                              .seg = addr::stg5::res_init.seg,
                                              .shift = -4,
                                              .crt = stage_crt({.seg = addr::stg5::crt_seg,
                                                                .fmalloc = addr::stg5::crt::fmalloc.off,
                                                                .dos_allocmem = addr::stg5::crt::dos_allocmem.off,
                                                                .fseek = addr::stg5::crt::fseek.off}),
                                              .dgroup = addr::stg5::dgroup,
                                              .far_seg = addr::stg5::world,
                                              .fonts = &kFontsStg5,
                                              .palette = var(0x0D44, 0x1414),
                                              .code_read = var(0x0D46, 0x15E4),
                                              .code_write = var(0x0D48, 0x179E),
                                              .font_mode = 0x0D4A,
                                              .bank_file = var(0x0D56, 0x043E),
                                              .res_scratch = var(0x0D58, 0x043A),
                                              .bank_mode = 0x0D5A,
                                              .records = 27,
                                              .table = 0x141B,
                                              .scratch_copy = var(0x0D66, 0x000E)});

// The jamo arrays lie in the far data segment the routine pushes.
static_assert(kInitMenu.far_seg == kFontsMenu.jamo_seg && kInitProlog.far_seg == kFontsProlog.jamo_seg &&
              kInitSel.far_seg == kFontsSel.jamo_seg && kInitEpilog.far_seg == kFontsEpilog.jamo_seg &&
              kInitStg1.far_seg == kFontsStg1.jamo_seg && kInitStg2.far_seg == kFontsStg2.jamo_seg &&
              kInitStg3.far_seg == kFontsStg3.jamo_seg && kInitStg4.far_seg == kFontsStg4.jamo_seg &&
              kInitStg5.far_seg == kFontsStg5.jamo_seg);

// --- res_load_picture ---------------------------------------------------------------

constexpr ResPictureCopy kPictureMenu{
    .program = "menu",
    .seg = addr::menu::res_load_picture.seg,
    .dgroup = addr::menu::dgroup,
    .block = addr::menu::far_data,
    .records = 12,
    .table = 0x0F98,
    .flags_word = {0x0CA4},
    .bank_file_word = {0x0C78},
    .scratch_word = {0x0CB4},
    .width_word = {0x0CB2},
    .mode = 0x0CA6,
    .name = 0x0CA9,
    .crt = kCrtMenu,
    .rle = addr::menu::res_rle_unpack,
    .rle_fn = f_menu_0593_0A91,
    .ret_fopen = 0x0342,
    .ret_fseek_size = 0x03EE,
    .ret_fseek_packed = 0x0423,
    .ret_fmalloc = 0x042F,
    .ret_fread_raw = 0x049F,
    .ret_fread_packed = 0x04DD,
    .ret_rle = 0x0511,
    .ret_fclose = 0x053C,
    .site_count = 0x5C5A,
    .site_load = 0x5E50,
    .frame_words = false,
};
constexpr ResPictureCopy kPictureProlog{
    .program = "prolog",
    .seg = addr::prolog::res_load_picture.seg,
    .dgroup = addr::prolog::dgroup,
    .block = addr::prolog::far_data,
    .records = 75,
    .table = 0x0FD8,
    .flags_word = {0x1428},
    .bank_file_word = {0x1400},
    .scratch_word = {0x1424},
    .width_word = {0x1438},
    .mode = 0x142A,
    .name = 0x142D,
    .crt = kCrtProlog,
    .rle = addr::prolog::res_rle_unpack,
    .rle_fn = f_prolog_05A3_0C2A,
    .ret_fopen = 0x0438,
    .ret_fseek_size = 0x04E4,
    .ret_fseek_packed = 0x0519,
    .ret_fmalloc = 0x0525,
    .ret_fread_raw = 0x0595,
    .ret_fread_packed = 0x05D3,
    .ret_rle = 0x0607,
    .ret_fclose = 0x0632,
    .site_count = 0x5E50,
    .site_load = 0x6046,
    .frame_words = false,
};
constexpr ResPictureCopy kPictureEpilog{
    .program = "epilog",
    .seg = addr::epilog::res_load_picture.seg,
    .dgroup = addr::epilog::dgroup,
    .block = addr::epilog::far_data,
    .records = 21,
    .table = 0x0FA2,
    .flags_word = {0x18D2},
    .bank_file_word = {0x18A0},
    .scratch_word = {0x18E4},
    .width_word = {0x18E2},
    .mode = 0x18D4,
    .name = 0x18D7,
    .crt = kCrtEpilog,
    .rle = addr::epilog::res_rle_unpack,
    .rle_fn = f_epilog_06A8_0AB1,
    .ret_fopen = 0x034A,
    .ret_fseek_size = 0x03F8,
    .ret_fseek_packed = 0x042E,
    .ret_fmalloc = 0x043C,
    .ret_fread_raw = 0x04B1,
    .ret_fread_packed = 0x04F0,
    .ret_rle = 0x0526,
    .ret_fclose = 0x054D,
    .site_count = 0x6DB2,
    .site_load = 0x6FB7,
    .frame_words = true,
};

// --- res_rle_unpack -----------------------------------------------------------------

struct RleAt {
    const char* program;
    uint16_t seg;
    uint16_t crt_seg;
    uint16_t fmemset;
    uint16_t fmemmove;
    uint16_t ret_fill;
    uint16_t ret_literal;
    uint16_t site_high;
    uint16_t site_low;
    bool n_in_frame;
};
constexpr ResRleCopy rle(const RleAt& a) {
    return ResRleCopy{.program = a.program,
                      .seg = a.seg,
                      .crt_seg = a.crt_seg,
                      .fmemset = a.fmemset,
                      .fmemmove = a.fmemmove,
                      .ret_fill = a.ret_fill,
                      .ret_literal = a.ret_literal,
                      .site_high = code_addr(a.seg, a.site_high),
                      .site_low = code_addr(a.seg, a.site_low),
                      .n_in_frame = a.n_in_frame};
}

constexpr ResRleCopy kRleMenu = rle({.program = "menu",
                                     .seg = addr::menu::res_rle_unpack.seg,
                                     .crt_seg = addr::menu::crt_seg,
                                     .fmemset = addr::menu::crt::fmemset.off,
                                     .fmemmove = addr::menu::crt::fmemmove.off,
                                     .ret_fill = 0x0B00,
                                     .ret_literal = 0x0B20,
                                     .site_high = 0x0B33,
                                     .site_low = 0x0B41,
                                     .n_in_frame = false});
constexpr ResRleCopy kRleProlog = rle({.program = "prolog",
                                       .seg = addr::prolog::res_rle_unpack.seg,
                                       .crt_seg = addr::prolog::crt_seg,
                                       .fmemset = addr::prolog::crt::fmemset.off,
                                       .fmemmove = addr::prolog::crt::fmemmove.off,
                                       .ret_fill = 0x0C99,
                                       .ret_literal = 0x0CB9,
                                       .site_high = 0x0CCC,
                                       .site_low = 0x0CDA,
                                       .n_in_frame = false});
constexpr ResRleCopy kRleSel = rle({.program = "sel",
                                    .seg = addr::sel::res_rle_unpack.seg,
                                    .crt_seg = addr::sel::crt_seg,
                                    .fmemset = addr::sel::crt::fmemset.off,
                                    .fmemmove = addr::sel::crt::fmemmove.off,
                                    .ret_fill = 0x0FA4,
                                    .ret_literal = 0x0FC4,
                                    .site_high = 0x0FD7,
                                    .site_low = 0x0FE5,
                                    .n_in_frame = false});
constexpr ResRleCopy kRleEpilog = rle({.program = "epilog",
                                       .seg = addr::epilog::res_rle_unpack.seg,
                                       .crt_seg = addr::epilog::crt_seg,
                                       .fmemset = addr::epilog::crt::fmemset.off,
                                       .fmemmove = addr::epilog::crt::fmemmove.off,
                                       .ret_fill = 0x0B25,
                                       .ret_literal = 0x0B47,
                                       .site_high = 0x0B5C,
                                       .site_low = 0x0B6A,
                                       .n_in_frame = true});
constexpr ResRleCopy kRleStg1 = rle({.program = "stg1",
                                     .seg = addr::stg1::res_rle_unpack.seg,
                                     .crt_seg = addr::stg1::crt_seg,
                                     .fmemset = addr::stg1::crt::fmemset.off,
                                     .fmemmove = addr::stg1::crt::fmemmove.off,
                                     .ret_fill = 0x0FF6,
                                     .ret_literal = 0x1016,
                                     .site_high = 0x1029,
                                     .site_low = 0x1037,
                                     .n_in_frame = false});
constexpr ResRleCopy kRleStg2 = rle({.program = "stg2",
                                     .seg = addr::stg2::res_rle_unpack.seg,
                                     .crt_seg = addr::stg2::crt_seg,
                                     .fmemset = addr::stg2::crt::fmemset.off,
                                     .fmemmove = addr::stg2::crt::fmemmove.off,
                                     .ret_fill = 0x0FF2,
                                     .ret_literal = 0x1012,
                                     .site_high = 0x1025,
                                     .site_low = 0x1033,
                                     .n_in_frame = false});
constexpr ResRleCopy kRleStg3 = rle({.program = "stg3",
                                     .seg = addr::stg3::res_rle_unpack.seg,
                                     .crt_seg = addr::stg3::crt_seg,
                                     .fmemset = addr::stg3::crt::fmemset.off,
                                     .fmemmove = addr::stg3::crt::fmemmove.off,
                                     .ret_fill = 0x0FF8,
                                     .ret_literal = 0x1018,
                                     .site_high = 0x102B,
                                     .site_low = 0x1039,
                                     .n_in_frame = false});
constexpr ResRleCopy kRleStg4 = rle({.program = "stg4",
                                     .seg = addr::stg4::res_rle_unpack.seg,
                                     .crt_seg = addr::stg4::crt_seg,
                                     .fmemset = addr::stg4::crt::fmemset.off,
                                     .fmemmove = addr::stg4::crt::fmemmove.off,
                                     .ret_fill = 0x0FF2,
                                     .ret_literal = 0x1012,
                                     .site_high = 0x1025,
                                     .site_low = 0x1033,
                                     .n_in_frame = false});
constexpr ResRleCopy kRleStg5 = rle({.program = "stg5",
                                     .seg = addr::stg5::res_rle_unpack.seg,
                                     .crt_seg = addr::stg5::crt_seg,
                                     .fmemset = addr::stg5::crt::fmemset.off,
                                     .fmemmove = addr::stg5::crt::fmemmove.off,
                                     .ret_fill = 0x0FEE,
                                     .ret_literal = 0x100E,
                                     .site_high = 0x1021,
                                     .site_low = 0x102F,
                                     .n_in_frame = false});

}  // namespace

QX_ROUTINE(menu, 0593, 0008) { res_init(r, kInitMenu); }
QX_ROUTINE(menu, 0593, 02F5) { res_load_picture(r, kPictureMenu); }
QX_ROUTINE(menu, 0593, 0A91) { res_rle_unpack(r, kRleMenu); }

QX_ROUTINE(prolog, 05A3, 000A) { res_init(r, kInitProlog); }
QX_ROUTINE(prolog, 05A3, 03EB) { res_load_picture(r, kPictureProlog); }
QX_ROUTINE(prolog, 05A3, 0C2A) { res_rle_unpack(r, kRleProlog); }

QX_ROUTINE(sel, 0382, 0004) { res_init(r, kInitSel); }
QX_ROUTINE(sel, 0382, 0F35) { res_rle_unpack(r, kRleSel); }

QX_ROUTINE(epilog, 06A8, 0008) { res_init(r, kInitEpilog); }
QX_ROUTINE(epilog, 06A8, 02F4) { res_load_picture(r, kPictureEpilog); }
QX_ROUTINE(epilog, 06A8, 0AB1) { res_rle_unpack(r, kRleEpilog); }

QX_ROUTINE(stg1, 0B78, 000A) { res_init(r, kInitStg1); }
QX_ROUTINE(stg1, 0B78, 0F87) { res_rle_unpack(r, kRleStg1); }
QX_ROUTINE(stg2, 0C5B, 0006) { res_init(r, kInitStg2); }
QX_ROUTINE(stg2, 0C5B, 0F83) { res_rle_unpack(r, kRleStg2); }
QX_ROUTINE(stg3, 0BB3, 000C) { res_init(r, kInitStg3); }
QX_ROUTINE(stg3, 0BB3, 0F89) { res_rle_unpack(r, kRleStg3); }
QX_ROUTINE(stg4, 0B7B, 0006) { res_init(r, kInitStg4); }
QX_ROUTINE(stg4, 0B7B, 0F83) { res_rle_unpack(r, kRleStg4); }
QX_ROUTINE(stg5, 0A7D, 0002) { res_init(r, kInitStg5); }
QX_ROUTINE(stg5, 0A7D, 0F7F) { res_rle_unpack(r, kRleStg5); }
