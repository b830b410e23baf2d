// The menu's copies of the music driver and of its start-up and quit, run
// at the menu's addresses with the menu's rows and runtime. Each reaches the
// driver data only through the data-group words of its own: every other
// word of the data group names a decoy segment with plausible data of its
// own, and putting the decoy into any one of a copy's words changes what
// the copy does. The song start runs the menu's whole chain, through the
// parser, the sequencer and the MIDI handlers to the real MPU-401 output.
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dos/crt_shims.h"
#include "game/music_control/music_file.h"
#include "host/ports.h"
#include "tests/game/music_control/music_fixture.h"
#include "tests/support/devices.h"

namespace musictest {
namespace {

constexpr uint16_t kDecoySeg = 0x8000;      // what every other word of the data group names
constexpr uint16_t kDecoyImage = 0x8800;    // the song that the decoy's song buffer holds
constexpr uint16_t kBufferSeg = 0x7800;     // the song buffer of the music file loader
constexpr uint16_t kDecoySinkOff = 0x0010;  // the decoy's output vector, at the caller's segment

// Routines of other components and of the C runtime, at the menu's addresses.
constexpr FarAddr kMtmrInstall{0x072A, 0x005C}, kMtmrRemove{0x072A, 0x00A4}, kAdlColdInit{0x0658, 0x0006},
    kAdlVoiceVolume{0x0658, 0x02F7}, kAdlNoteOff{0x0658, 0x04D7}, kSpkTone{0x0269, 0x006A}, kResInit{0x0593, 0x0008},
    kTmrInstall{0x0269, 0x0000}, kKbdInstall{0x02EA, 0x000A}, kKbdRestore{0x02EA, 0x0114}, kTmrRestore{0x0269, 0x003C},
    kVideoMode{0x028B, 0x00A0}, kSoundOff{0x0000, 0x0B15}, kExit{0x073F, 0x01DD}, kPuts{0x073F, 0x092C},
    kMpuWrite{0x00DB, 0x00E5};

FarPtr real_ptr(FarAddr a) { return FarPtr{a.off, seg_rel(a.seg)}; }

// A two-track song: tempo and end on track 0; on track 1 a note-on of `note`
// at time 0, its note-off 96 ticks later, end.
std::vector<uint8_t> song(uint8_t note) {
    return {'M', 'T', 'h', 'd', 0,    0,    0,    6,    0,    1,    0,    2,    0,    0x60, 'M',  'T',  'r', 'k',
            0,   0,   0,   11,  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00, 'M',  'T', 'r',
            'k', 0,   0,   0,   12,   0x00, 0x90, note, 0x64, 0x60, 0x80, note, 0x00, 0x00, 0xFF, 0x2F, 0x00};
}
constexpr uint16_t kTrack0Event = 0x17, kTrack1Event = 0x2A;  // first event bytes after the deltas

// What a MIDI device hears from a song start: all notes off and the
// controllers reset on the 16 channels, then the song's note at time 0.
std::vector<uint8_t> controller_bytes(uint8_t controller) {
    std::vector<uint8_t> out;
    for (uint8_t ch = 0; ch < 16; ++ch) out.insert(out.end(), {static_cast<uint8_t>(0xB0 + ch), controller, 0});
    return out;
}

class MenuCopies : public MusicTest {
public:
    using MachineTest::call;
    using MachineTest::peek_bytes;
    using MachineTest::poke_bytes;
    using MachineTest::push_args;
    using MachineTest::r;
    using MusicTest::calls_at;
    using MusicTest::data_seg;
    using MusicTest::ds;
    using MusicTest::far;
    using MusicTest::game;
    std::vector<uint16_t> shift_returns;
    qxtest::AudioLog audio;

    // The spy calls other than the long shifts, in order.
    std::vector<qxtest::SpyCall> others() const {
        std::vector<qxtest::SpyCall> out;
        for (const qxtest::SpyCall& c : spies.calls) {
            if (!(c.seg == kSmfMenu.crt.seg && c.off == kSmfMenu.crt.lshl)) out.push_back(c);
        }
        return out;
    }
    size_t count_at(FarAddr a) const { return calls_at(a).size(); }
    void put_str(uint16_t off, const std::string& text) {
        for (size_t i = 0; i <= text.size(); ++i) {
            poke8(kDs, static_cast<uint16_t>(off + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    // The MIDI device and its output, the real MPU-401 routine.
    void midi_device() {
        far().set(kMusicMenu.device, 3);
        far().set(kMusicMenu.out_vector, real_ptr(kMpuWrite));
    }
    void place_song() {
        poke_bytes(kImageSeg, 0, song(0x3C));
        far().set(kMusicMenu.song_buffer, FarPtr{0, kImageSeg});
    }
    // The menu's own header parse over the song, as the song start makes it.
    void parse_song() {
        place_song();
        push_args({0x0000, kImageSeg});
        call(0x00F2, 0x02FF);
    }

protected:
    void SetUp() override {
        MusicTest::SetUp();
        spies.at(kSmfMenu.crt.seg, kSmfMenu.crt.lshl, [this](CpuRegs* rr) {
            shift_returns.push_back(rd16(rr->SS, rr->SP));
            s_lshl(rr);
            rr->SP = static_cast<uint16_t>(rr->SP - 4);
        });
        for (FarAddr a : {kMtmrInstall, kMtmrRemove, kAdlColdInit, kAdlVoiceVolume, kAdlNoteOff, kSpkTone, kResInit,
                          kTmrInstall, kKbdInstall, kKbdRestore, kTmrRestore, kVideoMode, kSoundOff, kExit, kPuts}) {
            spies.at(a.seg, a.off);
        }
        spies.at(qxtest::kCallerSeg, kDecoySinkOff);

        // Every word of the data group around the menu's and every driver
        // word of the other programs names the decoy; then the menu's driver
        // words (0BC4h to 0C10h, and the loader's 0C3Eh and 0C40h) name the
        // driver data, as the loader's relocation leaves them.
        for (uint16_t w = 0x0B00; w < 0x0D00; w += 2) poke16(kDs, w, kDecoySeg);
        for (const char* p : kPrograms) {
            uint16_t words[sizeof(MusicSegWords) / 2];
            std::memcpy(words, &control_of(p).s->words, sizeof words);
            for (uint16_t w : words) {
                if (w != kNoWord) poke16(kDs, w, kDecoySeg);
            }
        }
        use_program("menu");
        for (uint16_t w = 0x0BC4; w <= 0x0C10; w += 2) poke16(kDs, w, data_seg());
        poke16(kDs, 0x0C3E, data_seg());
        poke16(kDs, 0x0C40, data_seg());

        // The decoy holds a driver state of its own.
        MusicRef decoy(kDecoySeg);
        decoy.set(kMusicMenu.out_vector, FarPtr{kDecoySinkOff, seg_rel(qxtest::kCallerSeg)});
        decoy.set(kMusicMenu.song_buffer, FarPtr{0, kDecoyImage});
        poke_bytes(kDecoyImage, 0, song(0x40));
        decoy.set(kMusicMenu.track_cursor, FarPtr{kMusicMenu.track_position[0].off, kDecoySeg});
        decoy.set(kMusicMenu.track_position[0], FarPtr{0x0400, kImageSeg});
        poke_bytes(kImageSeg, 0x0400, {0x05, 0x00, 0x00, 0x00});
    }
};

// One menu copy: where it is, the data-group words that must name the
// driver data, what it is given, and what differs from what it must leave.
struct MenuCase {
    const char* routine;
    uint16_t seg, off;
    std::vector<uint16_t> words;
    std::function<void(MenuCopies&)> arrange;
    std::function<std::vector<std::string>(MenuCopies&)> faults;
};

// Collects the expectations that do not hold.
struct Faults {
    std::vector<std::string> list;
    template <class A, class B>
    void eq(const char* what, const A& got, const B& want) {
        if (!(got == want)) list.push_back(what);
    }
};

const std::vector<uint8_t> kSongStart = [] {
    std::vector<uint8_t> v = controller_bytes(0x7B);
    const std::vector<uint8_t> reset = controller_bytes(0x79);
    v.insert(v.end(), reset.begin(), reset.end());
    v.insert(v.end(), {0x90, 0x3C, 0x64});
    return v;
}();

const MenuCase kMenuCases[] = {
    {"mus_ensure_timer",
     0x00F2,
     0x0004,
     {},
     [](MenuCopies& t) {
         t.ds().set(kMusicMenu.timer_installed, 0);
         t.ds().set(kMusicProlog.timer_installed, 1);  // another program's byte
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("installed once", t.count_at(kMtmrInstall), 1u);
         if (t.count_at(kMtmrInstall) == 1) f.eq("labelled", t.calls_at(kMtmrInstall)[0].ret_off, 0x0004);
         f.eq("timer byte", t.ds().get(kMusicMenu.timer_installed), 1);
         return f.list;
     }},
    {"mus_select_device",
     0x00F2,
     0x1471,
     {0x0C0A, 0x0C00, 0x0C0C, 0x0C0E, 0x0C10},
     [](MenuCopies& t) {
         t.far().set(kMusicMenu.device, 2);
         t.far().set(kMusicMenu.midi_interface, 1);
         t.ds().set(kMusicMenu.timer_installed, 1);
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("output vector", t.far().get(kMusicMenu.out_vector), real_ptr({0x034D, 0x001F}));
         f.eq("channel slot", t.far().get(kMusicMenu.channel_handler), real_ptr({0x00F2, 0x09C8}));
         f.eq("meta slot", t.far().get(kMusicMenu.meta_handler), real_ptr({0x00F2, 0x0D23}));
         f.eq("SysEx slot", t.far().get(kMusicMenu.sysex_handler), real_ptr({0x00F2, 0x0F2F}));
         f.eq("AdLib set up", t.count_at(kAdlColdInit), 1u);
         if (t.count_at(kAdlColdInit) == 1) f.eq("at 388h", t.calls_at(kAdlColdInit)[0].args[0], 0x0388);
         return f.list;
     }},
    {"mus_start_song",
     0x00F2,
     0x002E,
     {0x0BC4, 0x0BC6, 0x0BC8, 0x0BCA},
     [](MenuCopies& t) {
         t.ds().set(kMusicMenu.timer_installed, 1);
         t.midi_device();
         t.place_song();
         t.far().set(kMusicMenu.song_number, 3);
         t.ds().set(kMusicMenu.song_loop_table[3], 1);
         t.far().set(kMusicMenu.channel_handler, real_ptr({0x00F2, 0x10B9}));
         t.far().set(kMusicMenu.meta_handler, real_ptr({0x00F2, 0x11F9}));
         t.far().set(kMusicMenu.sysex_handler, real_ptr({0x00F2, 0x13D5}));
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("started", t.r.AX, 1);
         f.eq("what the MIDI device hears", t.audio.midi, kSongStart);
         f.eq("loop flag", t.far().get(kMusicMenu.loop_flag), 1);
         f.eq("playing", t.far().get(kMusicMenu.playing), 1);
         return f.list;
     }},
    {"mus_stop (AdLib)",
     0x00F2,
     0x0468,
     {0x0BDE, 0x0BDC, 0x0BE0},
     [](MenuCopies& t) {
         t.far().set(kMusicMenu.device, 2);
         t.far().set(kMusicMenu.out_vector, real_ptr(kMpuWrite));
         t.far().set(kMusicMenu.playing, 1);
         for (uint16_t v = 0; v < 11; ++v) t.far().set(kMusicMenu.voice_volume[v], 0x55);
         g_io.pit_reload[0] = 1234;
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("playing", t.far().get(kMusicMenu.playing), 0);
         for (uint16_t v = 0; v < 11; ++v) f.eq("voice volume", t.far().get(kMusicMenu.voice_volume[v]), 0);
         f.eq("volumes set", t.count_at(kAdlVoiceVolume), 11u);
         f.eq("notes off", t.count_at(kAdlNoteOff), 11u);
         f.eq("timer at its base rate", g_io.pit_reload[0].load(), 0);
         return f.list;
     }},
    {"mus_stop (MIDI)",
     0x00F2,
     0x0468,
     {0x0BCA},
     [](MenuCopies& t) { t.midi_device(); },
     [](MenuCopies& t) {
         Faults f;
         f.eq("what the MIDI device hears", t.audio.midi, controller_bytes(0x7B));
         return f.list;
     }},
    {"mus_shutdown",
     0x00F2,
     0x00D2,
     {},
     [](MenuCopies& t) {
         t.ds().set(kMusicMenu.timer_installed, 1);
         t.far().set(kMusicMenu.device, 1);
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("speaker off by the stop", t.count_at(kSpkTone), 1u);
         f.eq("timer removed", t.count_at(kMtmrRemove), 1u);
         f.eq("timer byte", t.ds().get(kMusicMenu.timer_installed), 0);
         return f.list;
     }},
    {"mus_load_music_file",
     0x00F2,
     0x1588,
     {0x0C0A, 0x0C40, 0x0C3E},
     [](MenuCopies& t) {
         std::string file;
         const uint16_t n5 = static_cast<uint16_t>(song(0x3C).size());
         const std::vector<uint16_t> sizes = {0, 0, 0, 0, 0, n5};
         for (int k = 0; k < kMusicSlots; ++k) {
             const uint16_t n = k < 6 ? sizes[static_cast<size_t>(k)] : 0;
             file += static_cast<char>(n & 0xFF);
             file += static_cast<char>(n >> 8);
         }
         for (uint8_t b : song(0x3C)) file += static_cast<char>(b ^ 0x5A);
         t.game.write("MT32.DAT", file);
         const char* names[] = {"INTERNAL.DAT", "ADLIB.DAT", "MT32.DAT", "SC55.DAT"};
         for (int n = 0; n < 4; ++n) t.put_str(kMusMenu.music_file_names[n], names[n]);
         t.put_str(kMusMenu.mode_string, "rb");
         t.midi_device();
         t.far().set(kMusicMenu.song_buffer, FarPtr{0, kBufferSeg});
         t.far().set(kMusicMenu.song_request[5], 1);
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("the song in the buffer", t.peek_bytes(kBufferSeg, 0, song(0x3C).size()), song(0x3C));
         return f.list;
     }},
    {"smf_read_be16",
     0x00F2,
     0x00FE,
     {},
     [](MenuCopies& t) {
         t.poke_bytes(kImageSeg, 0x0010, {0x12, 0x34});
         t.push_args({0x0010, kImageSeg});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("value", t.r.AX, 0x1234);
         return f.list;
     }},
    {"smf_read_be32",
     0x00F2,
     0x0147,
     {},
     [](MenuCopies& t) {
         t.poke_bytes(kImageSeg, 0x0010, {0x12, 0x34, 0x56, 0x78});
         t.push_args({0x0010, kImageSeg});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("value", uint32_t{t.r.DX} << 16 | t.r.AX, 0x12345678u);
         f.eq("shifts labelled", t.shift_returns, std::vector<uint16_t>(4, 0x0147));
         return f.list;
     }},
    {"smf_find_track_chunk",
     0x00F2,
     0x01B1,
     {},
     [](MenuCopies& t) {
         t.place_song();
         t.push_args({2, 0x000E, kImageSeg});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("track 0", t.far().get(kMusicMenu.track_position[0]), FarPtr{0x0016, kImageSeg});
         f.eq("track 1", t.far().get(kMusicMenu.track_position[1]), FarPtr{0x0029, kImageSeg});
         return f.list;
     }},
    {"smf_read_varlen",
     0x00F2,
     0x0238,
     {0x0BCC},
     [](MenuCopies& t) {
         t.poke_bytes(kImageSeg, 0x0300, {0x81, 0x80, 0x00, 0x55});
         t.far().set(kMusicMenu.track_cursor, music_element_ptr(kMusicMenu, kMusicMenu.track_position, 0));
         t.far().set(kMusicMenu.track_position[0], FarPtr{0x0300, kImageSeg});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("value", uint32_t{t.r.DX} << 16 | t.r.AX, 0x4000u);
         f.eq("position", t.far().get(kMusicMenu.track_position[0]), FarPtr{0x0303, kImageSeg});
         f.eq("shifts labelled", t.shift_returns, std::vector<uint16_t>{0x02B9, 0x02B9});
         return f.list;
     }},
    {"smf_parse_header",
     0x00F2,
     0x02FF,
     {0x0BCE, 0x0BD6, 0x0BD0, 0x0BCC, 0x0BD2, 0x0BD4},
     [](MenuCopies& t) {
         t.place_song();
         t.ds().set(kMusicMenu.song_clock, 0x12345678u);
         t.ds().set(kMusicMenu.current_track, 5);
         for (uint16_t i = 0; i < 2; ++i) {
             t.far().set(kMusicMenu.track_next_time[i], 0x11111111);
             t.far().set(kMusicMenu.track_status[i], 0xEE);
         }
         t.push_args({0x0000, kImageSeg});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("track count", t.far().get(kMusicMenu.track_count), 2);
         f.eq("division", t.far().get(kMusicMenu.division), 0x60);
         f.eq("track 0", t.far().get(kMusicMenu.track_position[0]), FarPtr{kTrack0Event, kImageSeg});
         f.eq("track 1", t.far().get(kMusicMenu.track_position[1]), FarPtr{kTrack1Event, kImageSeg});
         f.eq("time 0", t.far().get(kMusicMenu.track_next_time[0]), 0);
         f.eq("time 1", t.far().get(kMusicMenu.track_next_time[1]), 0);
         f.eq("status 0", t.far().get(kMusicMenu.track_status[0]), 0xFF);
         f.eq("status 1", t.far().get(kMusicMenu.track_status[1]), 0x90);
         f.eq("cursor on the last track", t.far().get(kMusicMenu.track_cursor),
              music_element_ptr(kMusicMenu, kMusicMenu.track_position, 1));
         f.eq("song clock", t.ds().get(kMusicMenu.song_clock), 0u);
         f.eq("current track", t.ds().get(kMusicMenu.current_track), 0);
         return f.list;
     }},
    {"smf_start_playback",
     0x00F2,
     0x03FF,
     {0x0BDC, 0x0BCC, 0x0BD8, 0x0BDA},
     [](MenuCopies& t) {
         t.parse_song();
         t.midi_device();
         t.far().set(kMusicMenu.channel_handler, real_ptr({0x00F2, 0x10B9}));
         t.far().set(kMusicMenu.meta_handler, real_ptr({0x00F2, 0x11F9}));
         t.far().set(kMusicMenu.sysex_handler, real_ptr({0x00F2, 0x13D5}));
         // Where the pointers stood before: a third track with another note.
         t.poke_bytes(kImageSeg, 0x0200, {0x90, 0x50, 0x64, 0x60, 0x80, 0x50, 0x00, 0x00, 0xFF, 0x2F, 0x00});
         t.far().set(kMusicMenu.track_position[2], FarPtr{0x0200, kImageSeg});
         t.far().set(kMusicMenu.track_cursor, music_element_ptr(kMusicMenu, kMusicMenu.track_position, 2));
         t.far().set(kMusicMenu.status_cursor, music_element_ptr(kMusicMenu, kMusicMenu.track_status, 2));
         t.far().set(kMusicMenu.song_ended, 1);
         t.audio.midi.clear();
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("what the MIDI device hears", t.audio.midi, std::vector<uint8_t>{0x90, 0x3C, 0x64});
         f.eq("track 0 ended", t.far().get(kMusicMenu.track_status[0]), 0x2F);
         f.eq("on track 1 next", t.far().get(kMusicMenu.track_cursor),
              music_element_ptr(kMusicMenu, kMusicMenu.track_position, 1));
         f.eq("song going on", t.far().get(kMusicMenu.song_ended), 0);
         f.eq("playing", t.far().get(kMusicMenu.playing), 1);
         return f.list;
     }},
    {"smf_apply_tempo",
     0x00F2,
     0x053D,
     {},
     [](MenuCopies& t) {
         g_io.pit_reload[0] = 0;
         t.push_args({96, 0xA120, 0x0007});
     },
     [](MenuCopies&) {
         Faults f;
         f.eq("timer count", g_io.pit_reload[0].load(), 6218);
         return f.list;
     }},
    {"smf_skip_sysex",
     0x00F2,
     0x0F2F,
     {0x0BCC},
     [](MenuCopies& t) {
         t.poke_bytes(kImageSeg, 0x0300, {0x03, 0x41, 0x42, 0x43, 0xF7});
         t.far().set(kMusicMenu.track_cursor, music_element_ptr(kMusicMenu, kMusicMenu.track_position, 0));
         t.far().set(kMusicMenu.track_position[0], FarPtr{0x0300, kImageSeg});
         t.push_args({0xF0});
     },
     [](MenuCopies& t) {
         Faults f;
         f.eq("position", t.far().get(kMusicMenu.track_position[0]), FarPtr{0x0304, kImageSeg});
         return f.list;
     }},
    {"prg_init",
     0x0000,
     0x05F8,
     {},
     [](MenuCopies& t) {
         t.ds().set(kMusicMenu.timer_installed, 0);
         t.far().set(kMusicMenu.device, 1);
     },
     [](MenuCopies& t) {
         Faults f;
         std::vector<std::vector<uint16_t>> got;
         for (const qxtest::SpyCall& c : t.others()) got.push_back({c.seg, c.off, c.ret_off});
         f.eq("calls", got,
              std::vector<std::vector<uint16_t>>{{0x0593, 0x0008, 0x0606},
                                                 {0x0269, 0x0000, 0x05F8},
                                                 {0x02EA, 0x000A, 0x05F8},
                                                 {0x072A, 0x005C, 0x0004}});
         f.eq("speaker handler", t.far().get(kMusicMenu.channel_handler), real_ptr({0x00F2, 0x0B9F}));
         return f.list;
     }},
    {"prg_quit_to_dos",
     0x0000,
     0x05AD,
     {},
     [](MenuCopies& t) {
         t.ds().set(kMusicMenu.timer_installed, 1);
         t.far().set(kMusicMenu.device, 1);
     },
     [](MenuCopies& t) {
         Faults f;
         const std::vector<qxtest::SpyCall> calls = t.others();
         std::vector<std::vector<uint16_t>> got;
         for (const qxtest::SpyCall& c : calls) got.push_back({c.seg, c.off});
         // The menu sound ends first; no message is printed.
         f.eq("calls", got,
              std::vector<std::vector<uint16_t>>{{0x0000, 0x0B15},
                                                 {0x028B, 0x00A0},
                                                 {0x0269, 0x006A},
                                                 {0x072A, 0x00A4},
                                                 {0x02EA, 0x0114},
                                                 {0x0269, 0x003C},
                                                 {0x073F, 0x01DD}});
         if (calls.size() == 7) {
             f.eq("text mode", calls[1].args[0], 3);
             f.eq("speaker off", calls[2].args[0], 0);
             f.eq("status 0", calls[6].args[0], 0);
         }
         f.eq("timer byte", t.ds().get(kMusicMenu.timer_installed), 0);
         return f.list;
     }},
};

std::string case_name(const ::testing::TestParamInfo<size_t>& info) {
    std::string n = kMenuCases[info.param].routine;
    for (char& c : n) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return n + "_" + std::to_string(info.param);
}

void run(MenuCopies& t, const MenuCase& c) {
    c.arrange(t);
    t.shift_returns.clear();
    t.call(c.seg, c.off);
}

class EachCopy : public MenuCopies, public ::testing::WithParamInterface<size_t> {};

TEST_P(EachCopy, RunsOnTheMenusWords) {
    const MenuCase& c = kMenuCases[GetParam()];
    run(*this, c);
    for (const std::string& fault : c.faults(*this)) ADD_FAILURE() << c.routine << ": " << fault;
}

INSTANTIATE_TEST_SUITE_P(Menu, EachCopy, ::testing::Range<size_t>(0, std::size(kMenuCases)), case_name);

// One of a copy's words named the decoy.
struct WrongWord {
    size_t copy;
    uint16_t word;
};
std::vector<WrongWord> wrong_words() {
    std::vector<WrongWord> out;
    for (size_t i = 0; i < std::size(kMenuCases); ++i) {
        for (uint16_t w : kMenuCases[i].words) out.push_back({i, w});
    }
    return out;
}
const std::vector<WrongWord> kWrongWords = wrong_words();

class EachWord : public MenuCopies, public ::testing::WithParamInterface<size_t> {};

TEST_P(EachWord, AWrongWordShows) {
    const WrongWord& w = kWrongWords[GetParam()];
    const MenuCase& c = kMenuCases[w.copy];
    SCOPED_TRACE(c.routine);
    poke16(kDs, w.word, kDecoySeg);
    run(*this, c);
    EXPECT_FALSE(c.faults(*this).empty()) << "the word " << std::hex << w.word << " went unnoticed";
}

INSTANTIATE_TEST_SUITE_P(Menu, EachWord, ::testing::Range<size_t>(0, kWrongWords.size()));

}  // namespace
}  // namespace musictest
