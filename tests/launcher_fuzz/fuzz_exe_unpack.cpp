// libFuzzer target: the whole unpacking, passes and MZ writing included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/pklite.h"
#include "launcher/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* out = nullptr;
    size_t out_size = 0;
    UnpackFailure why;
    const int r = exe_unpack(data, size, &out, &out_size, &why);
    if (r == 0) {
        // A plain MZ file whose page fields describe exactly its length, and
        // that no packer's stub or format's marks are left in.
        if (out_size < 32 || out[0] != 'M' || out[1] != 'Z') std::abort();
        const size_t pages = le16(out + 4), last = le16(out + 2);
        if (pages * 512 - (last ? 512 - last : 0) != out_size) std::abort();
        if (packer_marks(out, out_size).kind != PackerMarks::None) std::abort();
        if (pklite_detect(out, out_size) || exepack_detect(out, out_size)) std::abort();
        std::free(out);
    } else if (out != nullptr) {
        std::abort();
    } else if (r == 1 && packer_marks(data, size).kind != PackerMarks::None) {
        std::abort();  // a packed file taken as plain
    } else if (r < 0 && why.marks.kind == PackerMarks::None) {
        std::abort();  // a refusal that names no packer
    }
    return 0;
}
