// English in place of the game's Korean texts: a hook in front of the
// intro's and the ending's string drawing that hands over English captions
// for known strings, and the select screen's five stage-name banners in
// SEL.PAT redrawn from English names with the game's own 8x16 font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cpu.h"

// A caption: the Korean string at an image-relative linear address of a
// program and the English text drawn in its place. Centred rows move their
// x by the difference in width.
struct TranslationRow {
    const char* program;
    int32_t addr;
    int32_t centre;
    const char* english;  // ASCII, at most 40 characters
};
static_assert(sizeof(TranslationRow) == 24);

// The hooked string-drawing routine of a program (image-relative address)
// and where the string's far pointer lies among its stack arguments. The
// hook calls the program's own routine found in its registration rows.
struct TextHookRow {
    const char* program;
    uint16_t seg, off;
    int32_t arg_disp;
};

inline constexpr int kMaxTranslations = 512;

// The caption table, rows of one program together, ended by a row with a
// null program.
extern const TranslationRow* g_qx_texts;
// prolog and epilog, ended by a null row.
extern const TextHookRow g_text_hooks[3];

// Set at every program start.
extern const TextHookRow* g_th;
extern const TranslationRow* g_tr_first;
extern int32_t g_tr_n;
extern uint16_t g_tr_seg;  // DOS block holding the English copies
extern uint16_t g_tr_off[kMaxTranslations];

inline constexpr int kStages = 5;
extern const char* const g_stage_names[kStages];

// Hooks the program's string drawing (prolog and epilog) and copies its
// English captions into DOS memory.
void text_setup(const char* program);
void text_hook(CpuRegs* r);

// SEL.PAT with the five stage-name banners (images 2 to 6) drawn from
// g_stage_names in the 8x16 font of QVX.DAT: a new malloc'd file and its
// size, or null when either file is not the expected shape.
uint8_t* sel_pat_build(const uint8_t* sel, size_t sel_size, const uint8_t* font, size_t font_size, size_t* out_size);
// Serves the rebuilt SEL.PAT to the game in place of the stored one (once
// per run); says so on stderr when the files are not recognised.
void sel_pat_patch();
