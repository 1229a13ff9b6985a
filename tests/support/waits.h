// Waits in tests with their own short time limits, so that a lost wake-up fails its test within
// seconds instead of hanging until the test runner gives up.
//
//   WaitFor(cond)           polls `cond` until it holds or the limit passes; answers `cond()`
//   Deadline guard(5s, ..)  a span that must end within its limit (a cross-thread send, a
//                           program run by a scenario): when it does not, the test program says
//                           which wait hung and ends at once with a failure, since a thread
//                           blocked in the wait cannot be called back
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace brv::test {

// The time limit of a wait that a healthy program meets at once; long enough for a sanitizer
// build on a loaded machine, short enough that a hang fails well before the runner's time-out.
inline constexpr std::chrono::milliseconds kWaitLimit{20000};

template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds limit = kWaitLimit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= until) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::string what) : what_(std::move(what)) {
        watcher_ = std::thread([this, limit] {
            std::unique_lock lk(mu_);
            if (cv_.wait_for(lk, limit, [this] { return over_; })) return;
            std::fprintf(stderr, "FAILED: still waiting after %lld ms: %s\n", static_cast<long long>(limit.count()),
                         what_.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    explicit Deadline(std::string what) : Deadline(kWaitLimit, std::move(what)) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            std::lock_guard lk(mu_);
            over_ = true;
        }
        cv_.notify_all();
        watcher_.join();
    }

private:
    std::string what_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool over_ = false;
    std::thread watcher_;
};

}  // namespace brv::test
