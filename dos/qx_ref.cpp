#include "dos/qx_ref.h"

#include <cstdio>
#include <cstring>

uint8_t g_qx_ref[kQxRefBytes];

void qx_ref_init_default() {
    static constexpr uint8_t kHead[] = {2, 2, 0, 3, 0, 2, 2, 0, 0, 0, 2, 0};
    std::memset(g_qx_ref, 0, sizeof g_qx_ref);
    std::memcpy(g_qx_ref, kHead, sizeof kHead);
    g_qx_ref[0x21] = 1;
}

static std::FILE* open_ref(const char* name, const char* mode) {
    std::FILE* f = std::fopen(name && *name ? name : "QX.REF", mode);
    return f ? f : std::fopen("qx.ref", mode);
}

int qx_ref_load(const char* name) {
    std::FILE* f = open_ref(name, "rb");
    if (!f) return -1;
    const size_t n = std::fread(g_qx_ref, 1, sizeof g_qx_ref, f);
    std::fclose(f);
    return n == sizeof g_qx_ref ? 0 : -1;
}

int qx_ref_save(const char* name) {
    std::FILE* f = open_ref(name, "wb");
    if (!f) return -1;
    const size_t n = std::fwrite(g_qx_ref, 1, sizeof g_qx_ref, f);
    return std::fclose(f) == 0 && n == sizeof g_qx_ref ? 0 : -1;
}
