// The parallel-port game pad: two rows of four buttons, a row selected on
// the data port 378h and read on the status port 379h.
#include "core/frame.h"
#include "core/pc_ports.h"
#include "game/player_ship/player_ship.h"

namespace {

// Return offsets of the calls, from the entry.
constexpr uint16_t kRetRow1Out = 0x16, kRetRow1In = 0x22, kRetRow2Out = 0x127, kRetRow2In = 0x133, kRetVoice = 0x268;
// The weapon step's locals: the status kept while SI counts, and the count.
constexpr uint16_t kLocalStatus = 2, kLocalCount = 4;
constexpr int16_t kStepsMax = 5, kStepsDone = 6;

struct BitMap {
    uint8_t line;
    uint16_t bit;
};
constexpr BitMap kRow1Map[] = {
    {.line = 0x80, .bit = INPUT_UP},
    {.line = 0x40, .bit = INPUT_DOWN},
    {.line = 0x20, .bit = INPUT_LEFT},
    {.line = 0x10, .bit = INPUT_RIGHT},
};

// One bit of the InputWord by its own read-modify-write; the value written.
uint16_t put(CpuRegs* r, const PadCopy& k, bool on, uint16_t bit) {
    const uint16_t v = far_get(r, k.input);
    const auto now = static_cast<uint16_t>(on ? v | bit : v & ~bit);
    far_set<uint16_t>(r, k.input, now);
    return now;
}

uint8_t read_row(CpuRegs* r, const PadCopy& k, uint16_t row, uint16_t ret_out, uint16_t ret_in) {
    call_far_args(r, FarAddr{k.outp.seg, k.outp.off}, k.seg, static_cast<uint16_t>(k.entry + ret_out),
                  {kPortLptData, row});
    call_far_args(r, FarAddr{k.inp.seg, k.inp.off}, k.seg, static_cast<uint16_t>(k.entry + ret_in), {kPortLptStatus});
    return static_cast<uint8_t>(r->AX ^ kPadActive);
}

// A new press of the switch button: the next owned special weapon after
// the current one, at most five steps, announced by its voice effect.
void weapon_step(CpuRegs* r, const PadCopy& k, const CFrame& f, uint8_t s) {
    f.set_local(kLocalCount, 0);
    f.set_local(kLocalStatus, s);
    r->SI = f.local(kLocalCount);
    const Segment world(seg_rel(k.world));
    const uint32_t loop_id = code_addr(k.seg, k.entry);
    for (;;) {
        const uint8_t w = far_get(r, k.special);
        far_set<uint8_t>(r, k.special, w == kLastSpecialWeapon ? kFirstSpecialWeapon : static_cast<uint8_t>(w + 1));
        r->SI = static_cast<uint16_t>(r->SI + 1);
        const uint8_t now = far_get(r, k.special);
        r->ES = world.seg();
        if (world.rd8(static_cast<uint16_t>(k.owned_base + now)) != 0) {
            r->SI = kStepsDone;
            call_far_args(r, FarAddr{k.vfx_play.seg, k.vfx_play.off}, k.seg, static_cast<uint16_t>(k.entry + kRetVoice),
                          {static_cast<uint16_t>(far_get(r, k.special) - 23)});
        }
        if (static_cast<int16_t>(r->SI) >= kStepsMax) break;
        loop_poll(r, loop_id);
    }
    f.set_local(kLocalCount, r->SI);
    r->SI = f.local(kLocalStatus);
}

}  // namespace

void ply_read_lpt_pad(CpuRegs* r, const PadCopy& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    uint8_t s = read_row(r, k, kPadRowA, kRetRow1Out, kRetRow1In);
    r->SI = s;
    for (const BitMap& m : kRow1Map) put(r, k, (s & m.line) != 0, m.bit);

    s = read_row(r, k, kPadRowB, kRetRow2Out, kRetRow2In);
    r->SI = s;
    put(r, k, (s & 0x20) != 0, INPUT_FIRE);
    put(r, k, (s & 0x10) != 0, INPUT_BUTTON2);
    if (!k.weapon_step) {
        put(r, k, (s & 0x40) != 0, INPUT_BUTTON3);
    } else if ((s & 0x40) == 0) {
        put(r, k, false, INPUT_BUTTON3);
    } else if (!input_has(r, k.input, INPUT_BUTTON3)) {
        put(r, k, true, INPUT_BUTTON3);
        weapon_step(r, k, f, s);
    }
    r->AX = put(r, k, (s & 0x80) != 0, INPUT_BUTTON4);
    f.leave();
}
