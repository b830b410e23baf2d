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

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/program_control/program_control.h"
#include "game/stage_loop/stage_world.h"

namespace pc {

// --- the state record file ----------------------------------------------------------

using addr::past;

// Where the open's return lies from the routine's entry: a save first sets
// the record up; the read or write and the close follow the open alike in
// every copy.
inline constexpr uint16_t kStateOpenLoad = 0x1E, kStateOpenSave = 0xDE;

// What a copy holds apart from its program's names: its mode string (the
// file name follows its three bytes) and the places it reads or writes.
struct StateAt {
    uint16_t mode;
    FarPlace record;
    FarPlace stream;
    bool carries;
    FarPlace player;
};
template <class P>
constexpr StateFileCopy state_file(FarAddr routine, FarAddr transfer, uint16_t open_at, const StateAt& a) {
    const uint16_t open = past(routine.off, open_at);
    return StateFileCopy{.seg = routine.seg,
                         .dgroup = P::dgroup,
                         .open = P::crt::fopen,
                         .transfer = transfer,
                         .close = P::crt::fclose,
                         .ret_open = open,
                         .ret_transfer = past(open, 0x33),
                         .ret_close = past(open, 0x49),
                         .name = static_cast<uint16_t>(a.mode + 3),
                         .mode = a.mode,
                         .record = a.record,
                         .stream = a.stream,
                         .carries = a.carries,
                         .player = a.player};
}

inline constexpr StateFileCopy kLoadProlog =
    state_file<addr::Prolog>(addr::Prolog::prg_load_state, addr::Prolog::crt::fread, kStateOpenLoad,
                             {.mode = 0x132C,
                              .record = far_at(addr::prolog::far_data, 0x1312),
                              .stream = far_via(0x1338, 0x0004),
                              .carries = false,
                              .player = {}});
inline constexpr StateFileCopy kLoadSel =
    state_file<addr::Sel>(addr::Sel::prg_load_state, addr::Sel::crt::fread, kStateOpenLoad,
                          {.mode = 0x0CF6,
                           .record = far_at(addr::sel::far_data, 0x1088),
                           .stream = far_via(0x0D02, 0x0006),
                           .carries = false,
                           .player = {}});
inline constexpr StateFileCopy kWriteSel =
    state_file<addr::Sel>(addr::Sel::prg_write_state, addr::Sel::crt::fwrite, kStateOpenLoad,
                          {.mode = 0x0D04,
                           .record = far_at(addr::sel::far_data, 0x1088),
                           .stream = far_via(0x0D02, 0x0006),
                           .carries = false,
                           .player = {}});
inline constexpr StateFileCopy kLoadEpilog =
    state_file<addr::Epilog>(addr::Epilog::prg_load_state, addr::Epilog::crt::fread, kStateOpenLoad,
                             {.mode = 0x17CE,
                              .record = far_at(addr::epilog::far_data, 0x108A),
                              .stream = far_via(0x17DA, 0x0004),
                              .carries = false,
                              .player = {}});

// A stage's state record places, which its load and its save share, and
// their mode strings.
struct StageState {
    uint16_t load_mode, save_mode;
    FarPlace record;
    FarPlace stream;
    bool load_carries;  // the save always carries
    FarPlace player;
};
template <class P>
constexpr StateFileCopy stage_load(const StageState& a) {
    return state_file<P>(
        P::prg_load_state, P::crt::fread, kStateOpenLoad,
        {.mode = a.load_mode, .record = a.record, .stream = a.stream, .carries = a.load_carries, .player = a.player});
}
template <class P>
constexpr StateFileCopy stage_save(const StageState& a) {
    return state_file<P>(
        P::prg_save_state, P::crt::fwrite, kStateOpenSave,
        {.mode = a.save_mode, .record = a.record, .stream = a.stream, .carries = true, .player = a.player});
}

inline constexpr StageState kStateStg1{.load_mode = 0x0C8C,
                                       .save_mode = 0x0C9C,
                                       .record = far_via(0x0C9A, StageWorld<addr::Stg1>::state_record),
                                       .stream = far_via(0x0C80, 0x042E),
                                       .load_carries = false,
                                       .player = far_via(0x0C98, StageWorld<addr::Stg1>::player)};
inline constexpr StageState kStateStg2{.load_mode = 0x0CAC,
                                       .save_mode = 0x0CBC,
                                       .record = far_via(0x0CB8, StageWorld<addr::Stg2>::state_record),
                                       .stream = far_via(0x0CA0, 0x0466),
                                       .load_carries = true,
                                       .player = far_via(0x0CBA, StageWorld<addr::Stg2>::player)};
inline constexpr StageState kStateStg3{.load_mode = 0x0CA6,
                                       .save_mode = 0x0CB6,
                                       .record = far_via(0x0CB2, StageWorld<addr::Stg3>::state_record),
                                       .stream = far_via(0x0C9A, 0x0466),
                                       .load_carries = true,
                                       .player = far_via(0x0CB4, StageWorld<addr::Stg3>::player)};
inline constexpr StageState kStateStg4{.load_mode = 0x0D30,
                                       .save_mode = 0x0D40,
                                       .record = far_via(0x0D3C, StageWorld<addr::Stg4>::state_record),
                                       .stream = far_via(0x0D24, 0x0466),
                                       .load_carries = true,
                                       .player = far_via(0x0D3E, StageWorld<addr::Stg4>::player)};
inline constexpr StageState kStateStg5{.load_mode = 0x0B6A,
                                       .save_mode = 0x0B7C,
                                       .record = far_via(0x0B78, StageWorld<addr::Stg5>::state_record),
                                       .stream = far_via(0x0B76, 0x043E),
                                       .load_carries = true,
                                       .player = far_via(0x0B7A, StageWorld<addr::Stg5>::player)};

inline constexpr StateFileCopy kLoadStg1 = stage_load<addr::Stg1>(kStateStg1);
inline constexpr StateFileCopy kSaveStg1 = stage_save<addr::Stg1>(kStateStg1);
inline constexpr StateFileCopy kLoadStg2 = stage_load<addr::Stg2>(kStateStg2);
inline constexpr StateFileCopy kSaveStg2 = stage_save<addr::Stg2>(kStateStg2);
inline constexpr StateFileCopy kLoadStg3 = stage_load<addr::Stg3>(kStateStg3);
inline constexpr StateFileCopy kSaveStg3 = stage_save<addr::Stg3>(kStateStg3);
inline constexpr StateFileCopy kLoadStg4 = stage_load<addr::Stg4>(kStateStg4);
inline constexpr StateFileCopy kSaveStg4 = stage_save<addr::Stg4>(kStateStg4);
inline constexpr StateFileCopy kLoadStg5 = stage_load<addr::Stg5>(kStateStg5);
inline constexpr StateFileCopy kSaveStg5 = stage_save<addr::Stg5>(kStateStg5);

// --- start-up -----------------------------------------------------------------------

constexpr InitCall call(FarAddr c, uint16_t ret) { return InitCall{.step = InitStep::kCall, .callee = c, .ret = ret}; }

// The menu's start-up: res_init (its return offset on record), tmr_install,
// kbd_install and mus_select_device, the others labelled with the entry
// offset. The panel-file read that follows them has neither an address nor
// arguments on record and is not made.
inline constexpr InitCopy kInitMenu{
    .program = "menu",
    .seg = addr::menu::prg_init.seg,
    .calls = {call(addr::menu::res_init, 0x0606), call(addr::menu::tmr_install, 0x05F8),
              call(addr::menu::kbd_install, 0x05F8), call(addr::menu::mus_select_device, 0x05F8)},
    .song_bytes = 0,
    .song_buffer = {},
    .exit = {},
    .palette_record = 0,
    .palette = {}};
inline constexpr InitCopy kInitProlog{
    .program = "prolog",
    .seg = addr::prolog::prg_init.seg,
    .calls = {call(addr::prolog::res_init, 0x198C),
              {.step = InitStep::kSongBuffer, .callee = addr::prolog::crt::fmalloc, .ret = 0x1995},
              call(addr::prolog::tmr_install, 0x19AA),
              call(addr::prolog::kbd_install, 0x19AF),
              call(addr::prolog::mus_select_device, 0x19B4)},
    .song_bytes = 40000,
    .song_buffer = far_via(0x1324, 0x0A7A),
    .exit = addr::prolog::crt::exit,
    .palette_record = 0,
    .palette = {}};
inline constexpr InitCopy kInitSel{
    .program = "sel",
    .seg = addr::sel::prg_init.seg,
    .calls = {call(addr::sel::res_init, 0x000E),
              call(addr::sel::bank_load_graphics, 0x0013),
              call(addr::sel::tmr_install, 0x0018),
              call(addr::sel::kbd_install, 0x001D),
              call(addr::sel::mus_select_device, 0x0022),
              {.step = InitStep::kPaletteRead, .callee = addr::sel::pal_read_record, .ret = 0x002B},
              {.step = InitStep::kPaletteLoad, .callee = addr::sel::pal_load_dac_range, .ret = 0x0049}},
    .song_bytes = 0,
    .song_buffer = {},
    .exit = {},
    .palette_record = 10,
    .palette = far_via(0x0A00, 0x0FCA)};
inline constexpr InitCopy kInitEpilog{
    .program = "epilog",
    .seg = addr::epilog::prg_init.seg,
    .calls = {call(addr::epilog::res_init, 0x1796),
              {.step = InitStep::kSongBuffer, .callee = addr::epilog::crt::fmalloc, .ret = 0x179F},
              call(addr::epilog::tmr_install, 0x17B4),
              call(addr::epilog::kbd_install, 0x17B9),
              call(addr::epilog::mus_select_device, 0x17BE)},
    .song_bytes = 43000,
    .song_buffer = far_via(0x17CC, 0x0A44),
    .exit = addr::epilog::crt::exit,
    .palette_record = 0,
    .palette = {}};

// A stage's start-up: res_init, the second routine (none in stage 1),
// frm_setup_links, bank_load_graphics, tmr_install, kbd_install,
// mus_select_device; every call labelled with the entry offset.
template <class P>
constexpr InitCopy stage_init(const char* program, const FarAddr* second) {
    const uint16_t e = P::prg_init.off;
    InitCopy k{.program = program,
               .seg = P::prg_init.seg,
               .calls = {},
               .song_bytes = 0,
               .song_buffer = {},
               .exit = {},
               .palette_record = 0,
               .palette = {}};
    k.calls.items[k.calls.count++] = call(P::res_init, e);
    if (second) k.calls.items[k.calls.count++] = call(*second, e);
    k.calls.items[k.calls.count++] = call(P::frm_setup_links, e);
    k.calls.items[k.calls.count++] = InitCall{.step = InitStep::kBankLoad, .callee = P::bank_load_graphics, .ret = e};
    k.calls.items[k.calls.count++] = call(P::tmr_install, e);
    k.calls.items[k.calls.count++] = call(P::kbd_install, e);
    k.calls.items[k.calls.count++] = call(P::mus_select_device, e);
    return k;
}
inline constexpr InitCopy kInitStg1 = stage_init<addr::Stg1>("stg1", nullptr);
inline constexpr InitCopy kInitStg2 = stage_init<addr::Stg2>("stg2", &addr::Stg2::prg_check_data_files);
inline constexpr InitCopy kInitStg3 = stage_init<addr::Stg3>("stg3", &addr::Stg3::prg_check_data_files);
inline constexpr InitCopy kInitStg4 = stage_init<addr::Stg4>("stg4", &addr::Stg4::frm_empty_stub);
inline constexpr InitCopy kInitStg5 = stage_init<addr::Stg5>("stg5", &addr::Stg5::frm_empty_stub);

inline constexpr FreeBuffersCopy kFreeProlog{.seg = addr::prolog::prg_free_buffers.seg,
                                             .entries = 75,
                                             .data_para = addr::prolog::far_data,
                                             .table = 0x0FD8,
                                             .flags = 0x0008,
                                             .parts = 0x1360,
                                             .tests_size = false,
                                             .fmsize = {},
                                             .ffree = addr::prolog::crt::ffree,
                                             .fmemset = addr::prolog::crt::fmemset,
                                             .ret_fmsize = 0,
                                             .ret_ffree = 0x1877,
                                             .ret_parts = 0x189A,
                                             .ret_flags = 0x18B2,
                                             .loop_id = 0x1882};
inline constexpr FreeBuffersCopy kFreeEpilog{.seg = addr::epilog::prg_free_buffers.seg,
                                             .entries = 21,
                                             .data_para = addr::epilog::far_data,
                                             .table = 0x0FA2,
                                             .flags = 0x0008,
                                             .parts = 0x10DE,
                                             .tests_size = true,
                                             .fmsize = addr::epilog::crt::fmsize,
                                             .ffree = addr::epilog::crt::ffree,
                                             .fmemset = addr::epilog::crt::fmemset,
                                             .ret_fmsize = 0x164F,
                                             .ret_ffree = 0x1677,
                                             .ret_parts = 0x169C,
                                             .ret_flags = 0x16B4,
                                             .loop_id = 0x1684};

// --- leaving and quitting ---------------------------------------------------------------

// An execl argument list as every program lays it out in its data: the four
// argument strings stand just before the path, the last first (argv[3],
// argv[2] and argv[1] two bytes each, then argv[0]).
struct ListAt {
    uint16_t path;
    uint16_t ret;  // return offset of its execl call
};
constexpr ExecList exec_list(const ListAt& l) {
    const auto before = [&l](int bytes) { return static_cast<uint16_t>(l.path - bytes); };
    return ExecList{.path = l.path,
                    .argv0 = before(8),
                    .argv1 = before(10),
                    .argv2 = before(12),
                    .argv3 = before(14),
                    .ret = l.ret};
}

inline constexpr LeaveCopy kLeaveProlog{.program = "prolog",
                                        .seg = addr::prolog::prg_chain_next.seg,
                                        .dgroup = addr::prolog::dgroup,
                                        .draw_page_word = 0x12D8,
                                        .mus_shutdown = addr::prolog::mus_shutdown,
                                        .kbd_restore = addr::prolog::kbd_restore,
                                        .tmr_restore = addr::prolog::tmr_restore,
                                        .voice = addr::prolog::vfx_speaker_off_and_shutdown,
                                        .saves_state = false,
                                        .state_writer = {},
                                        .fade = addr::prolog::pal_fade_blocking,
                                        .write_mode = {},
                                        .fill_page = addr::prolog::gfx_fill_page,
                                        .flip_page = addr::prolog::blit_flip_page,
                                        .video_mode = addr::prolog::gfx_set_video_mode,
                                        .write_mode_zero = WriteModeZero::kNone,
                                        .fopen = {},
                                        .fwrite = {},
                                        .fclose = {},
                                        .fcloseall = addr::prolog::crt::fcloseall,
                                        .execl = addr::prolog::crt::execl,
                                        .exit = addr::prolog::crt::exit,
                                        .puts = {},
                                        .closes_all = true,
                                        .saves_table = false,
                                        .table = {},
                                        .table_stream = {},
                                        .table_name_chain = 0,
                                        .table_mode_chain = 0,
                                        .table_name_quit = 0,
                                        .table_mode_quit = 0,
                                        .closing_message = 0,
                                        .choice = ListChoice::kOne,
                                        .lists = {exec_list({.path = 0x131C, .ret = 0x193A})},
                                        .chain = {.mus = 0x18C9,
                                                  .kbd = 0x18CE,
                                                  .tmr = 0x18D3,
                                                  .voice = 0x18D8,
                                                  .fopen = 0,
                                                  .fwrite = 0,
                                                  .fclose = 0,
                                                  .state = 0,
                                                  .fade = 0x18E1,
                                                  .write_mode = 0,
                                                  .fill = 0x18F8,
                                                  .flip = 0x1900,
                                                  .fcloseall = 0x1905},
                                        .quit = {.video = 0x1955,
                                                 .mus = 0x195D,
                                                 .kbd = 0x1962,
                                                 .tmr = 0x1967,
                                                 .voice = 0x196C,
                                                 .fopen = 0,
                                                 .fwrite = 0,
                                                 .fclose = 0,
                                                 .state = 0,
                                                 .puts = 0,
                                                 .exit = 0x1975}};

inline constexpr LeaveCopy kLeaveSel{
    .program = "sel",
    .seg = addr::sel::prg_chain_next.seg,
    .dgroup = addr::sel::dgroup,
    .draw_page_word = 0x0A12,
    .mus_shutdown = addr::sel::mus_shutdown,
    .kbd_restore = addr::sel::kbd_restore,
    .tmr_restore = addr::sel::tmr_restore,
    .voice = addr::sel::vfx_shutdown,
    .saves_state = true,
    .state_writer = addr::sel::prg_write_state,
    .fade = addr::sel::pal_fade_blocking,
    .write_mode = {},
    .fill_page = addr::sel::gfx_fill_page,
    .flip_page = addr::sel::blit_flip_page,
    .video_mode = addr::sel::gfx_set_video_mode,
    .write_mode_zero = WriteModeZero::kNone,
    .fopen = addr::sel::crt::fopen,
    .fwrite = addr::sel::crt::fwrite,
    .fclose = addr::sel::crt::fclose,
    .fcloseall = {},
    .execl = addr::sel::crt::execl,
    .exit = addr::sel::crt::exit,
    .puts = {},
    .closes_all = false,
    .saves_table = true,
    .table = far_at(addr::sel::far_data, 0x24C2),
    .table_stream = far_via(0x0A10, 0x0006),
    .table_name_chain = 0x0A05,
    .table_mode_chain = 0x0A02,
    .table_name_quit = 0x0A59,
    .table_mode_quit = 0x0A56,
    .closing_message = 0,
    .choice = ListChoice::kSelector,
    .lists = {exec_list({.path = 0x0A22, .ret = 0x01ED}), exec_list({.path = 0x0A38, .ret = 0x0230}),
              exec_list({.path = 0x0A4E, .ret = 0x026B})},
    .chain = {.mus = 0x0113,
              .kbd = 0x0118,
              .tmr = 0x011D,
              .voice = 0x0122,
              .fopen = 0x0137,
              .fwrite = 0x016A,
              .fclose = 0x0180,
              .state = 0x0188,
              .fade = 0x0191,
              .write_mode = 0,
              .fill = 0x01A8,
              .flip = 0x01B0,
              .fcloseall = 0},
    .quit = {.video = 0x0289,
             .mus = 0x0291,
             .kbd = 0x0296,
             .tmr = 0x029B,
             .voice = 0x02A0,
             .fopen = 0x02B5,
             .fwrite = 0x02E8,
             .fclose = 0x02FE,
             .state = 0x0306,
             .puts = 0,
             .exit = 0x030F}};

inline constexpr LeaveCopy kLeaveEpilog{.program = "epilog",
                                        .seg = addr::epilog::prg_chain_next.seg,
                                        .dgroup = addr::epilog::dgroup,
                                        .draw_page_word = 0x17B4,
                                        .mus_shutdown = addr::epilog::mus_shutdown,
                                        .kbd_restore = addr::epilog::kbd_restore,
                                        .tmr_restore = addr::epilog::tmr_restore,
                                        .voice = addr::epilog::vfx_speaker_off_and_shutdown,
                                        .saves_state = false,
                                        .state_writer = {},
                                        .fade = addr::epilog::pal_fade_blocking,
                                        .write_mode = {},
                                        .fill_page = addr::epilog::gfx_fill_page,
                                        .flip_page = addr::epilog::blit_flip_page,
                                        .video_mode = addr::epilog::gfx_set_video_mode,
                                        .write_mode_zero = WriteModeZero::kInline,
                                        .fopen = {},
                                        .fwrite = {},
                                        .fclose = {},
                                        .fcloseall = {},
                                        .execl = addr::epilog::crt::execl,
                                        .exit = addr::epilog::crt::exit,
                                        .puts = {},
                                        .closes_all = false,
                                        .saves_table = false,
                                        .table = {},
                                        .table_stream = {},
                                        .table_name_chain = 0,
                                        .table_mode_chain = 0,
                                        .table_name_quit = 0,
                                        .table_mode_quit = 0,
                                        .closing_message = 0,
                                        .choice = ListChoice::kOne,
                                        .lists = {exec_list({.path = 0x17C4, .ret = 0x1744})},
                                        .chain = {.mus = 0x16CB,
                                                  .kbd = 0x16D0,
                                                  .tmr = 0x16D5,
                                                  .voice = 0x16DA,
                                                  .fopen = 0,
                                                  .fwrite = 0,
                                                  .fclose = 0,
                                                  .state = 0,
                                                  .fade = 0x16E3,
                                                  .write_mode = 0,
                                                  .fill = 0x1707,
                                                  .flip = 0x170F,
                                                  .fcloseall = 0},
                                        .quit = {.video = 0x175F,
                                                 .mus = 0x1767,
                                                 .kbd = 0x176C,
                                                 .tmr = 0x1771,
                                                 .voice = 0x1776,
                                                 .fopen = 0,
                                                 .fwrite = 0,
                                                 .fclose = 0,
                                                 .state = 0,
                                                 .puts = 0,
                                                 .exit = 0x177F}};

// The menu's quit: mus_menu_sound_off, text mode, mus_shutdown, kbd_restore,
// tmr_restore, exit(0). The menu's mus_shutdown lies at 00F2:00D2, derived
// with the driver's other entries. The offset of the menu's closing message
// is on record nowhere: the quit prints none. The menu has no chain on
// record, so only the quit's fields are given; every call is labelled with
// the entry offset.
inline constexpr LeaveCopy kLeaveMenu{.program = "menu",
                                      .seg = addr::menu::prg_quit_to_dos.seg,
                                      .dgroup = addr::menu::dgroup,
                                      .draw_page_word = 0x0C4E,
                                      .mus_shutdown = addr::menu::mus_shutdown,
                                      .kbd_restore = addr::menu::kbd_restore,
                                      .tmr_restore = addr::menu::tmr_restore,
                                      .voice = {},
                                      .saves_state = false,
                                      .state_writer = {},
                                      .fade = {},
                                      .write_mode = {},
                                      .fill_page = {},
                                      .flip_page = {},
                                      .video_mode = addr::menu::gfx_set_video_mode,
                                      .write_mode_zero = WriteModeZero::kNone,
                                      .fopen = {},
                                      .fwrite = {},
                                      .fclose = {},
                                      .fcloseall = {},
                                      .execl = {},
                                      .exit = addr::menu::crt::exit,
                                      .puts = addr::menu::crt::puts,
                                      .closes_all = false,
                                      .saves_table = false,
                                      .table = {},
                                      .table_stream = {},
                                      .table_name_chain = 0,
                                      .table_mode_chain = 0,
                                      .table_name_quit = 0,
                                      .table_mode_quit = 0,
                                      .closing_message = 0,
                                      .choice = ListChoice::kOne,
                                      .lists = {},
                                      .chain = {},
                                      .quit = {.video = 0x05AD,
                                               .mus = 0x05AD,
                                               .kbd = 0x05AD,
                                               .tmr = 0x05AD,
                                               .voice = 0,
                                               .fopen = 0,
                                               .fwrite = 0,
                                               .fclose = 0,
                                               .state = 0,
                                               .puts = 0,
                                               .exit = 0x05AD},
                                      .sound_off = addr::menu::mus_menu_sound_off,
                                      .ret_sound_off = 0x05AD};

// What a stage's leave holds apart from its program's names: where its data
// lies, the write-mode call (stage 5 sets the mode inline) and the message
// and puts of stage 2's quit. A stage's leave data is one run: the draw
// page word, then the abandon list with its path 10h bytes on and the
// onward list with its path 26h bytes on.
struct StageLeave {
    const char* program;
    uint16_t draw_page_word;
    FarAddr write_mode;
    FarAddr puts;
    uint16_t closing_message;
    bool inline_mode;  // stage 5
};
template <class P>
constexpr LeaveCopy stage_leave(const StageLeave& s) {
    const uint16_t c = P::prg_chain_next.off, q = P::prg_quit_to_dos.off;
    const bool puts = s.puts.off != 0;
    const auto list = [&s](uint16_t path_at) {
        return exec_list({.path = static_cast<uint16_t>(s.draw_page_word + path_at), .ret = c});
    };
    return LeaveCopy{.program = s.program,
                     .seg = P::prg_chain_next.seg,
                     .dgroup = P::dgroup,
                     .draw_page_word = s.draw_page_word,
                     .mus_shutdown = P::mus_shutdown,
                     .kbd_restore = P::kbd_restore,
                     .tmr_restore = P::tmr_restore,
                     .voice = P::vfx_shutdown,
                     .saves_state = true,
                     .state_writer = P::prg_save_state,
                     .fade = P::pal_fade_blocking,
                     .write_mode = s.write_mode,
                     .fill_page = P::gfx_fill_page,
                     .flip_page = P::blit_flip_page,
                     .video_mode = P::gfx_set_video_mode,
                     .write_mode_zero = s.inline_mode ? WriteModeZero::kInline : WriteModeZero::kCall,
                     .fopen = {},
                     .fwrite = {},
                     .fclose = {},
                     .fcloseall = P::crt::fcloseall,
                     .execl = P::crt::execl,
                     .exit = P::crt::exit,
                     .puts = s.puts,
                     .closes_all = true,
                     .saves_table = false,
                     .table = {},
                     .table_stream = {},
                     .table_name_chain = 0,
                     .table_mode_chain = 0,
                     .table_name_quit = 0,
                     .table_mode_quit = 0,
                     .closing_message = s.closing_message,
                     .choice = s.inline_mode ? ListChoice::kAbandonedThenOnward : ListChoice::kAbandoned,
                     .lists = {list(0x10), list(0x26), {}},
                     .chain = {.mus = c,
                               .kbd = c,
                               .tmr = c,
                               .voice = c,
                               .fopen = 0,
                               .fwrite = 0,
                               .fclose = 0,
                               .state = c,
                               .fade = c,
                               .write_mode = s.inline_mode ? uint16_t{0} : c,
                               .fill = c,
                               .flip = c,
                               .fcloseall = c},
                     .quit = {.video = q,
                              .mus = q,
                              .kbd = q,
                              .tmr = q,
                              .voice = q,
                              .fopen = 0,
                              .fwrite = 0,
                              .fclose = 0,
                              .state = q,
                              .puts = puts ? q : uint16_t{0},
                              .exit = q}};
}

inline constexpr LeaveCopy kLeaveStg1 = stage_leave<addr::Stg1>({.program = "stg1",
                                                                 .draw_page_word = 0x0D02,
                                                                 .write_mode = addr::Stg1::gfx_set_write_mode,
                                                                 .puts = {},
                                                                 .closing_message = 0,
                                                                 .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg2 = stage_leave<addr::Stg2>({.program = "stg2",
                                                                 .draw_page_word = 0x0D48,
                                                                 .write_mode = addr::Stg2::gfx_set_write_mode,
                                                                 .puts = addr::Stg2::crt::puts,
                                                                 .closing_message = 0x0D76,
                                                                 .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg3 = stage_leave<addr::Stg3>({.program = "stg3",
                                                                 .draw_page_word = 0x0D46,
                                                                 .write_mode = addr::Stg3::gfx_set_write_mode,
                                                                 .puts = {},
                                                                 .closing_message = 0,
                                                                 .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg4 = stage_leave<addr::Stg4>({.program = "stg4",
                                                                 .draw_page_word = 0x0DD0,
                                                                 .write_mode = addr::Stg4::gfx_set_write_mode,
                                                                 .puts = {},
                                                                 .closing_message = 0,
                                                                 .inline_mode = false});
inline constexpr LeaveCopy kLeaveStg5 = stage_leave<addr::Stg5>({.program = "stg5",
                                                                 .draw_page_word = 0x0C0A,
                                                                 .write_mode = {},
                                                                 .puts = {},
                                                                 .closing_message = 0,
                                                                 .inline_mode = true});

// --- the data-file test -------------------------------------------------------------------

// The select program's test reads each of its four files with a block of
// code of its own, the blocks 0E2h bytes apart: a file's returns lie at the
// same distances in its block. A file name follows the three bytes of its
// mode string.
struct SelFileAt {
    int block;
    uint16_t mode;
};
constexpr DataFile sel_file(const SelFileAt& f) {
    const uint16_t block = past(addr::sel::prg_check_data_files.off, static_cast<uint16_t>(0xE2 * f.block));
    return DataFile{.name = static_cast<uint16_t>(f.mode + 3),
                    .mode = f.mode,
                    .limit = 50000,
                    .ret_open = past(block, 0x22),
                    .ret_read = past(block, 0x5B),
                    .ret_close = past(block, 0x73),
                    .ret_exit_size = past(block, 0x94),
                    .ret_exit_sum = past(block, 0xEC)};
}
inline constexpr DataCheckCopy kCheckSel{
    .program = "sel",
    .seg = addr::sel::prg_check_data_files.seg,
    .entry = addr::sel::prg_check_data_files.off,
    .dgroup = addr::sel::dgroup,
    .fopen = addr::sel::crt::fopen,
    .fread = addr::sel::crt::fread,
    .fclose = addr::sel::crt::fclose,
    .exit = addr::sel::crt::exit,
    .stream = far_via(0x0D02, 0x0006),
    .buffer = far_via(0x0D1C, 0x0002),
    .files = 4,
    .file = {sel_file({.block = 0, .mode = 0x0D0F}), sel_file({.block = 1, .mode = 0x0D1E}),
             sel_file({.block = 2, .mode = 0x0D2A}), sel_file({.block = 3, .mode = 0x0D36})},
    .sum_carried = true,
    .wide_size = true,
    .loop_id = code_addr(addr::sel::prg_check_data_files),
    .values = nullptr};

// A stage's data-file test: the stream and buffer it reads through and the
// names and modes of its three files.
struct StageCheck {
    const char* program;
    FarPlace stream;
    FarPlace buffer;
    uint16_t modes[3];  // each file's name follows the three bytes of its mode string
};
template <class P>
constexpr DataCheckCopy stage_check(const StageCheck& a) {
    const uint16_t limits[3] = {30000, 10000, 20000};
    const uint16_t e = P::prg_check_data_files.off;
    DataCheckCopy k{.program = a.program,
                    .seg = P::prg_check_data_files.seg,
                    .entry = e,
                    .dgroup = P::dgroup,
                    .fopen = P::crt::fopen,
                    .fread = P::crt::fread,
                    .fclose = P::crt::fclose,
                    .exit = P::crt::exit,
                    .stream = a.stream,
                    .buffer = a.buffer,
                    .files = 3,
                    .file = {},
                    .sum_carried = false,
                    .wide_size = false,
                    .loop_id = code_addr(P::prg_check_data_files.seg, e),
                    .values = nullptr};
    for (int i = 0; i < 3; ++i) {
        k.file[i] = DataFile{.name = static_cast<uint16_t>(a.modes[i] + 3),
                             .mode = a.modes[i],
                             .limit = limits[i],
                             .ret_open = e,
                             .ret_read = e,
                             .ret_close = e,
                             .ret_exit_size = e,
                             .ret_exit_sum = e};
    }
    return k;
}
inline constexpr DataCheckCopy kCheckStg2 = stage_check<addr::Stg2>({.program = "stg2",
                                                                     .stream = far_via(0x0CA0, 0x0466),
                                                                     .buffer = far_via(0x0CD4, 0x0462),
                                                                     .modes = {0x0CC7, 0x0CD6, 0x0CE2}});
inline constexpr DataCheckCopy kCheckStg3 = stage_check<addr::Stg3>({.program = "stg3",
                                                                     .stream = far_via(0x0C9A, 0x0466),
                                                                     .buffer = far_via(0x0CD0, 0x0462),
                                                                     .modes = {0x0CC4, 0x0CD2, 0x0CDE}});

// --- the select program's top level -----------------------------------------------------------

inline constexpr SelTop kSelTop{.seg = addr::sel::main.seg,
                                .dgroup = addr::sel::dgroup,
                                .far_para = addr::sel::far_data,
                                .exit = addr::sel::crt::exit,
                                .load_state = addr::sel::prg_load_state,
                                .sbd_midi_init = addr::sel::sbd_midi_init,
                                .mpu_init = addr::sel::mpu_init,
                                .vfx_init = addr::sel::vfx_init,
                                .fmemset = addr::sel::crt::fmemset,
                                .init = addr::sel::prg_init,
                                .run_select = addr::sel::sel_run_select,
                                .info_screen = addr::sel::sel_info_screen,
                                .route_c = addr::sel::sel_route_c,
                                .main_ret = 0x0008,
                                .route_c_ret = 0x0120,
                                .main_loop_id = code_addr(addr::sel::main),
                                .part_flags = 0x10DA,
                                .flags_set = 11,
                                .choice = 0x0154,
                                .record = far_via(0x0BCC, 0x1088),
                                .last_scan = far_via(0x0C8C, 0x1087),
                                .input_word = far_via(0x0CAA, 0x10AE),
                                .pace_flag = far_via(0x0C94, 0x10CA),
                                .wait_vretrace = addr::sel::gfx_wait_vretrace,
                                .fill_page = addr::sel::gfx_fill_page,
                                .blit_sprite = addr::sel::blit_sprite,
                                .flip_page = addr::sel::blit_flip_page,
                                .draw_ascii = addr::sel::txt_draw_ascii,
                                .fade = addr::sel::pal_fade_blocking,
                                .select_loop = addr::sel::sel_select_loop,
                                .quit_to_dos = addr::sel::prg_quit_to_dos,
                                .chain_next = addr::sel::prg_chain_next,
                                .menu_ret = 0x098D,
                                .menu_loop_id = code_addr(addr::sel::sel_run_select),
                                .title_frame = 0x107C,
                                .cursor_frame = 0x102F,
                                .quit_prompt = 0x0C98,
                                .blit_image_transparent = addr::sel::blit_image_transparent,
                                .check_data_files = addr::sel::prg_check_data_files,
                                .picture_table = 0x0FE2,
                                .banner_x = {110, 136, 143, 143, 131},
                                .route_c_rets = {.fade_out = 0x1088,
                                                 .wait = 0x1090,
                                                 .fill = 0x1099,
                                                 .first = 0x10B1,
                                                 .second = 0x10DE,
                                                 .banner = 0x111B,
                                                 .flip = 0x1123,
                                                 .fade_in = 0x112C,
                                                 .check = 0x1134,
                                                 .chain = 0x1147}};

}  // namespace pc
