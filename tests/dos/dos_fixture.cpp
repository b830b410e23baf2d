#include "tests/dos/dos_fixture.h"

#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "dos/heap.h"

namespace qxtest {

void DosTest::SetUp() {
    MachineTest::SetUp();
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    heap_init(kHeapFirst, kHeapEnd);
    crt_init();
    crt_overlay_set(nullptr, nullptr, 0);
    crt_rand_reset();
    g_dos_host = DosHostLinks{};
    dos_exit_hook = nullptr;
    crt_exec_hook = nullptr;
    crt_getch_hook = nullptr;
    crt_vector_hook = nullptr;
}

void DosTest::TearDown() {
    crt_close_streams();
    dos_init(game.path().c_str());  // closes the handles
    crt_overlay_set(nullptr, nullptr, 0);
    g_dos_host = DosHostLinks{};
}

void DosTest::call_shim(Routine fn, std::initializer_list<uint16_t> args) {
    push_args(args);
    call(kShimSeg, 0, fn);
}

void DosTest::put_str(uint16_t seg, uint16_t off, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) {
        poke8(seg, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
}

std::string DosTest::get_str(uint16_t seg, uint16_t off) const {
    std::string s;
    for (uint16_t i = 0; i < 4096; ++i) {
        const uint8_t c = peek8(seg, static_cast<uint16_t>(off + i));
        if (!c) break;
        s += static_cast<char>(c);
    }
    return s;
}

}  // namespace qxtest
