// Install, restore and the INT 09h handler of every program's keyboard
// module, the stage hot keys and the key-sequence recogniser.
#include "game/keyboard/keyboard.h"
#include "game/keyboard/scan_codes.h"

#include "core/frame.h"
#include "core/pc_ports.h"
#include "game/player_ship/player_block.h"
#include "game/stage_loop/stage_phase.h"

namespace {

constexpr uint8_t kVectorKbd = 0x09;
constexpr uint8_t kMaxMake = 0x80;  // 80h itself counts as a make code

// One key of the handler's table. Its make code sets `first`, then
// `second`; its break code (the make code with bit 7 set) clears them in
// the same order, but for a key whose `second` is `gated`: that key's break
// clears `second` only while `first` is held, then `first`.
struct KeyRow {
    uint8_t make;
    uint16_t first, second;
    bool gated;
};

constexpr uint8_t kBreak = 0x80;

constexpr KeyRow kKeys[] = {
    {.make = 0x1D, .first = INPUT_CTRL, .second = INPUT_FIRE, .gated = true},
    {.make = 0x2A, .first = INPUT_LSHIFT, .second = 0, .gated = false},
    {.make = 0x36, .first = INPUT_RSHIFT, .second = 0, .gated = false},
    {.make = 0x38, .first = INPUT_ALT, .second = INPUT_BUTTON2, .gated = true},
    {.make = 0x47, .first = INPUT_LEFT, .second = INPUT_UP, .gated = false},
    {.make = 0x48, .first = INPUT_UP, .second = 0, .gated = false},
    {.make = 0x49, .first = INPUT_RIGHT, .second = INPUT_UP, .gated = false},
    {.make = 0x4B, .first = INPUT_LEFT, .second = 0, .gated = false},
    {.make = 0x4D, .first = INPUT_RIGHT, .second = 0, .gated = false},
    {.make = 0x4F, .first = INPUT_LEFT, .second = INPUT_DOWN, .gated = false},
    {.make = 0x50, .first = INPUT_DOWN, .second = 0, .gated = false},
    {.make = 0x51, .first = INPUT_RIGHT, .second = INPUT_DOWN, .gated = false},
};

constexpr uint8_t kFirstSpecial = kFirstSpecialWeapon, kLastSpecial = kLastSpecialWeapon;
constexpr uint8_t kSeqIdle = 5;
constexpr uint8_t kSeqRows = 3, kSeqLen = 7;
constexpr uint8_t kPhaseClear = PHASE_CLEAR;
constexpr uint16_t kStageWordValue = 0x00FA;

uint8_t last_scan(CpuRegs* r, const KbdModule& m) { return far_get(r, m.last_scan); }

// Steps 4 and 5 of every build: the key table, then the key-down bit.
void update_input(CpuRegs* r, const KbdModule& m) {
    const uint8_t scan = last_scan(r, m);
    for (const KeyRow& k : kKeys) {
        if (k.make != (scan & ~kBreak)) continue;
        if (!(scan & kBreak)) {
            input_set(r, m.input, k.first);
            if (k.second) input_set(r, m.input, k.second);
        } else if (k.gated) {
            if (input_has(r, m.input, k.first)) input_clear(r, m.input, k.second);
            input_clear(r, m.input, k.first);
        } else {
            input_clear(r, m.input, k.first);
            if (k.second) input_clear(r, m.input, k.second);
        }
        break;
    }
    if (last_scan(r, m) <= kMaxMake) {
        input_set(r, m.input, INPUT_KEY_DOWN);
    } else {
        input_clear(r, m.input, INPUT_KEY_DOWN);
    }
}

// F10 with the left Shift held: acknowledge, interrupts on, quit. The quit
// routine ends the program and does not come back.
void quit_key(CpuRegs* r, const KbdModule& m) {
    if (!input_has(r, m.input, INPUT_LSHIFT)) return;
    crt_end_of_interrupt(r, m.crt, m.seg, m.isr_off);
    call_far(r, nullptr, m.quit.seg, m.quit.off, m.seg, m.isr_off);
}

// --- the stage build ------------------------------------------------------------

// The ship's record, ES loaded from its segment word for this access.
RecordRef<PlayerBlock> ship(CpuRegs* r, const KbdStage& s) {
    return RecordRef<PlayerBlock>(far_es(r, s.player), s.player.off);
}

// Space: the first owned special weapon after the current one, announced
// with its voice effect.
void weapon_search(CpuRegs* r, const KbdModule& m, const KbdStage& s) {
    // The owned flags are read through the world segment's paragraph, which
    // the code names directly rather than through a segment word.
    const RecordRef<PlayerBlock> owned(seg_rel(s.world), s.player.off);
    far_set<uint8_t>(r, s.weapon_steps, 0);
    do {
        uint8_t w = ship(r, s).get(PlayerBlock::special_weapon);
        w = w == kLastSpecial ? kFirstSpecial : static_cast<uint8_t>(w + 1);
        ship(r, s).set(PlayerBlock::special_weapon, w);
        far_set<uint8_t>(r, s.weapon_steps, static_cast<uint8_t>(far_get(r, s.weapon_steps) + 1));
        if (owned.get(PlayerBlock::owned_special[static_cast<uint16_t>(w - kFirstSpecial)]) != 0) {
            far_set<uint8_t>(r, s.weapon_steps, 6);
            const uint8_t now = ship(r, s).get(PlayerBlock::special_weapon);
            call_far_args(r, s.vfx_play, m.seg, m.isr_off, {static_cast<uint16_t>(now - 23)});
        }
    } while (far_get(r, s.weapon_steps) <= 4);
}

// F1: a running phase to its paused twin and back; the byte is read anew
// before each test.
void pause_toggle(CpuRegs* r, const KbdStage& s) {
    struct Pair {
        StagePhase from, to;
    };
    static constexpr Pair kPairs[] = {
        {PHASE_SCHEDULE, PHASE_PAUSED_SCHEDULE}, {PHASE_MIDBOSS, PHASE_PAUSED_MIDBOSS}, {PHASE_BOSS, PHASE_PAUSED_BOSS},
        {PHASE_PAUSED_SCHEDULE, PHASE_SCHEDULE}, {PHASE_PAUSED_MIDBOSS, PHASE_MIDBOSS}, {PHASE_PAUSED_BOSS, PHASE_BOSS},
    };
    for (const Pair& p : kPairs) {
        if (far_get(r, s.phase) == p.from) {
            far_set<uint8_t>(r, s.phase, p.to);
            return;
        }
    }
}

// The effects of a completed key sequence.
void sequence_effect(CpuRegs* r, const KbdModule& m, const KbdStage& s, uint8_t row) {
    const DataRef dg(r->DS);
    switch (row) {
        case 0: {
            const uint16_t shield = far_get(r, s.shield_max);
            ship(r, s).set(PlayerBlock::shield, static_cast<int16_t>(shield));
            ship(r, s).set(PlayerBlock::hit_flash, 0);
            ship(r, s).set(PlayerBlock::weapon_level, 3);
            for (int i = kLastSpecial - kFirstSpecial; i >= 0; --i) {
                ship(r, s).set(PlayerBlock::owned_special[static_cast<uint16_t>(i)], 1);
            }
            ship(r, s).set(PlayerBlock::orbiter, 1);
            ship(r, s).set(PlayerBlock::barrier, 0x7F);
            dg.set(s.seq_state, kSeqIdle);
            break;
        }
        case 1:
            // Leaves the stage as a cleared stage does; the program ends in there.
            crt_end_of_interrupt(r, m.crt, m.seg, m.isr_off);
            call_far_args(r, s.chain_next, m.seg, m.isr_off, {0});
            break;
        default:
            ship(r, s).set(PlayerBlock::bonus_draws, 5);
            far_set<uint8_t>(r, s.phase, kPhaseClear);
            break;
    }
}

// The key-sequence recogniser, on make codes only. The local word at BP-2
// holds the row counter of the idle search.
void recognise(CpuRegs* r, const KbdModule& m, const KbdStage& s) {
    const DataRef dg(r->DS);
    const Segment stack(r->SS);
    const uint8_t k = last_scan(r, m);
    if (k >= 0x80) return;
    const uint8_t state = dg.get(s.seq_state);
    if (state < kSeqRows) {
        const uint8_t pos = dg.get(s.seq_pos);
        const Field<DataGroup, uint8_t> want{static_cast<uint16_t>(s.seq_table.off + kSeqLen * state + pos)};
        if (last_scan(r, m) != dg.get(want)) {
            dg.set(s.seq_state, kSeqIdle);
        } else if (pos != kSeqLen - 1) {
            dg.set(s.seq_pos, static_cast<uint8_t>(pos + 1));
        } else {
            sequence_effect(r, m, s, state);
        }
        return;
    }
    for (uint8_t row = 0; row < kSeqRows; ++row) {
        stack.wr16(static_cast<uint16_t>(r->BP - 2), row);
        const Field<DataGroup, uint8_t> first{static_cast<uint16_t>(s.seq_table.off + kSeqLen * row)};
        if (last_scan(r, m) == dg.get(first)) {
            dg.set(s.seq_state, row);
            dg.set(s.seq_pos, 1);
            return;
        }
    }
}

void stage_isr(CpuRegs* r, const KbdModule& m, const KbdStage& s) {
    int_enter(r, m.dgroup, 2);
    crt_inp(r, m.crt, kPortKbd, m.seg, m.isr_off);
    far_set<uint8_t>(r, m.last_scan, lo(r->AX));
    if (last_scan(r, m) <= 0x7F) recognise(r, m, s);
    update_input(r, m);

    const uint8_t scan = last_scan(r, m);
    if (scan == SCAN_SPACE) {
        weapon_search(r, m, s);
    } else if (last_scan(r, m) == SCAN_F1) {
        pause_toggle(r, s);
    } else if (last_scan(r, m) == SCAN_F10) {
        quit_key(r, m);
    }

    if (input_has(r, m.input, INPUT_CTRL)) {
        if (last_scan(r, m) == SCAN_J) {
            far_set<uint8_t>(r, s.pad_flag, 1);
        } else if (last_scan(r, m) == SCAN_K) {
            far_set<uint8_t>(r, s.pad_flag, 0);
        } else if (last_scan(r, m) == SCAN_F12) {
            far_set<uint16_t>(r, s.stage_word, kStageWordValue);
        }
    }
    crt_end_of_interrupt(r, m.crt, m.seg, m.isr_off);
    int_leave(r);
}

}  // namespace

void kbd_install(CpuRegs* r, const KbdModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    for (uint16_t bit : {INPUT_DOWN, INPUT_UP, INPUT_RIGHT, INPUT_LEFT, INPUT_BUTTON2, INPUT_FIRE}) {
        input_clear(r, m.input, bit);
    }
    far_set(r, m.old_vector, crt_getvect(r, m.crt, kVectorKbd, m.seg, m.install_off));
    crt_setvect(r, m.crt, kVectorKbd, FarPtr{m.isr_off, seg_rel(m.seg)}, m.seg, m.install_off);
    f.leave();
}

void kbd_restore(CpuRegs* r, const KbdModule& m) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    crt_setvect(r, m.crt, kVectorKbd, far_get(r, m.old_vector), m.seg, m.restore_off);
    f.leave();
}

void kbd_isr(CpuRegs* r, const KbdModule& m) {
    if (m.stage) return stage_isr(r, m, *m.stage);
    int_enter(r, m.dgroup);
    crt_inp(r, m.crt, kPortKbd, m.seg, m.isr_off);
    far_set<uint8_t>(r, m.last_scan, lo(r->AX));
    update_input(r, m);
    if (last_scan(r, m) == SCAN_F10) quit_key(r, m);
    crt_end_of_interrupt(r, m.crt, m.seg, m.isr_off);
    int_leave(r);
}
