// Each program's copies of the MPU-401 module and the MIDI back-end: their
// addresses, the variables they reach and the words through which they reach
// them, the routines they call, the offsets their far calls push and their
// poll sites.
#include "core/programs/runtime.h"
#include "game/music_midi/music_midi.h"
#include "core/programs/addresses.h"

namespace {

// The module as every program but the ending links it: the same code
// wherever it lies, so each return offset is the same distance from its
// routine's entry and each poll site from the routine's start.
constexpr MpuWrite mpu_write(FarAddr entry) {
    return {
        .entry = entry.off,
        .ret_inp = addr::past(entry.off, 0x15),
        .ret_outp = addr::past(entry.off, 0x3E),
        .poll_wait = code_addr(entry.seg, entry.off) + 0x2F,
    };
}

template <class P>
constexpr MpuCopy mpu_copy(const char* program) {
    constexpr uint16_t init = P::mpu_init.off;
    constexpr uint16_t command = P::mpu_command.off;
    constexpr uint32_t command_at = code_addr(P::mpu_command.seg, command);
    return {
        .program = program,
        .separate_build = false,
        .seg = P::mpu_init.seg,
        .init = init,
        .command = command,
        .write_data = mpu_write(P::mpu_write_data),
        .write_data2 = mpu_write(P::mpu_write_data2),
        .crt = P::crt_entries,
        .ret_init_inp = init + 0x1A,
        .ret_init_reset = init + 0x28,
        .ret_init_uart = init + 0x34,
        .ret_cmd_wait = command + 0x15,
        .ret_cmd_outp = command + 0x3E,
        .ret_cmd_byte = command + 0x50,
        .ret_cmd_data = command + 0x76,
        .poll_cmd_wait = command_at + 0x2F,
        .poll_cmd_byte = command_at + 0x6A,
        .poll_cmd_ack = command_at + 0x8F,
    };
}

}  // namespace

const MpuCopy kMpuMenu = mpu_copy<addr::Menu>("menu");
const MpuCopy kMpuProlog = mpu_copy<addr::Prolog>("prolog");
const MpuCopy kMpuSel = mpu_copy<addr::Sel>("sel");
const MpuCopy kMpuStg1 = mpu_copy<addr::Stg1>("stg1");
const MpuCopy kMpuStg2 = mpu_copy<addr::Stg2>("stg2");
const MpuCopy kMpuStg3 = mpu_copy<addr::Stg3>("stg3");
const MpuCopy kMpuStg4 = mpu_copy<addr::Stg4>("stg4");
const MpuCopy kMpuStg5 = mpu_copy<addr::Stg5>("stg5");

// The ending's own build: its counters live in the frame, and it links no
// second writer.
const MpuCopy kMpuEpilog = {
    .program = "epilog",
    .separate_build = true,
    .seg = addr::epilog::mpu_init.seg,
    .init = 0x0004,
    .command = 0x0044,
    .write_data = {0x00E5, 0x00FC, 0x0127, 0x1B08},
    .write_data2 = {kNoEntry, 0, 0, 0},
    .crt = addr::epilog::crt_entries,
    .ret_init_inp = 0x0020,
    .ret_init_reset = 0x002F,
    .ret_init_uart = 0x003B,
    .ret_cmd_wait = 0x005B,
    .ret_cmd_outp = 0x0086,
    .ret_cmd_byte = 0x009A,
    .ret_cmd_data = 0x00C2,
    .poll_cmd_wait = 0x1A67,
    .poll_cmd_byte = 0x1AA6,
    .poll_cmd_ack = 0x1ACC,
};

namespace {

// The MIDI back-end's offsets in its routines: the same code in every
// program, but for the channel handler of the ending's separate build,
// whose output calls and dispatch lie a few bytes later.
struct ChannelPlaces {
    bool separate_build;
    uint16_t ret_status, ret_one, ret_first, ret_faded, ret_second, poll_dispatch;  // from the entry
};
constexpr ChannelPlaces kSharedChannel = {
    .separate_build = false,
    .ret_status = 0x26,
    .ret_one = 0x105,
    .ret_first = 0x4A,
    .ret_faded = 0xB3,
    .ret_second = 0xD6,
    .poll_dispatch = 0x127,
};
constexpr ChannelPlaces kEndingChannel = {
    .separate_build = true,
    .ret_status = 0x27,
    .ret_one = 0x10A,
    .ret_first = 0x4C,
    .ret_faded = 0xB8,
    .ret_second = 0xDB,
    .poll_dispatch = 0x12C,
};

// A program's copy: its routines' places, and the variables of its driver
// record (game/music_control/music_state.h) through each routine's words.
template <class P>
constexpr MidCopy mid_copy(const char* program, const MusicDriverState& s, const ChannelPlaces& c) {
    constexpr uint16_t ch = P::mid_channel_event.off;
    constexpr uint16_t meta = P::mid_meta_event.off;
    constexpr uint16_t sx = P::mid_sysex_event.off;
    constexpr uint32_t meta_at = code_addr(P::mid_meta_event.seg, meta);
    constexpr uint32_t sx_at = code_addr(P::mid_sysex_event.seg, sx);
    const MusicSegWords& w = s.words;
    return {
        .program = program,
        .separate_build = c.separate_build,
        .seg = P::mid_channel_event.seg,
        .channel_event = ch,
        .meta_event = meta,
        .sysex_event = sx,
        .smf_read_varlen = P::smf_read_varlen.off,
        .smf_apply_tempo = P::smf_apply_tempo.off,
        .crt = P::crt_entries,
        .ch_out_vector = {.word = w.mid_channel.out_vector, .field = s.out_vector},
        .ch_track_cursor = {.word = w.mid_channel.track_cursor_late, .field = s.track_cursor},
        .ch_track_cursor_first = {.word = w.mid_channel.track_cursor, .field = s.track_cursor},
        .ch_velocity_cut = {.word = w.mid_channel.velocity_cut, .field = s.velocity_cut},
        .ch_velocity_cut_on = {.word = w.mid_channel.velocity_cut_on, .field = {s.velocity_cut_on.off}},
        .ret_ch_status = addr::past(ch, c.ret_status),
        .ret_ch_one = addr::past(ch, c.ret_one),
        .ret_ch_first = addr::past(ch, c.ret_first),
        .ret_ch_faded = addr::past(ch, c.ret_faded),
        .ret_ch_second = addr::past(ch, c.ret_second),
        .poll_ch_dispatch = code_addr(P::mid_channel_event.seg, ch) + c.poll_dispatch,
        .meta = meta_common(s, w.mid_meta, meta),
        .meta_out_vector = {.word = w.mid_meta.out_vector, .field = s.out_vector},
        .ret_meta_status = meta + 0x12D,
        .ret_meta_type = meta + 0x14C,
        .ret_meta_data = meta + 0x19E,
        .ret_meta_varlen = meta + 0x161,
        .poll_meta = {meta_at + 0x1B4, meta_at + 0x1C1},
        .sx_out_vector = {.word = w.mid_sysex.out_vector, .field = s.out_vector},
        .sx_track_cursor = {.word = w.mid_sysex.track_cursor, .field = s.track_cursor},
        .ret_sx_varlen = sx + 0x0E,
        .ret_sx_status = sx + 0x24,
        .ret_sx_data = sx + 0x5E,
        .poll_sx = {sx_at + 0x74, sx_at + 0x81},
    };
}

}  // namespace

const MidCopy kMidMenu = mid_copy<addr::Menu>("menu", kMusicMenu, kSharedChannel);
const MidCopy kMidProlog = mid_copy<addr::Prolog>("prolog", kMusicProlog, kSharedChannel);
const MidCopy kMidSel = mid_copy<addr::Sel>("sel", kMusicSel, kSharedChannel);
const MidCopy kMidStg1 = mid_copy<addr::Stg1>("stg1", kMusicStg1, kSharedChannel);
const MidCopy kMidStg2 = mid_copy<addr::Stg2>("stg2", kMusicStg2, kSharedChannel);
const MidCopy kMidStg3 = mid_copy<addr::Stg3>("stg3", kMusicStg3, kSharedChannel);
const MidCopy kMidStg4 = mid_copy<addr::Stg4>("stg4", kMusicStg4, kSharedChannel);
const MidCopy kMidStg5 = mid_copy<addr::Stg5>("stg5", kMusicStg5, kSharedChannel);
const MidCopy kMidEpilog = mid_copy<addr::Epilog>("epilog", kMusicEpilog, kEndingChannel);
