#include "host/pass_memo.h"

#include <bit>
#include <cstring>

#include "host/poll.h"

PassMemo::Adapter PassMemo::Adapter::now() {
    Adapter a;
    std::memcpy(a.latches, g_vga.latches, sizeof a.latches);
    a.seq_index = g_vga.seq_index;
    std::memcpy(a.seq, g_vga.seq, sizeof a.seq);
    a.gc_index = g_vga.gc_index;
    std::memcpy(a.gc, g_vga.gc, sizeof a.gc);
    return a;
}

bool PassMemo::Adapter::operator==(const Adapter& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

bool PassMemo::may_leave_out(const CpuRegs& r, uint32_t key) const {
    if (!known_ || repeats_ < 2 || key != key_ || g_poll_work != work_ || !poll_repeats_skippable()) return false;
    if (std::memcmp(&r, &in_, sizeof r) != 0 || !(adapter_in_ == adapter_out_) || !(Adapter::now() == adapter_in_)) {
        return false;
    }
    for (uint64_t left = blocks_; left != 0; left &= left - 1) {
        const int b = std::countr_zero(left);
        if (g_vga.block_gen[b] != gen_after_[b]) return false;
    }
    return true;
}

void PassMemo::before(const CpuRegs& r, uint32_t key) {
    const Adapter adapter = Adapter::now();
    const bool again =
        known_ && key == key_ && g_poll_work == work_ && std::memcmp(&r, &in_, sizeof r) == 0 && adapter == adapter_in_;
    repeats_ = again ? repeats_ + 1 : 1;
    if (!again) work_ = g_poll_work;
    known_ = true;
    key_ = key;
    in_ = r;
    adapter_in_ = adapter;
    std::memcpy(gen_before_, g_vga.block_gen, sizeof gen_before_);
}

void PassMemo::after(const CpuRegs& r) {
    out_ = r;
    adapter_out_ = Adapter::now();
    std::memcpy(gen_after_, g_vga.block_gen, sizeof gen_after_);
    blocks_ = 0;
    for (int b = 0; b < kVgaBlocks; ++b) {
        if (gen_after_[b] != gen_before_[b]) blocks_ |= uint64_t{1} << b;
    }
}
