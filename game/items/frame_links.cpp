// The animation links of the two sprite-frame tables: ranges of still
// frames, loops, the loops of the enemy kinds and a few single links.
#include "core/arith.h"
#include "core/frame.h"
#include "game/items/items.h"

namespace items {

namespace {

constexpr uint16_t kNextFrame = 0x06;

void set_next(FarPtr table, uint16_t frame, uint16_t next) {
    wr8(table.seg, add_w(add_w(table.off, mul_lo(frame, 11)), kNextFrame), lo(next));
}

}  // namespace

void frm_link_static(CpuRegs* r, const FrameLinkCopy& k) {
    CFrame f(r, 0, {Saved::SI});
    const FarPtr table = f.arg_far(2);
    const uint16_t last = f.arg(1);
    for (uint16_t i = f.arg(0); sw(i) <= sw(last); i = add_w(i, 1)) {
        loop_poll(r, code_addr(k.seg, k.still));
        set_next(table, i, i);
        if (i == 0x7FFF) break;  // the signed counter cannot pass the top
    }
    f.leave();
}

void frm_link_cycle(CpuRegs* r, const FrameLinkCopy& k) {
    CFrame f(r, 0, {Saved::SI});
    const FarPtr table = f.arg_far(2);
    const uint16_t first = f.arg(0), last = f.arg(1);
    for (uint16_t i = first; sw(i) < sw(last); i = add_w(i, 1)) {
        loop_poll(r, code_addr(k.seg, k.loop));
        set_next(table, i, add_w(i, 1));
    }
    set_next(table, last, first);
    f.leave();
}

void frm_setup_links(CpuRegs* r, const FrameLinkCopy& k) {
    CFrame f(r, 2, {Saved::SI});
    const uint16_t world = seg_rel(k.world);
    const DataRef data(r->DS);
    uint8_t call = 0;
    const auto ret = [&] { return k.rets[call < k.rets.size() ? call : k.rets.size() - 1]; };
    const auto link = [&](uint16_t entry, uint16_t table, uint16_t first, uint16_t last) {
        call_far_args(r, FarAddr{k.seg, entry}, k.seg, ret(), {first, last, table, world});
    };
    for (const LinkStep& st : k.steps) {
        const uint16_t table = st.table == 1 ? k.table1 : k.table2;
        switch (st.op) {
            case LinkStep::kStill:
                link(k.still, table, static_cast<uint16_t>(st.a), static_cast<uint16_t>(st.b));
                ++call;
                break;
            case LinkStep::kLoop:
                link(k.loop, table, static_cast<uint16_t>(st.a), static_cast<uint16_t>(st.b));
                ++call;
                break;
            case LinkStep::kSet: {
                const uint16_t seg = data.get(st.table == 1 ? k.set1_word : k.set2_word);
                set_next(FarPtr{table, seg}, static_cast<uint16_t>(st.a), static_cast<uint16_t>(st.b));
                break;
            }
            case LinkStep::kKinds:
                for (uint16_t kind = 0; kind < k.kind_count; ++kind) {
                    loop_poll(r, code_addr(k.seg, k.setup));
                    const uint16_t row = add_w(k.kinds, mul_lo(kind, EnemyTypeRow::kSize));
                    const uint16_t count = rd8(seg_rel(k.dgroup), add_w(row, EnemyTypeRow::frame_count.off));
                    f.set_local(2, count);
                    const uint16_t kinds_seg = data.get(k.first_word);
                    const uint16_t last = sub_w(add_w(rd16(kinds_seg, row), count), 1);
                    link(k.loop, k.table1, rd16(data.get(k.first_word), row), last);
                }
                break;
        }
    }
    f.leave();
}

void frm_empty_stub(CpuRegs* r) {
    CFrame f(r, 8, {Saved::SI, Saved::DI});
    f.set_local8(6, 0);
    f.leave();
}

}  // namespace items
