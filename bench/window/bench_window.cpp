// Window-system benchmarks.
//
//   BM_CrossThreadSend      one Send round trip to a window of another thread
//   BM_CondVarPingPong      the same hand-over with a bare mutex and condition variable
//   BM_SendAgainstCondVar   both in one run; counter "ratio" = send / ping-pong (goal: <= 3)
//   BM_IdleProgram          a program with a frame and controls idle for five seconds;
//                           counter "cpu_percent" = CPU time / wall time (goal: < 1)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "bench/support/sidebyside.h"
#include "platform/window/gx.h"

namespace {

using namespace gx;
using Clock = std::chrono::steady_clock;

// Because the answer is one more than param1, a caller that feeds each answer into the next Send
// counts its round trips: starting from 0, three sends give 1, 2, 3.
Reply EchoProc(Window h, MessageId m, Param param1, Param param2) {
    if (m == msg::User) return param1 + 1;
    return DefaultWindowProc(h, m, param1, param2);
}

// A window owned by a thread that runs its message loop.
struct Owner {
    std::thread t;
    std::atomic<Window> win{};
    Owner() {
        // Set before the thread starts, so the environment is not changed while that thread runs.
        setenv("VYR_DISPLAY", "headless", 1);
        t = std::thread([this] {
            Anchor anchor = Initialize();
            Queue q = CreateQueue(anchor);
            RegisterWindowClass(anchor, "BenchEcho", EchoProc, 0, 0);
            // Storing the handle releases the constructor's spin loop, so a finished Owner has a
            // window that Send can use.
            win = CreateWindow(kDesktop, "BenchEcho", "", 0, 0, 0, 8, 16, {}, kTop, 1, nullptr, nullptr);
            Message m;
            while (NextMessage(anchor, &m, {}, 0, 0)) Dispatch(anchor, &m);
            DestroyWindow(win);
            DestroyQueue(q);
        });
        while (!win.load()) std::this_thread::yield();
    }
    ~Owner() {
        // Quit ends the message loop, after which the owning thread destroys its own window and
        // queue. The join must come before the members go, since the thread still reads win.
        Post(win, msg::Quit, 0, 0);
        t.join();
    }
};

// One mutex and one condition variable serve both directions, and value carries the argument out
// and the answer back. There is a single reply flag, so only one caller may be in RoundTrip at a
// time.
struct PingPong {
    std::mutex m;
    std::condition_variable cv;
    std::uintptr_t value = 0;
    bool request = false, reply = false, stop = false;
    std::thread t;
    PingPong() {
        t = std::thread([this] {
            std::unique_lock lk(m);
            for (;;) {
                // The predicate is tested before sleeping, so a request made before this thread
                // first gets here is not lost.
                cv.wait(lk, [&] { return request || stop; });
                if (stop) return;
                // Left set, this would let the next wait pass at once and add 1 again without a
                // new request.
                request = false;
                value += 1;
                reply = true;
                cv.notify_all();
            }
        });
    }
    std::uintptr_t RoundTrip(std::uintptr_t v) {
        std::unique_lock lk(m);
        value = v;
        request = true;
        cv.notify_all();
        // Waiting releases the mutex, which the worker needs before it can take the request.
        cv.wait(lk, [&] { return reply; });
        // Without this reset the next call would return its own argument before the worker had
        // run.
        reply = false;
        return value;
    }
    ~PingPong() {
        {
            // Setting stop under the lock keeps it from falling between the worker's test and its
            // sleep, where the wake-up would be missed and join would hang.
            std::lock_guard lk(m);
            stop = true;
        }
        cv.notify_all();
        t.join();
    }
};

void SenderQueue() {
    // The flag is per thread and outlives the call, so a benchmark function entered repeatedly on
    // one thread creates the queue once.
    static thread_local bool made = false;
    if (!made) {
        CreateQueue(Initialize());
        made = true;
    }
}

void BM_CrossThreadSend(benchmark::State& state) {
    Owner owner;
    SenderQueue();
    std::uintptr_t v = 0;
    for (auto _ : state) v = Send(owner.win, msg::User, v, 0);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_CrossThreadSend);

void BM_CondVarPingPong(benchmark::State& state) {
    PingPong p;
    std::uintptr_t v = 0;
    for (auto _ : state) v = p.RoundTrip(v);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_CondVarPingPong);

void BM_SendAgainstCondVar(benchmark::State& state) {
    Owner owner;
    PingPong p;
    SenderQueue();
    constexpr int kRounds = 2000;
    double sendNs = 0, cvNs = 0;
    std::uintptr_t v = 0;
    // Both kinds are timed in alternating blocks, so a slow change in machine load touches both
    // sums. With 20 iterations each sum covers 40,000 round trips; 120,000,000 ns would give 3,000
    // ns per trip.
    for (auto _ : state) {
        auto a = Clock::now();
        for (int i = 0; i < kRounds; ++i) v = Send(owner.win, msg::User, v, 0);
        auto b = Clock::now();
        for (int i = 0; i < kRounds; ++i) v = p.RoundTrip(v);
        auto c = Clock::now();
        sendNs += std::chrono::duration<double, std::nano>(b - a).count();
        cvNs += std::chrono::duration<double, std::nano>(c - b).count();
    }
    benchmark::DoNotOptimize(v);
    state.counters["send_ns"] = sendNs / (kRounds * static_cast<double>(state.iterations()));
    state.counters["condvar_ns"] = cvNs / (kRounds * static_cast<double>(state.iterations()));
    // Both sums cover equally many trips, so they divide directly; a zero divisor gives 0.
    state.counters["ratio"] = cvNs > 0 ? sendNs / cvNs : 0;
    brv::bench::Verdict("cross-thread send vs condition-variable ping-pong", state.counters["ratio"], brv::bench::AtMost, 3.0);
}
BENCHMARK(BM_SendAgainstCondVar)->Iterations(20);

// Adds user and system time of the whole process, so the UI thread counts although another thread
// asks. 1.6 s user and 0.7 s system give 1 + 0 + 1,300,000 / 1e6 = 2.3.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_IdleProgram(benchmark::State& state) {
    setenv("VYR_DISPLAY", "headless", 1);
    for (auto _ : state) {
        std::atomic<Window> frame{};
        std::thread ui([&] {
            Anchor anchor = Initialize();
            Queue q = CreateQueue(anchor);
            RegisterWindowClass(anchor, "BenchIdle", EchoProc, 0, 0);
            std::uint32_t fl = frameflag::TitleBar | frameflag::SystemMenu | frameflag::SizeBorder | frameflag::ShellPosition;
            Window client{};
            Window f = CreateFrame(kDesktop, style::Visible, &fl, "BenchIdle", "Idle", 0, nullptr, 0, &client);
            CreateWindow(client, classname::Button, "A check box", style::Visible | buttonstyle::AutoCheckBox, 16, 16, 200, 16, client,
                         kTop, 1, nullptr, nullptr);
            StartTimer(anchor, client, 1, 1000);   // a timer once a second, as a program might have
            // Published only after the controls and the timer are set up, so the settling time
            // starts with a complete program.
            frame = f;
            Message m;
            while (NextMessage(anchor, &m, {}, 0, 0)) Dispatch(anchor, &m);
            DestroyWindow(f);
            DestroyQueue(q);
        });
        while (!frame.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));   // settle
        double cpu0 = CpuSeconds();
        auto t0 = Clock::now();
        // This thread sleeps meanwhile, so it adds next to nothing to the CPU time measured.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        double cpu = CpuSeconds() - cpu0;
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        Post(frame, msg::Quit, 0, 0);
        ui.join();
        // For example, 0.025 s of CPU over 5 s of wall time gives 0.5.
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        brv::bench::Verdict("idle program, CPU percent", 100.0 * cpu / wall, brv::bench::AtMost, 1.0);
        // Manual timing reports only the measured window, without setup, settling or shutdown.
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
