// What the screen module's routines share: the draw page record reached
// through a DGROUP word, and the write mode change of the latched copies.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/field.h"
#include "game/blit/blit_call.h"
#include "game/blit/draw_page.h"
#include "host/ports.h"
#include "host/vga.h"

inline constexpr uint16_t kGcIndex = 0x3CE;
inline constexpr uint16_t kGcData = 0x3CF;
inline constexpr uint16_t kPageBytes = 16000;  // 320 x 200 pixels, four to a byte

// ES := the DGROUP word at `word` (the blitter module's paragraph, absolute);
// the draw page record lies at offset 0 of that segment.
inline RecordRef<DrawPage> screen_draw_page(CpuRegs* r, Field<DataGroup, uint16_t> word) {
    r->ES = DataRef(r->DS).get(word);
    return RecordRef<DrawPage>(r->ES);
}

// OUT 3CEh, 05h / IN 3CFh / OUT 3CFh, (value AND FCh) OR mode: the write
// mode changed, the other bits of the mode register as read. Leaves DX at
// 3CFh and AL at the value written.
inline void screen_write_mode(CpuRegs* r, uint8_t mode) {
    set_lo(r->AX, GC_MODE);
    port_out8(kGcIndex, GC_MODE);
    r->DX = kGcData;
    const auto v = static_cast<uint8_t>((port_in8(r->DX) & 0xFCu) | mode);
    set_lo(r->AX, v);
    port_out8(r->DX, v);
}
