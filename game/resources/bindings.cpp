// Each program's copies of the resource module's routines: each copy's row
// binds its family to the program's instance record.
#include <cstring>
#include <initializer_list>

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/resources/resources.h"

namespace {

using addr::past;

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

// The layouts of the copies' code: the distances of the calls' returns and
// of the loops' poll sites from the routine's entry. The intro's copy and
// the stages' are one layout; the open test of the menu and the select
// program moves what comes after it; the ending's also counts the final
// consonants in a frame word. The step-16 close of the menu and the ending
// has no return offset of its own in the listing we work from: its record
// carries the routine's entry offset there (distance 0).
struct InitLayout {
    ResInitReturns ret;
    ResInitSites sites;
};
constexpr InitLayout kInitPlain{.ret = {.fmalloc = {0x12, 0x2B, 0x44, 0x5D},
                                        .fopen_font = 0x9C,
                                        .fread_ascii8 = 0xD5,
                                        .fread_ascii16 = 0x101,
                                        .fread_initial = 0x137,
                                        .fread_medial = 0x17A,
                                        .fread_final = 0x1BD,
                                        .fclose_font = 0x1E1,
                                        .dos_allocmem = 0x1F4,
                                        .fopen_second = 0x222,
                                        .fseek = 0x251,
                                        .fread_dir = 0x287,
                                        .fclose_second = 0x2AA},
                                .sites = {.initial = 0x144, .medial = 0x187, .final = 0x1C8, .dir = 0x294}};
constexpr InitLayout kInitTested{.ret = {.fmalloc = {0x12, 0x2B, 0x44, 0x5D},
                                         .fopen_font = 0x9C,
                                         .fread_ascii8 = 0xD5,
                                         .fread_ascii16 = 0x101,
                                         .fread_initial = 0x137,
                                         .fread_medial = 0x17A,
                                         .fread_final = 0x1BD,
                                         .fclose_font = 0x1E1,
                                         .dos_allocmem = 0x1F4,
                                         .fopen_second = 0x222,
                                         .fseek = 0x287,
                                         .fread_dir = 0x2BD,
                                         .fclose_second = 0x2E0},
                                 .sites = {.initial = 0x144, .medial = 0x187, .final = 0x1C8, .dir = 0x2CA}};
constexpr InitLayout kInitMenuLayout{.ret = {.fmalloc = {0x12, 0x2B, 0x44, 0x5D},
                                             .fopen_font = 0x9C,
                                             .fread_ascii8 = 0xD5,
                                             .fread_ascii16 = 0x101,
                                             .fread_initial = 0x137,
                                             .fread_medial = 0x17A,
                                             .fread_final = 0x1BD,
                                             .fclose_font = 0x1E1,
                                             .dos_allocmem = 0x1F4,
                                             .fopen_second = 0x222,
                                             .fseek = 0x287,
                                             .fread_dir = 0x2BD,
                                             .fclose_second = 0},
                                     .sites = {.initial = 0x144, .medial = 0x187, .final = 0x1C8, .dir = 0x2CA}};
constexpr InitLayout kInitEpilogLayout{.ret = {.fmalloc = {0x12, 0x2B, 0x44, 0x5D},
                                               .fopen_font = 0x9C,
                                               .fread_ascii8 = 0xD5,
                                               .fread_ascii16 = 0x101,
                                               .fread_initial = 0x137,
                                               .fread_medial = 0x17A,
                                               .fread_final = 0x1BD,
                                               .fclose_font = 0x1E0,
                                               .dos_allocmem = 0x1F3,
                                               .fopen_second = 0x221,
                                               .fseek = 0x286,
                                               .fread_dir = 0x2BC,
                                               .fclose_second = 0},
                                       .sites = {.initial = 0x144, .medial = 0x187, .final = 0x1CA, .dir = 0x2C9}};

constexpr ResInitReturns returns_past(uint16_t e, const ResInitReturns& d) {
    return ResInitReturns{
        .fmalloc = {past(e, d.fmalloc[0]), past(e, d.fmalloc[1]), past(e, d.fmalloc[2]), past(e, d.fmalloc[3])},
        .fopen_font = past(e, d.fopen_font),
        .fread_ascii8 = past(e, d.fread_ascii8),
        .fread_ascii16 = past(e, d.fread_ascii16),
        .fread_initial = past(e, d.fread_initial),
        .fread_medial = past(e, d.fread_medial),
        .fread_final = past(e, d.fread_final),
        .fclose_font = past(e, d.fclose_font),
        .dos_allocmem = past(e, d.dos_allocmem),
        .fopen_second = past(e, d.fopen_second),
        .fseek = past(e, d.fseek),
        .fread_dir = past(e, d.fread_dir),
        .fclose_second = past(e, d.fclose_second)};
}
constexpr ResInitSites sites_past(FarAddr routine, const ResInitSites& d) {
    const auto at = [routine](uint32_t distance) {
        return code_addr(routine.seg, past(routine.off, static_cast<uint16_t>(distance)));
    };
    return ResInitSites{.initial = at(d.initial), .medial = at(d.medial), .final = at(d.final), .dir = at(d.dir)};
}

// What a program's copy holds apart from its program's names: its data
// places (a file name follows the three bytes of its mode string), how much
// it reads, and the extra steps of the menu, intro, select program and ending.
struct InitAt {
    const char* program;
    uint16_t locals;
    const FontSetPlaces* fonts;
    FarVar palette, bank_file, res_scratch, scratch_read, scratch_copy;
    uint16_t font_mode, second_mode;
    uint16_t records, table, work_paras;
    bool final_in_frame;
    const InitLayout& layout;
    LoadFailureKind second_kind;
    bool second_needed;
    const ResOpenTest* open_test;
    const ResSetupFile* setup;
    const ResScoreSetup* scores;
};
template <class P>
constexpr ResInitCopy init_copy(uint16_t far_seg, const InitAt& a) {
    return ResInitCopy{.program = a.program,
                       .seg = P::res_init.seg,
                       .dgroup = P::dgroup,
                       .far_seg = far_seg,
                       .locals = a.locals,
                       .crt = P::crt_entries,
                       .fonts = a.fonts,
                       .palette = a.palette,
                       .code_read = a.fonts->code_read_var(),
                       .code_write = a.fonts->code_write_var(),
                       .bank_file = a.bank_file,
                       .res_scratch = a.res_scratch,
                       .scratch_read = a.scratch_read,
                       .scratch_copy = a.scratch_copy,
                       .font_mode = a.font_mode,
                       .font_name = static_cast<uint16_t>(a.font_mode + 3),
                       .second_mode = a.second_mode,
                       .second_name = static_cast<uint16_t>(a.second_mode + 3),
                       .records = a.records,
                       .table = a.table,
                       .work_paras = a.work_paras,
                       .final_in_frame = a.final_in_frame,
                       .ret = returns_past(P::res_init.off, a.layout.ret),
                       .sites = sites_past(P::res_init, a.layout.sites),
                       .second_kind = a.second_kind,
                       .second_needed = a.second_needed,
                       .open_test = a.open_test,
                       .setup = a.setup,
                       .scores = a.scores};
}

constexpr ResInitCopy kInitMenu =
    init_copy<addr::Menu>(addr::Menu::far_data, {.program = "menu",
                                                 .locals = 4,
                                                 .fonts = &kFontsMenu,
                                                 .palette = var(0x0C66, 0x0F80),
                                                 .bank_file = var(0x0C78, 0x0004),
                                                 .res_scratch = var(0x0C7A, 0x0000),
                                                 .scratch_read = var(0x0C7A, 0x0000),
                                                 .scratch_copy = var(0x0CA2, 0x000E),
                                                 .font_mode = 0x0C6C,
                                                 .second_mode = 0x0C7C,
                                                 .records = 12,
                                                 .table = 0x0F98,
                                                 .work_paras = 0x0FA0,
                                                 .final_in_frame = false,
                                                 .layout = kInitMenuLayout,
                                                 .second_kind = LoadFailureKind::kPictureFile,
                                                 .second_needed = true,
                                                 .open_test = &kOpenMenu,
                                                 .setup = nullptr,
                                                 .scores = nullptr});
constexpr ResInitCopy kInitProlog =
    init_copy<addr::Prolog>(addr::Prolog::far_data, {.program = "prolog",
                                                     .locals = 6,
                                                     .fonts = &kFontsProlog,
                                                     .palette = var(0x13EE, 0x0FC0),
                                                     .bank_file = var(0x1400, 0x0004),
                                                     .res_scratch = var(0x1402, 0x0000),
                                                     .scratch_read = var(0x1424, 0x0000),
                                                     .scratch_copy = var(0x1426, 0x000E),
                                                     .font_mode = 0x13F4,
                                                     .second_mode = 0x1404,
                                                     .records = 75,
                                                     .table = 0x0FD8,
                                                     .work_paras = 0x0FA0,
                                                     .final_in_frame = false,
                                                     .layout = kInitPlain,
                                                     .second_kind = LoadFailureKind::kPictureFile,
                                                     .second_needed = true,
                                                     .open_test = nullptr,
                                                     .setup = &kSetupProlog,
                                                     .scores = nullptr});
constexpr ResInitCopy kInitSel = init_copy<addr::Sel>(addr::Sel::far_data, {.program = "sel",
                                                                            .locals = 8,
                                                                            .fonts = &kFontsSel,
                                                                            .palette = var(0x0AFE, 0x0FCA),
                                                                            .bank_file = var(0x0B10, 0x0006),
                                                                            .res_scratch = var(0x0B12, 0x0002),
                                                                            .scratch_read = var(0x0B76, 0x0002),
                                                                            .scratch_copy = var(0x0B78, 0x000E),
                                                                            .font_mode = 0x0B04,
                                                                            .second_mode = 0x0B14,
                                                                            .records = 15,
                                                                            .table = 0x0FE2,
                                                                            .work_paras = 0x0FA0,
                                                                            .final_in_frame = false,
                                                                            .layout = kInitTested,
                                                                            .second_kind = LoadFailureKind::kBankFile,
                                                                            .second_needed = true,
                                                                            .open_test = &kOpenSel,
                                                                            .setup = nullptr,
                                                                            .scores = &kScoresSel});
constexpr ResInitCopy kInitEpilog =
    init_copy<addr::Epilog>(addr::Epilog::far_data, {.program = "epilog",
                                                     .locals = 4,
                                                     .fonts = &kFontsEpilog,
                                                     .palette = var(0x188E, 0x0F8A),
                                                     .bank_file = var(0x18A0, 0x0004),
                                                     .res_scratch = var(0x18A2, 0x0000),
                                                     .scratch_read = var(0x18A2, 0x0000),
                                                     .scratch_copy = var(0x18D0, 0x000E),
                                                     .font_mode = 0x1894,
                                                     .second_mode = 0x18A4,
                                                     .records = 21,
                                                     .table = 0x0FA2,
                                                     .work_paras = 0x0FA0,
                                                     .final_in_frame = true,
                                                     .layout = kInitEpilogLayout,
                                                     .second_kind = LoadFailureKind::kPictureFile,
                                                     .second_needed = true,
                                                     .open_test = &kOpenEpilog,
                                                     .setup = nullptr,
                                                     .scores = nullptr});

// A stage copy: the stage form at its own addresses, in the stage's world.
// The work block pointer is read back through the word that wrote it.
struct StageInit {
    const char* program;
    const FontSetPlaces* fonts;
    FarVar palette;
    uint16_t font_mode;
    FarVar bank_file, res_scratch;
    uint16_t bank_mode, records, table;
    FarVar scratch_copy;
};
template <class P>
constexpr ResInitCopy stage_init(const StageInit& s) {
    return init_copy<P>(P::world, {.program = s.program,
                                   .locals = 4,
                                   .fonts = s.fonts,
                                   .palette = s.palette,
                                   .bank_file = s.bank_file,
                                   .res_scratch = s.res_scratch,
                                   .scratch_read = s.res_scratch,
                                   .scratch_copy = s.scratch_copy,
                                   .font_mode = s.font_mode,
                                   .second_mode = s.bank_mode,
                                   .records = s.records,
                                   .table = s.table,
                                   .work_paras = 0x1000,
                                   .final_in_frame = false,
                                   .layout = kInitPlain,
                                   .second_kind = LoadFailureKind::kBankFile,
                                   .second_needed = false,  // the bank loader leaves for the next program
                                   .open_test = nullptr,
                                   .setup = nullptr,
                                   .scores = nullptr});
}

constexpr ResInitCopy kInitStg1 = stage_init<addr::Stg1>({.program = "stg1",
                                                          .fonts = &kFontsStg1,
                                                          .palette = var(0x0E4C, 0x2404),
                                                          .font_mode = 0x0E52,
                                                          .bank_file = var(0x0E5E, 0x042E),
                                                          .res_scratch = var(0x0E60, 0x042A),
                                                          .bank_mode = 0x0E62,
                                                          .records = 40,
                                                          .table = 0x243A,
                                                          .scratch_copy = var(0x0E6E, 0x000E)});
constexpr ResInitCopy kInitStg2 = stage_init<addr::Stg2>({.program = "stg2",
                                                          .fonts = &kFontsStg2,
                                                          .palette = var(0x0EA2, 0x243C),
                                                          .font_mode = 0x0EA8,
                                                          .bank_file = var(0x0EB4, 0x0466),
                                                          .res_scratch = var(0x0EB6, 0x0462),
                                                          .bank_mode = 0x0EB8,
                                                          .records = 50,
                                                          .table = 0x244E,
                                                          .scratch_copy = var(0x0EC4, 0x000E)});
constexpr ResInitCopy kInitStg3 = stage_init<addr::Stg3>({.program = "stg3",
                                                          .fonts = &kFontsStg3,
                                                          .palette = var(0x0E8A, 0x243C),
                                                          .font_mode = 0x0E90,
                                                          .bank_file = var(0x0E9C, 0x0466),
                                                          .res_scratch = var(0x0E9E, 0x0462),
                                                          .bank_mode = 0x0EA0,
                                                          .records = 40,
                                                          .table = 0x244E,
                                                          .scratch_copy = var(0x0EAC, 0x000E)});
constexpr ResInitCopy kInitStg4 = stage_init<addr::Stg4>({.program = "stg4",
                                                          .fonts = &kFontsStg4,
                                                          .palette = var(0x0F0E, 0x243C),
                                                          .font_mode = 0x0F14,
                                                          .bank_file = var(0x0F20, 0x0466),
                                                          .res_scratch = var(0x0F22, 0x0462),
                                                          .bank_mode = 0x0F24,
                                                          .records = 28,
                                                          .table = 0x244E,
                                                          .scratch_copy = var(0x0F30, 0x000E)});
constexpr ResInitCopy kInitStg5 = stage_init<addr::Stg5>({.program = "stg5",
                                                          .fonts = &kFontsStg5,
                                                          .palette = var(0x0D44, 0x1414),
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

// The distances of the calls' returns and of the loops' poll sites from the
// entry: the menu's and the intro's copies are one layout, the ending's
// keeps its counts in frame words.
struct PictureLayout {
    uint16_t ret_fopen, ret_fseek_size, ret_fseek_packed, ret_fmalloc, ret_fread_raw, ret_fread_packed, ret_rle,
        ret_fclose;
    uint16_t site_count, site_load;
    bool frame_words;
};
constexpr PictureLayout kPicturePlain{.ret_fopen = 0x4D,
                                      .ret_fseek_size = 0xF9,
                                      .ret_fseek_packed = 0x12E,
                                      .ret_fmalloc = 0x13A,
                                      .ret_fread_raw = 0x1AA,
                                      .ret_fread_packed = 0x1E8,
                                      .ret_rle = 0x21C,
                                      .ret_fclose = 0x247,
                                      .site_count = 0x35,
                                      .site_load = 0x22B,
                                      .frame_words = false};
constexpr PictureLayout kPictureInFrame{.ret_fopen = 0x56,
                                        .ret_fseek_size = 0x104,
                                        .ret_fseek_packed = 0x13A,
                                        .ret_fmalloc = 0x148,
                                        .ret_fread_raw = 0x1BD,
                                        .ret_fread_packed = 0x1FC,
                                        .ret_rle = 0x232,
                                        .ret_fclose = 0x259,
                                        .site_count = 0x3E,
                                        .site_load = 0x243,
                                        .frame_words = true};

// What a program's copy holds apart from its program's names: the archive's
// directory and data-group words (the file name follows the three bytes of
// its mode string) and the binding of the decoder it calls.
struct PictureAt {
    const char* program;
    uint16_t records, table;
    Field<DataGroup, uint16_t> flags_word, bank_file_word, scratch_word, width_word;
    uint16_t mode;
    Routine rle_fn;
    const PictureLayout& layout;
};
template <class P>
constexpr ResPictureCopy picture_copy(const PictureAt& a) {
    constexpr uint16_t e = P::res_load_picture.off;
    const PictureLayout& l = a.layout;
    const auto site = [](uint16_t distance) { return code_addr(P::res_load_picture.seg, past(e, distance)); };
    return ResPictureCopy{.program = a.program,
                          .seg = P::res_load_picture.seg,
                          .dgroup = P::dgroup,
                          .block = P::far_data,
                          .records = a.records,
                          .table = a.table,
                          .flags_word = a.flags_word,
                          .bank_file_word = a.bank_file_word,
                          .scratch_word = a.scratch_word,
                          .width_word = a.width_word,
                          .mode = a.mode,
                          .name = static_cast<uint16_t>(a.mode + 3),
                          .crt = P::crt_entries,
                          .rle = P::res_rle_unpack,
                          .rle_fn = a.rle_fn,
                          .ret_fopen = past(e, l.ret_fopen),
                          .ret_fseek_size = past(e, l.ret_fseek_size),
                          .ret_fseek_packed = past(e, l.ret_fseek_packed),
                          .ret_fmalloc = past(e, l.ret_fmalloc),
                          .ret_fread_raw = past(e, l.ret_fread_raw),
                          .ret_fread_packed = past(e, l.ret_fread_packed),
                          .ret_rle = past(e, l.ret_rle),
                          .ret_fclose = past(e, l.ret_fclose),
                          .site_count = site(l.site_count),
                          .site_load = site(l.site_load),
                          .frame_words = l.frame_words};
}

constexpr ResPictureCopy kPictureMenu = picture_copy<addr::Menu>({.program = "menu",
                                                                  .records = 12,
                                                                  .table = 0x0F98,
                                                                  .flags_word = {0x0CA4},
                                                                  .bank_file_word = {0x0C78},
                                                                  .scratch_word = {0x0CB4},
                                                                  .width_word = {0x0CB2},
                                                                  .mode = 0x0CA6,
                                                                  .rle_fn = f_menu_0593_0A91,
                                                                  .layout = kPicturePlain});
constexpr ResPictureCopy kPictureProlog = picture_copy<addr::Prolog>({.program = "prolog",
                                                                      .records = 75,
                                                                      .table = 0x0FD8,
                                                                      .flags_word = {0x1428},
                                                                      .bank_file_word = {0x1400},
                                                                      .scratch_word = {0x1424},
                                                                      .width_word = {0x1438},
                                                                      .mode = 0x142A,
                                                                      .rle_fn = f_prolog_05A3_0C2A,
                                                                      .layout = kPicturePlain});
constexpr ResPictureCopy kPictureEpilog = picture_copy<addr::Epilog>({.program = "epilog",
                                                                      .records = 21,
                                                                      .table = 0x0FA2,
                                                                      .flags_word = {0x18D2},
                                                                      .bank_file_word = {0x18A0},
                                                                      .scratch_word = {0x18E4},
                                                                      .width_word = {0x18E2},
                                                                      .mode = 0x18D4,
                                                                      .rle_fn = f_epilog_06A8_0AB1,
                                                                      .layout = kPictureInFrame});

// --- res_rle_unpack -----------------------------------------------------------------

// The distances of the calls' returns and the back edges from the entry:
// one layout in every copy but the ending's, which keeps the unit's length
// in a frame word.
struct RleLayout {
    uint16_t ret_fill, ret_literal, site_high, site_low;
    bool n_in_frame;
};
constexpr RleLayout kRlePlain{
    .ret_fill = 0x6F, .ret_literal = 0x8F, .site_high = 0xA2, .site_low = 0xB0, .n_in_frame = false};
constexpr RleLayout kRleInFrame{
    .ret_fill = 0x74, .ret_literal = 0x96, .site_high = 0xAB, .site_low = 0xB9, .n_in_frame = true};

template <class P>
constexpr ResRleCopy rle_copy(const char* program, const RleLayout& l = kRlePlain) {
    const uint16_t seg = P::res_rle_unpack.seg, e = P::res_rle_unpack.off;
    return ResRleCopy{.program = program,
                      .seg = seg,
                      .crt = P::crt_entries,
                      .ret_fill = past(e, l.ret_fill),
                      .ret_literal = past(e, l.ret_literal),
                      .site_high = code_addr(seg, past(e, l.site_high)),
                      .site_low = code_addr(seg, past(e, l.site_low)),
                      .n_in_frame = l.n_in_frame};
}

constexpr ResRleCopy kRleMenu = rle_copy<addr::Menu>("menu");
constexpr ResRleCopy kRleProlog = rle_copy<addr::Prolog>("prolog");
constexpr ResRleCopy kRleSel = rle_copy<addr::Sel>("sel");
constexpr ResRleCopy kRleEpilog = rle_copy<addr::Epilog>("epilog", kRleInFrame);
constexpr ResRleCopy kRleStg1 = rle_copy<addr::Stg1>("stg1");
constexpr ResRleCopy kRleStg2 = rle_copy<addr::Stg2>("stg2");
constexpr ResRleCopy kRleStg3 = rle_copy<addr::Stg3>("stg3");
constexpr ResRleCopy kRleStg4 = rle_copy<addr::Stg4>("stg4");
constexpr ResRleCopy kRleStg5 = rle_copy<addr::Stg5>("stg5");

}  // namespace

// The resource start-up's copy of a program, or null.
static const ResInitCopy* init_of(const char* program) {
    for (const ResInitCopy* k : {&kInitMenu, &kInitProlog, &kInitSel, &kInitEpilog, &kInitStg1, &kInitStg2, &kInitStg3,
                                 &kInitStg4, &kInitStg5}) {
        if (std::strcmp(k->program, program) == 0) return k;
    }
    return nullptr;
}

uint16_t res_work_paras(const char* program) {
    const ResInitCopy* k = init_of(program);
    return k ? k->work_paras : 0;
}

uint32_t res_reads_first(const char* program, uint16_t mode) {
    const ResInitCopy* k = init_of(program);
    if (!k) return 0;
    if (mode == k->font_mode) return font_file::kBytes;
    if (mode == k->second_mode) return uint32_t{PatternBankEntry::kSize} * k->records;
    return 0;
}

// The bindings of the rows whose component is resources.
#define QX_COPIES_resources QX_COPIES_HERE
#include "core/programs/copies.h"
