// The sequencer: the music timer's tick, the event dispatch and the step from
// one song event to the next, with the song's end and loop.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/arith.h"
#include "core/frame.h"
#include "core/programs.h"
#include "core/routine.h"
#include "dos/crt_shims.h"
#include "game/music_control/direct_call.h"
#include "game/music_parse/music_parse.h"
#include "game/music_seq/music_seq.h"

namespace {

// Restarts of a looping song currently under way. A song that ends again
// inside the pass of its own restart stops instead of nesting further.
int g_restart_depth = 0;

// The far pointer that a cursor (a far pointer to a track table element) names.
FarPtr follow(FarPtr at) { return music_rd_far(at.seg, at.off); }

// Reads of ordinary memory as the access rule makes them where the bytes
// read lie one after the other below the VGA window (no offset wrapping in
// its segment); ok() turns false for good at the first read that does not,
// and what that read gave is of no use.
class PlainReads {
public:
    uint16_t word(uint16_t seg, uint16_t off) {
        const uint32_t l = lin(seg, off);
        ok_ &= off != 0xFFFF && l + 1 < kVgaWindow;
        uint16_t v;
        std::memcpy(&v, &ram[l], sizeof v);
        return v;
    }
    FarPtr far(uint16_t seg, uint16_t off) {
        const uint32_t l = lin(seg, off);
        ok_ &= off <= 0xFFFC && l + 3 < kVgaWindow;
        uint32_t v;
        std::memcpy(&v, &ram[l], sizeof v);
        return FarPtr{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)};
    }
    uint8_t byte(FarPtr at) {
        const uint32_t l = lin(at.seg, at.off);
        ok_ &= l < kVgaWindow;
        return ram[l];
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

// The start of an event under running status as the dispatch reads it:
// the current track's byte (data, not a status byte), its status, and the
// handler slot of that status with the return offset of its call; ES left
// on the slot's segment. False (ES as it was) where a read does not lie in
// ordinary memory or the byte is a status byte.
struct EventStart {
    uint8_t status;
    FarPtr handler;
    uint16_t ret;
};
// The handler slot of a status (its data-group word and variable) and the
// return offset of its call: F0h and F7h the SysEx slot, FFh the meta slot,
// any other the channel slot.
struct HandlerSlot {
    DataGroup::u16 word;
    MusicData::far_ptr field;
    uint16_t ret;
};
HandlerSlot handler_slot(const SeqCopy& k, uint8_t status) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    if (status == 0xF0 || status == 0xF7) return {w.sysex_handler, s.sysex_handler, k.ret_sysex};
    if (status == 0xFF) return {w.meta_handler, s.meta_handler, k.ret_meta};
    return {w.channel_handler, s.channel_handler, k.ret_channel};
}

bool running_event(CpuRegs* r, const SeqCopy& k, EventStart* e) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    PlainReads rd;
    const uint16_t ds = r->DS;
    const FarPtr slot = rd.far(rd.word(ds, w.track_cursor.off), s.track_cursor.off);
    if (rd.byte(rd.far(slot.seg, slot.off)) & 0x80) return false;
    const uint8_t status = rd.byte(rd.far(rd.word(ds, w.status_cursor.off), s.status_cursor.off));
    const HandlerSlot slot_of = handler_slot(k, status);
    e->ret = slot_of.ret;
    const uint16_t es = rd.word(ds, slot_of.word.off);
    e->handler = rd.far(es, slot_of.field.off);
    if (!rd.ok()) return false;
    e->status = status;
    r->ES = es;
    return true;
}

// The six counters and lengths of the effect slots, each table's bytes
// from `steps` and `lengths` one after the other, read eight bytes at a time
// (the two bytes above them made not 0 and unlike each other): whether no
// counter is 0 and none is at its length.
bool sfx_counters_idle(uint32_t steps, uint32_t lengths) {
    uint64_t counters, ends;
    std::memcpy(&counters, &ram[steps], sizeof counters);
    std::memcpy(&ends, &ram[lengths], sizeof ends);
    constexpr uint64_t kAbove = 0xFFFF000000000000u, kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    const uint64_t live = counters | kAbove, apart = (counters ^ ends) | kAbove;
    const auto any_zero = [](uint64_t x) { return ((x - kOnes) & ~x & kTops) != 0; };
    return !any_zero(live) && !any_zero(apart);
}

// The stage programs' effect step over the six effect slots when no slot
// starts or ends a note and no poll falls due on the way: the six passes'
// back edges taken at once, nothing else changes. False (nothing done)
// otherwise.
bool sfx_slots_idle(CpuRegs* r, const SeqCopy& k) {
    if (!rt_fast_paths || poll_edges_free() < 6) return false;
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    const uint32_t ds = lin(r->DS, 0);
    if (ds + 0x10000 > kVgaWindow || w.sfx_step.off == 0xFFFF || w.sfx_length.off == 0xFFFF) return false;
    const auto word = [&](DataGroup::u16 at) {
        return static_cast<uint16_t>(ram[ds + at.off] | ram[ds + at.off + 1] << 8);
    };
    const uint32_t steps = lin(word(w.sfx_step), 0), lengths = lin(word(w.sfx_length), 0);
    if (steps + 0x10000 > kVgaWindow || lengths + 0x10000 > kVgaWindow) return false;
    if (s.sfx_step[0].off > 0xFFFA || s.sfx_length[0].off > 0xFFFA) return false;
    if (!sfx_counters_idle(steps + s.sfx_step[0].off, lengths + s.sfx_length[0].off)) return false;
    poll_edges_take(6);
    return true;
}

// The track scan of seq_track_end in one step where no poll falls due on
// the way: the earliest live track (of equal times the lowest, track 0 the
// first candidate whatever its state), ES left on the track count's
// segment as the loop's last test leaves it. False, with only ES set as
// that test sets it, where a poll would fall due.
bool scan_tracks(CpuRegs* r, const SeqCopy& k, uint16_t* next_out) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.track_end;
    const int16_t count = sw(music_get(r, w.track_count, s.track_count));
    const uint32_t passes = count > 1 ? static_cast<uint32_t>(count - 1) : 0;
    if (!rt_fast_paths || poll_edges_free() < passes) return false;
    const DataRef ds(r->DS);
    const MusicRef times(ds.get(w.next_time)), status(ds.get(w.status));
    uint16_t next = 0;
    int32_t earliest = times.get(s.track_next_time[0]);
    for (uint16_t i = 1; sw(i) < count; ++i) {
        const int32_t t = times.get(s.track_next_time[i]);
        if (t < earliest && status.get(s.track_status[i]) != kEndOfTrack) {
            next = i;
            earliest = t;
        }
    }
    poll_edges_take(passes);
    *next_out = next;
    return true;
}

// --- The step from one event to the next as one native step ---------------
//
// seq_track_end called from the dispatch, with smf_read_varlen and the
// runtime's _aFlshl under it, comes down to a few reads and stores where
// nothing can come between them: no tool watches the calls, the table has
// the program's own routines at their addresses, no poll falls due on the
// way, the song goes on (the current track and the next one have not
// ended) and the variables, the stack and the track's bytes lie apart in
// ordinary memory. track_end_step then leaves memory, the write and change
// counts, the registers and the poll countdown as the three routines do.

// A routine that the step stands in for, at its address (load-relative
// segment): the table entry last found there, looked up again only when it
// no longer holds the address.
struct HeldRoutine {
    uint16_t seg = 0, off = 0;
    int32_t key = -1;  // the table's key of the address
    Routine fn = nullptr;
    const FarEntry* entry = nullptr;

    // Whether the table has the routine at its address, not as an interrupt
    // handler.
    [[gnu::always_inline]] bool held() {
        if (!entry || entry->key != key) [[unlikely]] {
            entry = far_find(seg_rel(seg), off);
        }
        return entry && entry->routine == fn && !(entry->flags & FAR_ISR);
    }
};
HeldRoutine held_routine(uint16_t seg, uint16_t off, Routine fn) {
    return HeldRoutine{.seg = seg, .off = off, .key = static_cast<int32_t>(lin(seg, off)), .fn = fn};
}

// What the step needs of a program's copy beyond its record, worked out
// once: the parser's copy, the routines that the step stands in for, the
// table entries last found at their addresses, and the stretches of the
// driver data segment and the data group holding the variables it reads.
struct StepCopy {
    const SeqCopy* seq = nullptr;
    const SmfCopy* smf = nullptr;
    HeldRoutine track_end, varlen, lshl;
    uint16_t far_lo = 0, far_hi = 0;  // [lo, hi] in the driver data segment
    uint16_t ds_lo = 0, ds_hi = 0;    // [lo, hi] in the data group
    uint16_t words[7] = {};           // the data-group words naming the driver data segment
    // The variables' offsets: in the driver data segment, then in the data group.
    uint32_t track_cursor = 0, status_cursor = 0, track_count = 0, position = 0, next_time = 0, status = 0;
    uint32_t current = 0, clock = 0;
    // The dispatch's words and variables each lie whole in their segment.
    bool dispatch_plain = false;
    // The effect slots' counters and lengths as the idle test reads them:
    // the data-group words naming their segments, and their first bytes
    // there (each table's six bytes from it lie whole in its segment).
    bool sfx_plain = false;
    uint32_t sfx_step_word = 0, sfx_length_word = 0, sfx_step = 0, sfx_length = 0;
    bool usable = false;
};

// Where the step's stores go, worked out from the stack, the data group and
// the poll's scratch area, and kept while they stay the same: the key is
// SP, DS, SS and the load segment in one word, the scratch area in another.
struct StepPlace {
    const StepCopy* copy = nullptr;  // null: nothing seen yet
    uint64_t regs = 0, scratch = 0;
    bool plain = false;   // the data group and the driver data segment lie in ordinary memory
    bool usable = false;  // the stretches lie apart, each wholly in or out of the scratch area
    bool in_stack = false, in_far = false, in_ds = false;
    uint32_t stack = 0, ds = 0, far = 0;
    uint16_t seg = 0;  // the driver data segment
    // The dispatch's frame word for the wait (the stage programs'), 4 bytes
    // above SP, where it lies whole in ordinary memory and wholly in or out
    // of the scratch area.
    bool local_ok = false, in_local = false;
    uint32_t local = 0;
    // The return addresses of the step's three calls (CS above IP).
    uint32_t ret_track_end = 0, ret_varlen = 0, ret_lshl = 0;
};
uint64_t place_regs(const CpuRegs* r) {
    return r->SP | uint64_t{r->DS} << 16 | uint64_t{r->SS} << 32 | uint64_t{g_load_seg} << 48;
}
uint64_t place_scratch() { return g_scratch_lo | uint64_t{g_scratch_len} << 32; }

// The routine that a program's row has at seg:off (load-relative), or null.
Routine row_routine(const char* program, uint16_t seg, uint16_t off) {
    const ProgramRows* rows = program_rows(program);
    if (!rows) return nullptr;
    for (size_t i = 0; i < rows->count; ++i) {
        if (rows->rows[i].seg == seg && rows->rows[i].off == off) return rows->rows[i].routine;
    }
    return nullptr;
}

StepCopy make_step_copy(const SeqCopy& k) {
    static const SmfCopy* const kSmf[] = {&kSmfMenu, &kSmfProlog, &kSmfSel,  &kSmfStg1,  &kSmfStg2,
                                          &kSmfStg3, &kSmfStg4,   &kSmfStg5, &kSmfEpilog};
    StepCopy c;
    c.seq = &k;
    const MusicDriverState& s = *k.s;
    for (const SmfCopy* m : kSmf) {
        if (m->s == k.s) c.smf = m;
    }
    if (!c.smf || c.smf->seg != k.read_varlen.seg || c.smf->read_varlen != k.read_varlen.off) return c;
    c.track_end = held_routine(k.seg, k.track_end, row_routine(s.program, k.seg, k.track_end));
    c.varlen = held_routine(k.read_varlen.seg, k.read_varlen.off,
                            row_routine(s.program, k.read_varlen.seg, k.read_varlen.off));
    c.lshl = held_routine(c.smf->crt.seg, c.smf->crt.lshl, s_lshl);
    if (!c.track_end.fn || !c.varlen.fn) return c;

    // The variables' stretches; each must lie whole in its segment.
    uint32_t far_lo = 0xFFFF, far_hi = 0, ds_lo = 0xFFFF, ds_hi = 0;
    const auto far_var = [&](uint16_t off, uint16_t bytes) {
        far_lo = std::min<uint32_t>(far_lo, off);
        far_hi = std::max<uint32_t>(far_hi, uint32_t{off} + bytes);
    };
    const auto ds_var = [&](uint16_t off, uint16_t bytes) {
        ds_lo = std::min<uint32_t>(ds_lo, off);
        ds_hi = std::max<uint32_t>(ds_hi, uint32_t{off} + bytes);
    };
    far_var(s.track_cursor.off, 4);
    far_var(s.status_cursor.off, 4);
    far_var(s.track_count.off, 2);
    far_var(s.track_position[0].off, 4 * kSmfMaxTracks);
    far_var(s.track_next_time[0].off, 4 * kSmfMaxTracks);
    far_var(s.track_status[0].off, kSmfMaxTracks);
    const auto& w = s.words.track_end;
    size_t i = 0;
    for (DataGroup::u16 word : {w.status_cursor, s.words.read_varlen.track_cursor, w.next_time, w.track_count, w.status,
                                w.next_time_chosen, w.track_cursor}) {
        ds_var(word.off, 2);
        c.words[i++] = word.off;
    }
    ds_var(s.current_track.off, 2);
    ds_var(s.song_clock.off, 4);
    if (far_hi > 0x10000 || ds_hi > 0x10000) return c;
    const auto& pe = s.words.process_events;
    c.dispatch_plain = true;
    for (DataGroup::u16 word :
         {pe.track_cursor, pe.status_cursor, pe.channel_handler, pe.meta_handler, pe.sysex_handler, pe.song_ended}) {
        c.dispatch_plain &= word.off <= 0xFFFE;
    }
    for (MusicData::far_ptr field :
         {s.track_cursor, s.status_cursor, s.channel_handler, s.meta_handler, s.sysex_handler}) {
        c.dispatch_plain &= field.off <= 0xFFFC;
    }
    c.sfx_plain = k.effect_step && pe.sfx_step.off <= 0xFFFE && pe.sfx_length.off <= 0xFFFE &&
                  s.sfx_step[0].off <= 0xFFFA && s.sfx_length[0].off <= 0xFFFA;
    c.sfx_step_word = pe.sfx_step.off;
    c.sfx_length_word = pe.sfx_length.off;
    c.sfx_step = s.sfx_step[0].off;
    c.sfx_length = s.sfx_length[0].off;
    c.track_cursor = s.track_cursor.off;
    c.status_cursor = s.status_cursor.off;
    c.track_count = s.track_count.off;
    c.position = s.track_position[0].off;
    c.next_time = s.track_next_time[0].off;
    c.status = s.track_status[0].off;
    c.current = s.current_track.off;
    c.clock = s.song_clock.off;
    c.far_lo = static_cast<uint16_t>(far_lo);
    c.far_hi = static_cast<uint16_t>(far_hi - 1);
    c.ds_lo = static_cast<uint16_t>(ds_lo);
    c.ds_hi = static_cast<uint16_t>(ds_hi - 1);
    c.usable = true;
    return c;
}

// The program's copy of the step, when the step may stand in for the
// dispatched calls at all (the last look-up's entries, while they still hold
// the addresses and the program's routines); null otherwise.
const StepCopy* step_copy(const SeqCopy& k) {
    static StepCopy copies[9];
    static size_t used = 0;
    static StepCopy* last = nullptr;
    if (!music_direct_calls() || g_far_init != 1) return nullptr;
    StepCopy* c = last && last->seq == &k ? last : nullptr;
    for (size_t i = 0; !c && i < used; ++i) {
        if (copies[i].seq == &k) c = &copies[i];
    }
    if (!c) {
        if (used == std::size(copies)) return nullptr;
        c = &copies[used++];
        *c = make_step_copy(k);
    }
    last = c;
    if (!c->usable || !c->track_end.held() || !c->varlen.held() || !c->lshl.held()) return nullptr;
    return c;
}

// Where the n bytes from l lie against the poll's scratch area: wholly out
// of it (0), wholly in it (1), or across its edge (-1).
int scratch_side(uint32_t l, uint32_t n) {
    const uint32_t lo = g_scratch_lo, hi = g_scratch_lo + g_scratch_len;
    if (l + n <= lo || l >= hi) return 0;
    return l >= lo && l + n <= hi ? 1 : -1;
}

// Whether [a, a + n) and [b_lo, b_hi] (linear) lie apart.
bool apart(uint32_t a, uint32_t n, uint32_t b_lo, uint32_t b_hi) { return a + n <= b_lo || a > b_hi; }

// The segment's 64 KB in ordinary memory.
bool ordinary(uint16_t seg) { return lin(seg, 0) + 0x10000 <= kVgaWindow; }

// The stack bytes under the dispatch's SP that the step's frames take:
// seq_track_end's return address, BP, locals, SI and DI, and the return
// addresses of smf_read_varlen and _aFlshl.
constexpr uint16_t kStepStack = 26;

// The place of the step worked out again for the registers and the scratch
// area as they are.
[[gnu::noinline]] void place_again(StepPlace& p, const CpuRegs* r, const SeqCopy& k, const StepCopy& c) {
    p = StepPlace{.copy = &c, .regs = place_regs(r), .scratch = place_scratch()};
    const uint16_t seg = seg_rel(k.s->data_para);
    p.seg = seg;
    p.ret_track_end = far_return_word(seg_rel(k.seg), k.ret_track_end);
    p.ret_varlen = far_return_word(seg_rel(k.seg), k.ret_varlen);
    p.ret_lshl = far_return_word(seg_rel(c.smf->seg), c.smf->ret_varlen_lshl);
    if (k.effect_step && r->SP <= 0xFFFA) {
        const uint32_t l = lin(r->SS, static_cast<uint16_t>(r->SP + 4));
        const int side = scratch_side(l, 2);
        p.local_ok = l + 2 <= kVgaWindow && side >= 0;
        p.in_local = side > 0;
        p.local = l;
    }
    if (!ordinary(r->DS) || !ordinary(seg)) return;
    p.ds = lin(r->DS, 0);
    p.far = lin(seg, 0);
    p.plain = true;
    if (r->SP < kStepStack) return;
    p.stack = lin(r->SS, static_cast<uint16_t>(r->SP - kStepStack));
    if (p.stack + kStepStack > kVgaWindow) return;
    // The stack's bytes and the two stretches of variables apart.
    const uint32_t far_n = c.far_hi - c.far_lo + 1u, ds_n = c.ds_hi - c.ds_lo + 1u;
    if (!apart(p.ds + c.ds_lo, ds_n, p.far + c.far_lo, p.far + c.far_hi) ||
        !apart(p.stack, kStepStack, p.far + c.far_lo, p.far + c.far_hi) ||
        !apart(p.stack, kStepStack, p.ds + c.ds_lo, p.ds + c.ds_hi)) {
        return;
    }
    const int stack_side = scratch_side(p.stack, kStepStack);
    const int far_side = scratch_side(p.far + c.far_lo, far_n);
    const int ds_side = scratch_side(p.ds + c.ds_lo, ds_n);
    if (stack_side < 0 || far_side < 0 || ds_side < 0) return;
    p.in_stack = stack_side != 0;
    p.in_far = far_side != 0;
    p.in_ds = ds_side != 0;
    p.usable = true;
}

// The place of the step for the registers and the scratch area as they are.
const StepPlace& step_place(const CpuRegs* r, const SeqCopy& k, const StepCopy& c) {
    static StepPlace p;
    if (p.copy != &c || p.regs != place_regs(r) || p.scratch != place_scratch()) place_again(p, r, k, c);
    return p;
}

// A bit in each byte of d that is not 0: the byte's low seven bits plus 7Fh
// carry into its top bit and no further.
uint64_t changed_bytes(uint64_t d) {
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
    return ((((d & kLow) + kLow) | d) >> 7) & 0x0101010101010101u;
}
// The eight byte positions' counts summed.
uint32_t lanes_sum(uint64_t lanes) { return static_cast<uint32_t>((lanes * 0x0101010101010101u) >> 56); }

uint32_t ld32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint16_t ld16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// v stored at p; gives the bits that changed.
uint32_t st32(uint8_t* p, uint32_t v) {
    const uint32_t d = ld32(p) ^ v;
    std::memcpy(p, &v, sizeof v);
    return d;
}
uint32_t st16(uint8_t* p, uint16_t v) {
    const uint32_t d = ld16(p) ^ v;
    std::memcpy(p, &v, sizeof v);
    return d;
}

// seq_track_end as CALL FAR from the dispatch with SP on the dispatch's
// frame, as one step; false (nothing done) where it cannot stand in. The
// stores go to three stretches that lie apart (the stack, the driver data
// segment's variables and the data group's), so their order does not
// matter: each stretch's changes are gathered a byte position at a time and
// counted once, where the place says they count.
bool track_end_step(CpuRegs* r, const StepCopy& c, const StepPlace& place) {
    if (!place.usable) return false;
    uint8_t* const ds = &ram[place.ds];
    uint8_t* const far = &ram[place.far];
    const uint16_t seg = place.seg;

    // Every data-group word names the driver data segment.
    for (const uint16_t word : c.words) {
        if (ld16(ds + word) != seg) return false;
    }
    const uint16_t current = ld16(ds + c.current);
    const auto count = sw(ld16(far + c.track_count));
    if (current >= kSmfMaxTracks || count > static_cast<int16_t>(kSmfMaxTracks)) return false;
    // The cursors on the current track's elements, the track not ended.
    const uint32_t position = c.position + 4u * current;
    const uint32_t status = c.status + current;
    const uint32_t seg_hi = uint32_t{seg} << 16;
    if (ld32(far + c.track_cursor) != (position | seg_hi) || ld32(far + c.status_cursor) != (status | seg_hi) ||
        far[status] == kEndOfTrack) {
        return false;
    }

    // The delta time: at most four bytes, not wrapping in their segment.
    const uint32_t at = ld32(far + position);
    const auto pos_off = static_cast<uint16_t>(at), pos_seg = static_cast<uint16_t>(at >> 16);
    if (pos_off > 0xFFFC || !ordinary(pos_seg)) return false;
    const uint32_t bytes = lin(pos_seg, pos_off);
    uint32_t n = 1;
    uint8_t b = ram[bytes];
    uint32_t delta = b;
    if (b & 0x80) {
        delta &= 0x7F;
        do {
            if (n == 4) return false;
            b = ram[bytes + n++];
            delta = (delta << 7) + (b & 0x7Fu);
        } while (b & 0x80);
    }
    const uint32_t varlen_polls = n > 2 ? n - 2 : 0;
    const uint32_t passes = count > 1 ? static_cast<uint32_t>(count - 1) : 0;
    if (poll_edges_free() < varlen_polls + passes) return false;
    // The track's bytes apart from the stack's.
    if (!apart(place.stack, kStepStack, bytes, bytes + n - 1)) return false;

    // The current track at its next time, as seq_track_end stores it before
    // its scan; then the earliest live track. Where none is live but track
    // 0 (which is the first candidate whatever its state) and that one has
    // ended, the song ends: the time goes back and nothing is done.
    uint8_t* const times = far + c.next_time;
    const uint8_t* const states = far + c.status;
    uint8_t* const time_at = times + 4u * current;
    const uint32_t time_was = ld32(time_at);
    const uint32_t moved = time_was + delta;
    const uint32_t moved_d = st32(time_at, moved);
    uint16_t next = 0;
    auto earliest = static_cast<int32_t>(ld32(times));
    for (uint16_t i = 1; sw(i) < count; ++i) {
        const auto t = static_cast<int32_t>(ld32(times + 4u * i));
        if (t < earliest && states[i] != kEndOfTrack) {
            next = i;
            earliest = t;
        }
    }
    if (next == 0 && states[0] == kEndOfTrack) {
        std::memcpy(time_at, &time_was, sizeof time_was);
        return false;
    }

    // The stack: seq_track_end's return address, BP, SI and DI, the return
    // addresses of smf_read_varlen and of _aFlshl (once for each byte after
    // the first: CX ends at 0). A return address changes once for its four
    // bytes.
    uint8_t* const stack = &ram[place.stack];
    const auto below = [&](uint16_t d) { return stack + kStepStack - d; };
    uint32_t calls = (st32(below(4), place.ret_track_end) != 0) + (st32(below(22), place.ret_varlen) != 0);
    const uint64_t frame =
        st16(below(6), r->BP) | uint64_t{st16(below(16), r->SI)} << 16 | uint64_t{st16(below(18), r->DI)} << 32;
    uint32_t writes = 4 + 6 + 4;
    if (n > 1) {
        calls += st32(below(26), place.ret_lshl) != 0;
        writes += 4 * (n - 1);
        r->CX = 0;
    }
    const uint32_t stack_changes = calls + lanes_sum(changed_bytes(frame));
    // The driver data segment's variables and the data group's.
    const uint32_t moved_to = static_cast<uint16_t>(pos_off + n) | (at & 0xFFFF0000u);
    const uint64_t far_a = st32(far + position, moved_to) | uint64_t{moved_d} << 32;
    const uint64_t far_b = st32(far + c.track_cursor, (c.position + 4u * next) | seg_hi) |
                           uint64_t{st32(far + c.status_cursor, (c.status + next) | seg_hi)} << 32;
    const uint32_t far_changes = lanes_sum(changed_bytes(far_a) + changed_bytes(far_b));
    const uint32_t wait = static_cast<uint32_t>(earliest) - ld32(ds + c.clock);
    const uint64_t ds_d = st32(ds + c.clock, static_cast<uint32_t>(earliest)) | uint64_t{st16(ds + c.current, next)}
                                                                                    << 32;
    const uint32_t ds_changes = lanes_sum(changed_bytes(ds_d));
    writes += 16 + 6;
    poll_edges_take(varlen_polls + passes);
    g_mem_writes += writes;
    (place.in_stack ? g_scratch_changes : g_mem_changes) += stack_changes;
    (place.in_far ? g_scratch_changes : g_mem_changes) += far_changes;
    (place.in_ds ? g_scratch_changes : g_mem_changes) += ds_changes;
    r->ES = seg;
    r->AX = static_cast<uint16_t>(wait);
    r->DX = static_cast<uint16_t>(wait >> 16);
    return true;
}

// running_event where the place's verdict has the data group and the driver
// data segment in ordinary memory and the copy's words and variables lie
// whole in them: the words (which must name the driver data segment) and
// the cursors and handler slots read straight, only the bytes that the
// cursors lead to checked. False as for running_event, or where a word
// names another segment.
bool running_event_at(CpuRegs* r, const SeqCopy& k, const StepPlace& p, EventStart* e) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    const uint16_t seg = seg_rel(s.data_para);
    const uint8_t* const ds = &ram[p.ds];
    const uint8_t* const far = &ram[p.far];
    if (ld16(ds + w.track_cursor.off) != seg || ld16(ds + w.status_cursor.off) != seg) return false;
    PlainReads rd;
    const uint32_t slot = ld32(far + s.track_cursor.off);
    if (rd.byte(rd.far(static_cast<uint16_t>(slot >> 16), static_cast<uint16_t>(slot))) & 0x80) return false;
    const uint32_t at = ld32(far + s.status_cursor.off);
    const uint8_t status = rd.byte(FarPtr{static_cast<uint16_t>(at), static_cast<uint16_t>(at >> 16)});
    const HandlerSlot slot_of = handler_slot(k, status);
    e->ret = slot_of.ret;
    if (!rd.ok() || ld16(ds + slot_of.word.off) != seg) return false;
    const uint32_t handler = ld32(far + slot_of.field.off);
    e->handler = FarPtr{static_cast<uint16_t>(handler), static_cast<uint16_t>(handler >> 16)};
    e->status = status;
    r->ES = seg;
    return true;
}

// sfx_slots_idle through the place's verdict where the copy's tables and
// words lie whole in their segments.
bool sfx_idle(CpuRegs* r, const SeqCopy& k, const StepCopy* step, const StepPlace* p) {
    if (!p || !p->plain || !step->sfx_plain) return sfx_slots_idle(r, k);
    if (poll_edges_free() < 6) return false;
    const uint8_t* const ds = &ram[p->ds];
    const uint16_t steps = ld16(ds + step->sfx_step_word), lengths = ld16(ds + step->sfx_length_word);
    if (!ordinary(steps) || !ordinary(lengths) ||
        !sfx_counters_idle(lin(steps, 0) + step->sfx_step, lin(lengths, 0) + step->sfx_length)) {
        return false;
    }
    poll_edges_take(6);
    return true;
}

// The wait stored in the stage dispatch's frame word as MusicFrame's
// set_local stores it, at once where the place has the word.
void store_wait(CpuRegs* r, const MusicFrame& f, const StepPlace* p, uint16_t wait) {
    if (!p || !p->local_ok || !rt_fast_paths || r->BP != static_cast<uint16_t>(r->SP + 6)) {
        f.set_local(2, wait);
        return;
    }
    const uint32_t d = st16(&ram[p->local], wait);
    g_mem_writes += 2;
    (p->in_local ? g_scratch_changes : g_mem_changes) += ((d & 0xFF) != 0) + (d > 0xFF);
}

// The handler slot's call as the dispatch makes it (PUSH of the status, CALL
// FAR, the argument removed), where the place's stack stretch under SP takes
// the pushed words and the handler may be entered directly; false (nothing
// done) otherwise.
bool call_handler_at(CpuRegs* r, const SeqCopy& k, const StepPlace& p, const EventStart& e, const FarEntry*& entry) {
    if (!p.usable) return false;
    const Routine fn = music_direct_routine_at(entry, e.handler.seg, e.handler.off);
    if (!fn) return false;
    uint8_t* const top = &ram[p.stack + kStepStack];
    const uint32_t pushed =
        (st16(top - 2, e.status) != 0) + (st32(top - 6, far_return_word(seg_rel(k.seg), e.ret)) != 0);
    g_mem_writes += 6;
    (p.in_stack ? g_scratch_changes : g_mem_changes) += pushed;
    r->SP = static_cast<uint16_t>(r->SP - 6);
    far_enter_pushed(r, fn, e.handler.seg);
    drop_args(r, 2);
    return true;
}

// The event's start through the place's verdict where the pass has one for
// the dispatch, else through running_event.
bool event_start(CpuRegs* r, const SeqCopy& k, const StepPlace* p, EventStart* e) {
    if (!rt_fast_paths) return false;
    if (p && p->plain) return running_event_at(r, k, *p, e);
    return running_event(r, k, e);
}

// song_ended as the dispatch's loop reads it, ES left on the segment of its
// word.
uint8_t song_ended(CpuRegs* r, const SeqCopy& k, const StepPlace* p) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    if (p && p->plain && rt_fast_paths && ld16(&ram[p->ds + w.song_ended.off]) == p->seg) {
        r->ES = p->seg;
        return ram[p->far + s.song_ended.off];
    }
    return music_get(r, w.song_ended, s.song_ended);
}

// The place of the pass's fast steps for the registers as they are, where
// the copy has a step and its dispatch's variables lie whole in their
// segments; null otherwise.
const StepPlace* pass_place(const CpuRegs* r, const SeqCopy& k, const StepCopy* step) {
    return step && step->dispatch_plain ? &step_place(r, k, *step) : nullptr;
}

}  // namespace

void seq_reset() { g_restart_depth = 0; }
int seq_restart_depth() { return g_restart_depth; }

void seq_tick(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    MusicFrame f(r, 0);
    if (music_get(r, s.words.tick.playing, s.playing) != 0) {
        static const FarEntry* entry = nullptr;
        music_call_far_at(r, entry, seg_rel(k.seg), k.process_events, k.seg, k.ret_tick_events);
    } else {
        r->AX = 1;
    }
    f.leave();
}

void seq_process_events(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.process_events;
    // The stage programs keep the step's result in a frame word, the others
    // in SI.
    MusicFrame f(r, k.effect_step ? 2 : 0);
    // The program's step between events, its table entries looked at once
    // for the pass (the calls watched again before each step).
    const StepCopy* step = step_copy(k);
    uint16_t wait = 0;
    // The place of the fast steps, looked up again after anything but the
    // fast steps ran (a handler, an effect note, the routine of the step, a
    // poll).
    const StepPlace* place = pass_place(r, k, step);
    for (;;) {
        EventStart e;
        if (!event_start(r, k, place, &e)) {
            // The event's first byte: a status byte, or data under running status.
            const FarPtr slot = music_get(r, w.track_cursor, s.track_cursor);
            const FarPtr pos = follow(slot);
            const uint8_t first = rd8(pos.seg, pos.off);
            if (first & 0x80) {
                const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
                wr8(st.seg, st.off, first);
                wr16(slot.seg, slot.off, add_w(pos.off, 1));
            }
            const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
            e.status = rd8(st.seg, st.off);
            const HandlerSlot slot_of = handler_slot(k, e.status);
            e.handler = music_get(r, slot_of.word, slot_of.field);
            e.ret = slot_of.ret;
        }
        static const FarEntry* handler_entry = nullptr;
        if (!place || !call_handler_at(r, k, *place, e, handler_entry)) {
            push16(r, e.status);
            music_call_far_at(r, handler_entry, e.handler.seg, e.handler.off, k.seg, e.ret);
            drop_args(r, 2);
        }
        place = pass_place(r, k, step);

        if (k.effect_step && !sfx_idle(r, k, step, place)) {
            for (uint16_t i = 0; i < 6; ++i) {
                loop_poll(r, k.poll_sfx_slot);
                const DataRef counters(DataRef(r->DS).get(w.sfx_step));
                const uint8_t c = counters.get(s.sfx_step[i]);
                uint16_t velocity;
                uint16_t ret_sfx;
                if (c == 0) {
                    velocity = DataRef(DataRef(r->DS).get(w.sfx_start_arg)).get(s.sfx_start_arg[i]);
                    ret_sfx = k.ret_sfx_start;
                } else if (c == DataRef(DataRef(r->DS).get(w.sfx_length)).get(s.sfx_length[i])) {
                    velocity = 0;
                    ret_sfx = k.ret_sfx_end;
                } else {
                    continue;
                }
                push16(r, velocity);
                push16(r, i);
                music_call_far(r, k.seg, k.sfx_note, k.seg, ret_sfx);
                drop_args(r, 4);
                const DataRef again(DataRef(r->DS).get(w.sfx_step));
                again.add(s.sfx_step[i], 1);
            }
            place = pass_place(r, k, step);
        }

        if (!place || !music_direct_calls() || g_far_init != 1 || !track_end_step(r, *step, *place)) {
            static const FarEntry* track_end_entry = nullptr;
            music_call_far_at(r, track_end_entry, seg_rel(k.seg), k.track_end, k.seg, k.ret_track_end);
            place = pass_place(r, k, step);
        }
        wait = r->AX;
        if (k.effect_step) {
            store_wait(r, f, place, wait);
        } else {
            r->SI = wait;
        }
        if (wait != 0) break;
        if (song_ended(r, k, place) != 0) break;
        const bool polls = rt_poll_countdown <= 1;
        loop_poll(r, k.poll_events);
        if (polls) place = pass_place(r, k, step);
    }
    r->AX = wait != 0 ? wait : 1;
    f.leave();
}

void seq_track_end(CpuRegs* r, const SeqCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.track_end;
    MusicFrame f(r, 8);
    const DataRef ds(r->DS);

    // The current track past its event: ended, or on to its next delta time.
    const FarPtr st = music_get(r, w.status_cursor, s.status_cursor);
    const uint16_t current = ds.get(s.current_track);
    if (rd8(st.seg, st.off) == kEndOfTrack) {
        music_ref(r, w.next_time).set(s.track_next_time[current], kTrackEnded);
    } else {
        static const FarEntry* entry = nullptr;
        music_call_far_at(r, entry, seg_rel(k.read_varlen.seg), k.read_varlen.off, k.seg, k.ret_varlen);
        const uint32_t delta = uint32_t{r->DX} << 16 | r->AX;
        r->ES = rd16(r->DS, w.next_time.off);
        const uint16_t at = DataRef(r->DS).get(s.current_track);
        const FarPtr was = music_rd_far(r->ES, s.track_next_time[at].off);
        music_wr32(r->ES, s.track_next_time[at].off, (uint32_t{was.seg} << 16 | was.off) + delta);
    }

    // The earliest live track; of equal times the lowest. Track 0 is the
    // first candidate whatever its state.
    uint16_t next = 0;
    if (!scan_tracks(r, k, &next)) {
        for (uint16_t i = 1; sw(i) < sw(music_get(r, w.track_count, s.track_count)); ++i) {
            loop_poll(r, k.poll_scan);
            const MusicRef t = music_ref(r, w.next_time);
            if (t.get(s.track_next_time[i]) < t.get(s.track_next_time[next]) &&
                music_get(r, w.status, s.track_status[i]) != kEndOfTrack) {
                next = i;
            }
        }
    }

    if (music_get(r, w.status, s.track_status[next]) == kEndOfTrack) {
        // Every track has ended. A song that ends again inside the pass of
        // its own restart (nothing but end-of-track events, or all its
        // events on one tick) stops as if it did not loop.
        if (music_get(r, w.loop_flag, s.loop_flag) == 0 || g_restart_depth > 0) {
            music_ref(r, w.song_ended).set(s.song_ended, 1);
            call_far(r, nullptr, k.mus_stop.seg, k.mus_stop.off, k.seg, k.ret_stop);
            r->AX = 0;
            f.leave();
            return;
        }
        FarPtr song;
        if (k.song_source == SeqSongSource::Table) {
            const uint8_t n = music_get(r, w.song_number, s.song_number);
            song = music_get(r, w.song_table, s.song_table[n]);
        } else {
            song = music_get(r, w.song_buffer, s.song_buffer);
        }
        call_far_args(r, FarAddr{k.parse_header.seg, k.parse_header.off}, k.seg, k.ret_parse, {song.off, song.seg});
        music_ref(r, w.track_cursor).set(s.track_cursor, music_element_ptr(s, s.track_position, 0));
        music_ref(r, w.status_cursor).set(s.status_cursor, music_element_ptr(s, s.track_status, 0));
        if (k.restart_sets_tempo) {
            call_far_args(r, FarAddr{k.apply_tempo.seg, k.apply_tempo.off}, k.seg, k.ret_tempo,
                          {music_get(r, w.song_buffer, s.division), static_cast<uint16_t>(kDefaultTempo),
                           static_cast<uint16_t>(kDefaultTempo >> 16)});
        }
        // The song's first events. Their pass leaves the track whose event
        // comes next current, the clock at that event's time, and the wait
        // until it in AX; whoever ran the outer pass arms the timer with it.
        ++g_restart_depth;
        call_far(r, nullptr, k.seg, k.process_events, k.seg, k.ret_restart_events);
        --g_restart_depth;
        r->DX = 0;
        f.leave();
        return;
    }

    // Track `next` current: the clock moves on to its event.
    const MusicRef t = music_ref(r, w.next_time_chosen);
    const uint32_t time = static_cast<uint32_t>(t.get(s.track_next_time[next]));
    const uint32_t wait = time - DataRef(r->DS).get(s.song_clock);
    music_wr32(r->DS, s.song_clock.off, time);
    music_set(r, w.track_cursor, s.track_cursor, music_element_ptr(s, s.track_position, next));
    music_set(r, w.status_cursor, s.status_cursor, music_element_ptr(s, s.track_status, next));
    ds.set(s.current_track, next);
    r->AX = static_cast<uint16_t>(wait);
    r->DX = static_cast<uint16_t>(wait >> 16);
    f.leave();
}
