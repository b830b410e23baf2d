// The graphics bank loader of the five stage programs and the select program:
// `bank_load_graphics`, which each of them runs once from its start-up, after
// the resource start-up. It draws the program's two background pictures into
// off-screen video memory (A800h and AC00h), gives every sprite frame of its
// frame tables a far block with its pixels, loads a stage's pattern bank, and
// reads the program's songs from the music data file of the chosen sound
// device into far blocks for the music driver.
//
// One family function over the register record and a program's instance
// record (instances.h); each program's copy is a one-line binding:
//
//   QX_ROUTINE(stg2, 0C5B, 02D3) { bank_load_graphics(r, bank::kStg2); }
//
// The two forms. A stage copy takes one argument word, `skip_music` (non-zero:
// the music data file is not read), opens its first file before it allocates
// the picture buffer, and reads a second file, the stage's pattern bank of 75
// images. The select copy has no argument, allocates the picture buffer
// before it opens its bank, has no pattern bank and frees the scratch block
// after its frames. Every phase is written once for both.
//
// Failures. An allocation that the heap cannot give ends the run through the
// resource module's stop (nothing is read, decoded or descrambled at
// 0000:0000), as does a select bank record too large for the 64,000-byte
// scratch block. A bank or music file that cannot be opened, or a sound
// device byte outside 1 to 4, is reported on stderr and the program leaves
// through `prg_chain_next`. A picture entry, frame or pattern image larger
// than what it is drawn from (res_picture_fits, res_frame_fits) is named on
// stderr and made 0 x 0; its record is still read, so the records after it
// come from their places.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "core/routine.h"
#include "game/resources/resources.h"

enum class BankForm : uint8_t { kStage, kSelect };

// Data-group words that hold the paragraph of a far segment; the loader
// reads the word anew at each access.
struct BankWords {
    Field<DataGroup, uint16_t> draw_page;  // the blitter module (its DrawPage record)
    Field<DataGroup, uint16_t> table;      // frame table: entry 0's fields, each frame's width
    Field<DataGroup, uint16_t> bank_file;  // the stream variable
    Field<DataGroup, uint16_t> scratch;    // res_scratch
    Field<DataGroup, uint16_t> width_b;    // frame_table_b's widths (stages)
    Field<DataGroup, uint16_t> device;     // the state record buffer
    Field<DataGroup, uint16_t> song_used;
    Field<DataGroup, uint16_t> song_table;
};

// Data-group strings (offsets).
struct BankStrings {
    uint16_t names[4];                  // music data file of sound devices 1 to 4: 13, 10, 9 and 9 bytes
    uint16_t first_mode, first_name;    // the stage's first file; the select program's SEL.PAT
    uint16_t second_mode, second_name;  // the stage's pattern bank
    uint16_t music_mode;
};

// Offsets in the segments the words above name (the stages' world segment,
// the select program's far data segment F).
struct BankPlaces {
    uint16_t bank_file;   // offset word; the segment word follows
    uint16_t scratch;     // res_scratch, offset word; the segment word follows
    uint16_t table_a;     // frame_table_a or sel_frame_table, entry 0
    uint16_t table_b;     // frame_table_b, entry 0 (stages)
    uint16_t device;      // StateRecord byte +00h
    uint16_t song_used;   // song 0's flag byte
    uint16_t song_table;  // song 0's far pointer
};

// Return offsets of the calls, in the routine's code segment.
struct BankReturns {
    uint16_t names[7];  // _fmemcpy and _fmemset of the music name table
    uint16_t pic_fopen, pic_fmalloc;
    uint16_t pic_raw[2], pic_packed[2], pic_rle[2], pic_blit[2];  // pictures 1 and 2
    uint16_t pic_ffree;
    uint16_t frm_fmalloc, frm_raw, frm_packed, frm_rle, frm_fclose;
    uint16_t pat_fopen, pat_seek_dir, pat_dir, pat_seek_start, pat_fmalloc, pat_raw, pat_packed, pat_rle,
        pat_fclose;          // stages
    uint16_t scratch_ffree;  // select
    uint16_t mus_fopen, mus_chain, mus_header, mus_fseek, mus_fmalloc, mus_fread, mus_fclose;
    uint16_t bank_chain;  // the leave after a bank file that cannot be opened
};

// Poll labels of the loops (load-relative linear addresses).
struct BankSites {
    uint32_t frames;   // the first file's (select: SEL.PAT's) frame loop
    uint32_t dir;      // the pattern bank's directory pass (stages)
    uint32_t pattern;  // the pattern bank's data pass (stages)
    uint32_t bytes;    // the per-byte descrambling pass
    uint32_t songs;    // the song loop
};

struct BankCopy {
    const char* program;
    BankForm form;
    uint16_t seg;              // load-relative code segment of the routine
    uint16_t dgroup;           // load-relative paragraph of the data group
    uint16_t world;            // load-relative paragraph of the world (select: F)
    const CrtEntries& crt;     // the program's C runtime
    FarAddr rle, blit, chain;  // res_rle_unpack, blit_image, prg_chain_next
    BankWords words;
    BankStrings strings;
    BankPlaces at;
    uint16_t last_frame;      // the last entry of the first table that gets pixels
    uint32_t scratch_bytes;   // the scratch block: 65,536 (stages) or 64,000 (select)
    uint16_t chain_selector;  // pushed for prg_chain_next on the failure path
    BankReturns ret;
    BankSites sites;
};

// bank_load_graphics([skip_music]): the stage form takes its argument word,
// the select form none. Returns with AX as the last fclose left it, or does
// not return (prg_chain_next, the stop).
void bank_load_graphics(CpuRegs* r, const BankCopy& k);

// What the loader of program reads of the file it opens through the mode
// string at data-group offset mode before anything it reads there can say
// how much there is: of a stage's pattern bank the directory of its 75
// images at its end. 0 for another place or program.
uint32_t bank_reads_first(const char* program, uint16_t mode);

// Layout constants shared by every copy.
namespace bank {
inline constexpr uint16_t kLocals = 0x6C;
inline constexpr uint16_t kNameRows = 0x34;  // music_names at BP-34h, four rows of 13
inline constexpr uint16_t kNameRowBytes = 13;
inline constexpr uint16_t kSavedPage = 0x66;
inline constexpr uint16_t kSavedReg = 0x68;  // DI (stages) or SI (select) around the per-byte pass
inline constexpr uint16_t kBlockOff = 0x6C, kBlockSeg = 0x6A;
inline constexpr uint16_t kSongSizesStage = 0x60, kByteIndexStage = 0x64;
inline constexpr uint16_t kSongSizesSelect = 0x64, kByteIndexSelect = 0x38;
inline constexpr uint16_t kPictureBytes = 64000;
inline constexpr uint16_t kPatternImages = 75;
inline constexpr uint16_t kSongs = 22;
inline constexpr uint16_t kOffscreen1 = 0xA800, kOffscreen2 = 0xAC00;
}  // namespace bank
