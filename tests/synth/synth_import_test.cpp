// The synthetic folder as a user would bring it: the nine programs under
// their DOS names packed by the test packers (EXEPACK and PKLITE in turn),
// no unpacked copies. The launcher's import makes a data folder from it that
// is ready to play, and each imported program loads into the same memory as
// the generated image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/memory.h"
#include "dos/mz.h"
#include "launcher/game_import.h"
#include "tests/launcher/packers.h"
#include "tests/support/machine.h"
#include "tests/support/synth_game.h"
#include "tests/support/temp_dir.h"
#include "tests/synth/data_home.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class SynthImport : public qxtest::MachineTest {
protected:
    qxtest::DataHome data_home;
    const qxtest::TempDir& home = data_home.home();

    // The bytes the image puts into memory at the load segment, and the
    // first free paragraph.
    std::pair<std::string, uint16_t> load(const std::string& path, uint32_t bytes) {
        std::memset(&ram[0x7F00], 0, 0xA0000 - 0x7F00);
        MzLoadInfo info{};
        EXPECT_EQ(mz_load(path.c_str(), qxtest::kLoadSeg, nullptr, &info), 0) << path;
        return {std::string(reinterpret_cast<const char*>(&ram[qxtest::kLoadSeg * 16]), bytes), info.first_free};
    }
};

TEST_F(SynthImport, PackedProgramsImportIntoAReadyFolder) {
    qxtest::TempDir src;
    ASSERT_EQ(synth::make_game(src.path()), "");
    int k = 0;
    for (const synth::ProgramImage& img : synth::program_images()) {
        const std::string plain = synth::mz_bytes(img);
        const qxpack::Bytes packed = qxpack::pack_file(qxpack::Bytes(plain.begin(), plain.end()), k++ % 2 != 0);
        src.write(img.dos_name, std::string(packed.begin(), packed.end()));
        EXPECT_NE(src.read(img.dos_name), plain) << img.dos_name << " is packed";
    }
    std::filesystem::remove_all(src.at("unpacked"));

    char game_dir[512] = {0};
    char status[256] = {0};
    ASSERT_EQ(qx_import(src.path().c_str(), game_dir, status, sizeof status), 0) << status;
    EXPECT_EQ(qx_data_ready(game_dir), 1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(qx_pack_present(game_dir, d), 1) << d;

    for (const synth::ProgramImage& img : synth::program_images()) {
        SCOPED_TRACE(img.program);
        std::string upper(img.program);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string plain = synth::mz_bytes(img);
        const std::string generated = home.at("gen.exe");
        home.write("gen.exe", plain);
        const uint32_t bytes = static_cast<uint32_t>(img.dgroup) * 16 + img.bss_start;
        const auto want = load(generated, bytes);
        const auto got = load(std::string(game_dir) + "/unpacked/" + upper + ".EXE", bytes);
        EXPECT_TRUE(want.first == got.first) << "the imported image differs";
        const uint32_t stack_top =
            static_cast<uint32_t>(qxtest::kLoadSeg + img.dgroup) * 16 + img.stack_base + img.stack_size;
        EXPECT_GE(static_cast<uint32_t>(got.second) * 16, stack_top);
    }
    // The data files came across unchanged.
    for (const char* name : {synth::kFontFile, synth::kPaletteFile, synth::kSelBank, "ST3.PAT", "SC55.DAT"}) {
        EXPECT_EQ(slurp(std::string(game_dir) + "/" + name), src.read(name)) << name;
    }
}

}  // namespace
