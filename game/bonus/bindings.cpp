// Each stage program's copy of the bonus module: its data places, its
// data-group words and its callees, and one binding of every routine to
// the program's record.
//
// The loops of the five routines have no poll sites of their own on
// record; they poll with their routine's entry address. bonus_read_input
// and bonus_select_item push their entry offset as the return offset of
// every far call they make.
#include "core/routine.h"
#include "core/programs/addresses.h"
#include "core/programs/runtime.h"
#include "game/blit/module_segs.h"
#include "game/bonus/bonus.h"

using bonus::BonusCopy;

const BonusCopy kBonusStg1{
    "stg1",
    0x0C7C,
    0x0000,
    0x05ED,
    0x085B,
    0x0CEA,
    0x0E99,
    0x15B9,
    blit_seg::stg1,
    0x019E,
    0x019F,
    0x01A0,
    0x01AA,
    0x0042,
    0x3C90,
    0x240C,
    0x3C9A,
    0x284E,
    0x3C09,
    0x3C08,
    0x2654,
    0x268E,
    0x25F2,
    0x28A0,
    0x3C4D,
    0x0E58,
    0x0ED4,
    0x0EEA,
    0x0EF8,
    0x0EFA,
    0x0EFC,
    0x0EFE,
    0x0F00,
    0x0F02,
    0x0EEE,
    0x0EF0,
    0x0EF2,
    0x0EF6,
    0x0ED4,
    0x0EF4,
    0x0F00,
    0x0F04,
    0x0F06,
    {addr::stg1::crt_seg, addr::stg1::crt::time.off, addr::stg1::crt::srand.off, addr::stg1::crt::rand.off,
     addr::stg1::crt::fmemset.off, addr::stg1::crt::inp.off, addr::stg1::crt::outp.off},
    addr::stg1::pal_fade_blocking,
    addr::stg1::gfx_fill_page,
    addr::stg1::gfx_wait_vretrace,
    addr::stg1::pal_read_record,
    addr::stg1::prg_chain_next,
    addr::stg1::mus_start_song,
    addr::stg1::tmr_wait_ticks,
    addr::stg1::seq_sfx_note};

const BonusCopy kBonusStg2{
    "stg2",
    0x0D5E,
    0x000C,
    0x05F9,
    0x0867,
    0x0CF6,
    0x0EA5,
    0x16C3,
    blit_seg::stg2,
    0x01B0,
    0x01B1,
    0x01B2,
    0x01BC,
    0x0042,
    0x3D2C,
    0x2444,
    0x3D36,
    0x28EA,
    0x3CA5,
    0x3CA4,
    0x26DA,
    0x2714,
    0x2674,
    0x293C,
    0x3CE9,
    0x0E90,
    0x0F2A,
    0x0F40,
    0x0F4E,
    0x0F50,
    0x0F52,
    0x0F54,
    0x0F56,
    0x0F58,
    0x0F44,
    0x0F46,
    0x0F48,
    0x0F4C,
    0x0F2A,
    0x0F4A,
    0x0F56,
    0x0F5A,
    0x0F5C,
    {addr::stg2::crt_seg, addr::stg2::crt::time.off, addr::stg2::crt::srand.off, addr::stg2::crt::rand.off,
     addr::stg2::crt::fmemset.off, addr::stg2::crt::inp.off, addr::stg2::crt::outp.off},
    addr::stg2::pal_fade_blocking,
    addr::stg2::gfx_fill_page,
    addr::stg2::gfx_wait_vretrace,
    addr::stg2::pal_read_record,
    addr::stg2::prg_chain_next,
    addr::stg2::mus_start_song,
    addr::stg2::tmr_wait_ticks,
    addr::stg2::seq_sfx_note};

const BonusCopy kBonusStg3{
    "stg3",
    0x0CB7,
    0x0002,
    0x05EF,
    0x085D,
    0x0CEC,
    0x0E9B,
    0x15F4,
    blit_seg::stg3,
    0x01B0,
    0x01B1,
    0x01B2,
    0x01BC,
    0x0042,
    0x3CBE,
    0x2444,
    0x3CC8,
    0x287C,
    0x3C37,
    0x3C36,
    0x266C,
    0x26A6,
    0x2606,
    0x28CE,
    0x3C7B,
    0x0E90,
    0x0F12,
    0x0F28,
    0x0F36,
    0x0F38,
    0x0F3A,
    0x0F3C,
    0x0F3E,
    0x0F40,
    0x0F2C,
    0x0F2E,
    0x0F30,
    0x0F34,
    0x0F12,
    0x0F32,
    0x0F3E,
    0x0F42,
    0x0F44,
    {addr::stg3::crt_seg, addr::stg3::crt::time.off, addr::stg3::crt::srand.off, addr::stg3::crt::rand.off,
     addr::stg3::crt::fmemset.off, addr::stg3::crt::inp.off, addr::stg3::crt::outp.off},
    addr::stg3::pal_fade_blocking,
    addr::stg3::gfx_fill_page,
    addr::stg3::gfx_wait_vretrace,
    addr::stg3::pal_read_record,
    addr::stg3::prg_chain_next,
    addr::stg3::mus_start_song,
    addr::stg3::tmr_wait_ticks,
    addr::stg3::seq_sfx_note};

const BonusCopy kBonusStg4{
    "stg4",
    0x0C7E,
    0x000C,
    0x05F9,
    0x0867,
    0x0CF6,
    0x0EA5,
    0x15C0,
    blit_seg::stg4,
    0x019E,
    0x019F,
    0x01A0,
    0x01AA,
    0x0042,
    0x3C3A,
    0x2444,
    0x3C44,
    0x27F8,
    0x3BB3,
    0x3BB2,
    0x25E8,
    0x2622,
    0x2582,
    0x284A,
    0x3BF7,
    0x0E90,
    0x0F96,
    0x0FAC,
    0x0FBA,
    0x0FBC,
    0x0FBE,
    0x0FC0,
    0x0FC2,
    0x0FC4,
    0x0FB0,
    0x0FB2,
    0x0FB4,
    0x0FB8,
    0x0F96,
    0x0FB6,
    0x0FC2,
    0x0FC6,
    0x0FC8,
    {addr::stg4::crt_seg, addr::stg4::crt::time.off, addr::stg4::crt::srand.off, addr::stg4::crt::rand.off,
     addr::stg4::crt::fmemset.off, addr::stg4::crt::inp.off, addr::stg4::crt::outp.off},
    addr::stg4::pal_fade_blocking,
    addr::stg4::gfx_fill_page,
    addr::stg4::gfx_wait_vretrace,
    addr::stg4::pal_read_record,
    addr::stg4::prg_chain_next,
    addr::stg4::mus_start_song,
    addr::stg4::tmr_wait_ticks,
    addr::stg4::seq_sfx_note};

QX_ROUTINE(stg1, 0C7C, 0000) { bonus::bonus_run(r, kBonusStg1); }
QX_ROUTINE(stg1, 0C7C, 05ED) { bonus::bonus_select_item(r, kBonusStg1); }
QX_ROUTINE(stg1, 0C7C, 085B) { bonus::bonus_read_input(r, kBonusStg1); }
QX_ROUTINE(stg1, 0C7C, 0CEA) { bonus::bonus_message_loop(r, kBonusStg1); }
QX_ROUTINE(stg1, 0C7C, 0E99) { bonus::bonus_chance_roll(r, kBonusStg1); }

QX_ROUTINE(stg2, 0D5E, 000C) { bonus::bonus_run(r, kBonusStg2); }
QX_ROUTINE(stg2, 0D5E, 05F9) { bonus::bonus_select_item(r, kBonusStg2); }
QX_ROUTINE(stg2, 0D5E, 0867) { bonus::bonus_read_input(r, kBonusStg2); }
QX_ROUTINE(stg2, 0D5E, 0CF6) { bonus::bonus_message_loop(r, kBonusStg2); }
QX_ROUTINE(stg2, 0D5E, 0EA5) { bonus::bonus_chance_roll(r, kBonusStg2); }

QX_ROUTINE(stg3, 0CB7, 0002) { bonus::bonus_run(r, kBonusStg3); }
QX_ROUTINE(stg3, 0CB7, 05EF) { bonus::bonus_select_item(r, kBonusStg3); }
QX_ROUTINE(stg3, 0CB7, 085D) { bonus::bonus_read_input(r, kBonusStg3); }
QX_ROUTINE(stg3, 0CB7, 0CEC) { bonus::bonus_message_loop(r, kBonusStg3); }
QX_ROUTINE(stg3, 0CB7, 0E9B) { bonus::bonus_chance_roll(r, kBonusStg3); }

QX_ROUTINE(stg4, 0C7E, 000C) { bonus::bonus_run(r, kBonusStg4); }
QX_ROUTINE(stg4, 0C7E, 05F9) { bonus::bonus_select_item(r, kBonusStg4); }
QX_ROUTINE(stg4, 0C7E, 0867) { bonus::bonus_read_input(r, kBonusStg4); }
QX_ROUTINE(stg4, 0C7E, 0CF6) { bonus::bonus_message_loop(r, kBonusStg4); }
QX_ROUTINE(stg4, 0C7E, 0EA5) { bonus::bonus_chance_roll(r, kBonusStg4); }
