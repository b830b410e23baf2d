// Loading one song of the device's music file into the song buffer.
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "core/arith.h"
#include "core/frame.h"
#include "core/routine.h"
#include "dos/failed_load.h"
#include "dos/heap.h"
#include "game/music_control/music_control.h"
#include "game/music_control/music_file.h"

namespace {

// Frame of the routine (104 bytes of locals below BP).
constexpr uint16_t kSizes = 100;  // BP-100: the 22 song sizes
constexpr uint16_t kNames = 56;   // BP-56: four 13-byte names, devices 1 to 4
constexpr uint16_t kStream = 4;   // BP-4, BP-2: the FILE far pointer
constexpr uint16_t kNameSlot = 13;

// CALL FAR into the program's C runtime with the words pushed last to first;
// the caller removes them.
void crt_call(CpuRegs* r, const MusControlCopy& k, uint16_t fn, std::initializer_list<uint16_t> args) {
    call_far_args(r, FarAddr{k.crt.seg, fn}, k.seg, k.load_music_file, args);
}

// The bytes of the DOS memory block that seg:off lies in, from seg:off to
// the block's end (the heap knows the size it was asked for). A pointer
// outside every block may use the rest of its segment.
uint32_t room_at(FarPtr p) {
    const uint32_t at = (uint32_t{p.seg} << 4) + p.off;
    for (int i = 0; i < g_n; ++i) {
        const HeapBlock& b = g_b[i];
        const uint32_t start = uint32_t{b.segment} << 4;
        if (b.used && at >= start && at < start + b.requested) return start + b.requested - at;
    }
    return 0x10000u - p.off;
}

// Without a music file the program says so and leaves for the next one. A
// copy whose chain routine has no address on record (the menu's) says it,
// loads nothing and returns.
void without_music(CpuRegs* r, const MusControlCopy& k, const LoadFailure& failure) {
    if (k.prg_chain_next.seg == 0 && k.prg_chain_next.off == 0) return dos_say_failed_load(failure, false);
    dos_leaving_on_failed_load(failure);
    call_far(r, nullptr, k.prg_chain_next.seg, k.prg_chain_next.off, k.seg, k.load_music_file);
}

}  // namespace

void mus_load_music_file(CpuRegs* r, const MusControlCopy& k) {
    const MusicDriverState& s = *k.s;
    const auto& w = s.words.load;
    CFrame f(r, 104, {Saved::SI, Saved::DI});
    const uint16_t bp = r->BP;
    const uint16_t ss = r->SS;
    const uint16_t ds = r->DS;
    const auto frame = [bp](uint16_t d) { return static_cast<uint16_t>(bp - d); };

    // The name table, one 13-byte slot per device.
    static constexpr uint16_t kCopied[4] = {13, 10, 9, 9};
    for (uint16_t n = 0; n < 4; ++n) {
        const uint16_t slot = frame(static_cast<uint16_t>(kNames - n * kNameSlot));
        crt_call(r, k, k.crt.fmemcpy, {slot, ss, k.music_file_names[n], ds, kCopied[n]});
        if (kCopied[n] < kNameSlot) {
            crt_call(r, k, k.crt.fmemset2,
                     {add_w(slot, kCopied[n]), ss, 0, static_cast<uint16_t>(kNameSlot - kCopied[n])});
        }
    }

    call_far(r, nullptr, k.seg, k.stop, k.seg, k.load_music_file);

    const uint8_t device = music_ref(r, w.device).get(s.device);
    const char* file = music_file_name(device);
    if (!file) {
        // Only the four names exist: no name is read outside the table.
        without_music(r, k,
                      {.kind = LoadFailureKind::kNoMusic,
                       .program = k.program,
                       .file = nullptr,
                       .device = device,
                       .fault = FileFault::kNotOpened});
        f.leave();
        return;
    }
    const uint16_t name = add_w(frame(kNames), static_cast<uint16_t>(device * kNameSlot - kNameSlot));
    crt_call(r, k, k.crt.fopen, {name, ss, k.mode_string, ds});
    const FarPtr stream{r->AX, r->DX};
    f.set_local(kStream, stream.off);
    f.set_local(kStream - 2, stream.seg);
    if (stream.off == 0 && stream.seg == 0) {
        without_music(r, k,
                      {.kind = LoadFailureKind::kMusicFile,
                       .program = k.program,
                       .file = file,
                       .device = 0,
                       .fault = FileFault::kNotOpened});
        f.leave();  // the chain does not come back; nothing is read if it does
        return;
    }

    crt_call(r, k, k.crt.fread, {frame(kSizes), ss, kMusicSizeTable, 1, stream.off, stream.seg});
    if (r->AX != 1) std::fprintf(stderr, "qx: %s: the table of song sizes is cut short\n", file);
    const auto size_of = [&](uint16_t slot) { return f.stack.rd16(add_w(frame(kSizes), 2 * slot)); };

    const MusicRef requests = music_ref(r, w.song_request);
    for (uint16_t i = 0; i < kMusicSlots; ++i) {
        r->SI = i;
        if (requests.get(s.song_request[i]) == 0) {
            crt_call(r, k, k.crt.fseek, {stream.off, stream.seg, size_of(i), 0, 1});
            loop_poll(r, code_addr(k.seg, k.load_music_file));
            continue;
        }
        const FarPtr buffer = music_ref(r, w.song_buffer).get(s.song_buffer);
        const uint16_t size = size_of(i);
        const uint32_t room = room_at(buffer);
        const uint16_t n = size <= room ? size : static_cast<uint16_t>(room);
        if (n < size) {
            std::fprintf(stderr, "qx: %s: song slot %u (%u bytes) is cut to its %u-byte buffer\n", file, i, size, n);
        }
        crt_call(r, k, k.crt.fread, {buffer.off, buffer.seg, n, 1, stream.off, stream.seg});
        if (n != 0 && r->AX != 1) {
            std::fprintf(stderr, "qx: %s: song slot %u is cut short by the end of the file\n", file, i);
        }
        music_unscramble(buffer.seg, buffer.off, n, file, i, r, code_addr(k.seg, k.load_music_file));
        break;
    }
    crt_call(r, k, k.crt.fclose, {stream.off, stream.seg});
    f.leave();
}
