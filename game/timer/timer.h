// The game timer module (INT 08h handler, tick counter, frame pacing, tick
// waits, PC speaker tones) and the music driver's timer module, which runs
// PIT channel 0 at the song's rate and passes the standard 18.2 ticks a
// second on to the game's handler.
//
//   QX_ROUTINE(stg1, 0B19, 014C) { tmr_isr(r, kTmrStg1); }
//   QX_ROUTINE(stg1, 109C, 00C6) { mtmr_isr(r, kMtmrStg1); }
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/keyboard/input.h"

// What the handler does besides counting the tick and chaining.
enum class TmrHandler : uint8_t {
    Menu,     // frame flag, menu sound countdown
    Ending,   // frame flag
    Stage,    // pacing flag unless the phase is paused
    PadPoll,  // frame flag, then the parallel-port pad while the pad flag is on
};

// The handler's data places beyond the tick counter.
struct TmrHandlerData {
    FarVarOf<uint8_t> frame_flag;       // frame or pacing flag
    FarVarOf<uint8_t> sound_countdown;  // Menu
    FarVarOf<uint8_t> phase;            // Stage: StagePhase
    FarVarOf<uint8_t> pad_flag;         // PadPoll: StateRecord +04h
    FarVarOf<uint16_t> pad_a, pad_b;    // PadPoll: status XOR 70h of the two rows
    FarVarOf<uint16_t> input;           // PadPoll: kbd_input
    FarVarOf<uint8_t> last_scan;        // PadPoll: kbd_last_scan
    // PadPoll: return offsets of outp(FEh), inp, outp(FDh), inp.
    uint16_t ret_pad[4];
};

// The speaker routines' data and return offsets.
struct SpkData {
    bool stores_freq;                      // spk_last_freq kept, gated by spk_freq_lock
    FarVarOf<uint8_t> freq_lock;           // spk_freq_lock
    Field<DataGroup, uint16_t> last_freq;  // spk_last_freq
    // spk_tone: spk_off, _aFldiv, _aFlrem, _aFldiv, then the four outp.
    uint16_t ret_tone[8];
    uint16_t ret_off;  // spk_off's outp
};

// One program's game timer module. Where the return offset of a call or a
// loop's address is not known, the calling entry's own offset stands in.
struct TmrModule {
    uint16_t seg;     // load-relative paragraph of the module's code
    uint16_t dgroup;  // load-relative data group
    uint16_t install_off, restore_off, isr_off, wait_off, spk_tone_off, spk_off_off;
    const CrtEntries& crt;
    Field<DataGroup, uint32_t> ticks;  // tmr_ticks
    FarVarOf<FarPtr> old_vector;       // tmr_old_vector
    TmrHandler handler;
    TmrHandlerData data;
    uint16_t ret_getvect, ret_setvect;          // tmr_install
    uint16_t ret_restore_setvect, ret_spk_off;  // tmr_restore
    uint16_t ret_chain;                         // the handler's _chain_intr
    // tmr_wait_ticks
    FarVarOf<uint16_t> wait_input;  // kbd_input, through tmr_input_seg
    bool wait_clears_key;           // all copies but the menu's
    uint32_t wait_high, wait_low;   // poll sites: high words decided, low words decided
    SpkData spk;
};

// The music timer's variables, at fixed offsets of its code segment.
struct MusicTimerVars : Fields<MusicTimerVars> {
    static constexpr u16 step_high{0x00};  // 1 when divisor is 0 (a step of 65536)
    static constexpr u16 divisor{0x02};    // PIT channel-0 divisor, 0 = 65536
    static constexpr u16 phase{0x04};      // sum of divisor over the interrupts
    static constexpr far_ptr old_vector{0x06};
    static constexpr u16 data_seg{0x0A};  // DS at install: DS, ES and SS of the tick
    static constexpr u16 saved_ss{0x0C};
    static constexpr u16 saved_sp{0x0E};
    static constexpr u16 countdown{0x10};  // interrupts until the next tick
    static constexpr u8 busy{0x12};        // non-zero while the tick runs
};

// One program's music timer module. The whole module sits `shift` bytes
// higher in its segment than in the stage programs.
struct MtmrModule {
    uint16_t seg;   // load-relative paragraph of the module's code
    uint16_t vars;  // offset of MusicTimerVars
    uint16_t program_pit, restore_flags, set_rate, install, remove, set_callback, isr;
    uint16_t ret_install_pit, ret_remove_pit, ret_set_rate_pit, ret_chain, ret_tick;
    uint32_t tick_loop;  // poll site of the tick loop's back edge
    uint16_t stack_top;  // data-group offset of the private stack's top
    FarAddr seq_tick;
};

struct MtmrModuleAt {
    uint16_t seg;
    uint16_t shift;
    uint16_t stack_top;
    FarAddr seq_tick;
};
constexpr MtmrModule mtmr_module(const MtmrModuleAt& a) {
    const auto at = [&a](uint16_t off) { return static_cast<uint16_t>(off + a.shift); };
    return MtmrModule{
        .seg = a.seg,
        .vars = at(0x0004),
        .program_pit = at(0x0017),
        .restore_flags = at(0x0026),
        .set_rate = at(0x0036),
        .install = at(0x005A),
        .remove = at(0x00A2),
        .set_callback = at(0x00B7),
        .isr = at(0x00C6),
        .ret_install_pit = at(0x0063),
        .ret_remove_pit = at(0x00A9),
        .ret_set_rate_pit = at(0x0057),
        .ret_chain = at(0x00E6),
        .ret_tick = at(0x011F),
        .tick_loop = code_addr(a.seg, at(0x0137)),
        .stack_top = a.stack_top,
        .seq_tick = a.seq_tick,
    };
}

// tmr_install(): saves vector 08h in tmr_old_vector and installs the
// module's handler.
void tmr_install(CpuRegs* r, const TmrModule& m);
// tmr_restore(): vector 08h := tmr_old_vector, then spk_off.
void tmr_restore(CpuRegs* r, const TmrModule& m);
// tmr_isr: the INT 08h handler of the menu, ending and stage programs.
void tmr_isr(CpuRegs* r, const TmrModule& m);
// tmr_isr_pad_poll: the intro's and select program's handler with the pad.
void tmr_isr_pad_poll(CpuRegs* r, const TmrModule& m);
// tmr_wait_ticks(ms): waits ms / 58 ticks; 1 when a key press ended it.
void tmr_wait_ticks(CpuRegs* r, const TmrModule& m);
// spk_tone(freq): channel 2 at 1193180 / freq, speaker on; 0 turns it off.
void spk_tone(CpuRegs* r, const TmrModule& m);
// spk_off(): speaker gate off (port 61h := 4Ch).
void spk_off(CpuRegs* r, const TmrModule& m);

// The music timer's seven routines.
void mtmr_program_pit(CpuRegs* r, const MtmrModule& m);
void mtmr_restore_flags(CpuRegs* r, const MtmrModule& m);
void mtmr_set_rate(CpuRegs* r, const MtmrModule& m);
void mtmr_install(CpuRegs* r, const MtmrModule& m);
void mtmr_remove(CpuRegs* r, const MtmrModule& m);
void mtmr_set_callback(CpuRegs* r, const MtmrModule& m);
void mtmr_isr(CpuRegs* r, const MtmrModule& m);

extern const TmrModule kTmrMenu, kTmrProlog, kTmrSel, kTmrStg1, kTmrStg2, kTmrStg3, kTmrStg4, kTmrStg5, kTmrEpilog;
extern const MtmrModule kMtmrMenu, kMtmrProlog, kMtmrSel, kMtmrStg1, kMtmrStg2, kMtmrStg3, kMtmrStg4, kMtmrStg5,
    kMtmrEpilog;
