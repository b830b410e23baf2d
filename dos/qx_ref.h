// The 38-byte settings record QX.REF in the current folder.
#pragma once

#include <cstdint>

inline constexpr int kQxRefBytes = 38;
extern uint8_t g_qx_ref[kQxRefBytes];

void qx_ref_init_default();
// Read or write all 38 bytes: name (null or empty: "QX.REF"), else "qx.ref".
// 0, or -1.
int qx_ref_load(const char* name);
int qx_ref_save(const char* name);
