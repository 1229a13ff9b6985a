// Queues: posting, cross-thread sending (blocking, nesting with modal loops, mutual sends),
// text set from another thread, the input hook.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/window/internal.h"
#include "tests/support/waits.h"
#include "tests/window/gxtest.h"

using namespace gx;
using gxtest::GxTest;

namespace {

constexpr MessageId kAdd = msg::User + 1;      // answers param1 + param2, records the handling thread
constexpr MessageId kBlockOn = msg::User + 2;  // waits on a gate before answering
constexpr MessageId kModal = msg::User + 3;    // runs a message box
constexpr MessageId kSendBack = msg::User + 4; // sends kAdd to the window in param1
constexpr MessageId kDropQueue = msg::User + 5; // destroys the handling thread's own queue
constexpr MessageId kSendDrop = msg::User + 6;  // sends kDropQueue to the window in param1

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

Reply Proc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case kAdd: handledOn = std::this_thread::get_id(); return param1 + param2;
    case kBlockOn: gate->Wait(); return 7;
    case kModal: return MessageBox(kDesktop, h, "Waiting", "Box", 5, msgbox::YesNo);
    case kSendBack: return Send(WindowFromParam(param1), kAdd, 40, 2);
    case kDropQueue: return DestroyQueue(CurrentQueue()) ? 1 : 0;
    case kSendDrop: return Send(WindowFromParam(param1), kDropQueue, 0, 0) + 10;
    case msg::ChangeText:
        ++textChanges;
        textChangedOn = std::this_thread::get_id();
        return DefaultWindowProc(h, m, param1, param2);
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

class QueueTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        ASSERT_TRUE(RegisterWindowClass(anchor, "QueueTest", Proc, 0, 0));
        win = CreateWindow(kDesktop, "QueueTest", "start", 0, 0, 0, 80, 32, {}, kTop, 9, nullptr, nullptr);
        ASSERT_TRUE(win);
        textChanges = 0;
    }
    // Runs the message loop of this thread until `done` is set by another thread, which then
    // posts a null message to wake it.
    void LoopUntil(std::atomic<bool>& done) {
        Message q;
        while (!done) {
            if (!NextMessage(anchor, &q, {}, 0, 0)) break;
            Dispatch(anchor, &q);
        }
    }
    Window win{};
};

TEST_F(QueueTest, PostedMessagesArriveInOrderAndSendOnTheOwnerThreadCallsDirectly) {
    for (std::uintptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(Post(win, msg::User + 10, i, 0));
    Message q;
    for (std::uintptr_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(PollMessage(anchor, &q, {}, 0, 0, true));
        EXPECT_EQ(q.id, msg::User + 10);
        EXPECT_EQ(q.param1, i);
    }
    EXPECT_EQ(Send(win, kAdd, 2, 3), 5u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
    EXPECT_EQ(Send(Window{0xDEAD}, kAdd, 2, 3), 0u);
    EXPECT_FALSE(Post(Window{0xDEAD}, kAdd, 0, 0));
}

TEST_F(QueueTest, CrossThreadSendBlocksUntilTheOwnerHasHandledIt) {
    std::atomic<bool> returned{false};
    std::atomic<Reply> result{0};
    std::thread t([&] {
        result = Send(win, kAdd, 20, 22);
        returned = true;
    });
    // The owner has not looked at its queue yet: the sender must still be waiting. The queue
    // tells no one of the send's arrival: looked at until it is there.
    EXPECT_TRUE(brv::test::WaitFor([&] {
        std::lock_guard lk(gx::detail::S().mu);
        return !gx::detail::CurrentQueueL()->sent.empty();
    })) << "the send never reached the owner's queue";
    EXPECT_FALSE(returned.load());
    Message q;
    EXPECT_FALSE(PollMessage(anchor, &q, {}, 0, 0, true));   // handles the sent message, nothing posted
    t.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result.load(), 42u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
}

TEST_F(QueueTest, SentMessageIsHandledWhileTheOwnerIsInAMessageBox) {
    // The owner runs a message box (a modal loop); another thread's send is handled inside it,
    // and the box is answered afterwards.
    std::atomic<Reply> sent{0};
    std::thread t;
    gxtest::OnNextIdle([&] {
        t = std::thread([&] {
            Anchor h2 = Initialize();
            CreateQueue(h2);
            sent = Send(win, kAdd, 1, 2);
            // Answer the box from this thread once the send is through.
            gx::detail::InjectKey(key::Right, 0, keyflag::VirtualKey);
            gx::detail::InjectKey(key::Enter, 0, keyflag::VirtualKey);
        });
    });
    Reply answer = Send(win, kModal, 0, 0);
    t.join();
    EXPECT_EQ(sent.load(), 3u);
    EXPECT_EQ(handledOn.load(), std::this_thread::get_id());
    EXPECT_EQ(answer, answer::No);
}

TEST_F(QueueTest, SendsBetweenTwoThreadsNestWithoutLockingUp) {
    // Thread B owns a window and sends to A's window; A, while handling it, sends back to B,
    // which is itself waiting in its send and handles it there.
    std::atomic<bool> done{false};
    std::atomic<Reply> result{0};
    std::atomic<std::thread::id> innerOn;
    std::thread b([&] {
        Anchor h2 = Initialize();
        Queue q2 = CreateQueue(h2);
        Window bw = CreateWindow(kDesktop, "QueueTest", "b", 0, 0, 0, 8, 16, {}, kTop, 2, nullptr, nullptr);
        result = Send(win, kSendBack, HandleParam(bw), 0);
        innerOn = handledOn.load();
        DestroyWindow(bw);
        DestroyQueue(q2);
        done = true;
        Post(win, msg::Null, 0, 0);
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
        setOk = SetText(win, "from the worker");
        done = true;
        Post(win, msg::Null, 0, 0);
    });
    LoopUntil(done);
    t.join();
    EXPECT_TRUE(setOk.load());
    EXPECT_EQ(textChanges.load(), 1);
    EXPECT_EQ(textChangedOn.load(), std::this_thread::get_id());
    char buf[64];
    EXPECT_EQ(GetText(win, sizeof buf, buf), 15);
    EXPECT_STREQ(buf, "from the worker");
    // A small buffer gets a cut, terminated text.
    char small[5];
    EXPECT_EQ(GetText(win, sizeof small, small), 4);
    EXPECT_STREQ(small, "from");
}

TEST_F(QueueTest, SenderIsReleasedWhenTheTargetWindowOrQueueGoesAway) {
    // A worker's window is destroyed with its queue while we wait in a send to it.
    std::atomic<Window> bw{};
    std::promise<void> made;
    Gate g;
    gate = &g;
    std::atomic<Reply> r{99};
    std::thread owner([&] {
        Anchor h2 = Initialize();
        Queue q2 = CreateQueue(h2);
        bw = CreateWindow(kDesktop, "QueueTest", "b", 0, 0, 0, 8, 16, {}, kTop, 2, nullptr, nullptr);
        made.set_value();
        g.Wait();
        DestroyQueue(q2);   // never looked at its queue
    });
    {
        brv::test::Deadline guard("the owner making its window");
        made.get_future().wait();
    }
    std::thread sender([&] { r = Send(bw, kAdd, 1, 1); });
    EXPECT_TRUE(brv::test::WaitFor([&] {
        std::lock_guard lk(gx::detail::S().mu);
        auto* w = gx::detail::FindL(bw);
        return !w || !w->queue->sent.empty();
    })) << "the send never reached the owner's queue";
    g.Open();
    owner.join();
    sender.join();
    EXPECT_EQ(r.load(), 0u);
    EXPECT_FALSE(IsWindow(anchor, bw));
}

int swallowed = 0;
int SwallowQuit(Anchor, Message* q, std::uint32_t) {
    if (q->id != msg::Quit) return 0;
    ++swallowed;
    return swallowed == 1 ? 1 : 0;   // the first quit is swallowed, the second goes through
}

TEST_F(QueueTest, InputHookSwallowsTheQuitMessage) {
    swallowed = 0;
    ASSERT_TRUE(AddHook(anchor, queue, hook::Input, SwallowQuit));
    Post(win, msg::Quit, 0, 0);
    Post(win, msg::User + 20, 0, 0);
    Message q;
    ASSERT_TRUE(NextMessage(anchor, &q, {}, 0, 0));   // the quit went into the hook and is gone
    EXPECT_EQ(q.id, msg::User + 20);
    EXPECT_EQ(swallowed, 1);
    Post(win, msg::Quit, 0, 0);
    EXPECT_FALSE(NextMessage(anchor, &q, {}, 0, 0));   // let through: the loop ends
    EXPECT_EQ(swallowed, 2);
    EXPECT_TRUE(RemoveHook(anchor, queue, hook::Input, SwallowQuit));
    EXPECT_FALSE(RemoveHook(anchor, queue, hook::Input, SwallowQuit));
}

TEST_F(QueueTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop) {
    gxtest::OnNextIdle([&] { Post(win, msg::Quit, 0, 0); });
    EXPECT_EQ(MessageBox(kDesktop, {}, "text", "title", 1, msgbox::Ok), answer::Error);
    Message q;
    EXPECT_FALSE(NextMessage(anchor, &q, {}, 0, 0));
}

TEST_F(QueueTest, ThreadsWithoutAQueueCannotCreateWindowsButCanSend) {
    std::atomic<Window> made{kDesktop};
    std::atomic<bool> done{false};
    std::atomic<Reply> r{0};
    std::thread t([&] {
        made = CreateWindow(kDesktop, "QueueTest", "x", 0, 0, 0, 8, 16, {}, kTop, 3, nullptr, nullptr);
        r = Send(win, kAdd, 5, 6);
        done = true;
        Post(win, msg::Null, 0, 0);
    });
    LoopUntil(done);
    t.join();
    EXPECT_FALSE(made.load());
    EXPECT_EQ(r.load(), 11u);
}

// A thread that owns a window and runs its message loop until the loop ends; `looped` tells
// how the loop ended (false: no queue any more).
struct LoopingOwner {
    std::promise<Window> made;
    std::promise<bool> ended;
    std::thread t;
    LoopingOwner() {
        t = std::thread([this] {
            Anchor a = Initialize();
            CreateQueue(a);
            made.set_value(CreateWindow(kDesktop, "QueueTest", "owner", 0, 0, 0, 8, 16, {}, kTop, 4, nullptr, nullptr));
            Message q;
            while (NextMessage(a, &q, {}, 0, 0)) Dispatch(a, &q);
            ended.set_value(CurrentQueue() ? true : false);
        });
    }
    ~LoopingOwner() {
        if (t.joinable()) t.detach();   // a failed test: do not hang on a loop that never ends
    }
};

TEST_F(QueueTest, AHandlerThatDestroysItsOwnQueueDuringASentMessageEndsItsLoopCleanly) {
    // The owner's queue goes away inside the handler of a message sent from another thread:
    // the queue must not be touched afterwards (AddressSanitizer watches), the sender gets
    // the answer and the owner's loop ends.
    LoopingOwner owner;
    std::future<Window> made = owner.made.get_future();
    ASSERT_EQ(made.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Window bw = made.get();
    ASSERT_TRUE(bw);
    std::future<Reply> answer = std::async(std::launch::async, [&] { return Send(bw, kDropQueue, 0, 0); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 1u);
    std::future<bool> ended = owner.ended.get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(ended.get());   // it has no queue any more
    owner.t.join();
    EXPECT_FALSE(IsWindow(anchor, bw));   // its window went with its queue
}

TEST_F(QueueTest, ASenderWhoseOwnQueueGoesAwayWhileItWaitsStillGetsItsAnswer) {
    // A sends to B; B's handler sends back to A, and A, handling that inside its wait,
    // destroys its own queue. B then answers A's first send: the answer must reach A without
    // touching A's destroyed queue.
    LoopingOwner b;
    std::future<Window> made = b.made.get_future();
    ASSERT_EQ(made.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Window bw = made.get();
    std::future<Reply> answer = std::async(std::launch::async, [&] {
        Anchor a = Initialize();
        CreateQueue(a);
        Window aw = CreateWindow(kDesktop, "QueueTest", "a", 0, 0, 0, 8, 16, {}, kTop, 5, nullptr, nullptr);
        Reply r = Send(bw, kSendDrop, HandleParam(aw), 0);
        return CurrentQueue() ? Reply{999} : r;
    });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 11u);   // 10 + the 1 of the queue destroyed on A
    Post(bw, msg::Quit, 0, 0);
    std::future<bool> ended = b.ended.get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(ended.get());
    b.t.join();
}

}  // namespace
