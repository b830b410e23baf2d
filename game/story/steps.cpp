// The story steps: the order of their calls and accesses.
#include "game/story/steps.h"

#include "core/arith.h"

namespace story {

void Steps::call(Callee c, uint16_t ret, uint16_t arg_bytes) const {
    call_far(r, nullptr, c.seg, c.off, k.seg, ret);
    r->SP = static_cast<uint16_t>(r->SP + arg_bytes);
}

uint16_t Steps::picture_word(FarPlace via, uint16_t n, uint16_t field) const {
    return rd16(via.segment(r), static_cast<uint16_t>(picture(n) + field));
}

void Steps::pace_tick() const {
    while (rd8(r->DS, k.pacing) != 0) loop_poll(r, k.loop_id);
    wr8(r->DS, k.pacing, 1);
}

void Steps::wait_music_end(FarPlace playing) const {
    while (far8(playing) != 0) loop_poll(r, k.loop_id);
}

void Steps::start_music(uint8_t song, FarPlace flag, FarPlace song_byte, uint16_t ret_load,
                        uint16_t ret_start) const {
    set_far8(flag, 1);
    call(k.load_music, ret_load);
    set_far8(song_byte, song);
    call(k.start_song, ret_start);
}

void Steps::play_clip(uint16_t name, FarPlace handle, uint16_t ret) const {
    push_far(r->DS, name);
    call(k.play_file, ret, 4);
    set_far16(handle, r->AX);
}

void Steps::start_clip(uint16_t name, FarPlace voice, FarPlace handle, uint16_t ret) const {
    if (voice_on(voice)) play_clip(name, handle, ret);
}

void Steps::caption(uint16_t x, uint16_t y, uint16_t colour, uint16_t text_seg, uint16_t text,
                    uint16_t ret) const {
    if (k.text_mode) push(1);
    push_far(text_seg, text);
    push(colour);
    push(y);
    push(x);
    call(k.draw_string, ret, k.text_mode ? 10 : 8);
}

void Steps::wait_clip_end(FarPlace voice, FarPlace handle, uint16_t ret_close) const {
    if (!voice_on(voice)) return;
    while (rd16(r->DS, k.voice_status) != 0) loop_poll(r, k.loop_id);
    close_clip(handle, ret_close);
}

void Steps::voice_chain(const Chain& c, const ChainLocals& at) const {
    if (rd16(r->DS, k.voice_status) != 0 || !voice_on(c.voice)) return;
    close_clip(c.handle, c.ret_close);
    f.set_local(at.idle, add_w(f.local(at.idle), 1));
    if (static_cast<int16_t>(f.local(at.idle)) <= static_cast<int16_t>(c.gap)) return;
    f.set_local(at.clip_no, add_w(f.local(at.clip_no), 1));
    push(f.local(at.clip_no));
    push_far(r->DS, c.format);
    push_far(r->SS, f.local_at(at.buffer));
    call(k.sprintf, c.ret_sprintf, 8);
    if (f.local(at.clip_no) <= c.last) {
        push_far(r->SS, f.local_at(at.buffer));
        call(k.play_file, c.ret_play, 4);
        set_far16(c.handle, r->AX);
    }
    f.set_local(at.idle, 0);
}

}  // namespace story
