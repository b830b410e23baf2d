// The nine registration tables, generated from the row lists in *.def.
#include <cstring>
#include <iterator>

#include "core/programs.h"
#include "core/programs/routines.h"

#define QX_ROW(prog, seg, off, name, flags, ...) \
    RegRow{0x##seg, 0x##off, qx_rows::f_##prog##_##seg##_##off, "f_" #prog "_" #seg "_" #off, flags},

// Each list ends with an empty sentinel row, so that a list may be empty.
static const RegRow k_menu_rows[] = {
#include "core/programs/menu.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_prolog_rows[] = {
#include "core/programs/prolog.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_sel_rows[] = {
#include "core/programs/sel.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_stg1_rows[] = {
#include "core/programs/stg1.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_stg2_rows[] = {
#include "core/programs/stg2.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_stg3_rows[] = {
#include "core/programs/stg3.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_stg4_rows[] = {
#include "core/programs/stg4.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_stg5_rows[] = {
#include "core/programs/stg5.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
static const RegRow k_epilog_rows[] = {
#include "core/programs/epilog.def"
    RegRow{0, 0, nullptr, nullptr, 0}};
#undef QX_ROW

#define QX_PROGRAM(prog) \
    void recomp_register_##prog() { register_rows(k_##prog##_rows, std::size(k_##prog##_rows) - 1); }

QX_PROGRAM(menu)
QX_PROGRAM(prolog)
QX_PROGRAM(sel)
QX_PROGRAM(stg1)
QX_PROGRAM(stg2)
QX_PROGRAM(stg3)
QX_PROGRAM(stg4)
QX_PROGRAM(stg5)
QX_PROGRAM(epilog)
#undef QX_PROGRAM

const ProgramRows kProgramRows[9] = {
    {"menu", k_menu_rows, std::size(k_menu_rows) - 1, recomp_register_menu},
    {"prolog", k_prolog_rows, std::size(k_prolog_rows) - 1, recomp_register_prolog},
    {"sel", k_sel_rows, std::size(k_sel_rows) - 1, recomp_register_sel},
    {"stg1", k_stg1_rows, std::size(k_stg1_rows) - 1, recomp_register_stg1},
    {"stg2", k_stg2_rows, std::size(k_stg2_rows) - 1, recomp_register_stg2},
    {"stg3", k_stg3_rows, std::size(k_stg3_rows) - 1, recomp_register_stg3},
    {"stg4", k_stg4_rows, std::size(k_stg4_rows) - 1, recomp_register_stg4},
    {"stg5", k_stg5_rows, std::size(k_stg5_rows) - 1, recomp_register_stg5},
    {"epilog", k_epilog_rows, std::size(k_epilog_rows) - 1, recomp_register_epilog},
};

const ProgramRows* program_rows(const char* program) {
    for (const ProgramRows& p : kProgramRows) {
        if (std::strcmp(p.program, program) == 0) return &p;
    }
    return nullptr;
}
