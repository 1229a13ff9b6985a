// The window system's start: threads that initialize at the same moment share one display.
// ctest runs each case in a fresh process, so this is the process's first Initialize.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/gx.h"
#include "platform/window/internal.h"

namespace {

TEST(DisplayStart, ThreadsInitializingAtOnceShareOneDisplay) {
    ::setenv("VYR_DISPLAY", "headless", 1);
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<gx::Anchor> anchors(kThreads);
    std::vector<std::string> displays(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (!go.load()) std::this_thread::yield();
            anchors[i] = gx::Initialize();
            displays[i] = gx::DisplayName();
            gx::Terminate(anchors[i]);
        });
    while (ready.load() < kThreads) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    std::set<std::uint32_t> distinct;
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(anchors[i]) << i;
        EXPECT_EQ(displays[i], "headless") << i;   // every thread saw the display running
        distinct.insert(anchors[i].value);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads));   // an anchor each
    EXPECT_EQ(gx::detail::DisplayStartsForTests(), 1);
}

}  // namespace
