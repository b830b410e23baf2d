// Shared set-up of the host tests: a reset machine, VGA and port chips, a
// headless platform on the virtual clock, and a temporary folder for the
// files a run writes.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/platform.h"
#include "host/poll.h"
#include "host/script.h"
#include "host/vga.h"
#include "tests/support/devices.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace qxtest {

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

class HostTest : public MachineTest {
protected:
    PlatformOptions opt{};
    TempDir tmp;
    const std::string& dir = tmp.path();

    void SetUp() override {
        MachineTest::SetUp();
        g_vga.retrace_hook = nullptr;
        vga_reset(&g_vga);
        reset_ports();
        opt.headless = 1;
    }

    void TearDown() override {
        unsetenv("QX_IDLE_POLL");
        platform_shutdown();
        platform_set_exit(nullptr);
        platform_set_key_hook(nullptr);
        platform_set_audio(HostAudio{});
        platform_set_cheat(HostCheat{});
        g_vga.retrace_hook = nullptr;
        rt_poll_fn = nullptr;
        reset_ports();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // QX_IDLE_POLL for this test, before start() (null: left as it is); the
    // test's end unsets it.
    static void set_idle_poll(const char* value) {
        if (value) setenv("QX_IDLE_POLL", value, 1);
    }

    // platform_init with `opt`, then platform_install.
    void start() {
        ASSERT_EQ(platform_init(&opt), 0);
        platform_install();
    }

    // Points interrupt vector v at load-relative seg:off.
    static void set_vector(int v, uint16_t seg, uint16_t off) {
        wr16(0, static_cast<uint16_t>(4 * v), off);
        wr16(0, static_cast<uint16_t>(4 * v + 2), static_cast<uint16_t>(g_load_seg + seg));
    }

    // Calls the routine at load-relative seg:off until the platform's exit
    // callback ends the run; gives the exit code.
    int run_until_exit(uint16_t seg, uint16_t off) {
        platform_set_exit(&on_exit);
        if (setjmp(exit_jb_) == 0) {
            rt_call_far(&r, nullptr, seg, off, static_cast<uint16_t>(g_load_seg + kCallerSeg), kReturnOff);
            ADD_FAILURE() << "the program returned";
            return -1;
        }
        return exit_code_;
    }

    // Polls (as a loop that only reads would) until the clock reaches `us`.
    void poll_until(uint64_t us) {
        while (g_virt_us < us) poll(&r, 0);
    }

private:
    static inline std::jmp_buf exit_jb_;
    static inline int exit_code_ = 0;
    static void on_exit(int32_t code) {
        exit_code_ = code;
        std::longjmp(exit_jb_, 1);
    }
};

}  // namespace qxtest
