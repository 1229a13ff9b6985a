// Threads and event semaphores.
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/threads.h"
#include "tests/support/waits.h"

namespace {

using namespace krn;

// Carries what a new thread saw of itself back to the test. The fields are plain because the
// thread alone writes them and the test reads them only after WaitThread has returned.
struct ThreadProbe {
    Tid seenTid = 0;
    std::size_t stackSize = 0;
    int value = 0;
};

void Probe(void* p) {
    auto* probe = static_cast<ThreadProbe*>(p);
    probe->seenTid = CurrentThread();
    pthread_attr_t attr;
    // If the attributes can't be read, stackSize stays 0, and a test that compares it with the
    // size asked for fails instead of passing unnoticed.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe->stackSize);
        pthread_attr_destroy(&attr);
    }
    // Written last, so a 42 seen after the join shows that the function ran to its end.
    probe->value = 42;
}

TEST(Threads, CreateRunsWithArgumentAndWaitJoinsOnce) {
    ThreadProbe probe;
    Tid tid = 0;
    ASSERT_EQ(CreateThread(Probe, &probe, 0, tid), err::Ok);
    ASSERT_EQ(WaitThread(tid), err::Ok);
    EXPECT_EQ(probe.value, 42);
    // The id handed to the creator and the one the thread gets for itself must be the same number.
    EXPECT_EQ(probe.seenTid, tid);
    EXPECT_NE(tid, CurrentThread());
    EXPECT_EQ(CurrentThread(), CurrentThread());
    EXPECT_EQ(WaitThread(tid), err::InvalidParameter);             // joined already
    EXPECT_EQ(WaitThread(CurrentThread()), err::InvalidParameter);  // never oneself
    EXPECT_EQ(CreateThread(nullptr, nullptr, 0, tid), err::InvalidParameter);
}

TEST(Threads, StackSizeIsHonoured) {
    // Larger than the host's default, so an ignored size shows.
    for (std::uint32_t size : {32768u, 16u * 1024 * 1024}) {
        SCOPED_TRACE(size);
        ThreadProbe probe;
        Tid tid = 0;
        ASSERT_EQ(CreateThread(Probe, &probe, size, tid), err::Ok);
        ASSERT_EQ(WaitThread(tid), err::Ok);
        // At least, not exactly: the host may give a thread more stack than was asked for.
        EXPECT_GE(probe.stackSize, size);
    }
}

// Fills 24 KiB of its stack and tells how much it could use.
void DeepStack(void* p) {
    // 24576 of the 32768 bytes the test asks for, which leaves 8192 for everything else on the
    // stack. Being volatile keeps the writes from being optimised away, so each byte is really
    // touched.
    volatile char block[24 * 1024];
    for (auto& c : block) c = 1;
    *static_cast<std::size_t*>(p) = block[sizeof block - 1] == 1 ? sizeof block : 0;
}

TEST(Threads, SmallStackThreadCanUseItsStack) {
    std::size_t used = 0;
    Tid tid = 0;
    ASSERT_EQ(CreateThread(DeepStack, &used, 32768, tid), err::Ok);
    ASSERT_EQ(WaitThread(tid), err::Ok);
    EXPECT_EQ(used, 24u * 1024);
}

TEST(EventSem, PostAndResetCountPosts) {
    HEv sem = 0;
    ASSERT_EQ(CreateEventSem(sem), err::Ok);
    // Starts at 99 so that the 0 expected below proves that the count is written even when the
    // answer is AlreadyReset.
    std::uint32_t count = 99;
    EXPECT_EQ(ResetEventSem(sem, count), err::AlreadyReset);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WaitEventSem(sem, 0), err::Timeout);
    EXPECT_EQ(PostEventSem(sem), err::Ok);
    // AlreadyPosted is an answer, not a refusal: the post still counts, which is why the reset
    // below reports 3 for one Ok and two of these.
    EXPECT_EQ(PostEventSem(sem), err::AlreadyPosted);
    EXPECT_EQ(PostEventSem(sem), err::AlreadyPosted);
    EXPECT_EQ(WaitEventSem(sem, 0), err::Ok);
    EXPECT_EQ(WaitEventSem(sem, kWaitForever), err::Ok);   // stays posted until reset
    EXPECT_EQ(ResetEventSem(sem, count), err::Ok);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ResetEventSem(sem, count), err::AlreadyReset);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CloseEventSem(sem), err::Ok);
}

TEST(EventSem, CreatedPostedAndInvalidHandles) {
    HEv sem = 0;
    ASSERT_EQ(CreateEventSem(sem, true), err::Ok);
    EXPECT_EQ(WaitEventSem(sem, 0), err::Ok);
    EXPECT_EQ(PostEventSem(sem), err::AlreadyPosted);
    ASSERT_EQ(CloseEventSem(sem), err::Ok);
    std::uint32_t count = 0;
    // A handle closed just now, zero, a negative one and a number not handed out here: each call
    // must refuse them all alike.
    for (HEv h : {sem, HEv{0}, HEv{-1}, HEv{123456}}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(PostEventSem(h), err::InvalidHandle);
        EXPECT_EQ(WaitEventSem(h, 0), err::InvalidHandle);
        EXPECT_EQ(ResetEventSem(h, count), err::InvalidHandle);
        std::uint32_t waiting = 0;
        EXPECT_EQ(QueryEventSem(h, count, waiting), err::InvalidHandle);
        EXPECT_EQ(CloseEventSem(h), err::InvalidHandle);
    }
    HEv next = 0;
    ASSERT_EQ(CreateEventSem(next), err::Ok);
    EXPECT_NE(next, sem);   // a closed handle is not handed out again
    CloseEventSem(next);
}

TEST(EventSem, WaitTimesOutAfterTheLimit) {
    HEv sem = 0;
    ASSERT_EQ(CreateEventSem(sem), err::Ok);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitEventSem(sem, 50), err::Timeout);
    // Only the lower bound is checked, since a busy host may wake the thread late. The start is
    // taken before the call, so the measured time covers the whole wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    CloseEventSem(sem);
}

TEST(EventSem, QueryCountsPostsAndOnlyThreadsStillWaiting) {
    HEv sem = 0;
    ASSERT_EQ(CreateEventSem(sem), err::Ok);
    // Nonzero at the start, so that the zeros expected next must come from the query.
    std::uint32_t posts = 9, waiting = 9;
    ASSERT_EQ(QueryEventSem(sem, posts, waiting), err::Ok);
    EXPECT_EQ(posts, 0u);
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(WaitEventSem(sem, 1), err::Timeout);   // a wait that timed out is no longer counted
    EXPECT_EQ(PostEventSem(sem), err::Ok);
    EXPECT_EQ(PostEventSem(sem), err::AlreadyPosted);
    EXPECT_EQ(WaitEventSem(sem, 0), err::Ok);        // nor one that was released
    ASSERT_EQ(QueryEventSem(sem, posts, waiting), err::Ok);
    EXPECT_EQ(posts, 2u);
    EXPECT_EQ(waiting, 0u);
    CloseEventSem(sem);
}

// Shared by the test and its waiter threads, hence the atomics. The semaphore's handle is plain
// because it is set before any thread starts. The object must outlive the threads, so each test
// joins them before it returns.
struct Waiters {
    HEv sem = 0;
    std::atomic<int> started{0};
    std::atomic<int> released{0};
    std::atomic<Rc> last{err::Ok};
};

void WaitOnce(void* p) {
    auto* w = static_cast<Waiters*>(p);
    ++w->started;
    Rc rc = WaitEventSem(w->sem, kWaitForever);
    // Stored before released goes up, so whoever sees the full count also finds an answer here. It
    // holds the answer stored latest, whichever waiter that was.
    w->last = rc;
    ++w->released;
}

// The number of threads waiting on `sem` now, or -1 for a bad handle.
int WaitingOn(HEv sem) {
    std::uint32_t posts = 0, waiting = 0;
    return QueryEventSem(sem, posts, waiting) == err::Ok ? static_cast<int>(waiting) : -1;
}

// Starts `n` threads and answers when all of them are blocked on the semaphore.
std::vector<Tid> StartWaiters(Waiters& w, int n) {
    std::vector<Tid> tids(static_cast<std::size_t>(n));
    for (auto& t : tids) EXPECT_EQ(CreateThread(WaitOnce, &w, 0, t), err::Ok);
    // Asks the semaphore itself, because started goes up before the wait begins and so can't show
    // that a thread is blocked. A thread arriving after a post and reset would wait forever.
    EXPECT_TRUE(brv::test::WaitFor([&] { return WaitingOn(w.sem) == n; })) << WaitingOn(w.sem) << " waiting";
    return tids;
}

TEST(EventSem, PostReleasesEveryWaiterOfAnotherThread) {
    Waiters w;
    ASSERT_EQ(CreateEventSem(w.sem), err::Ok);
    auto tids = StartWaiters(w, 4);
    EXPECT_EQ(w.released, 0);
    EXPECT_EQ(PostEventSem(w.sem), err::Ok);
    for (Tid t : tids) EXPECT_EQ(WaitThread(t), err::Ok);
    EXPECT_EQ(w.released, 4);
    EXPECT_EQ(w.last.load(), err::Ok);
    CloseEventSem(w.sem);
}

TEST(EventSem, PostFollowedAtOnceByResetStillReleasesWaiters) {
    Waiters w;
    ASSERT_EQ(CreateEventSem(w.sem), err::Ok);
    auto tids = StartWaiters(w, 3);
    std::uint32_t count = 0;
    EXPECT_EQ(PostEventSem(w.sem), err::Ok);
    // The reset may come before any waiter has run again. A waiter that merely looked at the
    // posted state on waking would block once more, and the joins below would hang.
    EXPECT_EQ(ResetEventSem(w.sem, count), err::Ok);
    EXPECT_EQ(count, 1u);
    for (Tid t : tids) EXPECT_EQ(WaitThread(t), err::Ok);
    EXPECT_EQ(w.released, 3);
    EXPECT_EQ(w.last.load(), err::Ok);
    CloseEventSem(w.sem);
}

TEST(EventSem, CloseReleasesWaitersWithInvalidHandle) {
    Waiters w;
    ASSERT_EQ(CreateEventSem(w.sem), err::Ok);
    auto tids = StartWaiters(w, 2);
    // Closing is itself what wakes the threads here; no post is made, so their waits must end with
    // InvalidHandle.
    EXPECT_EQ(CloseEventSem(w.sem), err::Ok);
    for (Tid t : tids) EXPECT_EQ(WaitThread(t), err::Ok);
    EXPECT_EQ(w.released, 2);
    EXPECT_EQ(w.last.load(), err::InvalidHandle);
}

// Two threads hand a counter back and forth through a pair of semaphores, the way a window
// thread and a worker thread hand over passes.
struct PingPong {
    HEv ping = 0, pong = 0;
    int rounds = 0;
    // Needs no atomic: the semaphores let just one side touch it at a time.
    int counter = 0;
};

void Ponger(void* p) {
    auto* pp = static_cast<PingPong*>(p);
    for (int i = 0; i < pp->rounds; ++i) {
        std::uint32_t count = 0;
        if (WaitEventSem(pp->ping, kWaitForever) != err::Ok) return;
        // Must come before pong is posted. After that the other side may post ping again, and a
        // late reset would wipe out that post and leave both threads waiting.
        ResetEventSem(pp->ping, count);
        ++pp->counter;
        PostEventSem(pp->pong);
    }
}

TEST(EventSem, HandOverBetweenThreads) {
    PingPong pp;
    pp.rounds = 200;
    ASSERT_EQ(CreateEventSem(pp.ping), err::Ok);
    ASSERT_EQ(CreateEventSem(pp.pong), err::Ok);
    Tid tid = 0;
    ASSERT_EQ(CreateThread(Ponger, &pp, 32768, tid), err::Ok);
    for (int i = 0; i < pp.rounds; ++i) {
        std::uint32_t count = 0;
        ASSERT_EQ(PostEventSem(pp.ping), err::Ok);   // never more than one post outstanding
        ASSERT_EQ(WaitEventSem(pp.pong, kWaitForever), err::Ok);
        ASSERT_EQ(ResetEventSem(pp.pong, count), err::Ok);
        ASSERT_EQ(count, 1u);
        // The first round, i = 0, finds 1 and the last, i = 199, finds 200: one step for each
        // hand-over.
        ASSERT_EQ(pp.counter, i + 1);
    }
    // Ponger leaves by itself after the same number of rounds; joining it first means that neither
    // semaphore is closed while it still uses them.
    EXPECT_EQ(WaitThread(tid), err::Ok);
    CloseEventSem(pp.ping);
    CloseEventSem(pp.pong);
}

}  // namespace
