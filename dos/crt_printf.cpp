// Formatted output over emulated memory: sprintf, printf, itoa and ltoa.
//
// The program's format string never reaches the host's printf: every
// conversion is rebuilt from the characters it may hold (flags, digits, the
// precision point and the conversion) and formatted on its own.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_services.h"

namespace {

constexpr size_t kOutMax = 2047;   // characters of the result
constexpr size_t kTextSize = 600;  // one conversion's text

// The argument list: little-endian words in DOS memory, the offset
// wrapping within its segment.
struct ArgList {
    uint16_t seg, off;
    uint16_t word() {
        const uint16_t v = rd16(seg, off);
        off = static_cast<uint16_t>(off + 2);
        return v;
    }
    uint32_t dword() {
        const uint16_t low = word();
        return low | (uint32_t{word()} << 16);
    }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies digits into the conversion while it holds at most `limit` characters.
void copy_digits(const char*& p, char* spec, size_t& s, size_t limit) {
    while (is_digit(*p) && s <= limit) spec[s++] = *p++;
}

// '*': the next argument as a signed decimal number.
void star_arg(ArgList& args, char* spec, size_t& s, size_t size) {
    s += static_cast<size_t>(std::snprintf(spec + s, size - s, "%d", static_cast<int16_t>(args.word())));
}

}  // namespace

int crt_sprintf(uint16_t dst_seg, uint16_t dst_off, uint16_t fmt_seg, uint16_t fmt_off, uint16_t args_seg,
                uint16_t args_off) {
    char fmt[512];
    dos_read_cstr(fmt_seg, fmt_off, fmt, sizeof fmt);
    char out[kOutMax + 1];
    size_t n = 0;
    ArgList args{args_seg, args_off};

    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            if (n >= kOutMax) break;
            out[n++] = *p++;
            continue;
        }
        ++p;
        char spec[32] = "%";
        size_t s = 1;
        for (int flags = 0; *p && std::strchr(" #+-0", *p) && flags < 7; ++flags) spec[s++] = *p++;
        if (*p == '*') {
            ++p;
            star_arg(args, spec, s, sizeof spec);
        } else {
            copy_digits(p, spec, s, 15);
        }
        if (*p == '.') {
            spec[s++] = *p++;
            if (*p == '*') {
                ++p;
                star_arg(args, spec, s, sizeof spec);
            } else {
                copy_digits(p, spec, s, 23);
            }
        }
        bool is_long = false;
        for (; *p && std::strchr("hlFNL", *p); ++p) is_long = is_long || *p == 'l';
        const char conv = *p;
        if (conv == '\0') break;  // the format ends inside a spec
        ++p;

        char text[kTextSize];
        text[0] = '\0';
        switch (conv) {
            case '%':
                std::strcpy(text, "%");
                break;
            case 'd':
            case 'i': {
                const long v = is_long ? static_cast<int32_t>(args.dword()) : static_cast<int16_t>(args.word());
                std::strcpy(spec + s, "ld");
                std::snprintf(text, sizeof text, spec, v);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const unsigned long v = is_long ? args.dword() : args.word();
                spec[s] = 'l';
                spec[s + 1] = conv;
                spec[s + 2] = '\0';
                std::snprintf(text, sizeof text, spec, v);
                break;
            }
            case 'c': {
                const int v = lo(args.word());
                std::strcpy(spec + s, "c");
                std::snprintf(text, sizeof text, spec, v);
                break;
            }
            case 's': {
                const uint16_t off = args.word(), seg = args.word();
                char str[512];
                dos_read_cstr(seg, off, str, sizeof str);
                std::strcpy(spec + s, "s");
                std::snprintf(text, sizeof text, spec, str);
                break;
            }
            default:
                std::fprintf(stderr, "sprintf: unsupported conversion %%%c\n", conv);
                continue;
        }
        const size_t len = std::strlen(text);
        if (len > 0 && n <= kOutMax - 1) {
            const size_t take = std::min({kOutMax - 1 - n, len - 1, kTextSize - 1}) + 1;
            std::memcpy(out + n, text, take);
            n += take;
        }
    }
    out[n] = '\0';
    dos_store_bytes(dst_seg, dst_off, out, n + 1);
    return static_cast<int>(n);
}

void s_sprintf(CpuRegs* r) {
    const uint32_t dst = farg_ptr(r, 0), fmt = farg_ptr(r, 2);
    r->AX = static_cast<uint16_t>(
        crt_sprintf(far_seg(dst), far_off(dst), far_seg(fmt), far_off(fmt), r->SS, static_cast<uint16_t>(r->SP + 12)));
    crt_return(r);
}

void s_printf(CpuRegs* r) {
    char text[512];
    const uint32_t fmt = farg_ptr(r, 0);
    dos_read_cstr(far_seg(fmt), far_off(fmt), text, sizeof text);
    std::printf("CRT printf: %s\n", text);
    r->AX = 0;
    crt_return(r);
}

void ltoa_into(CpuRegs* r, uint32_t value, int is_long, uint16_t seg, uint16_t off, uint16_t radix) {
    const uint32_t v = is_long ? value : value & 0xFFFF;
    const uint32_t sign = is_long ? 0x80000000u : 0x8000u;
    const bool negative = radix == 10 && (v & sign);
    uint32_t magnitude = negative ? (is_long ? 0u - v : 0x10000u - v) : v;
    const uint32_t base = radix < 2 || radix > 36 ? 10 : radix;

    char digits[34];
    size_t n = 0;
    do {
        const uint32_t d = magnitude % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= base;
    } while (magnitude);
    char text[35];
    size_t t = 0;
    if (negative) text[t++] = '-';
    while (n) text[t++] = digits[--n];
    text[t] = '\0';
    dos_store_bytes(seg, off, text, t + 1);
    r->AX = off;
    r->DX = seg;
}

void s_itoa(CpuRegs* r) {
    const uint32_t buf = farg_ptr(r, 1);
    ltoa_into(r, crt_arg16(r, 0), 0, far_seg(buf), far_off(buf), crt_arg16(r, 3));
    crt_return(r);
}

void s_ltoa(CpuRegs* r) {
    const uint32_t buf = farg_ptr(r, 2);
    ltoa_into(r, crt_arg32(r, 0), 1, far_seg(buf), far_off(buf), crt_arg16(r, 4));
    crt_return(r);
}
