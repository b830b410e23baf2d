#include "tests/game/voice_fx/vfx_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dos/dos_services.h"
#include "dos/heap.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "host/audio.h"
#include "host/voice.h"

namespace vfxtest {
namespace {

std::vector<Call>* g_calls = nullptr;
uint16_t g_module_cs = 0;

void log_call(CpuRegs* r, uint16_t seg, uint16_t off, const char*) {
    if (!g_calls) return;
    const uint16_t ret = rd16(r->SS, r->SP);
    const uint16_t caller = rd16(r->SS, static_cast<uint16_t>(r->SP + 2));
    if (caller != g_module_cs) return;
    Call c{seg, off, ret, {}};
    for (uint16_t i = 0; i < 6; ++i) c.args.push_back(rd16(r->SS, static_cast<uint16_t>(r->SP + 4 + 2 * i)));
    g_calls->push_back(std::move(c));
}

}  // namespace

void VfxTest::SetUp() {
    ProgramTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(0x4000, 0x5000);  // the runtime's FILE records
    ASSERT_EQ(audio_init(44100, 0), 0);
    ctvoice_reset();
    ctvoice_set_file_source(dos_handle_file);
    vfx_reset();
    g_calls = &calls;
    rt_call_log = log_call;
}

void VfxTest::TearDown() {
    rt_call_log = nullptr;
    g_calls = nullptr;
    ctvoice_reset();
    ctvoice_set_file_source(nullptr);
    audio_shutdown();
    crt_close_streams();
    for (int h = 5; h < 20; ++h) dos_close(h);
    vfx_reset();
    ProgramTest::TearDown();
}

void VfxTest::use(const std::string& name) {
    load(name.c_str());
    const ProgramModule& m = qxtest::program_module(name.c_str());
    ASSERT_EQ(crt_bind(name.c_str(), m.crt_seg, m.crt), 0);
    k = &copy_of(name);
    g_module_cs = abs_seg(k->seg);
    far_register(k->sb->driver_seg, 0, k->sb->form == SbDriverForm::Memory ? ctvoice_entry : ctvdsk_entry,
                 "voice driver");
    for (const FarVar* v : {&k->voice_on, &k->phase, &k->load_block, &k->load_file, &k->play_ptr, &k->input_word}) {
        if (v->seg_word.off != 0) poke16(dgroup, v->seg_word.off, kFar);
    }
    if (k->load_block.seg_word.off != 0) set_ptr(k->load_block, FarPtr{0, kBlock});
    calls.clear();
}

void VfxTest::voice(bool on) {
    if (k->form == VfxForm::Select) {
        poke8(dgroup, k->voice_unavailable, on ? 0 : 1);
    } else {
        set_byte(k->voice_on, on ? 2 : 0);
    }
}

void VfxTest::set_lengths(const std::vector<uint16_t>& lengths) {
    for (size_t i = 0; i < lengths.size(); ++i) poke16(dgroup, static_cast<uint16_t>(k->lengths + 2 * i), lengths[i]);
}

void VfxTest::set_name(const std::string& name, const std::string& mode) {
    std::vector<uint8_t> m(mode.begin(), mode.end()), n(name.begin(), name.end());
    m.push_back(0);
    n.push_back(0);
    poke_bytes(dgroup, k->mode_str, m);
    poke_bytes(dgroup, k->name_str, n);
}

std::vector<Call> VfxTest::calls_to(uint16_t seg, uint16_t off) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.seg == seg && c.off == off) out.push_back(c);
    }
    return out;
}

bool have_sox() { return std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") == 0; }

std::vector<uint8_t> voc_clip(const qxtest::TempDir& dir, int n, int samples) {
    const std::string base = dir.at("clip" + std::to_string(n));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", samples / 8000.0);
    const std::string cmd = "sox -n -r 8000 -b 8 -e unsigned-integer -c 1 '" + base + ".wav' synth " + seconds +
                            " sine " + std::to_string(300 + 50 * n) + " 2>/dev/null && sox '" + base + ".wav' '" +
                            base + ".voc' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(base + ".voc", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

long soxi_samples(const std::string& path) {
    FILE* p = popen(("soxi -s '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    long n = -1;
    if (std::fscanf(p, "%ld", &n) != 1) n = -1;
    pclose(p);
    return n;
}

}  // namespace vfxtest
