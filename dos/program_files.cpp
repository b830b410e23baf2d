#include "dos/program_files.h"

const ProgramFile g_progs[10] = {
    {"menu", "QVX2.DAT"},   {"prolog", "PROLOG.P1"}, {"sel", "SEL.P2"},
    {"epilog", "EPILOG.P3"}, {"stg1", "QVX1.SPR"},    {"stg2", "QVX2.SPR"},
    {"stg3", "QVX3.SPR"},   {"stg4", "QVX4.SPR"},    {"stg5", "QVX5.SPR"},
    {nullptr, nullptr},
};
