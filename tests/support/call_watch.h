// A system call that must not block: while a CallWatch lives, a call of the
// thread that made it that is still blocked after `seconds` is interrupted
// (it fails with EINTR), so that a test of code that would wait for ever
// fails instead of hanging. Code that does not block never meets it.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace qxtest {

class CallWatch {
public:
    explicit CallWatch(int seconds) : watched_(pthread_self()) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sa.sa_flags = 0;  // no SA_RESTART: the blocked call returns
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR2, &sa, &saved_);
        watcher_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
            // Again and again: a signal that comes between two calls interrupts nothing.
            while (!done_cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
                pthread_kill(watched_, SIGUSR2);
            }
        });
    }
    ~CallWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        watcher_.join();
        sigaction(SIGUSR2, &saved_, nullptr);
    }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

private:
    pthread_t watched_;
    struct sigaction saved_ {};
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread watcher_;
};

}  // namespace qxtest
