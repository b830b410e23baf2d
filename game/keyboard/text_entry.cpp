// The select screen's text entry: scan codes to characters through the
// program's row tables, and a typed line echoed on screen.
#include "core/frame.h"
#include "game/keyboard/keyboard.h"
#include "game/keyboard/scan_codes.h"
#include "host/pass_memo.h"

namespace {

constexpr uint16_t kTextColour = 0x0101;  // colour 1, clear bits drawn as colour 0
constexpr uint16_t kCell = 8;

// The scan-code ranges of the row tables, in the order they are tested.
struct Range {
    uint8_t first, last;
};
constexpr Range kRanges[4] = {
    {.first = 0x10, .last = 0x19},
    {.first = 0x1E, .last = 0x26},
    {.first = 0x2C, .last = 0x34},
    {.first = 0x02, .last = 0x0D},
};

// txt_draw_string(x, y, colour, string).
void draw(CpuRegs* r, const KbdModule& m, const KbdText& t, uint16_t x, uint16_t y, FarPtr str) {
    call_far_args(r, FarAddr{t.draw_string.seg, t.draw_string.off}, m.seg, t.read_line_off,
                  {x, y, kTextColour, str.off, str.seg});
}

}  // namespace

void kbd_scancode_to_char(CpuRegs* r, const KbdModule& m) {
    const KbdText& t = *m.text;
    CFrame f(r);
    const uint8_t s = lo(f.arg(0));
    uint16_t ch = 0;
    bool found = false;
    for (int i = 0; i < 4 && !found; ++i) {
        if (s >= kRanges[i].first && s <= kRanges[i].last) {
            const Field<DataGroup, uint8_t> at{static_cast<uint16_t>(t.rows[i].off + s - kRanges[i].first)};
            ch = DataRef(r->DS).get(at);
            found = true;
        }
    }
    if (!found && s == SCAN_SPACE) {
        ch = 0x20;
        found = true;
    }
    if (found && input_has(r, m.input, INPUT_LSHIFT | INPUT_RSHIFT)) {
        ch = static_cast<uint16_t>(ch - 0x20);
    }
    r->AX = ch;
    f.leave();
}

void kbd_read_line(CpuRegs* r, const KbdModule& m) {
    const KbdText& t = *m.text;
    // Locals: the count at BP-2, the two-byte string of the typed character
    // at BP-4.
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const uint16_t x = f.arg(0), y = f.arg(1);
    const FarPtr buffer = f.arg_far(2);
    const uint16_t limit = f.arg(4);
    const Segment buf(buffer.seg);
    const FarPtr typed{f.local_at(4), r->SS};
    const FarPtr cursor{t.cursor.off, r->DS};
    const FarPtr erase{t.erase.off, r->DS};
    auto count = [&] { return f.local(2); };
    auto cell_x = [&] { return static_cast<uint16_t>(x + kCell * count()); };

    // A held key that types nothing makes every pass the same: the cursor
    // drawn where it stands, the same bytes stored. The memo leaves out the
    // drawings that would only store again what is there. The cursor's
    // drawing is one it may take: it reads the image's cursor string, the
    // font and the blitter's page and clip words, which nothing writes while
    // the line is read, and writes the planes and its frames below SP.
    PassMemo cursor_drawing;

    f.set_local(2, 0);
    f.set_local(4, 0);
    far_set<uint8_t>(r, m.last_scan, 0);
    for (;;) {
        cursor_drawing.draw(r, cell_x(), [&] { draw(r, m, t, cell_x(), y, cursor); });
        buf.wr8(static_cast<uint16_t>(buffer.off + count()), 0);
        while (!input_has(r, m.input, INPUT_KEY_DOWN)) loop_poll(r, t.key_wait);

        call_far_args(r, FarAddr{m.seg, t.to_char_off}, m.seg, t.read_line_off, {far_get(r, m.last_scan)});
        f.set_local8(4, lo(r->AX));

        const uint8_t scan = far_get(r, m.last_scan);
        if (scan == SCAN_ESC) {
            r->AX = 0;
            break;
        }
        if (scan == SCAN_ENTER) {
            r->AX = 1;
            break;
        }
        if (scan == SCAN_BACKSPACE || scan == SCAN_LEFT) {
            draw(r, m, t, cell_x(), y, erase);
            buf.wr8(static_cast<uint16_t>(buffer.off + count()), 0);
            if (count() != 0) f.set_local(2, static_cast<uint16_t>(count() - 1));
            far_set<uint8_t>(r, m.last_scan, 0);
        } else if (count() != limit && f.local8(4) != 0) {
            draw(r, m, t, cell_x(), y, typed);
            buf.wr8(static_cast<uint16_t>(buffer.off + count()), f.local8(4));
            f.set_local(2, static_cast<uint16_t>(count() + 1));
            far_set<uint8_t>(r, m.last_scan, 0);
        }
        loop_poll(r, t.line_loop);
    }
    f.leave();
}
