// Writes the fuzzers' seed corpora: files made by the test-side packers and
// a few ini files. Usage: qx_fuzz_seeds DIR  (DIR/pklite, DIR/exepack,
// DIR/exe_unpack and DIR/ini_roundtrip are emptied and filled).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/launcher/packers.h"

namespace fs = std::filesystem;

static void put(const fs::path& dir, const std::string& name, const qxpack::Bytes& b) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path pk = root / "pklite", ep = root / "exepack", all = root / "exe_unpack", ini = root / "ini_roundtrip";
    for (const fs::path& d : {pk, ep, all, ini}) {
        fs::remove_all(d);
        fs::create_directories(d);
    }
    // A packed file as the image of another program, with room to unpack it in place.
    auto as_program = [](const qxpack::Bytes& file) {
        qxpack::DosProgram p = qxpack::read_mz(file);
        p.image.resize((p.image.size() + 15) / 16 * 16 + 64, 0);
        return p;
    };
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
        // PKLITE over EXEPACK: two passes; also over EXEPACK behind a stub
        // of another opening, known by its format's marks alone.
        put(all, "pk_ep" + std::to_string(seed), qxpack::pklite_pack(as_program(e)));
        put(all, "pk_ep_other" + std::to_string(seed),
            qxpack::pklite_pack(as_program(qxpack::exepack_other_opening(e))));
        // Marks of packings that are refused: another PKLITE version with
        // its banner, EXEPACK's 18-byte header, a stub with another text.
        qxpack::PkliteOptions v113;
        v113.version_lo = 0x0D;
        v113.banner = "PKLITE Copr. 1990-92 PKWARE Inc. All Rights Reserved";
        put(all, "pk113_" + std::to_string(seed), qxpack::pklite_pack(p, v113));
        qxpack::ExepackOptions long_header;
        long_header.long_header = true;
        put(all, "ep18_" + std::to_string(seed), qxpack::exepack_pack(p, long_header));
        qxpack::ExepackOptions spanish;
        spanish.message = "Fichero corrompido";
        put(all, "ep_es" + std::to_string(seed), qxpack::exepack_pack(p, spanish));
        // Packings whose header marks are gone (another PKLITE version
        // without its banner, EXEPACK without "RB", EXEPACK over PKLITE) and
        // a plain program that carries PKLITE 1.12's version word.
        qxpack::PkliteOptions v115;
        v115.version_lo = 0x0F;
        put(all, "pk115_" + std::to_string(seed), qxpack::pklite_pack(p, v115));
        qxpack::Bytes no_rb = e;
        const size_t x = (no_rb[8] | no_rb[9] << 8) * 16u + (no_rb[0x16] | no_rb[0x17] << 8) * 16u;
        no_rb[x + 0x0E] = no_rb[x + 0x0F] = 0;
        put(all, "ep_norb" + std::to_string(seed), no_rb);
        put(all, "ep_pk" + std::to_string(seed), qxpack::exepack_pack(as_program(qxpack::pklite_pack(p))));
        qxpack::Bytes plain = qxpack::write_mz(p);
        plain[0x1C] = 0x0C;
        plain[0x1D] = 0x01;
        put(all, "plain10c_" + std::to_string(seed), plain);
    }
    const char* const inis[] = {
        "# Zelkor Recomp Configuration\n\n[game]\ngame_dir = /home/u/Quavix Game\nexe_path = work/QXR_EN_FINAL.EXE\n"
        "language = 0\n\n[video]\nscale = 3\naspect_4_3 = 1\nfullscreen = 0\n\n[audio]\nsfx_mode = 0\n"
        "music_type = 0\nvolume_master = 100\nvolume_music = 100\nvolume_sfx = 100\nvolume_voice = 100\n"
        "music_device = 0\nvoice = 1\n\n[input]\nautofire = 1\nskip_intro = 0\nstage_fade = 1\n\n[cheats]\n"
        "infinite_shields = 0\n",
        "game_dir = \"  /a b \"\r\nscale=2x\r\nvolume_master = -30\n",
        "\tgame_dir\t=\t\"\"\"\nexe_path = \"x\nlanguage = 99999999999\n",
        "game_dir = /a=b/c # note\nScale = 2\n; scale = 1\nmusic_device = 7\n",
    };
    int n = 0;
    for (const char* text : inis) {
        const std::string t = text;
        put(ini, "ini" + std::to_string(n++), qxpack::Bytes(t.begin(), t.end()));
    }
    const std::string long_line = "game_dir = /" + std::string(600, 'p') + " scale = 4\n";
    put(ini, "ini_long", qxpack::Bytes(long_line.begin(), long_line.end()));
    return 0;
}
