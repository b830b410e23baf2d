// The story programs' main: the launch guard, the state record, the MIDI and
// voice start-up, the start-up, then the intro's route (the whole story and
// the title animation, or the title animation alone) or the ending's script,
// and the chain back to the front program.
#include "core/arith.h"
#include "core/field.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/sound_start.h"
#include "game/program_control/state_record.h"
#include "game/story/story.h"

namespace story {

namespace {

RecordRef<StateRecord> record_of(const CpuRegs* r, const MainCopy& k) {
    return RecordRef<StateRecord>(k.record.segment(r), k.record.off);
}

// The first character of argv[i]; a missing argument (the list ends with a
// null pointer before it) reads as 0.
uint8_t arg_char(const FarPtr argv, uint16_t i) {
    const uint16_t at = static_cast<uint16_t>(argv.off + 4 * i);
    const FarPtr p{rd16(argv.seg, at), rd16(argv.seg, add_w(at, 2))};
    if (p.off == 0 && p.seg == 0) return 0;
    return rd8(p.seg, p.off);
}

}  // namespace

void story_main(CpuRegs* r, const MainCopy& k) {
    CFrame f(r, k.locals, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    const FarPtr argv = f.arg_far(1);

    if (arg_char(argv, 1) != 'k') {
        c.call(k.exit, k.rets.exit, {0});
    }
    c.call(k.load_state, k.rets.load_state);

    pc::start_sound_drivers(r, c, k);
    c.call(k.init, k.rets.init);

    if (k.ending) {
        // The script leaves the program itself at its end; what follows runs
        // after an Esc only.
        c.call(k.ending_script, k.ret_ending_script);
        if (record_of(r, k).get(StateRecord::interface) == kInterfaceVoice && rd16(r->DS, k.voice_status) != 0) {
            c.call(k.ctv_stop, k.rets.ctv_stop);
            c.call(k.dos_close, k.rets.dos_close, {rd16(k.handle.segment(r), k.handle.off)});
        }
    } else {
        if (arg_char(argv, 2) == 'P') {
            c.call(k.opening, k.intro.opening);
            c.call(k.script, k.intro.script);
            c.call(k.fade, k.intro.fade, {1});
            c.call(k.fill, k.intro.fill, {0});
            wr8(k.attenuation.segment(r), k.attenuation.off, 0);
            wr8(r->DS, k.fade_flag, 0);
            c.call(k.mus_stop, k.intro.mus_stop);
        }
        if (record_of(r, k).get(StateRecord::interface) == kInterfaceVoice) {
            c.call(k.ctv_stop, k.rets.ctv_stop);
            c.call(k.dos_close, k.rets.dos_close, {rd16(k.handle.segment(r), k.handle.off)});
        }
        c.call(k.title, k.intro.title);
        c.call(k.mus_stop, k.intro.title_mus_stop);
    }
    c.call(k.chain_next, k.rets.chain_next);
    f.leave();
}

[[noreturn]] void dead_entry(CpuRegs* r, uint16_t seg, uint16_t off, const char* name) {
    rt_fault(r, FAULT_JUMP, code_addr(seg, off), name);
}

}  // namespace story
