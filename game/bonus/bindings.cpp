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
#include "game/stage_loop/stage_world.h"

using bonus::BonusCopy;

const BonusCopy kBonusStg1{
    .program = "stg1",
    .seg = addr::stg1::bonus_run.seg,
    .run_off = addr::stg1::bonus_run.off,
    .select_off = addr::stg1::bonus_select_item.off,
    .read_off = addr::stg1::bonus_read_input.off,
    .message_off = addr::stg1::bonus_message_loop.off,
    .roll_off = addr::stg1::bonus_chance_roll.off,
    .world = addr::stg1::world,
    .blit = blit_seg::stg1,
    .opponent_hand = 0x019E,
    .player_hand = 0x019F,
    .prize_left = 0x01A0,
    .prize_code = 0x01AA,
    .win_odds = 0x0042,
    .owned = 0x3C90,
    .border_anim = 0x240C,
    .frames = 0x3C9A,
    .block = 0x284E,
    .phase = StageWorld<addr::Stg1>::phase,
    .song = 0x3C08,
    .record = 0x2654,
    .input = 0x268E,
    .last_scan = 0x25F2,
    .pad_dirs = 0x28A0,
    .pad_buttons = 0x3C4D,
    .playing = 0x0E58,
    .run_words = 0x0ED4,
    .rd_passes = 0x0EEA,
    .rd_border = 0x0EF8,
    .rd_record = 0x0EFA,
    .rd_dirs = 0x0EFC,
    .rd_buttons = 0x0EFE,
    .rd_input = 0x0F00,
    .rd_scan = 0x0F02,
    .sel_input = 0x0EEE,
    .sel_pacing = 0x0EF0,
    .sel_scan = 0x0EF2,
    .sel_owned = 0x0EF6,
    .sel_page = 0x0ED4,
    .sel_tint = 0x0EF4,
    .msg_input = 0x0F00,
    .msg_pacing = 0x0F04,
    .roll_odds = 0x0F06,
    .crt = {addr::stg1::crt_seg, addr::stg1::crt::time.off, addr::stg1::crt::srand.off, addr::stg1::crt::rand.off,
            addr::stg1::crt::fmemset.off, addr::stg1::crt::inp.off, addr::stg1::crt::outp.off},
    .pal_fade = addr::stg1::pal_fade_blocking,
    .gfx_fill = addr::stg1::gfx_fill_page,
    .gfx_vretrace = addr::stg1::gfx_wait_vretrace,
    .pal_read = addr::stg1::pal_read_record,
    .chain_next = addr::stg1::prg_chain_next,
    .mus_start = addr::stg1::mus_start_song,
    .tmr_wait = addr::stg1::tmr_wait_ticks,
    .sfx_note = addr::stg1::seq_sfx_note};

const BonusCopy kBonusStg2{
    .program = "stg2",
    .seg = addr::stg2::bonus_run.seg,
    .run_off = addr::stg2::bonus_run.off,
    .select_off = addr::stg2::bonus_select_item.off,
    .read_off = addr::stg2::bonus_read_input.off,
    .message_off = addr::stg2::bonus_message_loop.off,
    .roll_off = addr::stg2::bonus_chance_roll.off,
    .world = addr::stg2::world,
    .blit = blit_seg::stg2,
    .opponent_hand = 0x01B0,
    .player_hand = 0x01B1,
    .prize_left = 0x01B2,
    .prize_code = 0x01BC,
    .win_odds = 0x0042,
    .owned = 0x3D2C,
    .border_anim = 0x2444,
    .frames = 0x3D36,
    .block = 0x28EA,
    .phase = StageWorld<addr::Stg2>::phase,
    .song = 0x3CA4,
    .record = 0x26DA,
    .input = 0x2714,
    .last_scan = 0x2674,
    .pad_dirs = 0x293C,
    .pad_buttons = 0x3CE9,
    .playing = 0x0E90,
    .run_words = 0x0F2A,
    .rd_passes = 0x0F40,
    .rd_border = 0x0F4E,
    .rd_record = 0x0F50,
    .rd_dirs = 0x0F52,
    .rd_buttons = 0x0F54,
    .rd_input = 0x0F56,
    .rd_scan = 0x0F58,
    .sel_input = 0x0F44,
    .sel_pacing = 0x0F46,
    .sel_scan = 0x0F48,
    .sel_owned = 0x0F4C,
    .sel_page = 0x0F2A,
    .sel_tint = 0x0F4A,
    .msg_input = 0x0F56,
    .msg_pacing = 0x0F5A,
    .roll_odds = 0x0F5C,
    .crt = {addr::stg2::crt_seg, addr::stg2::crt::time.off, addr::stg2::crt::srand.off, addr::stg2::crt::rand.off,
            addr::stg2::crt::fmemset.off, addr::stg2::crt::inp.off, addr::stg2::crt::outp.off},
    .pal_fade = addr::stg2::pal_fade_blocking,
    .gfx_fill = addr::stg2::gfx_fill_page,
    .gfx_vretrace = addr::stg2::gfx_wait_vretrace,
    .pal_read = addr::stg2::pal_read_record,
    .chain_next = addr::stg2::prg_chain_next,
    .mus_start = addr::stg2::mus_start_song,
    .tmr_wait = addr::stg2::tmr_wait_ticks,
    .sfx_note = addr::stg2::seq_sfx_note};

const BonusCopy kBonusStg3{
    .program = "stg3",
    .seg = addr::stg3::bonus_run.seg,
    .run_off = addr::stg3::bonus_run.off,
    .select_off = addr::stg3::bonus_select_item.off,
    .read_off = addr::stg3::bonus_read_input.off,
    .message_off = addr::stg3::bonus_message_loop.off,
    .roll_off = addr::stg3::bonus_chance_roll.off,
    .world = addr::stg3::world,
    .blit = blit_seg::stg3,
    .opponent_hand = 0x01B0,
    .player_hand = 0x01B1,
    .prize_left = 0x01B2,
    .prize_code = 0x01BC,
    .win_odds = 0x0042,
    .owned = 0x3CBE,
    .border_anim = 0x2444,
    .frames = 0x3CC8,
    .block = 0x287C,
    .phase = StageWorld<addr::Stg3>::phase,
    .song = 0x3C36,
    .record = 0x266C,
    .input = 0x26A6,
    .last_scan = 0x2606,
    .pad_dirs = 0x28CE,
    .pad_buttons = 0x3C7B,
    .playing = 0x0E90,
    .run_words = 0x0F12,
    .rd_passes = 0x0F28,
    .rd_border = 0x0F36,
    .rd_record = 0x0F38,
    .rd_dirs = 0x0F3A,
    .rd_buttons = 0x0F3C,
    .rd_input = 0x0F3E,
    .rd_scan = 0x0F40,
    .sel_input = 0x0F2C,
    .sel_pacing = 0x0F2E,
    .sel_scan = 0x0F30,
    .sel_owned = 0x0F34,
    .sel_page = 0x0F12,
    .sel_tint = 0x0F32,
    .msg_input = 0x0F3E,
    .msg_pacing = 0x0F42,
    .roll_odds = 0x0F44,
    .crt = {addr::stg3::crt_seg, addr::stg3::crt::time.off, addr::stg3::crt::srand.off, addr::stg3::crt::rand.off,
            addr::stg3::crt::fmemset.off, addr::stg3::crt::inp.off, addr::stg3::crt::outp.off},
    .pal_fade = addr::stg3::pal_fade_blocking,
    .gfx_fill = addr::stg3::gfx_fill_page,
    .gfx_vretrace = addr::stg3::gfx_wait_vretrace,
    .pal_read = addr::stg3::pal_read_record,
    .chain_next = addr::stg3::prg_chain_next,
    .mus_start = addr::stg3::mus_start_song,
    .tmr_wait = addr::stg3::tmr_wait_ticks,
    .sfx_note = addr::stg3::seq_sfx_note};

const BonusCopy kBonusStg4{
    .program = "stg4",
    .seg = addr::stg4::bonus_run.seg,
    .run_off = addr::stg4::bonus_run.off,
    .select_off = addr::stg4::bonus_select_item.off,
    .read_off = addr::stg4::bonus_read_input.off,
    .message_off = addr::stg4::bonus_message_loop.off,
    .roll_off = addr::stg4::bonus_chance_roll.off,
    .world = addr::stg4::world,
    .blit = blit_seg::stg4,
    .opponent_hand = 0x019E,
    .player_hand = 0x019F,
    .prize_left = 0x01A0,
    .prize_code = 0x01AA,
    .win_odds = 0x0042,
    .owned = 0x3C3A,
    .border_anim = 0x2444,
    .frames = 0x3C44,
    .block = 0x27F8,
    .phase = StageWorld<addr::Stg4>::phase,
    .song = 0x3BB2,
    .record = 0x25E8,
    .input = 0x2622,
    .last_scan = 0x2582,
    .pad_dirs = 0x284A,
    .pad_buttons = 0x3BF7,
    .playing = 0x0E90,
    .run_words = 0x0F96,
    .rd_passes = 0x0FAC,
    .rd_border = 0x0FBA,
    .rd_record = 0x0FBC,
    .rd_dirs = 0x0FBE,
    .rd_buttons = 0x0FC0,
    .rd_input = 0x0FC2,
    .rd_scan = 0x0FC4,
    .sel_input = 0x0FB0,
    .sel_pacing = 0x0FB2,
    .sel_scan = 0x0FB4,
    .sel_owned = 0x0FB8,
    .sel_page = 0x0F96,
    .sel_tint = 0x0FB6,
    .msg_input = 0x0FC2,
    .msg_pacing = 0x0FC6,
    .roll_odds = 0x0FC8,
    .crt = {addr::stg4::crt_seg, addr::stg4::crt::time.off, addr::stg4::crt::srand.off, addr::stg4::crt::rand.off,
            addr::stg4::crt::fmemset.off, addr::stg4::crt::inp.off, addr::stg4::crt::outp.off},
    .pal_fade = addr::stg4::pal_fade_blocking,
    .gfx_fill = addr::stg4::gfx_fill_page,
    .gfx_vretrace = addr::stg4::gfx_wait_vretrace,
    .pal_read = addr::stg4::pal_read_record,
    .chain_next = addr::stg4::prg_chain_next,
    .mus_start = addr::stg4::mus_start_song,
    .tmr_wait = addr::stg4::tmr_wait_ticks,
    .sfx_note = addr::stg4::seq_sfx_note};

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
