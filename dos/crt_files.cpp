// The file shims: streams over the runtime's FILE records, DOS handles, the
// find call, and the in-memory overlay of one game file.
//
// A stream opened with "w" writes to a temporary file beside its target and
// replaces the target only when it is closed without a write or close
// error, so that a failed save never leaves a half-written file.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/switches.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/held_files.h"
#include "dos/host_files.h"

FILE* g_iob_host[kIobSlots] = {};
uint16_t g_iob_seg = 0;

struct CrtOverlay {
    char name[32];
    uint8_t* data;  // null: no overlay
    size_t size;
};
static CrtOverlay g_ovl = {};

static HostReplace s_replace[kIobSlots];

static bool s_trace_io = false;

// --- records ------------------------------------------------------------------

static uint16_t record_off(int slot) { return static_cast<uint16_t>(slot * sizeof(CrtFileRecord)); }

static void clear_record(int slot) {
    for (uint16_t i = 0; i < sizeof(CrtFileRecord); ++i) {
        wr8(g_iob_seg, static_cast<uint16_t>(record_off(slot) + i), 0);
    }
}

static uint8_t record_flag(int slot) { return rd8(g_iob_seg, record_off(slot) + kIobFlagAt); }
static void set_record_flag(int slot, uint8_t flag) { wr8(g_iob_seg, record_off(slot) + kIobFlagAt, flag); }

// The slot of a FILE pointer argument, or -1 when it names no open stream.
static int stream_slot(uint32_t file) {
    const uint16_t off = far_off(file);
    if (g_iob_seg == 0 || far_seg(file) != g_iob_seg || off % sizeof(CrtFileRecord) != 0) return -1;
    const int slot = off / static_cast<int>(sizeof(CrtFileRecord));
    return slot < kIobSlots && g_iob_host[slot] ? slot : -1;
}

// Closes the stream's host file, finishing a pending replacement; 0 or -1.
static int close_slot(int slot) {
    FILE* f = g_iob_host[slot];
    HostReplace& rep = s_replace[slot];
    // A save held by the run (host_replace_finish) is one to the program: the
    // run reads it from now on.
    const bool ok = rep.active ? host_replace_finish(f, &rep) != HOST_LOST : std::fclose(f) == 0;
    g_iob_host[slot] = nullptr;
    clear_record(slot);
    return ok ? 0 : -1;
}

int crt_close_streams() {
    int closed = 0;
    for (int slot = 0; slot < kIobSlots; ++slot) {
        if (!g_iob_host[slot]) continue;
        close_slot(slot);
        ++closed;
    }
    return closed;
}

int64_t crt_stream_bytes(uint16_t seg, uint16_t off) {
    const int slot = stream_slot((uint32_t{seg} << 16) | off);
    if (slot < 0) return -1;
    FILE* f = g_iob_host[slot];
    const long at = std::ftell(f);
    if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return end;
}

void crt_init() {
    for (int slot = 0; slot < kIobSlots; ++slot) {
        if (g_iob_host[slot]) close_slot(slot);  // the previous program's records
    }
    s_trace_io = switch_on(Switch::trace_io);
    g_iob_seg = heap_alloc_paras(kIobSlots * sizeof(CrtFileRecord));
    if (g_iob_seg == 0) {
        std::fputs("qx: no DOS memory for the C runtime's FILE records\n", stderr);
        return;
    }
    for (int slot = 0; slot < kIobSlots; ++slot) clear_record(slot);
}

// --- overlay -------------------------------------------------------------------

void crt_overlay_set(const char* name, const void* data, size_t size) {
    std::free(g_ovl.data);
    g_ovl = CrtOverlay{};
    if (!data) return;
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!copy) return;
    std::memcpy(copy, data, size);
    std::snprintf(g_ovl.name, sizeof g_ovl.name, "%s", name ? name : "");
    g_ovl.data = copy;
    g_ovl.size = size;
}

// A fresh stream over a copy of the overlay's bytes, at its start, in
// memory: what a program writes to it never reaches the overlay.
static FILE* open_overlay() { return host_memory_stream(g_ovl.data, g_ovl.size, "r+b"); }

static bool names_overlay(const char* name) { return g_ovl.data && strcasecmp(name, g_ovl.name) == 0; }

// --- fopen ---------------------------------------------------------------------

// The host mode of a program's mode: its r, w, a and + (at most 5), then b.
static void host_mode_of(const char* mode, char* out) {
    size_t n = 0;
    for (const char* p = mode; *p && n < 5; ++p) {
        if (std::strchr("rwa+", *p)) out[n++] = *p;
    }
    out[n++] = 'b';
    out[n] = '\0';
}

void s_fopen(CpuRegs* r) {
    char name[260], mode[16], host[kHostPathSize];
    const uint32_t name_p = farg_ptr(r, 0), mode_p = farg_ptr(r, 2);
    dos_read_cstr(far_seg(name_p), far_off(name_p), name, sizeof name);
    dos_read_cstr(far_seg(mode_p), far_off(mode_p), mode, sizeof mode);
    const bool writes = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    if (g_iob_seg == 0) crt_init();

    int slot = -1;
    for (int i = 0; g_iob_seg != 0 && i < kIobSlots; ++i) {
        if (!g_iob_host[i]) {
            slot = i;
            break;
        }
    }
    FILE* f = nullptr;
    const char* shown = "FAILED";
    const int resolved = dos_resolve(name, host, sizeof host, writes ? 0 : 1);
    int err = slot < 0 ? EMFILE : resolved == DOS_RESOLVE_OUTSIDE ? HOST_ERR_OUTSIDE : ENOENT;
    if (slot >= 0 && !writes && names_overlay(name)) {
        f = open_overlay();
        if (f) shown = "(overlay)";
    } else if (slot >= 0 && resolved == 0) {
        char host_mode[8];
        host_mode_of(mode, host_mode);
        const bool held = host_mode[0] == 'r' && host_held_size(host, nullptr);
        f = host_mode[0] == 'w' ? host_replace_open(host, host_mode, &s_replace[slot], &err)
                                : host_fopen(host, host_mode, true, &err);
        if (f) shown = held ? "(held)" : host;
    }
    if (s_trace_io) std::fprintf(stderr, "fopen(\"%s\", \"%s\") -> %s\n", name, mode, shown);

    if (!f) {
        // A save that cannot even start is reported as one that fails later
        // is, and so is an update refused.
        if (writes || err == HOST_ERR_HELD_UPDATE) {
            if (resolved != 0) std::snprintf(host, sizeof host, "%s/%s", dos_game_dir(), name);
            host_report_unsaved(host, err);
        }
        crt_set_dxax(r, 0);
        return crt_return(r);
    }
    g_iob_host[slot] = f;
    clear_record(slot);
    uint8_t flag = writes ? IOB_WRITE : 0;
    if (std::strchr(mode, 'r')) flag |= IOB_READ;
    if (std::strchr(mode, '+')) flag |= IOB_READ | IOB_WRITE;
    set_record_flag(slot, flag);
    wr8(g_iob_seg, record_off(slot) + kIobFileAt, static_cast<uint8_t>(slot + 5));
    crt_set_dxax(r, (uint32_t{g_iob_seg} << 16) | record_off(slot));
    crt_return(r);
}

// --- stream calls ----------------------------------------------------------------

void s_fread(CpuRegs* r) {
    const uint32_t buf = farg_ptr(r, 0);
    const uint16_t size = crt_arg16(r, 2), count = crt_arg16(r, 3);
    const int slot = stream_slot(farg_ptr(r, 4));
    if (s_trace_io) {
        const uint16_t ret_off = rd16(r->SS, r->SP);
        const uint16_t ret_seg = rd16(r->SS, static_cast<uint16_t>(r->SP + 2));
        std::fprintf(stderr, "fread(%04X:%04X, %u, %u, iob %d) from %04X:%04X\n", far_seg(buf), far_off(buf), size,
                     count, slot, static_cast<uint16_t>(ret_seg - g_load_seg), ret_off);
    }
    r->AX = 0;
    if (slot >= 0 && size != 0) {
        DosReadEnd end;
        const uint32_t done =
            dos_file_to_mem(g_iob_host[slot], far_seg(buf), far_off(buf), uint32_t{size} * count, &end);
        if (end != DosReadEnd::Complete) {
            set_record_flag(slot, record_flag(slot) | (end == DosReadEnd::EndOfFile ? IOB_EOF : IOB_ERR));
        }
        r->AX = static_cast<uint16_t>(done / size);
    }
    crt_return(r);
}

void s_fwrite(CpuRegs* r) {
    const uint32_t buf = farg_ptr(r, 0);
    const uint16_t size = crt_arg16(r, 2), count = crt_arg16(r, 3);
    const int slot = stream_slot(farg_ptr(r, 4));
    r->AX = 0;
    if (slot >= 0 && size != 0 && count != 0) {
        const uint32_t total = uint32_t{size} * count;
        const uint32_t done = dos_mem_to_file(far_seg(buf), far_off(buf), total, g_iob_host[slot]);
        if (done < total) {
            const int err = errno;
            set_record_flag(slot, record_flag(slot) | IOB_ERR);
            host_replace_failed(&s_replace[slot], err);
        }
        r->AX = static_cast<uint16_t>(done / size);
    }
    crt_return(r);
}

void s_fseek(CpuRegs* r) {
    const int slot = stream_slot(farg_ptr(r, 0));
    const auto offset = static_cast<int32_t>(crt_arg32(r, 2));
    const uint16_t origin = crt_arg16(r, 4);
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    r->AX = 0xFFFF;
    if (slot >= 0 && origin <= 2 && fseeko(g_iob_host[slot], offset, kWhence[origin]) == 0) {
        set_record_flag(slot, record_flag(slot) & ~IOB_EOF);
        r->AX = 0;
    }
    crt_return(r);
}

void s_rewind(CpuRegs* r) {
    const int slot = stream_slot(farg_ptr(r, 0));
    if (slot >= 0) {
        std::rewind(g_iob_host[slot]);
        set_record_flag(slot, record_flag(slot) & ~(IOB_EOF | IOB_ERR));
    }
    crt_return(r);
}

void s_fclose(CpuRegs* r) {
    const int slot = stream_slot(farg_ptr(r, 0));
    r->AX = slot >= 0 && close_slot(slot) == 0 ? 0 : 0xFFFF;
    crt_return(r);
}

void s_fcloseall(CpuRegs* r) {
    r->AX = static_cast<uint16_t>(crt_close_streams());
    crt_return(r);
}

void s_puts(CpuRegs* r) {
    char text[512];
    const uint32_t p = farg_ptr(r, 0);
    dos_read_cstr(far_seg(p), far_off(p), text, sizeof text);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    r->AX = 0;
    crt_return(r);
}

// --- DOS handles -------------------------------------------------------------------

static void read_name_arg(const CpuRegs* r, char* name, size_t size) {
    const uint32_t p = farg_ptr(r, 0);
    dos_read_cstr(far_seg(p), far_off(p), name, size);
}

void s_open(CpuRegs* r) {
    char name[260];
    read_name_arg(r, name, sizeof name);
    const uint16_t flags = crt_arg16(r, 2);
    int h = dos_open(name, flags & 3, 0);
    if (h == -DOS_ERR_FILE_NOT_FOUND && (flags & 0x0100)) h = dos_open(name, 2, 1);  // O_CREAT
    r->AX = static_cast<uint16_t>(h < 0 ? -1 : h);
    crt_return(r);
}

void s_read(CpuRegs* r) {
    FILE* f = dos_handle_file(crt_arg16(r, 0));
    const uint32_t buf = farg_ptr(r, 1);
    const uint16_t count = crt_arg16(r, 3);
    if (!f) {
        r->AX = 0xFFFF;
    } else {
        DosReadEnd end;
        r->AX = static_cast<uint16_t>(dos_file_to_mem(f, far_seg(buf), far_off(buf), count, &end));
    }
    crt_return(r);
}

void s_dos_open(CpuRegs* r) {
    char name[260];
    read_name_arg(r, name, sizeof name);
    const int h = dos_open(name, crt_arg16(r, 2) & 3, 0);
    if (h < 0) {
        r->AX = static_cast<uint16_t>(-h);
    } else {
        const uint32_t out = farg_ptr(r, 3);
        wr16(far_seg(out), far_off(out), static_cast<uint16_t>(h));
        r->AX = 0;
    }
    crt_return(r);
}

void s_dos_close(CpuRegs* r) {
    r->AX = static_cast<uint16_t>(-dos_close(crt_arg16(r, 0)));
    crt_return(r);
}

void s_findfirst(CpuRegs* r) {
    char name[260], host[kHostPathSize];
    read_name_arg(r, name, sizeof name);
    const uint32_t rec = farg_ptr(r, 3);
    struct stat st;
    r->AX = DOS_ERR_FILE_NOT_FOUND;
    int fd = -1;
    uint64_t held_size = 0;
    const bool resolved = dos_resolve(name, host, sizeof host, 1) == 0;
    const bool held = resolved && host_held_size(host, &held_size);
    if (resolved && !held) fd = host_open(host, O_RDONLY, true, nullptr);
    const bool found_file = held || (fd >= 0 && fstat(fd, &st) == 0);
    if (fd >= 0) close(fd);
    if (found_file) {
        // find_t: 21 reserved bytes, attribute, time, date, size, name[13].
        uint8_t found[43] = {};
        found[21] = 0x20;  // archive
        const auto size = static_cast<uint32_t>(held ? held_size : static_cast<uint64_t>(st.st_size));
        for (int i = 0; i < 4; ++i) found[26 + i] = static_cast<uint8_t>(size >> (8 * i));
        const char* slash = std::strrchr(host, '/');
        const char* base = slash ? slash + 1 : host;
        for (int i = 0; i < 12 && base[i]; ++i) {
            const char c = base[i];
            found[30 + i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        dos_store_bytes(far_seg(rec), far_off(rec), found, sizeof found);
        r->AX = 0;
    }
    crt_return(r);
}
