#include "tests/e2e/e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/synth_game.h"

extern char** environ;

namespace qxe2e {

uint32_t Shot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(rgb[at]) << 16 | static_cast<uint32_t>(rgb[at + 1]) << 8 | rgb[at + 2];
}

size_t Shot::differing(const Shot& other) const {
    if (w != other.w || h != other.h) return static_cast<size_t>(w) * static_cast<size_t>(h);
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (std::memcmp(&rgb[i], &other.rgb[i], 3) != 0) ++n;
    }
    return n;
}

size_t Shot::distinct_colours() const {
    std::set<uint32_t> seen;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) seen.insert(pixel(x, y));
    }
    return seen.size();
}

Shot read_ppm(const std::string& path) {
    Shot s;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        return s;
    }
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return s;
    s.w = w;
    s.h = h;
    s.rgb = std::move(rgb);
    return s;
}

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

namespace {

uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t palette_colour(const std::string& pal, int record, int i) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<uint8_t>(pal.at(static_cast<size_t>(record * 768 + 3 * i + k)));
        c = c << 8 | static_cast<uint32_t>((v << 2) | (v >> 4));
    }
    return c;
}

Pixels scaled_picture(const Pixels& source, int ow, int oh) {
    Pixels out{ow, oh, std::vector<uint8_t>(static_cast<size_t>(ow) * static_cast<size_t>(oh))};
    for (int r = 0; r < oh; ++r) {
        for (int c = 0; c < ow; ++c) {
            const int sx = c * source.w / ow, sy = r * source.h / oh;
            out.px[static_cast<size_t>(r * ow + c)] = source.px[static_cast<size_t>(sy * source.w + sx)];
        }
    }
    return out;
}

bool shows_picture(const Shot& s, const std::string& pal, int record, const Pixels& p, int x, int y,
                   const uint32_t* ground) {
    if (x < 0 || y < 0 || x + p.w > s.w || y + p.h > s.h) return false;
    for (int r = 0; r < p.h; ++r) {
        for (int c = 0; c < p.w; ++c) {
            const uint8_t v = p.px[static_cast<size_t>(r * p.w + c)];
            if (v == 0 && ground == nullptr) continue;
            if (s.pixel(x + c, y + r) != (v == 0 ? *ground : palette_colour(pal, record, v))) return false;
        }
    }
    return true;
}

std::vector<std::string> exec_lines(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("qx: exec ", 0) == 0) out.push_back(line.substr(9));
    }
    return out;
}

std::vector<std::string> to_next_stage(int stage) {
    return {"QVX.EXE R n N", "sel.p2 k c", "QVX.EXE r r K", "qvx" + std::to_string(stage + 1) + ".spr k"};
}

Wav read_wav(const std::string& path) {
    Wav w;
    const std::string b = slurp(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    size_t at = 12;
    int channels = 0, rate = 0, bits = 0;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le32(b, at + 4);
        const size_t body = at + 8;
        const size_t len = std::min<size_t>(size, b.size() - body);
        if (id == "fmt " && len >= 16) {
            channels = le16(b, body + 2);
            rate = static_cast<int>(le32(b, body + 4));
            bits = le16(b, body + 14);
        } else if (id == "data" && bits == 16 && channels > 0) {
            w.channels = channels;
            w.rate = rate;
            w.samples.resize(len / 2);
            std::memcpy(w.samples.data(), b.data() + body, w.samples.size() * 2);
            return w;
        }
        at = body + len + (len & 1);
    }
    return w;
}

int Wav::peak(double from, double to) const {
    if (!ok()) return 0;
    const auto frame = [&](double t) {
        const double f = std::max(0.0, t) * rate * channels;
        return std::min(samples.size(), static_cast<size_t>(f));
    };
    int p = 0;
    for (size_t i = frame(from); i < frame(to); ++i) p = std::max(p, std::abs(static_cast<int>(samples[i])));
    return p;
}

std::string Outcome::fault_line() const {
    static const char* const kMarks[] = {"no recompiled or native function",
                                         "recomp fault",
                                         "far_call: no function",
                                         "not recompiled",
                                         "AddressSanitizer",
                                         "runtime error:"};
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* m : kMarks) {
            if (line.find(m) != std::string::npos) return line;
        }
    }
    return "";
}

uint64_t Outcome::calls(const std::string& routine) const {
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        // "calls  program  SEG:OFF  routine"
        std::istringstream f(line);
        uint64_t n = 0;
        std::string program, addr, name;
        if (f >> n >> program >> addr >> name && name == routine) return n;
    }
    return 0;
}

namespace {

// Starts argv with its files limited to `limit` bytes and its output into a
// pipe, whose read end (not blocking) *out gets. The child's SIGXFSZ is at
// its default, as a shell leaves it whatever this process does with it: what
// a write past the limit does is the program's own doing. -1 (with the
// reason in *why) when it cannot be started.
pid_t spawn_limited(char* const* argv, char* const* envp, uint64_t limit, int* out, std::string* why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    rlimit files{};
    getrlimit(RLIMIT_FSIZE, &files);
    files.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(limit), files.rlim_max);
    const pid_t pid = fork();
    if (pid == 0) {  // only calls that are safe after a fork
        dup2(in, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGXFSZ, &dfl, nullptr);
        if (setrlimit(RLIMIT_FSIZE, &files) == 0) execve(argv[0], argv, envp);
        _exit(127);
    }
    if (in >= 0) close(in);
    close(fds[1]);
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return -1;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    *out = fds[0];
    return pid;
}

// Appends what fd holds now to text; false at its end.
bool take_output(int fd, std::string* text) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text->append(buf, static_cast<size_t>(n));
        } else {
            return n < 0 && (errno == EAGAIN || errno == EINTR);
        }
    }
}

}  // namespace

void E2eTest::SetUp() {
    for (const char* d : {"config", "data", "cache", "runtime"}) home.mkdir(d);
    const std::string why = synth::make_game(game.path());
    ASSERT_EQ(why, "") << "the synthetic game folder";
}

// The options of a game run: the game folder, headless or windowed, the
// keys, screenshots and WAV file in the output folder, --run.
void E2eTest::add_game_options(const GameRun& run, const std::string& game_dir, std::vector<std::string>* args) const {
    args->insert(args->end(), {"--no-launcher", "--game", game_dir, "--sound", run.sound});
    if (run.window) {
        args->insert(args->end(), {"--scale", "1"});
    } else {
        args->push_back("--headless");
    }
    std::ostringstream secs;
    secs << run.seconds;
    args->insert(args->end(), {"--seconds", secs.str()});
    if (!run.voice) args->push_back("--no-voice");
    if (!run.keys.empty()) {
        std::string k;
        for (const auto& e : run.keys) k += (k.empty() ? "" : ",") + e;
        args->insert(args->end(), {"--keys", k});
    }
    if (!run.shots.empty()) {
        std::string s;
        for (size_t i = 0; i < run.shots.size(); ++i) {
            std::ostringstream t;
            t << (s.empty() ? "" : ",") << run.shots[i] << ":" << shot_path(i);
            s += t.str();
        }
        args->insert(args->end(), {"--shots", s});
    }
    if (run.wav) args->insert(args->end(), {"--wav", wav_path()});
    args->insert(args->end(), run.extra.begin(), run.extra.end());
    if (!run.run.empty()) {
        args->push_back("--run");
        args->insert(args->end(), run.run.begin(), run.run.end());
    }
}

Outcome E2eTest::start(const GameRun& run) {
    const int n = runs_++;
    const std::string game_dir = run.game_dir.empty() ? game.path() : run.game_dir;
    std::vector<std::string> args = {QX_E2E_PROGRAM};
    if (!run.args.empty()) {
        args.insert(args.end(), run.args.begin(), run.args.end());
    } else {
        add_game_options(run, game_dir, &args);
    }

    // The environment: ours without the home, XDG and trace settings, then
    // the test's own folders.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0 || v.rfind("QX_CALLHIST=", 0) == 0 ||
            v.rfind("QX_TRACE", 0) == 0) {
            continue;
        }
        env.push_back(v);
    }
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_CONFIG_HOME=" + home.at("config"));
    env.push_back("XDG_DATA_HOME=" + home.at("data"));
    env.push_back("XDG_CACHE_HOME=" + home.at("cache"));
    env.push_back("XDG_RUNTIME_DIR=" + home.at("runtime"));
    if (run.window) env.push_back("SDL_AUDIODRIVER=dummy");
    env.insert(env.end(), run.env.begin(), run.env.end());
    const char* hist_dir = std::getenv("QX_E2E_CALLHIST_DIR");
    if ((hist_dir && *hist_dir) || run.callhist) env.push_back("QX_CALLHIST=1");
    for (const std::string& e : run.env) env.push_back(e);

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string log = out.at("log_" + std::to_string(n) + ".txt");
    Outcome o;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int piped = -1;  // the output's pipe under a file limit
    std::string output;
    if (run.file_limit != 0) {
        std::string why;
        pid = spawn_limited(argv.data(), envp.data(), run.file_limit, &piped, &why);
        if (pid < 0) {
            o.err = std::string("cannot start ") + argv[0] + ": " + why;
            return o;
        }
    } else {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            o.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
            return o;
        }
    }
    int st = 0;
    rusage used{};
    for (;;) {
        if (piped >= 0) take_output(piped, &output);
        const pid_t w = wait4(pid, &st, WNOHANG, &used);
        if (w == pid) break;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (w < 0) break;
        // Past the limit: asked to stop (a histogram run prints what it
        // reached), then killed.
        if (wall > run.wall_limit && !o.timed_out) {
            o.timed_out = true;
            kill(pid, SIGTERM);
        }
        if (wall > run.wall_limit + 5) kill(pid, SIGKILL);
        if (run.meanwhile) run.meanwhile(wall, piped >= 0 ? output : slurp(log), pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    o.cpu = seconds(used.ru_utime) + seconds(used.ru_stime);
    if (WIFEXITED(st)) {
        o.exited = !o.timed_out;
        o.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        o.signal = WTERMSIG(st);
    }
    if (piped >= 0) {
        // To its end, unless something the run started still holds it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (take_output(piped, &output) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(piped);
        std::ofstream(log, std::ios::binary) << output;
    }
    o.err = slurp(log);
    if (hist_dir && *hist_dir) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        std::ofstream(std::string(hist_dir) + "/" + name + "_" + std::to_string(n) + ".txt") << o.err;
    }
    keep_outputs(n, game_dir);
    return o;
}

void E2eTest::keep_outputs(int n, const std::string& game_dir) const {
    const char* keep_dir = std::getenv("QX_E2E_KEEP_DIR");
    if (!keep_dir || !*keep_dir) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    namespace fs = std::filesystem;
    const fs::path to = fs::path(keep_dir) / (name + "_" + std::to_string(n));
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to, ec);
    fs::copy(out.path(), to / "out", fs::copy_options::recursive, ec);
    fs::copy(game_dir, to / "game", fs::copy_options::recursive, ec);
}

}  // namespace qxe2e
