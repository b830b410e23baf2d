// INT 21h, INT 10h and translated code's INT instruction.
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

#include "core/dos_string.h"
#include "core/memory.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "host/vga.h"

void (*dos_exit_hook)(int status) = nullptr;

void dos_get_vector(uint8_t n, uint16_t* seg, uint16_t* off) {
    *off = rd16(0, static_cast<uint16_t>(n * 4));
    *seg = rd16(0, static_cast<uint16_t>(n * 4 + 2));
}

int dos_set_vector(uint8_t n, uint16_t seg, uint16_t off) {
    if ((n == 0x08 || n == 0x09) && seg == 0 && off == 0) return 0;
    wr16(0, static_cast<uint16_t>(n * 4), off);
    wr16(0, static_cast<uint16_t>(n * 4 + 2), seg);
    return 1;
}

static void dos_fail(CpuRegs* r, int code) {
    r->CF = 1;
    r->AX = static_cast<uint16_t>(code);
}

// 02h and 09h: characters to the host's standard output.
static void write_dollar_string(uint16_t seg, uint16_t off) {
    const std::string s = dos_string(seg, off, {.max = kScanLimit, .end = '$'});
    std::fwrite(s.data(), 1, s.size(), stdout);
}

static void open_or_create(CpuRegs* r) {
    char name[260];
    dos_read_cstr(r->DS, r->DX, name, sizeof name);
    const int h = dos_open(name, lo(r->AX), hi(r->AX) == 0x3C);
    if (h < 0) return dos_fail(r, -h);
    r->AX = static_cast<uint16_t>(h);
}

static void seek_handle(CpuRegs* r, FILE* f) {
    const auto offset = static_cast<int32_t>((uint32_t{r->CX} << 16) | r->DX);
    const int origin = lo(r->AX) == 0 ? SEEK_SET : lo(r->AX) == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = -1;
    if (fseeko(f, offset, origin) == 0) pos = ftello(f);
    if (pos < 0) return dos_fail(r, DOS_ERR_SEEK);
    r->AX = static_cast<uint16_t>(pos);
    r->DX = static_cast<uint16_t>(static_cast<uint64_t>(pos) >> 16);
}

// 3Eh close, 3Fh read, 40h write, 42h seek: the calls on a handle in BX.
static void handle_call(CpuRegs* r, uint8_t ah) {
    FILE* f = dos_handle_file(r->BX);
    if (!f) return dos_fail(r, DOS_ERR_HANDLE);
    DosReadEnd end;
    switch (ah) {
        case 0x3E:
            if (const int closed = dos_close(r->BX); closed < 0) dos_fail(r, -closed);
            return;
        case 0x3F:
            r->AX = static_cast<uint16_t>(dos_file_to_mem(f, r->DS, r->DX, r->CX, &end));
            return;
        case 0x40: {
            const uint32_t done = dos_mem_to_file(r->DS, r->DX, r->CX, f);
            if (done < r->CX) dos_write_failed(r->BX, errno);
            r->AX = static_cast<uint16_t>(done);
            return;
        }
        default:
            return seek_handle(r, f);
    }
}

void dos_int21(CpuRegs* r) {
    const uint8_t ah = hi(r->AX);
    if (ah == 0x4C) return crt_exit(lo(r->AX));
    r->CF = 0;
    switch (ah) {
        case 0x02:
            std::fputc(lo(r->DX), stdout);
            return;
        case 0x09:
            write_dollar_string(r->DS, r->DX);
            return;
        case 0x25:
            dos_set_vector(lo(r->AX), r->DS, r->DX);
            return;
        case 0x2A:
            r->CX = 1992;
            r->DX = (10 << 8) | 23;
            set_lo(r->AX, 5);  // Friday
            return;
        case 0x2C:
            r->CX = r->DX = 0;
            return;
        case 0x30:
            r->AX = 0x0005;
            r->BX = r->CX = 0;
            return;
        case 0x35:
            dos_get_vector(lo(r->AX), &r->ES, &r->BX);
            return;
        case 0x3C:
        case 0x3D:
            return open_or_create(r);
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x42:
            return handle_call(r, ah);
        default:
            std::fprintf(stderr, "int21: unhandled AH=%02Xh\n", ah);
            return dos_fail(r, DOS_ERR_FUNCTION);
    }
}

void bios_int10(CpuRegs* r) {
    switch (hi(r->AX)) {
        case 0x00:
            if ((lo(r->AX) & 0x7F) == 0x13) vga_set_mode13(&g_vga);
            return;
        case 0x0F:
            r->AX = (40 << 8) | 0x13;
            set_hi(r->BX, 0);
            return;
        default:
            return;
    }
}

void rt_interrupt(CpuRegs* r, uint8_t n) {
    if (n == 0x10) return bios_int10(r);
    if (n == 0x21) return dos_int21(r);
    std::fprintf(stderr, "int %02Xh ignored\n", n);
}
