// A generous time bound for a call that might hang: the call runs on its
// own thread, and when it has not come back in time the test program ends
// at once with a failure, instead of stalling the whole run.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

inline void within_seconds(int limit, const char *what, std::function<void()> f)
{
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto s = std::make_shared<Shared>();
    std::thread t([s, f] {
        f();
        std::lock_guard<std::mutex> g(s->m);
        s->done = true;
        s->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(s->m);
    if (!s->cv.wait_for(lock, std::chrono::seconds(limit), [&] { return s->done; })) {
        fprintf(stderr, "%s did not return within %d s\n", what, limit);
        fflush(stderr);
        _exit(1);
    }
    lock.unlock();
    t.join();
}
