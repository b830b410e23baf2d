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
    0x0000, 0x11B0, {0x09B0, 0x079C}, {0x09B0, 0x07B8}, {0x09B0, 0x06A2}, 0x2676, 0x26A9, 0x26BF,
    0x132F, 0x132C, far_at(0x0F3B, 0x1312), far_via(0x1338, 0x0004), false, {}};
inline constexpr StateFileCopy kLoadSel{
    0x06C5, 0x1044, {0x0919, 0x07A0}, {0x0919, 0x07BC}, {0x0919, 0x06A6}, 0x116E, 0x11A1, 0x11B7,
    0x0CF9, 0x0CF6, far_at(0x0DF2, 0x1088), far_via(0x0D02, 0x0006), false, {}};
inline constexpr StateFileCopy kWriteSel{
    0x06C5, 0x1044, {0x0919, 0x07A0}, {0x0919, 0x092E}, {0x0919, 0x06A6}, 0x11DE, 0x1211, 0x1227,
    0x0D07, 0x0D04, far_at(0x0DF2, 0x1088), far_via(0x0D02, 0x0006), false, {}};
inline constexpr StateFileCopy kLoadEpilog{
    0x0000, 0x103E, {0x085B, 0x07A2}, {0x085B, 0x07BE}, {0x085B, 0x06A8}, 0x17E2, 0x1815, 0x182B,
    0x17D1, 0x17CE, far_at(0x0DF1, 0x108A), far_via(0x17DA, 0x0004), false, {}};

// A stage's load (transfer = fread) or save (transfer = fwrite).
constexpr StateFileCopy stage_state(uint16_t dgroup, uint16_t crt, uint16_t transfer, uint16_t r_open,
                                    uint16_t r_transfer, uint16_t r_close, uint16_t name, uint16_t mode,
                                    FarPlace record, FarPlace stream, bool carries, FarPlace player) {
    return StateFileCopy{0x0000, dgroup, {crt, kStgFopen}, {crt, transfer}, {crt, kStgFclose},
                         r_open, r_transfer, r_close, name, mode, record, stream, carries, player};
}

inline constexpr StateFileCopy kLoadStg1 = stage_state(
    0x19B7, 0x10B1, kStgFread, 0x1F0D, 0x1F40, 0x1F56, 0x0C8F, 0x0C8C, far_via(0x0C9A, 0x2654),
    far_via(0x0C80, 0x042E), false, far_via(0x0C98, 0x284E));
inline constexpr StateFileCopy kSaveStg1 = stage_state(
    0x19B7, 0x10B1, kStgFwrite, 0x203D, 0x2070, 0x2086, 0x0C9F, 0x0C9C, far_via(0x0C9A, 0x2654),
    far_via(0x0C80, 0x042E), true, far_via(0x0C98, 0x284E));
inline constexpr StateFileCopy kLoadStg2 = stage_state(
    0x1ACB, 0x11AA, kStgFread, 0x1F77, 0x1FAA, 0x1FC0, 0x0CAF, 0x0CAC, far_via(0x0CB8, 0x26DA),
    far_via(0x0CA0, 0x0466), true, far_via(0x0CBA, 0x28EA));
inline constexpr StateFileCopy kSaveStg2 = stage_state(
    0x1ACB, 0x11AA, kStgFwrite, 0x2167, 0x219A, 0x21B0, 0x0CBF, 0x0CBC, far_via(0x0CB8, 0x26DA),
    far_via(0x0CA0, 0x0466), true, far_via(0x0CBA, 0x28EA));
inline constexpr StateFileCopy kLoadStg3 = stage_state(
    0x19F6, 0x10EC, kStgFread, 0x1DA6, 0x1DD9, 0x1DEF, 0x0CA9, 0x0CA6, far_via(0x0CB2, 0x266C),
    far_via(0x0C9A, 0x0466), true, far_via(0x0CB4, 0x287C));
inline constexpr StateFileCopy kSaveStg3 = stage_state(
    0x19F6, 0x10EC, kStgFwrite, 0x1F96, 0x1FC9, 0x1FDF, 0x0CB9, 0x0CB6, far_via(0x0CB2, 0x266C),
    far_via(0x0C9A, 0x0466), true, far_via(0x0CB4, 0x287C));
inline constexpr StateFileCopy kLoadStg4 = stage_state(
    0x19B9, 0x10B8, kStgFread, 0x1B4C, 0x1B7F, 0x1B95, 0x0D33, 0x0D30, far_via(0x0D3C, 0x25E8),
    far_via(0x0D24, 0x0466), true, far_via(0x0D3E, 0x27F8));
inline constexpr StateFileCopy kSaveStg4 = stage_state(
    0x19B9, 0x10B8, kStgFwrite, 0x1D3C, 0x1D6F, 0x1D85, 0x0D43, 0x0D40, far_via(0x0D3C, 0x25E8),
    far_via(0x0D24, 0x0466), true, far_via(0x0D3E, 0x27F8));
inline constexpr StateFileCopy kLoadStg5 = stage_state(
    0x16E6, 0x0F24, kStgFread, 0x197B, 0x19AE, 0x19C4, 0x0B6D, 0x0B6A, far_via(0x0B78, 0x15A6),
    far_via(0x0B76, 0x043E), true, far_via(0x0B7A, 0x17A2));
inline constexpr StateFileCopy kSaveStg5 = stage_state(
    0x16E6, 0x0F24, kStgFwrite, 0x1B6B, 0x1B9E, 0x1BB4, 0x0B7F, 0x0B7C, far_via(0x0B78, 0x15A6),
    far_via(0x0B76, 0x043E), true, far_via(0x0B7A, 0x17A2));

// --- start-up -----------------------------------------------------------------------

constexpr InitCall call(Callee c, uint16_t ret) { return InitCall{InitStep::kCall, c, ret}; }

// The menu's start-up: res_init (its return offset on record), tmr_install,
// kbd_install and mus_select_device, the others labelled with the entry
// offset. The panel-file read that follows them has neither an address nor
// arguments on record and is not made.
inline constexpr InitCopy kInitMenu{
    "menu", 0x0000,
    {call({0x0593, 0x0008}, 0x0606), call({0x0269, 0x0000}, 0x05F8), call({0x02EA, 0x000A}, 0x05F8),
     call({0x00F2, 0x1471}, 0x05F8)},
    4, 0, {}, {}, 0, {}};
inline constexpr InitCopy kInitProlog{
    "prolog", 0x0000,
    {call({0x05A3, 0x000A}, 0x198C), {InitStep::kSongBuffer, {0x09B0, 0x1722}, 0x1995},
     call({0x040A, 0x0006}, 0x19AA), call({0x053F, 0x0006}, 0x19AF), call({0x0293, 0x1478}, 0x19B4)},
    5, 40000, far_via(0x1324, 0x0A7A), {0x09B0, 0x01DB}, 0, {}};
inline constexpr InitCopy kInitSel{
    "sel", 0x0000,
    {call({0x0382, 0x0004}, 0x000E), call({0x0382, 0x0463}, 0x0013), call({0x018A, 0x0000}, 0x0018),
     call({0x00FB, 0x0008}, 0x001D), call({0x01DE, 0x14DE}, 0x0022),
     {InitStep::kPaletteRead, {0x0000, 0x087D}, 0x002B}, {InitStep::kPaletteLoad, {0x0000, 0x0052}, 0x0049}},
    7, 0, {}, {}, 10, far_via(0x0A00, 0x0FCA)};
inline constexpr InitCopy kInitEpilog{
    "epilog", 0x0000,
    {call({0x06A8, 0x0008}, 0x1796), {InitStep::kSongBuffer, {0x085B, 0x1836}, 0x179F},
     call({0x0337, 0x000A}, 0x17B4), call({0x03F9, 0x0002}, 0x17B9), call({0x01B2, 0x154C}, 0x17BE)},
    5, 43000, far_via(0x17CC, 0x0A44), {0x085B, 0x01E1}, 0, {}};

// A stage's start-up: res_init, the second routine (none in stage 1),
// frm_setup_links, bank_load_graphics, tmr_install, kbd_install,
// mus_select_device; every call labelled with the entry offset.
constexpr InitCopy stage_init(const char* program, uint16_t seg, uint16_t entry, Callee res, bool has_second,
                              Callee second, Callee bank, Callee tmr, Callee kbd, Callee mus) {
    InitCopy k{program, seg, {}, 0, 0, {}, {}, 0, {}};
    k.calls[k.count++] = call(res, entry);
    if (has_second) k.calls[k.count++] = call(second, entry);
    k.calls[k.count++] = call({0x0000, 0x0000}, entry);
    k.calls[k.count++] = InitCall{InitStep::kBankLoad, bank, entry};
    k.calls[k.count++] = call(tmr, entry);
    k.calls[k.count++] = call(kbd, entry);
    k.calls[k.count++] = call(mus, entry);
    return k;
}
inline constexpr InitCopy kInitStg1 = stage_init("stg1", 0x0383, 0x0008, {0x0B78, 0x000A}, false, {},
                                                 {0x0B78, 0x02D7}, {0x0B19, 0x0008}, {0x0988, 0x000A},
                                                 {0x0209, 0x1572});
inline constexpr InitCopy kInitStg2 = stage_init("stg2", 0x03BF, 0x000E, {0x0C5B, 0x0006}, true,
                                                 {0x0000, 0x21B9}, {0x0C5B, 0x02D3}, {0x0C12, 0x000E},
                                                 {0x0A7D, 0x0008}, {0x0245, 0x1578});
inline constexpr InitCopy kInitStg3 = stage_init("stg3", 0x03AC, 0x000A, {0x0BB3, 0x000C}, true,
                                                 {0x0000, 0x2084}, {0x0BB3, 0x02D9}, {0x0B54, 0x000A},
                                                 {0x09BF, 0x0004}, {0x0232, 0x1574});
inline constexpr InitCopy kInitStg4 = stage_init("stg4", 0x037D, 0x0006, {0x0B7B, 0x0006}, true,
                                                 {0x0000, 0x1D8E}, {0x0B7B, 0x02D3}, {0x0B1C, 0x0004},
                                                 {0x0986, 0x000E}, {0x0202, 0x1580});
inline constexpr InitCopy kInitStg5 = stage_init("stg5", 0x0360, 0x0006, {0x0A7D, 0x0002}, true,
                                                 {0x0000, 0x1BBD}, {0x0A7D, 0x02CF}, {0x0A1E, 0x0000},
                                                 {0x08E9, 0x000C}, {0x01E5, 0x1580});

inline constexpr FreeBuffersCopy kFreeProlog{
    0x0000, 75, 0x0F3B, 0x0FD8, 0x0008, 0x1360, false,
    {}, {0x09B0, 0x1728}, {0x09B0, 0x2022}, 0, 0x1877, 0x189A, 0x18B2, 0x1882};
inline constexpr FreeBuffersCopy kFreeEpilog{
    0x0000, 21, 0x0DF1, 0x0FA2, 0x0008, 0x10DE, true,
    {0x085B, 0x1AFC}, {0x085B, 0x183C}, {0x085B, 0x211E}, 0x164F, 0x1677, 0x169C, 0x16B4, 0x1684};

// --- leaving and quitting ---------------------------------------------------------------

inline constexpr LeaveCopy kLeaveProlog{
    "prolog", 0x0000, 0x11B0, 0x12D8,
    {0x0293, 0x00D4}, {0x053F, 0x0110}, {0x040A, 0x0042}, {0x026C, 0x006D},
    false, {},
    {0x045E, 0x00BC}, {}, {0x045E, 0x04F8}, {0x0E50, 0x0B92}, {0x045E, 0x00A8},
    WriteModeZero::kNone,
    {}, {}, {}, {0x09B0, 0x1B8E}, {0x09B0, 0x2800}, {0x09B0, 0x01DB}, {},
    true,
    false, {}, {}, 0, 0, 0, 0,
    0,
    ListChoice::kOne, {{0x131C, 0x1314, 0x1312, 0x1310, 0x130E, 0x193A}}, 1,
    {0x18C9, 0x18CE, 0x18D3, 0x18D8, 0, 0, 0, 0, 0x18E1, 0, 0x18F8, 0x1900, 0x1905},
    {0x1955, 0x195D, 0x1962, 0x1967, 0x196C, 0, 0, 0, 0, 0, 0x1975}};

inline constexpr LeaveCopy kLeaveSel{
    "sel", 0x0000, 0x1044, 0x0A12,
    {0x01DE, 0x0115}, {0x00FB, 0x0112}, {0x018A, 0x003C}, {0x0355, 0x0056},
    true, {0x06C5, 0x11C0},
    {0x0000, 0x0318}, {}, {0x0000, 0x06E1}, {0x0D07, 0x0B92}, {0x0000, 0x00EE},
    WriteModeZero::kNone,
    {0x0919, 0x07A0}, {0x0919, 0x092E}, {0x0919, 0x06A6}, {}, {0x0919, 0x2A3C}, {0x0919, 0x01DF}, {},
    false,
    true, far_at(0x0DF2, 0x24C2), far_via(0x0A10, 0x0006), 0x0A05, 0x0A02, 0x0A59, 0x0A56,
    0,
    ListChoice::kSelector,
    {{0x0A22, 0x0A1A, 0x0A18, 0x0A16, 0x0A14, 0x01ED},
     {0x0A38, 0x0A30, 0x0A2E, 0x0A2C, 0x0A2A, 0x0230},
     {0x0A4E, 0x0A46, 0x0A44, 0x0A42, 0x0A40, 0x026B}},
    3,
    {0x0113, 0x0118, 0x011D, 0x0122, 0x0137, 0x016A, 0x0180, 0x0188, 0x0191, 0, 0x01A8, 0x01B0, 0},
    {0x0289, 0x0291, 0x0296, 0x029B, 0x02A0, 0x02B5, 0x02E8, 0x02FE, 0x0306, 0, 0x030F}};

inline constexpr LeaveCopy kLeaveEpilog{
    "epilog", 0x0000, 0x103E, 0x17B4,
    {0x01B2, 0x012F}, {0x03F9, 0x011C}, {0x0337, 0x0046}, {0x018F, 0x0065},
    false, {},
    {0x0359, 0x00BF}, {}, {0x0359, 0x0525}, {0x0D06, 0x0B92}, {0x0359, 0x00AB},
    WriteModeZero::kInline,
    {}, {}, {}, {}, {0x085B, 0x28B4}, {0x085B, 0x01E1}, {},
    false,
    false, {}, {}, 0, 0, 0, 0,
    0,
    ListChoice::kOne, {{0x17C4, 0x17BC, 0x17BA, 0x17B8, 0x17B6, 0x1744}}, 1,
    {0x16CB, 0x16D0, 0x16D5, 0x16DA, 0, 0, 0, 0, 0x16E3, 0, 0x1707, 0x170F, 0},
    {0x175F, 0x1767, 0x176C, 0x1771, 0x1776, 0, 0, 0, 0, 0, 0x177F}};

// The menu's quit: mus_menu_sound_off, text mode, mus_shutdown, kbd_restore,
// tmr_restore, exit(0). The menu's mus_shutdown lies at 00F2:00D2, derived
// with the driver's other entries. The offset of the menu's closing message
// is on record nowhere: the quit prints none. The menu has no chain on
// record, so only the quit's fields are given; every call is labelled with
// the entry offset.
inline constexpr LeaveCopy kLeaveMenu{
    "menu", 0x0000, 0x0F76, 0x0C4E,
    {0x00F2, 0x00D2}, {0x02EA, 0x0114}, {0x0269, 0x003C}, {},
    false, {},
    {}, {}, {}, {}, {0x028B, 0x00A0},
    WriteModeZero::kNone,
    {}, {}, {}, {}, {}, {0x073F, 0x01DD}, {0x073F, 0x092C},
    false,
    false, {}, {}, 0, 0, 0, 0,
    0,
    ListChoice::kOne, {}, 0,
    {},
    {0x05AD, 0x05AD, 0x05AD, 0x05AD, 0, 0, 0, 0, 0, 0, 0x05AD},
    {0x0000, 0x0B15}, 0x05AD};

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
        s.program, s.seg, s.dgroup, s.draw_page_word,
        s.mus, s.kbd, s.tmr, s.vfx,
        true, s.save,
        s.fade, s.write_mode, s.fill, s.flip, s.video,
        s.inline_mode ? WriteModeZero::kInline : WriteModeZero::kCall,
        {}, {}, {}, {s.crt, s.fcloseall}, {s.crt, s.execl}, {s.crt, kStgExit},
        s.puts ? Callee{s.crt, s.puts} : Callee{},
        true,
        false, {}, {}, 0, 0, 0, 0,
        s.closing_message,
        s.inline_mode ? ListChoice::kAbandonedThenOnward : ListChoice::kAbandoned, {abandon, onward, {}}, 2,
        {c, c, c, c, 0, 0, 0, c, c, s.inline_mode ? uint16_t{0} : c, c, c, c},
        {q, q, q, q, q, 0, 0, 0, q, s.puts ? q : uint16_t{0}, q}};
}

inline constexpr LeaveCopy kLeaveStg1 = stage_leave(
    {"stg1", 0x0383, 0x19B7, 0x0D02, 0x10B1, 0x033D, 0x041F, {0x0209, 0x010F}, {0x0988, 0x0114},
     {0x0B19, 0x0044}, {0x0B55, 0x006A}, {0x0000, 0x1F5F}, {0x0383, 0x045F}, {0x0383, 0x0969},
     {0x0383, 0x08CF}, {0x14CE, 0x0B92}, {0x0383, 0x0329}, 0x1DAA, 0x2D32, 0, 0,
     {0x0D12, 0x0D0A, 0x0D08, 0x0D06, 0x0D04, 0}, {0x0D28, 0x0D20, 0x0D1E, 0x0D1C, 0x0D1A, 0}, false});
inline constexpr LeaveCopy kLeaveStg2 = stage_leave(
    {"stg2", 0x03BF, 0x1ACB, 0x0D48, 0x11AA, 0x039C, 0x047E, {0x0245, 0x0115}, {0x0A7D, 0x0112},
     {0x0C12, 0x004A}, {0x0C38, 0x0066}, {0x0000, 0x2089}, {0x03BF, 0x04CE}, {0x03BF, 0x09FE},
     {0x03BF, 0x0964}, {0x15D8, 0x0B92}, {0x03BF, 0x0388}, 0x1EB8, 0x2E40, 0x0AC2, 0x0D76,
     {0x0D58, 0x0D50, 0x0D4E, 0x0D4C, 0x0D4A, 0}, {0x0D6E, 0x0D66, 0x0D64, 0x0D62, 0x0D60, 0}, false});
inline constexpr LeaveCopy kLeaveStg3 = stage_leave(
    {"stg3", 0x03AC, 0x19F6, 0x0D46, 0x10EC, 0x03DC, 0x04BE, {0x0232, 0x0111}, {0x09BF, 0x010E},
     {0x0B54, 0x0046}, {0x0B90, 0x006C}, {0x0000, 0x1EB8}, {0x03AC, 0x04FE}, {0x03AC, 0x0AFD},
     {0x03AC, 0x0994}, {0x1509, 0x0B92}, {0x03AC, 0x03C8}, 0x1DAA, 0x2D32, 0, 0,
     {0x0D56, 0x0D4E, 0x0D4C, 0x0D4A, 0x0D48, 0}, {0x0D6C, 0x0D64, 0x0D62, 0x0D60, 0x0D5E, 0}, false});
inline constexpr LeaveCopy kLeaveStg4 = stage_leave(
    {"stg4", 0x037D, 0x19B9, 0x0DD0, 0x10B8, 0x055F, 0x0641, {0x0202, 0x011D}, {0x0986, 0x0118},
     {0x0B1C, 0x0040}, {0x0B58, 0x0066}, {0x0000, 0x1C5E}, {0x037D, 0x0681}, {0x037D, 0x0C80},
     {0x037D, 0x0B17}, {0x14D5, 0x0B92}, {0x037D, 0x054B}, 0x1DAA, 0x2D32, 0, 0,
     {0x0DE0, 0x0DD8, 0x0DD6, 0x0DD4, 0x0DD2, 0}, {0x0DF6, 0x0DEE, 0x0DEC, 0x0DEA, 0x0DE8, 0}, false});
inline constexpr LeaveCopy kLeaveStg5 = stage_leave(
    {"stg5", 0x0360, 0x16E6, 0x0C0A, 0x0F24, 0x03C7, 0x04A2, {0x01E5, 0x011D}, {0x08E9, 0x0116},
     {0x0A1E, 0x003C}, {0x0A5A, 0x0062}, {0x0000, 0x1A8D}, {0x0360, 0x04E2}, {},
     {0x0360, 0x09B7}, {0x1308, 0x0B92}, {0x0360, 0x03B3}, 0x1D26, 0x2998, 0, 0,
     {0x0C1A, 0x0C12, 0x0C10, 0x0C0E, 0x0C0C, 0}, {0x0C30, 0x0C28, 0x0C26, 0x0C24, 0x0C22, 0}, true});

// --- the data-file test -------------------------------------------------------------------

inline constexpr DataCheckCopy kCheckSel{
    "sel", 0x06C5, 0x1230, 0x1044,
    {0x0919, 0x07A0}, {0x0919, 0x07BC}, {0x0919, 0x06A6}, {0x0919, 0x01DF},
    far_via(0x0D02, 0x0006), far_via(0x0D1C, 0x0002),
    4,
    {{0x0D12, 0x0D0F, 50000, 0x1252, 0x128B, 0x12A3, 0x12C4, 0x131C},
     {0x0D21, 0x0D1E, 50000, 0x1334, 0x136D, 0x1385, 0x13A6, 0x13FE},
     {0x0D2D, 0x0D2A, 50000, 0x1416, 0x144F, 0x1467, 0x1488, 0x14E0},
     {0x0D39, 0x0D36, 50000, 0x14F8, 0x1531, 0x1549, 0x156A, 0x15C2}},
    true, true, code_addr(0x06C5, 0x1230), nullptr};

constexpr DataCheckCopy stage_check(const char* program, uint16_t entry, uint16_t dgroup, uint16_t crt,
                                    FarPlace stream, FarPlace buffer, const uint16_t (&names)[6]) {
    const uint16_t limits[3] = {30000, 10000, 20000};
    DataCheckCopy k{program, 0x0000, entry, dgroup,
                    {crt, kStgFopen}, {crt, kStgFread}, {crt, kStgFclose}, {crt, kStgExit},
                    stream, buffer, 3, {}, false, false, code_addr(0x0000, entry), nullptr};
    for (int i = 0; i < 3; ++i) {
        k.file[i] = DataFile{names[2 * i], names[2 * i + 1], limits[i], entry, entry, entry, entry, entry};
    }
    return k;
}
inline constexpr DataCheckCopy kCheckStg2 = stage_check(
    "stg2", 0x21B9, 0x1ACB, 0x11AA, far_via(0x0CA0, 0x0466), far_via(0x0CD4, 0x0462),
    {0x0CCA, 0x0CC7, 0x0CD9, 0x0CD6, 0x0CE5, 0x0CE2});
inline constexpr DataCheckCopy kCheckStg3 = stage_check(
    "stg3", 0x2084, 0x19F6, 0x10EC, far_via(0x0C9A, 0x0466), far_via(0x0CD0, 0x0462),
    {0x0CC7, 0x0CC4, 0x0CD5, 0x0CD2, 0x0CE1, 0x0CDE});

// --- the select program's top level -----------------------------------------------------------

inline constexpr SelTop kSelTop{
    0x06C5, 0x1044, 0x0DF2,
    {0x0919, 0x01DF}, {0x06C5, 0x1150}, {0x0481, 0x0000}, {0x033E, 0x0008}, {0x0355, 0x0002},
    {0x0919, 0x22A6}, {0x0000, 0x0000}, {0x06C5, 0x098D}, {0x06C5, 0x0C3C}, {0x06C5, 0x105D},
    0x0008, 0x0120, code_addr(0x06C5, 0x0008),
    0x10DA, 11,
    0x0154, far_via(0x0BCC, 0x1088), far_via(0x0C8C, 0x1087), far_via(0x0CAA, 0x10AE), far_via(0x0C94, 0x10CA),
    {0x0000, 0x07B0}, {0x0000, 0x06E1}, {0x0D07, 0x003B}, {0x0D07, 0x0B92}, {0x0382, 0x09E9},
    {0x0000, 0x0318}, {0x06C5, 0x012B}, {0x0000, 0x0277}, {0x0000, 0x0102},
    0x098D, code_addr(0x06C5, 0x098D),
    0x107C, 0x102F, 0x0C98,
    {0x0D07, 0x0E0F}, {0x06C5, 0x1230},
    0x0FE2, {110, 136, 143, 143, 131},
    {0x1088, 0x1090, 0x1099, 0x10B1, 0x10DE, 0x111B, 0x1123, 0x112C, 0x1134, 0x1147}};

}  // namespace pc
