#include "run/game_hooks.h"

#include <SDL_scancode.h>

#include <cstring>

#include "core/memory.h"
#include "core/programs/addresses.h"
#include "run/cheat.h"
#include "run/runner.h"
#include "host/platform.h"

const ShieldHookRow g_shield_vars[6] = {
    {"stg1", 0x0E08, 0x284E, 0x0A8A, 0x0587, 0x0A8A, 0x052D}, {"stg2", 0x0E60, 0x28EA, 0x0B7F, 0x0508, 0x0B7F, 0x04AE},
    {"stg3", 0x0E48, 0x287C, 0x0AC1, 0x0504, 0x0AC1, 0x04AA}, {"stg4", 0x0ECC, 0x27F8, 0x0A88, 0x050E, 0x0A88, 0x04B4},
    {"stg5", 0x0D02, 0x17A2, 0x098A, 0x050A, 0x098A, 0x04B0}, {},
};
const ShieldHookRow* g_shield = nullptr;
uint16_t g_shield_dgroup = 0;
uint8_t g_skip_pending = 0;
PollFn g_prev_poll = nullptr;

// --- shield ----------------------------------------------------------------------

void shield_reset() { g_shield = nullptr; }

void shield_hooks_register(const char* program, uint16_t dgroup) {
    for (const ShieldHookRow* row = g_shield_vars; row->program; ++row) {
        if (std::strcmp(row->program, program) != 0) continue;
        g_shield = row;
        g_shield_dgroup = dgroup;
        far_register(row->hit_seg, row->hit_off, shield_hit, "shield_hit");
        far_register(row->kill_seg, row->kill_off, shield_kill, "shield_kill");
        return;
    }
}

bool shield_word_at(uint16_t* seg, uint16_t* off) {
    if (!g_shield) return false;
    *seg = rd16(static_cast<uint16_t>(g_load_seg + g_shield_dgroup), g_shield->ship_seg_word);
    *off = g_shield->shield_off;
    return true;
}

void shield_hit(CpuRegs* r) {
    uint16_t seg, off;
    if (cheat_is_infinite_shield() && shield_word_at(&seg, &off)) {
        const uint16_t v = rd16(seg, off);
        const uint8_t state = rd8(seg, static_cast<uint16_t>(off + kShipStateAt));
        // The hit routine takes a point off only in the normal state: only
        // then is there a point to give back beforehand.
        if (v >= 1 && v <= 10 && state >= kShipNormalState) {
            wr8(seg, off, static_cast<uint8_t>(v + 1));
            wr8(seg, static_cast<uint16_t>(off + 1), 0);
        }
    }
    qx_call_replaced(r, g_shield->hit_seg, g_shield->hit_off);
}

void shield_kill(CpuRegs* r) {
    if (cheat_is_infinite_shield()) {
        r->SP = static_cast<uint16_t>(r->SP + 4);
        return;
    }
    qx_call_replaced(r, g_shield->kill_seg, g_shield->kill_off);
}

// --- the line the player types ----------------------------------------------------

void typed_line_hook_register(const char* program) {
    platform_notices_clear_of(0, 0);
    if (std::strcmp(program, "sel") != 0) return;
    far_register(addr::sel::kbd_read_line.seg, addr::sel::kbd_read_line.off, typed_line_hook, "typed_line_hook");
}

void typed_line_hook(CpuRegs* r) {
    const uint16_t y = rd16(r->SS, static_cast<uint16_t>(r->SP + 6));  // after the return address and x
    platform_notices_clear_of(y, y + kTypedLineRows);
    qx_call_replaced(r, addr::sel::kbd_read_line.seg, addr::sel::kbd_read_line.off);
    platform_notices_clear_of(0, 0);
}

// --- keys ------------------------------------------------------------------------

int host_key(int32_t scancode) {
    switch (scancode) {
        case SDL_SCANCODE_P:
            return qx_pause_key();
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_SPACE:
            return qx_intro_skip_key();
        default:
            return 0;
    }
}

int qx_pause_key() {
    if (std::strncmp(g_cur, "stg", 3) != 0) return 0;
    platform_toggle_pause();
    return 1;
}

int qx_intro_skip_key() {
    if (std::strcmp(g_cur, "prolog") != 0) return 0;
    g_skip_pending = 1;
    return 1;
}

// --- intro skip --------------------------------------------------------------------

void intro_poll(CpuRegs* r, uint32_t loop_id) {
    if (g_prev_poll) g_prev_poll(r, loop_id);
    if (g_skip_pending != 1) return;
    g_skip_pending = 0;
    static const char* const kSkip[] = {"qvx.exe", "r", "r", "S"};
    set_req("qvx.exe", 4, kSkip);
    qx_leave_program();
}

void intro_poll_wrap() {
    if (rt_poll_fn == intro_poll) return;
    g_prev_poll = rt_poll_fn;
    rt_poll_fn = intro_poll;
}
