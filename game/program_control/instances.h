// The instance records of every program's copies of the program-control
// routines: the addresses of their variables, strings and callees, and the
// return offsets of their calls, as each program was built.
//
// Return offsets only label the calls in traces. Where a program's copy has
// none on record (the stage programs' start-up, leave and data-file test,
// and the select program's main apart from its call into route c, and its
// title menu), its calls are labelled with the routine's own entry offset;
// poll identifiers without a record are the routine's entry address. The
// exit that follows a song buffer the heap cannot give carries the return
// offset of the allocation before it.
#pragma once

#include "game/program_control/program_control.h"

namespace pc {

// --- C runtime offsets of the stage programs (the same in all five) -----------
inline constexpr uint16_t kStgFclose = 0x06A2, kStgFopen = 0x079C, kStgFread = 0x07B8,
                          kStgFwrite = 0x092A, kStgExit = 0x01DB;

// --- the state record file ----------------------------------------------------------

inline constexpr StateFileCopy kLoadProlog{
    .seg = 0x0000, .dgroup = 0x11B0, .open = {0x09B0, 0x079C}, .transfer = {0x09B0, 0x07B8}, .close = {0x09B0, 0x06A2}, .ret_open = 0x2676, .ret_transfer = 0x26A9, .ret_close = 0x26BF,
    .name = 0x132F, .mode = 0x132C, .record = far_at(0x0F3B, 0x1312), .stream = far_via(0x1338, 0x0004), .carries = false, .player = {}};
inline constexpr StateFileCopy kLoadSel{
    .seg = 0x06C5, .dgroup = 0x1044, .open = {0x0919, 0x07A0}, .transfer = {0x0919, 0x07BC}, .close = {0x0919, 0x06A6}, .ret_open = 0x116E, .ret_transfer = 0x11A1, .ret_close = 0x11B7,
    .name = 0x0CF9, .mode = 0x0CF6, .record = far_at(0x0DF2, 0x1088), .stream = far_via(0x0D02, 0x0006), .carries = false, .player = {}};
inline constexpr StateFileCopy kWriteSel{
    .seg = 0x06C5, .dgroup = 0x1044, .open = {0x0919, 0x07A0}, .transfer = {0x0919, 0x092E}, .close = {0x0919, 0x06A6}, .ret_open = 0x11DE, .ret_transfer = 0x1211, .ret_close = 0x1227,
    .name = 0x0D07, .mode = 0x0D04, .record = far_at(0x0DF2, 0x1088), .stream = far_via(0x0D02, 0x0006), .carries = false, .player = {}};
inline constexpr StateFileCopy kLoadEpilog{
    .seg = 0x0000, .dgroup = 0x103E, .open = {0x085B, 0x07A2}, .transfer = {0x085B, 0x07BE}, .close = {0x085B, 0x06A8}, .ret_open = 0x17E2, .ret_transfer = 0x1815, .ret_close = 0x182B,
    .name = 0x17D1, .mode = 0x17CE, .record = far_at(0x0DF1, 0x108A), .stream = far_via(0x17DA, 0x0004), .carries = false, .player = {}};

// A stage's load (transfer = fread) or save (transfer = fwrite).
struct StageState {
    uint16_t dgroup;
    uint16_t crt;
    uint16_t transfer;
    uint16_t r_open;
    uint16_t r_transfer;
    uint16_t r_close;
    uint16_t name;
    uint16_t mode;
    FarPlace record;
    FarPlace stream;
    bool carries;
    FarPlace player;
};
constexpr StateFileCopy stage_state(const StageState& a) {
    return StateFileCopy{.seg = 0x0000, .dgroup = a.dgroup, .open = {a.crt, kStgFopen}, .transfer = {a.crt, a.transfer}, .close = {a.crt, kStgFclose},
                         .ret_open = a.r_open, .ret_transfer = a.r_transfer, .ret_close = a.r_close, .name = a.name, .mode = a.mode, .record = a.record, .stream = a.stream, .carries = a.carries, .player = a.player};
}

inline constexpr StateFileCopy kLoadStg1 = stage_state({
    .dgroup = 0x19B7, .crt = 0x10B1, .transfer = kStgFread, .r_open = 0x1F0D, .r_transfer = 0x1F40, .r_close = 0x1F56, .name = 0x0C8F, .mode = 0x0C8C, .record = far_via(0x0C9A, 0x2654),
    .stream = far_via(0x0C80, 0x042E), .carries = false, .player = far_via(0x0C98, 0x284E)});
inline constexpr StateFileCopy kSaveStg1 = stage_state({
    .dgroup = 0x19B7, .crt = 0x10B1, .transfer = kStgFwrite, .r_open = 0x203D, .r_transfer = 0x2070, .r_close = 0x2086, .name = 0x0C9F, .mode = 0x0C9C, .record = far_via(0x0C9A, 0x2654),
    .stream = far_via(0x0C80, 0x042E), .carries = true, .player = far_via(0x0C98, 0x284E)});
inline constexpr StateFileCopy kLoadStg2 = stage_state({
    .dgroup = 0x1ACB, .crt = 0x11AA, .transfer = kStgFread, .r_open = 0x1F77, .r_transfer = 0x1FAA, .r_close = 0x1FC0, .name = 0x0CAF, .mode = 0x0CAC, .record = far_via(0x0CB8, 0x26DA),
    .stream = far_via(0x0CA0, 0x0466), .carries = true, .player = far_via(0x0CBA, 0x28EA)});
inline constexpr StateFileCopy kSaveStg2 = stage_state({
    .dgroup = 0x1ACB, .crt = 0x11AA, .transfer = kStgFwrite, .r_open = 0x2167, .r_transfer = 0x219A, .r_close = 0x21B0, .name = 0x0CBF, .mode = 0x0CBC, .record = far_via(0x0CB8, 0x26DA),
    .stream = far_via(0x0CA0, 0x0466), .carries = true, .player = far_via(0x0CBA, 0x28EA)});
inline constexpr StateFileCopy kLoadStg3 = stage_state({
    .dgroup = 0x19F6, .crt = 0x10EC, .transfer = kStgFread, .r_open = 0x1DA6, .r_transfer = 0x1DD9, .r_close = 0x1DEF, .name = 0x0CA9, .mode = 0x0CA6, .record = far_via(0x0CB2, 0x266C),
    .stream = far_via(0x0C9A, 0x0466), .carries = true, .player = far_via(0x0CB4, 0x287C)});
inline constexpr StateFileCopy kSaveStg3 = stage_state({
    .dgroup = 0x19F6, .crt = 0x10EC, .transfer = kStgFwrite, .r_open = 0x1F96, .r_transfer = 0x1FC9, .r_close = 0x1FDF, .name = 0x0CB9, .mode = 0x0CB6, .record = far_via(0x0CB2, 0x266C),
    .stream = far_via(0x0C9A, 0x0466), .carries = true, .player = far_via(0x0CB4, 0x287C)});
inline constexpr StateFileCopy kLoadStg4 = stage_state({
    .dgroup = 0x19B9, .crt = 0x10B8, .transfer = kStgFread, .r_open = 0x1B4C, .r_transfer = 0x1B7F, .r_close = 0x1B95, .name = 0x0D33, .mode = 0x0D30, .record = far_via(0x0D3C, 0x25E8),
    .stream = far_via(0x0D24, 0x0466), .carries = true, .player = far_via(0x0D3E, 0x27F8)});
inline constexpr StateFileCopy kSaveStg4 = stage_state({
    .dgroup = 0x19B9, .crt = 0x10B8, .transfer = kStgFwrite, .r_open = 0x1D3C, .r_transfer = 0x1D6F, .r_close = 0x1D85, .name = 0x0D43, .mode = 0x0D40, .record = far_via(0x0D3C, 0x25E8),
    .stream = far_via(0x0D24, 0x0466), .carries = true, .player = far_via(0x0D3E, 0x27F8)});
inline constexpr StateFileCopy kLoadStg5 = stage_state({
    .dgroup = 0x16E6, .crt = 0x0F24, .transfer = kStgFread, .r_open = 0x197B, .r_transfer = 0x19AE, .r_close = 0x19C4, .name = 0x0B6D, .mode = 0x0B6A, .record = far_via(0x0B78, 0x15A6),
    .stream = far_via(0x0B76, 0x043E), .carries = true, .player = far_via(0x0B7A, 0x17A2)});
inline constexpr StateFileCopy kSaveStg5 = stage_state({
    .dgroup = 0x16E6, .crt = 0x0F24, .transfer = kStgFwrite, .r_open = 0x1B6B, .r_transfer = 0x1B9E, .r_close = 0x1BB4, .name = 0x0B7F, .mode = 0x0B7C, .record = far_via(0x0B78, 0x15A6),
    .stream = far_via(0x0B76, 0x043E), .carries = true, .player = far_via(0x0B7A, 0x17A2)});

// --- start-up -----------------------------------------------------------------------

constexpr InitCall call(Callee c, uint16_t ret) { return InitCall{.step = InitStep::kCall, .callee = c, .ret = ret}; }

// The menu's start-up: res_init (its return offset on record), tmr_install,
// kbd_install and mus_select_device, the others labelled with the entry
// offset. The panel-file read that follows them has neither an address nor
// arguments on record and is not made.
inline constexpr InitCopy kInitMenu{
    .program = "menu", .seg = 0x0000,
    .calls = {call({0x0593, 0x0008}, 0x0606), call({0x0269, 0x0000}, 0x05F8), call({0x02EA, 0x000A}, 0x05F8),
     call({0x00F2, 0x1471}, 0x05F8)},
    .count = 4, .song_bytes = 0, .song_buffer = {}, .exit = {}, .palette_record = 0, .palette = {}};
inline constexpr InitCopy kInitProlog{
    .program = "prolog", .seg = 0x0000,
    .calls = {call({0x05A3, 0x000A}, 0x198C), {.step = InitStep::kSongBuffer, .callee = {0x09B0, 0x1722}, .ret = 0x1995},
     call({0x040A, 0x0006}, 0x19AA), call({0x053F, 0x0006}, 0x19AF), call({0x0293, 0x1478}, 0x19B4)},
    .count = 5, .song_bytes = 40000, .song_buffer = far_via(0x1324, 0x0A7A), .exit = {0x09B0, 0x01DB}, .palette_record = 0, .palette = {}};
inline constexpr InitCopy kInitSel{
    .program = "sel", .seg = 0x0000,
    .calls = {call({0x0382, 0x0004}, 0x000E), call({0x0382, 0x0463}, 0x0013), call({0x018A, 0x0000}, 0x0018),
     call({0x00FB, 0x0008}, 0x001D), call({0x01DE, 0x14DE}, 0x0022),
     {.step = InitStep::kPaletteRead, .callee = {0x0000, 0x087D}, .ret = 0x002B}, {.step = InitStep::kPaletteLoad, .callee = {0x0000, 0x0052}, .ret = 0x0049}},
    .count = 7, .song_bytes = 0, .song_buffer = {}, .exit = {}, .palette_record = 10, .palette = far_via(0x0A00, 0x0FCA)};
inline constexpr InitCopy kInitEpilog{
    .program = "epilog", .seg = 0x0000,
    .calls = {call({0x06A8, 0x0008}, 0x1796), {.step = InitStep::kSongBuffer, .callee = {0x085B, 0x1836}, .ret = 0x179F},
     call({0x0337, 0x000A}, 0x17B4), call({0x03F9, 0x0002}, 0x17B9), call({0x01B2, 0x154C}, 0x17BE)},
    .count = 5, .song_bytes = 43000, .song_buffer = far_via(0x17CC, 0x0A44), .exit = {0x085B, 0x01E1}, .palette_record = 0, .palette = {}};

// A stage's start-up: res_init, the second routine (none in stage 1),
// frm_setup_links, bank_load_graphics, tmr_install, kbd_install,
// mus_select_device; every call labelled with the entry offset.
struct StageInitCalls {
    const char* program;
    uint16_t seg;
    uint16_t entry;
    Callee res;
    bool has_second;
    Callee second;
    Callee bank;
    Callee tmr;
    Callee kbd;
    Callee mus;
};
constexpr InitCopy stage_init(const StageInitCalls& a) {
    InitCopy k{.program = a.program, .seg = a.seg, .calls = {}, .count = 0, .song_bytes = 0, .song_buffer = {}, .exit = {}, .palette_record = 0, .palette = {}};
    k.calls[k.count++] = call(a.res, a.entry);
    if (a.has_second) k.calls[k.count++] = call(a.second, a.entry);
    k.calls[k.count++] = call({0x0000, 0x0000}, a.entry);
    k.calls[k.count++] = InitCall{.step = InitStep::kBankLoad, .callee = a.bank, .ret = a.entry};
    k.calls[k.count++] = call(a.tmr, a.entry);
    k.calls[k.count++] = call(a.kbd, a.entry);
    k.calls[k.count++] = call(a.mus, a.entry);
    return k;
}
inline constexpr InitCopy kInitStg1 = stage_init({.program = "stg1", .seg = 0x0383, .entry = 0x0008, .res = {0x0B78, 0x000A}, .has_second = false, .second = {},
                                                 .bank = {0x0B78, 0x02D7}, .tmr = {0x0B19, 0x0008}, .kbd = {0x0988, 0x000A},
                                                 .mus = {0x0209, 0x1572}});
inline constexpr InitCopy kInitStg2 = stage_init({.program = "stg2", .seg = 0x03BF, .entry = 0x000E, .res = {0x0C5B, 0x0006}, .has_second = true,
                                                 .second = {0x0000, 0x21B9}, .bank = {0x0C5B, 0x02D3}, .tmr = {0x0C12, 0x000E},
                                                 .kbd = {0x0A7D, 0x0008}, .mus = {0x0245, 0x1578}});
inline constexpr InitCopy kInitStg3 = stage_init({.program = "stg3", .seg = 0x03AC, .entry = 0x000A, .res = {0x0BB3, 0x000C}, .has_second = true,
                                                 .second = {0x0000, 0x2084}, .bank = {0x0BB3, 0x02D9}, .tmr = {0x0B54, 0x000A},
                                                 .kbd = {0x09BF, 0x0004}, .mus = {0x0232, 0x1574}});
inline constexpr InitCopy kInitStg4 = stage_init({.program = "stg4", .seg = 0x037D, .entry = 0x0006, .res = {0x0B7B, 0x0006}, .has_second = true,
                                                 .second = {0x0000, 0x1D8E}, .bank = {0x0B7B, 0x02D3}, .tmr = {0x0B1C, 0x0004},
                                                 .kbd = {0x0986, 0x000E}, .mus = {0x0202, 0x1580}});
inline constexpr InitCopy kInitStg5 = stage_init({.program = "stg5", .seg = 0x0360, .entry = 0x0006, .res = {0x0A7D, 0x0002}, .has_second = true,
                                                 .second = {0x0000, 0x1BBD}, .bank = {0x0A7D, 0x02CF}, .tmr = {0x0A1E, 0x0000},
                                                 .kbd = {0x08E9, 0x000C}, .mus = {0x01E5, 0x1580}});

inline constexpr FreeBuffersCopy kFreeProlog{
    .seg = 0x0000, .entries = 75, .data_para = 0x0F3B, .table = 0x0FD8, .flags = 0x0008, .parts = 0x1360, .tests_size = false,
    .fmsize = {}, .ffree = {0x09B0, 0x1728}, .fmemset = {0x09B0, 0x2022}, .ret_fmsize = 0, .ret_ffree = 0x1877, .ret_parts = 0x189A, .ret_flags = 0x18B2, .loop_id = 0x1882};
inline constexpr FreeBuffersCopy kFreeEpilog{
    .seg = 0x0000, .entries = 21, .data_para = 0x0DF1, .table = 0x0FA2, .flags = 0x0008, .parts = 0x10DE, .tests_size = true,
    .fmsize = {0x085B, 0x1AFC}, .ffree = {0x085B, 0x183C}, .fmemset = {0x085B, 0x211E}, .ret_fmsize = 0x164F, .ret_ffree = 0x1677, .ret_parts = 0x169C, .ret_flags = 0x16B4, .loop_id = 0x1684};

// --- leaving and quitting ---------------------------------------------------------------

inline constexpr LeaveCopy kLeaveProlog{
    .program = "prolog", .seg = 0x0000, .dgroup = 0x11B0, .draw_page_word = 0x12D8,
    .mus_shutdown = {0x0293, 0x00D4}, .kbd_restore = {0x053F, 0x0110}, .tmr_restore = {0x040A, 0x0042}, .voice = {0x026C, 0x006D},
    .saves_state = false, .state_writer = {},
    .fade = {0x045E, 0x00BC}, .write_mode = {}, .fill_page = {0x045E, 0x04F8}, .flip_page = {0x0E50, 0x0B92}, .video_mode = {0x045E, 0x00A8},
    .write_mode_zero = WriteModeZero::kNone,
    .fopen = {}, .fwrite = {}, .fclose = {}, .fcloseall = {0x09B0, 0x1B8E}, .execl = {0x09B0, 0x2800}, .exit = {0x09B0, 0x01DB}, .puts = {},
    .closes_all = true,
    .saves_table = false, .table = {}, .table_stream = {}, .table_name_chain = 0, .table_mode_chain = 0, .table_name_quit = 0, .table_mode_quit = 0,
    .closing_message = 0,
    .choice = ListChoice::kOne, .lists = {{.path = 0x131C, .argv0 = 0x1314, .argv1 = 0x1312, .argv2 = 0x1310, .argv3 = 0x130E, .ret = 0x193A}}, .list_count = 1,
    .chain = {.mus = 0x18C9, .kbd = 0x18CE, .tmr = 0x18D3, .voice = 0x18D8, .fopen = 0, .fwrite = 0, .fclose = 0, .state = 0, .fade = 0x18E1, .write_mode = 0, .fill = 0x18F8, .flip = 0x1900, .fcloseall = 0x1905},
    .quit = {.video = 0x1955, .mus = 0x195D, .kbd = 0x1962, .tmr = 0x1967, .voice = 0x196C, .fopen = 0, .fwrite = 0, .fclose = 0, .state = 0, .puts = 0, .exit = 0x1975}};

inline constexpr LeaveCopy kLeaveSel{
    .program = "sel", .seg = 0x0000, .dgroup = 0x1044, .draw_page_word = 0x0A12,
    .mus_shutdown = {0x01DE, 0x0115}, .kbd_restore = {0x00FB, 0x0112}, .tmr_restore = {0x018A, 0x003C}, .voice = {0x0355, 0x0056},
    .saves_state = true, .state_writer = {0x06C5, 0x11C0},
    .fade = {0x0000, 0x0318}, .write_mode = {}, .fill_page = {0x0000, 0x06E1}, .flip_page = {0x0D07, 0x0B92}, .video_mode = {0x0000, 0x00EE},
    .write_mode_zero = WriteModeZero::kNone,
    .fopen = {0x0919, 0x07A0}, .fwrite = {0x0919, 0x092E}, .fclose = {0x0919, 0x06A6}, .fcloseall = {}, .execl = {0x0919, 0x2A3C}, .exit = {0x0919, 0x01DF}, .puts = {},
    .closes_all = false,
    .saves_table = true, .table = far_at(0x0DF2, 0x24C2), .table_stream = far_via(0x0A10, 0x0006), .table_name_chain = 0x0A05, .table_mode_chain = 0x0A02, .table_name_quit = 0x0A59, .table_mode_quit = 0x0A56,
    .closing_message = 0,
    .choice = ListChoice::kSelector,
    .lists = {{.path = 0x0A22, .argv0 = 0x0A1A, .argv1 = 0x0A18, .argv2 = 0x0A16, .argv3 = 0x0A14, .ret = 0x01ED},
     {.path = 0x0A38, .argv0 = 0x0A30, .argv1 = 0x0A2E, .argv2 = 0x0A2C, .argv3 = 0x0A2A, .ret = 0x0230},
     {.path = 0x0A4E, .argv0 = 0x0A46, .argv1 = 0x0A44, .argv2 = 0x0A42, .argv3 = 0x0A40, .ret = 0x026B}},
    .list_count = 3,
    .chain = {.mus = 0x0113, .kbd = 0x0118, .tmr = 0x011D, .voice = 0x0122, .fopen = 0x0137, .fwrite = 0x016A, .fclose = 0x0180, .state = 0x0188, .fade = 0x0191, .write_mode = 0, .fill = 0x01A8, .flip = 0x01B0, .fcloseall = 0},
    .quit = {.video = 0x0289, .mus = 0x0291, .kbd = 0x0296, .tmr = 0x029B, .voice = 0x02A0, .fopen = 0x02B5, .fwrite = 0x02E8, .fclose = 0x02FE, .state = 0x0306, .puts = 0, .exit = 0x030F}};

inline constexpr LeaveCopy kLeaveEpilog{
    .program = "epilog", .seg = 0x0000, .dgroup = 0x103E, .draw_page_word = 0x17B4,
    .mus_shutdown = {0x01B2, 0x012F}, .kbd_restore = {0x03F9, 0x011C}, .tmr_restore = {0x0337, 0x0046}, .voice = {0x018F, 0x0065},
    .saves_state = false, .state_writer = {},
    .fade = {0x0359, 0x00BF}, .write_mode = {}, .fill_page = {0x0359, 0x0525}, .flip_page = {0x0D06, 0x0B92}, .video_mode = {0x0359, 0x00AB},
    .write_mode_zero = WriteModeZero::kInline,
    .fopen = {}, .fwrite = {}, .fclose = {}, .fcloseall = {}, .execl = {0x085B, 0x28B4}, .exit = {0x085B, 0x01E1}, .puts = {},
    .closes_all = false,
    .saves_table = false, .table = {}, .table_stream = {}, .table_name_chain = 0, .table_mode_chain = 0, .table_name_quit = 0, .table_mode_quit = 0,
    .closing_message = 0,
    .choice = ListChoice::kOne, .lists = {{.path = 0x17C4, .argv0 = 0x17BC, .argv1 = 0x17BA, .argv2 = 0x17B8, .argv3 = 0x17B6, .ret = 0x1744}}, .list_count = 1,
    .chain = {.mus = 0x16CB, .kbd = 0x16D0, .tmr = 0x16D5, .voice = 0x16DA, .fopen = 0, .fwrite = 0, .fclose = 0, .state = 0, .fade = 0x16E3, .write_mode = 0, .fill = 0x1707, .flip = 0x170F, .fcloseall = 0},
    .quit = {.video = 0x175F, .mus = 0x1767, .kbd = 0x176C, .tmr = 0x1771, .voice = 0x1776, .fopen = 0, .fwrite = 0, .fclose = 0, .state = 0, .puts = 0, .exit = 0x177F}};

// The menu's quit: mus_menu_sound_off, text mode, mus_shutdown, kbd_restore,
// tmr_restore, exit(0). The menu's mus_shutdown lies at 00F2:00D2, derived
// with the driver's other entries. The offset of the menu's closing message
// is on record nowhere: the quit prints none. The menu has no chain on
// record, so only the quit's fields are given; every call is labelled with
// the entry offset.
inline constexpr LeaveCopy kLeaveMenu{
    .program = "menu", .seg = 0x0000, .dgroup = 0x0F76, .draw_page_word = 0x0C4E,
    .mus_shutdown = {0x00F2, 0x00D2}, .kbd_restore = {0x02EA, 0x0114}, .tmr_restore = {0x0269, 0x003C}, .voice = {},
    .saves_state = false, .state_writer = {},
    .fade = {}, .write_mode = {}, .fill_page = {}, .flip_page = {}, .video_mode = {0x028B, 0x00A0},
    .write_mode_zero = WriteModeZero::kNone,
    .fopen = {}, .fwrite = {}, .fclose = {}, .fcloseall = {}, .execl = {}, .exit = {0x073F, 0x01DD}, .puts = {0x073F, 0x092C},
    .closes_all = false,
    .saves_table = false, .table = {}, .table_stream = {}, .table_name_chain = 0, .table_mode_chain = 0, .table_name_quit = 0, .table_mode_quit = 0,
    .closing_message = 0,
    .choice = ListChoice::kOne, .lists = {}, .list_count = 0,
    .chain = {},
    .quit = {.video = 0x05AD, .mus = 0x05AD, .kbd = 0x05AD, .tmr = 0x05AD, .voice = 0, .fopen = 0, .fwrite = 0, .fclose = 0, .state = 0, .puts = 0, .exit = 0x05AD},
    .sound_off = {0x0000, 0x0B15}, .ret_sound_off = 0x05AD};

struct StageLeave {
    const char* program;
    uint16_t seg, dgroup, draw_page_word, crt;
    uint16_t chain_entry, quit_entry;
    Callee mus, kbd, tmr, vfx, save, fade, write_mode, fill, flip, video;
    uint16_t fcloseall, execl, puts;
    uint16_t closing_message;
    ExecList abandon, onward;  // without return offsets
    bool inline_mode;          // stage 5
};
constexpr LeaveCopy stage_leave(const StageLeave& s) {
    const uint16_t c = s.chain_entry, q = s.quit_entry;
    ExecList abandon = s.abandon, onward = s.onward;
    abandon.ret = onward.ret = c;
    return LeaveCopy{
        .program = s.program, .seg = s.seg, .dgroup = s.dgroup, .draw_page_word = s.draw_page_word,
        .mus_shutdown = s.mus, .kbd_restore = s.kbd, .tmr_restore = s.tmr, .voice = s.vfx,
        .saves_state = true, .state_writer = s.save,
        .fade = s.fade, .write_mode = s.write_mode, .fill_page = s.fill, .flip_page = s.flip, .video_mode = s.video,
        .write_mode_zero = s.inline_mode ? WriteModeZero::kInline : WriteModeZero::kCall,
        .fopen = {}, .fwrite = {}, .fclose = {}, .fcloseall = {s.crt, s.fcloseall}, .execl = {s.crt, s.execl}, .exit = {s.crt, kStgExit},
        .puts = s.puts ? Callee{s.crt, s.puts} : Callee{},
        .closes_all = true,
        .saves_table = false, .table = {}, .table_stream = {}, .table_name_chain = 0, .table_mode_chain = 0, .table_name_quit = 0, .table_mode_quit = 0,
        .closing_message = s.closing_message,
        .choice = s.inline_mode ? ListChoice::kAbandonedThenOnward : ListChoice::kAbandoned, .lists = {abandon, onward, {}}, .list_count = 2,
        .chain = {.mus = c, .kbd = c, .tmr = c, .voice = c, .fopen = 0, .fwrite = 0, .fclose = 0, .state = c, .fade = c, .write_mode = s.inline_mode ? uint16_t{0} : c, .fill = c, .flip = c, .fcloseall = c},
        .quit = {.video = q, .mus = q, .kbd = q, .tmr = q, .voice = q, .fopen = 0, .fwrite = 0, .fclose = 0, .state = q, .puts = s.puts ? q : uint16_t{0}, .exit = q}};
}

inline constexpr LeaveCopy kLeaveStg1 = stage_leave(
    {.program = "stg1", .seg = 0x0383, .dgroup = 0x19B7, .draw_page_word = 0x0D02, .crt = 0x10B1, .chain_entry = 0x033D, .quit_entry = 0x041F, .mus = {0x0209, 0x010F}, .kbd = {0x0988, 0x0114},
     .tmr = {0x0B19, 0x0044}, .vfx = {0x0B55, 0x006A}, .save = {0x0000, 0x1F5F}, .fade = {0x0383, 0x045F}, .write_mode = {0x0383, 0x0969},
     .fill = {0x0383, 0x08CF}, .flip = {0x14CE, 0x0B92}, .video = {0x0383, 0x0329}, .fcloseall = 0x1DAA, .execl = 0x2D32, .puts = 0, .closing_message = 0,
     .abandon = {.path = 0x0D12, .argv0 = 0x0D0A, .argv1 = 0x0D08, .argv2 = 0x0D06, .argv3 = 0x0D04, .ret = 0}, .onward = {.path = 0x0D28, .argv0 = 0x0D20, .argv1 = 0x0D1E, .argv2 = 0x0D1C, .argv3 = 0x0D1A, .ret = 0}, .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg2 = stage_leave(
    {.program = "stg2", .seg = 0x03BF, .dgroup = 0x1ACB, .draw_page_word = 0x0D48, .crt = 0x11AA, .chain_entry = 0x039C, .quit_entry = 0x047E, .mus = {0x0245, 0x0115}, .kbd = {0x0A7D, 0x0112},
     .tmr = {0x0C12, 0x004A}, .vfx = {0x0C38, 0x0066}, .save = {0x0000, 0x2089}, .fade = {0x03BF, 0x04CE}, .write_mode = {0x03BF, 0x09FE},
     .fill = {0x03BF, 0x0964}, .flip = {0x15D8, 0x0B92}, .video = {0x03BF, 0x0388}, .fcloseall = 0x1EB8, .execl = 0x2E40, .puts = 0x0AC2, .closing_message = 0x0D76,
     .abandon = {.path = 0x0D58, .argv0 = 0x0D50, .argv1 = 0x0D4E, .argv2 = 0x0D4C, .argv3 = 0x0D4A, .ret = 0}, .onward = {.path = 0x0D6E, .argv0 = 0x0D66, .argv1 = 0x0D64, .argv2 = 0x0D62, .argv3 = 0x0D60, .ret = 0}, .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg3 = stage_leave(
    {.program = "stg3", .seg = 0x03AC, .dgroup = 0x19F6, .draw_page_word = 0x0D46, .crt = 0x10EC, .chain_entry = 0x03DC, .quit_entry = 0x04BE, .mus = {0x0232, 0x0111}, .kbd = {0x09BF, 0x010E},
     .tmr = {0x0B54, 0x0046}, .vfx = {0x0B90, 0x006C}, .save = {0x0000, 0x1EB8}, .fade = {0x03AC, 0x04FE}, .write_mode = {0x03AC, 0x0AFD},
     .fill = {0x03AC, 0x0994}, .flip = {0x1509, 0x0B92}, .video = {0x03AC, 0x03C8}, .fcloseall = 0x1DAA, .execl = 0x2D32, .puts = 0, .closing_message = 0,
     .abandon = {.path = 0x0D56, .argv0 = 0x0D4E, .argv1 = 0x0D4C, .argv2 = 0x0D4A, .argv3 = 0x0D48, .ret = 0}, .onward = {.path = 0x0D6C, .argv0 = 0x0D64, .argv1 = 0x0D62, .argv2 = 0x0D60, .argv3 = 0x0D5E, .ret = 0}, .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg4 = stage_leave(
    {.program = "stg4", .seg = 0x037D, .dgroup = 0x19B9, .draw_page_word = 0x0DD0, .crt = 0x10B8, .chain_entry = 0x055F, .quit_entry = 0x0641, .mus = {0x0202, 0x011D}, .kbd = {0x0986, 0x0118},
     .tmr = {0x0B1C, 0x0040}, .vfx = {0x0B58, 0x0066}, .save = {0x0000, 0x1C5E}, .fade = {0x037D, 0x0681}, .write_mode = {0x037D, 0x0C80},
     .fill = {0x037D, 0x0B17}, .flip = {0x14D5, 0x0B92}, .video = {0x037D, 0x054B}, .fcloseall = 0x1DAA, .execl = 0x2D32, .puts = 0, .closing_message = 0,
     .abandon = {.path = 0x0DE0, .argv0 = 0x0DD8, .argv1 = 0x0DD6, .argv2 = 0x0DD4, .argv3 = 0x0DD2, .ret = 0}, .onward = {.path = 0x0DF6, .argv0 = 0x0DEE, .argv1 = 0x0DEC, .argv2 = 0x0DEA, .argv3 = 0x0DE8, .ret = 0}, .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg5 = stage_leave(
    {.program = "stg5", .seg = 0x0360, .dgroup = 0x16E6, .draw_page_word = 0x0C0A, .crt = 0x0F24, .chain_entry = 0x03C7, .quit_entry = 0x04A2, .mus = {0x01E5, 0x011D}, .kbd = {0x08E9, 0x0116},
     .tmr = {0x0A1E, 0x003C}, .vfx = {0x0A5A, 0x0062}, .save = {0x0000, 0x1A8D}, .fade = {0x0360, 0x04E2}, .write_mode = {},
     .fill = {0x0360, 0x09B7}, .flip = {0x1308, 0x0B92}, .video = {0x0360, 0x03B3}, .fcloseall = 0x1D26, .execl = 0x2998, .puts = 0, .closing_message = 0,
     .abandon = {.path = 0x0C1A, .argv0 = 0x0C12, .argv1 = 0x0C10, .argv2 = 0x0C0E, .argv3 = 0x0C0C, .ret = 0}, .onward = {.path = 0x0C30, .argv0 = 0x0C28, .argv1 = 0x0C26, .argv2 = 0x0C24, .argv3 = 0x0C22, .ret = 0}, .inline_mode = true});

// --- the data-file test -------------------------------------------------------------------

inline constexpr DataCheckCopy kCheckSel{
    .program = "sel", .seg = 0x06C5, .entry = 0x1230, .dgroup = 0x1044,
    .fopen = {0x0919, 0x07A0}, .fread = {0x0919, 0x07BC}, .fclose = {0x0919, 0x06A6}, .exit = {0x0919, 0x01DF},
    .stream = far_via(0x0D02, 0x0006), .buffer = far_via(0x0D1C, 0x0002),
    .files = 4,
    .file = {{.name = 0x0D12, .mode = 0x0D0F, .limit = 50000, .ret_open = 0x1252, .ret_read = 0x128B, .ret_close = 0x12A3, .ret_exit_size = 0x12C4, .ret_exit_sum = 0x131C},
     {.name = 0x0D21, .mode = 0x0D1E, .limit = 50000, .ret_open = 0x1334, .ret_read = 0x136D, .ret_close = 0x1385, .ret_exit_size = 0x13A6, .ret_exit_sum = 0x13FE},
     {.name = 0x0D2D, .mode = 0x0D2A, .limit = 50000, .ret_open = 0x1416, .ret_read = 0x144F, .ret_close = 0x1467, .ret_exit_size = 0x1488, .ret_exit_sum = 0x14E0},
     {.name = 0x0D39, .mode = 0x0D36, .limit = 50000, .ret_open = 0x14F8, .ret_read = 0x1531, .ret_close = 0x1549, .ret_exit_size = 0x156A, .ret_exit_sum = 0x15C2}},
    .sum_carried = true, .wide_size = true, .loop_id = code_addr(0x06C5, 0x1230), .values = nullptr};

struct StageCheck {
    const char* program;
    uint16_t entry;
    uint16_t dgroup;
    uint16_t crt;
    FarPlace stream;
    FarPlace buffer;
    uint16_t names[6];
};
constexpr DataCheckCopy stage_check(const StageCheck& a) {
    const uint16_t limits[3] = {30000, 10000, 20000};
    DataCheckCopy k{.program = a.program, .seg = 0x0000, .entry = a.entry, .dgroup = a.dgroup,
                    .fopen = {a.crt, kStgFopen}, .fread = {a.crt, kStgFread}, .fclose = {a.crt, kStgFclose}, .exit = {a.crt, kStgExit},
                    .stream = a.stream, .buffer = a.buffer, .files = 3, .file = {}, .sum_carried = false, .wide_size = false, .loop_id = code_addr(0x0000, a.entry), .values = nullptr};
    for (int i = 0; i < 3; ++i) {
        k.file[i] = DataFile{.name = a.names[2 * i], .mode = a.names[2 * i + 1], .limit = limits[i], .ret_open = a.entry, .ret_read = a.entry, .ret_close = a.entry, .ret_exit_size = a.entry, .ret_exit_sum = a.entry};
    }
    return k;
}
inline constexpr DataCheckCopy kCheckStg2 = stage_check({
    .program = "stg2", .entry = 0x21B9, .dgroup = 0x1ACB, .crt = 0x11AA, .stream = far_via(0x0CA0, 0x0466), .buffer = far_via(0x0CD4, 0x0462),
    .names = {0x0CCA, 0x0CC7, 0x0CD9, 0x0CD6, 0x0CE5, 0x0CE2}});
inline constexpr DataCheckCopy kCheckStg3 = stage_check({
    .program = "stg3", .entry = 0x2084, .dgroup = 0x19F6, .crt = 0x10EC, .stream = far_via(0x0C9A, 0x0466), .buffer = far_via(0x0CD0, 0x0462),
    .names = {0x0CC7, 0x0CC4, 0x0CD5, 0x0CD2, 0x0CE1, 0x0CDE}});

// --- the select program's top level -----------------------------------------------------------

inline constexpr SelTop kSelTop{
    .seg = 0x06C5, .dgroup = 0x1044, .far_para = 0x0DF2,
    .exit = {0x0919, 0x01DF}, .load_state = {0x06C5, 0x1150}, .sbd_midi_init = {0x0481, 0x0000}, .mpu_init = {0x033E, 0x0008}, .vfx_init = {0x0355, 0x0002},
    .fmemset = {0x0919, 0x22A6}, .init = {0x0000, 0x0000}, .run_select = {0x06C5, 0x098D}, .info_screen = {0x06C5, 0x0C3C}, .route_c = {0x06C5, 0x105D},
    .main_ret = 0x0008, .route_c_ret = 0x0120, .main_loop_id = code_addr(0x06C5, 0x0008),
    .part_flags = 0x10DA, .flags_set = 11,
    .choice = 0x0154, .record = far_via(0x0BCC, 0x1088), .last_scan = far_via(0x0C8C, 0x1087), .input_word = far_via(0x0CAA, 0x10AE), .pace_flag = far_via(0x0C94, 0x10CA),
    .wait_vretrace = {0x0000, 0x07B0}, .fill_page = {0x0000, 0x06E1}, .blit_sprite = {0x0D07, 0x003B}, .flip_page = {0x0D07, 0x0B92}, .draw_ascii = {0x0382, 0x09E9},
    .fade = {0x0000, 0x0318}, .select_loop = {0x06C5, 0x012B}, .quit_to_dos = {0x0000, 0x0277}, .chain_next = {0x0000, 0x0102},
    .menu_ret = 0x098D, .menu_loop_id = code_addr(0x06C5, 0x098D),
    .title_frame = 0x107C, .cursor_frame = 0x102F, .quit_prompt = 0x0C98,
    .blit_image_transparent = {0x0D07, 0x0E0F}, .check_data_files = {0x06C5, 0x1230},
    .picture_table = 0x0FE2, .banner_x = {110, 136, 143, 143, 131},
    .route_c_rets = {.fade_out = 0x1088, .wait = 0x1090, .fill = 0x1099, .first = 0x10B1, .second = 0x10DE, .banner = 0x111B, .flip = 0x1123, .fade_in = 0x112C, .check = 0x1134, .chain = 0x1147}};

}  // namespace pc
