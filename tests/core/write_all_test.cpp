// The write-all loop: every byte goes out however many calls the writes
// take, and the first error is given back.
#include "core/write_all.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void nothing(int) {}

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
        const ssize_t n = read(p[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    writer.join();
    close(p[0]);
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_GE(interrupted, 4) << "the writes were cut short";
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "every byte, in order";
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
