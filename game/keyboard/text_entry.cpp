// The select screen's text entry: scan codes to characters through the
// program's row tables, and a typed line echoed on screen.
#include <cstring>

#include "core/frame.h"
#include "game/keyboard/keyboard.h"
#include "game/keyboard/scan_codes.h"
#include "host/poll.h"
#include "host/vga.h"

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

// The adapter state a glyph drawing reads or leaves: the latches and the
// sequencer's and graphics controller's registers.
struct AdapterRegs {
    uint8_t latches[4];
    uint8_t seq_index, seq[kVgaSeqRegs];
    uint8_t gc_index, gc[kVgaGcRegs];

    static AdapterRegs now() {
        AdapterRegs a;
        std::memcpy(a.latches, g_vga.latches, sizeof a.latches);
        a.seq_index = g_vga.seq_index;
        std::memcpy(a.seq, g_vga.seq, sizeof a.seq);
        a.gc_index = g_vga.gc_index;
        std::memcpy(a.gc, g_vga.gc, sizeof a.gc);
        return a;
    }
    bool operator==(const AdapterRegs& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// The cursor drawing of the last pass that drew it: where, and the registers
// and adapter state before and after it.
struct CursorDrawing {
    bool valid = false;
    uint16_t cell = 0;
    CpuRegs in{}, out{};
    AdapterRegs adapter_in{}, adapter_out{};

    // A drawing from the same registers and adapter state at the same cell
    // as the last one, which found the adapter as it left it.
    bool repeats(const CpuRegs& r, uint16_t at) const {
        return valid && cell == at && std::memcmp(&r, &in, sizeof r) == 0 && adapter_in == adapter_out &&
               AdapterRegs::now() == adapter_in;
    }
};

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
    // drawn where it stands, the same bytes stored. Once two such passes ran
    // with nothing coming between (no poll did anything), the state is one
    // that such a pass leaves as it is: a further one, where that may be
    // left out, does not draw the cursor again but sets the registers as the
    // last drawing from the same registers left them.
    CursorDrawing drawn;
    uint32_t plain = 0;  // such passes in a row since the poll work seen last
    uint32_t work = g_poll_work;

    f.set_local(2, 0);
    f.set_local(4, 0);
    far_set<uint8_t>(r, m.last_scan, 0);
    for (;;) {
        if (g_poll_work != work) {
            work = g_poll_work;
            plain = 0;
        }
        if (plain >= 2 && drawn.repeats(*r, cell_x()) && poll_repeats_skippable()) {
            *r = drawn.out;
        } else {
            drawn.valid = true;
            drawn.cell = cell_x();
            drawn.in = *r;
            drawn.adapter_in = AdapterRegs::now();
            draw(r, m, t, cell_x(), y, cursor);
            drawn.out = *r;
            drawn.adapter_out = AdapterRegs::now();
        }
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
            plain = 0;
        } else if (count() != limit && f.local8(4) != 0) {
            draw(r, m, t, cell_x(), y, typed);
            buf.wr8(static_cast<uint16_t>(buffer.off + count()), f.local8(4));
            f.set_local(2, static_cast<uint16_t>(count() + 1));
            far_set<uint8_t>(r, m.last_scan, 0);
            plain = 0;
        } else {
            ++plain;
        }
        loop_poll(r, t.line_loop);
    }
    f.leave();
}
