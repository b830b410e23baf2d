// Writes the fuzzers' seed corpora: files made by the test-side packers.
// Usage: qx_fuzz_seeds DIR  (DIR/pklite, DIR/exepack and DIR/exe_unpack are
// emptied and filled).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/launcher/packers.h"

namespace fs = std::filesystem;

static void put(const fs::path& dir, const std::string& name, const qxpack::Bytes& b) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                      static_cast<std::streamsize>(b.size()));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path pk = root / "pklite", ep = root / "exepack", all = root / "exe_unpack";
    for (const fs::path& d : {pk, ep, all}) {
        fs::remove_all(d);
        fs::create_directories(d);
    }
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        qxpack::DosProgram p = qxpack::sample_program(seed, 256 * seed);
        p.relocs.push_back(0x12345 * seed);
        for (int v = 0; v < 4; ++v) {
            qxpack::PkliteOptions opt;
            opt.large = v & 1;
            opt.extra = v & 2;
            const qxpack::Bytes f = qxpack::pklite_pack(p, opt);
            put(pk, "pk" + std::to_string(seed) + std::to_string(v), f);
            put(all, "pk" + std::to_string(seed) + std::to_string(v), f);
        }
        const qxpack::Bytes e = qxpack::exepack_pack(p);
        put(ep, "ep" + std::to_string(seed), e);
        put(all, "ep" + std::to_string(seed), e);
        // PKLITE over EXEPACK: two passes.
        qxpack::DosProgram outer = qxpack::read_mz(e);
        outer.image.resize((outer.image.size() + 15) / 16 * 16 + 64, 0);
        put(all, "pk_ep" + std::to_string(seed), qxpack::pklite_pack(outer));
    }
    return 0;
}
