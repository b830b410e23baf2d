// The state record file: the readers and writers of the 24-byte record.
#include "core/field.h"
#include "core/frame.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"
#include "game/program_control/state_record.h"
#include "game/player_ship/player_block.h"

namespace {

using S = StateRecord;
using P = PlayerBlock;

// The carried fields, in the order the copy runs: the shield word first,
// then the bytes in rising record offset.
constexpr struct {
    Field<StateRecord, uint8_t> rec;
    Field<PlayerBlock, uint8_t> ply;
} kCarriedBytes[] = {
    {S::lives, P::lives},
    {S::weapon_level, P::weapon_level},
    {S::main_weapon, P::main_weapon},
    {S::special_weapon, P::special_weapon},
    {S::item_flag, P::orbiter},
    {S::item_counter, P::barrier},
    {S::owned_specials[0], P::owned_special[0]},
    {S::owned_specials[1], P::owned_special[1]},
    {S::owned_specials[2], P::owned_special[2]},
    {S::owned_specials[3], P::owned_special[3]},
    {S::owned_specials[4], P::owned_special[4]},
};

RecordRef<StateRecord> record_of(const CpuRegs* r, const StateFileCopy& k) {
    return RecordRef<StateRecord>(k.record.segment(r), k.record.off);
}
RecordRef<PlayerBlock> player_of(const CpuRegs* r, const StateFileCopy& k) {
    return RecordRef<PlayerBlock>(k.player.segment(r), k.player.off);
}

// fopen(name, mode) into the stream variable; fread or fwrite(buffer, 24, 1,
// stream); fclose(stream). Nothing is tested.
void transfer(CpuRegs* r, const StateFileCopy& k) {
    const pc::Calls c(r, k.seg);
    const uint16_t strings = seg_rel(k.dgroup);
    c.fopen_into(k.stream, strings, k.name, k.mode, k.open, k.ret_open);
    c.block_io(k.transfer, k.ret_transfer, k.record, StateRecord::kSize, 1, k.stream);
    c.fclose_var(k.close, k.ret_close, k.stream);
}

}  // namespace

void prg_load_state(CpuRegs* r, const StateFileCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    transfer(r, k);
    if (k.carries) {
        const auto rec = record_of(r, k);
        const auto ply = player_of(r, k);
        ply.set(P::shield, static_cast<int16_t>(rec.get(S::shield)));
        for (const auto& b : kCarriedBytes) ply.set(b.ply, rec.get(b.rec));
    }
    f.leave();
}

void prg_write_state(CpuRegs* r, const StateFileCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    transfer(r, k);
    f.leave();
}

void prg_save_state(CpuRegs* r, const StateFileCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    if (k.carries) {
        const auto rec = record_of(r, k);
        const auto ply = player_of(r, k);
        rec.set(S::shield, static_cast<uint16_t>(ply.get(P::shield)));
        for (const auto& b : kCarriedBytes) rec.set(b.rec, ply.get(b.ply));
    }
    transfer(r, k);
    f.leave();
}
