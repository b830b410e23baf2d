#include "dos/program_files.h"

#include "core/programs/addresses.h"
#include "core/programs/runtime.h"

const ProgramFile g_progs[10] = {
    {"menu", "QVX2.DAT"}, {"prolog", "PROLOG.P1"}, {"sel", "SEL.P2"},    {"epilog", "EPILOG.P3"}, {"stg1", "QVX1.SPR"},
    {"stg2", "QVX2.SPR"}, {"stg3", "QVX3.SPR"},    {"stg4", "QVX4.SPR"}, {"stg5", "QVX5.SPR"},    {nullptr, nullptr},
};

// name    crt     dgroup  stackpara size  base    bss start/end   main
const ProgramModule g_qx_modules[10] = {
    {"menu", addr::menu::crt_seg, addr::menu::dgroup, 0x1090, 0x0800, 0x119E, 0x0E52, 0x11A0, 0x0000, 0x0000, crt_menu},
    {"prolog", addr::prolog::crt_seg, addr::prolog::dgroup, 0x1343, 0x0800, 0x192E, 0x15D8, 0x1930, 0x0000, 0x0000,
     crt_prolog},
    {"sel", addr::sel::crt_seg, addr::sel::dgroup, 0x1166, 0x0800, 0x121E, 0x0ED0, 0x1220, addr::sel::main.seg,
     addr::sel::main.off, crt_sel},
    {"epilog", addr::epilog::crt_seg, addr::epilog::dgroup, 0x121B, 0x0800, 0x1DCE, 0x1A82, 0x1DD0, 0x0000, 0x0000,
     crt_epilog},
    {"stg1", addr::stg1::crt_seg, addr::stg1::dgroup, 0x1AF5, 0x0800, 0x13DE, 0x1096, 0x13E0, addr::stg1::prg_main.seg,
     addr::stg1::prg_main.off, crt_stg1},
    {"stg2", addr::stg2::crt_seg, addr::stg2::dgroup, 0x1C0F, 0x0800, 0x143E, 0x10EC, 0x1440, addr::stg2::prg_main.seg,
     addr::stg2::prg_main.off, crt_stg2},
    {"stg3", addr::stg3::crt_seg, addr::stg3::dgroup, 0x1B39, 0x0800, 0x142E, 0x10D4, 0x1430, addr::stg3::prg_main.seg,
     addr::stg3::prg_main.off, crt_stg3},
    {"stg4", addr::stg4::crt_seg, addr::stg4::dgroup, 0x1B04, 0x0800, 0x14AE, 0x1158, 0x14B0, addr::stg4::prg_main.seg,
     addr::stg4::prg_main.off, crt_stg4},
    {"stg5", addr::stg5::crt_seg, addr::stg5::dgroup, 0x1812, 0x0800, 0x12BE, 0x0F74, 0x12C0, addr::stg5::prg_main.seg,
     addr::stg5::prg_main.off, crt_stg5},
    {},
};
