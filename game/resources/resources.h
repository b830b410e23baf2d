// The resource module of the nine programs: the resource start-up that every
// program's start-up calls first (fonts, palette and character-code buffers,
// the work block, the directory of its picture archive or bank file; the
// intro's SC-55 set-up, the select program's score table), the picture
// loader of the menu, intro and ending, and the run-length decoder.
//
// Each routine is written once, as a family function over the register
// record and a program's instance record; a program's copy is a one-line
// binding (bindings.cpp):
//
//   QX_ROUTINE(stg2, 0C5B, 0F83) { res_rle_unpack(r, kRleStg2); }
//
// All three are far routines of the Microsoft C convention. Return offsets
// of calls and poll sites only label the call history and the host poll.
#pragma once

#include <cstdint>
#include <string>

#include "core/cpu.h"
#include "core/field.h"
#include "core/programs/runtime.h"
#include "core/routine.h"
#include "dos/failed_load.h"
#include "game/resources/records.h"

// --- res_init ---------------------------------------------------------------------

// Return offsets of the calls that every copy makes, in call order.
struct ResInitReturns {
    uint16_t fmalloc[4];  // 8x8 font, 8x16 font, palette, character code
    uint16_t fopen_font, fread_ascii8, fread_ascii16, fread_initial, fread_medial, fread_final;
    uint16_t fclose_font, dos_allocmem, fopen_second, fseek, fread_dir, fclose_second;
};

// Poll sites of the four loops every copy runs.
struct ResInitSites {
    uint32_t initial, medial, final, dir;
};

// The menu's, ending's and select program's test of the second file's open:
// a message, then exit.
struct ResOpenTest {
    uint16_t message;  // data-group offset
    uint16_t ret_puts, ret_exit;
};

// The intro's SC-55 set-up: with the device byte 4 the set-up file goes to
// the MIDI interface that the interface byte selects.
struct ResSetupFile {
    FarVar device, interface;  // StateRecord +00h and +01h
    uint16_t mode, name;       // data-group offsets
    FarVar read_buf;           // the work block pointer, as the read reaches it
    FarVar send_buf;           // ... and as the send loops reach it
    uint16_t max_bytes;        // 10,000
    uint16_t ret_fopen, ret_fread, ret_fclose;
    FarAddr sb_send, mpu_write, mpu_init;  // sbd_midi_send_byte, mpu_write_data, mpu_init
    uint16_t ret_sb_send, ret_mpu_write, ret_mpu_init;
    uint32_t site_sb, site_mpu;
};

// The select program's score table: default names, then the score file or
// the default scores.
struct ResScoreSetup {
    uint16_t names[ScoreEntry::kEntries];   // data-group offsets of the default names
    uint16_t table;                         // offset of high_score_table in the far data segment
    Field<DataGroup, uint16_t> score_word;  // paragraph through which the default scores are stored
    uint16_t mode, name;                    // the score file
    uint16_t ret_fstrcpy[ScoreEntry::kEntries];
    uint16_t ret_fopen, ret_fread, ret_fclose, ret_aflmul;
    uint32_t site_defaults;
};

struct ResInitCopy {
    const char* program;
    uint16_t seg;           // load-relative code segment of the module
    uint16_t dgroup;        // load-relative paragraph of the data group
    uint16_t far_seg;       // load-relative paragraph of the far data segment (F)
    uint16_t locals;        // bytes of local words
    const CrtEntries& crt;  // the program's C runtime
    const FontSetPlaces* fonts;
    FarVar palette, code_read, code_write;
    FarVar bank_file;                                         // the stream of each file in turn
    FarVar res_scratch;                                       // the work block pointer (offset word 0000h)
    FarVar scratch_read;                                      // res_scratch as the last step reads it back
    FarVar scratch_copy;                                      // the second work block pointer
    uint16_t font_mode, font_name, second_mode, second_name;  // data-group offsets
    uint16_t records;                                         // N, directory records of the second file
    uint16_t table;       // F offset of record 0: frame_table_a, sel_frame_table or the picture table
    uint16_t work_paras;  // 1000h in the stages, 0FA0h elsewhere
    bool final_in_frame;  // the ending counts the final-consonant loop in [BP-2], not SI
    ResInitReturns ret;
    ResInitSites sites;
    LoadFailureKind second_kind;   // what the second file is, to the line that names it
    bool second_needed;            // without it (it does not open, or is empty) the program ends: all but the stages
    const ResOpenTest* open_test;  // menu, ending, select: the game's own test that it opened
    const ResSetupFile* setup;     // intro
    const ResScoreSetup* scores;   // select
};

// res_init(): takes no arguments, gives nothing that a caller uses (AX:DX
// end as the work block pointer). A failed allocation ends the run. A font
// file, or a needed second file, that does not open or is empty ends the
// program (status 1) after the line that names it (dos_ending_on_failed_load);
// where the game tests the open itself, its message comes first.
void res_init(CpuRegs* r, const ResInitCopy& k);

// The paragraphs of the work block that the game's program `program`
// ("stg1") allocates in its resource start-up, which every program runs
// first; 0 for a name that is none of the game's programs.
uint16_t res_work_paras(const char* program);
// What that start-up reads of the file it opens through the mode string at
// data-group offset mode before anything it reads there can say how much
// there is: the font file, front to back, whole; of the second file the
// directory at its end, six bytes a record. 0 for another place or program.
uint32_t res_reads_first(const char* program, uint16_t mode);

// --- res_load_picture -------------------------------------------------------------

struct ResPictureCopy {
    const char* program;
    uint16_t seg;      // load-relative code segment
    uint16_t dgroup;   // load-relative
    uint16_t block;    // load-relative far data block: wanted flags' and entries' segment
    uint16_t records;  // N
    uint16_t table;    // PictureEntry 0 in the block
    Field<DataGroup, uint16_t> flags_word, bank_file_word, scratch_word, width_word;
    uint16_t mode, name;    // the archive, data-group offsets
    const CrtEntries& crt;  // the program's C runtime
    FarAddr rle;            // res_rle_unpack of the same module
    Routine rle_fn;
    uint16_t ret_fopen, ret_fseek_size, ret_fseek_packed, ret_fmalloc, ret_fread_raw, ret_fread_packed, ret_rle,
        ret_fclose;
    uint32_t site_count, site_load;
    bool frame_words;  // the ending keeps index, count and size in frame words
};

// Offsets in the segments that the loader's data-group words name.
inline constexpr uint16_t kResScratchAt = 0x0000;   // res_scratch, the work block pointer
inline constexpr uint16_t kBankFileAt = 0x0004;     // bank_file, here the archive's stream
inline constexpr uint16_t kWantedAt = 0x0008;       // wanted flags, one byte per picture
inline constexpr uint16_t kWorkBlockBytes = 64000;  // the work block of the menu, intro and ending

// res_load_picture(): loads every picture whose wanted flag is not 0 from
// the archive into a buffer of its own and points its entry at it.
void res_load_picture(CpuRegs* r, const ResPictureCopy& k);

// --- res_rle_unpack -----------------------------------------------------------------

struct ResRleCopy {
    const char* program;
    uint16_t seg;           // load-relative code segment
    const CrtEntries& crt;  // the program's C runtime: _fmemset, _fmemmove
    uint16_t ret_fill, ret_literal;
    uint32_t site_high, site_low;  // the two back edges: count high word above 0; high 0, low not 0
    bool n_in_frame;               // the ending keeps the unit's length at [BP-2], the others in SI
};

// Empty units (control byte 00h or 80h) in a row after which a stream is
// taken as one that never ends.
inline constexpr uint32_t kRleEmptyUnitLimit = 0x10000;

// res_rle_unpack(source, destination, long count): decodes run-length units
// into the destination until count bytes are written.
void res_rle_unpack(CpuRegs* r, const ResRleCopy& k);

// The loaders' bound on a decode: of `count` bytes, those that the first
// `packed` bytes of run-length data at `source` give (a run's value byte and
// a stretch's bytes included), so that the decode reads nothing past what
// was read from the file. When that is less than `count`, one line on stderr
// names the file and the record (`what`); the rest of the output is left as
// it was.
uint32_t res_rle_count_within(FarPtr source, uint16_t packed, uint32_t count, const char* file, const char* what);

// A DOS file name in emulated memory (up to its zero, at most kResNameMax
// characters, anything unprintable as '?'), for messages.
inline constexpr uint16_t kResNameMax = 12;
std::string res_name_at(FarPtr at);

// A picture entry whose width x height is more than the `buffer` bytes it is
// drawn from: one line on stderr names the file and the entry (`what`), and
// the entry is made 0 x 0, which every blitter draws as nothing. Gives
// whether the entry fits.
bool res_picture_fits(const RecordRef<SpriteFrame>& entry, uint32_t buffer, const char* file, const char* what);
// The same for a sprite frame or pattern image, which gets a block of the low
// 16 bits of width x height: one above 65,535 pixels (its block holds less
// than the blitters read) is refused the same way.
inline constexpr uint32_t kResLargestFrame = 0xFFFF;
bool res_frame_fits(const RecordRef<SpriteFrame>& entry, const char* file, const char* what);
// Both checks are off with QX_SIZE_CHECK=0 (read when an entry does not
// fit): every entry is then drawn as its directory gives it (for comparing
// runs on damaged data).

// --- the stop ---------------------------------------------------------------------

// Ends the run when memory that the game cannot do without is not there:
// "qx: cannot allocate <what>" on stderr, then the program's exit with
// status 1. The bank loader stops the same way.
[[noreturn]] void res_stop(const char* what);
