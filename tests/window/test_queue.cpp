// Queues: posting, cross-thread sending (blocking, nesting with modal loops, mutual sends),
// text set from another thread, the input hook.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/window/internal.h"
#include "tests/window/gxtest.h"

using namespace gx;
using gxtest::GxTest;

namespace {

constexpr MSGID kAdd = msg::User + 1;      // answers mp1 + mp2, records the handling thread
constexpr MSGID kBlockOn = msg::User + 2;  // waits on a gate before answering
constexpr MSGID kModal = msg::User + 3;    // runs a message box
constexpr MSGID kSendBack = msg::User + 4; // sends kAdd to the window in mp1

std::atomic<std::thread::id> handledOn;
std::atomic<int> textChanges{0};
std::atomic<std::thread::id> textChangedOn;

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        std::lock_guard lk(m);
        open = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return open; });
    }
};
Gate* gate = nullptr;

MRESULT Proc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case kAdd: handledOn = std::this_thread::get_id(); return mp1 + mp2;
    case kBlockOn: gate->Wait(); return 7;
    case kModal: return MessageBox(HWND_DESKTOP, h, "Waiting", "Box", 5, mb::YesNo);
    case kSendBack: return SendMsg(static_cast<HWND>(mp1), kAdd, 40, 2);
    case msg::SetWindowParams:
        ++textChanges;
        textChangedOn = std::this_thread::get_id();
        return DefWindowProc(h, m, mp1, mp2);
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

class QueueTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        ASSERT_TRUE(RegisterClass(hab, "QueueTest", Proc, 0, 0));
        win = CreateWindow(HWND_DESKTOP, "QueueTest", "start", 0, 0, 0, 80, 32, 0, HWND_TOP, 9, nullptr, nullptr);
        ASSERT_NE(win, 0u);
        textChanges = 0;
    }
    // Runs the message loop of this thread until `done` is set by another thread, which then
    // posts a null message to wake it.
    void LoopUntil(std::atomic<bool>& done) {
        QMSG q;
        while (!done) {
            if (!GetMsg(hab, &q, 0, 0, 0)) break;
            DispatchMsg(hab, &q);
        }
    }
    HWND win = 0;
};

TEST_F(QueueTest, PostedMessagesArriveInOrderAndSendOnTheOwnerThreadCallsDirectly) {
    for (std::uintptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(PostMsg(win, msg::User + 10, i, 0));
    QMSG q;
    for (std::uintptr_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(PeekMsg(hab, &q, 0, 0, 0, true));
        EXPECT_EQ(q.msg, msg::User + 10);
        EXPECT_EQ(q.mp1, i);
    }
    EXPECT_EQ(SendMsg(win, kAdd, 2, 3), 5u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
    EXPECT_EQ(SendMsg(0xDEAD, kAdd, 2, 3), 0u);
    EXPECT_FALSE(PostMsg(0xDEAD, kAdd, 0, 0));
}

TEST_F(QueueTest, CrossThreadSendBlocksUntilTheOwnerHasHandledIt) {
    std::atomic<bool> returned{false};
    std::atomic<MRESULT> result{0};
    std::thread t([&] {
        result = SendMsg(win, kAdd, 20, 22);
        returned = true;
    });
    // The owner has not looked at its queue yet: the sender must still be waiting.
    while (true) {
        std::lock_guard lk(gx::detail::S().mu);
        auto* q = gx::detail::CurrentQueueL();
        if (!q->sent.empty()) break;
    }
    EXPECT_FALSE(returned.load());
    QMSG q;
    EXPECT_FALSE(PeekMsg(hab, &q, 0, 0, 0, true));   // handles the sent message, nothing posted
    t.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result.load(), 42u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
}

TEST_F(QueueTest, SentMessageIsHandledWhileTheOwnerIsInAMessageBox) {
    // The owner runs a message box (a modal loop); another thread's send is handled inside it,
    // and the box is answered afterwards.
    std::atomic<MRESULT> sent{0};
    std::thread t;
    gxtest::OnNextIdle([&] {
        t = std::thread([&] {
            HAB h2 = Initialize();
            CreateMsgQueue(h2);
            sent = SendMsg(win, kAdd, 1, 2);
            // Answer the box from this thread once the send is through.
            gx::detail::InjectKey(vk::Right, 0, kc::VirtualKey);
            gx::detail::InjectKey(vk::Newline, 0, kc::VirtualKey);
        });
    });
    MRESULT answer = SendMsg(win, kModal, 0, 0);
    t.join();
    EXPECT_EQ(sent.load(), 3u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
    EXPECT_EQ(answer, mbid::No);
}

TEST_F(QueueTest, SendsBetweenTwoThreadsNestWithoutLockingUp) {
    // Thread B owns a window and sends to A's window; A, while handling it, sends back to B,
    // which is itself waiting in its send and handles it there.
    std::atomic<bool> done{false};
    std::atomic<MRESULT> result{0};
    std::atomic<std::thread::id> innerOn;
    std::thread b([&] {
        HAB h2 = Initialize();
        HMQ q2 = CreateMsgQueue(h2);
        HWND bw = CreateWindow(HWND_DESKTOP, "QueueTest", "b", 0, 0, 0, 8, 16, 0, HWND_TOP, 2, nullptr, nullptr);
        result = SendMsg(win, kSendBack, bw, 0);
        innerOn = handledOn.load();
        DestroyWindow(bw);
        DestroyMsgQueue(q2);
        done = true;
        PostMsg(win, msg::Null, 0, 0);
    });
    LoopUntil(done);
    std::thread::id bId = b.get_id();
    b.join();
    EXPECT_EQ(result.load(), 42u);
    EXPECT_EQ(innerOn.load(), bId);   // the inner send ran on B, the window's owner
}

TEST_F(QueueTest, TextSetFromAnotherThreadIsHandedToTheOwner) {
    std::atomic<bool> done{false};
    std::atomic<bool> setOk{false};
    std::thread t([&] {
        setOk = SetWindowText(win, "from the worker");
        done = true;
        PostMsg(win, msg::Null, 0, 0);
    });
    LoopUntil(done);
    t.join();
    EXPECT_TRUE(setOk.load());
    EXPECT_EQ(textChanges.load(), 1);
    EXPECT_EQ(textChangedOn.load(), std::this_thread::get_id());
    char buf[64];
    EXPECT_EQ(QueryWindowText(win, sizeof buf, buf), 15);
    EXPECT_STREQ(buf, "from the worker");
    // A small buffer gets a cut, terminated text.
    char small[5];
    EXPECT_EQ(QueryWindowText(win, sizeof small, small), 4);
    EXPECT_STREQ(small, "from");
}

TEST_F(QueueTest, SenderIsReleasedWhenTheTargetWindowOrQueueGoesAway) {
    // A worker's window is destroyed with its queue while we wait in a send to it.
    std::atomic<HWND> bw{0};
    Gate g;
    gate = &g;
    std::atomic<MRESULT> r{99};
    std::thread owner([&] {
        HAB h2 = Initialize();
        HMQ q2 = CreateMsgQueue(h2);
        bw = CreateWindow(HWND_DESKTOP, "QueueTest", "b", 0, 0, 0, 8, 16, 0, HWND_TOP, 2, nullptr, nullptr);
        g.Wait();
        DestroyMsgQueue(q2);   // never looked at its queue
    });
    while (!bw) std::this_thread::yield();
    std::thread sender([&] { r = SendMsg(bw, kAdd, 1, 1); });
    while (true) {
        std::lock_guard lk(gx::detail::S().mu);
        auto* w = gx::detail::FindL(bw);
        if (!w || !w->queue->sent.empty()) break;
    }
    g.Open();
    owner.join();
    sender.join();
    EXPECT_EQ(r.load(), 0u);
    EXPECT_FALSE(IsWindow(hab, bw));
}

int swallowed = 0;
int SwallowQuit(HAB, QMSG* q, std::uint32_t) {
    if (q->msg != msg::Quit) return 0;
    ++swallowed;
    return swallowed == 1 ? 1 : 0;   // the first quit is swallowed, the second goes through
}

TEST_F(QueueTest, InputHookSwallowsTheQuitMessage) {
    swallowed = 0;
    ASSERT_TRUE(SetHook(hab, hmq, hk::Input, SwallowQuit));
    PostMsg(win, msg::Quit, 0, 0);
    PostMsg(win, msg::User + 20, 0, 0);
    QMSG q;
    ASSERT_TRUE(GetMsg(hab, &q, 0, 0, 0));   // the quit went into the hook and is gone
    EXPECT_EQ(q.msg, msg::User + 20);
    EXPECT_EQ(swallowed, 1);
    PostMsg(win, msg::Quit, 0, 0);
    EXPECT_FALSE(GetMsg(hab, &q, 0, 0, 0));   // let through: the loop ends
    EXPECT_EQ(swallowed, 2);
    EXPECT_TRUE(ReleaseHook(hab, hmq, hk::Input, SwallowQuit));
    EXPECT_FALSE(ReleaseHook(hab, hmq, hk::Input, SwallowQuit));
}

TEST_F(QueueTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop) {
    gxtest::OnNextIdle([&] { PostMsg(win, msg::Quit, 0, 0); });
    EXPECT_EQ(MessageBox(HWND_DESKTOP, 0, "text", "title", 1, mb::Ok), mbid::Error);
    QMSG q;
    EXPECT_FALSE(GetMsg(hab, &q, 0, 0, 0));
}

TEST_F(QueueTest, ThreadsWithoutAQueueCannotCreateWindowsButCanSend) {
    std::atomic<HWND> made{1};
    std::atomic<bool> done{false};
    std::atomic<MRESULT> r{0};
    std::thread t([&] {
        made = CreateWindow(HWND_DESKTOP, "QueueTest", "x", 0, 0, 0, 8, 16, 0, HWND_TOP, 3, nullptr, nullptr);
        r = SendMsg(win, kAdd, 5, 6);
        done = true;
        PostMsg(win, msg::Null, 0, 0);
    });
    LoopUntil(done);
    t.join();
    EXPECT_EQ(made.load(), 0u);
    EXPECT_EQ(r.load(), 11u);
}

}  // namespace
