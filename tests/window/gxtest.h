// Helpers for the window-system tests: a fresh window system per test on the headless
// display, a pump for the calling thread's queue, and input as the display delivers it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/window/display/display.h"
#include "platform/window/gx.h"
#include "tests/support/waits.h"

namespace gxtest {

// Runs every message now in the calling thread's queue (and what they post in turn).
inline void Pump() {
    gx::Message q;
    int guard = 0;
    while (gx::PollMessage({}, &q, {}, 0, 0, true) && ++guard < 100000) gx::Dispatch({}, &q);
}

inline void Key(std::uint16_t vkey, std::uint16_t mods = 0) {
    gx::detail::InjectKey(vkey, vkey == gx::key::Space ? U' ' : 0,
                          static_cast<std::uint16_t>(gx::keyflag::VirtualKey | mods | (vkey == gx::key::Space ? gx::keyflag::Char : 0)));
}
inline void Char(char32_t c, std::uint16_t mods = 0) {
    gx::detail::InjectKey(0, c, static_cast<std::uint16_t>(gx::keyflag::Char | mods));
}

// Clicks the middle of a window's first row of cells (what a scenario's click does).
void Click(gx::Window h, bool dbl = false);

// The screen as text without the state lines.
std::string Screen();

// Runs `action` once from inside the next modal loop of this thread (after the dialog or
// message box is shown), through a posted message to `anyWindow`'s queue.
void OnNextIdle(std::function<void()> action);

class GxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    gx::Anchor anchor{};
    gx::Queue queue{};
    // Threads of these tests wait for each other (sends, modal loops): a lost wake-up fails the
    // test within seconds.
    std::unique_ptr<brv::test::Deadline> deadline_;
};

}  // namespace gxtest
