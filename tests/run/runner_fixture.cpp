#include "tests/run/runner_fixture.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "run/cheat.h"
#include "dos/crt_binding.h"
#include "dos/crt_shims.h"
#include "dos/dos_host.h"
#include "dos/dos_services.h"
#include "run/game_hooks.h"
#include "run/runner.h"
#include "run/startup.h"
#include "run/texts.h"
#include "host/audio.h"
#include "host/platform.h"
#include "tests/run/game_files.h"

namespace qxtest {

static const CrtBinding kTestCrt[] = {{kExitOff, "exit"}, {kExeclOff, "execl"}, {0, nullptr}};

std::string mz_file(const std::vector<uint8_t>& image, uint16_t min_extra) {
    std::string f(32, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = static_cast<char>(v & 0xFF);
        f[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    const size_t total = 32 + image.size();
    f[0] = 'M';
    f[1] = 'Z';
    put16(0x02, total % 512);
    put16(0x04, (total + 511) / 512);
    put16(0x08, 2);
    put16(0x0A, min_extra);
    put16(0x18, 0x1C);
    f.append(image.begin(), image.end());
    return f;
}

std::string mem_str(uint16_t seg, uint16_t off) {
    std::string s;
    for (uint16_t i = 0; i < 1024; ++i) {
        const uint8_t c = rd8(seg, static_cast<uint16_t>(off + i));
        if (!c) break;
        s += static_cast<char>(c);
    }
    return s;
}

void call_exit(CpuRegs* r, uint16_t status) {
    push16(r, status);
    rt_call_far(r, nullptr, kCrtSeg, kExitOff, r->CS, 0x0100);
}

void call_execl(CpuRegs* r, std::initializer_list<const char*> path_and_args) {
    // The texts go to the scratch area of DGROUP, the far pointers on the
    // stack last to first, after the terminating null pointer.
    uint16_t at = kScratchOff;
    uint16_t offs[20];
    int n = 0;
    for (const char* s : path_and_args) {
        offs[n++] = at;
        for (size_t i = 0; i <= std::strlen(s); ++i) wr8(r->DS, at++, static_cast<uint8_t>(s[i]));
    }
    push16(r, 0);
    push16(r, 0);
    for (int i = n - 1; i >= 0; --i) {
        push16(r, r->DS);
        push16(r, offs[i]);
    }
    rt_call_far(r, nullptr, kCrtSeg, kExeclOff, r->CS, 0x0200);
}

// --- the fixture --------------------------------------------------------------------

RunnerTest* RunnerTest::active_ = nullptr;

static std::jmp_buf s_exit_jb;
static int s_exit_status;

[[noreturn]] static void exit_to_test(int status) {
    s_exit_status = status;
    std::longjmp(s_exit_jb, 1);
}

void RunnerTest::SetUp() {
    active_ = this;
    programs_.reserve(8);
    mem_reset();
    far_reset();
    rt_poll_fn = nullptr;
    rt_call_log = nullptr;
    rt_call_count = nullptr;
    rt_call_hook = nullptr;
    PlatformOptions headless{};
    headless.headless = 1;
    ASSERT_EQ(platform_init(&headless), 0);
    ASSERT_EQ(dos_init(game.path().c_str()), 0);
    game.mkdir("unpacked");
    game.write("SEL.PAT", sel_pat_file());
    game.write("QVX.DAT", font_file());
    ASSERT_EQ(audio_init(44100, 0), 0);
    qx_runner_use(modules_, lookup);
    dos_exit_hook = exit_to_test;
    crt_exec_hook = nullptr;
    crt_overlay_set(nullptr, nullptr, 0);
    qx_skip_intro = 0;
    qx_stage_fade = 1;
    cheat_set_infinite_shield(0);
    g_skip_pending = 0;
    g_prev_poll = nullptr;
    g_cur[0] = '\0';
}

void RunnerTest::TearDown() {
    qx_runner_use(nullptr, nullptr);
    crt_close_streams();
    crt_overlay_set(nullptr, nullptr, 0);
    dos_exit_hook = nullptr;
    crt_exec_hook = nullptr;
    rt_poll_fn = nullptr;
    g_prev_poll = nullptr;
    g_cur[0] = '\0';
    platform_shutdown();
    active_ = nullptr;
}

std::vector<uint8_t> synthetic_image() { return std::vector<uint8_t>(kImageBytes, kImageFill); }

ProgramModule& RunnerTest::add_program(const std::string& name, Action main_action, std::vector<uint8_t> image) {
    if (programs_.size() == 8) throw std::runtime_error("too many synthetic programs");
    Program& p = programs_.emplace_back();
    p.name = name;
    p.main_spy = spy_count_++;
    p.module = ProgramModule{nullptr,   kCrtSeg, kDgroup,  0,        kStackSize, kStackBase,
                             kBssStart, kBssEnd, kMainSeg, kMainOff, kTestCrt};
    p.rows.push_back(RegRow{kMainSeg, kMainOff, spies.routine(kMainSeg, kMainOff, std::move(main_action)), "main", 0});
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    game.write("unpacked/" + upper + ".EXE", mz_file(image));
    return p.module;
}

Routine RunnerTest::add_row(const std::string& name, uint16_t seg, uint16_t off, Action action) {
    for (Program& p : programs_) {
        if (p.name != name) continue;
        ++spy_count_;
        Routine fn = spies.routine(seg, off, std::move(action));
        p.rows.push_back(RegRow{seg, off, fn, "row", 0});
        return fn;
    }
    ADD_FAILURE() << "no program " << name;
    return nullptr;
}

template <int N>
void RunnerTest::register_nth() {
    const ProgramRows& p = active_->rows_[N];
    register_rows(p.rows, p.count);
}

void RunnerTest::refresh() {
    static constexpr void (*kRegister[8])() = {register_nth<0>, register_nth<1>, register_nth<2>, register_nth<3>,
                                               register_nth<4>, register_nth<5>, register_nth<6>, register_nth<7>};
    for (size_t i = 0; i < 9; ++i) modules_[i] = ProgramModule{};
    for (size_t i = 0; i < programs_.size(); ++i) {
        Program& p = programs_[i];
        modules_[i] = p.module;
        modules_[i].name = p.name.c_str();
        rows_[i] = ProgramRows{p.name.c_str(), p.rows.data(), p.rows.size(), kRegister[i]};
    }
}

const ProgramRows* RunnerTest::lookup(const char* name) {
    for (size_t i = 0; i < active_->programs_.size(); ++i) {
        if (active_->programs_[i].name == name) return &active_->rows_[i];
    }
    return nullptr;
}

RunnerTest::Outcome RunnerTest::run_catching_exit(const char* path, std::initializer_list<const char*> args,
                                                  bool front) {
    refresh();
    const char* argv[20] = {path};
    int argc = 1;
    for (const char* a : args) argv[argc++] = a;
    if (setjmp(s_exit_jb) != 0) return Outcome{true, s_exit_status};
    return Outcome{false, front ? qx_run(argc, argv) : qx_run_program(path, argc, argv)};
}

RunnerTest::Outcome RunnerTest::run(const char* path, std::initializer_list<const char*> args) {
    return run_catching_exit(path, args, false);
}

RunnerTest::Outcome RunnerTest::run_game(std::initializer_list<const char*> args) {
    return run_catching_exit("", args, true);
}

std::vector<SpyCall> RunnerTest::main_calls(const std::string& name) const {
    std::vector<SpyCall> out;
    for (const Program& p : programs_) {
        if (p.name != name) continue;
        for (const SpyCall& c : spies.calls) {
            if (c.spy == p.main_spy) out.push_back(c);
        }
    }
    return out;
}

// --- whole runs --------------------------------------------------------------------

void MainTest::SetUp() {
    RunnerTest::SetUp();
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.at("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.at("data").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

void MainTest::TearDown() {
    ASSERT_EQ(chdir(saved_cwd_), 0);
    g_dos_host = DosHostLinks{};
    platform_set_exit(nullptr);
    platform_set_key_hook(nullptr);
    platform_set_audio(HostAudio{});
    platform_set_cheat(HostCheat{});
    platform_set_notice(nullptr);
    crt_getch_hook = nullptr;
    audio_set_speaker_source(nullptr, nullptr);
    cheat_set_infinite_shield(0);
    RunnerTest::TearDown();
}

int MainTest::main_with(std::vector<std::string> args, std::string* err) {
    refresh_tables();
    args.insert(args.begin(), "quavix");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int code = qx_main(static_cast<int>(args.size()), argv.data());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (err) *err = printed;
    return code;
}

}  // namespace qxtest
