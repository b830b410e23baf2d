// A stage program's main: the launch guard, the state record, the MIDI and
// voice start-up, the flags of what the graphics bank loader loads, the
// start-up, the stage setup and the frame loop.
#include "core/arith.h"
#include "core/field.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/sound_start.h"
#include "game/program_control/state_record.h"
#include "game/stage_loop/stage_loop.h"

namespace stg {

namespace {

RecordRef<StateRecord> record_of(const CpuRegs* r, const MainCopy& k) {
    return RecordRef<StateRecord>(k.record.segment(r), k.record.off);
}

}  // namespace

void prg_main(CpuRegs* r, const MainCopy& k) {
    CFrame f(r, k.locals, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);

    // The front program starts a stage program with "k" first. The list of
    // arguments ends with a null pointer, so a missing argument is no 'k'.
    const FarPtr argv = f.arg_far(1);
    const FarPtr first{rd16(argv.seg, add_w(argv.off, 4)), rd16(argv.seg, add_w(argv.off, 6))};
    const bool given = first.off != 0 || first.seg != 0;
    if (!given || rd8(first.seg, first.off) != 'k') {
        c.call(k.exit, k.rets.exit, {0});
    }

    c.call(k.load_state, k.rets.load_state);

    pc::start_sound_drivers(r, c, k);

    const uint16_t flags_seg = seg_rel(k.flags_para);
    for (const FlagFill& fill : k.fills) {
        c.call(k.fmemset, k.rets.fmemset,
               {static_cast<uint16_t>(k.flags.off + fill.at), flags_seg, fill.value, fill.count});
    }
    for (const uint8_t flag : k.stores) wr8(k.flags.segment(r), static_cast<uint16_t>(k.flags.off + flag), 1);

    c.call(k.init, k.rets.init);
    if (k.sets_continues) record_of(r, k).set(StateRecord::continues, 3);
    c.call(k.setup, k.rets.setup);
    c.call(k.frame_loop, k.rets.frame_loop);
    f.leave();
}

}  // namespace stg
