// Each program's copies of the program-control routines: one binding of a
// family to the program's instance record per copy.
#include "game/program_control/instances.h"

using namespace pc;

QX_ROUTINE(menu, 0000, 05AD) { prg_quit_to_dos(r, kLeaveMenu); }
QX_ROUTINE(menu, 0000, 05F8) { prg_init(r, kInitMenu); }

QX_ROUTINE(prolog, 0000, 184C) { prg_free_buffers(r, kFreeProlog); }
QX_ROUTINE(prolog, 0000, 18BB) { prg_chain_next(r, kLeaveProlog); }
QX_ROUTINE(prolog, 0000, 1943) { prg_quit_to_dos(r, kLeaveProlog); }
QX_ROUTINE(prolog, 0000, 197E) { prg_init(r, kInitProlog); }
QX_ROUTINE(prolog, 0000, 2658) { prg_load_state(r, kLoadProlog); }

QX_ROUTINE(sel, 0000, 0000) { prg_init(r, kInitSel); }
QX_ROUTINE(sel, 0000, 0102) { prg_chain_next(r, kLeaveSel); }
QX_ROUTINE(sel, 0000, 0277) { prg_quit_to_dos(r, kLeaveSel); }
QX_ROUTINE(sel, 06C5, 0008) { sel_prg_main(r, kSelTop); }
QX_ROUTINE(sel, 06C5, 098D) { sel_run_select(r, kSelTop); }
QX_ROUTINE(sel, 06C5, 105D) { sel_route_c(r, kSelTop); }
QX_ROUTINE(sel, 06C5, 1150) { prg_load_state(r, kLoadSel); }
QX_ROUTINE(sel, 06C5, 11C0) { prg_write_state(r, kWriteSel); }
QX_ROUTINE(sel, 06C5, 1230) { prg_check_data_files(r, kCheckSel); }

QX_ROUTINE(epilog, 0000, 1621) { prg_free_buffers(r, kFreeEpilog); }
QX_ROUTINE(epilog, 0000, 16BD) { prg_chain_next(r, kLeaveEpilog); }
QX_ROUTINE(epilog, 0000, 174D) { prg_quit_to_dos(r, kLeaveEpilog); }
QX_ROUTINE(epilog, 0000, 1788) { prg_init(r, kInitEpilog); }
QX_ROUTINE(epilog, 0000, 17C4) { prg_load_state(r, kLoadEpilog); }

QX_ROUTINE(stg1, 0000, 1EEF) { prg_load_state(r, kLoadStg1); }
QX_ROUTINE(stg1, 0000, 1F5F) { prg_save_state(r, kSaveStg1); }
QX_ROUTINE(stg1, 0383, 0008) { prg_init(r, kInitStg1); }
QX_ROUTINE(stg1, 0383, 033D) { prg_chain_next(r, kLeaveStg1); }
QX_ROUTINE(stg1, 0383, 041F) { prg_quit_to_dos(r, kLeaveStg1); }

QX_ROUTINE(stg2, 0000, 1F59) { prg_load_state(r, kLoadStg2); }
QX_ROUTINE(stg2, 0000, 2089) { prg_save_state(r, kSaveStg2); }
QX_ROUTINE(stg2, 0000, 21B9) { prg_check_data_files(r, kCheckStg2); }
QX_ROUTINE(stg2, 03BF, 000E) { prg_init(r, kInitStg2); }
QX_ROUTINE(stg2, 03BF, 039C) { prg_chain_next(r, kLeaveStg2); }
QX_ROUTINE(stg2, 03BF, 047E) { prg_quit_to_dos(r, kLeaveStg2); }

QX_ROUTINE(stg3, 0000, 1D88) { prg_load_state(r, kLoadStg3); }
QX_ROUTINE(stg3, 0000, 1EB8) { prg_save_state(r, kSaveStg3); }
QX_ROUTINE(stg3, 0000, 2084) { prg_check_data_files(r, kCheckStg3); }
QX_ROUTINE(stg3, 03AC, 000A) { prg_init(r, kInitStg3); }
QX_ROUTINE(stg3, 03AC, 03DC) { prg_chain_next(r, kLeaveStg3); }
QX_ROUTINE(stg3, 03AC, 04BE) { prg_quit_to_dos(r, kLeaveStg3); }

QX_ROUTINE(stg4, 0000, 1B2E) { prg_load_state(r, kLoadStg4); }
QX_ROUTINE(stg4, 0000, 1C5E) { prg_save_state(r, kSaveStg4); }
QX_ROUTINE(stg4, 037D, 0006) { prg_init(r, kInitStg4); }
QX_ROUTINE(stg4, 037D, 055F) { prg_chain_next(r, kLeaveStg4); }
QX_ROUTINE(stg4, 037D, 0641) { prg_quit_to_dos(r, kLeaveStg4); }

QX_ROUTINE(stg5, 0000, 195D) { prg_load_state(r, kLoadStg5); }
QX_ROUTINE(stg5, 0000, 1A8D) { prg_save_state(r, kSaveStg5); }
QX_ROUTINE(stg5, 0360, 0006) { prg_init(r, kInitStg5); }
QX_ROUTINE(stg5, 0360, 03C7) { prg_chain_next(r, kLeaveStg5); }
QX_ROUTINE(stg5, 0360, 04A2) { prg_quit_to_dos(r, kLeaveStg5); }
