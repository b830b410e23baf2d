// libFuzzer target: the whole unpacking, passes and MZ writing included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* out = nullptr;
    size_t out_size = 0;
    const int r = exe_unpack(data, size, &out, &out_size);
    if (r == 0) {
        // A plain MZ file whose page fields describe exactly its length.
        if (out_size < 32 || out[0] != 'M' || out[1] != 'Z') std::abort();
        const size_t pages = le16(out + 4), last = le16(out + 2);
        if (pages * 512 - (last ? 512 - last : 0) != out_size) std::abort();
        std::free(out);
    } else if (out != nullptr) {
        std::abort();
    }
    return 0;
}
