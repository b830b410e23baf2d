// A machine with the VGA in the game's unchained mode, one program's
// registration table loaded and its blitter module's draw page record set up
// (page A000h, clip window 0..320 x 0..200, tint 0). Frames are built in
// test memory; entries are called through the dispatcher as the game calls
// them; every port access is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/blit/blit.h"
#include "game/blit/draw_page.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"

namespace blittest {

inline constexpr uint16_t kPage0 = 0xA000;
inline constexpr uint16_t kPage1 = 0xA400;
inline constexpr uint16_t kBackground = 0xA800;
inline constexpr uint16_t kFrameOff = 0x0100;  // the SpriteFrame record, in kDataSeg
inline constexpr uint16_t kPixelSeg = 0x3000;  // its pixels, from offset 0

using PortEvent = qxtest::PortAccess;

// The four planes as bytes, for expected pictures.
class Planes {
public:
    static Planes now();  // a copy of the adapter's planes

    // Offset in a plane of pixel (x, y) of the area at paragraph `area`.
    static uint16_t offset(uint16_t area, int x, int y) {
        return static_cast<uint16_t>(page_of(area) + y * 80 + (x >> 2));
    }
    // Plane offset at which the area at paragraph `area` starts.
    static uint16_t page_of(uint16_t area) { return static_cast<uint16_t>((area - 0xA000) * 16); }
    uint8_t& at(int plane, uint16_t off) { return bytes_[index(plane, off)]; }
    uint8_t at(int plane, uint16_t off) const { return bytes_[index(plane, off)]; }
    uint8_t& pixel(uint16_t area, int x, int y) { return at(x & 3, offset(area, x, y)); }

    // Every byte of every plane := v.
    void fill(uint8_t v) { bytes_.assign(bytes_.size(), v); }
    // Into the adapter.
    void store() const;

private:
    static size_t index(int plane, uint16_t off) { return static_cast<size_t>(plane) * 0x10000 + off; }
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4 * 0x10000);
};

// The adapter's planes against expected ones, byte by byte.
::testing::AssertionResult planes_are(const Planes& want);
// Pixel (x, y) of the area at `area`, from the adapter.
uint8_t pixel(uint16_t area, int x, int y);

class BlitTest : public qxtest::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads another program's table; the draw page record of its module is
    // set up as for the default program (stg1, module 14CEh).
    void use_program(const char* program, uint16_t module_seg);

    DrawPageRef rec() const { return DrawPageRef(module_seg); }
    void set_clip(int16_t left, int16_t right, int16_t top, int16_t bottom);
    void set_page(uint16_t seg) { rec().set(DrawPage::page_seg, seg); }
    void set_tint(uint8_t t) { rec().set(DrawPage::tint, t); }

    // A frame record at kDataSeg:kFrameOff and its w * h pixels at kPixelSeg:0.
    void set_frame(uint16_t w, uint16_t h, const std::vector<uint8_t>& pixels);
    // A w x h frame of non-zero pixels with a few holes of colour 0.
    std::vector<uint8_t> pattern(uint16_t w, uint16_t h);

    // Entry calls with the current frame: blit_sprite, the silhouette and the
    // image puts take (x, y, frame), the scaled blit (x, y, ow, oh, frame).
    void draw(uint16_t entry, uint16_t x, uint16_t y);
    void draw_scaled(uint16_t x, uint16_t y, uint16_t ow, uint16_t oh);
    void call_entry(uint16_t entry);  // entries without arguments

    // Recorded port accesses: all, or the values written to one port. A
    // watched port keeps the blits off their fast paths; stop_port_log ends
    // the watch.
    const std::vector<PortEvent>& ports() const { return port_log_->all; }
    void stop_port_log() { port_log_.reset(); }
    void clear_ports() { port_log_->all.clear(); }
    std::vector<uint8_t> writes_to(uint16_t port) const;

    std::string program = "stg1";
    uint16_t module_seg = 0x14CE;
    uint16_t frame_w = 0, frame_h = 0;
    std::vector<uint8_t> frame_pixels;

private:
    std::optional<qxtest::PortLog> port_log_;
};

}  // namespace blittest
