// The select program's top level: main with its launch guard and routes,
// the title menu (route a) and the next stage's announcement (route c).
#include <cstdio>

#include "core/arith.h"
#include "core/field.h"
#include "core/frame.h"
#include "game/keyboard/input.h"
#include "game/keyboard/scan_codes.h"
#include "game/program_control/pc_calls.h"
#include "game/program_control/program_control.h"
#include "game/program_control/state_record.h"

namespace {

enum : uint16_t { kIdleLimit = 91 };  // the menu returns when the count is above this

RecordRef<StateRecord> record_of(const CpuRegs* r, const SelTop& k) {
    return RecordRef<StateRecord>(k.record.segment(r), k.record.off);
}
uint8_t read8(const CpuRegs* r, const FarPlace& v) { return rd8(v.segment(r), v.off); }
void write8(const CpuRegs* r, const FarPlace& v, uint8_t x) { wr8(v.segment(r), v.off, x); }
uint16_t read16(const CpuRegs* r, const FarPlace& v) { return rd16(v.segment(r), v.off); }

}  // namespace

void sel_prg_main(CpuRegs* r, const SelTop& k) {
    CFrame f(r, 0, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    const FarPtr argv = f.arg_far(1);
    const auto argument = [&](uint16_t n) {
        const uint16_t at = add_w(argv.off, static_cast<uint16_t>(4 * n));
        return rd8(rd16(argv.seg, add_w(at, 2)), rd16(argv.seg, at));
    };

    // The front program starts the select program with "k" first.
    if (argument(1) != 'k') {
        c.call(k.exit, k.main_ret, {0});
    }
    c.call(k.load_state, k.main_ret);

    const auto rec = record_of(r, k);
    const uint8_t device = rec.get(StateRecord::device);
    if (device == kDeviceSc55 || device == kDeviceMt32) {
        c.call(rec.get(StateRecord::interface) == kInterfaceSbMidi ? k.sbd_midi_init : k.mpu_init, k.main_ret);
    }
    if (record_of(r, k).get(StateRecord::interface) == kInterfaceVoice) c.call(k.vfx_init, k.main_ret);

    const uint16_t far_data = seg_rel(k.far_para);
    c.call(k.fmemset, k.main_ret, {k.part_flags, far_data, 0, 22});
    c.call(k.fmemset, k.main_ret, {k.part_flags, far_data, 1, k.flags_set});

    c.call(k.init, k.main_ret);

    switch (argument(2)) {
        case 'a':
            loop_poll(r, k.main_loop_id);
            c.call(k.run_select, k.main_ret);
            break;
        case 'b':
            loop_poll(r, k.main_loop_id);
            c.call(k.info_screen, k.main_ret);
            break;
        case 'c':
            loop_poll(r, k.main_loop_id);
            wr8(r->DS, k.choice, 2);
            break;
        default:
            break;
    }
    if (rd8(r->DS, k.choice) == 2) c.call(k.route_c, k.route_c_ret);
    c.call(k.info_screen, k.main_ret);
    f.leave();
}

namespace {

// Locals of the title menu: the pending fade-in (BP-2), the idle count (BP-4).
enum : uint16_t { kFadeIn = 2, kIdle = 4 };

// The menu picture centred on the screen and the cursor at its entry.
void draw_menu(const pc::Calls& c, const SelTop& k) {
    CpuRegs* r = c.r;
    const uint16_t far_data = seg_rel(k.far_para);
    c.call(k.blit_sprite, k.menu_ret, {160, 100, k.title_frame, far_data});
    c.call(k.blit_sprite, k.menu_ret, {100, add_w(90, mul_lo(18, rd8(r->DS, k.choice))), k.cursor_frame, far_data});
}

void clear_page(const pc::Calls& c, const SelTop& k) {
    c.call(k.wait_vretrace, k.menu_ret);
    c.call(k.fill_page, k.menu_ret, {0});
}

}  // namespace

void sel_run_select(CpuRegs* r, const SelTop& k) {
    CFrame f(r, 4, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    f.set_local(kFadeIn, 1);
    f.set_local(kIdle, 0);
    wr8(r->DS, k.choice, 0);
    for (;;) {
        clear_page(c, k);
        draw_menu(c, k);

        // The key tests stand after the branches that they select: a key
        // that selects one jumps back to it.
        const uint8_t key = read8(r, k.last_scan);
        switch (key) {
            case SCAN_ENTER:
            case SCAN_SPACE:
                loop_poll(r, k.menu_loop_id);
                if (rd8(r->DS, k.choice) == 1) {
                    c.call(k.fade, k.menu_ret, {1});
                    c.call(k.select_loop, k.menu_ret);
                    clear_page(c, k);
                    draw_menu(c, k);
                    f.set_local(kFadeIn, 1);
                    write8(r, k.last_scan, 0);
                } else {
                    wr8(r->DS, k.choice, 2);
                    record_of(r, k).set(StateRecord::stage, 0);
                    f.leave();
                    return;
                }
                break;
            case SCAN_F10: {
                loop_poll(r, k.menu_loop_id);
                c.call(k.draw_ascii, k.menu_ret, {88, 180, 255, k.quit_prompt, seg_rel(k.dgroup)});
                c.call(k.flip_page, k.menu_ret);
                write8(r, k.last_scan, 0);
                const uint16_t iw_seg = k.input_word.segment(r);
                wr16(iw_seg, k.input_word.off, rd16(iw_seg, k.input_word.off) & ~INPUT_KEY_DOWN & 0xFFFF);
                while (!((read16(r, k.input_word) >> 12) & 1)) loop_poll(r, k.menu_loop_id);
                if (read8(r, k.last_scan) == SCAN_Y) c.call(k.quit_to_dos, k.menu_ret);
                break;
            }
            case SCAN_UP:
            case SCAN_LEFT: {
                loop_poll(r, k.menu_loop_id);
                const uint8_t ch = rd8(r->DS, k.choice);
                wr8(r->DS, k.choice, ch == 0 ? 1 : static_cast<uint8_t>(ch - 1));
                write8(r, k.last_scan, 0);
                break;
            }
            case SCAN_RIGHT:
            case SCAN_DOWN: {
                loop_poll(r, k.menu_loop_id);
                const uint8_t ch = rd8(r->DS, k.choice);
                wr8(r->DS, k.choice, ch == 1 ? 0 : static_cast<uint8_t>(ch + 1));
                write8(r, k.last_scan, 0);
                break;
            }
            default:
                break;
        }

        c.call(k.flip_page, k.menu_ret);
        if (f.local(kFadeIn) != 0) {
            c.call(k.fade, k.menu_ret, {0});
            f.set_local(kFadeIn, 0);
        }
        // One frame per tick of the select timer handler.
        while (read8(r, k.pace_flag) != 0) loop_poll(r, k.menu_loop_id);
        write8(r, k.pace_flag, 1);

        if (read16(r, k.input_word) & INPUT_KEY_DOWN) f.set_local(kIdle, 0);
        f.set_local(kIdle, add_w(f.local(kIdle), 1));
        if (f.local(kIdle) > kIdleLimit) break;

        if (read8(r, k.last_scan) == SCAN_ESC) {
            c.call(k.chain_next, k.menu_ret, {0});
            break;
        }
        loop_poll(r, k.menu_loop_id);
    }
    f.leave();
}

namespace {
enum : uint16_t { kBannerX = 0x0A };  // the banner x table at BP-0Ah, five words
enum : uint8_t { kStages = 5 };
}  // namespace

void sel_route_c(CpuRegs* r, const SelTop& k) {
    CFrame f(r, 0x0A, {Saved::SI, Saved::DI});
    const pc::Calls c(r, k.seg);
    const auto& ret = k.route_c_rets;
    for (uint16_t i = 0; i < kStages; ++i) {
        f.set_local(static_cast<uint16_t>(kBannerX - 2 * i), k.banner_x[i]);
    }
    const uint16_t far_data = seg_rel(k.far_para);
    const auto picture = [&](uint16_t n) { return add_w(k.picture_table, mul_lo(n, 11)); };

    c.call(k.fade, ret.fade_out, {1});
    c.call(k.wait_vretrace, ret.wait);
    c.call(k.fill_page, ret.fill, {0});
    c.call(k.blit_image_transparent, ret.first, {99, 48, picture(8), far_data});

    const uint8_t s = record_of(r, k).get(StateRecord::stage);
    if (s < kStages) {
        c.call(k.blit_image_transparent, ret.second, {189, 75, picture(static_cast<uint16_t>(9 + s)), far_data});
        c.call(k.blit_image_transparent, ret.banner,
               {f.local(static_cast<uint16_t>(kBannerX - 2 * s)), 98, picture(static_cast<uint16_t>(2 + s)), far_data});
    } else {
        // Only stages 1 to 5 have a picture and a banner.
        std::fprintf(stderr, "qx: sel: stage byte %u out of range, stage pictures not drawn\n", unsigned{s});
        std::fflush(stderr);
    }
    c.call(k.flip_page, ret.flip);
    c.call(k.fade, ret.fade_in, {0});
    c.call(k.check_data_files, ret.check);

    const auto rec = record_of(r, k);
    rec.add(StateRecord::stage, 1);
    c.call(k.chain_next, ret.chain, {2});
    f.leave();
}
