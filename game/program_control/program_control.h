// Program control: how each DOS program of the game starts up, reads and
// writes the state record file, leaves for the next program or quits, and
// the select program's top level (its launch guard and routes, its title
// menu, its announcement of the next stage and its data-file test).
//
// Every routine that several programs link is one family function over the
// register record and a const instance record of what differs between the
// copies (addresses of variables and callees, strings, argument lists,
// return offsets); each program's copy is a one-line binding (bindings.cpp),
// and the instance records are in instances.h.
//
// Conventions of all of them: Microsoft C large model far routines; DS is the
// program's data group on entry; arguments of far calls are pushed as words
// last to first (a far pointer as segment, then offset) and removed after
// the call; BP, SI and DI are saved and restored.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/few.h"
#include "core/field.h"
#include "core/routine.h"

// A far variable: reached through an immediate paragraph (load-relative) or
// through a data-group word that holds its paragraph (filled when the image
// is loaded, never written by code), which the routine reads at each access.
struct FarPlace {
    enum Via : uint8_t { kImmediate, kSegWord };
    Via via;
    uint16_t seg;  // kImmediate: load-relative paragraph; kSegWord: DS offset of the word
    uint16_t off;

    uint16_t segment(const CpuRegs* r) const { return via == kImmediate ? seg_rel(seg) : rd16(r->DS, seg); }
};
constexpr FarPlace far_at(uint16_t para, uint16_t off) { return FarPlace{FarPlace::kImmediate, para, off}; }
constexpr FarPlace far_via(uint16_t word, uint16_t off) { return FarPlace{FarPlace::kSegWord, word, off}; }

// --- the state record file --------------------------------------------------

// prg_load_state, prg_write_state and prg_save_state of one program.
struct StateFileCopy {
    uint16_t seg;                   // the routine's code segment
    uint16_t dgroup;                // load-relative paragraph of the data group (the strings' segment)
    FarAddr open, transfer, close;  // fopen; fread (load) or fwrite (write, save); fclose
    uint16_t ret_open, ret_transfer, ret_close;
    uint16_t name, mode;  // data-group strings of the state file's name and mode
    FarPlace record;      // the 24-byte record buffer
    FarPlace stream;      // the file-pointer variable
    bool carries;         // copies the carried player fields (load: into the block; save: out of it)
    FarPlace player;      // the stage's player block (when it carries)
};

// Opens the state file, reads one 24-byte record into the record buffer,
// closes it; a stage program of stages 2 to 5 then copies the carried
// fields into its player block. No result is tested.
void prg_load_state(CpuRegs* r, const StateFileCopy& k);
// Opens the state file for writing, writes the record buffer as one 24-byte
// record and closes it (the select program).
void prg_write_state(CpuRegs* r, const StateFileCopy& k);
// A stage program's save: the carried fields out of the player block into
// the record buffer, then the write of prg_write_state.
void prg_save_state(CpuRegs* r, const StateFileCopy& k);

// --- start-up -----------------------------------------------------------------

enum class InitStep : uint8_t {
    kCall,         // a call without arguments
    kBankLoad,     // bank_load_graphics(skip_music = 0): the music file is read
    kSongBuffer,   // _fmalloc(song_bytes) into the song buffer pointer
    kPaletteRead,  // pal_read_record(palette_record); its argument word stays pushed
    kPaletteLoad,  // pal_load_dac_range(palette buffer, 0, 255) over that word
};
struct InitCall {
    InitStep step;
    FarAddr callee;
    uint16_t ret;
};
struct InitCopy {
    const char* program;
    uint16_t seg;
    Few<InitCall, 7> calls;
    // Intro and ending: the song buffer.
    uint16_t song_bytes;
    FarPlace song_buffer;
    FarAddr exit;  // the C runtime's exit, for a song buffer that cannot be had
    // Select program: the screen's palette.
    uint16_t palette_record;
    FarPlace palette;  // the far pointer of the 768-byte palette buffer
};
// The program's start-up calls in their fixed order. A song buffer that the
// heap cannot give ends the run with a message and status 1.
void prg_init(CpuRegs* r, const InitCopy& k);

// prg_free_buffers of the intro and ending programs.
struct FreeBuffersCopy {
    uint16_t seg;
    uint16_t entries;              // picture table entries
    uint16_t data_para;            // load-relative paragraph of the tables
    uint16_t table, flags, parts;  // picture table, picture flag bytes, music part selection
    bool tests_size;               // asks _fmsize before each _ffree (the counter is then a local word)
    FarAddr fmsize, ffree, fmemset;
    uint16_t ret_fmsize, ret_ffree, ret_parts, ret_flags;
    uint32_t loop_id;
};
// Frees every picture buffer of the picture table and clears the picture
// flags and the music part selection.
void prg_free_buffers(CpuRegs* r, const FreeBuffersCopy& k);

// --- leaving and quitting -------------------------------------------------------

// An execl argument list: data-group strings of the path and argv[0]..argv[3].
struct ExecList {
    uint16_t path, argv0, argv1, argv2, argv3;
    uint16_t ret;  // return offset of its execl call
};
enum class ListChoice : uint8_t {
    kOne,                  // one list, no argument read
    kSelector,             // select program: 2 the first list, 1 the second, any other the third
    kAbandoned,            // stages: non-zero the first (abandon) list, zero the second (onward)
    kAbandonedThenOnward,  // as kAbandoned, the onward call following the abandon call
};
enum class WriteModeZero : uint8_t { kNone, kCall, kInline };

struct ChainReturns {
    uint16_t mus, kbd, tmr, voice, fopen, fwrite, fclose, state, fade, write_mode, fill, flip, fcloseall;
};
struct QuitReturns {
    uint16_t video, mus, kbd, tmr, voice, fopen, fwrite, fclose, state, puts, exit;
};

struct LeaveCopy {
    const char* program;
    uint16_t seg;  // code segment of both routines
    uint16_t dgroup;
    uint16_t draw_page_word;  // DS offset of the word holding the blitter module's paragraph
    FarAddr mus_shutdown, kbd_restore, tmr_restore, voice;  // voice {0, 0}: the program has none
    bool saves_state;                                       // calls its state writer after the voice step
    FarAddr state_writer;                                   // prg_write_state (select) or prg_save_state (stages)
    FarAddr fade, write_mode, fill_page, flip_page, video_mode;
    WriteModeZero write_mode_zero;
    FarAddr fopen, fwrite, fclose, fcloseall, execl, exit, puts;
    bool closes_all;  // fcloseall before execl
    // Select program: the table of best scores is written before the record.
    bool saves_table;
    FarPlace table;  // the 85-byte table
    FarPlace table_stream;
    uint16_t table_name_chain, table_mode_chain, table_name_quit, table_mode_quit;
    uint16_t closing_message;  // data-group string printed by the quit (0: none)
    ListChoice choice;
    Few<ExecList, 3> lists;
    ChainReturns chain;
    QuitReturns quit;
    // The menu's quit first ends the menu sound (none: {0, 0}).
    FarAddr sound_off{};
    uint16_t ret_sound_off = 0;
};
// Takes the program's handlers and sound down, saves what the program keeps,
// fades to black, clears and shows the first page and calls execl with the
// argument list that the program (and its argument) chooses.
void prg_chain_next(CpuRegs* r, const LeaveCopy& k);
// Asks for text mode, takes the handlers and sound down, saves what the
// program keeps and ends the run with exit(0).
void prg_quit_to_dos(CpuRegs* r, const LeaveCopy& k);

// --- the data-file test -----------------------------------------------------------

struct DataFile {
    uint16_t name, mode;  // data-group strings
    uint16_t limit;       // the count of the read (item size 1)
    uint16_t ret_open, ret_read, ret_close, ret_exit_size, ret_exit_sum;
};
// What an intact file gives: its size, the divisor of the byte positions
// that weights each byte, and the weighted sum after it.
struct DataFileValue {
    uint32_t size;
    uint16_t modulus;
    uint8_t sum;
};
struct DataFileValues {
    DataFileValue file[4];
};
constexpr bool data_file_values_usable(const DataFileValues& v, uint8_t files) {
    for (uint8_t i = 0; i < files; ++i) {
        if (v.file[i].modulus == 0) return false;
    }
    return true;
}

struct DataCheckCopy {
    const char* program;
    uint16_t seg, entry, dgroup;
    FarAddr fopen, fread, fclose, exit;
    FarPlace stream;  // the stream variable
    FarPlace buffer;  // the far pointer of the read buffer
    uint8_t files;
    DataFile file[4];
    bool sum_carried;  // one sum over all files (else reset for each file)
    bool wide_size;    // the count compared as 32 bits (else as 16)
    uint32_t loop_id;
    const DataFileValues* values;  // none: the test is not made
};

namespace program_control_detail {
void refused_zero_divisor();  // never defined: using it stops a constant evaluation
}
// A copy of the test with the values of intact files; a zero divisor is
// refused here, so the test never divides by zero.
consteval DataCheckCopy with_values(DataCheckCopy k, const DataFileValues& v) {
    if (!data_file_values_usable(v, k.files)) program_control_detail::refused_zero_divisor();
    k.values = &v;
    return k;
}

// Opens, reads and closes each data file in turn, compares the count read
// with the file's size and the weighted byte sum with the intact file's; the
// first difference ends the run with a message naming the file and the test
// (status 1). Without values it returns at once.
void prg_check_data_files(CpuRegs* r, const DataCheckCopy& k);

// --- the select program's top level ------------------------------------------------

struct SelTop {
    uint16_t seg;  // 06C5h
    uint16_t dgroup;
    uint16_t far_para;  // the far data block (immediate paragraph)
    // main
    FarAddr exit, load_state, sbd_midi_init, mpu_init, vfx_init, fmemset, init, run_select, info_screen, route_c;
    uint16_t main_ret, route_c_ret;  // return offsets of main's calls
    uint32_t main_loop_id;
    uint16_t part_flags;  // far offset of the 22 part-load flags
    uint8_t flags_set;    // the first flags_set of them are 1
    // shared variables
    uint16_t choice;  // DS offset of sel_choice
    FarPlace record, last_scan, input_word, pace_flag;
    // title menu
    FarAddr wait_vretrace, fill_page, blit_sprite, flip_page, draw_ascii, fade, select_loop, quit_to_dos, chain_next;
    uint16_t menu_ret;
    uint32_t menu_loop_id;
    uint16_t title_frame, cursor_frame;  // far offsets of the two SpriteFrame entries
    uint16_t quit_prompt;                // DS offset
    // route c
    FarAddr blit_image_transparent, check_data_files;
    uint16_t picture_table;  // far offset of the select picture table (11-byte entries)
    uint16_t banner_x[5];
    struct RouteCReturns {
        uint16_t fade_out, wait, fill, first, second, banner, flip, fade_in, check, chain;
    } route_c_rets;
};
// The select program's main: launch guard, state record, MIDI and voice
// set-up, part-load flags, start-up, then the route that argv[2] names.
void sel_prg_main(CpuRegs* r, const SelTop& k);
// Route a: the title menu.
void sel_run_select(CpuRegs* r, const SelTop& k);
// Route c: the next stage's announcement, the data-file test, the stage
// byte moved on, and the chain with 2.
void sel_route_c(CpuRegs* r, const SelTop& k);
