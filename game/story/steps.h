// The steps the story scripts are made of, written once for the intro and
// the ending: each is the calls, arguments and memory accesses of one kind
// of step, in their order, over a script's frame and the program's copy
// record. They are no routines of their own: a script performs them inline,
// and every far call carries the script's own return offset.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/frame.h"
#include "core/routine.h"
#include "game/keyboard/input.h"
#include "game/program_control/program_control.h"

namespace story {

// What the steps use of one program: its services, its fixed data-group
// variables and how its text routine is called.
struct StepsCopy {
    uint16_t seg;           // the scripts' code segment
    uint16_t far_para;      // load-relative paragraph of the far data block
    uint16_t pictures;      // far offset of picture entry 0 (11 bytes each)
    uint16_t pacing;        // DS offset of the pacing flag
    uint16_t voice_status;  // DS offset of the voice status word
    bool text_mode;         // the text routine takes a fifth word (1: draw into the page)
    uint32_t loop_id;       // traces the scripts' loops (the script's entry)
    FarAddr fade, read_palette, fill, flip, wait_ticks, wait_vretrace, copy_background;
    FarAddr free_buffers, load_pictures, load_music, start_song;
    FarAddr play_file, ctv_stop, dos_close, sprintf, draw_string, load_dac_range;
    FarAddr sprite, image, image_transparent;
};

// The frame words of a voice chain: the clip number, the idle counter and
// the 14-byte name buffer (BP offsets below BP).
struct ChainLocals {
    uint16_t clip_no, idle, buffer;
};
// One voice chain: its name format, last clip and gap, the variables it
// reaches through their own words, and the return offsets of its calls.
struct Chain {
    uint16_t format;  // DS offset of the sprintf format
    uint16_t last, gap;
    FarPlace voice;   // the voice byte
    FarPlace handle;  // the voice handle word
    uint16_t ret_close, ret_sprintf, ret_play;
};

// The frame words of a narrated passage (BP offsets below BP). The clip
// number rests in its word and lives in SI during the passage loop, the line
// advances live in DI.
struct PassageLocals {
    uint16_t saved_page, clip_no, clip_name, line_slot, idle, scroll_delay, scroll_y, visible;
};
// The return offsets of a passage's calls.
struct PassageRets {
    uint16_t start_clip, close, sprintf, play, vretrace, copy_background, text, flip;
    uint16_t ctv_stop, close_end;
};
// One narrated passage: story lines scrolling up in a window and, with the
// voice on, a chain of numbered clips instead.
struct Passage {
    uint16_t first_clip, format;  // DS offsets: clip 1's name, the format of the others
    uint16_t last, gap;           // the last clip; idle passes after a clip, exceeded
    uint16_t lines;               // DS offset of the passage's line table (33 bytes a line)
    uint16_t first_line, line_count, advance_limit;
    uint16_t x, base_y, spacing, colour;
    uint16_t scroll_delay;  // passes before the text moves; 0: it moves from the first
    uint16_t top, bottom;   // the window's clip rows
    FarPlace voice, handle, handle_end, input_clear, input_test, scan;
    FarPlace clip_top, clip_bottom, clip_top_end, clip_bottom_end;
    PassageRets rets;
};

// The random flicker of two pictures over a passage's background: r :=
// rand() % 100 + 1 into a frame word; picture a for r below 6, b below 12.
struct Flicker {
    FarAddr rand, image;
    uint16_t result_at;  // frame word (below BP) receiving r
    uint16_t a, ax, ay, b, bx, by;
    uint16_t ret_rand, ret_a, ret_b;
};

class Steps {
public:
    Steps(CpuRegs* regs, const StepsCopy& copy, CFrame& frame) : r(regs), k(copy), f(frame) {}

    // CALL FAR with the argument words (call_far_args).
    void call(FarAddr c, uint16_t ret, std::initializer_list<uint16_t> args = {}) const {
        call_far_args(r, c, k.seg, ret, args);
    }
    // The paragraph of the picture entries; picture entry n's offset.
    uint16_t pictures_seg() const { return seg_rel(k.far_para); }
    uint16_t picture(uint16_t n) const { return static_cast<uint16_t>(k.pictures + 11 * n); }
    // A drawing routine `c` called with (x, y, picture n's far address).
    void picture_at(FarAddr c, uint16_t x, uint16_t y, uint16_t n, uint16_t ret) const {
        call(c, ret, {x, y, picture(n), pictures_seg()});
    }
    uint16_t picture_word(FarPlace via, uint16_t n, uint16_t field) const;

    uint8_t far8(FarPlace v) const { return rd8(v.segment(r), v.off); }
    uint16_t far16(FarPlace v) const { return rd16(v.segment(r), v.off); }
    void set_far8(FarPlace v, uint8_t x) const { wr8(v.segment(r), v.off, x); }
    void set_far16(FarPlace v, uint16_t x) const { wr16(v.segment(r), v.off, x); }
    bool voice_on(FarPlace voice) const { return far8(voice) == 2; }
    // The InputWord's key bit cleared, and tested.
    void clear_key(FarPlace input) const { set_far16(input, static_cast<uint16_t>(far16(input) & ~INPUT_KEY_DOWN)); }
    bool key_down(FarPlace input) const { return (far16(input) & INPUT_KEY_DOWN) != 0; }

    // The simple steps.
    void fade_out(uint16_t ret) const { call(k.fade, ret, {1}); }
    void fade_in(uint16_t ret) const { call(k.fade, ret, {0}); }
    void palette(uint16_t record, uint16_t ret) const { call(k.read_palette, ret, {record}); }
    void fill(uint16_t colour, uint16_t ret) const { call(k.fill, ret, {colour}); }
    void flip(uint16_t ret) const { call(k.flip, ret); }
    void timed_wait(uint16_t n, uint16_t ret) const { call(k.wait_ticks, ret, {n}); }
    void wait_vretrace(uint16_t ret) const { call(k.wait_vretrace, ret); }
    void copy_background(uint16_t ret) const { call(k.copy_background, ret); }
    void free_buffers(uint16_t ret) const { call(k.free_buffers, ret); }
    void load_pictures(uint16_t ret) const { call(k.load_pictures, ret); }
    void ctv_stop(uint16_t ret) const { call(k.ctv_stop, ret); }
    // Waits for the pacing flag's 0, then sets it to 1.
    void pace_tick() const;
    // Waits while the music playing byte is not 0; no key ends it.
    void wait_music_end(FarPlace playing) const;
    // _dos_close(the voice handle word); the result is not looked at.
    void close_clip(FarPlace handle, uint16_t ret) const { call(k.dos_close, ret, {far16(handle)}); }

    // Sets the song's flag, loads the music file, sets the song byte, starts.
    void start_music(uint8_t song, FarPlace flag, FarPlace song_byte, uint16_t ret_load, uint16_t ret_start) const;
    // vfx_play_file(DS:name) into the voice handle word.
    void play_clip(uint16_t name, FarPlace handle, uint16_t ret) const;
    // Voice on: vfx_play_file(DS:name) into the voice handle word.
    void start_clip(uint16_t name, FarPlace voice, FarPlace handle, uint16_t ret) const;
    // txt_draw_string(x, y, colour, far text), the intro's with its fifth word 1.
    void caption(uint16_t x, uint16_t y, uint16_t colour, uint16_t text_seg, uint16_t text, uint16_t ret) const;
    // Voice on: waits for the clip's end (no key ends it) and closes it.
    void wait_clip_end(FarPlace voice, FarPlace handle, uint16_t ret_close) const;
    // One pass of a voice chain over the script's frame words.
    void voice_chain(const Chain& c, const ChainLocals& at) const;

    // The passage's set-up, its loop and its end. The script's own work of a
    // pass runs after the background copy (before the lines) and after the
    // flip. Returns true when Esc ended it: the script returns at once.
    template <class AfterBackground, class AfterFlip>
    bool narrated_passage(const Passage& p, const PassageLocals& at, AfterBackground&& after_background,
                          AfterFlip&& after_flip) const {
        passage_start(p, at);
        do {
            loop_poll(r, k.loop_id);
            passage_chain(p, at);
            scroll_move(p, at);
            wait_vretrace(p.rets.vretrace);
            copy_background(p.rets.copy_background);
            after_background();
            draw_lines(p, at);
            flip(p.rets.flip);
            after_flip();
            pace_tick();
        } while (!passage_over(p));
        return passage_end(p, at);
    }
    void passage_start(const Passage& p, const PassageLocals& at) const;
    void flicker(const Flicker& fl) const;
    // The voice chain over the clip number in SI.
    void passage_chain(const Passage& p, const PassageLocals& at) const;
    // The scroll offset and line advances of a pass, and its visible lines.
    void scroll_move(const Passage& p, const PassageLocals& at) const;
    // The visible lines (voice off), SI walking the slots.
    void draw_lines(const Passage& p, const PassageLocals& at) const;
    // The whole text step of a pass: move, background, lines.
    void scroll_text(const Passage& p, const PassageLocals& at) const {
        scroll_move(p, at);
        wait_vretrace(p.rets.vretrace);
        copy_background(p.rets.copy_background);
        draw_lines(p, at);
    }
    bool passage_over(const Passage& p) const;
    // Clip rows back; Esc returns true before anything else; the voice stops.
    bool passage_end(const Passage& p, const PassageLocals& at) const;

    CpuRegs* const r;
    const StepsCopy& k;
    CFrame& f;
};

// What a script's scene walker holds: the registers, the copy record, the
// frame and the steps over them, with the poll of a drawing loop and the
// picture blit every walker uses.
class Walker {
public:
    Walker(CpuRegs* regs, const StepsCopy& copy, CFrame& frame) : r(regs), k(copy), f(frame), s(regs, copy, frame) {}

    void poll() const { loop_poll(r, k.loop_id); }
    void blit(FarAddr c, uint16_t x, uint16_t y, uint16_t n, uint16_t ret) const { s.picture_at(c, x, y, n, ret); }

    CpuRegs* const r;
    const StepsCopy& k;
    CFrame& f;
    const Steps s;
};

// n mod 3 of a signed word (n is never negative where the scripts use it):
// the frame of a three-frame sprite.
inline uint16_t mod3(uint16_t v) { return static_cast<uint16_t>(static_cast<int16_t>(v) % 3); }

}  // namespace story
