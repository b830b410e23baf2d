// libFuzzer target: the PKLITE decompressor on any file that carries its
// version word, with whatever stub the file's entry code shows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/pklite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!pklite_detect(data, size)) return 0;
    UnpackedProgram p;
    if (pklite_unpack(data, size, pklite_stub(data, size), &p) == 0) {
        // The image never reaches the end of the work buffer.
        if (p.image.size() != 0x40000 || p.image_len > 0x3FED5 + 277) std::abort();
    }
    return 0;
}
