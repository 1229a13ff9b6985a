// The window system's start: threads that initialize at the same moment share one display.
// ctest runs each case in a fresh process, so this is the process's first Initialize.
#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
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
    std::latch atOnce(kThreads);   // each thread goes on once all have come this far
    std::vector<gx::Anchor> anchors(kThreads);
    std::vector<std::string> displays(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            atOnce.arrive_and_wait();
            anchors[i] = gx::Initialize();
            displays[i] = gx::DisplayName();
            gx::Terminate(anchors[i]);
        });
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
