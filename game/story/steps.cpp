// The story steps: the order of their calls and accesses.
#include "game/story/steps.h"

#include "core/arith.h"

namespace story {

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

void Steps::start_music(uint8_t song, FarPlace flag, FarPlace song_byte, uint16_t ret_load, uint16_t ret_start) const {
    set_far8(flag, 1);
    call(k.load_music, ret_load);
    set_far8(song_byte, song);
    call(k.start_song, ret_start);
}

void Steps::play_clip(uint16_t name, FarPlace handle, uint16_t ret) const {
    call(k.play_file, ret, {name, r->DS});
    set_far16(handle, r->AX);
}

void Steps::start_clip(uint16_t name, FarPlace voice, FarPlace handle, uint16_t ret) const {
    if (voice_on(voice)) play_clip(name, handle, ret);
}

void Steps::caption(uint16_t x, uint16_t y, uint16_t colour, uint16_t text_seg, uint16_t text, uint16_t ret) const {
    // Four words and the far text pointer, the intro's mode word besides.
    if (k.text_mode) {
        call(k.draw_string, ret, {x, y, colour, text, text_seg, 1});
    } else {
        call(k.draw_string, ret, {x, y, colour, text, text_seg});
    }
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
    // The number's word stays on the stack: only the 8 bytes of the two far
    // pointers are removed.
    push_args(r, {f.local(at.clip_no)});
    call(k.sprintf, c.ret_sprintf, {f.local_at(at.buffer), r->SS, c.format, r->DS});
    if (f.local(at.clip_no) <= c.last) {
        call(k.play_file, c.ret_play, {f.local_at(at.buffer), r->SS});
        set_far16(c.handle, r->AX);
    }
    f.set_local(at.idle, 0);
}

void Steps::passage_start(const Passage& p, const PassageLocals& at) const {
    start_clip(p.first_clip, p.voice, p.handle, p.rets.start_clip);
    clear_key(p.input_clear);
    f.set_local(at.idle, 0);
    if (p.scroll_delay != 0) f.set_local(at.scroll_delay, 0);
    set_far16(p.clip_top, p.top);
    set_far16(p.clip_bottom, p.bottom);
    f.set_local(at.saved_page, r->SI);
    r->SI = f.local(at.clip_no);
}

void Steps::flicker(const Flicker& fl) const {
    call(fl.rand, fl.ret_rand);
    const int16_t v = static_cast<int16_t>(static_cast<int16_t>(r->AX) % 100 + 1);
    f.set_local(fl.result_at, static_cast<uint16_t>(v));
    const auto draw = [&](uint16_t n, uint16_t x, uint16_t y, uint16_t ret) { picture_at(fl.image, x, y, n, ret); };
    if (v < 6) {
        draw(fl.a, fl.ax, fl.ay, fl.ret_a);
    } else if (v < 12) {
        draw(fl.b, fl.bx, fl.by, fl.ret_b);
    }
}

void Steps::passage_chain(const Passage& p, const PassageLocals& at) const {
    if (rd16(r->DS, k.voice_status) != 0 || !voice_on(p.voice)) return;
    close_clip(p.handle, p.rets.close);
    f.set_local(at.idle, add_w(f.local(at.idle), 1));
    if (static_cast<int16_t>(f.local(at.idle)) <= static_cast<int16_t>(p.gap)) return;
    r->SI = add_w(r->SI, 1);
    // The number's word stays on the stack, as above.
    push_args(r, {r->SI});
    call(k.sprintf, p.rets.sprintf, {f.local_at(at.clip_name), r->SS, p.format, r->DS});
    if (static_cast<int16_t>(r->SI) <= static_cast<int16_t>(p.last)) {
        call(k.play_file, p.rets.play, {f.local_at(at.clip_name), r->SS});
        set_far16(p.handle, r->AX);
    }
    f.set_local(at.idle, 0);
}

void Steps::scroll_move(const Passage& p, const PassageLocals& at) const {
    if (p.scroll_delay != 0) {
        f.set_local(at.scroll_delay, add_w(f.local(at.scroll_delay), 1));
        if (static_cast<int16_t>(f.local(at.scroll_delay)) > static_cast<int16_t>(p.scroll_delay)) {
            f.set_local(at.scroll_y, add_w(f.local(at.scroll_y), 2));
            f.set_local(at.scroll_delay, static_cast<uint16_t>(p.scroll_delay + 1));
        }
    } else {
        f.set_local(at.scroll_y, add_w(f.local(at.scroll_y), 2));
    }
    if (static_cast<int16_t>(f.local(at.scroll_y)) > 32 && !voice_on(p.voice)) {
        f.set_local(at.scroll_y, 2);
        r->DI = add_w(r->DI, 1);
    }
    f.set_local(at.visible, static_cast<int16_t>(r->DI) < 3 ? r->DI : 3);
}

void Steps::draw_lines(const Passage& p, const PassageLocals& at) const {
    // SI walks the slots; the clip number rests in its word meanwhile.
    f.set_local(at.clip_no, r->SI);
    for (r->SI = 0; static_cast<int16_t>(r->SI) < static_cast<int16_t>(f.local(at.visible)); r->SI = add_w(r->SI, 1)) {
        const uint16_t j = sub_w(sub_w(r->DI, r->SI), 1);
        if (static_cast<int16_t>(j) > static_cast<int16_t>(p.line_count - 1) || voice_on(p.voice)) continue;
        const uint16_t y = sub_w(sub_w(p.base_y, mul_lo(p.spacing, r->SI)), f.local(at.scroll_y));
        const uint16_t line = static_cast<uint16_t>(p.lines + 33 * (p.first_line + j));
        caption(p.x, y, p.colour, r->DS, line, p.rets.text);
    }
    f.set_local(at.line_slot, r->SI);
    r->SI = f.local(at.clip_no);
}

bool Steps::passage_over(const Passage& p) const {
    if (static_cast<int16_t>(r->SI) > static_cast<int16_t>(p.last)) return true;
    if (static_cast<int16_t>(r->DI) >= static_cast<int16_t>(p.advance_limit)) return true;
    return key_down(p.input_test);
}

bool Steps::passage_end(const Passage& p, const PassageLocals& at) const {
    f.set_local(at.clip_no, r->SI);
    r->SI = f.local(at.saved_page);
    set_far16(p.clip_top_end, 0);
    set_far16(p.clip_bottom_end, 200);
    if (far8(p.scan) == 0x01) return true;
    if (voice_on(p.voice)) {
        ctv_stop(p.rets.ctv_stop);
        close_clip(p.handle_end, p.rets.close_end);
    }
    return false;
}

}  // namespace story
