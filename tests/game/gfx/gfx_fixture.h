// A machine with the VGA in the game's unchained mode and one program's
// registration table loaded. The program's DGROUP words hold the paragraph
// of its blitter module, whose draw page record is set up (page A000h,
// clip window 0..320 x 0..200). Routines are called through the dispatcher
// as the game calls them; every port access is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/blit/draw_page.h"
#include "game/gfx/gfx.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"

namespace gfxtest {

inline constexpr uint16_t kPage0 = 0xA000;
inline constexpr uint16_t kPage1 = 0xA400;
inline constexpr uint16_t kPicture = 0xA800;
inline constexpr uint16_t kPicture2 = 0xAC00;
inline constexpr uint16_t kGlyphSeg = 0x3000;  // glyphs, at offset 0
inline constexpr uint16_t kGlyphOff = 0x0010;

// What the tests need to know of a program.
struct Program {
    const char* name;
    uint16_t screen;     // screen module paragraph
    uint16_t blit;       // blitter module paragraph
    uint16_t page_word;  // DGROUP word read by fill, toggle, plot
    uint16_t copy_word;  // read by the latched copy and the rectangle copy
};
const Program& program_named(const std::string& name);

// The four planes as bytes.
class Planes {
public:
    static Planes now();
    static uint16_t page_of(uint16_t area) { return static_cast<uint16_t>((area - 0xA000) * 16); }
    uint8_t& at(int plane, uint16_t off) { return bytes_[index(plane, off)]; }
    uint8_t at(int plane, uint16_t off) const { return bytes_[index(plane, off)]; }
    // Pixel (x, y) of the area at `area`, rows 80 bytes apart, offsets wrapping.
    uint8_t& pixel(uint16_t area, int x, int y) {
        return at(x & 3, static_cast<uint16_t>(page_of(area) + y * 80 + (x >> 2)));
    }
    void store() const;
    bool operator==(const Planes&) const = default;

private:
    static size_t index(int plane, uint16_t off) { return static_cast<size_t>(plane) * 0x10000 + off; }
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4 * 0x10000);
};

::testing::AssertionResult planes_are(const Planes& want);
// Pixel (x, y) of the area at `area`, from the adapter.
inline uint8_t pixel_at(uint16_t area, int x, int y) { return qxtest::page_pixel(Planes::page_of(area), x, y); }
// Every plane byte := a pattern of its plane and offset (never 0).
void fill_planes_with_pattern();

class GfxTest : public qxtest::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the program's table and sets up its DGROUP words and record.
    void use_program(const std::string& name);

    DrawPageRef rec() const { return DrawPageRef(prog->blit); }
    uint16_t module_abs() const { return static_cast<uint16_t>(g_load_seg + prog->blit); }
    void set_page(uint16_t seg) { rec().set(DrawPage::page_seg, seg); }
    void set_clip_rows(uint16_t top, uint16_t bottom) {
        rec().set(DrawPage::clip_top, static_cast<int16_t>(top));
        rec().set(DrawPage::clip_bottom, static_cast<int16_t>(bottom));
    }

    // Calls a screen routine (offset in the screen module) or a blitter
    // module entry with argument words.
    void screen_call(uint16_t off, std::initializer_list<uint16_t> args) {
        push_args(args);
        call(prog->screen, off);
    }
    void glyph_call(uint16_t entry, std::initializer_list<uint16_t> args) {
        push_args(args);
        call(prog->blit, entry);
    }
    // A glyph at kGlyphSeg:kGlyphOff.
    void set_glyph(const std::vector<uint8_t>& bytes) { poke_bytes(kGlyphSeg, kGlyphOff, bytes); }

    const std::vector<qxtest::PortAccess>& ports() const { return port_log_ ? port_log_->all : kNone; }
    std::vector<qxtest::PortAccess> outs() const { return port_log_ ? port_log_->outs() : kNone; }
    void clear_ports() {
        if (port_log_) port_log_->all.clear();
    }
    // The port trace off (fast paths only run unwatched) or back on.
    void stop_port_log() { port_log_.reset(); }
    std::vector<uint8_t> writes_to(uint16_t port) const;

    // The registers that a routine keeps, as they were before a call.
    struct Kept {
        uint16_t bp, si, di, ds, es, bx, cx;
    };
    Kept kept() const { return Kept{r.BP, r.SI, r.DI, r.DS, r.ES, r.BX, r.CX}; }

    const Program* prog = nullptr;

private:
    static inline const std::vector<qxtest::PortAccess> kNone;
    std::optional<qxtest::PortLog> port_log_;
};

}  // namespace gfxtest
