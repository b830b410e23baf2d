// The write-all loop: every byte goes out however many calls the writes
// take, and the first error is given back.
#include "core/write_all.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void nothing(int) {}

// Reads what fd has (at most a chunk) onto got, again where a signal
// interrupted the read: false at its end.
bool read_chunk(int fd, std::vector<unsigned char>& chunk, std::vector<unsigned char>* got) {
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got->insert(got->end(), chunk.begin(), chunk.begin() + n);
        return true;
    }
}

// A write into a full pipe that a signal interrupts gives back the bytes it
// took so far: a short count. The writer is interrupted each time the pipe
// has filled, so that each of its writes but the last is short; all the
// bytes must come out, in order, and the loop must say that they did.
TEST(WriteAll, GoesOnAfterShortWrites) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    const int capacity = fcntl(p[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::vector<unsigned char> data(static_cast<size_t>(capacity) * 5 + 123);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 251);

    struct sigaction on {
    }, saved{};
    on.sa_handler = nothing;
    sigemptyset(&on.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &on, &saved), 0);
    int result = -1;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        result = fd_write_all(p[1], data.data(), data.size());
        close(p[1]);
        done = true;
    });
    const pthread_t writing = writer.native_handle();
    std::vector<unsigned char> got;
    int interrupted = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<unsigned char> chunk(static_cast<size_t>(capacity));
    for (;;) {
        // Full: the writer waits inside a write that has taken a pipeful.
        int queued = 0;
        while (ioctl(p[0], FIONREAD, &queued) == 0 && queued < capacity && got.size() + queued < data.size() && !done &&
               std::chrono::steady_clock::now() < until) {
            usleep(200);
        }
        if (queued == capacity && got.size() + queued < data.size()) {
            pthread_kill(writing, SIGUSR1);
            ++interrupted;
        }
        if (!read_chunk(p[0], chunk, &got)) break;
    }
    writer.join();
    close(p[0]);
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_GE(interrupted, 4) << "the writes were cut short";
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "every byte, in order";
}

// The state letter of the thread tid of this process ('S' while it sleeps
// in a call), or 0.
char thread_state(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[512] = "";
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    return end && end[1] == ' ' ? end[2] : 0;
}

// A write into a pipe that is full from the start takes nothing before a
// signal interrupts it: it fails with EINTR, and the loop writes again. The
// writer is interrupted again and again while it waits; every byte must
// come out once the pipe is read, and the loop must say that it did.
TEST(WriteAll, WritesAgainAfterAnInterruptedWrite) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    std::vector<unsigned char> fill(4096, 0xee);
    size_t filled = 0;
    for (ssize_t n; (n = write(p[1], fill.data(), fill.size())) > 0;) filled += static_cast<size_t>(n);
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(fcntl(p[1], F_SETFL, 0), 0);  // the writer's writes wait
    ASSERT_EQ(fcntl(p[0], F_SETFL, 0), 0);
    std::vector<unsigned char> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13 + 5);

    struct sigaction on {
    }, saved{};
    on.sa_handler = nothing;  // no SA_RESTART: the waiting write fails with EINTR
    sigemptyset(&on.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &on, &saved), 0);
    int result = -1;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        tid = gettid();
        result = fd_write_all(p[1], data.data(), data.size());
        close(p[1]);
        done = true;
    });
    while (tid == 0) usleep(100);
    // Interrupted five times while it waits in the write, the pipe full.
    int interrupted = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (interrupted < 5 && !done && std::chrono::steady_clock::now() < until) {
        if (thread_state(tid) == 'S') {
            pthread_kill(writer.native_handle(), SIGUSR1);
            ++interrupted;
        }
        usleep(2000);
    }
    std::vector<unsigned char> got;
    std::vector<unsigned char> chunk(65536);
    while (read_chunk(p[0], chunk, &got)) {}
    writer.join();
    close(p[0]);
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(interrupted, 5);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(got.size(), filled + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + static_cast<long>(filled)))
        << "every byte, in order";
}

// The error of the write that failed is given back: a pipe whose reader has
// gone (SIGPIPE ignored meanwhile), and a descriptor not open for writing.
TEST(WriteAll, GivesTheFailedWritesError) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    close(p[0]);
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    EXPECT_EQ(fd_write_all(p[1], "abc", 3), EPIPE);
    sigaction(SIGPIPE, &saved, nullptr);
    close(p[1]);
    EXPECT_EQ(fd_write_all(p[1], "abc", 3), EBADF);
    EXPECT_EQ(fd_write_all(p[1], "", 0), 0) << "nothing to write: no write";
}

}  // namespace
