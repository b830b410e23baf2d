// Leaving a program for the next one, and quitting the game.
#include "core/frame.h"
#include "game/blit/draw_page.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"
#include "host/ports.h"

namespace {

enum : uint16_t { kGcIndex = 0x3CE, kGcData = 0x3CF, kGcMode = 0x05 };

// The handlers come off in the reverse order of their installation: the
// music timer, the keyboard, the game timer; then the voice driver.
void take_down(const pc::Calls& c, const LeaveCopy& k, uint16_t mus, uint16_t kbd, uint16_t tmr, uint16_t voice) {
    c.call(k.mus_shutdown, mus);
    c.call(k.kbd_restore, kbd);
    c.call(k.tmr_restore, tmr);
    if (k.voice.seg != 0 || k.voice.off != 0) c.call(k.voice, voice);
}

// The select program's table of best scores into its file: 5 entries of 17
// bytes, nothing tested.
void save_table(const pc::Calls& c, const LeaveCopy& k, uint16_t name, uint16_t mode, uint16_t r_open, uint16_t r_write,
                uint16_t r_close) {
    const uint16_t strings = seg_rel(k.dgroup);
    c.fopen_into(k.table_stream, strings, name, mode, k.fopen, r_open);
    c.block_io(k.fwrite, r_write, k.table, 17, 5, k.table_stream);
    c.fclose_var(k.fclose, r_close, k.table_stream);
}

void exec_list(const pc::Calls& c, const LeaveCopy& k, const ExecList& l) {
    const uint16_t strings = seg_rel(k.dgroup);
    push_args(c.r, {l.path, strings, l.argv0, strings, l.argv1, strings, l.argv2, strings, l.argv3, strings, 0, 0});
    c.call(k.execl, l.ret);  // the 24 bytes are removed on the way out
}

}  // namespace

void prg_chain_next(CpuRegs* r, const LeaveCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    if (k.choice != ListChoice::kOne) r->SI = f.arg(0);
    take_down(c, k, k.chain.mus, k.chain.kbd, k.chain.tmr, k.chain.voice);
    if (k.saves_table) {
        save_table(c, k, k.table_name_chain, k.table_mode_chain, k.chain.fopen, k.chain.fwrite, k.chain.fclose);
    }
    if (k.saves_state) c.call(k.state_writer, k.chain.state);
    c.call(k.fade, k.chain.fade, {1});

    // The first page is the one that the fill clears and the flip shows.
    RecordRef<DrawPage>(rd16(r->DS, k.draw_page_word)).set(DrawPage::page_seg, 0xA000);
    switch (k.write_mode_zero) {
        case WriteModeZero::kNone:
            break;
        case WriteModeZero::kCall:
            c.call(k.write_mode, k.chain.write_mode, {0});
            break;
        case WriteModeZero::kInline: {
            port_out8(kGcIndex, kGcMode);
            const uint8_t mode = port_in8(kGcData);
            port_out8(kGcData, static_cast<uint8_t>(mode & 0xFC));
            break;
        }
    }
    c.call(k.fill_page, k.chain.fill, {0});
    c.call(k.flip_page, k.chain.flip);
    if (k.closes_all) c.call(k.fcloseall, k.chain.fcloseall);

    // execl ends the program inside the call; only if it came back would
    // the routine go on.
    const uint16_t sel = r->SI;
    switch (k.choice) {
        case ListChoice::kOne:
            exec_list(c, k, k.lists[0]);
            break;
        case ListChoice::kSelector:
            exec_list(c, k, k.lists[sel == 2 ? 0 : sel == 1 ? 1 : 2]);
            break;
        case ListChoice::kAbandoned:
            exec_list(c, k, k.lists[sel != 0 ? 0 : 1]);
            break;
        case ListChoice::kAbandonedThenOnward:
            if (sel != 0) exec_list(c, k, k.lists[0]);
            exec_list(c, k, k.lists[1]);
            break;
    }
    drop_args(r, 24);  // execl's 24 argument bytes, removed on the way out
    f.leave();
}

void prg_quit_to_dos(CpuRegs* r, const LeaveCopy& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    if (k.sound_off.seg != 0 || k.sound_off.off != 0) c.call(k.sound_off, k.ret_sound_off);
    c.call(k.video_mode, k.quit.video, {3});
    take_down(c, k, k.quit.mus, k.quit.kbd, k.quit.tmr, k.quit.voice);
    if (k.saves_table) {
        save_table(c, k, k.table_name_quit, k.table_mode_quit, k.quit.fopen, k.quit.fwrite, k.quit.fclose);
    }
    if (k.saves_state) c.call(k.state_writer, k.quit.state);
    if (k.closing_message) {
        c.call(k.puts, k.quit.puts, {k.closing_message, seg_rel(k.dgroup)});
    }
    c.call(k.exit, k.quit.exit, {0});  // does not return
    f.leave();
}
