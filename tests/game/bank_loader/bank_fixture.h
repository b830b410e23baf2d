// A machine for the bank loader: one program's routines (the real resource
// decoder and blitter), its C runtime bound to the real shims over a
// temporary game folder, a DOS heap, the VGA in the game's unchained mode,
// a spy in place of prg_chain_next that records its argument and does not
// come back, an exit that comes back to the test, and a log of the loader's
// own far calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/bank_loader/bank_loader.h"
#include "game/resources/records.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace banktest {

inline constexpr uint16_t kHeapFirst = 0x5000;
inline constexpr uint16_t kHeapEnd = 0x9000;
inline constexpr FarPtr kStalePixels{0xDEAD, 0xBEEF};  // pixels before the loader runs
inline constexpr uint16_t kPageBefore = 0xA400;

// A far call that the loader made itself (not one of its callees' calls).
struct Call {
    uint16_t seg, off;  // load-relative callee
    uint16_t ret;
    std::vector<uint16_t> args;  // the 6 words above the return address
    bool operator==(const Call& o) const { return seg == o.seg && off == o.off && ret == o.ret; }
};
std::ostream& operator<<(std::ostream& os, const Call& c);

// One image of a bank file.
struct Image {
    uint16_t w = 0, h = 0;
    std::vector<uint8_t> pixels;  // w * h (pictures: 64,000)
    bool packed = false;
    std::string stored() const;  // the record in the file
    uint16_t packed_size() const { return packed ? static_cast<uint16_t>(stored().size()) : 0; }
};

// The run-length coding that the decoder reads: runs of 3 or more equal
// bytes as 80h | n and the byte, everything else as literal stretches.
std::string rle_encode(const std::vector<uint8_t>& pixels);
// A bank file: the records back to back, then the directory.
std::string bank_file(const std::vector<Image>& images);
// A small Standard MIDI File that differs by `song`.
std::string smf(unsigned song);
// Every byte XOR key.
std::string scrambled(const std::string& bytes, uint8_t key);
// The music data file: 22 sizes, then the records.
std::string music_file(const std::vector<std::string>& records);

// Pixel patterns of the two pictures and of frame i of a table.
std::vector<uint8_t> picture_pixels(int n);
Image frame_image(unsigned i, bool packed);

enum class Outcome { kReturned, kChained, kExited };

class BankTest : public qxtest::MachineTest {
protected:
    qxtest::TempDir game;
    qxtest::Spies spies;
    const BankCopy* k = nullptr;
    uint16_t W = 0, DG = 0;  // absolute world (select: F) and data-group paragraphs
    uint16_t scratch = 0;    // the scratch block's segment
    std::vector<Call> calls;
    std::vector<uint16_t> chain_args;  // prg_chain_next's argument word, per call
    int exit_status = -1;
    std::string err;  // stderr of the last run

    void SetUp() override;
    void TearDown() override;

    // The program's routines and runtime, its data-group words, strings and
    // tables as the start-up leaves them before the loader runs.
    void use(const BankCopy& copy);
    uint16_t table_entries() const;

    RecordRef<SpriteFrame> frame_a(uint16_t i) const { return RecordRef<SpriteFrame>::element(W, k->at.table_a, i); }
    RecordRef<SpriteFrame> frame_b(uint16_t i) const { return RecordRef<SpriteFrame>::element(W, k->at.table_b, i); }
    FarPtr song_ptr(uint16_t i) const;
    uint8_t& song_used(uint16_t i);
    void set_device(uint8_t d);

    // The first file (SEL.PAT): the directory into the first table, as the
    // resource start-up reads it, and the file into the game folder.
    void first_file(const std::vector<Image>& images, const std::string& name = "FIRST.BNK");
    // The stage's pattern bank (75 images).
    void pattern_bank(const std::vector<Image>& images);
    void write_music(uint8_t device, const std::string& bytes);

    // Calls the copy through the dispatcher (a stage copy with skip_music).
    Outcome run(uint16_t skip_music = 0);

    // The loader's calls to one callee (load-relative).
    std::vector<Call> calls_to(uint16_t seg, uint16_t off) const;

    static const char* const kMusicNames[4];
};

}  // namespace banktest
