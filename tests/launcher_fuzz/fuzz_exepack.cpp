// libFuzzer target: the EXEPACK step on any file that passes its test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!exepack_detect(data, size)) return 0;
    UnpackedProgram p;
    if (exepack_unpack(data, size, &p) == 0) {
        if (p.image_len > p.image.size() || p.image_len % 16 != 0) std::abort();
    }
    return 0;
}
