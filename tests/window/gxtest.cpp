/*
 * Gives each window-system test a fresh headless window system, synthetic clicks and a way to act
 * inside a modal loop. SetUp resets the system, then creates a queue and a hidden helper window.
 * OnNextIdle stores a closure and posts one message to that window, and whichever loop dispatches
 * the message runs the oldest closure. So the helper must exist before OnNextIdle is called, and
 * each message stands for one closure.
 */
#include "tests/window/gxtest.h"

#include <deque>
#include <mutex>

#include "platform/window/internal.h"

namespace gxtest {

namespace {

// Actions to run inside modal loops: a timer on a hidden helper window fires them one by one.
std::deque<std::function<void()>>& Actions() {
    static std::deque<std::function<void()>> a;
    return a;
}
gx::Window helper{};

gx::Reply HelperProc(gx::Window h, gx::MessageId m, gx::Param param1, gx::Param param2) {
    if (m == gx::msg::User) {
        if (!Actions().empty()) {
            // Taken off the list before it runs, because an action may call OnNextIdle and add to
            // the same list.
            auto a = std::move(Actions().front());
            Actions().pop_front();
            a();
        }
        return 0;
    }
    return gx::DefaultWindowProc(h, m, param1, param2);
}

struct Env : ::testing::Environment {
    void SetUp() override { setenv("VYR_DISPLAY", "headless", 1); }
};
[[maybe_unused]] auto* env = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace

void Click(gx::Window h, bool dbl) {
    int x = 0, y = 0;
    {
        std::lock_guard lk(gx::detail::S().mu);
        gx::detail::WindowRec* w = gx::detail::FindL(h);
        ASSERT_NE(w, nullptr);
        gx::detail::CellRect r = gx::detail::VisibleCellsL(w);
        // Middle row, rounded up the screen: rows 2 to 5 (end excluded) give 2 + 2 / 2 = 3.
        int row = r.r0 + (r.r1 - r.r0 - 1) / 2;
        if (w->cls->kind == gx::detail::Kind::ComboBox) row = r.r0;
        gx::detail::CellCentre(r.c0, row, gx::detail::S().screenH, x, y);
    }
    gx::detail::InjectClick(x, y, false);
    if (dbl) {
        // Lets the first click be handled before the second arrives.
        Pump();
        gx::detail::InjectClick(x, y, true);
    }
}

std::string Screen() {
    std::string s = gx::Snapshot();
    return s.substr(0, s.find("--\n"));
}

void OnNextIdle(std::function<void()> action) {
    Actions().push_back(std::move(action));
    gx::Post(helper, gx::msg::User, 0, 0);
}

void GxTest::SetUp() {
    deadline_ = brv::test::TestDeadline();
    gx::ResetForTests();
    anchor = gx::Initialize();
    ASSERT_TRUE(anchor);
    queue = gx::CreateQueue(anchor);
    ASSERT_TRUE(queue);
    // Actions an earlier test never ran must not fire in this one.
    Actions().clear();
    gx::RegisterWindowClass(anchor, "GxTestHelper", HelperProc, 0, 0);
    helper = gx::CreateWindow(gx::kDesktop, "GxTestHelper", "", 0, 0, 0, 0, 0, {}, gx::kBottom, 0xFFF0, nullptr,
                              nullptr);
    ASSERT_TRUE(helper);
}

void GxTest::TearDown() {
    gx::DestroyQueue(queue);
    gx::ResetForTests();
    deadline_.reset();
}

}  // namespace gxtest
